// Which server certificates the Schannel TLS session trusts. Schannel is told not to check
// them itself (manual validation), so that the same rules hold on every Windows: a chain to
// a root of the Windows store or of the extra CA file, then the host name or address.
#pragma once

#include <winsock2.h>

#include <windows.h>

#include <wincrypt.h>

#include <string>

namespace platform::win32 {

// The server's certificate, as the handshake received it, for `host` (a DNS name or an IP
// literal): a chain to a trusted root for server authentication, and the host (the SSL policy).
bool ServerCertificateTrusted(PCCERT_CONTEXT cert, const std::string& host);

}  // namespace platform::win32
