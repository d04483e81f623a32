// The route through a proxy against a scripted proxy on loopback: what the handshake sends
// each way, and how each answer of the proxy ends up as a failure.
#include "engine/route.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "support/test_socket.h"

namespace engine {
namespace {

namespace sock = testsupport::sock;
using namespace std::string_literals;

// One exchange of the proxy's script: it reads until it has `reads` more bytes (or up to the
// end of a request head when `reads` is 0), then answers `reply`.
struct Step {
    size_t reads;
    std::string reply;
};

// A proxy that accepts one connection and follows its script, keeping what it received.
class ScriptedProxy {
  public:
    explicit ScriptedProxy(std::vector<Step> script) : script_(std::move(script)) {
        sock::Startup();
        platform::NetStartup();
        listener_ = sock::ListenLoopback(&port_);
        thread_ = std::thread([this] { Serve(); });
    }
    ~ScriptedProxy() {
        sock::ShutdownBoth(listener_);
        sock::Close(listener_);
        thread_.join();
    }
    int port() const { return port_; }
    // What the client sent; complete once OpenRoute has returned and the proxy hung up.
    std::string Received() {
        thread_.join();
        thread_ = std::thread([] {});
        return received_;
    }

  private:
    void Serve() {
        sock::Handle s = sock::Accept(listener_);
        if (s == sock::kInvalid)
            return;
        for (const Step& step : script_) {
            const size_t want = received_.size() + step.reads;
            while (step.reads ? received_.size() < want : received_.find("\r\n\r\n") == std::string::npos) {
                char buf[512];
                long n = sock::Recv(s, buf, step.reads ? std::min(sizeof buf, want - received_.size()) : 1);
                if (n <= 0)
                    break;
                received_.append(buf, static_cast<size_t>(n));
            }
            sock::Send(s, step.reply.data(), step.reply.size());
        }
        sock::ShutdownSend(s);
        char rest[512];
        while (sock::Recv(s, rest, sizeof rest) > 0) {
        }
        sock::Close(s);
    }

    std::vector<Step> script_;
    sock::Handle listener_ = sock::kInvalid;
    int port_ = 0;
    std::thread thread_;
    std::string received_;
};

const std::string kGreeting = "\x05\x01\x00"s;  // SOCKS5, one method: none
const std::string kMethodNone = "\x05\x00"s;
const std::string kRequestLength = "\x05\x01\x00\x01"s;  // CONNECT to an IPv4 address...
std::string SocksReply(char code) {
    return "\x05"s + code + "\x00\x01\x7f\x00\x00\x01\x04\x38"s;
}

struct Outcome {
    Failure failure;
    int proxyStatus;
    std::string received;
};

Outcome Open(const std::string& proxyScheme, const std::string& address, std::vector<Step> script) {
    ScriptedProxy proxy(std::move(script));
    ProxyAddress p;
    Url url;
    EXPECT_TRUE(ParseProxyAddress(proxyScheme + "://127.0.0.1:" + std::to_string(proxy.port()), &p));
    EXPECT_TRUE(ParseUrl(address, &url));
    platform::NetStream stream;
    platform::Waker stop;
    Outcome out{};
    out.failure = OpenRoute(stream, &p, url, RouteTimeouts{5000, 5000, 5000}, stop, &out.proxyStatus);
    stream.Close();
    out.received = proxy.Received();
    return out;
}

TEST(RouteTest, ProxyAnswersBecomeFailures) {
    const std::string https = "https://mp3.example:8443/a.mp3";
    const std::string head = "HTTP/1.1 ";
    const struct Case {
        const char* name;
        const char* scheme;
        std::string address;
        std::vector<Step> script;
        Failure failure;
        int proxyStatus;
    } cases[] = {
        {"tunnel open", "http", "http://mp3.example/a.mp3", {}, Failure::kNone, 0},  // absolute form: no handshake
        {"tunnel wants credentials",
         "http",
         https,
         {{0, head + "407 Auth\r\nContent-Length: 0\r\n\r\n"}},
         Failure::kProxyAuth,
         407},
        {"tunnel refuses credentials with 401",
         "http",
         https,
         {{0, head + "401 No\r\nContent-Length: 0\r\n\r\n"}},
         Failure::kProxyAuth,
         401},
        {"tunnel cannot reach the server",
         "http",
         https,
         {{0, head + "502 Bad\r\nContent-Length: 0\r\n\r\n"}},
         Failure::kProxyTarget,
         502},
        {"tunnel refused",
         "http",
         https,
         {{0, head + "403 No\r\nContent-Length: 0\r\n\r\n"}},
         Failure::kProxyRefused,
         403},
        {"the server speaks first", "http", https, {{0, head + "200 OK\r\n\r\nhello"}}, Failure::kProxyProtocol, 0},
        {"not a proxy at all", "http", https, {{0, "SSH-2.0-x\r\n\r\n"}}, Failure::kProxyProtocol, 0},
        {"socks open",
         "socks5h",
         "http://mp3.example/a.mp3",
         {{3, kMethodNone}, {7 + 11, SocksReply('\x00')}},
         Failure::kNone,
         0},
        {"socks: host unreachable",
         "socks5",
         "http://127.0.0.1/a.mp3",
         {{3, kMethodNone}, {10, SocksReply('\x04')}},
         Failure::kProxyTarget,
         4},
        {"socks: not allowed",
         "socks5",
         "http://127.0.0.1/a.mp3",
         {{3, kMethodNone}, {10, SocksReply('\x02')}},
         Failure::kProxyRefused,
         2},
        {"socks wants a method we lack",
         "socks5",
         "http://127.0.0.1/a.mp3",
         {{3, "\x05\xff"s}},
         Failure::kProxyAuth,
         0},
        {"an HTTP proxy asked for SOCKS",
         "socks5",
         "http://127.0.0.1/a.mp3",
         {{3, "HTTP/1.1 400 Bad\r\n\r\n"}},
         Failure::kProxyProtocol,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome out = Open(c.scheme, c.address, c.script);
        EXPECT_EQ(out.failure, c.failure);
        EXPECT_EQ(out.proxyStatus, c.proxyStatus);
    }
}

TEST(RouteTest, WhoResolvesTheNameDecidesWhatTheProxyHears) {
    // https through an HTTP proxy: a tunnel to the server's name and port.
    Outcome tunnel = Open("http", "https://mp3.example:8443/a.mp3", {{0, "HTTP/1.1 403 No\r\n\r\n"}});
    EXPECT_EQ(tunnel.received.rfind("CONNECT mp3.example:8443 HTTP/1.1\r\nHost: mp3.example:8443\r\n", 0), 0u)
        << tunnel.received;
    // socks5h: the name goes to the proxy as it is.
    Outcome named = Open("socks5h", "http://mp3.example/a.mp3", {{3, kMethodNone}, {18, SocksReply('\x00')}});
    EXPECT_EQ(named.failure, Failure::kNone);
    EXPECT_EQ(named.received, kGreeting + "\x05\x01\x00\x03\x0bmp3.example\x00\x50"s);
    // socks5: the address, resolved here.
    Outcome address = Open("socks5", "http://127.0.0.1:8080/a.mp3", {{3, kMethodNone}, {10, SocksReply('\x00')}});
    EXPECT_EQ(address.failure, Failure::kNone);
    EXPECT_EQ(address.received, kGreeting + kRequestLength + "\x7f\x00\x00\x01\x1f\x90"s);
}

TEST(RouteTest, AProxyThatCannotBeReachedIsNamedAsSuch) {
    int port = 0;
    sock::Startup();
    sock::Handle closed = sock::ListenLoopback(&port);
    sock::Close(closed);  // the port now refuses connections
    ProxyAddress p;
    Url url;
    ASSERT_TRUE(ParseProxyAddress("http://127.0.0.1:" + std::to_string(port), &p));
    ASSERT_TRUE(ParseUrl("https://mp3.example/a.mp3", &url));
    platform::NetStream stream;
    platform::Waker stop;
    int status = -1;
    EXPECT_EQ(OpenRoute(stream, &p, url, RouteTimeouts{5000, 5000, 5000}, stop, &status), Failure::kProxyConnect);
    EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace engine
