#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "platform/StopQuery.h"
#include "platform/TcpConnection.h"
#include "send/MessageOutput.h"
#include "send/SmtpReply.h"
#include "send/TlsSession.h"

namespace send {

// How long each wait of a mail dialogue may last, in milliseconds.
struct SmtpTimeouts {
    int resolveMs = 20000;  // looking up the host's name
    int connectMs = 10500;  // connecting, for each of the host's addresses
    int replyMs = 20000;    // from asking for a reply to having all its lines
    int stallMs = 20000;    // the server taking no bytes while we send
};

// The socket side of a mail dialogue: sends bytes and reads whole replies over a connected
// socket, in the clear or through TLS, every wait bounded and cut short by a stop request.
// Once the connection has failed, sends fail and replies read as none at once.
class SmtpConnection : public MessageOutput {
  public:
    SmtpConnection(platform::TcpConnection connection, const SmtpTimeouts& timeouts,
                   platform::StopQuery stop);

    // Sends every byte; false when the server stopped taking them for the stall time, the
    // connection failed, or a stop was requested.
    bool SendAll(std::string_view bytes);
    bool Write(std::string_view bytes) override { return SendAll(bytes); }

    // The next reply, all its lines; code 0 when none came in time, the connection closed or
    // failed, or a stop was requested.
    SmtpReply ReadReply();

    // Makes the connection secure, checking the server's certificate for `hostName`. Refuses
    // when the server sent anything beyond its last reply (bytes sent in the clear must not
    // pass for secured ones). False with the reason in `failure`.
    bool StartTls(const std::string& hostName, const std::string& trustFile, std::string* failure);

    void Close() { m_socket.Close(); }

  private:
    // Waits for and takes more bytes into the reply reader, until `deadline`.
    bool ReceiveMore(std::chrono::steady_clock::time_point deadline);
    bool ReceiveRaw(char* buffer, size_t capacity, size_t* got,
                    std::chrono::steady_clock::time_point deadline);
    bool SendRaw(std::string_view bytes);
    bool FlushTls();
    int MillisecondsUntil(std::chrono::steady_clock::time_point deadline) const;

    platform::TcpConnection m_socket;
    SmtpTimeouts m_timeouts;
    platform::StopQuery m_stop;
    SmtpReplyReader m_reader;
    std::unique_ptr<TlsSession> m_tls;
    bool m_failed = false;
};

}  // namespace send
