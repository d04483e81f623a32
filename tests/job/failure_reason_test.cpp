// The reason lines of the one failure vocabulary: a page's and a download's, directly and
// through each kind of proxy, worded as qzln-get prints them.
#include "job/failure_reason.h"

#include <gtest/gtest.h>

namespace {

using engine::Failure;

engine::ProxyAddress Proxy(const std::string& text) {
    engine::ProxyAddress p;
    EXPECT_TRUE(engine::ParseProxyAddress(text, &p)) << text;
    return p;
}

TEST(PageFailureReason, Table) {
    const engine::ProxyAddress socks = Proxy("socks5h://u:secret@10.0.0.1:1080");
    const engine::ProxyAddress http = Proxy("http://10.0.0.2:3128");
    struct Case {
        const char* name;
        job::PageFetched page;
        const engine::ProxyAddress* proxy;
        std::string reason;
    } cases[] = {
        {"whole", {"<html>", 200, Failure::kNone, 0, ""}, nullptr, ""},
        {"a status", {"", 404, Failure::kNone, 0, ""}, &http, "page could not be fetched: HTTP 404"},
        {"no answer", {"", 0, Failure::kNone, 0, ""}, nullptr, "page could not be fetched: no answer"},
        {"the client's words",
         {"", 0, Failure::kNone, 0, "Couldn't connect to server"},
         &http,
         "page could not be fetched through the proxy http://10.0.0.2:3128: Couldn't connect to server"},
        {"cut after 200", {"<ht", 200, Failure::kReceive, 0, ""}, nullptr, "page could not be fetched: network error"},
        {"named on a page too",
         {"", 0, Failure::kCertificate, 0, ""},
         nullptr,
         "page could not be fetched: the server's certificate is not trusted"},
        {"SOCKS rule",
         {"", 0, Failure::kProxyRefused, 2, ""},
         &socks,
         "page could not be fetched through the proxy socks5h://10.0.0.1:1080: the proxy refused the connection "
         "(SOCKS5 reply 2)"},
        {"SOCKS credentials",
         {"", 0, Failure::kProxyAuth, 0, ""},
         &socks,
         "page could not be fetched through the proxy socks5h://10.0.0.1:1080: the proxy refused the user name "
         "and password"},
        {"not SOCKS",
         {"", 0, Failure::kProxyProtocol, 0, ""},
         &socks,
         "page could not be fetched through the proxy socks5h://10.0.0.1:1080: the proxy did not answer as a "
         "SOCKS5 proxy"},
        {"proxy unreachable",
         {"", 0, Failure::kProxyConnect, 0, ""},
         &socks,
         "page could not be fetched through the proxy socks5h://10.0.0.1:1080: cannot connect to the proxy"},
        {"tunnel refused",
         {"", 0, Failure::kProxyRefused, 403, ""},
         &http,
         "page could not be fetched through the proxy http://10.0.0.2:3128: the proxy refused the connection "
         "(HTTP 403)"},
        {"proxy's 407",
         {"", 407, Failure::kProxyAuth, 407, ""},
         &http,
         "page could not be fetched through the proxy http://10.0.0.2:3128: the proxy wants a user name and "
         "password (HTTP 407)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(job::PageFailureReason(c.page, c.proxy), c.reason);
    }
}

TEST(AudioFailureReason, Table) {
    const engine::ProxyAddress socks = Proxy("socks5://10.0.0.1:1080");
    auto report = [](Failure f, int status) {
        engine::TaskReport r;
        r.failure = f;
        r.httpStatus = status;
        r.host = "media.test";
        return r;
    };
    struct Case {
        const char* name;
        engine::TaskReport report;
        const engine::ProxyAddress* proxy;
        std::string reason;
    } cases[] = {
        {"a status", report(Failure::kHttpStatus, 403), nullptr, "audio download failed: HTTP 403"},
        {"a scheme", report(Failure::kUnsupportedScheme, 0), nullptr,
         "audio download failed: the address's scheme is not supported"},
        {"no such host", report(Failure::kHostNotFound, 0), &socks, "host not found: media.test"},
        {"SOCKS network reply", report(Failure::kProxyTarget, 4), &socks,
         "audio download failed: the proxy socks5://10.0.0.1:1080 could not reach the server (SOCKS5 reply 4: "
         "host unreachable)"},
        {"an unknown reply", report(Failure::kProxyRefused, 9), &socks,
         "audio download failed: the proxy socks5://10.0.0.1:1080 refused the connection (SOCKS5 reply 9: "
         "unknown reply)"},
        {"network through a proxy", report(Failure::kTimedOut, 0), &socks,
         "audio download failed through the proxy socks5://10.0.0.1:1080: timed out"},
        {"the file's own", report(Failure::kRangeIgnored, 0), &socks,
         "audio download failed: server ignored the range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(job::AudioFailureReason(c.report, c.proxy), c.reason);
    }
}

}  // namespace
