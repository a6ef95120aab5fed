#pragma once

#include <string>
#include <string_view>

namespace send {

// Where a message's bytes go: a mail server's DATA, a local mail agent's input, memory.
// Write gives false once the bytes can no longer be delivered.
class MessageOutput {
  public:
    virtual ~MessageOutput() = default;
    virtual bool Write(std::string_view bytes) = 0;
};

// Keeps what it is given (tests and benchmarks).
class StringOutput : public MessageOutput {
  public:
    bool Write(std::string_view bytes) override {
        text.append(bytes);
        return true;
    }
    std::string text;
};

// Doubles every "." that begins a line (after CR LF), so that no line of the message reads as
// the end of the data. The message's very first byte counts as the beginning of a line.
class DotStuffingOutput : public MessageOutput {
  public:
    explicit DotStuffingOutput(MessageOutput& next) : m_next(next) {}
    bool Write(std::string_view bytes) override;

  private:
    MessageOutput& m_next;
    // The last two bytes written, across calls.
    char m_previous[2] = {'\r', '\n'};
};

// Turns CR LF line ends into LF, the form local programs read.
class LineFeedOutput : public MessageOutput {
  public:
    explicit LineFeedOutput(MessageOutput& next) : m_next(next) {}
    bool Write(std::string_view bytes) override;
    // Writes a carriage return still held back at the end.
    bool Finish();

  private:
    MessageOutput& m_next;
    bool m_heldReturn = false;
    std::string m_buffer;
};

}  // namespace send
