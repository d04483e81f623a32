// The system proxy as the programs read it under Wine: the user's settings written into
// the prefix's registry as the system's settings dialog writes them, then asked for
// addresses; and an auto-configuration script served by a local server.
#include "platform/system_proxy.h"

#include <gtest/gtest.h>

#include "support/http_test_server.h"
#include "support/system_proxy_setting.h"

namespace {

TEST(SystemProxy, FollowsTheUsersSettings) {
    struct Case {
        const char* server;
        const char* bypass;
        const char* address;
        const char* expected;
    };
    const Case cases[] = {
        {"", "", "http://qzln.test/a.mp3", ""},
        {"127.0.0.1:3128", "", "http://qzln.test/a.mp3", "http://127.0.0.1:3128"},
        {"127.0.0.1:3128", "", "https://qzln.test/a.mp3", "http://127.0.0.1:3128"},
        {"http=127.0.0.1:1;https=127.0.0.1:2", "", "https://qzln.test/", "http://127.0.0.1:2"},
        {"socks=127.0.0.1:10808", "", "http://qzln.test/", "socks5://127.0.0.1:10808"},
        {"127.0.0.1:3128", "<local>;*.qzln.test", "http://mp3.qzln.test/", ""},
        {"127.0.0.1:3128", "<local>", "http://intranet/", ""},
        {"127.0.0.1:3128", "", "http://127.0.0.1:18632/", ""},
        {"127.0.0.1:3128", "<-loopback>", "http://127.0.0.1:18632/", "http://127.0.0.1:3128"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.server) + " | " + c.bypass + " | " + c.address);
        SystemProxySetting setting(c.server, c.bypass);
        EXPECT_EQ(platform::SystemProxyFor(c.address), c.expected);
    }
}

TEST(SystemProxy, AsksTheAutoConfigurationScript) {
    testsupport::HttpTestServer server;
    server.Route("/proxy.pac", testsupport::Respond(200,
                                                    "function FindProxyForURL(url, host) {\n"
                                                    "  if (host == \"direct.test\") return \"DIRECT\";\n"
                                                    "  return \"PROXY 127.0.0.1:3128; DIRECT\";\n"
                                                    "}\n",
                                                    {"Content-Type: application/x-ns-proxy-autoconfig"}));
    // The fixed list stands beside the script, which decides while it answers.
    SystemProxySetting setting("127.0.0.1:9999", "", server.BaseUrl() + "/proxy.pac");
    EXPECT_EQ(platform::SystemProxyFor("http://qzln.test/a.mp3"), "http://127.0.0.1:3128");
    EXPECT_EQ(platform::SystemProxyFor("http://direct.test/a.mp3"), "");
    EXPECT_GE(server.RequestCount(), 1u);
    server.Stop();
}

TEST(SystemProxy, FallsBackToTheFixedListWhenTheScriptIsAway) {
    testsupport::HttpTestServer server;  // no route: the script's address answers 404
    SystemProxySetting setting("127.0.0.1:9999", "", server.BaseUrl() + "/none.pac");
    EXPECT_EQ(platform::SystemProxyFor("http://qzln.test/a.mp3"), "http://127.0.0.1:9999");
    server.Stop();
}

}  // namespace
