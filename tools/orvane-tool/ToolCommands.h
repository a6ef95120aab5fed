#pragma once

#include <functional>

namespace CLI {
class App;
}

// The subcommands of orvane-tool. Each Add…Command declares its subcommand's arguments on the
// given CLI::App (positionals, options and their checks, which also give its --help) and
// returns what runs it once they are parsed. A run prints its result to standard output and
// its errors to standard error, and returns the exit status. Arguments the declaration
// refuses never reach the run: main reports them as usage errors.
namespace tool {

inline constexpr int kOk = 0;
inline constexpr int kFailed = 1;
inline constexpr int kUsage = 2;

using CommandRun = std::function<int()>;

CommandRun AddSettingsCommand(CLI::App& command);
CommandRun AddUsersCommand(CLI::App& command);
CommandRun AddListCommand(CLI::App& command);
CommandRun AddLoadCommand(CLI::App& command);
CommandRun AddInfoCommand(CLI::App& command);
CommandRun AddConvertCommand(CLI::App& command);
CommandRun AddSpeedCommand(CLI::App& command);
CommandRun AddDevicesCommand(CLI::App& command);
CommandRun AddRecordCommand(CLI::App& command);
CommandRun AddDockCommand(CLI::App& command);
CommandRun AddPlayCommand(CLI::App& command);
CommandRun AddDctCommand(CLI::App& command);
CommandRun AddQueueCommand(CLI::App& command);
CommandRun AddMailTestCommand(CLI::App& command);
CommandRun AddRunQueueCommand(CLI::App& command);
CommandRun AddSendCommand(CLI::App& command);
CommandRun AddFormatsCommand(CLI::App& command);
CommandRun AddRecipientsCommand(CLI::App& command);
CommandRun AddRecipientCommand(CLI::App& command);
CommandRun AddStatusCommand(CLI::App& command);
CommandRun AddProgressCommand(CLI::App& command);

}  // namespace tool
