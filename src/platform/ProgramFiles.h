#pragma once

#include <string>
#include <string_view>

namespace platform {

// The running program's own file (/proc/self/exe), or `fallback` when the system cannot say.
std::string RunningProgramFile(const std::string& fallback = {});

// A file that comes with the program (the manual, the narrations): beside the program's file
// when it is there (an installation in one folder, the build folder), else in "share/orvane/"
// next to the program's "bin/" folder (a system-wide or `make install` layout). The path
// beside the program when neither exists.
std::string ProgramFilePath(std::string_view name);
// The same search from a given program file, for tests.
std::string ProgramFilePath(std::string_view name, const std::string& programFile);

}  // namespace platform
