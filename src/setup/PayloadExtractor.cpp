#include "setup/PayloadExtractor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/AtomicFile.h"
#include "platform/UniqueFd.h"
#include "setup/PayloadLayout.h"

namespace setup {

namespace {

using Outcome = PayloadExtractor::Outcome;
using Result = PayloadExtractor::Result;

Result WriteFailed(const std::string& path, int error) {
    return Result{Outcome::kWriteFailed, path, error};
}

// Reads exactly `length` bytes unless the file ends or fails first; the bytes read.
size_t ReadFully(int fd, char* data, size_t length) {
    size_t got = 0;
    while (got < length) {
        const ssize_t n = ::read(fd, data + got, length - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    return got;
}

bool WriteFully(int fd, const char* data, size_t length) {
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        data += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

PayloadExtractor::PayloadExtractor(std::string installFolder)
    : m_folder(std::move(installFolder)) {}

PayloadExtractor::~PayloadExtractor() {
    Discard();
}

void PayloadExtractor::Discard() {
    for (const Staged& staged : m_staged)
        if (!staged.temporary.empty()) ::unlink(staged.temporary.c_str());
    m_staged.clear();
}

std::vector<std::string> PayloadExtractor::Destinations() const {
    std::vector<std::string> destinations;
    for (const Staged& staged : m_staged) destinations.push_back(staged.destination);
    return destinations;
}

Result PayloadExtractor::Extract(const std::string& installerFile, Observer& observer) {
    Discard();
    platform::UniqueFd source(::open(installerFile.c_str(), O_RDONLY | O_CLOEXEC));
    if (!source) return Result{Outcome::kUnreadable, installerFile, errno};
    const auto entries = InstallEntries();
    const auto trailer = ReadPayloadTrailer(source.Get(), entries.size());
    if (!trailer) return Result{Outcome::kDamaged, installerFile, 0};

    // Counting down from the stored sum: every byte copied is taken off, so a whole and
    // unchanged payload leaves 0.
    uint32_t checksum = trailer->checksum;
    uint64_t done = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (trailer->sizes[i] == 0) continue;  // no file, and no bytes in the data
        Result result = StageEntry(source.Get(), i, trailer->sizes[i], done, trailer->total,
                                   checksum, observer);
        if (result.outcome != Outcome::kExtracted) {
            Discard();
            return result;
        }
    }
    if (checksum != 0) {
        Discard();
        return Result{Outcome::kDamaged, installerFile, 0};
    }
    return Result{};
}

Result PayloadExtractor::StageEntry(int source, size_t index, uint32_t size, uint64_t& done,
                                    uint64_t total, uint32_t& checksum, Observer& observer) {
    const InstallEntry& entry = InstallEntries()[index];
    observer.EntryStarted(entry.fileName);
    Staged staged{{}, EntryDestination(m_folder, entry)};
    const std::filesystem::path destination(staged.destination);
    std::error_code ec;
    std::filesystem::create_directories(destination.parent_path(), ec);
    std::string temporary =
        (destination.parent_path() / ("." + destination.filename().string() + ".XXXXXX")).string();
    platform::UniqueFd out(::mkstemp(temporary.data()));
    if (!out) return WriteFailed(destination.parent_path().string(), errno);
    staged.temporary = temporary;
    m_staged.push_back(staged);
    // The program is executable; the others are documents. The account's file creation mask
    // applies as it would to any new file.
    const mode_t mode = (index == kProgramEntry ? 0755 : 0644) & ~platform::CurrentUmask();
    if (::fchmod(out.Get(), mode) != 0) return WriteFailed(staged.destination, errno);

    char piece[kPieceBytes];
    for (uint32_t left = size; left > 0;) {
        const size_t want = left < kPieceBytes ? left : kPieceBytes;
        const size_t got = ReadFully(source, piece, want);
        if (got != want) return Result{Outcome::kDamaged, {}, errno};
        for (size_t i = 0; i < got; ++i) checksum -= static_cast<unsigned char>(piece[i]);
        if (!WriteFully(out.Get(), piece, got)) return WriteFailed(staged.destination, errno);
        left -= static_cast<uint32_t>(got);
        done += got;
        if (!observer.Copied(done, total)) return Result{Outcome::kCancelled, {}, 0};
    }
    if (::fsync(out.Get()) != 0 || ::close(out.Release()) != 0)
        return WriteFailed(staged.destination, errno);
    return Result{};
}

Result PayloadExtractor::Commit() {
    for (Staged& staged : m_staged) {
        if (::rename(staged.temporary.c_str(), staged.destination.c_str()) != 0) {
            const int error = errno;
            Discard();
            return WriteFailed(staged.destination, error);
        }
        staged.temporary.clear();
    }
    return Result{};
}

}  // namespace setup
