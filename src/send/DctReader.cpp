#include "send/DctReader.h"

#include "audio/LittleEndian.h"
#include "send/DctCipher.h"

namespace send {

namespace {

// Reads fields front to back; any read past the end leaves it failed for good.
class FieldReader {
  public:
    FieldReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    bool Failed() const { return m_failed; }
    size_t Offset() const { return m_offset; }
    size_t Remaining() const { return m_failed ? 0 : m_size - m_offset; }

    const uint8_t* Take(size_t count) {
        if (m_failed || count > m_size - m_offset) {
            m_failed = true;
            return nullptr;
        }
        const uint8_t* at = m_data + m_offset;
        m_offset += count;
        return at;
    }
    uint8_t U8() {
        const uint8_t* at = Take(1);
        return at ? *at : 0;
    }
    uint16_t U16() {
        const uint8_t* at = Take(2);
        return at ? audio::LoadLe16(at) : 0;
    }
    uint32_t U32() {
        const uint8_t* at = Take(4);
        return at ? audio::LoadLe32(at) : 0;
    }
    std::string ShortString() {
        const uint8_t length = U8();
        const uint8_t* at = Take(length);
        return at ? std::string(reinterpret_cast<const char*>(at), length) : std::string();
    }

  private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_offset = 0;
    bool m_failed = false;
};

// Copies a region of `stored` bytes that occupies `occupied` bytes in the file, decrypting it
// when a cipher is given.
std::vector<uint8_t> Region(FieldReader& reader, size_t stored, size_t occupied,
                            const DctCipher* cipher) {
    const uint8_t* at = reader.Take(occupied);
    if (!at) return {};
    std::vector<uint8_t> bytes(at, at + occupied);
    if (cipher) cipher->Decrypt(bytes.data(), bytes.size());
    bytes.resize(stored);
    return bytes;
}

}  // namespace

DctReadResult ParseDct(const uint8_t* data, size_t size, std::optional<std::string_view> key) {
    FieldReader reader(data, size);
    DctContents contents;
    const uint16_t format = reader.U16();
    contents.fileLength = reader.U32();
    const uint32_t method = reader.U32();
    contents.dictation.userNumber = reader.U32();
    contents.dictation.number = reader.U32();
    contents.encrypted = format >= 1 && method == dct::kMethodBlowfish;
    if (format >= 1) contents.keyCheck = reader.U8();
    contents.dictation.date = reader.U32();
    contents.dictation.name = reader.ShortString();
    dct::Author& author = contents.author;
    for (std::string* text :
         {&author.name, &author.email, &author.company, &author.phone, &author.cell, &author.fax,
          &author.address[0], &author.address[1], &author.address[2], &author.address[3]}) {
        *text = reader.ShortString();
    }
    contents.dictation.priority = reader.U8();
    if (reader.Failed()) return {std::nullopt, DctReadError::kDamaged};

    std::optional<DctCipher> cipher;
    if (contents.encrypted) {
        if (!key || key->empty()) return {std::nullopt, DctReadError::kNeedsKey};
        if (DctCipher::KeyCheck(*key) != contents.keyCheck) {
            return {std::nullopt, DctReadError::kWrongKey};
        }
        cipher.emplace(*key);
    }
    const DctCipher* decrypt = cipher ? &*cipher : nullptr;

    const uint32_t notesLength = reader.U32();
    const size_t notesOccupied = decrypt ? DctCipher::PaddedLength(notesLength) : notesLength;
    contents.notes = Region(reader, notesLength, notesOccupied, decrypt);
    if (format >= 1) {
        reader.U8();  // the audio marker
        const uint32_t audioLength = reader.U32();
        const size_t audioOccupied = decrypt ? DctCipher::PaddedLength(audioLength) : audioLength;
        contents.audio = Region(reader, audioLength, audioOccupied, decrypt);
    } else {
        // The audio of a plain container runs to the end of the file.
        contents.audio = Region(reader, reader.Remaining(), reader.Remaining(), nullptr);
    }
    if (reader.Failed()) return {std::nullopt, DctReadError::kDamaged};
    return {std::move(contents), DctReadError::kNone};
}

std::string_view DescribeDctReadError(DctReadError error) {
    switch (error) {
        case DctReadError::kNone:
            return "no error";
        case DctReadError::kDamaged:
            return "the container is damaged or cut short";
        case DctReadError::kNeedsKey:
            return "the container is encrypted; give its key";
        case DctReadError::kWrongKey:
            return "the key does not fit this container";
    }
    return "unknown error";
}

}  // namespace send
