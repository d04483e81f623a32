// Which proxy each address takes: the options first, else the environment as curl reads
// it, else the system's proxy (Windows; none elsewhere). One decision per address, used
// alike by its page fetch and by the engine, so both go the same way.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/proxy_address.h"
#include "job/no_proxy.h"

namespace job {

// A proxy chosen for an address, parsed once: the engine and the messages take the address,
// the system's HTTP client the text.
struct ChosenProxy {
    engine::ProxyAddress address;
    std::string text;
};

class ProxyChoice {
  public:
    using Environment = std::function<std::optional<std::string>(const char* name)>;
    using SystemProxy = std::function<std::string(const std::string& address)>;

    // `proxyOption` and `noProxyOption` are --proxy and --noproxy as given (already found
    // readable); nothing when absent. A variable that cannot be read is left out, with a
    // line naming it in *warnings (never its value: it may hold a password).
    void Setup(const std::optional<std::string>& proxyOption,
               const std::optional<std::string>& noProxyOption,
               const Environment& environment,
               SystemProxy systemProxy,
               std::vector<std::string>* warnings);

    // The proxy address for an http or https address; empty to go direct.
    std::string For(const std::string& address) const;
    // The same, parsed; nothing to go direct.
    std::optional<ChosenProxy> RouteFor(const std::string& address) const;

  private:
    std::optional<std::string> proxyOption_;
    std::optional<std::string> httpProxy_, httpsProxy_, allProxy_;  // readable, not empty
    NoProxyList noProxy_;
    SystemProxy systemProxy_;
};

// Whether --proxy's value is readable: empty (no proxy) or a proxy address.
bool ReadableProxyOption(const std::string& value);

}  // namespace job
