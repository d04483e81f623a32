// The terminal program's pieces that need no server: the command line, the input list,
// the address kinds, JSON, the numbers and widths of the live line, the file names.
#include <gtest/gtest.h>

#include <map>

#include "cli/address_kind.h"
#include "cli/address_list.h"
#include "cli/format.h"
#include "cli/json.h"
#include "cli/no_proxy.h"
#include "cli/options.h"
#include "cli/proxy_choice.h"
#include "cli/utf8.h"
#include "download/file_name.h"
#include "platform/file_system.h"

namespace {

TEST(Options, ValuesAttachedOrSeparate) {
    cli::Options o;
    std::string error;
    ASSERT_EQ(cli::ParseOptions({"-j3", "-n", "16", "--exists=rename", "--media-host", "127.0.0.1:8080", "-d", "out",
                                 "-q", "--json", "-i", "-", "a", "--", "-b"},
                                &o, &error),
              cli::Parsed::kRun)
        << error;
    EXPECT_EQ(o.jobs, 3);
    EXPECT_EQ(o.connections, 16);
    EXPECT_TRUE(o.rename);
    EXPECT_EQ(o.mediaHost, "127.0.0.1:8080");
    EXPECT_EQ(o.folder, "out");
    EXPECT_TRUE(o.quiet && o.json);
    EXPECT_EQ(o.inputFiles, std::vector<std::string>{"-"});
    EXPECT_EQ(o.addresses, (std::vector<std::string>{"a", "-b"}));
}

TEST(Options, Refused) {
    const std::vector<std::vector<std::string>> cases = {
        {"-n", "17", "a"},
        {"-n", "x", "a"},
        {"-j", "0", "a"},
        {"-j", "-1", "a"},
        {"--exists", "", "a"},
        {"--media-host", "", "a"},
        {"--media-host", "h:0", "a"},
        {"--media-host", "h:99999", "a"},
        {"--media-host", "a b", "a"},
        {"-x", "a"},
        {"-q"},
        {"-d", "", "a"},
        {"--proxy", "ftp://h:21", "a"},
        {"--proxy", "http://u:secret@h:0", "a"},
        {"--noproxy", "a b/8", "a"},
        {"--noproxy", "10.0.0.0/33", "a"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        cli::Options o;
        std::string error;
        EXPECT_EQ(cli::ParseOptions(args, &o, &error), cli::Parsed::kUsageError);
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(error.find("secret"), std::string::npos);
    }
}

TEST(Options, Proxy) {
    cli::Options o;
    std::string error;
    ASSERT_EQ(cli::ParseOptions({"--proxy=", "--noproxy", "", "a"}, &o, &error), cli::Parsed::kRun) << error;
    EXPECT_EQ(o.proxy, "");
    EXPECT_EQ(o.noProxy, "");
    ASSERT_EQ(cli::ParseOptions({"--proxy", "socks5h://u:p@h:1", "a"}, &o, &error), cli::Parsed::kRun) << error;
    EXPECT_EQ(o.proxy, "socks5h://u:p@h:1");
    cli::Options none;
    ASSERT_EQ(cli::ParseOptions({"a"}, &none, &error), cli::Parsed::kRun);
    EXPECT_FALSE(none.proxy || none.noProxy);
}

TEST(NoProxy, Table) {
    struct Case {
        const char* list;
        const char* host;
        bool bypassed;
    };
    const Case cases[] = {
        {"example.com", "example.com", true},
        {"example.com", "EXAMPLE.com.", true},
        {"example.com", "mp3.example.com", true},
        {".example.com", "example.com", true},
        {"example.com", "badexample.com", false},
        {"example.com", "example.com.cn", false},
        {"mp3.example.com", "example.com", false},
        {"a.b, example.com ,c.d", "x.example.com", true},
        {"a.b example.com", "example.com", true},
        {"*", "anything", true},
        {"*", "127.0.0.1", true},
        {"*.example.com", "x.example.com", true},
        {"*.example.com", "example.com", true},
        {"127.0.0.1", "127.0.0.1", true},
        {"127.0.0.1", "127.0.0.2", false},
        {"10.0.0.0/8", "10.200.3.4", true},
        {"10.0.0.0/8", "11.0.0.1", false},
        {"0.0.0.0/0", "8.8.8.8", true},
        {"192.168.1.1/24", "192.168.1.77", true},
        {"10.0.0.0/8", "10.example.com", false},
        {"::1", "::1", true},
        {"[::1]", "::1", true},
        {"::1", "[::1]", true},
        {"::1", "127.0.0.1", false},
        {"", "example.com", false},
        {",,", "example.com", false},
        {"localhost", "localhost", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.list) + " / " + c.host);
        cli::NoProxyList list;
        ASSERT_TRUE(list.Parse(c.list));
        EXPECT_EQ(list.Bypasses(c.host), c.bypassed);
    }
    for (const char* bad :
         {"a/b", "10.0.0.0/", "10.0.0.0/40", "[::1", "[h]", "a\x01b", "a;b", ".", "1.2.3.4/x", "*x", "localhost,a/b"}) {
        SCOPED_TRACE(bad);
        cli::NoProxyList list;
        EXPECT_FALSE(list.Parse(bad));
        EXPECT_FALSE(list.Bypasses("localhost"));  // nothing of a list that cannot be read
    }
}

// Options over variables over the system's proxy; the no_proxy list over all of them.
TEST(ProxyChoice, WhereTheProxyComesFrom) {
    using Env = std::map<std::string, std::string>;
    struct Case {
        const char* name;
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
        cli::ProxyChoice choice;
        auto env = [&](const char* name) -> std::optional<std::string> {
            auto it = c.env.find(name);
            return it == c.env.end() ? std::nullopt : std::optional<std::string>(it->second);
        };
        choice.Setup(
            c.proxy, c.noProxy, env, [](const std::string&) { return std::string("http://sys:8080"); }, &warnings);
        EXPECT_EQ(choice.For(c.address), c.expected);
    }
}

TEST(ProxyChoice, UnreadableVariablesNamedNeverShown) {
    std::vector<std::string> warnings;
    cli::ProxyChoice choice;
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
    EXPECT_EQ(warnings[0].rfind("http_proxy ", 0), 0u);
    EXPECT_EQ(warnings[1].rfind("ALL_PROXY ", 0), 0u);
    EXPECT_EQ(warnings[2].rfind("NO_PROXY ", 0), 0u);
    for (const std::string& w : warnings)
        EXPECT_EQ(w.find("secret"), std::string::npos) << w;
    EXPECT_EQ(choice.For("http://h/x.mp3"), "");
}

TEST(AddressList, SkipsMarkCommentsAndBlankLines) {
    EXPECT_EQ(
        cli::AddressesFromText("\xEF\xBB\xBFhttp://a/1\r\n\r\n  # not this\n#nor this\n \t\nhttp://a/2  \nhttp://a/3"),
        (std::vector<std::string>{"http://a/1", "http://a/2", "http://a/3"}));
    EXPECT_TRUE(cli::AddressesFromText("").empty());
}

TEST(AddressKind, DirectAudio) {
    const struct {
        const char* address;
        bool direct;
    } cases[] = {
        {"http://h/a.mp3", true},          {"http://h/dir/A.MP3?x=1#t", true},
        {"http://h/play/1.html", false},   {"http://h/?f=a.mp3", false},
        {"http://h.mp3", false},           {"h/a.mp3", false},
        {"https://h:81/a.mp3#frag", true}, {"http://h/.mp3", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(cli::IsDirectAudioAddress(c.address), c.direct);
    }
    EXPECT_EQ(cli::WithoutQuery("http://h/a.mp3?x=1#y"), "http://h/a.mp3");
}

TEST(FileName, AfterTheLastSeparatorAndNeverOutOfTheFolder) {
    const struct {
        const char* address;
        const char* name;
    } cases[] = {
        {"http://h/mp3/123.mp3", "123.mp3"},
        {"http://h/mp3/a\\b.mp3", "b.mp3"},
        {"http://h/mp3/a\x81\\.mp3", "a\x81\\.mp3"},  // 0x5C as the second byte of a character
        {"http://h/mp3/", ""},
        {"http://h/mp3/..", ""},
        {"http://h/mp3/.", ""},
        {"http://h/mp3/c:x.mp3", ""},
        {"x.mp3", "x.mp3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(FileNameOf(c.address), c.name);
    }
}

TEST(FileName, SystemNamesShowInUtf8AndStayOneName) {
    std::string name;
    ASSERT_TRUE(platform::FileNameForSystem("\xD6\xD0\xCE\xC4.mp3", &name));
    EXPECT_EQ(platform::PathForDisplay(name), "\xE4\xB8\xAD\xE6\x96\x87.mp3");  // 中文
    // A lead byte before "/" hides it from the name rule; decoded, the name must not split.
    if (platform::FileNameForSystem("\x81/x.mp3", &name)) {
        EXPECT_EQ(platform::PathForDisplay(name).find('/'), std::string::npos) << name;
    }
    EXPECT_FALSE(platform::FileNameForSystem("", &name));
}

TEST(Json, EscapesAndRepairs) {
    EXPECT_EQ(cli::JsonString("a\"b\\c\n\x01"), "\"a\\\"b\\\\c\\u000a\\u0001\"");
    EXPECT_EQ(cli::JsonString("\xE4\xB8\xAD"), "\"\xE4\xB8\xAD\"");
    EXPECT_EQ(cli::JsonString("x\xD6\xD0y"), "\"x\xEF\xBF\xBD\xEF\xBF\xBDy\"");  // not UTF-8
    cli::JsonObject o;
    o.Add("s", std::string("v")).Add("n", int64_t{42}).Add("d", 1.5);
    EXPECT_EQ(o.Text(), "{\"s\":\"v\",\"n\":42,\"d\":1.500}");
}

TEST(Format, NumbersOfTheLiveLine) {
    EXPECT_EQ(cli::FormatBytes(0), "0 B");
    EXPECT_EQ(cli::FormatBytes(1023), "1023 B");
    EXPECT_EQ(cli::FormatBytes(1536), "1.50 KiB");
    EXPECT_EQ(cli::FormatBytes(600000), "586 KiB");
    EXPECT_EQ(cli::FormatBytes(3565158), "3.40 MiB");
    EXPECT_EQ(cli::FormatDuration(7), "0:07");
    EXPECT_EQ(cli::FormatDuration(3723), "1:02:03");
    EXPECT_EQ(cli::FormatDuration(-1), "--:--");
    EXPECT_EQ(cli::FormatBar(1, 4, 8), "[##......]");
    EXPECT_EQ(cli::FormatBar(5, 4, 4), "[####]");
    EXPECT_EQ(cli::FormatBar(5, -1, 4), "[....]");
}

TEST(Format, LiveLineFitsTheTerminal) {
    const std::string wideName = "\xE4\xB8\xAD\xE6\x96\x87\xE6\xAD\x8C\xE6\x9B\xB2.mp3";  // 中文歌曲.mp3, 12 columns
    EXPECT_EQ(cli::DisplayWidth(wideName), 12);
    for (int columns : {20, 60, 79, 200}) {
        SCOPED_TRACE(columns);
        std::string line = cli::LiveLine(wideName, 512 * 1024, 1024 * 1024, 100 * 1024, columns);
        EXPECT_LE(cli::DisplayWidth(line), columns);
        if (columns > 20) {
            EXPECT_NE(line.find("512 KiB/1.00 MiB 50% 100 KiB/s 0:05 left"), std::string::npos) << line;
        }
    }
    EXPECT_EQ(cli::FitWidth(wideName, 5), "\xE4\xB8\xAD\xE6\x96\x87");  // never half a character
}

}  // namespace
