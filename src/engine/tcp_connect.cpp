#include "engine/tcp_connect.h"

#include <chrono>
#include <vector>

#include "engine/connect_race.h"

namespace engine {
namespace {

// Enough for any name: at 250 ms apart, more attempts would not start within a connect
// time-out, and the Winsock wait watches at most 64 sockets.
constexpr size_t kMaxAddresses = 32;

// The race's attempts on real sockets, one per address.
class SocketAttempts : public ConnectAttempts {
  public:
    explicit SocketAttempts(std::vector<platform::SocketAddress> addresses)
        : addresses_(std::move(addresses)), sockets_(addresses_.size()) {}

    bool Start(size_t i) override { return sockets_[i].StartConnect(addresses_[i]); }

    void Wait(const std::vector<size_t>& pending, int waitMs, platform::ConnectState* states) override {
        std::vector<platform::TcpSocket*> watched;
        for (size_t i : pending)
            watched.push_back(&sockets_[i]);
        platform::TcpSocket::WaitForConnects(watched.data(), watched.size(), waitMs, states);
        // A failed attempt's socket is of no more use.
        for (size_t k = 0; k < pending.size(); ++k)
            if (states[k] == platform::ConnectState::kFailed)
                sockets_[pending[k]].Close();
    }

    platform::TcpSocket& socket(size_t i) { return sockets_[i]; }

  private:
    std::vector<platform::SocketAddress> addresses_;
    std::vector<platform::TcpSocket> sockets_;  // the losers close with this object
};

int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

platform::NetStatus ConnectTcp(const std::string& host,
                               int port,
                               int timeoutMs,
                               const std::atomic<bool>& stop,
                               platform::TcpSocket* out) {
    out->Close();
    std::vector<platform::SocketAddress> addresses;
    platform::NetStatus s = platform::ResolveAll(host, port, &addresses);
    if (s != platform::NetStatus::kOk)
        return s;
    addresses = InterleaveFamilies(addresses);
    if (addresses.size() > kMaxAddresses)
        addresses.resize(kMaxAddresses);
    const size_t count = addresses.size();
    SocketAttempts attempts(std::move(addresses));
    RaceResult r = RaceConnects(count, timeoutMs, stop, attempts, SteadyMs);
    if (r.status == platform::NetStatus::kOk)
        *out = std::move(attempts.socket(r.winner));
    return r.status;
}

}  // namespace engine
