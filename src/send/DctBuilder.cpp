#include "send/DctBuilder.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <vector>

#include "audio/LittleEndian.h"
#include "send/DctCipher.h"
#include "store/ProfileValues.h"
#include "store/SettingsKeys.h"

namespace send {

namespace {

constexpr size_t kPieceBytes = 32768;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

void PutU8(std::vector<uint8_t>& out, uint8_t value) {
    out.push_back(value);
}

void PutU16(std::vector<uint8_t>& out, uint16_t value) {
    uint8_t bytes[2];
    audio::StoreLe16(bytes, value);
    out.insert(out.end(), bytes, bytes + 2);
}

void PutU32(std::vector<uint8_t>& out, uint32_t value) {
    uint8_t bytes[4];
    audio::StoreLe32(bytes, value);
    out.insert(out.end(), bytes, bytes + 4);
}

void PutShortString(std::vector<uint8_t>& out, std::string_view text) {
    text = text.substr(0, dct::kMaxShortString);
    out.push_back(static_cast<uint8_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

// The fields up to and including the priority byte, with 0 as the file length.
std::vector<uint8_t> Header(const dct::DictationFields& dictation, const dct::Author& author,
                            const std::string* key) {
    std::vector<uint8_t> out;
    PutU16(out, key ? dct::kFormatEncrypted : dct::kFormatPlain);
    PutU32(out, 0);
    PutU32(out, key ? dct::kMethodBlowfish : dct::kMethodPlain);
    PutU32(out, dictation.userNumber);
    PutU32(out, dictation.number);
    if (key) PutU8(out, DctCipher::KeyCheck(*key));
    PutU32(out, dictation.date);
    for (const std::string* text : {&dictation.name, &author.name, &author.email, &author.company,
                                    &author.phone, &author.cell, &author.fax, &author.address[0],
                                    &author.address[1], &author.address[2], &author.address[3]}) {
        PutShortString(out, *text);
    }
    PutU8(out, dictation.priority);
    return out;
}

std::vector<uint8_t> ReadWhole(const std::string& path) {
    std::vector<uint8_t> bytes;
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) return bytes;
    uint8_t piece[kPieceBytes];
    size_t got;
    while ((got = std::fread(piece, 1, sizeof piece, file.get())) > 0) {
        bytes.insert(bytes.end(), piece, piece + got);
    }
    return bytes;
}

bool WriteAll(std::FILE* file, const uint8_t* data, size_t size) {
    return std::fwrite(data, 1, size, file) == size;
}

// The step's share of the item rises from 0.42 towards 0.5 as pieces are copied.
class PieceProgress {
  public:
    explicit PieceProgress(const ProgressSpan& span) : m_span(span) {}
    void PieceDone() {
        m_span.Report(0.4 + 0.1 * (1.0 - m_x));
        m_x *= m_x;
    }

  private:
    const ProgressSpan& m_span;
    double m_x = 0.8;
};

}  // namespace

dct::Author ReadDctAuthor(const std::string& userFile) {
    using namespace store::user_dat;
    dct::Author author;
    author.name = store::ReadText(userFile, kName);
    author.email = store::ReadText(userFile, kEmail);
    author.company = store::ReadText(userFile, kCompany);
    author.phone = store::ReadText(userFile, kPhone);
    author.cell = store::ReadText(userFile, kCell);
    author.fax = store::ReadText(userFile, kFax);
    author.address = {store::ReadText(userFile, kAddress1), store::ReadText(userFile, kAddress2),
                      store::ReadText(userFile, kAddress3), store::ReadText(userFile, kAddress4)};
    return author;
}

bool EncryptsFor(const RecipientRecord& recipient) {
    return (recipient.flags & kRecipientEncrypt) != 0 && !recipient.key.empty();
}

SendResult BuildDct(const ProgressSpan& progress, const std::string& containerFile,
                    const dct::DictationFields& dictation, const dct::Author& author,
                    const std::string& notesFile, const std::string& audioFile,
                    const RecipientRecord& recipient) {
    File out(std::fopen(containerFile.c_str(), "wb"));
    if (!out) return SendResult::kFailed;

    const bool encrypt = EncryptsFor(recipient);
    std::unique_ptr<DctCipher> cipher;
    if (encrypt) cipher = std::make_unique<DctCipher>(recipient.key);

    std::vector<uint8_t> bytes = Header(dictation, author, encrypt ? &recipient.key : nullptr);
    std::vector<uint8_t> notes = ReadWhole(notesFile);
    PutU32(bytes, static_cast<uint32_t>(notes.size()));
    if (encrypt) {
        notes.resize(DctCipher::PaddedLength(notes.size()), 0);
        cipher->Encrypt(notes.data(), notes.size());
    }
    bytes.insert(bytes.end(), notes.begin(), notes.end());

    File audio(std::fopen(audioFile.c_str(), "rb"));
    if (encrypt) {
        long audioBytes = 0;
        if (audio && std::fseek(audio.get(), 0, SEEK_END) == 0)
            audioBytes = std::ftell(audio.get());
        if (audio) std::rewind(audio.get());
        PutU8(bytes, 1);
        PutU32(bytes, static_cast<uint32_t>(audioBytes < 0 ? 0 : audioBytes));
    }
    if (!WriteAll(out.get(), bytes.data(), bytes.size())) return SendResult::kFailed;

    PieceProgress pieces(progress);
    std::vector<uint8_t> piece(kPieceBytes);
    for (; audio;) {
        if (encrypt && progress.StopRequested()) return SendResult::kStopped;
        const size_t got = std::fread(piece.data(), 1, kPieceBytes, audio.get());
        if (std::ferror(audio.get())) return SendResult::kFailed;
        size_t length = got;
        if (encrypt) {
            length = DctCipher::PaddedLength(got);
            std::fill(piece.begin() + static_cast<std::ptrdiff_t>(got),
                      piece.begin() + static_cast<std::ptrdiff_t>(length), uint8_t{0});
            cipher->Encrypt(piece.data(), length);
        }
        if (!WriteAll(out.get(), piece.data(), length)) return SendResult::kFailed;
        pieces.PieceDone();
        if (got < kPieceBytes) break;
    }

    const long fileLength = std::ftell(out.get());
    uint8_t lengthBytes[4];
    audio::StoreLe32(lengthBytes, static_cast<uint32_t>(fileLength));
    if (fileLength < 0 || std::fseek(out.get(), dct::kFileLengthOffset, SEEK_SET) != 0 ||
        !WriteAll(out.get(), lengthBytes, sizeof lengthBytes)) {
        return SendResult::kFailed;
    }
    if (std::fflush(out.get()) != 0 || std::fclose(out.release()) != 0) {
        return SendResult::kFailed;
    }
    return SendResult::kSent;
}

}  // namespace send
