#include "send/FolderDelivery.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>

#include "platform/PartialName.h"
#include "platform/UniqueFd.h"
#include "send/DeliveryTexts.h"
#include "store/Installation.h"

namespace send {

namespace {

// Blocks read and written through our own buffer where the kernel cannot copy.
constexpr size_t kBlockBytes = 32768;
// Steps of the kernel's own copy. A step grows while steps are quick and shrinks while they
// are slow, so that a stop is seen within a fraction of a second on a slow network folder while
// on a local disk few calls are made (each call costs more than its share of the copying).
constexpr size_t kFirstStepBytes = 1 << 20;
constexpr size_t kSmallestStepBytes = 256 << 10;
constexpr size_t kLargestStepBytes = 64 << 20;
constexpr auto kQuickStep = std::chrono::milliseconds(20);
constexpr auto kSlowStep = std::chrono::milliseconds(200);

// The next step's size after a step of `bytes` took `took`.
size_t NextStepBytes(size_t bytes, std::chrono::steady_clock::duration took) {
    if (took < kQuickStep) return std::min(2 * bytes, kLargestStepBytes);
    if (took > kSlowStep) return std::max(bytes / 2, kSmallestStepBytes);
    return bytes;
}

std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Copies up to one step of `stepBytes`; the bytes copied, 0 at the end of the source, −1 on an
// error. The kernel copies between the files where it can (no pass through our memory);
// elsewhere, and once it has refused, a block goes through `buffer`.
ssize_t CopyBlock(int in, int out, size_t stepBytes, char* buffer, bool& kernelCopy) {
    for (;;) {
        if (kernelCopy) {
            const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, stepBytes, 0);
            if (n >= 0) return n;
            if (errno == EINTR) continue;
            if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP &&
                errno != EBADF)
                return -1;
            kernelCopy = false;
        }
        const ssize_t n = ::read(in, buffer, kBlockBytes);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n;
        return WriteAll(out, buffer, static_cast<size_t>(n)) ? n : -1;
    }
}

}  // namespace

std::string FolderDestination(const std::string& folder, const std::string& file) {
    if (folder.empty()) return {};
    return store::WithTrailingSeparator(folder) + BaseName(file);
}

SendResult CopyFileInBlocks(const ProgressSpan& span, const std::string& source,
                            const std::string& destination) {
    platform::UniqueFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in) return SendResult::kFailed;
    struct stat info {};
    if (::fstat(in.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return SendResult::kFailed;
    const size_t slash = destination.find_last_of('/');
    const std::string partial =
        destination.substr(0, slash + 1) + platform::PartialName(destination.substr(slash + 1));
    // A link left under the partial name in a shared folder is not followed.
    platform::UniqueFd out(
        ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!out) return SendResult::kFailed;

    const auto size = static_cast<double>(info.st_size);
    std::unique_ptr<char[]> buffer(new char[kBlockBytes]);
    bool kernelCopy = true;
    size_t stepBytes = kFirstStepBytes;
    uint64_t copied = 0;
    SendResult result = SendResult::kSent;
    for (;;) {
        if (span.StopRequested()) {
            result = SendResult::kStopped;
            break;
        }
        const auto start = std::chrono::steady_clock::now();
        const ssize_t n = CopyBlock(in.Get(), out.Get(), stepBytes, buffer.get(), kernelCopy);
        stepBytes = NextStepBytes(stepBytes, std::chrono::steady_clock::now() - start);
        if (n < 0) {
            result = SendResult::kFailed;
            break;
        }
        if (n == 0) break;
        copied += static_cast<uint64_t>(n);
        span.Report(size > 0 ? static_cast<double>(copied) / size : 1.0);
    }
    // A network folder may report a failed write only when the file is closed.
    const bool closed = ::close(out.Release()) == 0;
    if (result == SendResult::kSent &&
        (!closed || ::rename(partial.c_str(), destination.c_str()) != 0))
        result = SendResult::kFailed;
    if (result != SendResult::kSent) ::unlink(partial.c_str());
    return result;
}

SendResult FolderDelivery::Deliver(const DeliveryJob& job) {
    const std::string destination = FolderDestination(job.recipient.folder, job.file);
    const SendResult result =
        destination.empty() ? SendResult::kFailed
                            : CopyFileInBlocks(job.item.Span(0.5, 0.5), job.file, destination);
    if (result == SendResult::kFailed) job.item.services.ReportError(delivery_text::kCopyFailed);
    std::remove(job.file.c_str());
    return result;
}

}  // namespace send
