// A local HTTP server for tests: loopback only, port chosen by the system, one thread per
// connection, scripted answers per path, and every request recorded byte for byte so a
// test can assert exactly what the client sent. Handlers write raw bytes, so a test can
// misbehave in any way it likes (close early, stall, reset, send a wrong header).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "support/test_socket.h"

namespace testsupport {

struct SharedLink;
class LockstepLink;

struct Request {
    std::string raw;  // the request head as received, through the empty line
    std::string method, target, version;
    std::vector<std::pair<std::string, std::string>> headers;  // in order, as sent
    std::optional<std::string> Header(std::string_view name) const;  // case-insensitive
    int connectionIndex = 0;  // in order of acceptance, from 0
};

// The bytes of one accepted connection: the socket itself, or TLS over it (natively,
// tls_test_server.h).
class Stream {
public:
    virtual ~Stream() = default;
    virtual long Recv(char* buf, size_t len) = 0;  // <= 0 on end or error
    virtual long Send(const char* buf, size_t len) = 0;  // < 0 on error
    virtual void Finish() {}  // the orderly end (TLS: close_notify) before the socket closes
};
// Makes the stream of an accepted socket; nullptr when it cannot (a failed handshake).
using StreamFactory = std::function<std::unique_ptr<Stream>(sock::Handle)>;

class Connection {
public:
    Connection(sock::Handle s, Stream& stream, const std::atomic<bool>& stopping)
        : s_(s), stream_(stream), stopping_(stopping) {}
    bool Send(std::string_view bytes);
    // Sends at about bytesPerSecond (in slices of at most a tenth of a second).
    bool SendPaced(std::string_view bytes, int bytesPerSecond);
    // Sends `burst` bytes at once, then waits `everyMs`, as slow routes deliver: in bursts
    // with gaps between them.
    bool SendBursts(std::string_view bytes, size_t burst, int everyMs);
    // Sends at the pace of a link that all connections of `link` share.
    bool SendOnLink(std::string_view bytes, SharedLink& link);
    void Reset();  // the peer sees a connection reset
    void Cut();    // a plain close: under TLS without close_notify
    // Ends the answer where it stands (the peer reads the end of the stream), then waits
    // until the peer has closed its side too, or the server stops.
    void EndAndAwaitPeer();
    void SleepMs(int ms);  // returns early when the server stops
    bool Stopping() const { return stopping_; }
    bool closed() const { return closed_; }
    // Whether the peer has gone (closed or reset) while an answer is being sent.
    bool PeerGone() const { return closed_ || sock::PeerClosed(s_); }
    // After the handler, the server reads the next request on this connection (keep-alive).
    void KeepOpen() { keepOpen_ = true; }
    bool TakeKeepOpen() { return std::exchange(keepOpen_, false); }
    uint64_t sent() const { return sent_; }  // bytes handed to the stream so far

private:
    sock::Handle s_;
    Stream& stream_;
    const std::atomic<bool>& stopping_;
    bool closed_ = false;
    bool keepOpen_ = false;
    uint64_t sent_ = 0;
};

using Handler = std::function<void(const Request&, Connection&)>;

class HttpTestServer {
public:
    // Port 0: chosen by the system. A fixed port is for a program built against a fixed host.
    // With a stream factory every connection is wrapped by it (TLS): the addresses are https.
    explicit HttpTestServer(int port = 0, StreamFactory secure = nullptr);
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    int Port() const { return port_; }
    std::string BaseUrl() const;  // "http://127.0.0.1:PORT" (https with a stream factory)
    std::string HostPort() const;  // "127.0.0.1:PORT"

    // The handler for a request target (the path with its query, as sent). A target
    // without a route of its own gets the default handler, a 404, unless one is set.
    void Route(const std::string& target, Handler handler);
    void SetDefault(Handler handler);

    std::vector<Request> Requests() const;
    int Accepted() const;  // connections accepted so far, with or without a request
    size_t RequestCount() const;
    void ClearRequests();
    void Stop();  // closes the listener and every open connection, joins the threads

private:
    void AcceptLoop();
    void Serve(sock::Handle s, int index);

    sock::Handle listener_ = sock::kInvalid;
    int port_ = 0;
    StreamFactory secure_;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::map<std::string, Handler> routes_;
    Handler default_;
    std::vector<Request> requests_;
    std::vector<sock::Handle> open_;
    std::vector<std::thread> threads_;
    std::thread acceptThread_;
    int accepted_ = 0;
};

// A whole answer with Content-Length, as servers send it.
std::string MakeReply(int status, std::string_view body, const std::vector<std::string>& extraHeaders = {});
Handler Respond(int status, std::string body, std::vector<std::string> extraHeaders = {});

enum class Fault {
    kNone,
    kReset,  // the connection is reset (after a short pause, so the bytes sent arrive first)
    kStall,  // nothing more is sent until the server stops
    kCut,    // the connection is closed (under TLS without close_notify)
};

// A link of so many bytes a second that every answer on it shares, as a slow line does:
// more connections do not make it faster.
struct SharedLink {
    explicit SharedLink(int rate) : bytesPerSecond(rate) {}
    const int bytesPerSecond;
    std::mutex mutex;
    std::chrono::steady_clock::time_point free{};  // when the link has sent what it was given
};

struct FileOptions {
    int bytesPerSecond = 0;     // per connection; 0 = as fast as possible
    std::shared_ptr<SharedLink> link = nullptr;  // in place of bytesPerSecond: one pace for all
    bool ignoreRange = false;   // answer every request with 200 and the whole file
    bool omitLength = false;    // no Content-Length header
    std::string lengthHeader = "Content-Length";  // its spelling
    // A fault on the first `faultCount` answers to requests with a Range header
    // (faultRanged) or without one, after `faultAfter` bytes of body.
    Fault fault = Fault::kNone;
    int faultCount = 0;
    bool faultRanged = false;
    size_t faultAfter = 0;
    int contentRangeShift = 0;  // a 206 whose Content-Range claims to start this much later
    std::vector<std::string> extraHeaders;  // further header lines of every answer
    // HTTP/1.1 persistent connections: no "Connection: close", and the next request is read
    // on the same connection (unless the request asked to close).
    bool keepAlive = false;
    bool ignoreRangeEnd = false;  // "bytes=a-b" is answered as "bytes=a-": more than asked
    // Bursts: `burstBytes` of body at once, then a pause of `burstEveryMs` (in place of
    // bytesPerSecond).
    size_t burstBytes = 0;
    int burstEveryMs = 0;
    // Every answer is cut (a plain close) after an amount of body drawn at random between
    // these two, as servers that drop long connections do; 0 for none.
    size_t cutMin = 0;
    size_t cutMax = 0;
    // In place of the paces above: the steps of a link whose time the test moves.
    std::shared_ptr<LockstepLink> lockstep = nullptr;
    // The answer to a request without Range stops after this much body until `release` says
    // so (asked every few ms, for 20 s at most): the test then knows what the client did
    // meanwhile, however fast or loaded the machine is. On a lockstep link, the first bytes
    // go through it too.
    size_t holdAfter = 0;
    std::function<bool()> release = nullptr;
};
// Serves the content with Range support ("bytes=N-" and "bytes=N-M"), 206 with
// Content-Range for a range, 200 for the whole.
Handler ServeFile(std::shared_ptr<const std::string> content, FileOptions options = {});

// A deterministic pseudo-random content of the given size.
std::shared_ptr<const std::string> MakeContent(size_t size, uint32_t seed = 1);

}  // namespace testsupport
