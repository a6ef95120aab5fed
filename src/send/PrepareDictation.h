#pragma once

#include <cstdint>
#include <string>

#include "send/DctLayout.h"
#include "send/ProgressSpan.h"
#include "send/RecipientRecord.h"
#include "send/SendResult.h"

namespace send {

struct PreparedFile {
    SendResult result = SendResult::kFailed;
    std::string path;  // the file to deliver, when the result is kSent
    dct::DictationFields dictation;
};

// Turns a sent dictation (its audio file in the Sent folder, with the info and notes files
// beside it) into the one file its recipient receives, in the same folder:
// - a WAV file in the recipient's format, "wavUUUUU-NNNNN.wav", when the recipient takes WAV;
// - otherwise a container, "dctUUUUU-NNNNN.dct"
// (U the queuing user's number, N the dictation's, five digits each). Nothing it made is left
// behind unless the result is kSent. `userFile` is the queuing user's user.dat, for the
// author's details.
PreparedFile PrepareForRecipient(const ItemProgress& item, const std::string& audioFile,
                                 uint32_t userNumber, const std::string& userFile,
                                 const RecipientRecord& recipient);

// The dictation's fields from the info file beside its audio file.
dct::DictationFields ReadDictationFields(const std::string& audioFile, uint32_t userNumber);

// Compresses the dictation's audio into the recipient's format in a temporary file beside it
// ("<dictation>.tmp", deleted afterwards) and packs it with the notes and the author's details
// into `container`, which is deleted again unless the result is kSent.
SendResult BuildContainerFor(const ItemProgress& item, const std::string& audioFile,
                             const std::string& container, const dct::DictationFields& dictation,
                             const std::string& userFile, const RecipientRecord& recipient);

}  // namespace send
