#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/FtpAddress.h"
#include "platform/PartialName.h"
#include "platform/StopQuery.h"

typedef void CURL;
typedef void CURLM;

namespace platform {

// How long the link waits before it gives up on a silent server.
struct FtpTimeouts {
    long connectSeconds = 30;   // to reach the server
    long responseSeconds = 60;  // for the reply to one command
    long stallSeconds = 60;     // a transfer that moves no byte for this long fails
};

struct FtpLinkOptions {
    FtpTimeouts timeouts;
    // Certificates to trust for "ftps://" servers instead of the system's store (tests).
    std::string trustFile;
    // Asked between slices of every wait; a stop cuts the current operation short.
    StopQuery stop;
};

enum class FtpOutcome { kDone, kFailed, kStopped };

// One session with an FTP server for one delivery: log on, change to a directory, put, get and
// delete files there, close. Transfers are passive and binary; one control connection serves
// every operation of the session. Every operation ends within the time-outs, and within a
// fraction of a second of a stop request.
class FtpLink {
  public:
    explicit FtpLink(FtpLinkOptions options);
    ~FtpLink();
    FtpLink(const FtpLink&) = delete;
    FtpLink& operator=(const FtpLink&) = delete;

    // Makes the transfer library ready; false when it cannot be (no memory).
    bool Load();
    void Close();

    // Logs on with the user name and password (both passed as given, even when empty) to the
    // server of a recipient's server field (FtpAddress.h). An earlier session is closed first.
    FtpOutcome Connect(std::string_view server, const std::string& user,
                       const std::string& password);
    // Changes to the directory (relative to the log-on folder, or absolute); empty stays in
    // the log-on folder.
    FtpOutcome SetDirectory(std::string_view directory);
    // Uploads `local` as `remote` in the directory: written under a hidden partial name and
    // renamed when complete, so nothing appears under `remote` unless it is whole. `progress`
    // hears the fraction sent. A failed upload removes the partial file where it still can.
    FtpOutcome Put(const std::string& local, const std::string& remote,
                   const std::function<void(double)>& progress = {});
    // Downloads `remote` into `local` (replaced); a file longer than `maxBytes` fails. A failed
    // download leaves no `local`.
    FtpOutcome Get(const std::string& remote, const std::string& local, uint64_t maxBytes);
    FtpOutcome Delete(const std::string& remote);

    // The library's text for the last failure, for diagnostics.
    const std::string& LastError() const { return m_lastError; }

  private:
    // Clears the handle's options and sets those of every operation on `url`.
    bool Prepare(const std::string& url);
    // Runs the prepared operation to its end, the stop request or a failure. Without
    // `stoppable` it ignores the stop request but ends within a few seconds.
    FtpOutcome Perform(bool stoppable = true);
    std::string DirectoryUrl() const { return m_rootUrl + m_directory; }
    static int OnProgress(void* link, int64_t downTotal, int64_t downNow, int64_t upTotal,
                          int64_t upNow);

    FtpLinkOptions m_options;
    CURL* m_easy = nullptr;
    CURLM* m_multi = nullptr;
    FtpAddress m_address;
    std::string m_rootUrl;    // empty until connected
    std::string m_directory;  // URL path below the root, "" or ending in "/"
    std::string m_user;
    std::string m_password;
    const std::function<void(double)>* m_progress = nullptr;
    bool m_ignoreStop = false;
    std::string m_lastError;
};

}  // namespace platform
