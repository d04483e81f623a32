/*
 * Decides once per address which proxy to use, and hands back its text or that text parsed. Setup
 * must run first. It keeps --proxy and reads the curl-style variables, dropping unreadable ones
 * with a warning. It fills the no-proxy list from --noproxy or else the environment. For and
 * RouteFor then only read that state, calling the system's lookup last.
 */
#include "job/proxy_choice.h"

#include "engine/proxy_address.h"
#include "engine/url.h"

namespace job {
namespace {

// Parses into a throwaway address: only whether the text is readable counts.
bool ReadableProxy(const std::string& value) {
    engine::ProxyAddress p;
    return engine::ParseProxyAddress(value, &p);
}

}  // namespace

// An empty --proxy is accepted, since For treats it as a direct connection.
bool ReadableProxyOption(const std::string& value) {
    return value.empty() || ReadableProxy(value);
}

void ProxyChoice::Setup(const std::optional<std::string>& proxyOption,
                        const std::optional<std::string>& noProxyOption,
                        const Environment& environment,
                        SystemProxy systemProxy,
                        std::vector<std::string>* warnings) {
    proxyOption_ = proxyOption;
    systemProxy_ = std::move(systemProxy);
    // The first of the names that is set and not empty; unreadable ones are passed over.
    auto proxyVariable = [&](std::initializer_list<const char*> names) -> std::optional<std::string> {
        for (const char* name : names) {
            std::optional<std::string> value = environment(name);
            if (!value || value->empty())
                continue;
            if (ReadableProxy(*value))
                return value;
            warnings->push_back(std::string(name) +
                                " is not a proxy address (http://, socks5:// or socks5h://) and is not used");
        }
        return std::nullopt;
    };
    // As curl: http_proxy in lower case only, since a CGI program's HTTP_PROXY comes from
    // a request's "Proxy:" header.
    httpProxy_ = proxyVariable({"http_proxy"});
    httpsProxy_ = proxyVariable({"https_proxy", "HTTPS_PROXY"});
    allProxy_ = proxyVariable({"all_proxy", "ALL_PROXY"});
    if (noProxyOption) {
        noProxy_.Parse(*noProxyOption);
        return;
    }
    // Without --noproxy, the first of these variables that parses wins. One that fails resets the
    // list and is named in a warning before the next is tried.
    for (const char* name : {"no_proxy", "NO_PROXY"}) {
        std::optional<std::string> value = environment(name);
        if (!value || value->empty())
            continue;
        if (noProxy_.Parse(*value))
            return;
        noProxy_ = NoProxyList();
        warnings->push_back(std::string(name) + " is not a list of hosts and addresses and is not used");
    }
}

// An address that is not http(s), an empty --proxy or a no-proxy match go direct. Otherwise the
// order is --proxy, the scheme's variable, all_proxy, then the system. An https address with only
// http_proxy and all_proxy set takes all_proxy.
std::string ProxyChoice::For(const std::string& address) const {
    engine::Url url;
    if (!engine::ParseUrl(address, &url) || (url.scheme != "http" && url.scheme != "https"))
        return std::string();
    if (proxyOption_ && proxyOption_->empty())
        return std::string();
    if (noProxy_.Bypasses(url.host))
        return std::string();
    if (proxyOption_)
        return *proxyOption_;
    const std::optional<std::string>& byScheme = url.scheme == "http" ? httpProxy_ : httpsProxy_;
    if (byScheme)
        return *byScheme;
    if (allProxy_)
        return *allProxy_;
    if (!systemProxy_)
        return std::string();
    // The system's answer goes to the engine as it is; one it could not read goes direct.
    std::string system = systemProxy_(address);
    return system.empty() || ReadableProxy(system) ? system : std::string();
}

std::optional<ChosenProxy> ProxyChoice::RouteFor(const std::string& address) const {
    ChosenProxy chosen;
    chosen.text = For(address);
    if (chosen.text.empty() || !engine::ParseProxyAddress(chosen.text, &chosen.address))
        return std::nullopt;
    return chosen;
}

}  // namespace job
