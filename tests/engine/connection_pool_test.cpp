#include "engine/connection_pool.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "support/test_socket.h"

namespace engine {
namespace {

using Stream = std::unique_ptr<platform::NetStream>;
namespace sock = testsupport::sock;

// Loopback connections whose far ends the test holds, to see which of them the pool closed.
class Loopback {
  public:
    Loopback() {
        sock::Startup();
        platform::NetStartup();
        listener_ = sock::ListenLoopback(&port_);
    }
    ~Loopback() {
        for (sock::Handle peer : peers_)
            sock::Close(peer);
        sock::Close(listener_);
    }

    // A connected stream; its far end is Peer(i) for the i-th one made.
    Stream Connect() {
        std::vector<platform::SocketAddress> addresses;
        EXPECT_EQ(platform::ResolveAll("127.0.0.1", port_, &addresses), platform::NetStatus::kOk);
        platform::TcpSocket socket;
        EXPECT_TRUE(!addresses.empty() && socket.StartConnect(addresses[0]));
        platform::TcpSocket* connecting = &socket;
        platform::ConnectState state = platform::ConnectState::kPending;
        while (state == platform::ConnectState::kPending)
            platform::TcpSocket::WaitForConnects(&connecting, 1, 1000, platform::NeverWoken(), &state);
        EXPECT_EQ(state, platform::ConnectState::kConnected);
        peers_.push_back(sock::Accept(listener_));
        auto stream = std::make_unique<platform::NetStream>();
        stream->Adopt(std::move(socket));
        return stream;
    }
    sock::Handle Peer(size_t i) const { return peers_.at(i); }

  private:
    int port_ = 0;
    sock::Handle listener_ = sock::kInvalid;
    std::vector<sock::Handle> peers_;
};

// True once the far end sees the stream's end (it blocks while the stream stays open).
bool ClosedByPool(sock::Handle peer) {
    char byte;
    return sock::Recv(peer, &byte, 1) == 0;
}

// The stream still works: a byte from the far end arrives.
bool StillOpen(sock::Handle peer, platform::NetStream& stream) {
    char byte = 0;
    size_t got = 0;
    return sock::Send(peer, "k", 1) == 1 &&
           stream.Receive(&byte, 1, &got, 5000, platform::NeverWoken()) == platform::NetStatus::kOk && got == 1 &&
           byte == 'k';
}

TEST(ConnectionPoolTest, TakesTheNewestOfItsKeyAndDropsTheOldest) {
    Loopback net;
    ConnectionPool pool(2);
    Stream a = net.Connect(), b = net.Connect(), c = net.Connect();
    platform::NetStream *pb = b.get(), *pc = c.get();
    pool.Put("x", std::move(a));
    pool.Put("x", std::move(b));
    EXPECT_EQ(pool.Take("y"), nullptr);
    Stream taken = pool.Take("x");
    EXPECT_EQ(taken.get(), pb);  // the newest: the least likely to be closed by now
    pool.Put("x", std::move(c));
    pool.Put("y", net.Connect());  // full: the oldest (a) goes
    EXPECT_EQ(pool.Size(), 2u);
    EXPECT_TRUE(ClosedByPool(net.Peer(0)));
    Stream kept = pool.Take("x");
    ASSERT_EQ(kept.get(), pc);
    EXPECT_TRUE(StillOpen(net.Peer(2), *kept));
    EXPECT_EQ(pool.Take("x"), nullptr);
    EXPECT_NE(pool.Take("y"), nullptr);
}

TEST(ConnectionPoolTest, ConnectionsIdleTooLongAreNotTaken) {
    ConnectionPool pool(4, std::chrono::milliseconds(0));
    pool.Put("x", std::make_unique<platform::NetStream>());
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(pool.Take("x"), nullptr);
    EXPECT_EQ(pool.Size(), 0u);
}

}  // namespace
}  // namespace engine
