#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ProfileDocument.h"

namespace platform {

// Reading and writing keys of profile files on disk, safe to call from any thread.
//
// - A read sees the latest write, whichever thread or process made it: parsed files are cached
//   and parsed again when the file on disk changed.
// - A write replaces the file atomically: the new text goes to a temporary file in the same
//   folder, is flushed to disk and renamed over the old file, so a crash leaves either the
//   old or the new file, never a torn one. Writes to one file are serialised across threads.
// - A missing, unreadable, binary or oversized file reads as empty (every key missing); a
//   write to it starts a fresh file.
// - Writes report failure (read-only folder, full disk) by returning false; the file on disk
//   is then unchanged.
namespace profile {

// Larger files are not profile files and read as empty.
inline constexpr size_t kMaxFileSize = 8 * 1024 * 1024;

std::optional<std::string> Read(const std::string& file, std::string_view section,
                                std::string_view key);
[[nodiscard]] bool Write(const std::string& file, std::string_view section, std::string_view key,
                         std::string_view value);
// Deletes the key ("no value"); succeeds when the key is gone afterwards.
[[nodiscard]] bool Remove(const std::string& file, std::string_view section, std::string_view key);
[[nodiscard]] bool RemoveSection(const std::string& file, std::string_view section);

// Applies several changes in one atomic replace. The callback edits the current document
// and returns whether it changed anything (nothing is written otherwise).
[[nodiscard]] bool Edit(const std::string& file,
                        const std::function<bool(ProfileDocument&)>& change);

// Every write is already on disk when it returns; this forgets the cached copy so the next
// read comes from the file, and exists so that callers mark the points where another
// component (a move, a copy, another process) takes the file over.
void Flush(const std::string& file);

}  // namespace profile
}  // namespace platform
