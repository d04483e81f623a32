// The option table read from the command line and from a config file.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "cli/config_file.h"
#include "cli/messages.h"
#include "cli/option_table.h"
#include "cli/options.h"

namespace {

// Every spelling of an option reaches the same field, value attached or separate.
TEST(OptionTable, EverySpellingAndForm) {
    struct Case {
        std::vector<std::string> args;
        int jobs, connections;
        std::string folder, output;
    };
    // Fields a case does not set keep their defaults: 1 job, 5 connections, folder "." and no
    // output name.
    const Case cases[] = {
        {{"-j3", "a"}, 3, 5, ".", ""},
        {{"-j", "3", "a"}, 3, 5, ".", ""},
        {{"--jobs=3", "a"}, 3, 5, ".", ""},
        {{"--jobs", "3", "a"}, 3, 5, ".", ""},
        {{"--max-concurrent-downloads=2", "a"}, 2, 5, ".", ""},
        {{"-n16", "a"}, 1, 16, ".", ""},
        {{"--connections", "7", "a"}, 1, 7, ".", ""},
        {{"--max-connection-per-server=8", "a"}, 1, 8, ".", ""},
        {{"-dout", "a"}, 1, 5, "out", ""},
        {{"--dir", "out", "a"}, 1, 5, "out", ""},
        {{"--directory-prefix=out", "a"}, 1, 5, "out", ""},
        {{"-o", "x.mp3", "a"}, 1, 5, ".", "x.mp3"},
        {{"--output-document=x.mp3", "a"}, 1, 5, ".", "x.mp3"},
        {{"--jobs=2", "--jobs=4", "a"}, 4, 5, ".", ""},  // the last one stands
        {{"-j", "16", "a"}, 16, 5, ".", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        cli::Options o;
        std::string error;
        // ASSERT stops the case on a parse failure and prints the message.
        ASSERT_EQ(cli::ParseOptions(c.args, &o, &error), cli::Parsed::kRun) << error;
        EXPECT_EQ(o.jobs, c.jobs);
        EXPECT_EQ(o.connections, c.connections);
        EXPECT_EQ(o.folder, c.folder);
        EXPECT_EQ(o.output, c.output);
        // Each case ends with the single address "a", which no option swallows.
        EXPECT_EQ(o.addresses, std::vector<std::string>{"a"});
    }
}

TEST(OptionTable, FlagsAndEndings) {
    // One Options object is reused by every ParseOptions call in this test.
    cli::Options o;
    std::string error;
    ASSERT_EQ(cli::ParseOptions({"--quiet", "--input-file", "list", "--cacert=ca.pem", "--no-proxy=h", "--no-config",
                                 "--config", "c.conf", "a"},
                                &o, &error),
              cli::Parsed::kRun)
        << error;
    // Both flags are set by their bare names, and --no-config and --config may appear together.
    EXPECT_TRUE(o.quiet && o.noConfig);
    EXPECT_EQ(o.inputFiles, std::vector<std::string>{"list"});
    EXPECT_EQ(o.caFile, "ca.pem");
    EXPECT_EQ(o.noProxy, "h");
    EXPECT_EQ(o.configFile, "c.conf");
    // -h, --version and --completion end the parse, whatever follows.
    EXPECT_EQ(cli::ParseOptions({"--version", "--bad"}, &o, &error), cli::Parsed::kVersion);
    EXPECT_EQ(cli::ParseOptions({"-V"}, &o, &error), cli::Parsed::kVersion);
    EXPECT_EQ(cli::ParseOptions({"--help"}, &o, &error), cli::Parsed::kHelp);
    // --completion takes the shell name as its value.
    EXPECT_EQ(cli::ParseOptions({"--completion", "fish"}, &o, &error), cli::Parsed::kCompletion);
    EXPECT_EQ(o.completionShell, "fish");
    // Each case is a usage error: a flag given a value, an option missing its value, an
    // unsupported shell, an empty output name, and an unknown option.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--quiet=yes", "a"},
                                                {"--jobs"},
                                                {"--completion", "tcsh"},
                                                {"--output", "", "a"},
                                                {"--unknown", "a"}}) {
        SCOPED_TRACE(testing::PrintToString(args));
        EXPECT_EQ(cli::ParseOptions(args, &o, &error), cli::Parsed::kUsageError);
    }
}

// No two rows share a spelling, and every row that takes a value names it for -h.
TEST(OptionTable, SpellingsAreUnique) {
    // One set holds long names, short letters and aliases, so a clash between any two of them is
    // caught.
    std::set<std::string> seen;
    for (const cli::OptionRow& row : cli::OptionTable()) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(seen.insert(row.name).second);
        if (row.shortName) {
            EXPECT_TRUE(seen.insert(std::string(1, row.shortName)).second);
        }
        // The aliases are one string, separated by spaces.
        std::istringstream aliases(row.aliases);
        for (std::string alias; aliases >> alias;)
            EXPECT_TRUE(seen.insert(alias).second) << alias;
        // A flag names no value, and every other kind names one, so that -h can print it.
        EXPECT_EQ(row.kind == cli::ValueKind::kFlag, *row.valueName == '\0');
    }
}

TEST(OptionTable, OutputPath) {
    struct Case {
        const char *output, *folder, *outFolder, *name;
    };
    // A relative output is joined to the folder, and an absolute one, including a drive path with
    // backslashes, ignores it. "/x.mp3" keeps "/" as its folder, and a trailing slash leaves the
    // name empty.
    const Case cases[] = {
        {"x.mp3", ".", ".", "x.mp3"},
        {"x.mp3", "music", "music", "x.mp3"},
        {"sub/x.mp3", ".", "sub", "x.mp3"},
        {"sub/x.mp3", "music", "music/sub", "x.mp3"},
        {"/abs/x.mp3", "music", "/abs", "x.mp3"},
        {"/x.mp3", ".", "/", "x.mp3"},
        {"C:\\Music\\x.mp3", "d", "C:\\Music", "x.mp3"},
        {"sub/", ".", "sub", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        std::string folder, name;
        // Fills folder and name from the output and the -d folder.
        cli::SplitOutputPath(c.output, c.folder, &folder, &name);
        EXPECT_EQ(folder, c.outFolder);
        EXPECT_EQ(name, c.name);
    }
}

TEST(ConfigFile, GoodFileThenTheCommandLineOverIt) {
    // The text mixes leading bytes, CRLF ends, a comment, a blank line, spaces around = and around
    // a line, a leading --, an empty quoted value, a bare name, false and yes values, and a last
    // line with no newline.
    const std::string text =
        "\xEF\xBB\xBF# my settings\r\n"
        "dir = /music/\xE6\x88\x91\xE7\x9A\x84\r\n"  // 我的
        "\r\n"
        "  jobs=4  \n"
        "connections = 8\n"
        "--exists = rename\n"
        "proxy = \"\"\n"
        "quiet\n"
        "json = false\n"
        "input-file = from-config.txt\n"
        "no-continue = yes";
    cli::Options o;
    std::string error;
    // The file name is given for error messages only.
    ASSERT_TRUE(cli::ApplyConfigText(text, "q.conf", &o, &error)) << error;
    EXPECT_EQ(o.folder, "/music/\xE6\x88\x91\xE7\x9A\x84");
    EXPECT_EQ(o.jobs, 4);
    EXPECT_EQ(o.connections, 8);
    EXPECT_TRUE(o.rename && o.quiet && o.noContinue);
    EXPECT_FALSE(o.json);
    // The quoted "" gives an empty proxy.
    EXPECT_EQ(o.proxy, "");

    // The command line is parsed into the same Options after the file, so its values replace the
    // file's.
    ASSERT_EQ(cli::ParseOptions({"-j", "2", "-i", "list.txt", "a"}, &o, &error), cli::Parsed::kRun) << error;
    EXPECT_EQ(o.jobs, 2);
    // connections is not on the command line, so the file's 8 remains.
    EXPECT_EQ(o.connections, 8);
    EXPECT_EQ(o.inputFiles, std::vector<std::string>{"list.txt"});  // in place of the config file's
}

TEST(ConfigFile, BadLineNamesFileAndLine) {
    cli::SetLanguage(cli::Language::kEnglish);
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"jobs = 4\nconnectoins = 3\n", "q.conf:2: unknown option connectoins"},
        {"\xEF\xBB\xBF# c\njobs = 17\n", "q.conf:2: jobs takes a number of files at once from 1 to 16, not \"17\""},
        {"jobs\n", "q.conf:1: option jobs needs a value"},
        {"quiet = maybe\n", "q.conf:1: quiet takes true or false, not \"maybe\""},
        {"output = x.mp3\n", "q.conf:1: output cannot be set in a config file"},
        {"no-config\n", "q.conf:1: no-config cannot be set in a config file"},
        {"\r\n= 3\n", "q.conf:2: a line is NAME = VALUE, a NAME alone or a # comment"},
        {"dir d\n", "q.conf:1: a line is NAME = VALUE, a NAME alone or a # comment"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        cli::Options o;
        std::string error;
        EXPECT_FALSE(cli::ApplyConfigText(c.text, "q.conf", &o, &error));
        EXPECT_EQ(error, c.error);
    }
    // The same error in Chinese, with the file and line in the Chinese word order.
    cli::SetLanguage(cli::Language::kChinese);
    cli::Options o;
    std::string error;
    EXPECT_FALSE(cli::ApplyConfigText("jobs = 4\nconnectoins = 3\n", "q.conf", &o, &error));
    EXPECT_EQ(error, "q.conf \xE7\xAC\xAC 2 \xE8\xA1\x8C\xEF\xBC\x9A\xE6\xB2\xA1\xE6\x9C\x89 connectoins "
                     "\xE8\xBF\x99\xE4\xB8\xAA\xE9\x80\x89\xE9\xA1\xB9");  // q.conf 第 2 行：没有 connectoins 这个选项
    // Puts the shared language back to English.
    cli::SetLanguage(cli::Language::kEnglish);
}

}  // namespace
