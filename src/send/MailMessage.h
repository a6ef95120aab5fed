#pragma once

#include <string>
#include <vector>

namespace send {

// What one e-mail needs: the recipient's and the author's addresses, the subject, the body,
// the files to attach and the mail host ("name", "name:port", "[v6 address]:port").
struct MailMessage {
    std::string to{};
    std::string from{};
    std::string subject{};
    std::string body{};
    std::vector<std::string> attachments{};
    std::string host{};
};

// The body of a dictation's e-mail: its name, the author's name and address, and where the
// typist's program can be had.
std::string DictationMailBody(const std::string& dictationName, const std::string& authorName,
                              const std::string& authorEmail);

// Whether a text may stand in a command line or a header: no CR, LF or NUL, which could end
// the line early and start a command or a header of its own.
bool IsSafeMailField(const std::string& text);
// Whether every address and name of the message is safe: recipient, sender, host and the
// attachments' file names.
bool HasSafeMailFields(const MailMessage& message);

}  // namespace send
