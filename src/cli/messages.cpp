#include "cli/messages.h"

#include <atomic>

#include "cli/message_table.h"
#include "text/shown_text.h"

namespace cli {
namespace {

std::atomic<Language> chosen{Language::kEnglish};

constexpr MessageText kTexts[] = {
    {Msg::kUsageError, "qzln-get: {1}\nTry 'qzln-get --help' for more information.\n",
     "qzln-get：{1}\n用法请看 qzln-get --help。\n"},
    {Msg::kUnknownOption, "unknown option {1}", "没有 {1} 这个选项"},
    {Msg::kNeedsValue, "option {1} needs a value", "选项 {1} 后面要跟一个值"},
    {Msg::kTakesNoValue, "option {1} takes no value", "选项 {1} 不带值"},
    {Msg::kNoAddress, "no address given", "没有给出要下载的地址"},
    {Msg::kNeedsFolder, "{1} needs a folder", "{1} 后面要跟一个文件夹"},
    {Msg::kNeedsFile, "{1} needs a file", "{1} 后面要跟一个文件"},
    {Msg::kBadConnections, "{1} takes a number of connections from 1 to 16, not \"{2}\"",
     "{1} 的连接数须在 1 到 16 之间，“{2}”不行"},
    {Msg::kBadJobs, "{1} takes a number of files at once from 1 to 16, not \"{2}\"",
     "{1} 的同时下载数须在 1 到 16 之间，“{2}”不行"},
    {Msg::kBadExists, "{1} takes skip or rename, not \"{2}\"", "{1} 只能是 skip 或 rename，“{2}”不行"},
    {Msg::kBadProxy, "{1} takes http://, socks5:// or socks5h:// [USER:PASSWORD@]HOST[:PORT], or \"\" for none",
     "{1} 的格式是 http://、socks5:// 或 socks5h:// 加 [用户名:密码@]主机[:端口]，写 \"\" 表示不用代理"},
    {Msg::kBadNoProxy, "{1} takes host names, addresses and \"*\", separated by commas, not \"{2}\"",
     "{1} 应是用逗号隔开的主机名、地址或“*”，“{2}”不行"},
    {Msg::kBadMediaHost, "{1} takes HOST or HOST:PORT, not \"{2}\"", "{1} 的格式是 主机 或 主机:端口，“{2}”不行"},
    {Msg::kBadRetry, "{1} takes a number of retries from 0 to 999, not \"{2}\"",
     "{1} 的重试次数须在 0 到 999 之间，“{2}”不行"},
    {Msg::kBadMaxWait, "{1} takes whole seconds from 0 to 86400, not \"{2}\"",
     "{1} 须是 0 到 86400 之间的整秒数，“{2}”不行"},
    {Msg::kBadLimitRate, "{1} takes bytes per second with an optional k, M or G, such as 500k, not \"{2}\"",
     "{1} 是每秒字节数，可带 k、M 或 G，例如 500k，“{2}”不行"},
    {Msg::kBadWait, "{1} takes seconds from 0 to 86400, such as 2 or 0.5, not \"{2}\"",
     "{1} 须是 0 到 86400 之间的秒数，例如 2 或 0.5，“{2}”不行"},
    {Msg::kBadMaxPerHost, "{1} takes a number of connections from 1 to 64, not \"{2}\"",
     "{1} 的连接数须在 1 到 64 之间，“{2}”不行"},
    {Msg::kBadShell, "{1} takes bash, zsh, fish or powershell, not \"{2}\"",
     "{1} 只能是 bash、zsh、fish 或 powershell，“{2}”不行"},
    {Msg::kBadOutputName, "the file name \"{1}\" cannot be used on this system", "文件名“{1}”在本系统上用不了"},
    {Msg::kOutputNeedsOne, "-o/--output names the file of one address, and {1} were given",
     "-o/--output 只能给单个地址指定文件名，现在却有 {1} 个地址"},
    {Msg::kBadChecksum,
     "{1} takes ALGO=HEX: md5, sha-1, sha-256 or sha-512, then the whole digest in hexadecimal, not \"{2}\"",
     "{1} 的格式是 算法=十六进制摘要：算法为 md5、sha-1、sha-256 或 sha-512，摘要须完整，“{2}”不行"},
    {Msg::kChecksumNeedsOne, "--checksum is the checksum of one address, and {1} were given",
     "--checksum 只能给单个地址指定校验和，现在却有 {1} 个地址"},
    {Msg::kListLine, "{1}, line {2}: {3}", "{1} 第 {2} 行：{3}"},
    {Msg::kListUnknownOption, "unknown option \"{1}\" under an address (only checksum=ALGO=HEX)",
     "地址下面的选项“{1}”不认识（只能是 checksum=算法=十六进制摘要）"},
    {Msg::kListOptionFirst, "an option line needs an address above it", "选项行的上面要有一个地址"},
    {Msg::kCannotRead, "cannot read {1}", "读不了 {1}"},
    {Msg::kStandardInput, "standard input", "标准输入"},
    {Msg::kCannotReadCa, "cannot read CA certificates from {1}", "无法从 {1} 读取 CA 证书"},
    {Msg::kBadFolderName, "the folder name \"{1}\" cannot be used on this system", "文件夹名“{1}”在本系统上用不了"},
    {Msg::kCannotCreateFolder, "qzln-get: cannot create the folder {1}\n", "qzln-get：无法创建文件夹 {1}\n"},
    {Msg::kWarning, "qzln-get: {1}\n", "qzln-get：{1}\n"},

    {Msg::kConfigUnreadable, "cannot read the config file {1}", "读不了配置文件 {1}"},
    {Msg::kConfigLine, "{1}:{2}: {3}", "{1} 第 {2} 行：{3}"},
    {Msg::kConfigNotHere, "{1} cannot be set in a config file", "{1} 不能写在配置文件里"},
    {Msg::kConfigNoName, "a line is NAME = VALUE, a NAME alone or a # comment",
     "每行应是“名称 = 值”、单独一个名称，或以 # 开头的注释"},
    {Msg::kConfigFlagValue, "{1} takes true or false, not \"{2}\"", "{1} 只能是 true 或 false，“{2}”不行"},

    {Msg::kLineGet, "get  {1}  <- {2}{3}\n", "下载 {1}  <- {2}{3}\n"},
    {Msg::kContinuingAfter, "  (continuing after {1})", "（接着已有的 {1} 继续下载）"},
    {Msg::kLineAnew, "anew {1}  ({2}; starting over)\n", "重下 {1}（{2}，从头开始）\n"},
    {Msg::kLineDone, "done {1}  {2} in {3}\n", "完成 {1}  {2}，用时 {3}\n"},
    {Msg::kSeconds, "{1} s", "{1} 秒"},
    {Msg::kLineSkip, "skip {1}  (exists)\n", "跳过 {1}（文件已存在）\n"},
    {Msg::kLineFail, "fail {1}: {2}{3}\n", "失败 {1}：{2}{3}\n"},
    {Msg::kPartKept, "  ({1}.part kept: run again to continue)", "（已保留 {1}.part，再运行一次即可接着下载）"},
    {Msg::kFetchingPage, "fetching the page", "正在获取播放页"},
    {Msg::kTimeLeft, "{1} left", "剩余 {1}"},
    {Msg::kWaitBusy, "server busy (HTTP {1}), retrying in {2} s", "服务器忙（HTTP {1}），{2} 秒后重试"},
    {Msg::kWaitNoConnection, "no connection, retrying in {1} s", "连不上服务器，{1} 秒后重试"},
    {Msg::kWaitPacing, "waiting {1} s before the next file of this host", "等 {1} 秒再下载这台主机的下一个文件"},
    {Msg::kSummary, "Summary: {1} complete, {2} skipped, {3} failed; {4} in {5}, {6}/s\n",
     "汇总：完成 {1} 个，跳过 {2} 个，失败 {3} 个；共下载 {4}，用时 {5}，平均 {6}/s\n"},
    {Msg::kSummaryFailed, "Failed:\n", "下载失败的地址：\n"},
    {Msg::kSummaryFailedLine, "  {1}: {2}\n", "  {1}：{2}\n"},
};
static_assert(InIdOrder(kTexts, Msg::kUsageError), "the texts follow the order of the ids");
static_assert(std::size(kTexts) == static_cast<size_t>(Msg::kHelpFirst), "every message has its texts");

// The arguments are names, addresses and reasons that may come from a list, a page or a
// server: each is escaped for the terminal, the catalogue's own text around them is not.
// (An argument that is itself a filled message passes unchanged: the escaped form holds
// nothing that would be escaped again.)
std::string Fill(const char* pattern, std::initializer_list<std::string> args) {
    std::string out;
    for (const char* p = pattern; *p; ++p) {
        if (p[0] == '{' && p[1] >= '1' && p[1] <= '9' && p[2] == '}') {
            const size_t i = static_cast<size_t>(p[1] - '1');
            if (i < args.size())
                out += ShownText(args.begin()[i]);
            p += 2;
            continue;
        }
        out += *p;
    }
    return out;
}

}  // namespace

Language LanguageOfLocale(const std::string& locale) {
    const bool chinese = locale.size() >= 2 && (locale[0] == 'z' || locale[0] == 'Z') &&
                         (locale[1] == 'h' || locale[1] == 'H') &&
                         (locale.size() == 2 || locale[2] == '_' || locale[2] == '-' || locale[2] == '.' ||
                          locale[2] == '@');
    return chinese ? Language::kChinese : Language::kEnglish;
}

void SetLanguage(Language language) {
    chosen.store(language);
}

Language CurrentLanguage() {
    return chosen.load();
}

std::string TextIn(Language language, Msg id, std::initializer_list<std::string> args) {
    const size_t i = static_cast<size_t>(id);
    const MessageText& m = id < Msg::kHelpFirst ? kTexts[i] : HelpTexts()[i - static_cast<size_t>(Msg::kHelpFirst)];
    return Fill(language == Language::kChinese ? m.zh : m.en, args);
}

std::string Text(Msg id, std::initializer_list<std::string> args) {
    return TextIn(CurrentLanguage(), id, args);
}

}  // namespace cli
