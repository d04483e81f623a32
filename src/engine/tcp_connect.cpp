#include "engine/tcp_connect.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "engine/connect_race.h"
#include "engine/steady_time.h"

namespace engine {
namespace {

// Enough for any name: at 250 ms apart, more attempts would not start within a connect
// time-out, and the Winsock wait watches at most 64 sockets.
constexpr size_t kMaxAddresses = 32;

// The race's attempts on real sockets, one per address.
class SocketAttempts : public ConnectAttempts {
  public:
    SocketAttempts(std::vector<platform::SocketAddress> addresses, const platform::Waker& stop)
        : addresses_(std::move(addresses)), sockets_(addresses_.size()), stop_(stop) {}

    bool Start(size_t i) override { return sockets_[i].StartConnect(addresses_[i]); }

    void Wait(const std::vector<size_t>& pending, int waitMs, platform::ConnectState* states) override {
        std::vector<platform::TcpSocket*> watched;
        for (size_t i : pending)
            watched.push_back(&sockets_[i]);
        platform::TcpSocket::WaitForConnects(watched.data(), watched.size(), waitMs, stop_, states);
        // A failed attempt's socket is of no more use.
        for (size_t k = 0; k < pending.size(); ++k)
            if (states[k] == platform::ConnectState::kFailed)
                sockets_[pending[k]].Close();
    }

    platform::TcpSocket& socket(size_t i) { return sockets_[i]; }

  private:
    std::vector<platform::SocketAddress> addresses_;
    std::vector<platform::TcpSocket> sockets_;  // the losers close with this object
    const platform::Waker& stop_;
};

// The address that won the last race to each host and port. A later connect starts there,
// so the further connections of a task do not wait again on an address that went nowhere
// (RFC 8305 section 4 lets a client order by what it has seen); the others still follow.
class LastWinners {
  public:
    void PutFirst(const std::string& key, std::vector<platform::SocketAddress>* list) {
        std::lock_guard lock(mutex_);
        auto known = winners_.find(key);
        if (known == winners_.end())
            return;
        auto it = std::find_if(list->begin(), list->end(), [&](const platform::SocketAddress& a) {
            return a.length == known->second.length && std::memcmp(a.bytes, known->second.bytes, a.length) == 0;
        });
        if (it != list->end())
            std::rotate(list->begin(), it, it + 1);
    }
    void Note(const std::string& key, const platform::SocketAddress& winner) {
        std::lock_guard lock(mutex_);
        if (winners_.size() >= kMaxKept && !winners_.count(key))
            winners_.clear();
        winners_[key] = winner;
    }

  private:
    static constexpr size_t kMaxKept = 64;
    std::mutex mutex_;
    std::map<std::string, platform::SocketAddress> winners_;
};

LastWinners& Winners() {
    static LastWinners winners;
    return winners;
}

}  // namespace

platform::NetStatus ConnectTcp(const std::string& host,
                               int port,
                               int timeoutMs,
                               const platform::Waker& stop,
                               platform::TcpSocket* out) {
    out->Close();
    std::vector<platform::SocketAddress> addresses;
    platform::NetStatus s = platform::ResolveAll(host, port, &addresses);
    if (s != platform::NetStatus::kOk)
        return s;
    addresses = InterleaveFamilies(addresses);
    const std::string key = host + " " + std::to_string(port);
    Winners().PutFirst(key, &addresses);
    if (addresses.size() > kMaxAddresses)
        addresses.resize(kMaxAddresses);
    const size_t count = addresses.size();
    SocketAttempts attempts(addresses, stop);
    RaceResult r = RaceConnects(count, timeoutMs, stop, attempts, SteadyMs);
    if (r.status == platform::NetStatus::kOk) {
        Winners().Note(key, addresses[r.winner]);
        *out = std::move(attempts.socket(r.winner));
    }
    return r.status;
}

}  // namespace engine
