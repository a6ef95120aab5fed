#include "platform/ProfileDocument.h"

#include <algorithm>

namespace platform {

namespace {

constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view Trim(std::string_view s) {
    const size_t first = s.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    const size_t last = s.find_last_not_of(kBlanks);
    return s.substr(first, last - first + 1);
}

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return LowerAscii(x) == LowerAscii(y);
           });
}

ProfileDocument::Line ProfileDocument::ParseLine(std::string_view text) {
    Line line{std::string(text), {}, Line::kOther};
    const std::string_view trimmed = Trim(text);
    if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#') return line;
    // A zero byte marks a damaged line (a torn block, a binary file): kept, never read.
    if (trimmed.find('\0') != std::string_view::npos) {
        if (trimmed.front() == '[') line.kind = Line::kDamagedSection;
        return line;
    }
    if (trimmed.front() == '[') {
        const size_t close = trimmed.find(']');
        const std::string_view name =
            close == std::string_view::npos ? trimmed.substr(1) : trimmed.substr(1, close - 1);
        line.kind = Line::kSection;
        line.name = std::string(Trim(name));
        return line;
    }
    const size_t equals = trimmed.find('=');
    if (equals == std::string_view::npos) return line;
    line.kind = Line::kEntry;
    line.name = std::string(Trim(trimmed.substr(0, equals)));
    return line;
}

ProfileDocument ProfileDocument::Parse(std::string_view text) {
    ProfileDocument doc;
    if (text.starts_with(kByteOrderMark)) {
        doc.m_byteOrderMark = true;
        text.remove_prefix(kByteOrderMark.size());
    }
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        // All of "\r\r\n" is a line end: dropping only one "\r" would leave one that the next
        // rewrite drops, changing a value with it.
        while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        doc.m_lines.push_back(ParseLine(line));
        start = end + 1;
    }
    return doc;
}

std::string ProfileDocument::Serialize() const {
    size_t size = 0;
    for (const Line& line : m_lines) size += line.text.size() + 1;
    std::string out;
    out.reserve(size + kByteOrderMark.size());
    if (m_byteOrderMark) out += kByteOrderMark;
    for (const Line& line : m_lines) {
        out += line.text;
        out += '\n';
    }
    return out;
}

std::optional<ProfileDocument::Range> ProfileDocument::FindSection(std::string_view section) const {
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].kind != Line::kSection || !EqualsIgnoringCase(m_lines[i].name, section))
            continue;
        size_t end = i + 1;
        while (end < m_lines.size() && m_lines[end].kind != Line::kSection &&
               m_lines[end].kind != Line::kDamagedSection)
            ++end;
        return Range{i, end};
    }
    return std::nullopt;
}

std::optional<size_t> ProfileDocument::FindKey(const Range& range, std::string_view key) const {
    for (size_t i = range.header + 1; i < range.end; ++i) {
        if (m_lines[i].kind == Line::kEntry && EqualsIgnoringCase(m_lines[i].name, key)) return i;
    }
    return std::nullopt;
}

std::optional<std::string> ProfileDocument::Get(std::string_view section,
                                                std::string_view key) const {
    const auto range = FindSection(section);
    if (!range) return std::nullopt;
    const auto index = FindKey(*range, key);
    if (!index) return std::nullopt;
    const std::string& text = m_lines[*index].text;
    return std::string(Trim(std::string_view(text).substr(text.find('=') + 1)));
}

void ProfileDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
    // A value is one line: a line break in it would start entries of its own (a pasted or
    // loaded name could otherwise plant a "number=" line), and a NUL makes the file binary.
    std::string oneLine(value);
    for (char& c : oneLine)
        if (c == '\n' || c == '\r' || c == '\0') c = ' ';
    Line entry{std::string(key) + "=" + oneLine, std::string(key), Line::kEntry};

    auto range = FindSection(section);
    if (!range) {
        if (!m_lines.empty() && !Trim(m_lines.back().text).empty()) m_lines.push_back(Line{});
        m_lines.push_back(
            Line{"[" + std::string(section) + "]", std::string(section), Line::kSection});
        m_lines.push_back(std::move(entry));
        return;
    }
    if (const auto index = FindKey(*range, key)) {
        // Keep the key as the file spells it.
        Line& line = m_lines[*index];
        line.text = line.name + "=" + oneLine;
        return;
    }
    // Add after the section's last non-blank line, so the blank line that separates it from
    // the next section stays where it is.
    size_t at = range->end;
    while (at > range->header + 1 && Trim(m_lines[at - 1].text).empty()) --at;
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
}

bool ProfileDocument::Remove(std::string_view section, std::string_view key) {
    const auto range = FindSection(section);
    if (!range) return false;
    const auto index = FindKey(*range, key);
    if (!index) return false;
    m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(*index));
    return true;
}

bool ProfileDocument::RemoveSection(std::string_view section) {
    const auto range = FindSection(section);
    if (!range) return false;
    m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(range->header),
                  m_lines.begin() + static_cast<std::ptrdiff_t>(range->end));
    return true;
}

std::vector<std::string> ProfileDocument::SectionNames() const {
    std::vector<std::string> names;
    for (const Line& line : m_lines)
        if (line.kind == Line::kSection) names.push_back(line.name);
    return names;
}

std::vector<std::pair<std::string, std::string>> ProfileDocument::Entries(
    std::string_view section) const {
    std::vector<std::pair<std::string, std::string>> entries;
    const auto range = FindSection(section);
    if (!range) return entries;
    for (size_t i = range->header + 1; i < range->end; ++i) {
        const Line& line = m_lines[i];
        if (line.kind != Line::kEntry) continue;
        const std::string_view text = line.text;
        entries.emplace_back(line.name, Trim(text.substr(text.find('=') + 1)));
    }
    return entries;
}

void ProfileDocument::RenameKeys(
    std::string_view section,
    const std::function<std::optional<std::string>(std::string_view key)>& rename) {
    const auto range = FindSection(section);
    if (!range) return;
    size_t kept = range->header + 1;
    for (size_t i = range->header + 1; i < range->end; ++i) {
        Line& line = m_lines[i];
        if (line.kind == Line::kEntry) {
            const std::optional<std::string> name = rename(line.name);
            if (name && name->empty()) continue;
            if (name) {
                line.text = *name + line.text.substr(line.text.find('='));
                line.name = *name;
            }
        }
        if (kept != i) m_lines[kept] = std::move(line);
        ++kept;
    }
    m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(kept),
                  m_lines.begin() + static_cast<std::ptrdiff_t>(range->end));
}

std::vector<std::string> ProfileDocument::KeyNames(std::string_view section) const {
    std::vector<std::string> names;
    const auto range = FindSection(section);
    if (!range) return names;
    for (size_t i = range->header + 1; i < range->end; ++i)
        if (m_lines[i].kind == Line::kEntry) names.push_back(m_lines[i].name);
    return names;
}

}  // namespace platform
