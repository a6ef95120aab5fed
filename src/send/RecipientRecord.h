#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace send {

// How a Typist Recipient receives dictations.
enum class SendMethod : uint32_t { kEmail = 0, kFolder = 1, kFtp = 2 };

// Bits of RecipientRecord::flags.
inline constexpr uint32_t kRecipientEncrypt = 1u << 0;     // encrypt the container
inline constexpr uint32_t kRecipientSendAsWave = 1u << 1;  // plain WAV instead of the container

// Size of the audio format field: a WAVEFORMATEX-layout record followed by its extra bytes.
inline constexpr size_t kRecipientFormatBytes = 1024;
// File sizes of the two versions (version 0 lacks the flags and the key).
inline constexpr size_t kRecipientFileBytes = 1964;
inline constexpr size_t kRecipientFileBytesV0 = 1896;

// One Typist Recipient of a user, as its recipient file holds it. Texts are kept as read;
// writing cuts each to its field's size less the terminator. A new record holds the defaults
// (name "Untitled", e-mail, 8 kHz 8-bit mono PCM).
struct RecipientRecord {
    uint32_t version = 1;
    uint32_t flags = 0;
    std::string name = "Untitled";
    uint32_t method = static_cast<uint32_t>(SendMethod::kEmail);  // any value may be read
    std::string email;
    std::string folder;
    std::string server;
    std::string user;
    std::string password;
    std::string directory;
    std::string key;
    std::array<uint8_t, kRecipientFormatBytes> audioFormat = DefaultAudioFormat();

    // The format's samples per second (bytes 4…7 of the record).
    uint32_t SampleRate() const;
    static std::array<uint8_t, kRecipientFormatBytes> DefaultAudioFormat();
};

// Recipient file `index` of a user: "<data><8-digit user>/rec<index>.dat".
std::string RecipientFilePath(const std::string& dataFolder, uint32_t userNumber, int32_t index);

// Reads a recipient file field by field over what `record` already holds: a short file leaves
// the remaining fields as they were. False, with `record` untouched, when the file cannot be
// opened or its version is 2 or more.
bool LoadRecipient(RecipientRecord& record, const std::string& path);

// Writes the version-1 image of the record to `path`, replacing any previous file in one step.
// The file holds the FTP password and the encryption key, so only its owner may read it.
bool SaveRecipient(const RecipientRecord& record, const std::string& path);

// The record's line in recipient lists: "name DEFAULT (detail)" when `markDefault`, else
// "name (detail)", where the detail is the e-mail address, folder or FTP server of its method,
// or "undefined method".
std::string DescribeRecipient(const RecipientRecord& record, bool markDefault);

}  // namespace send
