// The texts of -h. A line that starts with a space is shown as it is; every other line is a
// paragraph, wrapped to the terminal's width (help.cpp).
#include "cli/message_table.h"

namespace cli {
namespace {

constexpr MessageText kHelp[] = {
    {Msg::kHelpIntro,
     "Usage: qzln-get [options] ADDRESS...\n"
     "Downloads the high-quality audio file of QZLN tracks.\n"
     "\n"
     "Each ADDRESS is a track's play page, which is fetched for the track's audio address, or the direct address "
     "of an audio file (its path ends in \".mp3\"), which is downloaded as it is. The file is named after the last "
     "part of the audio address and written as NAME.part until it is complete. A download that fails or is "
     "interrupted keeps NAME.part and its record NAME.part.resume; the next run continues it, asking only for the "
     "missing bytes. For a protected server, write USER:PASSWORD@ before the host of the address: they go to that "
     "host alone, and the password is shown as ***.\n",
     "用法：qzln-get [选项] 地址...\n"
     "下载 QZLN 曲目的高品质音频文件。\n"
     "\n"
     "地址可以是曲目的播放页，程序会从页面中找出音频地址；也可以直接是音频文件的地址（路径以“.mp3”结尾），"
     "直接下载。文件以音频地址的最后一段命名，下载完成前先写作 NAME.part。下载失败或被中断时，NAME.part "
     "和记录文件 NAME.part.resume 会留下来，下次运行时接着下载，只补缺少的部分。需要登录的服务器，可在地址的"
     "主机前写上 用户名:密码@：它们只发给这台主机，显示时密码一律写作 ***。\n"},
    {Msg::kHelpOptions, "Options:\n", "选项：\n"},
    {Msg::kHelpAlso, "(also {1})", "（也可写作 {1}）"},
    {Msg::kHelpOutro,
     "Progress goes to standard error: on a terminal one live line per running download, else one line when a "
     "download starts and one when it ends. A list of more than one address ends with a summary: the files "
     "complete, skipped and failed, the bytes, the time, the mean speed and why each failed one failed (with -q "
     "only when one failed).\n"
     "\n"
     "Without --proxy, the environment gives the proxy as curl reads it: http_proxy (lower case only) for http "
     "addresses, https_proxy or HTTPS_PROXY for https, else all_proxy or ALL_PROXY; no_proxy or NO_PROXY as "
     "--noproxy. On Windows, without either, the user's system proxy. A play page and its audio each take the "
     "proxy chosen for their own address.\n"
     "\n"
     "Options are read first from the config file {1} (UTF-8), unless --config names another or --no-config is "
     "given: one long option a line, without its dashes (\"jobs = 4\", \"proxy = socks5h://127.0.0.1:1080\", "
     "\"quiet\"); # starts a comment. Options on the command line override it.\n"
     "\n"
     "Exit status: 0 when every address ended complete or skipped, 1 when any failed, 2 for a usage error or a bad "
     "config file, 3 when every one that failed changed on the server during its download (and again when fetched "
     "once more on one connection), 4 when every one that failed did not match its checksum or its server's "
     "digest, 130 after Ctrl+C.\n"
     "\n"
     "Examples:\n"
     "  qzln-get -d ~/Music http://www.qzln.com/play/12345.html\n"
     "  qzln-get --jobs 4 --input-file tracks.txt --json > results.jsonl\n"
     "  qzln-get -o intro.mp3 http://user:password@example.com/mp3/1.mp3\n",
     "进度输出到标准错误：在终端上，每个正在进行的下载占一行并不断刷新；否则每个下载开始时和结束时各输出一行。"
     "地址不止一个时，最后给出汇总：完成、跳过和失败的文件数，下载的字节数、用时、平均速度，以及每个失败的地址"
     "和原因（用了 -q 时，只在有失败时才给出）。\n"
     "\n"
     "没有 --proxy 时，按 curl 的规则从环境变量取代理：http 地址用 http_proxy（只认小写），https 地址用 "
     "https_proxy 或 HTTPS_PROXY，都没有时用 all_proxy 或 ALL_PROXY；no_proxy 或 NO_PROXY 的作用同 --noproxy。"
     "在 Windows 上，两者都没有时用系统的代理设置。播放页和它的音频各按自己的地址选代理。\n"
     "\n"
     "程序先读取配置文件 {1}（UTF-8 编码），除非用 --config 指定了别的文件或给出了 --no-config：每行写一个长选项，"
     "不带前面的短横线（如“jobs = 4”“proxy = socks5h://127.0.0.1:1080”“quiet”），# 开头的是注释。命令行上的选项"
     "优先于配置文件。\n"
     "\n"
     "退出码：所有地址都完成或跳过时为 0，有失败时为 1，用法错误或配置文件有误时为 2，失败的文件都是因为下载期间"
     "服务器上的文件变了（改用一个连接再下一次也一样）时为 3，都是因为与校验和或服务器声明的摘要不符时为 4，按 Ctrl+C 中断后为 130。\n"
     "\n"
     "示例：\n"
     "  qzln-get -d ~/Music http://www.qzln.com/play/12345.html\n"
     "  qzln-get --jobs 4 --input-file tracks.txt --json > results.jsonl\n"
     "  qzln-get -o intro.mp3 http://user:password@example.com/mp3/1.mp3\n"},
    {Msg::kHelpInputFile,
     "read addresses from FILE, one a line (\"-\": standard input); blank lines and lines starting with # are "
     "skipped; an indented line \"  checksum=ALGO=HEX\" under an address is that file's --checksum",
     "从文件读取地址，每行一个（“-”表示标准输入）；空行和以 # 开头的行会跳过；地址下面缩进的一行"
     "“  checksum=算法=十六进制摘要”即该文件的 --checksum"},
    {Msg::kHelpDir, "save folder, created when missing (default: the current one)",
     "保存文件的文件夹，不存在时自动创建（默认为当前文件夹）"},
    {Msg::kHelpOutput, "save the file of the one address given as FILE, inside the save folder",
     "把唯一一个地址的文件保存为 FILE（放在保存文件夹里）"},
    {Msg::kHelpConnections, "connections per file at most, 1 to 16 (default 5): more than one only while they pay",
     "每个文件最多用几个连接，1 到 16（默认 5）：多开确有好处时才多开"},
    {Msg::kHelpJobs, "files at once, 1 to 16 (default 1)", "同时下载几个文件，1 到 16（默认 1）"},
    {Msg::kHelpExists,
     "when the file exists: skip it (default) or save under a new name, NAME(1).mp3, NAME(2).mp3, ...",
     "文件已存在时：跳过（默认），或换个名字保存为 NAME(1).mp3、NAME(2).mp3……"},
    {Msg::kHelpMediaHost, "host of the audio files instead of the built-in one", "音频文件所在的主机，代替内置的主机"},
    {Msg::kHelpCaFile,
     "trust the CA certificates of FILE (PEM) besides the system's for https downloads; verification stays on",
     "https 下载时，除系统自带的证书外，还信任 FILE 中的 CA 证书（PEM 格式）；证书始终要校验"},
    {Msg::kHelpNoContinue, "start every download over, even where a .part was left",
     "每个下载都从头开始，即使留有 .part 文件"},
    {Msg::kHelpChecksum,
     "check the file of the one address given against ALGO=HEX (md5, sha-1, sha-256 or sha-512, as aria2 names "
     "them), instead of the digest its server states (Repr-Digest, Digest or Content-MD5), which is checked "
     "otherwise; a file that does not match is removed and the exit status is 4. A server that gives no validator "
     "(no strong ETag, no Last-Modified) cannot be held to one version of its file during a download; a checksum "
     "is the way to be sure then",
     "用 算法=十六进制摘要 校验唯一一个地址的文件（算法为 md5、sha-1、sha-256 或 sha-512，写法同 aria2），"
     "代替服务器声明的摘要（Repr-Digest、Digest 或 Content-MD5；不给本选项时校验的是它）；对不上的文件会被删除，"
     "退出码为 4。服务器若不给任何验证标识（没有强 ETag，也没有 Last-Modified），下载期间就无法确保文件始终是"
     "同一个版本；这时要确认文件无误，就得靠校验和"},
    {Msg::kHelpProxy,
     "send every request through this proxy: http://HOST[:PORT] (port 80), socks5://HOST[:PORT] (port 1080; names "
     "resolved here) or socks5h://HOST[:PORT] (names resolved by the proxy), with an optional USER:PASSWORD@ before "
     "the host; --proxy \"\" for none",
     "所有请求都走这个代理：http://主机[:端口]（默认端口 80）、socks5://主机[:端口]（默认端口 1080，域名在本机"
     "解析）或 socks5h://主机[:端口]（域名由代理解析），主机前可加 用户名:密码@；--proxy \"\" 表示不用代理"},
    {Msg::kHelpNoProxy,
     "hosts that go direct: names (covering the names under them), IPv4 addresses with an optional /BITS, IPv6 "
     "addresses, \"*\" for all; separated by commas",
     "不走代理、直接连接的主机，用逗号隔开：域名（连同其下的子域名）、IPv4 地址（可带 /位数）、IPv6 地址，"
     "“*”表示全部"},
    {Msg::kHelpRetry,
     "a connection tries again at most N times in a row when it brings nothing (default 3); a host that serves "
     "other files meanwhile does not use them up",
     "连接连续 N 次一无所获就放弃（默认 3 次）；主机同时在给别的文件传数据时，不算在内"},
    {Msg::kHelpMaxWait,
     "the longest wait a server's Retry-After may ask for (default 60); busy answers (408, 429, 500, 502, 503, "
     "504) without one wait 1 s, 2 s, 4 s, ...",
     "服务器用 Retry-After 要求等待时，最多等这么多秒（默认 60）；忙碌应答（408、429、500、502、503、504）"
     "没给 Retry-After 时，依次等 1 秒、2 秒、4 秒……"},
    {Msg::kHelpLimitRate, "at most RATE bytes per second for the whole run, with k, M or G (powers of 1024): 500k, 1.5M",
     "整次运行每秒最多下载 RATE 字节，可带 k、M 或 G（1024 的幂）：如 500k、1.5M"},
    {Msg::kHelpWait, "pause between the files of one host (0.5 and so on)", "同一主机的文件之间停顿几秒（可写 0.5 等）"},
    {Msg::kHelpRandomWait, "each pause from 0.5 to 1.5 times --wait", "每次停顿取 --wait 的 0.5 到 1.5 倍之间的随机值"},
    {Msg::kHelpMaxPerHost,
     "requests to one host at once, across all files (default 6); fewer when the host refuses more",
     "对同一主机同时发出的请求数，所有文件合计（默认 6）；主机拒绝时会自动减少"},
    {Msg::kHelpQuiet, "no progress and no summary; only failures are reported", "不显示进度和汇总，只报告失败"},
    {Msg::kHelpJson,
     "one JSON object per address on standard output when it ends, with the keys address, audio_address, file, "
     "bytes, seconds, outcome (complete, skipped or failed), reason, resumed_bytes, part_kept and retries",
     "每个地址结束时，向标准输出写一个 JSON 对象，键为 address、audio_address、file、bytes、seconds、outcome"
     "（complete、skipped 或 failed）、reason、resumed_bytes、part_kept 和 retries；键和值都用英文，便于脚本处理"},
    {Msg::kHelpConfig, "read the options of FILE instead of the default config file",
     "读取 FILE 中的选项，代替默认的配置文件"},
    {Msg::kHelpNoConfig, "read no config file", "不读取配置文件"},
    {Msg::kHelpHelp, "this text", "显示本说明"},
    {Msg::kHelpVersion, "the version", "显示版本号"},
    {Msg::kHelpCompletion, "print the completion script for SHELL: bash, zsh, fish or powershell",
     "输出 SHELL 的补全脚本：bash、zsh、fish 或 powershell"},
};
static_assert(InIdOrder(kHelp, Msg::kHelpFirst), "the texts follow the order of the ids");
static_assert(std::size(kHelp) == static_cast<size_t>(Msg::kCount) - static_cast<size_t>(Msg::kHelpFirst),
              "every message of -h has its texts");

}  // namespace

const MessageText* HelpTexts() {
    return kHelp;
}

}  // namespace cli
