#include "send/SmtpConnection.h"

#include <poll.h>

#include <algorithm>
#include <array>

namespace send {

namespace {

using Clock = std::chrono::steady_clock;
using IoStatus = platform::TcpConnection::IoStatus;

constexpr size_t kReceiveBytes = 4096;

}  // namespace

SmtpConnection::SmtpConnection(platform::TcpConnection connection, const SmtpTimeouts& timeouts,
                               platform::StopQuery stop)
    : m_socket(std::move(connection)), m_timeouts(timeouts), m_stop(std::move(stop)) {}

int SmtpConnection::MillisecondsUntil(Clock::time_point deadline) const {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::max<long long>(left, 0));
}

bool SmtpConnection::SendAll(std::string_view bytes) {
    if (m_failed || platform::StopAsked(m_stop)) return false;
    if (!m_tls) return SendRaw(bytes);
    if (m_tls->Write(bytes) != TlsSession::Status::kDone) {
        m_failed = true;
        return false;
    }
    return FlushTls();
}

bool SmtpConnection::SendRaw(std::string_view bytes) {
    while (!bytes.empty()) {
        if (m_failed) return false;
        const platform::TcpConnection::Io io = m_socket.Send(bytes.data(), bytes.size());
        if (io.status == IoStatus::kDone) {
            bytes.remove_prefix(io.bytes);
            continue;
        }
        if (io.status != IoStatus::kWouldBlock) {
            m_failed = true;
            return false;
        }
        const platform::WaitResult ready = m_socket.Wait(POLLOUT, m_timeouts.stallMs, m_stop);
        if (ready == platform::WaitResult::kStopped) return false;
        if (ready != platform::WaitResult::kReady) {
            m_failed = true;
            return false;
        }
    }
    return true;
}

bool SmtpConnection::FlushTls() {
    while (m_tls->HasOutput())
        if (!SendRaw(m_tls->TakeOutput())) return false;
    return true;
}

SmtpReply SmtpConnection::ReadReply() {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(m_timeouts.replyMs);
    while (!m_reader.HasReply())
        if (!ReceiveMore(deadline)) return {};
    return m_reader.TakeReply();
}

bool SmtpConnection::ReceiveMore(Clock::time_point deadline) {
    std::array<char, kReceiveBytes> buffer;
    if (!m_tls) {
        size_t got = 0;
        if (!ReceiveRaw(buffer.data(), buffer.size(), &got, deadline)) return false;
        m_reader.Feed(std::string_view(buffer.data(), got));
        return true;
    }
    for (;;) {
        size_t got = 0;
        const TlsSession::Status status = m_tls->Read(buffer.data(), buffer.size(), &got);
        if (!FlushTls()) return false;
        if (status == TlsSession::Status::kDone) {
            m_reader.Feed(std::string_view(buffer.data(), got));
            return true;
        }
        if (status != TlsSession::Status::kWantInput) {
            m_failed = true;
            return false;
        }
        std::array<char, kReceiveBytes> sealed;
        if (!ReceiveRaw(sealed.data(), sealed.size(), &got, deadline)) return false;
        m_tls->PutInput(sealed.data(), got);
    }
}

bool SmtpConnection::ReceiveRaw(char* buffer, size_t capacity, size_t* got,
                                Clock::time_point deadline) {
    for (;;) {
        if (m_failed || platform::StopAsked(m_stop)) return false;
        const platform::TcpConnection::Io io = m_socket.Receive(buffer, capacity);
        if (io.status == IoStatus::kDone) {
            *got = io.bytes;
            return true;
        }
        if (io.status != IoStatus::kWouldBlock) {
            m_failed = true;  // closed by the server, or broken
            return false;
        }
        const platform::WaitResult ready =
            m_socket.Wait(POLLIN, MillisecondsUntil(deadline), m_stop);
        if (ready == platform::WaitResult::kFailed) m_failed = true;
        if (ready != platform::WaitResult::kReady) return false;
    }
}

bool SmtpConnection::StartTls(const std::string& hostName, const std::string& trustFile,
                              std::string* failure) {
    if (m_reader.HasReply() || m_reader.HasPartialInput()) {
        *failure = "the server sent data before the secure connection began";
        return false;
    }
    m_tls = TlsSession::Create(hostName, trustFile, failure);
    if (!m_tls) return false;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(m_timeouts.replyMs);
    for (;;) {
        const TlsSession::Status status = m_tls->Handshake();
        if (!FlushTls()) break;
        if (status == TlsSession::Status::kDone) return true;
        if (status != TlsSession::Status::kWantInput) {
            *failure = m_tls->FailureReason();
            m_failed = true;
            return false;
        }
        std::array<char, kReceiveBytes> sealed;
        size_t got = 0;
        if (!ReceiveRaw(sealed.data(), sealed.size(), &got, deadline)) break;
        m_tls->PutInput(sealed.data(), got);
    }
    *failure = "no answer from the server";
    m_failed = true;
    return false;
}

}  // namespace send
