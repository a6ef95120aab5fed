#include "platform/ProgramFiles.h"

#include <filesystem>

namespace platform {

std::string RunningProgramFile(const std::string& fallback) {
    std::error_code ec;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? fallback : path.string();
}

std::string ProgramFilePath(std::string_view name, const std::string& programFile) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(programFile).parent_path();
    const fs::path beside = folder / name;
    std::error_code ec;
    if (fs::exists(beside, ec)) return beside.string();
    const fs::path shared = folder.parent_path() / "share" / "orvane" / name;
    if (fs::exists(shared, ec)) return shared.string();
    return beside.string();
}

std::string ProgramFilePath(std::string_view name) {
    return ProgramFilePath(name, RunningProgramFile());
}

}  // namespace platform
