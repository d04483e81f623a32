// The reasons and notes of the shared download layer, which composes them in English from
// a few phrases ("audio download failed: " and a detail, a proxy's name, a code): each
// phrase is a pattern here, "{1}" and "{2}" standing for the parts that vary, which are
// translated in turn. What no pattern knows (a name, an address, a system's own error
// text) stays as it is.
#include <string_view>
#include <vector>

#include "cli/messages.h"

namespace cli {
namespace {

struct Phrase {
    const char* en;
    const char* zh;
};

// First match wins: a phrase before the more general one that would also match it.
constexpr Phrase kPhrases[] = {
    {"audio download failed through the proxy {1}: {2}", "经代理 {1} 下载音频失败：{2}"},
    {"audio download failed: {1}", "音频下载失败：{1}"},
    {"page could not be fetched through the proxy {1}: {2}", "经代理 {1} 获取播放页失败：{2}"},
    {"page could not be fetched: {1}", "播放页获取失败：{1}"},
    {"host not found: {1}", "找不到主机：{1}"},
    {"the disk is full", "磁盘已满"},
    {"interrupted", "已中断"},
    {"no track identifier on the page", "页面上找不到曲目编号"},
    {"no usable file name in the audio address", "音频地址里没有可用的文件名"},
    {"no free name for the file", "找不到空闲的文件名"},
    {"exists", "文件已存在"},
    {"cannot rename the .part file to {1}", "无法把 .part 文件改名为 {1}"},
    {"cannot remove the old {1}", "无法删除旧的 {1}"},
    {"not a download address", "不是可下载的地址"},
    {"the address's scheme is not supported", "不支持这种地址"},
    {"the address's port is out of range (1 to 65535)", "地址里的端口超出范围（1 到 65535）"},
    {"the page's track identifier holds control characters", "播放页上的曲目编号含有控制字符"},
    {"the file name in the audio address holds control characters", "音频地址里的文件名含有控制字符"},
    // What the engine reports.
    {"incomplete", "没有下载完整"},
    {"name resolution failed", "域名解析失败"},
    {"host not found", "找不到主机"},
    {"cannot connect", "无法连接"},
    {"sending failed", "发送失败"},
    {"receiving failed", "接收失败"},
    {"timed out", "超时"},
    {"connection closed early", "连接提前断开"},
    {"not an HTTP answer", "回应不是 HTTP"},
    {"HTTP status", "HTTP 状态码异常"},
    {"no length", "服务器没有给出文件长度"},
    {"the server's length is malformed, negative or beyond 2^63 - 1 bytes", "服务器给出的文件长度有误：格式不对、为负或超过 2^63 - 1 字节"},
    {"the file is longer than this program can hold", "文件太大，本程序容纳不下"},
    {"answer head too long", "回应头太长"},
    {"server ignored the range", "服务器不理会分段请求"},
    {"wrong range in the answer", "回应的范围不对"},
    {"unsupported transfer coding", "不支持的传输编码"},
    {"bad redirect", "重定向地址有误"},
    {"too many redirects", "重定向次数太多"},
    {"address or path too long", "地址或路径太长"},
    {"cannot create or write the file", "无法创建或写入文件"},
    {"a file is in the way", "有文件挡在那里"},
    {"the file on the server changed", "服务器上的文件变了"},
    {"the file changed on the server during the download", "下载期间服务器上的文件变了"},
    {"the server's validators changed again; once more on one connection", "服务器的校验标记又变了，改用一个连接再下一次"},
    {"the file does not match its checksum ({1})", "文件与它的校验和（{1}）不符"},
    {"the file does not match the digest its server stated ({1})", "文件与服务器声明的摘要（{1}）不符"},
    {"the file could not be read back to check its checksum ({1})", "无法读回文件来校验（{1}）"},
    {"TLS handshake failed", "TLS 握手失败"},
    {"the server's certificate is not trusted", "服务器的证书不受信任"},
    {"network error", "网络错误"},
    {"no answer", "没有回应"},
    {"failed", "失败"},
    // Proxies, by name or not.
    {"cannot connect to the proxy", "无法连接代理"},
    {"cannot connect to the proxy {1}", "无法连接代理 {1}"},
    {"the proxy refused the user name and password{1}", "代理拒绝了用户名和密码{1}"},
    {"the proxy wants a user name and password{1}", "代理要求提供用户名和密码{1}"},
    {"the proxy refused the connection{1}", "代理拒绝了连接{1}"},
    {"the proxy could not reach the server{1}", "代理连不上服务器{1}"},
    {"the proxy did not answer as a SOCKS5 proxy", "对方的回应不像 SOCKS5 代理"},
    {"the proxy {1} refused the user name and password{2}", "代理 {1} 拒绝了用户名和密码{2}"},
    {"the proxy {1} wants a user name and password{2}", "代理 {1} 要求提供用户名和密码{2}"},
    {"the proxy {1} refused the connection{2}", "代理 {1} 拒绝了连接{2}"},
    {"the proxy {1} could not reach the server{2}", "代理 {1} 连不上服务器{2}"},
    {"the proxy {1} did not answer as an HTTP proxy", "{1} 的回应不像 HTTP 代理"},
    {"the proxy {1} did not answer as a SOCKS5 proxy", "{1} 的回应不像 SOCKS5 代理"},
    {" (HTTP {1})", "（HTTP {1}）"},
    {" (SOCKS5 reply {1}: {2})", "（SOCKS5 回复 {1}：{2}）"},
    {" (SOCKS5 reply {1})", "（SOCKS5 回复 {1}）"},
    {"general failure", "一般性故障"},
    {"not allowed by its rules", "其规则不允许"},
    {"network unreachable", "网络不可达"},
    {"host unreachable", "主机不可达"},
    {"connection refused", "连接被拒绝"},
    {"TTL expired", "TTL 已过期"},
    {"command not supported", "不支持该命令"},
    {"address type not supported", "不支持该地址类型"},
    {"unknown reply", "未知回复"},
    // Why an earlier .part is given up.
    {"no resume record beside the .part", ".part 旁边没有续传记录"},
    {"the resume record is damaged", "续传记录已损坏"},
    {"the resume record is for another address", "续传记录属于另一个地址"},
    {"the .part does not fit its resume record", ".part 与续传记录对不上"},
    {"{1} appeared meanwhile and was left alone", "下载期间出现了 {1}，没有动它"},
    // Environment variables passed over.
    {"{1} is not a proxy address (http://, socks5:// or socks5h://) and is not used",
     "{1} 不是代理地址（应为 http://、socks5:// 或 socks5h://），没有采用"},
    {"{1} is not a list of hosts and addresses and is not used", "{1} 不是主机和地址的列表，没有采用"},
    // The page fetch's own texts (libcurl's, natively).
    {"not an http or https address", "不是 http 或 https 地址"},
    {"Couldn't resolve host name", "无法解析主机名"},
    {"Couldn't resolve proxy name", "无法解析代理的主机名"},
    {"Couldn't connect to server", "无法连接服务器"},
    {"Timeout was reached", "超时"},
    {"Failure when receiving data from the peer", "接收数据失败"},
    {"Server returned nothing (no headers, no data)", "服务器什么也没有返回"},
    {"SSL peer certificate or SSH remote key was not OK", "服务器的证书不受信任"},
    {"SSL connect error", "TLS 连接出错"},
};

// Whether `text` has the form of `pattern`; the parts for its "{N}" in *parts (each
// ending at the first place where the literal after it fits, the last one at the end).
bool Matches(std::string_view pattern, std::string_view text, std::vector<std::string>* parts) {
    parts->clear();
    size_t at = 0;  // in text
    for (;;) {
        const size_t hole = pattern.find('{');
        const std::string_view literal = pattern.substr(0, hole);
        if (hole == std::string_view::npos)
            return text.size() - at == literal.size() && text.substr(at) == literal;
        if (text.substr(at, literal.size()) != literal)
            return false;
        at += literal.size();
        pattern.remove_prefix(hole + 3);  // "{N}"
        const std::string_view next = pattern.substr(0, pattern.find('{'));
        size_t end;
        if (pattern.find('{') == std::string_view::npos)
            end = text.size() >= next.size() && text.size() - next.size() >= at ? text.size() - next.size()
                                                                                : std::string_view::npos;
        else
            end = next.empty() ? std::string_view::npos : text.find(next, at);
        if (end == std::string_view::npos)
            return false;
        parts->emplace_back(text.substr(at, end - at));
        at = end;
    }
}

}  // namespace

std::string Reason(const std::string& english) {
    if (CurrentLanguage() == Language::kEnglish || english.empty())
        return english;
    std::vector<std::string> parts;
    for (const Phrase& p : kPhrases) {
        if (!Matches(p.en, english, &parts))
            continue;
        std::string out;
        for (const char* z = p.zh; *z; ++z) {
            if (z[0] == '{' && z[1] >= '1' && z[1] <= '9' && z[2] == '}') {
                const size_t i = static_cast<size_t>(z[1] - '1');
                if (i < parts.size())
                    out += Reason(parts[i]);
                z += 2;
            } else {
                out += *z;
            }
        }
        return out;
    }
    return english;
}

}  // namespace cli
