// The waker ends waits from another thread. Every wait here has a minute's time-out (or
// none): it can only return early because it was woken, so no test depends on the pace.
#include "platform/waker.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/tcp_socket.h"
#include "support/test_socket.h"

namespace {

using platform::NetStatus;
using platform::Waker;
namespace sock = testsupport::sock;

constexpr int kMinute = 60000;

TEST(Waker, WakeEndsEveryWaitUntilCleared) {
    Waker w;
    EXPECT_FALSE(w.Wait(0));
    std::thread waker([&] { w.Wake(); });
    EXPECT_TRUE(w.Wait(-1));
    waker.join();
    // Still woken: a second wait, and a wait on many, end at once.
    EXPECT_TRUE(w.Wait(kMinute));
    platform::WaitForAny({&w, nullptr}, kMinute);
    w.Clear();
    EXPECT_FALSE(w.woken());
    EXPECT_FALSE(w.Wait(0));
}

TEST(Waker, APokeEndsOneWaitWithoutTheFlag) {
    Waker w;
    std::thread poker([&] { w.Poke(); });
    EXPECT_FALSE(w.Wait(-1));  // returned for the poke
    poker.join();
    EXPECT_FALSE(w.Wait(0));  // the poke was taken
    // A poke before the wait is not lost.
    w.Poke();
    Waker other;
    platform::WaitForAny({&other, &w}, kMinute);
    EXPECT_FALSE(w.woken());
}

// A connected loopback pair: the socket under test and its silent far end.
struct Pair {
    Pair() {
        sock::Startup();
        listener = sock::ListenLoopback(&port);
        std::vector<platform::SocketAddress> addresses;
        EXPECT_EQ(platform::ResolveAll("127.0.0.1", port, &addresses), NetStatus::kOk);
        EXPECT_TRUE(!addresses.empty() && socket.StartConnect(addresses[0]));
        platform::TcpSocket* connecting = &socket;
        platform::ConnectState state = platform::ConnectState::kPending;
        while (state == platform::ConnectState::kPending)
            platform::TcpSocket::WaitForConnects(&connecting, 1, kMinute, platform::NeverWoken(), &state);
        EXPECT_EQ(state, platform::ConnectState::kConnected);
        peer = sock::Accept(listener);
    }
    ~Pair() {
        sock::Close(peer);
        sock::Close(listener);
    }
    int port = 0;
    sock::Handle listener = sock::kInvalid, peer = sock::kInvalid;
    platform::TcpSocket socket;
};

TEST(Waker, ASocketWaitEndsWhenWokenAndGoesOnAfterAPoke) {
    Pair pair;
    Waker stop;
    char byte = 0;
    size_t got = 0;
    // A poke alone does not end the read: the byte sent after it arrives.
    std::thread poker([&] {
        stop.Poke();
        sock::Send(pair.peer, "k", 1);
    });
    EXPECT_EQ(pair.socket.Receive(&byte, 1, &got, kMinute, stop), NetStatus::kOk);
    poker.join();
    EXPECT_EQ(byte, 'k');
    // Nothing more comes: only the wake ends the wait, before its minute.
    std::thread waker([&] { stop.Wake(); });
    EXPECT_EQ(pair.socket.Receive(&byte, 1, &got, kMinute, stop), NetStatus::kStopped);
    waker.join();
    EXPECT_EQ(pair.socket.WaitReady(false, 0, stop), NetStatus::kStopped);
}

}  // namespace
