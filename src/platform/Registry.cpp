#include "platform/Registry.h"

#include <charconv>
#include <filesystem>

#include "platform/ProfileFile.h"
#include "platform/XdgPaths.h"

namespace platform {

Registry::Registry(Files files) : m_files(std::move(files)) {}

Registry Registry::ForThisAccount() {
    const std::string folder = ConfigHome() + "/orvane/";
    return Registry(
        Files{folder + "machine.ini", "/etc/xdg/orvane/machine.ini", folder + "account.ini"});
}

const std::string& Registry::WritableFile(RegistryScope scope) const {
    return scope == RegistryScope::kMachine ? m_files.machine : m_files.account;
}

std::optional<std::string> Registry::ReadString(RegistryScope scope, std::string_view key,
                                                std::string_view value) const {
    if (auto text = profile::Read(WritableFile(scope), key, value)) return text;
    if (scope == RegistryScope::kMachine && !m_files.machineFallback.empty())
        return profile::Read(m_files.machineFallback, key, value);
    return std::nullopt;
}

bool Registry::KeyExists(RegistryScope scope, std::string_view key) const {
    for (const std::string& name : profile::ReadDocument(WritableFile(scope)).SectionNames())
        if (EqualsIgnoringCase(name, key)) return true;
    return false;
}

bool Registry::DeleteKey(RegistryScope scope, std::string_view key) const {
    if (!KeyExists(scope, key)) return true;
    return profile::RemoveSection(WritableFile(scope), key);
}

bool Registry::WriteString(RegistryScope scope, std::string_view key, std::string_view value,
                           std::string_view text) const {
    const std::string& file = WritableFile(scope);
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
    return profile::Write(file, key, value, text);
}

std::optional<uint32_t> Registry::ReadNumber(RegistryScope scope, std::string_view key,
                                             std::string_view value) const {
    const auto text = ReadString(scope, key, value);
    if (!text) return std::nullopt;
    uint32_t number = 0;
    const char* end = text->data() + text->size();
    const auto [ptr, ec] = std::from_chars(text->data(), end, number);
    if (ec != std::errc() || ptr != end || text->empty()) return std::nullopt;
    return number;
}

bool Registry::WriteNumber(RegistryScope scope, std::string_view key, std::string_view value,
                           uint32_t number) const {
    return WriteString(scope, key, value, std::to_string(number));
}

}  // namespace platform
