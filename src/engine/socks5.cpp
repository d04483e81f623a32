/*
 * Drives the client side of a SOCKS5 handshake as a byte-fed state machine. Start builds the
 * greeting. Feed collects exactly the bytes each step expects in got_ and, once need_ is reached,
 * calls Step. Step judges those bytes, appends any reply to *send and sets need_ for the next
 * step: method choice, optional user and password, CONNECT, then the bound address. The machine
 * stops in kOpen or kFailed, and DescribeSocksReply turns a failed CONNECT's reply code into a
 * Failure and a text.
 */
#include "engine/socks5.h"

#include <algorithm>

namespace engine {
namespace {

constexpr char kVersion = 5;
constexpr char kNoAuth = 0;
constexpr char kUserPassword = 2;
// Compared through Byte, as unsigned, because 0xFF stored in a plain char may read as negative.
constexpr unsigned char kNoAcceptable = 0xFF;
constexpr char kAuthVersion = 1;  // RFC 1929's sub-negotiation
constexpr char kConnect = 1;
constexpr char kIpv4 = 1, kName = 3, kIpv6 = 4;

// Yields 0..255 whatever the signedness of char, so length bytes add correctly and 0xFF compares
// equal.
unsigned char Byte(const std::string& s, size_t i) {
    return static_cast<unsigned char>(s[i]);
}

}  // namespace

Socks5Handshake::Socks5Handshake(Socks5Target target, std::optional<std::string> user, std::string password)
    : target_(std::move(target)), user_(std::move(user)), password_(std::move(password)) {}

std::string Socks5Handshake::Start() const {
    // An empty address means the proxy resolves the name, whose length must fit the one length
    // byte of the CONNECT request.
    const bool named = target_.address.empty();
    if (named ? target_.name.empty() || target_.name.size() > 255
              : target_.address.size() != 4 && target_.address.size() != 16)
        return std::string();
    // The second byte counts the methods that follow: two with a user, otherwise only no
    // authentication.
    if (user_)
        return std::string{kVersion, 2, kNoAuth, kUserPassword};
    return std::string{kVersion, 1, kNoAuth};
}

size_t Socks5Handshake::Feed(const char* data, size_t size, std::string* send) {
    size_t used = 0;
    while (used < size && state_ != State::kOpen && state_ != State::kFailed) {
        // Takes no more than the current step still needs, so bytes after the handshake stay
        // unread; e.g. need_ 2 with 1 in got_ and 5 fed takes 1 and steps.
        size_t take = std::min(size - used, need_ - got_.size());
        got_.append(data + used, take);
        used += take;
        if (got_.size() == need_)
            Step(send);
    }
    // Once kOpen, any bytes past `used` are the server's and stay with the caller.
    return used;
}

// One step's bytes are complete in got_: judge them and set up the next step.
void Socks5Handshake::Step(std::string* send) {
    switch (state_) {
        case State::kChoosing: {
            if (got_[0] != kVersion)
                return Fail(Error::kNotSocks5);
            const char method = got_[1];
            // A password chosen when no user was offered is refused like no acceptable method.
            if (Byte(got_, 1) == kNoAcceptable || (method == kUserPassword && !user_))
                return Fail(Error::kNoMethod);
            if (method == kUserPassword) {
                send->push_back(kAuthVersion);
                send->push_back(static_cast<char>(user_->size()));
                *send += *user_;
                send->push_back(static_cast<char>(password_.size()));
                *send += password_;
                state_ = State::kAuthenticating;
                got_.clear();
                need_ = 2;
                return;
            }
            // Any method other than the two offered is treated as a protocol error.
            if (method != kNoAuth)
                return Fail(Error::kNotSocks5);
            break;  // on to CONNECT
        }
        case State::kAuthenticating:
            if (got_[0] != kAuthVersion)
                return Fail(Error::kNotSocks5);
            if (got_[1] != 0)
                return Fail(Error::kAuthRejected);
            break;  // on to CONNECT
        case State::kConnecting: {
            if (got_[0] != kVersion || got_[2] != 0)
                return Fail(Error::kNotSocks5);
            // Nonzero codes are kept for reply(), which DescribeSocksReply can name.
            reply_ = Byte(got_, 1);
            if (reply_ != 0)
                return Fail(Error::kReply);
            // The bound address: its length follows from its type; a name gives its own
            // length in the next byte. Then two bytes of port.
            const char type = got_[3];
            // need_ grows from the 4 header bytes: IPv4 gives 4+4+2 = 10, IPv6 22, a name 5 to
            // read its length byte first.
            if (type == kIpv4)
                need_ += 4 + 2;
            else if (type == kIpv6)
                need_ += 16 + 2;
            else if (type == kName)
                need_ += 1;
            else
                return Fail(Error::kNotSocks5);
            state_ = State::kBound;
            return;
        }
        case State::kBound:
            // A name's length byte has arrived at size 5: e.g. length 7 gives need_ 5+7+2 = 14,
            // and the next Step at 14 bytes opens.
            if (got_[3] == kName && got_.size() == 5) {
                need_ += Byte(got_, 4) + 2u;
                return;
            }
            // Clearing got_ leaves nothing buffered, since Feed stops before taking any server
            // byte.
            state_ = State::kOpen;
            got_.clear();
            return;
        case State::kOpen:
        case State::kFailed:
            return;
    }
    // CONNECT to the target (RFC 1928 section 4).
    send->push_back(kVersion);
    send->push_back(kConnect);
    send->push_back(0);
    if (target_.address.empty()) {
        send->push_back(kName);
        send->push_back(static_cast<char>(target_.name.size()));
        *send += target_.name;
    } else {
        send->push_back(target_.address.size() == 4 ? kIpv4 : kIpv6);
        *send += target_.address;
    }
    // Port goes most significant byte first: 8080 is sent as 0x1F then 0x90.
    send->push_back(static_cast<char>((target_.port >> 8) & 0xFF));
    send->push_back(static_cast<char>(target_.port & 0xFF));
    state_ = State::kConnecting;
    got_.clear();
    // The CONNECT reply is first read up to its address type byte.
    need_ = 4;
}

SocksReply DescribeSocksReply(int reply) {
    static constexpr SocksReply kReplies[] = {
        {Failure::kProxyRefused, "unknown reply"},
        {Failure::kProxyTarget, "general failure"},
        {Failure::kProxyRefused, "not allowed by its rules"},
        {Failure::kProxyTarget, "network unreachable"},
        {Failure::kProxyTarget, "host unreachable"},
        {Failure::kProxyTarget, "connection refused"},
        {Failure::kProxyTarget, "TTL expired"},
        {Failure::kProxyRefused, "command not supported"},
        {Failure::kProxyRefused, "address type not supported"},
    };
    // Codes 1 to 8 index the table directly; 0 and every other value fall back to the entry at
    // index 0.
    return reply >= 1 && reply <= 8 ? kReplies[reply] : kReplies[0];
}

}  // namespace engine
