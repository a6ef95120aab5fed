#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// The text of one profile file ("[section]" headers followed by "key=value" lines), kept line
// by line so that comments, unknown sections and the order of lines survive a rewrite.
// Section and key names compare without regard to (ASCII) case. Pure: no file access.
class ProfileDocument {
  public:
    ProfileDocument() = default;

    // Lines end at "\n"; "\r"s before it are dropped, and a leading UTF-8 byte-order mark is
    // passed over (and written back). A damaged line (one holding a zero byte) is kept as it
    // is and matches nothing; when it looks like a section header it still ends the section
    // before it, so no key is taken for another section's.
    static ProfileDocument Parse(std::string_view text);
    std::string Serialize() const;

    // The value of a key, with blanks around it removed; nothing when the section or key is
    // missing. The first matching section and key win, as later duplicates are never written.
    std::optional<std::string> Get(std::string_view section, std::string_view key) const;

    // Replaces the key's line, or adds the key at the end of its section (creating the
    // section at the end of the document when missing).
    void Set(std::string_view section, std::string_view key, std::string_view value);
    // Removes the key's line; returns whether there was one.
    bool Remove(std::string_view section, std::string_view key);
    // Removes the section header and every line up to the next section.
    bool RemoveSection(std::string_view section);

    std::vector<std::string> SectionNames() const;
    std::vector<std::string> KeyNames(std::string_view section) const;
    // Every key of the section with its value as Get gives it, in file order, in one pass; a
    // key that appears twice is listed twice (Get gives the first).
    std::vector<std::pair<std::string, std::string>> Entries(std::string_view section) const;
    // Renames keys of the section in one pass: `rename` is given each key as the file spells
    // it and returns its new name, an empty name to remove the line, or nothing to leave it.
    // Values stay exactly as they are.
    void RenameKeys(std::string_view section,
                    const std::function<std::optional<std::string>(std::string_view key)>& rename);

  private:
    struct Line {
        std::string text;
        std::string name;  // section name for headers, key name for entries, empty otherwise
        // kDamagedSection: a header with a zero byte in it, which ends a section but is none.
        enum Kind { kOther, kSection, kDamagedSection, kEntry } kind = kOther;
    };
    struct Range {
        size_t header;  // index of the "[section]" line
        size_t end;     // one past the last line that belongs to the section
    };

    std::optional<Range> FindSection(std::string_view section) const;
    std::optional<size_t> FindKey(const Range& range, std::string_view key) const;
    static Line ParseLine(std::string_view text);

    std::vector<Line> m_lines;
    bool m_byteOrderMark = false;
};

bool EqualsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace platform
