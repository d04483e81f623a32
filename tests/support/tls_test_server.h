// TLS for the local test server (natively, with OpenSSL) and the test certificates that
// tests/support/make-test-certs.sh makes at test time.
#pragma once

#include <memory>
#include <string>

#include "support/http_test_server.h"

namespace testsupport {

// The folder of the test certificates (QZLN_TEST_CERTS), with the file names below.
// ca.pem: the test CA; good.pem: localhost and 127.0.0.1, from the test CA; wronghost.pem:
// another name; expired.pem; untrusted.pem: from a CA that nobody trusts. One key: leaf.key.
std::string TestCertDir();
std::string TestCertFile(const std::string& name);

// Makes every accepted connection a TLS server session with the given certificate.
// Handshakes that the client breaks off (it rejected the certificate) give no stream.
StreamFactory TlsStreams(const std::string& certFile, const std::string& keyFile);

}  // namespace testsupport
