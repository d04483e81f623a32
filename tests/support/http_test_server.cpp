/*
 * A loopback HTTP server for tests. The constructor opens the listener and starts an accept
 * thread, and that thread gives each accepted socket its own thread running Serve. Serve wraps the
 * socket in a plain or factory-made stream, reads each request head, records it under the mutex
 * and passes it to the matching handler together with a Connection. Connection holds the pacing,
 * pause and close tools that handlers use, and ServeFile builds a handler that answers ranges and
 * applies the faults, paces, cuts and holds set in FileOptions. Stop sets the shared stopping
 * flag, which every wait in Connection watches, then closes the listener, shuts the open sockets
 * and joins all threads.
 */
#include "support/http_test_server.h"
#include "support/lockstep_link.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace testsupport {
namespace {

// Cap on buffered head bytes. A head that reaches this size without a blank line gets no answer,
// and the connection is closed.
constexpr size_t kMaxHead = 256 * 1024;

bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The first line is split at its first and last space, so "GET /a b HTTP/1.1" gives target "/a b".
// With fewer than two spaces, method, target and version stay empty.
Request ParseHead(std::string raw) {
    Request r;
    r.raw = std::move(raw);
    size_t lineEnd = r.raw.find("\r\n");
    std::string first = r.raw.substr(0, lineEnd);
    size_t a = first.find(' ');
    size_t b = first.rfind(' ');
    if (a != std::string::npos && b != std::string::npos && b > a) {
        r.method = first.substr(0, a);
        r.target = first.substr(a + 1, b - a - 1);
        r.version = first.substr(b + 1);
    }
    // With no CRLF at all, no header lines are read.
    size_t pos = lineEnd == std::string::npos ? r.raw.size() : lineEnd + 2;
    while (pos < r.raw.size()) {
        size_t e = r.raw.find("\r\n", pos);
        // e == pos is the empty line that ends the head. A last line without CRLF is dropped, as
        // is any line without a colon.
        if (e == std::string::npos || e == pos) break;
        std::string line = r.raw.substr(pos, e - pos);
        size_t c = line.find(':');
        if (c != std::string::npos) {
            size_t v = c + 1;
            while (v < line.size() && line[v] == ' ') ++v;
            r.headers.emplace_back(line.substr(0, c), line.substr(v));
        }
        pos = e + 2;
    }
    return r;
}

}  // namespace

// When a header repeats, the first one wins.
std::optional<std::string> Request::Header(std::string_view name) const {
    for (const auto& [k, v] : headers)
        if (EqualNoCase(k, name)) return v;
    return std::nullopt;
}

// Loops because the stream may take only part of the bytes. It fails when the stream reports 0 or
// less, or when Reset or Cut has closed the connection; sent_ counts only the bytes taken.
bool Connection::Send(std::string_view bytes) {
    while (!bytes.empty() && !closed_) {
        long n = stream_.Send(bytes.data(), bytes.size());
        if (n <= 0) return false;
        sent_ += static_cast<uint64_t>(n);
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return !closed_;
}

// Deadlines are measured from start, so sleep overshoot does not build up. At 1000 B/s the slices
// are 100 bytes, and after 300 bytes the next deadline is start + 300 ms.
bool Connection::SendPaced(std::string_view bytes, int bytesPerSecond) {
    if (bytesPerSecond <= 0) return Send(bytes);
    size_t slice = std::max<size_t>(1, static_cast<size_t>(bytesPerSecond) / 10);
    auto start = std::chrono::steady_clock::now();
    size_t sent = 0;
    while (sent < bytes.size()) {
        if (stopping_) return false;
        size_t n = std::min(slice, bytes.size() - sent);
        if (!Send(bytes.substr(sent, n))) return false;
        sent += n;
        auto due = start + std::chrono::microseconds(static_cast<long long>(sent) * 1000000 / bytesPerSecond);
        std::this_thread::sleep_until(due);
    }
    return true;
}

// Slices hold a fiftieth of a second of the link's rate, so 5000 B/s gives 100-byte slices of 20
// ms each. Each slot is reserved under the link mutex after link.free, so concurrent answers queue
// up and share the rate instead of adding to it.
bool Connection::SendOnLink(std::string_view bytes, SharedLink& link) {
    const size_t slice = std::max<size_t>(1, static_cast<size_t>(link.bytesPerSecond) / 50);
    for (size_t at = 0; at < bytes.size(); at += slice) {
        const size_t n = std::min(slice, bytes.size() - at);
        std::chrono::steady_clock::time_point due;
        {
            std::lock_guard lock(link.mutex);
            due = std::max(link.free, std::chrono::steady_clock::now()) +
                  std::chrono::microseconds(static_cast<long long>(n) * 1000000 / link.bytesPerSecond);
            link.free = due;
        }
        std::this_thread::sleep_until(due);
        if (stopping_ || !Send(bytes.substr(at, n))) return false;
    }
    return true;
}

// A burst of 0 is treated as 1. There is no pause before the first burst.
bool Connection::SendBursts(std::string_view bytes, size_t burst, int everyMs) {
    burst = std::max<size_t>(burst, 1);
    for (size_t at = 0; at < bytes.size(); at += burst) {
        if (at > 0) SleepMs(everyMs);
        if (stopping_ || !Send(bytes.substr(at, burst))) return false;
    }
    return true;
}

// closed_ stops later sends, and it makes Serve skip Finish and its own close of the socket.
void Connection::Reset() {
    if (closed_) return;
    sock::CloseWithReset(s_);
    closed_ = true;
}

void Connection::Cut() {
    if (closed_) return;
    sock::Close(s_);
    closed_ = true;
}

// This does not set closed_, so Serve still finishes the stream and closes the socket afterwards.
// Reading ends when the peer closes or on error.
void Connection::EndAndAwaitPeer() {
    if (closed_) return;
    stream_.Finish();
    sock::ShutdownSend(s_);
    char buf[512];
    while (!stopping_ && stream_.Recv(buf, sizeof buf) > 0) {
    }
}

// Polls every 5 ms, so even the hour-long kStall sleep ends within a few ms of Stop.
void Connection::SleepMs(int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!stopping_ && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// ListenLoopback writes the real port into port_, which matters when port 0 was asked for. A
// listener that cannot be opened aborts the process.
HttpTestServer::HttpTestServer(int port, StreamFactory secure) : port_(port), secure_(std::move(secure)) {
    sock::Startup();
    listener_ = sock::ListenLoopback(&port_);
    if (listener_ == sock::kInvalid) std::abort();
    acceptThread_ = std::thread([this] { AcceptLoop(); });
}

HttpTestServer::~HttpTestServer() { Stop(); }

std::string HttpTestServer::BaseUrl() const { return (secure_ ? "https://" : "http://") + HostPort(); }
std::string HttpTestServer::HostPort() const { return "127.0.0.1:" + std::to_string(port_); }

void HttpTestServer::Route(const std::string& target, Handler handler) {
    std::lock_guard lock(mutex_);
    routes_[target] = std::move(handler);
}

void HttpTestServer::SetDefault(Handler handler) {
    std::lock_guard lock(mutex_);
    default_ = std::move(handler);
}

std::vector<Request> HttpTestServer::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

int HttpTestServer::Accepted() const {
    std::lock_guard lock(mutex_);
    return accepted_;
}

size_t HttpTestServer::RequestCount() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
}

void HttpTestServer::ClearRequests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
}

// exchange makes any second call, such as the destructor after an explicit Stop, do nothing. The
// accept thread is joined before threads_ is taken, so no thread is added after the swap. Shutting
// the open sockets makes Recv calls that are blocked in Serve return.
void HttpTestServer::Stop() {
    if (stopping_.exchange(true)) return;
    sock::ShutdownBoth(listener_);
    sock::Close(listener_);
    if (acceptThread_.joinable()) acceptThread_.join();
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        for (auto s : open_) sock::ShutdownBoth(s);
        threads.swap(threads_);
    }
    for (auto& t : threads) t.join();
}

void HttpTestServer::AcceptLoop() {
    while (!stopping_) {
        sock::Handle c = sock::Accept(listener_);
        // A failed accept while still running is retried after 2 ms.
        if (c == sock::kInvalid) {
            if (stopping_) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        std::lock_guard lock(mutex_);
        // Checked again under the mutex, so a connection accepted as Stop began is closed rather
        // than served.
        if (stopping_) {
            sock::Close(c);
            return;
        }
        open_.push_back(c);
        // Indices count every accepted connection from 0, including those that never send a
        // request.
        int index = accepted_++;
        threads_.emplace_back([this, c, index] { Serve(c, index); });
    }
}

namespace {

// Passes Recv and Send straight to the socket and keeps the base class's empty Finish.
class PlainStream : public Stream {
public:
    explicit PlainStream(sock::Handle s) : s_(s) {}
    long Recv(char* buf, size_t len) override { return sock::Recv(s_, buf, len); }
    long Send(const char* buf, size_t len) override { return sock::Send(s_, buf, len); }

private:
    sock::Handle s_;
};

}  // namespace

void HttpTestServer::Serve(sock::Handle s, int index) {
    std::unique_ptr<Stream> stream = secure_ ? secure_(s) : std::make_unique<PlainStream>(s);
    if (!stream) {  // the handshake failed: no request
        std::lock_guard lock(mutex_);
        // Removed from open_ so that Stop does not shut a handle that is already closed.
        open_.erase(std::remove(open_.begin(), open_.end(), s), open_.end());
        sock::Close(s);
        return;
    }
    Connection conn(s, *stream, stopping_);
    std::string head;
    char buf[4096];
    // One request, or more while the handler keeps the connection open.
    for (bool more = true; more;) {
        more = false;
        // Bytes read past the blank line stay in head and become the start of the next request on
        // this connection.
        while (head.find("\r\n\r\n") == std::string::npos && head.size() < kMaxHead) {
            long n = stream->Recv(buf, sizeof buf);
            if (n <= 0) break;
            head.append(buf, static_cast<size_t>(n));
        }
        size_t end = head.find("\r\n\r\n");
        if (end != std::string::npos && !stopping_) {
            Request req = ParseHead(head.substr(0, end + 4));
            req.connectionIndex = index;
            Handler handler;
            {
                std::lock_guard lock(mutex_);
                // Recorded before the handler runs, so a test sees the request even while the
                // handler stalls.
                requests_.push_back(req);
                auto it = routes_.find(req.target);
                // Exact target first, then the path without its query: "/f?x=1" falls back to the
                // route "/f".
                if (it == routes_.end()) it = routes_.find(req.target.substr(0, req.target.find('?')));
                handler = it != routes_.end() ? it->second : default_;
            }
            if (handler)
                handler(req, conn);
            else
                conn.Send(MakeReply(404, "not found"));
            // Only the head is removed. Anything the client sent after it is read as the start of
            // the next head.
            head.erase(0, end + 4);
            more = conn.TakeKeepOpen() && !conn.closed();
        }
    }
    // Skipped after Reset or Cut, which have already closed the socket.
    if (!conn.closed()) stream->Finish();
    stream.reset();
    std::lock_guard lock(mutex_);
    open_.erase(std::remove(open_.begin(), open_.end(), s), open_.end());
    if (!conn.closed()) sock::Close(s);
}

// Statuses below 400 get the reason "OK" and others get "Error", so 206 gives "HTTP/1.1 206 OK".
// Every reply closes the connection.
std::string MakeReply(int status, std::string_view body, const std::vector<std::string>& extraHeaders) {
    std::string r = "HTTP/1.1 " + std::to_string(status) + (status < 400 ? " OK" : " Error") + "\r\n";
    for (const auto& h : extraHeaders) r += h + "\r\n";
    r += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
    r += body;
    return r;
}

Handler Respond(int status, std::string body, std::vector<std::string> extraHeaders) {
    return [=](const Request&, Connection& c) { c.Send(MakeReply(status, body, extraHeaders)); };
}

// faults and draws are shared by every call of this handler across connections, so faultCount and
// the cut sequence count this handler's answers.
Handler ServeFile(std::shared_ptr<const std::string> content, FileOptions options) {
    auto faults = std::make_shared<std::atomic<int>>(0);
    auto draws = std::make_shared<std::atomic<uint32_t>>(0);
    return [content, options, faults, draws](const Request& req, Connection& c) {
        const std::string& data = *content;
        size_t from = 0, to = data.size();  // [from, to)
        bool ranged = false;
        // "bytes=100-199" on a 1000-byte file gives from 100 and to 200, the header
        // "Content-Range: bytes 100-199/1000" and a length of 100. "bytes=-500" parses from as 0.
        if (auto range = req.Header("Range"); range && !options.ignoreRange && range->rfind("bytes=", 0) == 0) {
            std::string bytes = range->substr(6);
            size_t dash = bytes.find('-');
            if (dash != std::string::npos) {
                from = std::strtoull(bytes.substr(0, dash).c_str(), nullptr, 10);
                if (dash + 1 < bytes.size() && !options.ignoreRangeEnd) to = std::min<size_t>(data.size(), std::strtoull(bytes.c_str() + dash + 1, nullptr, 10) + 1);
                ranged = true;
            }
        }
        // A start at or past the end of the content gets a 416 with an empty body.
        if (ranged && from >= data.size()) {
            c.Send("HTTP/1.1 416 Range Not Satisfiable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            return;
        }
        std::string head = ranged ? "HTTP/1.1 206 Partial Content\r\n" : "HTTP/1.1 200 OK\r\n";
        // contentRangeShift changes only the number in the header; the body still starts at from.
        if (ranged)
            head += "Content-Range: bytes " + std::to_string(from + options.contentRangeShift) + "-" +
                    std::to_string(to - 1) + "/" +
                    std::to_string(data.size()) + "\r\n";
        if (!options.omitLength) head += options.lengthHeader + ": " + std::to_string(to - from) + "\r\n";
        for (const auto& h : options.extraHeaders) head += h + "\r\n";
        // An absent Connection header compares unequal to "close", so keep-alive then holds.
        const bool keep = options.keepAlive && req.Header("Connection") != "close";
        head += "Content-Type: audio/mpeg\r\nAccept-Ranges: bytes\r\n";
        head += keep ? "\r\n" : "Connection: close\r\n\r\n";
        if (!c.Send(head)) return;
        std::string_view body = std::string_view(data).substr(from, to - from);
        // Faults choose their answers by whether a Range header was sent, even when ignoreRange
        // turns the answer into a 200.
        bool hasRange = req.Header("Range").has_value();
        // fetch_add runs only for answers that pass the earlier tests, so exactly the first
        // faultCount such answers get the fault.
        if (options.fault != Fault::kNone && hasRange == options.faultRanged && faults->fetch_add(1) < options.faultCount) {
            // The prefix before a fault uses only the per-connection pace, never link, burst or
            // lockstep. The 200 ms pause lets it arrive before the reset or close.
            if (!c.SendPaced(body.substr(0, std::min(options.faultAfter, body.size())), options.bytesPerSecond)) return;
            c.SleepMs(options.fault == Fault::kStall ? 3600 * 1000 : 200);
            if (options.fault == Fault::kReset) c.Reset();
            if (options.fault == Fault::kCut) c.Cut();
            return;
        }
        bool cut = false;
        if (options.cutMax > 0) {
            // Drawn per answer from a fixed sequence, so a run can be repeated.
            uint32_t x = (draws->fetch_add(1) + 1) * 2654435761u;
            x ^= x >> 15;
            x *= 2246822519u;
            x ^= x >> 13;
            size_t span = options.cutMax - std::min(options.cutMin, options.cutMax) + 1;
            size_t at = options.cutMin + x % span;
            // A body shorter than the cut point is sent whole and not cut.
            cut = at < body.size();
            body = body.substr(0, std::min(at, body.size()));
        }
        // Only answers without a Range header are held. The hold polls every 5 ms for at most 20
        // s, then sends the rest anyway.
        if (options.release && !hasRange) {
            const size_t first = std::min(options.holdAfter, body.size());
            const std::string_view prefix = body.substr(0, first);
            if (!(options.lockstep ? options.lockstep->Send(c, prefix) : c.Send(prefix))) return;
            body.remove_prefix(first);
            for (int waited = 0; !options.release() && waited < 20000 && !c.Stopping(); waited += 5)
                c.SleepMs(5);
        }
        // Priority: lockstep, then shared link, then bursts, then per-connection pace. A pace of 0
        // sends at once.
        bool sent = options.lockstep          ? options.lockstep->Send(c, body)
                    : options.link            ? c.SendOnLink(body, *options.link)
                    : options.burstBytes > 0 ? c.SendBursts(body, options.burstBytes, options.burstEveryMs)
                                             : c.SendPaced(body, options.bytesPerSecond);
        // A cut answer ends with a plain close after the shortened body. Keep-alive applies only
        // when the whole body went out.
        if (sent && cut) c.Cut();
        if (sent && !cut && keep) c.KeepOpen();
    };
}

// xorshift32 taking the top 8 bits for each byte, so the same size and seed always give the same
// bytes. The +1 turns seed 0 into a starting state of 1 instead of 0.
std::shared_ptr<const std::string> MakeContent(size_t size, uint32_t seed) {
    auto s = std::make_shared<std::string>(size, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        (*s)[i] = static_cast<char>(x >> 24);
    }
    return s;
}

}  // namespace testsupport
