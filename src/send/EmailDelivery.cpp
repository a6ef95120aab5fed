#include "send/EmailDelivery.h"

#include <cstdio>

#include "send/EmailSettings.h"
#include "send/MailMessage.h"
#include "send/MailTexts.h"
#include "send/SmtpClient.h"
#include "store/Installation.h"
#include "store/ProfileValues.h"

namespace send {

EmailDelivery::EmailDelivery(std::string dataFolder, std::string settingsFile,
                             EmailDeliveryOptions options)
    : m_dataFolder(std::move(dataFolder)),
      m_settingsFile(std::move(settingsFile)),
      m_options(std::move(options)) {}

SendResult EmailDelivery::Deliver(const DeliveryJob& job) {
    const std::string userFile = store::UserRecordFor(m_dataFolder, job.userNumber).userFile;
    const std::string authorName =
        store::ReadText(userFile, store::user_dat::kName.section, store::user_dat::kName.key);
    const std::string authorEmail =
        store::ReadText(userFile, store::user_dat::kEmail.section, store::user_dat::kEmail.key);
    const std::string body =
        DictationMailBody(std::string(job.dictationName), authorName, authorEmail);
    const EmailSettings settings = ReadEmailSettings(m_settingsFile, m_dataFolder);
    SendServices& services = job.item.services;

    if (settings.useMapi) {
        services.SetProgress(job.item.base + 0.75 * job.item.share);
        const MailAgentOptions agent{.search = m_options.agentSearch,
                                     .timeouts = m_options.agentTimeouts,
                                     .stop = [&services] { return services.StopRequested(); }};
        const MailAgentResult result = SendMapiMail(job.recipient.email, authorEmail,
                                                    mail_text::kSubject, body, job.file, agent);
        if (result == MailAgentResult::kAccepted) return SendResult::kSent;
        std::remove(job.file.c_str());
        if (result == MailAgentResult::kStopped) return SendResult::kStopped;
        services.ReportError(mail_text::kMapiFailed);
        return SendResult::kFailed;
    }

    const MailMessage message{.to = job.recipient.email,
                              .from = authorEmail,
                              .subject = std::string(mail_text::kSubject),
                              .body = body,
                              .attachments = {job.file},
                              .host = settings.mailHost};
    SmtpOptions options = SmtpOptionsFor(settings);
    options.timeouts = m_options.smtpTimeouts;
    options.trustFile = m_options.trustFile;
    const SendResult result = SendSmtpMail(job.item.Span(0.5, 0.5), message, options);
    std::remove(job.file.c_str());
    return result;
}

}  // namespace send
