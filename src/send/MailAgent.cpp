#include "send/MailAgent.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "platform/ChildProcess.h"
#include "send/MailMessage.h"
#include "send/MessageOutput.h"
#include "send/MimeMessage.h"

namespace send {

namespace {

constexpr std::string_view kAgentName = "sendmail";

bool IsExecutableFile(const std::string& path) {
    return !path.empty() && ::access(path.c_str(), X_OK) == 0 &&
           std::filesystem::is_regular_file(path);
}

// Feeds the message into the agent's input.
class AgentInput : public MessageOutput {
  public:
    AgentInput(platform::ChildProcess& agent, int stallMs, const platform::StopQuery& stop)
        : m_agent(agent), m_stallMs(stallMs), m_stop(stop) {}
    bool Write(std::string_view bytes) override {
        return m_agent.WriteInput(bytes.data(), bytes.size(), m_stallMs, m_stop);
    }

  private:
    platform::ChildProcess& m_agent;
    int m_stallMs;
    const platform::StopQuery& m_stop;
};

}  // namespace

MailAgentSearch DefaultMailAgentSearch() {
    const char* path = std::getenv("PATH");
    return MailAgentSearch{.path = path ? path : ""};
}

std::optional<std::string> FindMailAgent(const MailAgentSearch& search) {
    std::istringstream folders(search.path);
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        if (folder.empty() || folder.front() != '/') continue;  // never the working folder
        const std::string candidate = folder + "/" + std::string(kAgentName);
        if (IsExecutableFile(candidate)) return candidate;
    }
    for (const std::string& place : search.fixedPlaces)
        if (IsExecutableFile(place)) return place;
    return std::nullopt;
}

std::string AgentRecipient(const std::string& address) {
    if (address.size() > 5 &&
        (address.compare(0, 5, "SMTP:") == 0 || address.compare(0, 5, "smtp:") == 0))
        return address.substr(5);
    return address;
}

MailAgentResult SendMapiMail(const std::string& to, const std::string& from,
                             std::string_view subject, const std::string& body,
                             const std::optional<std::string>& attachment,
                             const MailAgentOptions& options) {
    const std::optional<std::string> agent = FindMailAgent(options.search);
    if (!agent) return MailAgentResult::kRefused;
    MailMessage message;
    message.to = AgentRecipient(to);
    message.from = from;
    message.subject = subject;
    message.body = body;
    if (attachment) message.attachments.push_back(*attachment);
    // The agent reads the recipients from the header: nothing may start a header of its own.
    if (!HasSafeMailFields(message)) return MailAgentResult::kRefused;

    std::optional<platform::ChildProcess> child =
        platform::ChildProcess::Start({*agent, "-t", "-i"});
    if (!child) return MailAgentResult::kRefused;
    const platform::StopQuery& stop = options.stop;
    AgentInput input(*child, options.timeouts.stallMs, stop);
    LineFeedOutput lines(input);
    const MessageStatus status = WriteMailMessage(message, lines, nullptr, true);
    if (status != MessageStatus::kWritten || !lines.Finish()) {
        // An incomplete message must not go out: end the agent before it takes it.
        child->Kill();
        return platform::StopAsked(stop) ? MailAgentResult::kStopped : MailAgentResult::kRefused;
    }
    child->CloseInput();
    const std::optional<int> exitStatus = child->Wait(options.timeouts.exitMs, stop);
    if (!exitStatus) {
        child->Kill();
        return platform::StopAsked(stop) ? MailAgentResult::kStopped : MailAgentResult::kRefused;
    }
    return *exitStatus == 0 ? MailAgentResult::kAccepted : MailAgentResult::kRefused;
}

}  // namespace send
