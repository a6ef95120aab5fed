#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "send/MailMessage.h"
#include "send/MessageOutput.h"

// The MIME form of a dictation's e-mail: a header block, then either the body alone or a
// multipart message with the body and each attachment in base64.
namespace send {

inline constexpr std::string_view kSinglePartHeader = "Content-Type: text/plain\r\n\r\n";

// "MIME-Version: 1.0", From, To, Subject and X-Mailer, each ending in CR LF. An empty sender
// gives an empty "From:" line unless `omitEmptyFrom` asks to leave that line out.
std::string MailHeaderBlock(const std::string& from, const std::string& to,
                            const std::string& subject, bool omitEmptyFrom = false);
// The first n of 0 … 99 whose boundary text does not occur in the body; 99 when all do.
int ChooseBoundaryNumber(std::string_view body);
std::string BoundaryText(int number);
// The multipart header and the body part's header (the body follows it).
std::string MultipartOpening(const std::string& boundary);
// The header of one attached file (its base64 lines follow it).
std::string AttachmentPartHeader(const std::string& boundary, const std::string& fileName);
std::string ClosingLine(const std::string& boundary);

enum class MessageStatus {
    kWritten,
    kOutputFailed,          // the output took no more bytes: the rest was not written
    kAttachmentUnreadable,  // an attachment could not be opened or read: the message is incomplete
};

// Reports the fraction of the mail step reached: 0.2 at the start, 0.3 after the body, and
// 0.3 … 0.9 across the attachments.
using MessageProgress = std::function<void(double)>;

// Writes the whole message. An empty attachment file gives its part header and no lines.
MessageStatus WriteMailMessage(const MailMessage& message, MessageOutput& output,
                               const MessageProgress& progress, bool omitEmptyFrom = false);

// Writes a file as base64 lines of 76 characters, reporting start + range × (bytes read ÷
// size) as it goes.
MessageStatus WriteBase64File(const std::string& path, MessageOutput& output, double start,
                              double range, const MessageProgress& progress);

}  // namespace send
