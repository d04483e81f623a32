// The certificate trust of the Schannel TLS session: the extra CA file beside the Windows
// store, and the check of the server's chain and host. Any thread: the extra CA store is
// shared under a mutex, the rest works on its arguments alone.
// In this order: Winsock before windows.h, which the crypto headers build on.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <wincrypt.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/file_system.h"
#include "platform/tls_stream.h"
#include "platform/win32/tls_trust.h"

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

struct ChainFree {
    void operator()(const CERT_CHAIN_CONTEXT* c) const { CertFreeCertificateChain(c); }
};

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

namespace win32 {

bool ServerCertificateTrusted(PCCERT_CONTEXT cert, const std::string& host) {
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
    if (!CertGetCertificateChain(nullptr, cert, nullptr, static_cast<HCERTSTORE>(search.get()), &para, 0, nullptr,
                                 &rawChain) ||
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
    if (!ip.empty() && !HasIpAddress(cert, ip))
        return false;
    // The SSL policy: the host name against the certificate (an address was matched above).
    std::wstring name(host.begin(), host.end());  // host names and addresses are ASCII here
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

}  // namespace win32
}  // namespace platform
