// The container reader on any bytes, without a key and with one: nothing is read outside the
// bytes, and a key changes only what an encrypted container gives.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "FuzzSupport.h"
#include "send/DctCipher.h"
#include "send/DctLayout.h"
#include "send/DctReader.h"

namespace {

// The corpus's encrypted containers were made with this key.
constexpr std::string_view kKey = "fuzz key";

bool SameContents(const send::DctContents& a, const send::DctContents& b) {
    const auto& x = a.author;
    const auto& y = b.author;
    return a.encrypted == b.encrypted && a.fileLength == b.fileLength &&
           a.dictation.userNumber == b.dictation.userNumber &&
           a.dictation.number == b.dictation.number && a.dictation.date == b.dictation.date &&
           a.dictation.priority == b.dictation.priority && a.dictation.name == b.dictation.name &&
           x.name == y.name && x.email == y.email && x.company == y.company && x.phone == y.phone &&
           x.cell == y.cell && x.fax == y.fax && x.address == y.address && a.notes == b.notes &&
           a.audio == b.audio;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const send::DctReadResult plain = send::ParseDct(data, size, std::nullopt);
    const send::DctReadResult keyed = send::ParseDct(data, size, kKey);
    FUZZ_CHECK(plain.contents.has_value() == (plain.error == send::DctReadError::kNone));
    FUZZ_CHECK(keyed.contents.has_value() == (keyed.error == send::DctReadError::kNone));

    if (plain.error == send::DctReadError::kNeedsKey) {
        // Encrypted: a key that does not fit is refused before anything is decrypted.
        FUZZ_CHECK(size > send::dct::kKeyCheckOffset);
        FUZZ_CHECK((keyed.error == send::DctReadError::kWrongKey) ==
                   (data[send::dct::kKeyCheckOffset] != send::DctCipher::KeyCheck(kKey)));
    } else {
        // Not encrypted: a key changes nothing.
        FUZZ_CHECK(plain.error == keyed.error);
        if (plain.contents) FUZZ_CHECK(SameContents(*plain.contents, *keyed.contents));
    }

    for (const auto* result : {&plain, &keyed}) {
        if (!result->contents) continue;
        const send::DctContents& contents = *result->contents;
        // The regions come from the bytes, and the texts from their short strings.
        FUZZ_CHECK(contents.notes.size() + contents.audio.size() <= size);
        FUZZ_CHECK(contents.dictation.name.size() <= send::dct::kMaxShortString);
        FUZZ_CHECK(contents.author.name.size() <= send::dct::kMaxShortString);
    }
    return 0;
}
