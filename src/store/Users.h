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

enum class CreateUserResult { kCreated, kNameTooShort, kEmailTooShort, kCannotWrite };

// Creates the user's folders and user.dat with name and e-mail address, makes the user the
// current one and adds it to the user list. Names shorter than 2 characters and addresses
// shorter than 3 are refused before anything is created.
CreateUserResult CreateUser(Installation& installation, std::string_view name,
                            std::string_view email, uint32_t number);

}  // namespace store
