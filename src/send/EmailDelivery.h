#pragma once

#include <string>

#include "send/Delivery.h"
#include "send/MailAgent.h"
#include "send/SmtpConnection.h"

namespace send {

// What the e-mail delivery may be given beyond the installation's settings: where to look for
// the local mail agent, the time-outs, and trusted certificates of its own (tests).
struct EmailDeliveryOptions {
    MailAgentSearch agentSearch = DefaultMailAgentSearch();
    MailAgentTimeouts agentTimeouts;
    SmtpTimeouts smtpTimeouts;
    std::string trustFile;  // empty: the system's trust store
};

// Delivers a prepared dictation file as the attachment of an e-mail to the recipient's
// address (send method 0). At each delivery it reads the installation's "email" settings
// ("usemapi", "mailhost", "usetls", "mailuser" and the mail password file) and the queuing
// user's name and e-mail address from that user's user.dat.
//
// With "usemapi" (the default) the message goes to the local mail agent; the prepared file
// then stays in the Sent folder unless the hand-off failed. Otherwise it goes to the mail host
// through the SMTP dialogue and the prepared file is deleted whatever the outcome.
class EmailDelivery : public Delivery {
  public:
    // `dataFolder` ends in "/"; `settingsFile` is the installation's settings.ini.
    EmailDelivery(std::string dataFolder, std::string settingsFile,
                  EmailDeliveryOptions options = {});

    [[nodiscard]] SendResult Deliver(const DeliveryJob& job) override;

  private:
    std::string m_dataFolder;
    std::string m_settingsFile;
    EmailDeliveryOptions m_options;
};

}  // namespace send
