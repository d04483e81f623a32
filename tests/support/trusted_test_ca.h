// Windows tests: the test CA trusted through the ROOT store of the test prefix.
#pragma once

#include <windows.h>

#include <wincrypt.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

// The test CA in the user's ROOT store of the test prefix while it lives (Wine asks no
// question for it; Windows would). The store is closed after each change, which writes
// it to the registry where the chain engine reads it.
class TrustedTestCa {
  public:
    explicit TrustedTestCa(const std::filesystem::path& caFile) {
        std::ifstream in(caFile, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        const std::string pem = text.str();
        DWORD size = 0;
        if (!CryptStringToBinaryA(pem.data(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER, nullptr, &size,
                                  nullptr, nullptr))
            return;
        der_.resize(size);
        CryptStringToBinaryA(pem.data(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER, der_.data(), &size,
                             nullptr, nullptr);
        HCERTSTORE store = OpenRoot();
        ok_ = store && CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, der_.data(), size,
                                                        CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
        if (store)
            CertCloseStore(store, 0);
    }
    ~TrustedTestCa() {
        HCERTSTORE store = OpenRoot();
        PCCERT_CONTEXT ca =
            CertCreateCertificateContext(X509_ASN_ENCODING, der_.data(), static_cast<DWORD>(der_.size()));
        if (store && ca) {
            if (PCCERT_CONTEXT found =
                    CertFindCertificateInStore(store, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, ca, nullptr))
                CertDeleteCertificateFromStore(found);  // frees the context too
        }
        if (store)
            CertCloseStore(store, 0);
        // Wine's crypt32 keeps the ROOT store of a process once opened: a second trust in the
        // same process leaves its registry entry behind after the delete above, and the next
        // test program would trust the CA. The entry is named by the certificate's SHA-1.
        BYTE hash[20];
        DWORD hashSize = sizeof hash;
        if (ca && CertGetCertificateContextProperty(ca, CERT_SHA1_HASH_PROP_ID, hash, &hashSize)) {
            std::wstring key = L"Software\\Microsoft\\SystemCertificates\\Root\\Certificates\\";
            const wchar_t* digits = L"0123456789ABCDEF";
            for (DWORD i = 0; i < hashSize; ++i) {
                key += digits[hash[i] >> 4];
                key += digits[hash[i] & 15];
            }
            RegDeleteKeyW(HKEY_CURRENT_USER, key.c_str());
        }
        if (ca)
            CertFreeCertificateContext(ca);
    }
    bool ok() const { return ok_; }

  private:
    static HCERTSTORE OpenRoot() {
        return CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"ROOT");
    }
    std::vector<BYTE> der_;
    bool ok_ = false;
};

}  // namespace testsupport
