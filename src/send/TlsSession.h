#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace send {

// The client side of one TLS connection, without a socket: the caller moves the encrypted
// bytes between the network and the session (PutInput, TakeOutput) and calls the operations
// again when they want more input. The server's certificate must chain to a trusted
// authority and name the host that was asked for (a host name, or an IPv4 or IPv6 address).
class TlsSession {
  public:
    enum class Status { kDone, kWantInput, kClosed, kFailed };

    // `trustFile` names a file of trusted certificates (PEM); empty means the system's trust
    // store. Nothing, with the reason in `error`, when the library cannot be set up.
    static std::unique_ptr<TlsSession> Create(const std::string& hostName,
                                              const std::string& trustFile, std::string* error);
    ~TlsSession();
    TlsSession(const TlsSession&) = delete;
    TlsSession& operator=(const TlsSession&) = delete;

    Status Handshake();
    // Encrypts all of `plain` into the output.
    Status Write(std::string_view plain);
    // Decrypts what has arrived into `buffer`; `got` bytes when kDone.
    Status Read(char* buffer, size_t capacity, size_t* got);

    void PutInput(const char* bytes, size_t length);
    bool HasOutput() const;
    std::string TakeOutput();

    // Why the handshake or a transfer failed, for the author ("certificate has expired").
    std::string FailureReason() const { return m_failure; }

  private:
    struct Handles;
    explicit TlsSession(std::unique_ptr<Handles> handles);
    Status Failed(int result);

    std::unique_ptr<Handles> m_handles;
    std::string m_failure;
};

}  // namespace send
