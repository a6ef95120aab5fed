#include "platform/FtpLink.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <type_traits>

#include "platform/UniqueFd.h"

namespace platform {

namespace {

static_assert(std::is_same_v<curl_off_t, int64_t>);

// How long the clean-up after a failed upload may take: it runs after the author's send has
// already failed, and a stop request does not cut it short.
constexpr long kCleanUpMs = 3000;

void InitialiseOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool HasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

Slist Commands(std::initializer_list<std::string> commands) {
    curl_slist* list = nullptr;
    for (const std::string& command : commands) {
        curl_slist* longer = curl_slist_append(list, command.c_str());
        if (!longer) {
            curl_slist_free_all(list);
            return nullptr;
        }
        list = longer;
    }
    return Slist(list);
}

size_t ReadFromFd(char* buffer, size_t size, size_t count, void* fd) {
    for (;;) {
        const ssize_t n = ::read(*static_cast<int*>(fd), buffer, size * count);
        if (n >= 0) return static_cast<size_t>(n);
        if (errno != EINTR) return CURL_READFUNC_ABORT;
    }
}

struct Download {
    int fd = -1;
    uint64_t written = 0;
    uint64_t maxBytes = 0;
};

size_t WriteToFd(char* data, size_t size, size_t count, void* target) {
    auto& download = *static_cast<Download*>(target);
    const size_t bytes = size * count;
    download.written += bytes;
    if (download.written > download.maxBytes) return 0;
    for (size_t done = 0; done < bytes;) {
        const ssize_t n = ::write(download.fd, data + done, bytes - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return 0;
        done += static_cast<size_t>(n);
    }
    return bytes;
}

}  // namespace

FtpLink::FtpLink(FtpLinkOptions options) : m_options(std::move(options)) {}

FtpLink::~FtpLink() {
    Close();
}

bool FtpLink::Load() {
    InitialiseOnce();
    if (!m_easy) m_easy = curl_easy_init();
    if (!m_multi) m_multi = curl_multi_init();
    return m_easy && m_multi;
}

void FtpLink::Close() {
    // The connection lives in the multi handle's cache: closing it says goodbye to the server.
    if (m_multi) curl_multi_cleanup(m_multi);
    if (m_easy) curl_easy_cleanup(m_easy);
    m_multi = nullptr;
    m_easy = nullptr;
    m_rootUrl.clear();
    m_directory.clear();
}

int FtpLink::OnProgress(void* self, int64_t, int64_t, int64_t upTotal, int64_t upNow) {
    auto& link = *static_cast<FtpLink*>(self);
    if (link.m_progress && *link.m_progress && upTotal > 0)
        (*link.m_progress)(static_cast<double>(upNow) / static_cast<double>(upTotal));
    return !link.m_ignoreStop && StopAsked(link.m_options.stop) ? 1 : 0;
}

bool FtpLink::Prepare(const std::string& url) {
    if (!m_easy) return false;
    // Keeps the connection, which lives in the multi handle.
    curl_easy_reset(m_easy);
    const FtpTimeouts& t = m_options.timeouts;
    bool ok = curl_easy_setopt(m_easy, CURLOPT_URL, url.c_str()) == CURLE_OK;
    ok = ok && curl_easy_setopt(m_easy, CURLOPT_PROTOCOLS_STR, "ftp") == CURLE_OK;
    curl_easy_setopt(m_easy, CURLOPT_USERNAME, m_user.c_str());
    curl_easy_setopt(m_easy, CURLOPT_PASSWORD, m_password.c_str());
    curl_easy_setopt(m_easy, CURLOPT_NOSIGNAL, 1L);
    // One change of directory with the whole path, as the author typed it.
    curl_easy_setopt(m_easy, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
    curl_easy_setopt(m_easy, CURLOPT_CONNECTTIMEOUT, t.connectSeconds);
    curl_easy_setopt(m_easy, CURLOPT_SERVER_RESPONSE_TIMEOUT, t.responseSeconds);
    curl_easy_setopt(m_easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(m_easy, CURLOPT_LOW_SPEED_TIME, t.stallSeconds);
    curl_easy_setopt(m_easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(m_easy, CURLOPT_XFERINFOFUNCTION, &FtpLink::OnProgress);
    curl_easy_setopt(m_easy, CURLOPT_XFERINFODATA, this);
    if (m_address.security == FtpSecurity::kExplicitTls) {
        curl_easy_setopt(m_easy, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
        if (!m_options.trustFile.empty())
            curl_easy_setopt(m_easy, CURLOPT_CAINFO, m_options.trustFile.c_str());
    }
    return ok;
}

FtpOutcome FtpLink::Perform(bool stoppable) {
    m_ignoreStop = !stoppable;
    if (!stoppable) curl_easy_setopt(m_easy, CURLOPT_TIMEOUT_MS, kCleanUpMs);
    if (curl_multi_add_handle(m_multi, m_easy) != CURLM_OK) return FtpOutcome::kFailed;
    bool stopped = false;
    CURLcode result = CURLE_OK;
    for (;;) {
        int running = 0;
        if (curl_multi_perform(m_multi, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        if (running == 0) {
            int left = 0;
            while (const CURLMsg* message = curl_multi_info_read(m_multi, &left))
                if (message->msg == CURLMSG_DONE) result = message->data.result;
            break;
        }
        if (stoppable && StopAsked(m_options.stop)) {
            stopped = true;
            break;
        }
        curl_multi_poll(m_multi, nullptr, 0, kStopSliceMs, nullptr);
    }
    curl_multi_remove_handle(m_multi, m_easy);
    m_ignoreStop = false;
    if (stopped || result == CURLE_ABORTED_BY_CALLBACK) return FtpOutcome::kStopped;
    if (result != CURLE_OK) {
        m_lastError = curl_easy_strerror(result);
        return FtpOutcome::kFailed;
    }
    return FtpOutcome::kDone;
}

FtpOutcome FtpLink::Connect(std::string_view server, const std::string& user,
                            const std::string& password) {
    const std::optional<FtpAddress> address = ParseFtpAddress(server);
    if (!address) {
        m_lastError = "not a server name";
        return FtpOutcome::kFailed;
    }
    Close();
    if (!Load()) return FtpOutcome::kFailed;
    m_address = *address;
    m_user = user;
    m_password = password;
    if (!Prepare(m_address.RootUrl())) return FtpOutcome::kFailed;
    curl_easy_setopt(m_easy, CURLOPT_NOBODY, 1L);
    const FtpOutcome outcome = Perform();
    if (outcome == FtpOutcome::kDone) m_rootUrl = m_address.RootUrl();
    return outcome;
}

FtpOutcome FtpLink::SetDirectory(std::string_view directory) {
    const std::optional<std::string> path = FtpDirectoryPath(directory);
    if (m_rootUrl.empty() || !path) return FtpOutcome::kFailed;
    if (!Prepare(m_rootUrl + *path)) return FtpOutcome::kFailed;
    curl_easy_setopt(m_easy, CURLOPT_NOBODY, 1L);
    const FtpOutcome outcome = Perform();
    if (outcome == FtpOutcome::kDone) m_directory = *path;
    return outcome;
}

FtpOutcome FtpLink::Put(const std::string& local, const std::string& remote,
                        const std::function<void(double)>& progress) {
    if (m_rootUrl.empty() || HasLineBreak(remote)) return FtpOutcome::kFailed;
    UniqueFd fd(::open(local.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (!fd || ::fstat(fd.Get(), &info) != 0) return FtpOutcome::kFailed;
    const std::string partial = PartialName(remote);
    const Slist renameCommands = Commands({"RNFR " + partial, "RNTO " + remote});
    if (!renameCommands || !Prepare(DirectoryUrl() + FtpEscape(partial)))
        return FtpOutcome::kFailed;
    int rawFd = fd.Get();
    curl_easy_setopt(m_easy, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(m_easy, CURLOPT_READFUNCTION, &ReadFromFd);
    curl_easy_setopt(m_easy, CURLOPT_READDATA, &rawFd);
    curl_easy_setopt(m_easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(info.st_size));
    curl_easy_setopt(m_easy, CURLOPT_POSTQUOTE, renameCommands.get());
    m_progress = &progress;
    const FtpOutcome outcome = Perform();
    m_progress = nullptr;
    if (outcome == FtpOutcome::kFailed) {
        // The session may have gone with the failure; a new one is made for the clean-up.
        const std::string error = m_lastError;
        const Slist deleteCommands = Commands({"DELE " + partial});
        if (deleteCommands && Prepare(DirectoryUrl())) {
            curl_easy_setopt(m_easy, CURLOPT_NOBODY, 1L);
            curl_easy_setopt(m_easy, CURLOPT_POSTQUOTE, deleteCommands.get());
            (void)Perform(false);
        }
        m_lastError = error;
    }
    return outcome;
}

FtpOutcome FtpLink::Get(const std::string& remote, const std::string& local, uint64_t maxBytes) {
    if (m_rootUrl.empty() || !Prepare(DirectoryUrl() + FtpEscape(remote)))
        return FtpOutcome::kFailed;
    UniqueFd fd(::open(local.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd) return FtpOutcome::kFailed;
    Download download{fd.Get(), 0, maxBytes};
    curl_easy_setopt(m_easy, CURLOPT_WRITEFUNCTION, &WriteToFd);
    curl_easy_setopt(m_easy, CURLOPT_WRITEDATA, &download);
    curl_easy_setopt(m_easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes));
    FtpOutcome outcome = Perform();
    if (::close(fd.Release()) != 0 && outcome == FtpOutcome::kDone) outcome = FtpOutcome::kFailed;
    if (outcome != FtpOutcome::kDone) ::unlink(local.c_str());
    return outcome;
}

FtpOutcome FtpLink::Delete(const std::string& remote) {
    if (m_rootUrl.empty() || HasLineBreak(remote)) return FtpOutcome::kFailed;
    const Slist deleteCommands = Commands({"DELE " + remote});
    if (!deleteCommands || !Prepare(DirectoryUrl())) return FtpOutcome::kFailed;
    curl_easy_setopt(m_easy, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(m_easy, CURLOPT_POSTQUOTE, deleteCommands.get());
    return Perform();
}

}  // namespace platform
