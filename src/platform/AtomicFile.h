#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

namespace platform {

// A new content for a file that takes the file's place in one step, so that a crash or power
// cut leaves either the old or the new content: Prepare writes the data to a hidden temporary
// file in the target's folder and flushes it to disk; Commit renames it over the target.
// A replacement that is never committed removes its temporary file.
//
// A target that is a symbolic link keeps the link: the file it points to is replaced (a
// settings file shared through a link stays shared). Failures leave the target unchanged and
// errno telling why.
class FileReplacement {
  public:
    enum class Access {
        kKeep,     // the target's permissions; a new file gets the process's default ones
        kPrivate,  // readable and writable by the owner only, from before it takes the name
    };

    FileReplacement() = default;
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;
    ~FileReplacement();

    [[nodiscard]] bool Prepare(const std::string& path, std::string_view data,
                               Access access = Access::kKeep);
    // `written`, when given, receives the new file's status.
    [[nodiscard]] bool Commit(struct stat* written = nullptr);

  private:
    void Discard();

    std::string m_target;
    std::string m_temporary;
    struct stat m_status {};
};

// Prepare and Commit in one.
[[nodiscard]] bool ReplaceFileContents(const std::string& path, std::string_view data,
                                       struct stat* written = nullptr);
// The same for a file that holds secrets (FileReplacement::Access::kPrivate).
[[nodiscard]] bool ReplacePrivateFileContents(const std::string& path, std::string_view data);

// The file a path names once every symbolic link on its last component is followed (a link
// may point at a file that does not exist yet); the path itself when it is no link, and
// nothing for a loop of links.
std::string FollowLinks(const std::string& path, bool* loop = nullptr);

// The process's file creation mask, read without changing it.
mode_t CurrentUmask();

}  // namespace platform
