#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace mail_testing {

// Debian's own interpreter, where python3-aiosmtpd is installed.
inline constexpr const char* kPython = "/usr/bin/python3";

// Whether the mail peers can run here; the reason when not.
inline std::string PeerUnavailableReason() {
    if (::access(kPython, X_OK) != 0) return "no /usr/bin/python3";
    const std::string check =
        std::string(kPython) + " -c 'import aiosmtpd, cryptography' 2>/dev/null";
    if (std::system(check.c_str()) != 0) return "python3-aiosmtpd or python3-openssl missing";
    return {};
}

// One run of a peer script (tests/send/mail_peer.py unless another is named), for as long as
// the object lives: it reads the first line the peer prints (its port, or "ready") and ends
// the peer by closing its input.
class MailPeer {
  public:
    explicit MailPeer(const std::vector<std::string>& arguments,
                      const char* script = MAIL_PEER_SCRIPT) {
        int input[2], output[2];
        if (::pipe2(input, O_CLOEXEC) != 0) return;
        if (::pipe2(output, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        ::posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        std::vector<std::string> words = {kPython, script};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        const int status = ::posix_spawn(&m_pid, kPython, &actions, nullptr, argv.data(), environ);
        ::posix_spawn_file_actions_destroy(&actions);
        ::close(input[0]);
        ::close(output[1]);
        m_input = input[1];
        if (status != 0) {
            m_pid = -1;
            ::close(output[0]);
            return;
        }
        m_firstLine = ReadLine(output[0]);
        ::close(output[0]);
    }
    ~MailPeer() {
        if (m_input >= 0) ::close(m_input);
        if (m_pid <= 0) return;
        for (int i = 0; i < 100; ++i) {
            if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    MailPeer(const MailPeer&) = delete;
    MailPeer& operator=(const MailPeer&) = delete;

    uint16_t Port() const { return static_cast<uint16_t>(std::atoi(m_firstLine.c_str())); }
    const std::string& FirstLine() const { return m_firstLine; }

  private:
    static std::string ReadLine(int fd) {
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd entry{fd, POLLIN, 0};
            if (::poll(&entry, 1, 100) <= 0) continue;
            char c;
            if (::read(fd, &c, 1) != 1) break;
            if (c == '\n') break;
            line.push_back(c);
        }
        return line;
    }

    pid_t m_pid = -1;
    int m_input = -1;
    std::string m_firstLine;
};

}  // namespace mail_testing
