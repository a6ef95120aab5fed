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
    std::string temp = target + ".XXXXXX";
    if (temp.size() >= sizeof g_pending) return;
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return;
    // A new file gets the permissions any new file gets, not mkstemp's owner-only ones.
    (void)::fchmod(fd, 0666 & ~platform::CurrentUmask());
    ::close(fd);
    m_temp = temp;
    std::memcpy(g_pending, m_temp.c_str(), m_temp.size() + 1);
    for (const int signal : kEndingSignals) std::signal(signal, RemovePendingAndEnd);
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
