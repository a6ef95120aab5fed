#pragma once

#include <string>

#include "send/Delivery.h"

namespace send {

// Copies a prepared dictation file into the recipient's folder (send method 1): a shared
// network folder, a mounted disk, any folder the typist's program watches. The copy is written
// under a hidden temporary name beside its final one and renamed when complete, so a program
// polling the folder never picks up half a file. The prepared file is deleted afterwards,
// whatever happened.
class FolderDelivery : public Delivery {
  public:
    [[nodiscard]] SendResult Deliver(const DeliveryJob& job) override;
};

// Where the file goes: the folder, "/" unless it ends in one (a final "\" becomes "/"), and
// the file's own name. Empty for an empty folder.
std::string FolderDestination(const std::string& folder, const std::string& file);

// Copies `source` to `destination` through the partial name in blocks (1 MB steps where the
// kernel copies between the files, 32 KB through memory elsewhere), reporting copied ÷ size to
// the span after each block and looking for a stop before each. A stop or a
// failure removes what was written; an old file under the final name is replaced only by a
// complete copy.
SendResult CopyFileInBlocks(const ProgressSpan& span, const std::string& source,
                            const std::string& destination);

}  // namespace send
