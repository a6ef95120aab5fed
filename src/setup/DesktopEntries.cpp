#include "setup/DesktopEntries.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/AtomicFile.h"
#include "platform/XdgPaths.h"
#include "setup/InstallFolder.h"

namespace setup {

namespace {

// The key that ties an entry to its installation.
constexpr std::string_view kInstallFolderKey = "X-Orvane-Install-Folder=";

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A string value of a desktop entry: the escapes of the format for the characters that need
// them.
std::string EntryValue(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string EntryTail(const std::string& installFolder) {
    return std::string(kInstallFolderKey) + EntryValue(installFolder) + "\n";
}

}  // namespace

DesktopPlaces DesktopPlaces::ForThisAccount() {
    const std::string userDirs = ReadAll(platform::ConfigHome() + "/user-dirs.dirs");
    return DesktopPlaces{platform::DataHome() + "/applications/",
                         DesktopFolderFrom(userDirs, platform::HomeFolder()) + "/"};
}

std::string DesktopFolderFrom(std::string_view userDirsText, const std::string& home) {
    std::string folder = home + "/Desktop";
    constexpr std::string_view kKey = "XDG_DESKTOP_DIR=";
    while (!userDirsText.empty()) {
        const size_t end = userDirsText.find('\n');
        std::string_view line = userDirsText.substr(0, end);
        userDirsText =
            end == std::string_view::npos ? std::string_view() : userDirsText.substr(end + 1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        if (line.substr(0, kKey.size()) != kKey) continue;
        line.remove_prefix(kKey.size());
        // The value is quoted and either absolute or relative to $HOME.
        if (line.size() < 2 || line.front() != '"') continue;
        const size_t close = line.find('"', 1);
        if (close == std::string_view::npos) continue;
        std::string_view value = line.substr(1, close - 1);
        std::string path;
        if (value.substr(0, 5) == "$HOME")
            path = home + std::string(value.substr(5));
        else if (!value.empty() && value.front() == '/')
            path = std::string(value);
        else
            continue;
        while (path.size() > 1 && path.back() == '/') path.pop_back();
        // A desktop folder that is the home folder itself is kept, as the tool keeps it.
        folder = path;
    }
    return folder;
}

std::string ExecArgument(std::string_view path) {
    // Inside double quotes, the characters " ` $ and \ take a backslash; then the value as a
    // whole is escaped as every string value is, and % is doubled (field codes).
    std::string quoted = "\"";
    for (const char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    std::string out;
    for (const char c : EntryValue(quoted)) {
        out += c;
        if (c == '%') out += '%';
    }
    return out;
}

std::string ProgramDesktopEntry(const std::string& installFolder) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Orvane\n"
           "GenericName=Dictation\n"
           "Comment=Record dictations and send them to your typist\n"
           "Exec=" +
           ExecArgument(installFolder + std::string(kProgramFileName)) +
           "\n"
           "Path=" +
           EntryValue(installFolder) +
           "\n"
           "Icon=" +
           EntryValue(installFolder + std::string(kIconFileName)) +
           "\n"
           "Terminal=false\n"
           "Categories=AudioVideo;Audio;Recorder;\n"
           "Keywords=dictation;dictate;typist;transcription;voice;recorder;\n"
           "Actions=uninstall;\n" +
           EntryTail(installFolder) +
           // The desktop's way to remove it: an action of the menu entry.
           "\n[Desktop Action uninstall]\n"
           "Name=Uninstall Orvane\n"
           "Exec=" +
           ExecArgument(installFolder + std::string(kUninstallerFileName)) + "\n";
}

std::string ManualDesktopEntry(const std::string& installFolder) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Orvane Help\n"
           "Comment=The Orvane manual\n"
           "Exec=xdg-open " +
           ExecArgument(installFolder + std::string(kManualFileName)) +
           "\n"
           "Icon=" +
           EntryValue(installFolder + std::string(kIconFileName)) +
           "\n"
           "Terminal=false\n"
           "Categories=Office;Documentation;\n" +
           EntryTail(installFolder);
}

bool WriteDesktopEntry(const std::string& path, std::string_view text, bool launcher) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    if (!platform::ReplaceFileContents(path, text)) return false;
    const mode_t mode = (launcher ? 0755 : 0644) & ~platform::CurrentUmask();
    return ::chmod(path.c_str(), mode) == 0;
}

void RemoveDesktopEntry(const std::string& path, const std::string& installFolder) {
    const std::string text = ReadAll(path);
    if (text.find("\n" + EntryTail(installFolder)) != std::string::npos) ::unlink(path.c_str());
}

}  // namespace setup
