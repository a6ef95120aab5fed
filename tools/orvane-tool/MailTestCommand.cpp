#include <CLI/App.hpp>
#include <cstdio>
#include <memory>
#include <string>

#include "ToolCommands.h"
#include "send/EmailSettings.h"
#include "send/MailTest.h"
#include "send/SmtpClient.h"
#include "store/Installation.h"
#include "store/ProfileValues.h"

namespace tool {

namespace {

struct MailTestArgs {
    std::string host;  // empty: the configured mail host
    std::string to;
    std::string from;  // empty: the current user's address
    bool verbose = false;
};

// Shows the dialogue on standard output as it happens.
class PrintedTranscript : public send::SmtpTranscript {
  public:
    void Sent(std::string_view command) override {
        std::printf("C: %.*s", static_cast<int>(command.size()), command.data());
    }
    void Received(const send::SmtpReply& reply) override {
        if (reply.lines.empty()) std::printf("S: (no reply)\n");
        for (size_t i = 0; i < reply.lines.size(); ++i)
            std::printf("S: %d%c%s\n", reply.code, i + 1 < reply.lines.size() ? '-' : ' ',
                        reply.lines[i].c_str());
    }
    void Note(std::string_view text) override {
        std::printf("* %.*s\n", static_cast<int>(text.size()), text.data());
    }
};

// The services of a send run here: nothing stops it, progress is not shown, the first error
// is kept for the message.
class ToolServices : public send::SendServices {
  public:
    bool StopRequested() const override { return false; }
    void SetProgress(double) override {}
    void ReportError(std::string_view text) override {
        if (error.empty()) error = text;
    }
    std::string error;
};

int SendTestMessage(const MailTestArgs& args) {
    const store::Installation installation =
        store::OpenInstallation(platform::Registry::ForThisAccount());
    send::EmailSettings settings =
        send::ReadEmailSettings(installation.settingsFile, installation.dataFolder);
    if (!args.host.empty()) settings.mailHost = args.host;
    const std::string from =
        args.from.empty() ? store::ReadText(installation.user.userFile, store::user_dat::kEmail)
                          : args.from;
    send::SmtpOptions options = send::SmtpOptionsFor(settings);
    PrintedTranscript transcript;
    if (args.verbose) options.transcript = &transcript;
    ToolServices services;
    const send::SendResult result =
        send::SendSmtpMail(send::ProgressSpan(services, 0, 1),
                           send::MailTestMessage(settings.mailHost, args.to, from), options);
    if (result != send::SendResult::kSent) {
        std::fprintf(stderr, "mail-test: %s\n",
                     services.error.empty() ? "not sent" : services.error.c_str());
        return kFailed;
    }
    std::printf("Test message sent to %s through %s\n", args.to.c_str(), settings.mailHost.c_str());
    return kOk;
}

}  // namespace

CommandRun AddMailTestCommand(CLI::App& command) {
    auto args = std::make_shared<MailTestArgs>();
    command.add_option("--host", args->host,
                       "mail host as HOST or HOST:PORT (default: the configured one)");
    command.add_option("--to", args->to, "address to send the test message to")->required();
    command.add_option("--from", args->from, "sender address (default: the current user's)");
    command.add_flag("-v,--verbose", args->verbose, "show the conversation with the mail host");
    return [args] { return SendTestMessage(*args); };
}

}  // namespace tool
