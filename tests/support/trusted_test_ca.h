// Windows tests: the test CA trusted through the ROOT store of the test prefix.
#pragma once

#include <windows.h>

#include <wincrypt.h>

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
    explicit TrustedTestCa(const std::string& caFile) {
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
        if (ca)
            CertFreeCertificateContext(ca);
        if (store)
            CertCloseStore(store, 0);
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
