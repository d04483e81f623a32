#include "platform/proxy_list.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* list;
    const char* bypass;
    const char* address;
    const char* expected;
};

TEST(ProxyFromList, ChoosesTheEntryForTheAddress) {
    const Case cases[] = {
        // One proxy for every scheme, with and without a port.
        {"127.0.0.1:8080", "", "http://qzln.test/a.mp3", "http://127.0.0.1:8080"},
        {"127.0.0.1:8080", "", "https://qzln.test/a.mp3", "http://127.0.0.1:8080"},
        {"proxy.corp", "", "http://qzln.test/", "http://proxy.corp:80"},
        {"  proxy.corp:3128 ;", "", "http://qzln.test/", "http://proxy.corp:3128"},
        // Per scheme: each its own, the rest direct.
        {"http=h:1;https=s:2", "", "http://qzln.test/", "http://h:1"},
        {"http=h:1;https=s:2", "", "https://qzln.test/", "http://s:2"},
        {"http=h:1", "", "https://qzln.test/", ""},
        {"HTTPS=s:2 ftp=f:21", "", "HTTPS://qzln.test/", "http://s:2"},
        // SOCKS for what has no entry of its own; its port defaults to 1080.
        {"socks=127.0.0.1:10808", "", "https://qzln.test/", "socks5://127.0.0.1:10808"},
        {"http=h:1;socks=k", "", "https://qzln.test/", "socks5://k:1080"},
        {"socks=k:9;http=h:1", "", "http://qzln.test/", "http://h:1"},
        // The first of a kind counts; an unusable one is passed over.
        {"http=a:1;http=b:2", "", "http://qzln.test/", "http://a:1"},
        {"https=https://tls.proxy:443;https=b:2", "", "https://qzln.test/", "http://b:2"},
        {"http=a:99999;http=b:2", "", "http://qzln.test/", "http://b:2"},
        {"http=:80", "", "http://qzln.test/", ""},
        // Entries that name their kind, logins and IPv6 proxies.
        {"http://p:8080/", "", "http://qzln.test/", "http://p:8080"},
        {"socks5://p", "", "http://qzln.test/", "socks5://p:1080"},
        {"https=socks://p:7", "", "https://qzln.test/", "socks5://p:7"},
        {"u:pw@p:3128", "", "http://qzln.test/", "http://u:pw@p:3128"},
        // Only what the engine can read: escapes kept, a stray "%" escaped, no user no login;
        // host names of letters, digits, "-", "." and "_".
        {"u:p%41%zz@p:3128", "", "http://qzln.test/", "http://u:p%41%25zz@p:3128"},
        {":pw@p:3128", "", "http://qzln.test/", "http://p:3128"},
        {"http=bad!host:1;http=good_host:2", "", "http://qzln.test/", "http://good_host:2"},
        {"[fe80::1%25eth0]:3128", "", "http://qzln.test/", ""},
        {"[::1]:8080", "<-loopback>", "http://qzln.test/", "http://[::1]:8080"},
        {"::1", "", "http://qzln.test/", "http://[::1]:80"},
        // Nothing to use.
        {"", "", "http://qzln.test/", ""},
        {"p:1", "", "ftp://qzln.test/", ""},
        {"p:1", "", "not an address", ""},
        // The bypass list applies to whichever entry was chosen.
        {"p:1", "*.qzln.test", "http://mp3.qzln.test/", ""},
        {"socks=k:9", "qzln.test", "https://qzln.test/", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.list) + " | " + c.bypass + " | " + c.address);
        EXPECT_EQ(platform::ProxyFromList(c.list, c.bypass, c.address), c.expected);
    }
}

struct BypassCase {
    const char* bypass;
    const char* address;
    bool direct;
};

TEST(BypassesProxy, MatchesHostsSchemesPortsAndTheSpecialEntries) {
    const BypassCase cases[] = {
        {"", "http://qzln.test/", false},
        // Host patterns: exact, wildcards, a leading dot, case.
        {"qzln.test", "http://QZLN.test/x", true},
        {"qzln.test", "http://mp3.qzln.test/x", false},
        {"*.qzln.test", "http://mp3.qzln.test/x", true},
        {"*.qzln.test", "http://qzln.test/x", false},
        {".qzln.test", "http://mp3.qzln.test/x", true},
        {"10.*", "http://10.1.2.3/", true},
        {"10.*", "http://110.1.2.3/", false},
        {"*qzln*", "http://www.qzln.com:8080/", true},
        {"foo;  *.bar , qzln.test", "http://qzln.test/", true},
        // Scheme and port when the entry gives them.
        {"https://qzln.test", "http://qzln.test/", false},
        {"https://qzln.test", "https://qzln.test/", true},
        {"qzln.test:8080", "http://qzln.test:8080/", true},
        {"qzln.test:8080", "http://qzln.test/", false},
        {"qzln.test:80", "http://qzln.test/", true},
        {"qzln.test:443", "https://qzln.test/a", true},
        // The host after a login in the address, and IPv6 hosts.
        {"qzln.test", "http://u:p@qzln.test/", true},
        {"evil.test", "http://evil.test@qzln.test/", false},
        {"[fe80::1]", "http://[FE80::1]:81/", true},
        {"fe80::*", "http://[fe80::1]/", true},
        // <local>: names without a dot, but not IP addresses.
        {"<local>", "http://intranet/", true},
        {"<LOCAL>", "http://intranet:8080/x", true},
        {"<local>", "http://qzln.test/", false},
        {"<local>", "http://[fe80::1]/", false},
        // Loopback goes direct unless the list says otherwise.
        {"", "http://127.0.0.1:18632/", true},
        {"", "http://localhost/", true},
        {"", "http://[::1]/", true},
        {"<-loopback>", "http://127.0.0.1:18632/", false},
        {"<-loopback>;127.0.0.1", "http://127.0.0.1:18632/", true},
        // An address that cannot be read is not bypassed (nothing is decided for it).
        {"*", "no scheme", false},
        {"*", "http://any.where/", true},
    };
    for (const BypassCase& c : cases) {
        SCOPED_TRACE(std::string(c.bypass) + " | " + c.address);
        EXPECT_EQ(platform::BypassesProxy(c.bypass, c.address), c.direct);
    }
}

}  // namespace
