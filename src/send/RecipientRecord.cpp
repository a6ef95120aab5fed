#include "send/RecipientRecord.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <span>
#include <string_view>
#include <vector>

#include "platform/AtomicFile.h"

namespace send {
namespace {

// Sizes of the text fields, terminator included.
constexpr size_t kNameBytes = 32;
constexpr size_t kEmailBytes = 128;
constexpr size_t kFolderBytes = 256;
constexpr size_t kServerBytes = 128;
constexpr size_t kUserBytes = 32;
constexpr size_t kPasswordBytes = 32;
constexpr size_t kDirectoryBytes = 256;
constexpr size_t kKeyBytes = 64;

// Reads fixed-size little-endian fields one after another. A field the file holds only in part
// is not read, so the caller's value stays.
class FieldReader {
  public:
    explicit FieldReader(std::span<const uint8_t> bytes) : m_bytes(bytes) {}

    void Word(uint32_t& value) {
        if (!Has(4)) return;
        value = 0;
        for (size_t i = 0; i < 4; ++i) value |= uint32_t{m_bytes[m_at + i]} << (8 * i);
        m_at += 4;
    }
    // Text up to the first NUL; the field's last byte always ends it.
    void Text(std::string& value, size_t size) {
        if (!Has(size)) return;
        const auto* first = reinterpret_cast<const char*>(m_bytes.data() + m_at);
        value.assign(first, strnlen(first, size - 1));
        m_at += size;
    }
    template <size_t N>
    void Bytes(std::array<uint8_t, N>& value) {
        if (!Has(N)) return;
        std::memcpy(value.data(), m_bytes.data() + m_at, N);
        m_at += N;
    }

  private:
    bool Has(size_t size) const { return m_bytes.size() - m_at >= size; }

    std::span<const uint8_t> m_bytes;
    size_t m_at = 0;
};

class FieldWriter {
  public:
    void Word(uint32_t value) {
        for (size_t i = 0; i < 4; ++i)
            m_bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
    // The text cut to leave room for the terminator, NUL-padded to the field's size.
    void Text(std::string_view value, size_t size) {
        const size_t length = std::min(value.size(), size - 1);
        m_bytes.append(value.substr(0, length));
        m_bytes.append(size - length, '\0');
    }
    template <size_t N>
    void Bytes(const std::array<uint8_t, N>& value) {
        m_bytes.append(reinterpret_cast<const char*>(value.data()), N);
    }
    const std::string& Image() const { return m_bytes; }

  private:
    std::string m_bytes;
};

// The fields after the version word, in file order, read into or written from `record`;
// version-0 files lack the flags and the key.
template <typename Fields, typename Record>
void TransferFields(Fields& fields, Record& record, uint32_t version) {
    if (version >= 1) fields.Word(record.flags);
    fields.Text(record.name, kNameBytes);
    fields.Word(record.method);
    fields.Text(record.email, kEmailBytes);
    fields.Text(record.folder, kFolderBytes);
    fields.Text(record.server, kServerBytes);
    fields.Text(record.user, kUserBytes);
    fields.Text(record.password, kPasswordBytes);
    fields.Text(record.directory, kDirectoryBytes);
    if (version >= 1) fields.Text(record.key, kKeyBytes);
    fields.Bytes(record.audioFormat);
}

uint32_t LittleEndianWord(const uint8_t* bytes) {
    return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
           uint32_t{bytes[3]} << 24;
}

}  // namespace

std::array<uint8_t, kRecipientFormatBytes> RecipientRecord::DefaultAudioFormat() {
    // PCM, 1 channel, 8000 frames/s, 8000 bytes/s, block align 1, 8 bits, no extra bytes.
    std::array<uint8_t, kRecipientFormatBytes> format{};
    const uint8_t head[] = {1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x40, 0x1F, 0, 0, 1, 0, 8, 0, 0, 0};
    std::memcpy(format.data(), head, sizeof head);
    return format;
}

uint32_t RecipientRecord::SampleRate() const {
    return LittleEndianWord(audioFormat.data() + 4);
}

std::string RecipientFilePath(const std::string& dataFolder, uint32_t userNumber, int32_t index) {
    char name[64];
    std::snprintf(name, sizeof name, "%.8lu/rec%d.dat", static_cast<unsigned long>(userNumber),
                  index);
    return dataFolder + name;
}

bool LoadRecipient(RecipientRecord& record, const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    // Nothing past the version-1 image is ever read.
    std::vector<uint8_t> bytes(kRecipientFileBytes);
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(file.gcount()));

    RecipientRecord read = record;
    FieldReader fields(bytes);
    fields.Word(read.version);
    if (read.version >= 2) return false;
    if (read.version == 0) {
        read.flags = 0;
        read.key.clear();
    }
    TransferFields(fields, read, read.version);
    record = std::move(read);
    return true;
}

bool SaveRecipient(const RecipientRecord& record, const std::string& path) {
    FieldWriter fields;
    fields.Word(1);
    TransferFields(fields, record, 1);
    return platform::ReplacePrivateFileContents(path, fields.Image());
}

std::string DescribeRecipient(const RecipientRecord& record, bool markDefault) {
    std::string_view detail = "undefined method";
    switch (record.method) {
        case static_cast<uint32_t>(SendMethod::kEmail):
            detail = record.email;
            break;
        case static_cast<uint32_t>(SendMethod::kFolder):
            detail = record.folder;
            break;
        case static_cast<uint32_t>(SendMethod::kFtp):
            detail = record.server;
            break;
        default:
            break;
    }
    std::string line = record.name;
    line += markDefault ? " DEFAULT (" : " (";
    line += detail;
    line += ')';
    return line;
}

}  // namespace send
