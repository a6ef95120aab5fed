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
//   old or the new file, never a torn one. A symbolic link stays a link to the new file.
//   Writes to one file from several threads all take effect; none waits while another's
//   new file is flushed to disk.
// - A rewrite keeps every line it does not change, byte for byte, including damaged lines
//   (see ProfileDocument::Parse). A missing file reads as empty and a write creates it.
// - A file that exists but cannot be read whole, or is larger than kMaxFileSize, reads as
//   empty and is never written: a write would lose what it holds.
// - Writes report failure (read-only folder, full disk, a file of the kinds above) by
//   returning false, and LastWriteError() tells why; the file on disk is then unchanged.
namespace profile {

// Larger files are not profile files: they read as empty and writes to them are refused.
inline constexpr size_t kMaxFileSize = 8 * 1024 * 1024;

std::optional<std::string> Read(const std::string& file, std::string_view section,
                                std::string_view key);
// The whole file as one version of it; empty when it is missing or reads as empty.
ProfileDocument ReadDocument(const std::string& file);
[[nodiscard]] bool Write(const std::string& file, std::string_view section, std::string_view key,
                         std::string_view value);
// Deletes the key ("no value"); succeeds when the key is gone afterwards.
[[nodiscard]] bool Remove(const std::string& file, std::string_view section, std::string_view key);
[[nodiscard]] bool RemoveSection(const std::string& file, std::string_view section);

// Applies several changes in one atomic replace. The callback edits the current document
// and returns whether it changed anything (nothing is written otherwise). It may be called
// more than once (again on a newer document when another thread wrote the file meanwhile),
// so it must work out everything it reports from the document it is given.
[[nodiscard]] bool Edit(const std::string& file,
                        const std::function<bool(ProfileDocument&)>& change);

// Why the last write on this thread failed, as an errno value (EFBIG for an oversized file);
// 0 after a write that succeeded.
int LastWriteError();

// Every write is already on disk when it returns; this forgets the cached copy so the next
// read comes from the file, and exists so that callers mark the points where another
// component (a move, a copy, another process) takes the file over.
void Flush(const std::string& file);

}  // namespace profile
}  // namespace platform
