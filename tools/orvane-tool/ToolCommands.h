#pragma once

#include <span>
#include <string>

// The subcommands of orvane-tool. Each takes the words after its name, prints its result to
// standard output and its errors to standard error, and returns the exit status.
namespace tool {

using Args = std::span<const std::string>;

inline constexpr int kOk = 0;
inline constexpr int kFailed = 1;
inline constexpr int kUsage = 2;

int SettingsCommand(Args args);
int UsersCommand(Args args);
int ListCommand(Args args);
int LoadCommand(Args args);
int InfoCommand(Args args);
int ConvertCommand(Args args);
int SpeedCommand(Args args);
int DevicesCommand(Args args);
int RecordCommand(Args args);
int PlayCommand(Args args);

}  // namespace tool
