// The recipient file reader on any bytes: what it reads fits the fields, and what is saved
// from it reads back the same.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "send/RecipientRecord.h"

namespace {

// Each text field, with its size in the file (terminator included).
struct TextField {
    std::string send::RecipientRecord::*member;
    size_t size;
};
constexpr TextField kTextFields[] = {
    {&send::RecipientRecord::name, 32},       {&send::RecipientRecord::email, 128},
    {&send::RecipientRecord::folder, 256},    {&send::RecipientRecord::server, 128},
    {&send::RecipientRecord::user, 32},       {&send::RecipientRecord::password, 32},
    {&send::RecipientRecord::directory, 256}, {&send::RecipientRecord::key, 64},
};

bool SameRecord(const send::RecipientRecord& a, const send::RecipientRecord& b) {
    for (const TextField& field : kTextFields)
        if (a.*field.member != b.*field.member) return false;
    return a.flags == b.flags && a.method == b.method && a.audioFormat == b.audioFormat;
}

const fuzz::ScratchFolder g_folder;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::MemoryFile file(data, size);
    if (!file.Ok()) return 0;

    send::RecipientRecord record;
    const bool loaded = send::LoadRecipient(record, file.Path());
    // Only a version of 2 or more is refused; a file too short for its version word is read
    // as far as it goes (not at all).
    const uint32_t version = size < 4 ? 1
                                      : uint32_t{data[0]} | uint32_t{data[1]} << 8 |
                                            uint32_t{data[2]} << 16 | uint32_t{data[3]} << 24;
    FUZZ_CHECK(loaded == (version < 2));
    if (!loaded) return 0;
    for (const TextField& field : kTextFields) {
        const std::string& text = record.*field.member;
        FUZZ_CHECK(text.size() < field.size && text.find('\0') == std::string::npos);
    }
    if (version == 0) FUZZ_CHECK(record.flags == 0 && record.key.empty());
    (void)send::DescribeRecipient(record, size % 2 == 0);

    // Saving writes the current version; loading that gives the record back, field by field.
    const std::string saved = g_folder.Path("rec0.dat");
    FUZZ_CHECK(send::SaveRecipient(record, saved));
    send::RecipientRecord reread;
    reread.name = "not read";
    FUZZ_CHECK(send::LoadRecipient(reread, saved));
    FUZZ_CHECK(reread.version == 1);
    FUZZ_CHECK(SameRecord(reread, record));
    return 0;
}
