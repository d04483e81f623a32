// TLS over the engine's socket with Schannel through SSPI. Schannel only transforms
// bytes here; this file moves them over the TcpSocket, so every wait stays sliced and
// stoppable like the plain socket's. The certificate is checked by us, not by Schannel
// (manual validation): a chain to a root of the Windows store, or to the extra CA file,
// and the SSL policy with the host name, so that the same rules hold on every Windows.
// In this order: Winsock before windows.h, which the crypto and SSPI headers build on.
#define SECURITY_WIN32
#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <wincrypt.h>

#include <schannel.h>
#include <security.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/file_system.h"
#include "platform/tls_stream.h"

namespace platform {
namespace {

struct StoreClose {
    void operator()(void* s) const { CertCloseStore(static_cast<HCERTSTORE>(s), 0); }
};
using Store = std::shared_ptr<void>;

std::mutex trustMutex;
std::string extraCaFile;  // guarded by trustMutex
Store extraCaStore;       // guarded by trustMutex: the certificates of extraCaFile

// The CA certificates of a PEM file in a memory store, or nothing.
Store LoadPemStore(const std::string& path) {
    // The path comes in UTF-8 from the terminal program and is opened wide, so any name
    // works; read with the system's calls, which keeps iostreams out of the programs.
    std::string pem;
    if (path == "-" || !ReadInputFile(path, &pem))
        return nullptr;
    Store store(CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr), StoreClose());
    if (!store)
        return nullptr;
    static constexpr char kBegin[] = "-----BEGIN CERTIFICATE-----";
    static constexpr char kEnd[] = "-----END CERTIFICATE-----";
    int added = 0;
    for (size_t at = pem.find(kBegin); at != std::string::npos; at = pem.find(kBegin, at + 1)) {
        size_t end = pem.find(kEnd, at);
        if (end == std::string::npos)
            break;
        end += sizeof kEnd - 1;
        DWORD size = 0;
        const char* block = pem.data() + at;
        DWORD blockLen = static_cast<DWORD>(end - at);
        if (!CryptStringToBinaryA(block, blockLen, CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr, nullptr))
            continue;
        std::vector<BYTE> der(size);
        if (CryptStringToBinaryA(block, blockLen, CRYPT_STRING_BASE64HEADER, der.data(), &size, nullptr, nullptr) &&
            CertAddEncodedCertificateToStore(static_cast<HCERTSTORE>(store.get()), X509_ASN_ENCODING, der.data(), size,
                                             CERT_STORE_ADD_ALWAYS, nullptr))
            ++added;
    }
    return added > 0 ? store : nullptr;
}

Store ExtraCaStore() {
    std::lock_guard lock(trustMutex);
    return extraCaStore;
}

bool InStore(HCERTSTORE store, PCCERT_CONTEXT cert) {
    PCCERT_CONTEXT found = CertFindCertificateInStore(store, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, cert, nullptr);
    if (!found)
        return false;
    CertFreeCertificateContext(found);
    return true;
}

// The bytes of an IPv4 or IPv6 literal, or nothing for a name.
std::vector<unsigned char> IpBytes(const std::string& host) {
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1)
        return std::vector<unsigned char>(reinterpret_cast<unsigned char*>(&v4),
                                          reinterpret_cast<unsigned char*>(&v4) + sizeof v4);
    in6_addr v6{};
    if (inet_pton(AF_INET6, host.c_str(), &v6) == 1)
        return std::vector<unsigned char>(reinterpret_cast<unsigned char*>(&v6),
                                          reinterpret_cast<unsigned char*>(&v6) + sizeof v6);
    return {};
}

// An address matches only an IP address entry of the subject alternative names (RFC 2818
// section 3.1), never a DNS name or the common name. Checked here rather than by the SSL
// policy, which not every Windows (nor Wine) applies to addresses.
bool HasIpAddress(PCCERT_CONTEXT cert, const std::vector<unsigned char>& ip) {
    PCERT_EXTENSION ext =
        CertFindExtension(szOID_SUBJECT_ALT_NAME2, cert->pCertInfo->cExtension, cert->pCertInfo->rgExtension);
    if (!ext)
        return false;
    CERT_ALT_NAME_INFO* names = nullptr;
    DWORD size = 0;
    if (!CryptDecodeObjectEx(X509_ASN_ENCODING, X509_ALTERNATE_NAME, ext->Value.pbData, ext->Value.cbData,
                             CRYPT_DECODE_ALLOC_FLAG, nullptr, &names, &size))
        return false;
    bool found = false;
    for (DWORD i = 0; i < names->cAltEntry && !found; ++i) {
        const CERT_ALT_NAME_ENTRY& e = names->rgAltEntry[i];
        found = e.dwAltNameChoice == CERT_ALT_NAME_IP_ADDRESS && e.IPAddress.cbData == ip.size() &&
                std::memcmp(e.IPAddress.pbData, ip.data(), ip.size()) == 0;
    }
    LocalFree(names);
    return found;
}

constexpr DWORD kIgnoreUnknownCa = 0x00000100;  // SECURITY_FLAG_IGNORE_UNKNOWN_CA (wininet.h)
constexpr DWORD kIgnoreName = 0x00001000;       // SECURITY_FLAG_IGNORE_CERT_CN_INVALID (wininet.h)

std::wstring Wide(const std::string& ascii) {
    return std::wstring(ascii.begin(), ascii.end());  // host names and addresses are ASCII here
}

class Credentials {
  public:
    Credentials() {
        SCHANNEL_CRED cred{};
        cred.dwVersion = SCHANNEL_CRED_VERSION;
        // TLS 1.2: the floor we accept, and what every Schannel speaks through this
        // structure (1.3 needs the newer SCH_CREDENTIALS).
        cred.grbitEnabledProtocols = SP_PROT_TLS1_2_CLIENT;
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

class Context {
  public:
    ~Context() {
        if (ok_)
            DeleteSecurityContext(&handle_);
    }
    CtxtHandle* get() { return ok_ ? &handle_ : nullptr; }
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
struct ChainFree {
    void operator()(const CERT_CHAIN_CONTEXT* c) const { CertFreeCertificateChain(c); }
};

// A token that SSPI allocated.
class Token {
  public:
    ~Token() {
        if (buffer.pvBuffer)
            FreeContextBuffer(buffer.pvBuffer);
    }
    SecBuffer buffer{0, SECBUFFER_TOKEN, nullptr};
};

constexpr size_t kNetChunk = 32 * 1024;
constexpr DWORD kContextFlags = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT | ISC_REQ_CONFIDENTIALITY |
                                ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM;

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

bool TrustExtraCaFile(const std::string& path) {
    Store store;
    if (!path.empty() && !(store = LoadPemStore(path)))
        return false;
    std::lock_guard lock(trustMutex);
    extraCaFile = path;
    extraCaStore = std::move(store);
    return true;
}

std::string ExtraCaFile() {
    std::lock_guard lock(trustMutex);
    return extraCaFile;
}

struct TlsSession::Impl {
    Credentials credentials;
    Context context;
    SecPkgContext_StreamSizes sizes{};
    std::vector<char> incoming;  // encrypted bytes not yet decrypted
    std::vector<char> plain;     // decrypted bytes not yet handed out, from plainAt
    size_t plainAt = 0;
    bool peerClosed = false;  // close_notify seen
    std::vector<char> send;

    NetStatus SendToken(TcpSocket& socket, const SecBuffer& token, int timeoutMs, const std::atomic<bool>& stop) {
        if (token.cbBuffer == 0 || !token.pvBuffer)
            return NetStatus::kOk;
        return socket.SendAll(static_cast<const char*>(token.pvBuffer), token.cbBuffer, timeoutMs, stop);
    }

    NetStatus ReadMore(TcpSocket& socket, int timeoutMs, const std::atomic<bool>& stop) {
        size_t old = incoming.size();
        incoming.resize(old + kNetChunk);
        size_t got = 0;
        NetStatus s = socket.Receive(incoming.data() + old, kNetChunk, &got, timeoutMs, stop);
        incoming.resize(old + got);
        return s;
    }

    // Keeps the bytes that SSPI did not use (an EXTRA buffer) at the front of `incoming`.
    void KeepExtra(const SecBuffer* buffers, int count) {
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

    // The server's certificate: a chain to a trusted root for server authentication, and
    // the host name or address (the SSL policy).
    bool Verify(const std::string& host) {
        const CERT_CONTEXT* raw = nullptr;
        if (QueryContextAttributesW(context.get(), SECPKG_ATTR_REMOTE_CERT_CONTEXT, &raw) != SEC_E_OK || !raw)
            return false;
        std::unique_ptr<const CERT_CONTEXT, CertFree> cert(raw);
        Store extra = ExtraCaStore();
        Store search(CertOpenStore(CERT_STORE_PROV_COLLECTION, 0, 0, 0, nullptr), StoreClose());
        if (!search)
            return false;
        CertAddStoreToCollection(static_cast<HCERTSTORE>(search.get()), cert->hCertStore, 0, 0);
        if (extra)
            CertAddStoreToCollection(static_cast<HCERTSTORE>(search.get()), static_cast<HCERTSTORE>(extra.get()), 0, 0);
        char serverAuth[] = szOID_PKIX_KP_SERVER_AUTH;
        char* usages[] = {serverAuth};
        CERT_CHAIN_PARA para{};
        para.cbSize = sizeof para;
        para.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
        para.RequestedUsage.Usage.cUsageIdentifier = 1;
        para.RequestedUsage.Usage.rgpszUsageIdentifier = usages;
        const CERT_CHAIN_CONTEXT* rawChain = nullptr;
        if (!CertGetCertificateChain(nullptr, cert.get(), nullptr, static_cast<HCERTSTORE>(search.get()), &para, 0,
                                     nullptr, &rawChain) ||
            !rawChain)
            return false;
        std::unique_ptr<const CERT_CHAIN_CONTEXT, ChainFree> chain(rawChain);
        if (chain->cChain == 0 || chain->rgpChain[0]->cElement == 0)
            return false;
        // The chain itself: complete, in its dates, for server authentication, with good
        // signatures, ending at a root the store trusts, or at one of the extra CAs.
        // Revocation is not asked for, so its "unknown" does not count.
        DWORD errors = chain->TrustStatus.dwErrorStatus &
                       ~static_cast<DWORD>(CERT_TRUST_REVOCATION_STATUS_UNKNOWN | CERT_TRUST_IS_OFFLINE_REVOCATION);
        const CERT_SIMPLE_CHAIN* simple = chain->rgpChain[0];
        PCCERT_CONTEXT root = simple->rgpElement[simple->cElement - 1]->pCertContext;
        const bool extraRoot = extra && InStore(static_cast<HCERTSTORE>(extra.get()), root);
        if (extraRoot)
            errors &= ~static_cast<DWORD>(CERT_TRUST_IS_UNTRUSTED_ROOT);
        if (errors != 0)
            return false;
        const std::vector<unsigned char> ip = IpBytes(host);
        if (!ip.empty() && !HasIpAddress(cert.get(), ip))
            return false;
        // The SSL policy: the host name against the certificate (an address was matched above).
        std::wstring name = Wide(host);
        SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
        ssl.cbSize = sizeof ssl;
        ssl.dwAuthType = AUTHTYPE_SERVER;
        ssl.pwszServerName = name.data();
        if (!ip.empty())
            ssl.fdwChecks |= kIgnoreName;
        if (extraRoot)
            ssl.fdwChecks |= kIgnoreUnknownCa;
        CERT_CHAIN_POLICY_PARA policy{};
        policy.cbSize = sizeof policy;
        policy.dwFlags = extraRoot ? CERT_CHAIN_POLICY_ALLOW_UNKNOWN_CA_FLAG : 0;
        policy.pvExtraPolicyPara = &ssl;
        CERT_CHAIN_POLICY_STATUS status{};
        status.cbSize = sizeof status;
        return CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain.get(), &policy, &status) &&
               status.dwError == 0;
    }
};

TlsSession::TlsSession() : impl_(std::make_unique<Impl>()) {}
TlsSession::~TlsSession() = default;

NetStatus TlsSession::Handshake(TcpSocket& socket,
                                const std::string& host,
                                int timeoutMs,
                                const std::atomic<bool>& stop) {
    Impl& t = *impl_;
    if (!t.credentials.ok())
        return NetStatus::kTlsFailed;
    std::wstring target = Wide(host);  // SNI
    DWORD attributes = 0;
    SECURITY_STATUS st;
    {
        Token token;
        SecBufferDesc outDesc{SECBUFFER_VERSION, 1, &token.buffer};
        st = InitializeSecurityContextW(t.credentials.get(), nullptr, target.data(), kContextFlags, 0, 0, nullptr, 0,
                                        t.context.out(), &outDesc, &attributes, nullptr);
        if (st != SEC_I_CONTINUE_NEEDED)
            return NetStatus::kTlsFailed;
        NetStatus s = t.SendToken(socket, token.buffer, timeoutMs, stop);
        if (s != NetStatus::kOk)
            return s;
    }
    bool needMore = true;
    while (st == SEC_I_CONTINUE_NEEDED || st == SEC_E_INCOMPLETE_MESSAGE) {
        if (needMore || t.incoming.empty()) {
            NetStatus s = t.ReadMore(socket, timeoutMs, stop);
            if (s == NetStatus::kClosed)
                return NetStatus::kFailed;  // cut off: a network failure
            if (s != NetStatus::kOk)
                return s;
        }
        SecBuffer in[2] = {{static_cast<unsigned long>(t.incoming.size()), SECBUFFER_TOKEN, t.incoming.data()},
                           {0, SECBUFFER_EMPTY, nullptr}};
        SecBufferDesc inDesc{SECBUFFER_VERSION, 2, in};
        Token token;
        SecBufferDesc outDesc{SECBUFFER_VERSION, 1, &token.buffer};
        st = InitializeSecurityContextW(t.credentials.get(), t.context.get(), target.data(), kContextFlags, 0, 0,
                                        &inDesc, 0, nullptr, &outDesc, &attributes, nullptr);
        if (st == SEC_E_INCOMPLETE_MESSAGE) {
            needMore = true;
            continue;
        }
        NetStatus s = t.SendToken(socket, token.buffer, timeoutMs, stop);  // an alert on failure too
        if (FAILED(st))
            return IsCertificateError(st) ? NetStatus::kCertificate : NetStatus::kTlsFailed;
        if (s != NetStatus::kOk)
            return s;
        t.KeepExtra(in, 2);
        needMore = t.incoming.empty();
    }
    if (st != SEC_E_OK)
        return NetStatus::kTlsFailed;
    if (!t.Verify(host))
        return NetStatus::kCertificate;
    if (QueryContextAttributesW(t.context.get(), SECPKG_ATTR_STREAM_SIZES, &t.sizes) != SEC_E_OK)
        return NetStatus::kTlsFailed;
    return NetStatus::kOk;
}

NetStatus TlsSession::SendAll(TcpSocket& socket,
                              const char* data,
                              size_t size,
                              int timeoutMs,
                              const std::atomic<bool>& stop) {
    Impl& t = *impl_;
    const SecPkgContext_StreamSizes& z = t.sizes;
    t.send.resize(z.cbHeader + z.cbMaximumMessage + z.cbTrailer);
    while (size > 0) {
        size_t n = std::min<size_t>(size, z.cbMaximumMessage);
        std::memcpy(t.send.data() + z.cbHeader, data, n);
        SecBuffer b[4] = {{z.cbHeader, SECBUFFER_STREAM_HEADER, t.send.data()},
                          {static_cast<unsigned long>(n), SECBUFFER_DATA, t.send.data() + z.cbHeader},
                          {z.cbTrailer, SECBUFFER_STREAM_TRAILER, t.send.data() + z.cbHeader + n},
                          {0, SECBUFFER_EMPTY, nullptr}};
        SecBufferDesc desc{SECBUFFER_VERSION, 4, b};
        if (EncryptMessage(t.context.get(), 0, &desc, 0) != SEC_E_OK)
            return NetStatus::kFailed;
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
                              const std::atomic<bool>& stop) {
    Impl& t = *impl_;
    *received = 0;
    for (;;) {
        if (stop.load(std::memory_order_relaxed))
            return NetStatus::kStopped;
        if (t.plainAt < t.plain.size()) {
            size_t n = std::min(capacity, t.plain.size() - t.plainAt);
            std::memcpy(buffer, t.plain.data() + t.plainAt, n);
            t.plainAt += n;
            *received = n;
            return NetStatus::kOk;
        }
        if (t.peerClosed)
            return NetStatus::kClosed;  // close_notify: the peer's orderly end
        if (!t.incoming.empty()) {
            SecBuffer b[4] = {{static_cast<unsigned long>(t.incoming.size()), SECBUFFER_DATA, t.incoming.data()},
                              {0, SECBUFFER_EMPTY, nullptr},
                              {0, SECBUFFER_EMPTY, nullptr},
                              {0, SECBUFFER_EMPTY, nullptr}};
            SecBufferDesc desc{SECBUFFER_VERSION, 4, b};
            SECURITY_STATUS st = DecryptMessage(t.context.get(), &desc, 0, nullptr);
            if (st == SEC_E_OK || st == SEC_I_CONTEXT_EXPIRED) {
                t.plain.clear();
                t.plainAt = 0;
                for (const SecBuffer& x : b)
                    if (x.BufferType == SECBUFFER_DATA)
                        t.plain.insert(t.plain.end(), static_cast<char*>(x.pvBuffer),
                                       static_cast<char*>(x.pvBuffer) + x.cbBuffer);
                t.KeepExtra(b, 4);
                t.peerClosed = st == SEC_I_CONTEXT_EXPIRED;
                continue;
            }
            if (st != SEC_E_INCOMPLETE_MESSAGE)
                return NetStatus::kFailed;  // a broken record, or a renegotiation we do not do
        }
        NetStatus s = t.ReadMore(socket, timeoutMs, stop);
        if (s == NetStatus::kClosed)
            return NetStatus::kFailed;  // ended without close_notify: maybe cut off
        if (s != NetStatus::kOk)
            return s;
    }
}

void TlsSession::Shutdown(TcpSocket& socket) {
    Impl& t = *impl_;
    if (!t.context.ok() || t.sizes.cbMaximumMessage == 0)
        return;
    DWORD type = SCHANNEL_SHUTDOWN;
    SecBuffer control{sizeof type, SECBUFFER_TOKEN, &type};
    SecBufferDesc controlDesc{SECBUFFER_VERSION, 1, &control};
    if (ApplyControlToken(t.context.get(), &controlDesc) != SEC_E_OK)
        return;
    Token token;
    SecBufferDesc outDesc{SECBUFFER_VERSION, 1, &token.buffer};
    DWORD attributes = 0;
    if (FAILED(InitializeSecurityContextW(t.credentials.get(), t.context.get(), nullptr, kContextFlags, 0, 0, nullptr,
                                          0, nullptr, &outDesc, &attributes, nullptr)))
        return;
    static const std::atomic<bool> never{false};
    t.SendToken(socket, token.buffer, 1, never);
}

}  // namespace platform
