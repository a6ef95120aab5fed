#include "send/SmtpReply.h"

#include <utility>

namespace send {

namespace {

// More digits than a reply code has; enough to keep the number in range.
constexpr size_t kMaxCodeDigits = 6;

}  // namespace

SmtpLineStart ParseSmtpLineStart(std::string_view line) {
    SmtpLineStart start{0, false, 0};
    size_t i = 0;
    while (i < line.size() && i < kMaxCodeDigits && line[i] >= '0' && line[i] <= '9') {
        start.code = start.code * 10 + (line[i] - '0');
        ++i;
    }
    if (i == 0) return start;
    start.continues = i < line.size() && line[i] == '-';
    start.textOffset = (i < line.size() && (line[i] == '-' || line[i] == ' ')) ? i + 1 : i;
    return start;
}

void SmtpReplyReader::Feed(std::string_view bytes) {
    for (const char byte : bytes) {
        if (byte == '\n') {
            EndLine();
            continue;
        }
        if (m_line.size() < kMaxLineLength) m_line.push_back(byte);
        ++m_lineBytes;
    }
}

void SmtpReplyReader::EndLine() {
    if (!m_line.empty() && m_line.back() == '\r') m_line.pop_back();
    const SmtpLineStart start = ParseSmtpLineStart(m_line);
    if (m_current.lines.size() < kMaxLines)
        m_current.lines.push_back(m_line.substr(start.textOffset));
    m_line.clear();
    m_lineBytes = 0;
    if (start.continues) return;
    m_current.code = start.code;
    m_replies.push_back(std::exchange(m_current, SmtpReply{}));
}

SmtpReply SmtpReplyReader::TakeReply() {
    if (m_replies.empty()) return {};
    SmtpReply reply = std::move(m_replies.front());
    m_replies.pop_front();
    return reply;
}

}  // namespace send
