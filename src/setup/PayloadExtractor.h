#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace setup {

// Copies the entries of an installer file into the install folder, in pieces of at most
// 4096 bytes, subtracting every byte from the stored checksum as it goes. The copies are
// staged under hidden temporary names beside their destinations and take their places only
// on Commit, so a damaged installer, a full disk or a cancelled copy leaves an earlier
// installation as it was. Staged files that were never committed are removed with the object.
class PayloadExtractor {
  public:
    enum class Outcome {
        kExtracted,    // every entry is staged and the checksum came out right
        kCancelled,    // the observer asked to stop
        kDamaged,      // the trailer does not fit the file, a read fell short, or the checksum
                       // did not come out 0 (found only after everything was copied)
        kUnreadable,   // the installer file cannot be opened
        kWriteFailed,  // a destination could not be created or written: `path`, `error`
    };
    struct Result {
        Outcome outcome = Outcome::kExtracted;
        std::string path;  // the file or folder that failed
        int error = 0;     // its errno
    };

    // Told about the copy as it goes, between pieces.
    class Observer {
      public:
        virtual ~Observer() = default;
        // An entry (its file name) is about to be copied.
        virtual void EntryStarted(std::string_view fileName) = 0;
        // `done` of `total` entry bytes are copied; false stops the copy (kCancelled).
        virtual bool Copied(uint64_t done, uint64_t total) = 0;
    };

    static constexpr size_t kPieceBytes = 4096;

    // `installFolder` ends in "/".
    explicit PayloadExtractor(std::string installFolder);
    ~PayloadExtractor();
    PayloadExtractor(const PayloadExtractor&) = delete;
    PayloadExtractor& operator=(const PayloadExtractor&) = delete;

    // Stages every entry of size greater than 0 of the built-in table from `installerFile`.
    Result Extract(const std::string& installerFile, Observer& observer);
    // After kExtracted: moves every staged file to its destination, replacing what is there.
    Result Commit();

    // The destinations staged by the last Extract, in table order.
    std::vector<std::string> Destinations() const;

  private:
    struct Staged {
        std::string temporary;
        std::string destination;
    };
    Result StageEntry(int source, size_t index, uint32_t size, uint64_t& done, uint64_t total,
                      uint32_t& checksum, Observer& observer);
    void Discard();

    std::string m_folder;
    std::vector<Staged> m_staged;
};

}  // namespace setup
