// Applying a typist's status file of any bytes to a Sent folder: only dictations a whole record
// names change, each to a text of at most 15 bytes on one line, and the info files keep their
// other keys.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "send/StatusFile.h"
#include "store/ProfileValues.h"

namespace {

const fuzz::ScratchFolder g_folder;

// Info files of dictations 1, 2 and 3, and one without a number (which takes number 0).
constexpr uint32_t kNumbers[] = {1, 2, 3, 0};

std::string InfoFile(size_t index) {
    return g_folder.Path("0000000" + std::to_string(index + 1) + ".dat");
}

uint32_t Le32(const uint8_t* bytes) {
    return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
           uint32_t{bytes[3]} << 24;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::MemoryFile file(data, size);
    if (!file.Ok()) return 0;
    for (size_t i = 0; i < std::size(kNumbers); ++i) {
        const std::string info = InfoFile(i);
        FUZZ_CHECK(store::WriteText(info, "file", "name", "Dictation"));
        FUZZ_CHECK(store::WriteText(info, "file", "sendstatus", "Unchanged"));
        if (kNumbers[i] != 0) {
            FUZZ_CHECK(store::WriteInt(info, "file", "number", static_cast<int32_t>(kNumbers[i])));
        } else {
            FUZZ_CHECK(store::DeleteKey(info, "file", "number"));
        }
    }

    // Which dictations the whole records name, when the header lets them count.
    bool named[std::size(kNumbers)] = {};
    size_t expected = 0;
    if (size >= 24 && Le32(data) == 0) {
        for (size_t offset = 4; offset + 20 <= size; offset += 20)
            for (size_t i = 0; i < std::size(kNumbers); ++i)
                if (Le32(data + offset) == kNumbers[i] && !named[i]) {
                    named[i] = true;
                    ++expected;
                }
    }

    const int written = send::ApplyStatusFile(file.Path(), g_folder.Path());
    FUZZ_CHECK(written == static_cast<int>(expected));
    for (size_t i = 0; i < std::size(kNumbers); ++i) {
        const std::string info = InfoFile(i);
        const std::string status = store::ReadText(info, "file", "sendstatus");
        if (!named[i]) FUZZ_CHECK(status == "Unchanged");
        FUZZ_CHECK(status.size() <= 15 && status.find_first_of("\r\n") == std::string::npos);
        FUZZ_CHECK(store::ReadText(info, "file", "name") == "Dictation");
        FUZZ_CHECK(store::ReadInt(info, "file", "number", 0) == static_cast<int32_t>(kNumbers[i]));
    }
    return 0;
}
