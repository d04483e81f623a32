// The catalogue: the language a locale gives, the translated reasons, -h and the summary.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "cli/completion.h"
#include "cli/help.h"
#include "cli/messages.h"
#include "cli/summary.h"
#include "text/utf8.h"

namespace {

using cli::Language;

class Chinese : public testing::Test {
  protected:
    // The language is global state that every test shares, so each Chinese test sets English back
    // in TearDown.
    void SetUp() override { cli::SetLanguage(Language::kChinese); }
    void TearDown() override { cli::SetLanguage(Language::kEnglish); }
};

TEST(Messages, LanguageOfLocale) {
    // A locale gives Chinese when it starts with zh in any case, followed by the end or by _, -, .
    // or @. The cases "zhx" and "zu_ZA" show that only the whole zh prefix counts.
    const std::pair<const char*, Language> cases[] = {
        {"zh_CN.UTF-8", Language::kChinese}, {"zh_CN.GB18030", Language::kChinese}, {"zh", Language::kChinese},
        {"zh-CN", Language::kChinese},       {"zh_TW.UTF-8", Language::kChinese},   {"ZH_cn", Language::kChinese},
        {"zh@pinyin", Language::kChinese},   {"C", Language::kEnglish},             {"POSIX", Language::kEnglish},
        {"C.UTF-8", Language::kEnglish},     {"", Language::kEnglish},              {"en_US.UTF-8", Language::kEnglish},
        {"zu_ZA", Language::kEnglish},       {"zhx", Language::kEnglish},
    };
    for (const auto& [locale, language] : cases) {
        SCOPED_TRACE(locale);
        EXPECT_EQ(cli::LanguageOfLocale(locale), language);
    }
}

// A translation that dropped or renumbered a "{N}" would lose a name or a number.
TEST(Messages, BothLanguagesTakeTheSameArguments) {
    // Matches the placeholders {1} to {9}.
    const std::regex hole("\\{[1-9]\\}");
    auto holes = [&](const std::string& text) {
        // A multiset, so a placeholder used twice in one language must also be used twice in the
        // other.
        std::multiset<std::string> found;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), hole); it != std::sregex_iterator(); ++it)
            found.insert(it->str());
        return found;
    };
    // Goes through every message id below kCount.
    for (int i = 0; i < static_cast<int>(cli::Msg::kCount); ++i) {
        SCOPED_TRACE(i);
        const auto id = static_cast<cli::Msg>(i);
        const std::string en = cli::TextIn(Language::kEnglish, id), zh = cli::TextIn(Language::kChinese, id);
        EXPECT_EQ(holes(en), holes(zh));
        // The Chinese text must come back unchanged from ValidUtf8, so it holds no broken UTF-8.
        EXPECT_EQ(ValidUtf8(zh), zh);
        // A message that is empty in one language must be empty in the other.
        EXPECT_EQ(en.empty(), zh.empty());
    }
}

TEST_F(Chinese, ReasonsOfTheDownloadLayer) {
    // Each pair is an English reason and the Chinese form expected for it. Known phrases nest, so
    // a prefix, a proxy clause and an inner reason are each translated, while addresses and names
    // stay as given.
    const std::pair<const char*, const char*> cases[] = {
        {"audio download failed: HTTP 503", "音频下载失败：HTTP 503"},
        {"audio download failed: timed out", "音频下载失败：超时"},
        {"host not found: nosuch.example", "找不到主机：nosuch.example"},
        {"page could not be fetched: Couldn't connect to server", "播放页获取失败：无法连接服务器"},
        {"audio download failed through the proxy socks5://127.0.0.1:1080: the proxy socks5://127.0.0.1:1080 "
         "refused the connection (SOCKS5 reply 2: not allowed by its rules)",
         "经代理 socks5://127.0.0.1:1080 下载音频失败：代理 socks5://127.0.0.1:1080 拒绝了连接（SOCKS5 回复 2：其规则"
         "不允许）"},
        {"page could not be fetched through the proxy http://p:8080: the proxy refused the user name and password "
         "(HTTP 407)",
         "经代理 http://p:8080 获取播放页失败：代理拒绝了用户名和密码（HTTP 407）"},
        {"audio download failed: the proxy http://p:3128 wants a user name and password",
         "音频下载失败：代理 http://p:3128 要求提供用户名和密码"},
        {"the resume record is for another address", "续传记录属于另一个地址"},
        {"http_proxy is not a proxy address (http://, socks5:// or socks5h://) and is not used",
         "http_proxy 不是代理地址（应为 http://、socks5:// 或 socks5h://），没有采用"},
        {"歌.mp3 appeared meanwhile and was left alone", "下载期间出现了 歌.mp3，没有动它"},
        {"the address's port is out of range (1 to 65535)", "地址里的端口超出范围（1 到 65535）"},
        {"the page's track identifier holds control characters", "播放页上的曲目编号含有控制字符"},
        {"the file name in the audio address holds control characters", "音频地址里的文件名含有控制字符"},
        // What it does not know stays as it is, inside a known phrase too.
        {"something new", "something new"},
        {"audio download failed: something new", "音频下载失败：something new"},
        {"", ""},
    };
    for (const auto& [english, chinese] : cases) {
        SCOPED_TRACE(english);
        EXPECT_EQ(cli::Reason(english), chinese);
    }
    // In English, Reason returns its input unchanged.
    cli::SetLanguage(Language::kEnglish);
    EXPECT_EQ(cli::Reason("audio download failed: timed out"), "audio download failed: timed out");
}

// What fills a message comes from outside: escaped in either language, whatever the message.
TEST(Messages, ArgumentsAreEscapedTheTextsAreNot) {
    for (Language language : {Language::kEnglish, Language::kChinese}) {
        SCOPED_TRACE(static_cast<int>(language));
        // The arguments hold an escape sequence, a newline followed by U+202E, and an empty value.
        const std::string fail = cli::TextIn(language, cli::Msg::kLineFail, {"a\x1b[2Jb", "x\ny\xE2\x80\xAE", ""});
        EXPECT_EQ(fail, cli::TextIn(language, cli::Msg::kLineFail, {"a\\x1B[2Jb", "x\\x0Ay\\u202E", ""}));
        EXPECT_EQ(fail.back(), '\n');
        // The only newline is the message's own last byte, so a newline inside an argument cannot
        // split the line.
        EXPECT_EQ(fail.find('\n'), fail.size() - 1);
        // An option's value echoed in a usage error, inside another message.
        const std::string usage = cli::TextIn(language, cli::Msg::kUsageError,
                                              {cli::TextIn(language, cli::Msg::kBadJobs, {"-j", "\x1b[31m9"})});
        // The inner message's escape reaches the outer one only as text, never as the raw ESC
        // byte, and it is not escaped a second time.
        EXPECT_EQ(usage.find('\x1b'), std::string::npos) << usage;
        EXPECT_NE(usage.find("\\x1B[31m9"), std::string::npos) << usage;
    }
}

// At width 8 "中文句子" would fit, but the "，" would then open the next line, so "子" moves down with
// it. At width 6, "一二（" would end on "（", so the line is cut before the bracket.
TEST(Messages, WrapKeepsWordsAndClosingMarks) {
    // At width 9, "one two" takes 7 columns and adding " three" would make 13, so three starts a
    // new line.
    EXPECT_EQ(cli::WrapText("one two three four", 9), (std::vector<std::string>{"one two", "three", "four"}));
    // A word longer than the width stays whole on a line of its own.
    EXPECT_EQ(cli::WrapText("averyveryverylongword x", 5), (std::vector<std::string>{"averyveryverylongword", "x"}));
    // "，" never starts a line: it stays with the character before it.
    EXPECT_EQ(cli::WrapText("中文句子，标点", 8), (std::vector<std::string>{"中文句", "子，标点"}));
    // "（" never ends one.
    EXPECT_EQ(cli::WrapText("一二（括号）", 6), (std::vector<std::string>{"一二", "（括", "号）"}));
}

TEST(Messages, HelpInBothLanguagesFitsAndNamesEveryOption) {
    for (Language language : {Language::kEnglish, Language::kChinese}) {
        cli::SetLanguage(language);
        const std::string help = cli::HelpText();
        size_t pos = 0;
        // Splits the help at each newline; a last line with no newline after it is not checked.
        for (size_t end; (end = help.find('\n', pos)) != std::string::npos; pos = end + 1) {
            const std::string line = help.substr(pos, end - pos);
            // DisplayWidth counts display columns, so each wide Chinese character counts as two
            // toward the limit of 79.
            EXPECT_LE(DisplayWidth(line), 79) << line;
        }
        for (const char* option : {"--input-file", "--dir", "--output", "--jobs", "--max-connection-per-server",
                                   "--config", "--no-config", "--directory-prefix", "--max-concurrent-downloads"})
            EXPECT_NE(help.find(option), std::string::npos) << option;
        EXPECT_EQ(help.find("--completion"), std::string::npos);  // hidden
    }
    // The loop ended with Chinese set, so this checks for the Chinese heading before switching
    // back to English.
    EXPECT_NE(cli::HelpText().find("选项："), std::string::npos);
    cli::SetLanguage(Language::kEnglish);
    EXPECT_NE(cli::HelpText().find("Options:"), std::string::npos);
}

// Builds a JobResult with just the fields the tally reads.
job::JobResult Result(job::Outcome outcome, const char* address, int64_t bytes, int64_t resumed, const char* reason) {
    job::JobResult r;
    r.outcome = outcome;
    r.address = address;
    r.bytes = bytes;
    r.resumedBytes = resumed;
    r.reason = reason;
    return r;
}

TEST(Summary, CountsBytesTimeAndFailures) {
    cli::RunTally tally;
    tally.Add(Result(job::Outcome::kComplete, "http://h/1.mp3", 3 * 1048576, 0, ""));
    tally.Add(Result(job::Outcome::kComplete, "http://h/2.mp3", 2 * 1048576, 1048576, ""));  // 1 MiB from before
    tally.Add(Result(job::Outcome::kSkipped, "http://h/3.mp3", 5000, 0, "exists"));
    tally.Add(Result(job::Outcome::kFailed, "http://u:***@h/4.mp3", 0, 0, "audio download failed: HTTP 503"));
    // A single failed result is enough for anyFailed.
    EXPECT_TRUE(tally.anyFailed());
    // Downloaded bytes are 3 MiB plus 2 MiB minus the 1 MiB resumed, which is 4 MiB. The skipped
    // file's 5000 bytes do not count. Over 2.0 s that is 2.00 MiB/s, and the masked address is
    // printed as given.
    EXPECT_EQ(tally.Text(2.0),
              "Summary: 2 complete, 1 skipped, 1 failed; 4.00 MiB in 0:02, 2.00 MiB/s\n"
              "Failed:\n"
              "  http://u:***@h/4.mp3: audio download failed: HTTP 503\n");
    // The same tally in Chinese, from the same counts.
    cli::SetLanguage(Language::kChinese);
    EXPECT_EQ(tally.Text(2.0),
              "汇总：完成 2 个，跳过 1 个，失败 1 个；共下载 4.00 MiB，用时 0:02，平均 2.00 MiB/s\n"
              "下载失败的地址：\n"
              "  http://u:***@h/4.mp3：音频下载失败：HTTP 503\n");
    cli::SetLanguage(Language::kEnglish);

    // A list line of stray bytes: escaped in the summary of either language, the catalogue's
    // own line ends kept.
    cli::RunTally stray;
    // Raw bytes and an escape sequence in the address, as a line of a list might hold.
    stray.Add(Result(job::Outcome::kFailed, "\xff\xfe\x01garbage\x1b[31mred", 0, 0,
                     "page could not be fetched: not an http or https address"));
    // How those bytes look after escaping: each one as \x followed by two uppercase hex digits.
    const std::string shown = "\\xFF\\xFE\\x01garbage\\x1B[31mred";
    // Nothing was downloaded, so the total is 0 B over 1 s.
    EXPECT_EQ(stray.Text(1.0),
              "Summary: 0 complete, 0 skipped, 1 failed; 0 B in 0:01, 0 B/s\n"
              "Failed:\n"
              "  " +
                  shown + ": page could not be fetched: not an http or https address\n");
    cli::SetLanguage(Language::kChinese);
    // The Chinese summary escapes the address in the same way.
    EXPECT_NE(stray.Text(1.0).find("  " + shown + "：播放页获取失败：不是 http 或 https 地址\n"), std::string::npos);
    cli::SetLanguage(Language::kEnglish);

    cli::RunTally clean;
    clean.Add(Result(job::Outcome::kSkipped, "http://h/3.mp3", 5000, 0, "exists"));
    EXPECT_FALSE(clean.anyFailed());
    // With no failure the Failed section is left out, and an elapsed time of 0 still gives 0 B/s.
    EXPECT_EQ(clean.Text(0), "Summary: 0 complete, 1 skipped, 0 failed; 0 B in 0:00, 0 B/s\n");
}

TEST(Completion, ShortDescriptions) {
    // A trailing default in brackets is dropped.
    EXPECT_EQ(cli::ShortDescription("files at once, 1 to 16 (default 1)"), "files at once, 1 to 16");
    EXPECT_EQ(cli::ShortDescription("read no config file"), "read no config file");
    // Everything from a semicolon on is dropped.
    EXPECT_EQ(cli::ShortDescription("a; b"), "a");
    // A long description is cut after a whole word and ends in "...".
    EXPECT_EQ(cli::ShortDescription(std::string(30, 'a') + " " + std::string(30, 'b') + " c"),
              std::string(30, 'a') + "...");
    // The same rule applies with full-width brackets in Chinese.
    EXPECT_EQ(cli::ShortDescription("同时下载几个文件，1 到 16（默认 1）"), "同时下载几个文件，1 到 16");
}

}  // namespace
