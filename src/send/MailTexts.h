#pragma once

#include <string_view>

// The texts the author sees when an e-mail cannot be sent, and the fixed parts of the message.
namespace send::mail_text {

inline constexpr std::string_view kSocketsUnavailable = "Unable to open network sockets";
inline constexpr std::string_view kNoSocket = "Unable to open an internet socket";
inline constexpr std::string_view kCannotResolve = "Unable to resolve mail host name";
inline constexpr std::string_view kCannotConnect = "Unable to connect to mail host server";
inline constexpr std::string_view kNotResponding = "Mail host server not responding";
inline constexpr std::string_view kHeloRefused = "Mail host server error (HELO not accepted)";
inline constexpr std::string_view kMailFromRefused =
    "Mail host server error (MAIL FROM not accepted)";
inline constexpr std::string_view kRcptToRefused = "Mail host server error (RCPT TO not accepted)";
inline constexpr std::string_view kDataRefused = "Mail host server error (DATA not accepted)";
inline constexpr std::string_view kTerminatorRefused =
    "Mail host server error (data terminator not accepted)";
inline constexpr std::string_view kMapiFailed =
    "Unable to send mail using MAPI.\r\nPlease check you have setup your email software "
    "correctly as the default MAPI server.";

// Secure connections and logging in.
inline constexpr std::string_view kStartTlsRefused =
    "Mail host server error (STARTTLS not accepted)";
inline constexpr std::string_view kSecureConnectionFailed =
    "Unable to make a secure connection to mail host server";
inline constexpr std::string_view kAuthUnavailable = "Mail host server error (AUTH not accepted)";
inline constexpr std::string_view kLoginRefused =
    "Mail host server error (user name or password not accepted)";
// The prepared file could not be read while it was being attached.
inline constexpr std::string_view kAttachmentUnreadable =
    "Unable to read the dictation file to attach to the email";

inline constexpr std::string_view kSubject = "Orvane Dictation";
inline constexpr std::string_view kPenvaleAddress = "https://orvane.example/penvale";
inline constexpr std::string_view kMakerAddress = "https://orvane.example/";

}  // namespace send::mail_text
