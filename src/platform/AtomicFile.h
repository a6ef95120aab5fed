#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

namespace platform {

// Replaces a file's whole content so that a crash or power cut leaves either the old or the
// new content: the data goes to a hidden temporary file in the same folder, is flushed to
// disk and renamed over the target. The new file keeps the old one's permissions (new files
// get the process's default ones). On failure the target is unchanged and no temporary file
// is left. `written`, when given, receives the new file's status.
[[nodiscard]] bool ReplaceFileContents(const std::string& path, std::string_view data,
                                       struct stat* written = nullptr);

// The same for a file that holds secrets: it is readable and writable by its owner only, from
// before it takes the target's name.
[[nodiscard]] bool ReplacePrivateFileContents(const std::string& path, std::string_view data);

// The process's file creation mask, read without changing it.
mode_t CurrentUmask();

}  // namespace platform
