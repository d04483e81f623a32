// Where each address's proxy comes from.
#include "job/proxy_choice.h"

#include <gtest/gtest.h>

#include <map>

namespace {

TEST(ProxyChoice, WhereTheProxyComesFrom) {
    using Env = std::map<std::string, std::string>;
    struct Case {
        const char* name;
        // An unset optional means the option was not given. This differs from an empty string:
        // --proxy "" turns proxies off.
        std::optional<std::string> proxy, noProxy;
        Env env;
        std::string address, expected;
    };
    const std::string h = "http://mp3.qzln.com/mp3/1.mp3", s = "https://mp3.qzln.com/mp3/1.mp3";
    const Case cases[] = {
        {"nothing: the system's", {}, {}, {}, h, "http://sys:8080"},
        {"http_proxy for http", {}, {}, {{"http_proxy", "http://p:1"}}, h, "http://p:1"},
        {"HTTP_PROXY is not read", {}, {}, {{"HTTP_PROXY", "http://p:1"}}, h, "http://sys:8080"},
        {"http_proxy not for https",
         {},
         {},
         {{"http_proxy", "http://p:1"}, {"all_proxy", "socks5://a:2"}},
         s,
         "socks5://a:2"},
        {"https_proxy", {}, {}, {{"https_proxy", "http://p:1"}, {"HTTPS_PROXY", "http://q:1"}}, s, "http://p:1"},
        {"HTTPS_PROXY", {}, {}, {{"HTTPS_PROXY", "http://q:1"}}, s, "http://q:1"},
        {"ALL_PROXY", {}, {}, {{"ALL_PROXY", "socks5h://a:2"}}, h, "socks5h://a:2"},
        {"an empty variable is unset", {}, {}, {{"http_proxy", ""}, {"all_proxy", "socks5://a:2"}}, h, "socks5://a:2"},
        {"unreadable: the next one",
         {},
         {},
         {{"https_proxy", "ftp://x"}, {"HTTPS_PROXY", "http://q:1"}},
         s,
         "http://q:1"},
        {"--proxy over the variables", "socks5://o:3", {}, {{"http_proxy", "http://p:1"}}, h, "socks5://o:3"},
        {"--proxy \"\": none at all", "", {}, {{"http_proxy", "http://p:1"}}, h, ""},
        {"no_proxy", {}, {}, {{"http_proxy", "http://p:1"}, {"no_proxy", "qzln.com"}}, h, ""},
        {"NO_PROXY", {}, {}, {{"http_proxy", "http://p:1"}, {"NO_PROXY", "qzln.com"}}, h, ""},
        {"no_proxy applies to --proxy", "http://o:3", {}, {{"no_proxy", "*"}}, h, ""},
        {"no_proxy applies to the system's", {}, {}, {{"no_proxy", "mp3.qzln.com"}}, h, ""},
        {"--noproxy over no_proxy",
         {},
         "other.com",
         {{"http_proxy", "http://p:1"}, {"no_proxy", "*"}},
         h,
         "http://p:1"},
        {"unreadable no_proxy is not used",
         {},
         {},
         {{"http_proxy", "http://p:1"}, {"no_proxy", "a/b"}},
         h,
         "http://p:1"},
        {"not http", {}, {}, {{"all_proxy", "http://p:1"}}, "ftp://mp3.qzln.com/x", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> warnings;
        job::ProxyChoice choice;
        // Reads only the case's map, so nothing from the real environment reaches the test.
        auto env = [&](const char* name) -> std::optional<std::string> {
            auto it = c.env.find(name);
            return it == c.env.end() ? std::nullopt : std::optional<std::string>(it->second);
        };
        // Setup comes before For, so the proxy for every address is chosen from what Setup read
        // once.
        choice.Setup(
            c.proxy, c.noProxy, env, [](const std::string&) { return std::string("http://sys:8080"); }, &warnings);
        EXPECT_EQ(choice.For(c.address), c.expected);
    }
}

// Each unreadable variable gives one warning, in the order http_proxy, ALL_PROXY, NO_PROXY. The
// warning names the variable but never shows its value, so a password in the value stays out of
// the output.
TEST(ProxyChoice, UnreadableVariablesNamedNeverShown) {
    std::vector<std::string> warnings;
    job::ProxyChoice choice;
    const std::map<std::string, std::string> env = {
        {"http_proxy", "http://user:secret@h:0"}, {"ALL_PROXY", "gopher://secret"}, {"NO_PROXY", "secret/x"}};
    choice.Setup(
        std::nullopt, std::nullopt,
        [&](const char* name) -> std::optional<std::string> {
            auto it = env.find(name);
            return it == env.end() ? std::nullopt : std::optional<std::string>(it->second);
        },
        nullptr, &warnings);
    ASSERT_EQ(warnings.size(), 3u);
    // rfind with position 0 only matches at the start, so each warning must begin with its
    // variable's name and a space.
    EXPECT_EQ(warnings[0].rfind("http_proxy ", 0), 0u);
    EXPECT_EQ(warnings[1].rfind("ALL_PROXY ", 0), 0u);
    EXPECT_EQ(warnings[2].rfind("NO_PROXY ", 0), 0u);
    for (const std::string& w : warnings)
        EXPECT_EQ(w.find("secret"), std::string::npos) << w;
    // Both proxy variables were refused and no system lookup exists, so the address goes direct.
    EXPECT_EQ(choice.For("http://h/x.mp3"), "");
}

}  // namespace
