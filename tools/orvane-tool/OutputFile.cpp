#include "OutputFile.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include "platform/AtomicFile.h"

namespace tool {

namespace {

// The temporary file to remove when a signal ends the tool; empty when there is none. A plain
// array, as the signal handler may only call async-signal-safe functions.
char g_pending[4096];

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

void RemovePendingAndEnd(int signal) {
    if (g_pending[0] != '\0') ::unlink(g_pending);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

}  // namespace

OutputFile::OutputFile(const std::string& target) : m_target(target) {
    const std::string pattern = target + ".XXXXXX";
    if (pattern.size() >= sizeof g_pending) return;
    for (const int signal : kEndingSignals) std::signal(signal, RemovePendingAndEnd);
    // The name is made in place, so a signal that comes once the file exists finds it.
    std::memcpy(g_pending, pattern.c_str(), pattern.size() + 1);
    const int fd = ::mkstemp(g_pending);
    if (fd < 0) {
        g_pending[0] = '\0';
        return;
    }
    // A new file gets the permissions any new file gets, not mkstemp's owner-only ones.
    (void)::fchmod(fd, 0666 & ~platform::CurrentUmask());
    ::close(fd);
    m_temp = g_pending;
}

OutputFile::~OutputFile() {
    Discard();
}

bool OutputFile::Commit() {
    if (m_temp.empty()) return false;
    if (::rename(m_temp.c_str(), m_target.c_str()) != 0) {
        Discard();
        return false;
    }
    m_temp.clear();
    g_pending[0] = '\0';
    return true;
}

void OutputFile::Discard() {
    if (m_temp.empty()) return;
    g_pending[0] = '\0';
    ::unlink(m_temp.c_str());
    m_temp.clear();
}

}  // namespace tool
