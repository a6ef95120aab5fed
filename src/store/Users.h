#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Registry.h"
#include "store/Installation.h"

namespace store {

// The current user of this account: "currentuser" of settings.ini, overridden by the
// account's registry value when it has one.
uint32_t GetCurrentUser(const std::string& settingsFile, const platform::Registry& registry);
// Stores the number in both places.
[[nodiscard]] bool SetCurrentUser(const std::string& settingsFile,
                                  const platform::Registry& registry, uint32_t number);

// The installation's user list ("users" section of settings.ini). An absent list is one
// entry, user 0.
std::vector<uint32_t> ReadUserList(const std::string& settingsFile);
// Appends the number unless an entry already holds it.
[[nodiscard]] bool AddToUserList(const std::string& settingsFile, uint32_t number);
// Removes entry `index` (1 … count − 1) by moving the later entries down one place; entry 0,
// the installation's first user, is never removed. False when nothing was removed. The
// user's folder and files stay on disk.
[[nodiscard]] bool RemoveFromUserList(const std::string& settingsFile, int32_t index);

// Gives a user that has no name yet (no "name" in its user.dat) the name; false when it has one
// already, the name is empty or it could not be stored.
[[nodiscard]] bool NameNewUser(const CurrentUserRecord& user, std::string_view name);

// Whether the installation's first user (entry 0 of the list) is offered for logging on: while
// it is the only entry, and after that as long as it has a name or dictations, so that nobody's
// recordings disappear from view when a second user is created.
bool ShowFirstUser(const Installation& installation);

enum class CreateUserResult { kCreated, kNameTooShort, kEmailTooShort, kCannotWrite };

// Creates the user's folders and user.dat with name and e-mail address, makes the user the
// current one and adds it to the user list. Names shorter than 2 characters and addresses
// shorter than 3 are refused before anything is created.
CreateUserResult CreateUser(Installation& installation, std::string_view name,
                            std::string_view email, uint32_t number);

}  // namespace store
