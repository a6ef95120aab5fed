#pragma once

#include <string>

#include "send/DctLayout.h"
#include "send/ProgressSpan.h"
#include "send/RecipientRecord.h"
#include "send/SendResult.h"

namespace send {

// Reads the author's details from a user's user.dat (missing keys are empty texts).
dct::Author ReadDctAuthor(const std::string& userFile);

// Writes the container for a dictation whose audio has already been compressed into the
// recipient's format (`audioFile`, a whole WAV file) and whose notes are in `notesFile` (a
// missing file counts as no notes). The container is encrypted when the recipient asks for it
// and has a key. Reports progress from 0.42 towards 0.5 of the span.
//
// Failed when the container cannot be created or written (it may then be left partly
// written); stopped when the worker is asked to stop during an encrypted copy. The caller
// deletes the container unless the result is kSent.
[[nodiscard]] SendResult BuildDct(const ProgressSpan& progress, const std::string& containerFile,
                                  const dct::DictationFields& dictation, const dct::Author& author,
                                  const std::string& notesFile, const std::string& audioFile,
                                  const RecipientRecord& recipient);

// Whether a container for this recipient is encrypted: its encryption flag is set and its key
// is not empty.
bool EncryptsFor(const RecipientRecord& recipient);

}  // namespace send
