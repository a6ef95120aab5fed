#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace send {

// One reply of a mail server, all its lines together ("250-first", "250 last").
struct SmtpReply {
    // The last line's leading decimal number; 0 when it does not start with a digit, and for
    // "no reply" (nothing came in time, the connection closed, or a stop was requested).
    int code = 0;
    // Each line's text after the number and its separator, without the line end.
    std::vector<std::string> lines;
};

// Splits what a server sends into whole replies. A line ends with a line feed (a carriage
// return before it is dropped); a line whose number is followed by "-" continues the reply,
// any other line ends it. Bytes are taken as they come, in pieces of any size.
//
// Memory stays bounded whatever the server sends: a line keeps at most kMaxLineLength bytes
// and a reply at most kMaxLines lines; the rest is read and dropped.
class SmtpReplyReader {
  public:
    static constexpr size_t kMaxLineLength = 510;
    static constexpr size_t kMaxLines = 100;

    void Feed(std::string_view bytes);
    bool HasReply() const { return !m_replies.empty(); }
    SmtpReply TakeReply();
    // Whether any bytes of a reply not yet whole have arrived.
    bool HasPartialInput() const { return m_lineBytes > 0 || !m_current.lines.empty(); }

  private:
    void EndLine();

    std::string m_line;
    size_t m_lineBytes = 0;  // including the dropped ones
    SmtpReply m_current;
    std::deque<SmtpReply> m_replies;
};

// The leading decimal number of a reply line (0 when there is none), and whether the line
// says more lines of the same reply follow.
struct SmtpLineStart {
    int code;
    bool continues;
    size_t textOffset;
};
SmtpLineStart ParseSmtpLineStart(std::string_view line);

}  // namespace send
