// TLS over the engine's socket with Schannel through SSPI: the handshake and the records.
// Schannel only transforms bytes here; this file moves them over the TcpSocket, so every
// wait stays stoppable at once like the plain socket's. The server's certificate is
// checked by us, not by Schannel (manual validation, tls_trust.cpp).
// In this order: Winsock before windows.h, which the crypto and SSPI headers build on.
#define SECURITY_WIN32
#include <winsock2.h>

#include <windows.h>

#include <wincrypt.h>

#include <schannel.h>
#include <security.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/tls_stream.h"
#include "platform/win32/tls_trust.h"

namespace platform {
namespace {

// Each char becomes one wchar_t of the same value.
std::wstring Wide(const std::string& ascii) {
    return std::wstring(ascii.begin(), ascii.end());  // host names and addresses are ASCII here
}

// Owns the outbound Schannel credential handle; ok_ records whether AcquireCredentialsHandleW
// succeeded, and only then is the handle freed.
class Credentials {
  public:
    Credentials() {
        SCHANNEL_CRED cred{};
        cred.dwVersion = SCHANNEL_CRED_VERSION;
        // TLS 1.2: the floor we accept, and what every Schannel speaks through this
        // structure (1.3 needs the newer SCH_CREDENTIALS).
        cred.grbitEnabledProtocols = SP_PROT_TLS1_2_CLIENT;
        // Manual validation keeps Schannel from judging the server's certificate, which Verify
        // does after the handshake; without default credentials, no client certificate is offered
        // on its own.
        cred.dwFlags = SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS;
        ok_ = AcquireCredentialsHandleW(nullptr, const_cast<wchar_t*>(UNISP_NAME_W), SECPKG_CRED_OUTBOUND, nullptr,
                                        &cred, nullptr, nullptr, &handle_, nullptr) == SEC_E_OK;
    }
    ~Credentials() {
        if (ok_)
            FreeCredentialsHandle(&handle_);
    }
    Credentials(const Credentials&) = delete;
    Credentials& operator=(const Credentials&) = delete;
    bool ok() const { return ok_; }
    CredHandle* get() { return &handle_; }

  private:
    CredHandle handle_{};
    bool ok_ = false;
};

// Owns the security context the handshake builds. get() gives null until out() has been called,
// which the first InitializeSecurityContextW needs because no context exists yet.
class Context {
  public:
    ~Context() {
        if (ok_)
            DeleteSecurityContext(&handle_);
    }
    CtxtHandle* get() { return ok_ ? &handle_ : nullptr; }
    // Marks the handle as owned before the call fills it, so from then on the destructor deletes
    // it.
    CtxtHandle* out() {
        ok_ = true;
        return &handle_;
    }
    bool ok() const { return ok_; }

  private:
    CtxtHandle handle_{};
    bool ok_ = false;
};

struct CertFree {
    void operator()(const CERT_CONTEXT* c) const { CertFreeCertificateContext(c); }
};

// A token that SSPI allocated.
class Token {
  public:
    ~Token() {
        if (buffer.pvBuffer)
            FreeContextBuffer(buffer.pvBuffer);
    }
    // Size, type and pointer of an empty token that SSPI allocates and fills because of
    // ISC_REQ_ALLOCATE_MEMORY.
    SecBuffer buffer{0, SECBUFFER_TOKEN, nullptr};
};

constexpr size_t kNetChunk = 32 * 1024;
// ALLOCATE_MEMORY makes SSPI allocate every output token, which Token frees; STREAM is the mode
// for a byte stream such as TCP.
constexpr DWORD kContextFlags = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT | ISC_REQ_CONFIDENTIALITY |
                                ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM;

// Statuses that mean the certificate was refused, reported as kCertificate instead of kTlsFailed;
// the CERT_E values are HRESULTs cast so they fit the same switch.
bool IsCertificateError(SECURITY_STATUS s) {
    switch (s) {
        case SEC_E_CERT_EXPIRED:
        case SEC_E_CERT_UNKNOWN:
        case SEC_E_UNTRUSTED_ROOT:
        case SEC_E_WRONG_PRINCIPAL:
        case static_cast<SECURITY_STATUS>(CERT_E_EXPIRED):
        case static_cast<SECURITY_STATUS>(CERT_E_UNTRUSTEDROOT):
        case static_cast<SECURITY_STATUS>(CERT_E_CN_NO_MATCH):
            return true;
        default:
            return false;
    }
}

}  // namespace

// Handshake fills context and sizes; SendAll uses sizes and the send buffer; Receive works through
// incoming and plain. incoming can hold bytes beyond what SSPI consumed, and the next call must
// use them first.
struct TlsSession::Impl {
    Credentials credentials;
    Context context;
    SecPkgContext_StreamSizes sizes{};
    std::vector<char> incoming;  // encrypted bytes not yet decrypted
    std::vector<char> plain;     // decrypted bytes not yet handed out, from plainAt
    size_t plainAt = 0;
    bool peerClosed = false;  // close_notify seen
    std::vector<char> send;

    // An empty token, where Schannel had nothing to send this round, is not an error.
    NetStatus SendToken(TcpSocket& socket, const SecBuffer& token, int timeoutMs, const Waker& stop) {
        if (token.cbBuffer == 0 || !token.pvBuffer)
            return NetStatus::kOk;
        return socket.SendAll(static_cast<const char*>(token.pvBuffer), token.cbBuffer, timeoutMs, stop);
    }

    // Grows incoming by kNetChunk, receives into the new tail, then trims to what arrived: with 10
    // bytes waiting and 500 received, incoming ends at 510 bytes. On failure got stays 0, so the
    // old bytes remain.
    NetStatus ReadMore(TcpSocket& socket, int timeoutMs, const Waker& stop) {
        size_t old = incoming.size();
        incoming.resize(old + kNetChunk);
        size_t got = 0;
        NetStatus s = socket.Receive(incoming.data() + old, kNetChunk, &got, timeoutMs, stop);
        incoming.resize(old + got);
        return s;
    }

    // Keeps the bytes that SSPI did not use (an EXTRA buffer) at the front of `incoming`.
    void KeepExtra(const SecBuffer* buffers, int count) {
        // SSPI reports leftovers as an EXTRA buffer that gives only a count; those are the last n
        // bytes of incoming, so they move to the front and the rest is dropped. With no EXTRA
        // buffer everything was used and incoming empties.
        for (int i = 0; i < count; ++i) {
            if (buffers[i].BufferType == SECBUFFER_EXTRA && buffers[i].cbBuffer > 0) {
                size_t n = buffers[i].cbBuffer;
                std::memmove(incoming.data(), incoming.data() + incoming.size() - n, n);
                incoming.resize(n);
                return;
            }
        }
        incoming.clear();
    }

    // The certificate the server sent, checked for `host` (tls_trust.cpp).
    bool Verify(const std::string& host) {
        const CERT_CONTEXT* raw = nullptr;
        // The certificate context returned here is ours to free, which CertFree does when cert
        // leaves scope.
        if (QueryContextAttributesW(context.get(), SECPKG_ATTR_REMOTE_CERT_CONTEXT, &raw) != SEC_E_OK || !raw)
            return false;
        std::unique_ptr<const CERT_CONTEXT, CertFree> cert(raw);
        return win32::ServerCertificateTrusted(cert.get(), host);
    }
};

TlsSession::TlsSession() : impl_(std::make_unique<Impl>()) {}
TlsSession::~TlsSession() = default;

NetStatus TlsSession::Handshake(TcpSocket& socket, const std::string& host, int timeoutMs, const Waker& stop) {
    Impl& t = *impl_;
    // Credentials are acquired when the Impl is built; without them no handshake is attempted.
    if (!t.credentials.ok())
        return NetStatus::kTlsFailed;
    std::wstring target = Wide(host);  // SNI
    DWORD attributes = 0;
    SECURITY_STATUS st;
    {
        Token token;
        SecBufferDesc outDesc{SECBUFFER_VERSION, 1, &token.buffer};
        // First call: no context and no input, so Schannel produces the opening token for the
        // server; any status but CONTINUE_NEEDED means it could not start. The scope frees that
        // token once it is sent.
        st = InitializeSecurityContextW(t.credentials.get(), nullptr, target.data(), kContextFlags, 0, 0, nullptr, 0,
                                        t.context.out(), &outDesc, &attributes, nullptr);
        if (st != SEC_I_CONTINUE_NEEDED)
            return NetStatus::kTlsFailed;
        NetStatus s = t.SendToken(socket, token.buffer, timeoutMs, stop);
        if (s != NetStatus::kOk)
            return s;
    }
    // Starts true because nothing has been read yet.
    bool needMore = true;
    while (st == SEC_I_CONTINUE_NEEDED || st == SEC_E_INCOMPLETE_MESSAGE) {
        // Reads only when Schannel needs more bytes or none are left; bytes left over from the
        // last round are offered first, without waiting on the network.
        if (needMore || t.incoming.empty()) {
            NetStatus s = t.ReadMore(socket, timeoutMs, stop);
            if (s == NetStatus::kClosed)
                return NetStatus::kFailed;  // cut off: a network failure
            if (s != NetStatus::kOk)
                return s;
        }
        // The second buffer starts EMPTY and comes back as EXTRA when incoming held more than this
        // handshake message.
        SecBuffer in[2] = {{static_cast<unsigned long>(t.incoming.size()), SECBUFFER_TOKEN, t.incoming.data()},
                           {0, SECBUFFER_EMPTY, nullptr}};
        SecBufferDesc inDesc{SECBUFFER_VERSION, 2, in};
        Token token;
        SecBufferDesc outDesc{SECBUFFER_VERSION, 1, &token.buffer};
        st = InitializeSecurityContextW(t.credentials.get(), t.context.get(), target.data(), kContextFlags, 0, 0,
                                        &inDesc, 0, nullptr, &outDesc, &attributes, nullptr);
        // A partial message: keep what incoming holds and read more onto its end.
        if (st == SEC_E_INCOMPLETE_MESSAGE) {
            needMore = true;
            continue;
        }
        // Sent before the status is checked, so a failing handshake still delivers its alert; the
        // failure status takes precedence over a send error.
        NetStatus s = t.SendToken(socket, token.buffer, timeoutMs, stop);  // an alert on failure too
        if (FAILED(st))
            return IsCertificateError(st) ? NetStatus::kCertificate : NetStatus::kTlsFailed;
        if (s != NetStatus::kOk)
            return s;
        // After SEC_E_OK too, leftover bytes may already be application records, and they stay in
        // incoming for Receive.
        t.KeepExtra(in, 2);
        needMore = t.incoming.empty();
    }
    // The loop can also end on another success code that is not SEC_E_OK, which leaves no finished
    // context.
    if (st != SEC_E_OK)
        return NetStatus::kTlsFailed;
    // Verification comes only after the handshake finished, because the certificate is read from
    // the completed context.
    if (!t.Verify(host))
        return NetStatus::kCertificate;
    // sizes gives the header, trailer and largest payload for SendAll; it stays zero unless the
    // handshake gets this far, which Shutdown checks.
    if (QueryContextAttributesW(t.context.get(), SECPKG_ATTR_STREAM_SIZES, &t.sizes) != SEC_E_OK)
        return NetStatus::kTlsFailed;
    return NetStatus::kOk;
}

NetStatus TlsSession::SendAll(TcpSocket& socket, const char* data, size_t size, int timeoutMs, const Waker& stop) {
    Impl& t = *impl_;
    const SecPkgContext_StreamSizes& z = t.sizes;
    // Room for one record: header, the largest payload and trailer.
    t.send.resize(z.cbHeader + z.cbMaximumMessage + z.cbTrailer);
    while (size > 0) {
        // 40000 bytes with a cbMaximumMessage of 16384 go as 16384, 16384 and 7232.
        size_t n = std::min<size_t>(size, z.cbMaximumMessage);
        std::memcpy(t.send.data() + z.cbHeader, data, n);
        SecBuffer b[4] = {{z.cbHeader, SECBUFFER_STREAM_HEADER, t.send.data()},
                          {static_cast<unsigned long>(n), SECBUFFER_DATA, t.send.data() + z.cbHeader},
                          {z.cbTrailer, SECBUFFER_STREAM_TRAILER, t.send.data() + z.cbHeader + n},
                          {0, SECBUFFER_EMPTY, nullptr}};
        SecBufferDesc desc{SECBUFFER_VERSION, 4, b};
        if (EncryptMessage(t.context.get(), 0, &desc, 0) != SEC_E_OK)
            return NetStatus::kFailed;
        // EncryptMessage works in place and can update the buffer lengths, so the sizes are read
        // back from the buffers after the call.
        NetStatus s = socket.SendAll(t.send.data(), b[0].cbBuffer + b[1].cbBuffer + b[2].cbBuffer, timeoutMs, stop);
        if (s != NetStatus::kOk)
            return s;
        data += n;
        size -= n;
    }
    return NetStatus::kOk;
}

NetStatus TlsSession::Receive(TcpSocket& socket,
                              char* buffer,
                              size_t capacity,
                              size_t* received,
                              int timeoutMs,
                              const Waker& stop) {
    Impl& t = *impl_;
    *received = 0;
    for (;;) {
        if (stop.woken())
            return NetStatus::kStopped;
        // Decrypted bytes are handed out before anything else: 100 waiting with a capacity of 40
        // give 40, 40 and 20 over three calls.
        if (t.plainAt < t.plain.size()) {
            size_t n = std::min(capacity, t.plain.size() - t.plainAt);
            std::memcpy(buffer, t.plain.data() + t.plainAt, n);
            t.plainAt += n;
            *received = n;
            return NetStatus::kOk;
        }
        // close_notify turns into kClosed only after every plain byte was handed out.
        if (t.peerClosed)
            return NetStatus::kClosed;  // close_notify: the peer's orderly end
        if (!t.incoming.empty()) {
            // One DATA buffer plus three EMPTY ones, which DecryptMessage turns into header,
            // decrypted data, trailer and any EXTRA bytes; decryption happens in place inside
            // incoming.
            SecBuffer b[4] = {{static_cast<unsigned long>(t.incoming.size()), SECBUFFER_DATA, t.incoming.data()},
                              {0, SECBUFFER_EMPTY, nullptr},
                              {0, SECBUFFER_EMPTY, nullptr},
                              {0, SECBUFFER_EMPTY, nullptr}};
            SecBufferDesc desc{SECBUFFER_VERSION, 4, b};
            SECURITY_STATUS st = DecryptMessage(t.context.get(), &desc, 0, nullptr);
            if (st == SEC_E_OK || st == SEC_I_CONTEXT_EXPIRED) {
                // plain is refilled only once it was drained above, so clearing loses nothing. The
                // DATA must be copied before KeepExtra, because the decrypted bytes sit inside
                // incoming and its memmove would overwrite them.
                t.plain.clear();
                t.plainAt = 0;
                for (const SecBuffer& x : b)
                    if (x.BufferType == SECBUFFER_DATA)
                        t.plain.insert(t.plain.end(), static_cast<char*>(x.pvBuffer),
                                       static_cast<char*>(x.pvBuffer) + x.cbBuffer);
                t.KeepExtra(b, 4);
                // SEC_I_CONTEXT_EXPIRED is how Schannel reports close_notify; whatever plain holds
                // is still drained first.
                t.peerClosed = st == SEC_I_CONTEXT_EXPIRED;
                // Loop again to hand out plain, or to decrypt the next record from the EXTRA
                // bytes.
                continue;
            }
            if (st != SEC_E_INCOMPLETE_MESSAGE)
                return NetStatus::kFailed;  // a broken record, or a renegotiation we do not do
        }
        // Reached with incoming empty or holding a partial record; new bytes are appended after
        // it.
        NetStatus s = t.ReadMore(socket, timeoutMs, stop);
        if (s == NetStatus::kClosed)
            return NetStatus::kFailed;  // ended without close_notify: maybe cut off
        if (s != NetStatus::kOk)
            return s;
    }
}

void TlsSession::Shutdown(TcpSocket& socket) {
    Impl& t = *impl_;
    // Nothing to close unless the handshake completed, since sizes is zero otherwise.
    if (!t.context.ok() || t.sizes.cbMaximumMessage == 0)
        return;
    DWORD type = SCHANNEL_SHUTDOWN;
    SecBuffer control{sizeof type, SECBUFFER_TOKEN, &type};
    SecBufferDesc controlDesc{SECBUFFER_VERSION, 1, &control};
    // Asking Schannel to shut down makes the next InitializeSecurityContextW produce the
    // close_notify alert instead of a handshake token.
    if (ApplyControlToken(t.context.get(), &controlDesc) != SEC_E_OK)
        return;
    Token token;
    SecBufferDesc outDesc{SECBUFFER_VERSION, 1, &token.buffer};
    DWORD attributes = 0;
    if (FAILED(InitializeSecurityContextW(t.credentials.get(), t.context.get(), nullptr, kContextFlags, 0, 0, nullptr,
                                          0, nullptr, &outDesc, &attributes, nullptr)))
        return;
    // A 1 ms wait with a Waker that never fires keeps the close from blocking; the send's status
    // is not used.
    t.SendToken(socket, token.buffer, 1, NeverWoken());
}

}  // namespace platform
