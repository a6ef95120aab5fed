// The profile file reader on any text: what it reads survives a rewrite, and changing one key
// changes nothing else.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "FuzzSupport.h"
#include "platform/ProfileDocument.h"

namespace {

using platform::ProfileDocument;

// Every (section, key) the document lists, with the value it reads.
std::vector<std::pair<std::pair<std::string, std::string>, std::optional<std::string>>> Values(
    const ProfileDocument& document) {
    std::vector<std::pair<std::pair<std::string, std::string>, std::optional<std::string>>> all;
    for (const std::string& section : document.SectionNames())
        for (const std::string& key : document.KeyNames(section))
            all.push_back({{section, key}, document.Get(section, key)});
    return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ProfileDocument document = ProfileDocument::Parse(text);
    const std::string written = document.Serialize();
    // A rewrite is stable: reading what was written gives the same document again.
    FUZZ_CHECK(ProfileDocument::Parse(written).Serialize() == written);
    const auto before = Values(document);
    for (const auto& [name, value] : before) FUZZ_CHECK(value.has_value());

    // Writing one key leaves every other one as it was, and reads back.
    document.Set("fuzz", "key", "value");
    FUZZ_CHECK(document.Get("fuzz", "key") == std::optional<std::string>("value"));
    for (const auto& [name, value] : before) {
        if (platform::EqualsIgnoringCase(name.first, "fuzz") &&
            platform::EqualsIgnoringCase(name.second, "key"))
            continue;
        FUZZ_CHECK(document.Get(name.first, name.second) == value);
    }
    const ProfileDocument reread = ProfileDocument::Parse(document.Serialize());
    FUZZ_CHECK(reread.Get("fuzz", "key") == std::optional<std::string>("value"));
    return 0;
}
