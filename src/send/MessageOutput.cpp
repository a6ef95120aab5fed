#include "send/MessageOutput.h"

#include <cstring>

namespace send {

bool DotStuffingOutput::Write(std::string_view bytes) {
    if (bytes.empty()) return true;
    size_t from = 0;
    for (size_t dot = bytes.find('.'); dot != std::string_view::npos;
         dot = bytes.find('.', dot + 1)) {
        const char before1 = dot >= 1 ? bytes[dot - 1] : m_previous[1];
        const char before2 = dot >= 2 ? bytes[dot - 2] : (dot == 1 ? m_previous[1] : m_previous[0]);
        if (before2 != '\r' || before1 != '\n') continue;
        // Up to and including the dot; the next piece starts with the same dot again.
        if (!m_next.Write(bytes.substr(from, dot + 1 - from))) return false;
        from = dot;
    }
    if (bytes.size() >= 2) {
        m_previous[0] = bytes[bytes.size() - 2];
    } else {
        m_previous[0] = m_previous[1];
    }
    m_previous[1] = bytes.back();
    return m_next.Write(bytes.substr(from));
}

bool LineFeedOutput::Write(std::string_view bytes) {
    m_buffer.clear();
    m_buffer.reserve(bytes.size() + 1);
    for (const char byte : bytes) {
        if (m_heldReturn) {
            m_heldReturn = false;
            if (byte != '\n') m_buffer.push_back('\r');
        }
        if (byte == '\r') {
            m_heldReturn = true;
            continue;
        }
        m_buffer.push_back(byte);
    }
    return m_next.Write(m_buffer);
}

bool LineFeedOutput::Finish() {
    if (!m_heldReturn) return true;
    m_heldReturn = false;
    return m_next.Write("\r");
}

}  // namespace send
