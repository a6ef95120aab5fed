#pragma once

#include <string>
#include <string_view>

namespace platform {

// The name of the person this process runs for, as the password database gives it: the full
// name of the account (the first field of its comment), else its login name; empty when the
// account has no entry.
std::string AccountFullName();

// The full name a password entry's comment field ("Ann Author,Room 4,,") gives for the login
// name: its first comma-separated field, where "&" stands for the login name with its first
// letter capitalised; the login name when that field is empty or blank.
std::string FullNameFromComment(std::string_view comment, std::string_view login);

}  // namespace platform
