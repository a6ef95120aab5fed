#pragma once

#include <string>

#include "send/SmtpClient.h"

namespace send {

// The installation's e-mail settings: settings.ini, section "email", and the mail password
// file beside it.
struct EmailSettings {
    bool useMapi = true;  // hand mail to the local mail agent instead of the mail host
    std::string mailHost{};
    bool useTls = false;  // "Use a secure connection (TLS)"
    std::string user{};   // empty: no login
    std::string password{};
};

// The file that keeps the mail password, readable and writable by the account only.
std::string MailPasswordFile(const std::string& dataFolder);

EmailSettings ReadEmailSettings(const std::string& settingsFile, const std::string& dataFolder);
// Writes the keys and the password file; false when either could not be written.
[[nodiscard]] bool WriteEmailSettings(const std::string& settingsFile,
                                      const std::string& dataFolder, const EmailSettings& settings);

// How the dialogue with the mail host is protected: port 465 is secure from the start; port
// 587, the secure-connection setting or a user name (a password never crosses the network in
// the clear) upgrade with STARTTLS; anything else is the plain dialogue.
SmtpSecurity SecurityFor(const EmailSettings& settings);

// The dialogue's options for these settings.
SmtpOptions SmtpOptionsFor(const EmailSettings& settings);

}  // namespace send
