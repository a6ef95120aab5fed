#pragma once

#include <string>

namespace platform {

// Base folders of the XDG base directory rules: the environment value when it is an absolute
// path, else the default below the home folder. No trailing "/".
std::string ConfigHome();  // $XDG_CONFIG_HOME or ~/.config
std::string DataHome();    // $XDG_DATA_HOME or ~/.local/share
std::string HomeFolder();  // $HOME, else the account's home from the password database

}  // namespace platform
