#include "send/TlsSession.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include "platform/HostResolver.h"

namespace send {

namespace {

std::string LibraryError() {
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) return {};
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

}  // namespace

struct TlsSession::Handles {
    SSL_CTX* context = nullptr;
    SSL* ssl = nullptr;
    BIO* input = nullptr;   // owned by ssl
    BIO* output = nullptr;  // owned by ssl
    ~Handles() {
        if (ssl) SSL_free(ssl);
        if (context) SSL_CTX_free(context);
    }
};

TlsSession::TlsSession(std::unique_ptr<Handles> handles) : m_handles(std::move(handles)) {}
TlsSession::~TlsSession() = default;

std::unique_ptr<TlsSession> TlsSession::Create(const std::string& hostName,
                                               const std::string& trustFile, std::string* error) {
    ERR_clear_error();
    auto handles = std::make_unique<Handles>();
    handles->context = SSL_CTX_new(TLS_client_method());
    if (!handles->context) {
        *error = LibraryError();
        return nullptr;
    }
    SSL_CTX_set_min_proto_version(handles->context, TLS1_2_VERSION);
    SSL_CTX_set_verify(handles->context, SSL_VERIFY_PEER, nullptr);
    const int trusted = trustFile.empty() ? SSL_CTX_set_default_verify_paths(handles->context)
                                          : SSL_CTX_load_verify_locations(
                                                handles->context, trustFile.c_str(), nullptr);
    if (trusted != 1) {
        *error = "no trusted certificates";
        return nullptr;
    }
    handles->ssl = SSL_new(handles->context);
    handles->input = BIO_new(BIO_s_mem());
    handles->output = BIO_new(BIO_s_mem());
    if (!handles->ssl || !handles->input || !handles->output) {
        if (handles->input) BIO_free(handles->input);
        if (handles->output) BIO_free(handles->output);
        *error = LibraryError();
        return nullptr;
    }
    SSL_set_bio(handles->ssl, handles->input, handles->output);
    SSL_set_connect_state(handles->ssl);
    bool named;
    if (platform::IsNumericAddress(hostName)) {
        named = X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(handles->ssl), hostName.c_str()) == 1;
    } else {
        // The server name for virtual hosting (what SSL_set_tlsext_host_name does, without its
        // old-style cast).
        named = SSL_ctrl(handles->ssl, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name,
                         const_cast<char*>(hostName.c_str())) == 1 &&
                SSL_set1_host(handles->ssl, hostName.c_str()) == 1;
    }
    if (!named) {
        *error = LibraryError();
        return nullptr;
    }
    return std::unique_ptr<TlsSession>(new TlsSession(std::move(handles)));
}

TlsSession::Status TlsSession::Handshake() {
    ERR_clear_error();
    const int result = SSL_do_handshake(m_handles->ssl);
    if (result == 1) return Status::kDone;
    return Failed(result);
}

TlsSession::Status TlsSession::Write(std::string_view plain) {
    while (!plain.empty()) {
        ERR_clear_error();
        size_t written = 0;
        const int result = SSL_write_ex(m_handles->ssl, plain.data(), plain.size(), &written);
        if (result != 1) return Failed(result);
        plain.remove_prefix(written);
    }
    return Status::kDone;
}

TlsSession::Status TlsSession::Read(char* buffer, size_t capacity, size_t* got) {
    ERR_clear_error();
    *got = 0;
    const int result = SSL_read_ex(m_handles->ssl, buffer, capacity, got);
    if (result == 1) return Status::kDone;
    return Failed(result);
}

TlsSession::Status TlsSession::Failed(int result) {
    switch (SSL_get_error(m_handles->ssl, result)) {
        case SSL_ERROR_WANT_READ:
        case SSL_ERROR_WANT_WRITE:
            return Status::kWantInput;
        case SSL_ERROR_ZERO_RETURN:
            return Status::kClosed;
        default:
            break;
    }
    const long verified = SSL_get_verify_result(m_handles->ssl);
    if (verified != X509_V_OK) {
        m_failure = X509_verify_cert_error_string(verified);
    } else {
        m_failure = LibraryError();
    }
    return Status::kFailed;
}

void TlsSession::PutInput(const char* bytes, size_t length) {
    size_t written = 0;
    (void)BIO_write_ex(m_handles->input, bytes, length, &written);
}

bool TlsSession::HasOutput() const {
    return BIO_ctrl_pending(m_handles->output) > 0;
}

std::string TlsSession::TakeOutput() {
    std::string bytes(BIO_ctrl_pending(m_handles->output), '\0');
    size_t got = 0;
    if (!bytes.empty()) (void)BIO_read_ex(m_handles->output, bytes.data(), bytes.size(), &got);
    bytes.resize(got);
    return bytes;
}

}  // namespace send
