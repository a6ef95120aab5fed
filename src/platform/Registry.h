#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Machine-wide and per-account values kept apart, as a registry keeps them. Each scope is a
// profile file whose sections are key paths ("Software\...\Folders") and whose keys are value
// names. Machine values fall back, for reading only, to a system-wide file.
enum class RegistryScope { kMachine, kAccount };

class Registry {
  public:
    struct Files {
        std::string machine;          // read and written
        std::string machineFallback;  // read when the machine file lacks the value
        std::string account;
    };

    explicit Registry(Files files);
    // $XDG_CONFIG_HOME/orvane/machine.ini (falling back to /etc/xdg/orvane/machine.ini) and
    // $XDG_CONFIG_HOME/orvane/account.ini.
    static Registry ForThisAccount();

    std::optional<std::string> ReadString(RegistryScope scope, std::string_view key,
                                          std::string_view value) const;
    [[nodiscard]] bool WriteString(RegistryScope scope, std::string_view key,
                                   std::string_view value, std::string_view text) const;

    // A 32-bit number; a value that is not a decimal number in range reads as missing.
    std::optional<uint32_t> ReadNumber(RegistryScope scope, std::string_view key,
                                       std::string_view value) const;
    [[nodiscard]] bool WriteNumber(RegistryScope scope, std::string_view key,
                                   std::string_view value, uint32_t number) const;

    // Whether the key exists in the scope's own file (the fallback file is not asked: a key
    // that one holds was never created here).
    bool KeyExists(RegistryScope scope, std::string_view key) const;
    // Removes the key with its values; succeeds when it is gone afterwards.
    [[nodiscard]] bool DeleteKey(RegistryScope scope, std::string_view key) const;

    const Files& FilePaths() const { return m_files; }

  private:
    const std::string& WritableFile(RegistryScope scope) const;

    Files m_files;
};

}  // namespace platform
