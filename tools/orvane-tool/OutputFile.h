#pragma once

#include <string>

namespace tool {

// A file that appears under its name only when whole: it is written under a temporary name
// beside the target (same folder, so the final rename is atomic and the target may be the
// very file being read) and renamed over the target by Commit. Until then the temporary file
// is removed when the object goes away, and also when the tool is ended meanwhile by SIGINT,
// SIGTERM or SIGHUP (a command that handles one of them itself installs its own handler after
// creating the file). One at a time per process.
class OutputFile {
  public:
    explicit OutputFile(const std::string& target);
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    // False when no temporary file could be created beside the target.
    bool IsOpen() const { return !m_temp.empty(); }
    // The name to write to until Commit.
    const std::string& TempPath() const { return m_temp; }
    // Gives the file its final name; false (and the temporary file removed) when that fails.
    [[nodiscard]] bool Commit();

  private:
    void Discard();

    std::string m_target;
    std::string m_temp;
};

}  // namespace tool
