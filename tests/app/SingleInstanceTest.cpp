#include "app/SingleInstance.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QSignalSpy>

#include <cstring>

namespace {

using app::SingleInstance;

QString UniqueName() {
    static int counter = 0;
    return QStringLiteral("orvane-test-%1-%2").arg(::getpid()).arg(++counter);
}

// Where a local server of that name keeps its socket.
std::string SocketPath(const QString& name) {
    return (QDir::tempPath() + "/" + name).toStdString();
}

// Connects to the socket from a plain process and sends one request byte, as a second start
// of the program does.
pid_t SendFromAnotherProcess(const std::string& path, char request) {
    const pid_t child = ::fork();
    if (child != 0) return child;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const bool sent = fd >= 0 &&
                      ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                      ::write(fd, &request, 1) == 1;
    ::_exit(sent ? 0 : 1);
}

TEST(SingleInstance, SecondCopyFindsTheFirstAndActivatesIt) {
    const QString name = UniqueName();
    SingleInstance first(name);
    ASSERT_TRUE(first.Listen());
    SingleInstance second(name);
    EXPECT_FALSE(second.Listen()) << "a second copy must not start";

    QSignalSpy activated(&first, &SingleInstance::activateRequested);
    QSignalSpy closed(&first, &SingleInstance::closeRequested);
    const pid_t child = SendFromAnotherProcess(SocketPath(name), 'A');
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(activated.wait(5000));
    EXPECT_EQ(closed.count(), 0);

    ASSERT_TRUE(SingleInstance::Send(name, SingleInstance::Request::kClose));
    EXPECT_TRUE(closed.wait(5000));
}

TEST(SingleInstance, SocketLeftByACopyThatDiedIsTakenOver) {
    const QString name = UniqueName();
    const std::string path = SocketPath(name);
    // A bound socket file that nobody listens on any more.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);

    EXPECT_FALSE(SingleInstance::Send(name, SingleInstance::Request::kActivate, 200));
    SingleInstance instance(name);
    EXPECT_TRUE(instance.Listen());
}

}  // namespace
