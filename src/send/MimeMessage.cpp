#include "send/MimeMessage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <vector>

#include "platform/UniqueFd.h"
#include "send/Base64.h"
#include "send/MailTexts.h"

namespace send {

namespace {

constexpr int kBoundaryNumbers = 100;
// Whole lines per read: about 64 KiB of file in, 87 KiB of text out.
constexpr size_t kLinesPerRead = 1150;

std::string FileNameOf(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

void Report(const MessageProgress& progress, double value) {
    if (progress) progress(value);
}

// Reads until the buffer is full or the file ends; false on a read error.
bool ReadFully(int fd, uint8_t* buffer, size_t capacity, size_t* got) {
    *got = 0;
    while (*got < capacity) {
        const ssize_t n = ::read(fd, buffer + *got, capacity - *got);
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        *got += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

std::string DictationMailBody(const std::string& dictationName, const std::string& authorName,
                              const std::string& authorEmail) {
    return "File: " + dictationName + "\r\nFrom: " + authorName + "\r\nEmail: " + authorEmail +
           "\r\n\r\nPlease open the attached file to load the file into Penvale.\r\n\r\nYou "
           "must have Penvale installed to open the file. Penvale can be downloaded free at " +
           std::string(mail_text::kPenvaleAddress) + ".";
}

bool IsSafeMailField(const std::string& text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos;
}

bool HasSafeMailFields(const MailMessage& message) {
    if (!IsSafeMailField(message.to) || !IsSafeMailField(message.from) ||
        !IsSafeMailField(message.host))
        return false;
    for (const std::string& path : message.attachments)
        if (!IsSafeMailField(FileNameOf(path))) return false;
    return true;
}

std::string MailHeaderBlock(const std::string& from, const std::string& to,
                            const std::string& subject, bool omitEmptyFrom) {
    std::string block = "MIME-Version: 1.0\r\n";
    if (!(omitEmptyFrom && from.empty())) block += "From: " + from + "\r\n";
    block += "To: " + to + "\r\nSubject: " + subject + "\r\n";
    block += "X-Mailer: Brellum Software " + std::string(mail_text::kMakerAddress) + "\r\n";
    return block;
}

std::string BoundaryText(int number) {
    return "gc0p4Jq0M2Yt08jU534c" + std::to_string(number);
}

int ChooseBoundaryNumber(std::string_view body) {
    for (int n = 0; n < kBoundaryNumbers; ++n)
        if (body.find(BoundaryText(n)) == std::string_view::npos) return n;
    return kBoundaryNumbers - 1;
}

std::string MultipartOpening(const std::string& boundary) {
    return "Content-Type: multipart/mixed; boundary=" + boundary + "\r\n\r\n--" + boundary +
           "\r\nContent-Type: text/plain\r\n\r\n";
}

std::string AttachmentPartHeader(const std::string& boundary, const std::string& fileName) {
    return "\r\n--" + boundary + "\r\nContent-Type: application/octet-stream; name=\"" + fileName +
           "\"\r\nContent-Transfer-Encoding: base64\r\nContent-Disposition: attachment; "
           "filename=\"" +
           fileName + "\"\r\n\r\n";
}

std::string ClosingLine(const std::string& boundary) {
    return "\r\n--" + boundary + "--\r\n";
}

MessageStatus WriteMailMessage(const MailMessage& message, MessageOutput& output,
                               const MessageProgress& progress, bool omitEmptyFrom) {
    Report(progress, 0.2);
    if (!output.Write(MailHeaderBlock(message.from, message.to, message.subject, omitEmptyFrom)))
        return MessageStatus::kOutputFailed;
    if (message.attachments.empty()) {
        if (!output.Write(kSinglePartHeader) || !output.Write(message.body))
            return MessageStatus::kOutputFailed;
        return MessageStatus::kWritten;
    }
    const std::string boundary = BoundaryText(ChooseBoundaryNumber(message.body));
    if (!output.Write(MultipartOpening(boundary)) || !output.Write(message.body))
        return MessageStatus::kOutputFailed;
    Report(progress, 0.3);
    const double count = static_cast<double>(message.attachments.size());
    for (size_t i = 0; i < message.attachments.size(); ++i) {
        const std::string& path = message.attachments[i];
        if (!output.Write(AttachmentPartHeader(boundary, FileNameOf(path))))
            return MessageStatus::kOutputFailed;
        const MessageStatus status = WriteBase64File(
            path, output, 0.3 + 0.6 * static_cast<double>(i) / count, 0.6 / count, progress);
        if (status != MessageStatus::kWritten) return status;
    }
    if (!output.Write(ClosingLine(boundary))) return MessageStatus::kOutputFailed;
    return MessageStatus::kWritten;
}

MessageStatus WriteBase64File(const std::string& path, MessageOutput& output, double start,
                              double range, const MessageProgress& progress) {
    const platform::UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat status {};
    if (!file || ::fstat(file.Get(), &status) != 0) return MessageStatus::kAttachmentUnreadable;
    const double size = static_cast<double>(status.st_size);
    std::vector<uint8_t> in(kLinesPerRead * kBase64LineBytes);
    std::vector<char> out(Base64LinesSize(in.size()));
    double done = 0;
    for (;;) {
        size_t got = 0;
        if (!ReadFully(file.Get(), in.data(), in.size(), &got))
            return MessageStatus::kAttachmentUnreadable;
        if (got == 0) break;
        const size_t chars = EncodeBase64Lines(in.data(), got, out.data());
        if (!output.Write(std::string_view(out.data(), chars))) return MessageStatus::kOutputFailed;
        done += static_cast<double>(got);
        if (size > 0) Report(progress, start + range * std::min(done / size, 1.0));
        if (got < in.size()) break;
    }
    return MessageStatus::kWritten;
}

}  // namespace send
