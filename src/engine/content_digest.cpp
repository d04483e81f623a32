/*
 * Reads the whole-file digest that a server states in one of three header fields and keeps the
 * strongest usable one. Repr-Digest goes through Dictionary, a small cursor over the field that
 * collects each member's key and, for byte-sequence values, the decoded bytes. Digest is split at
 * commas into name=base64 items, and Content-MD5 is a single base64 value. Every candidate passes
 * through Offer, which drops a value whose length does not fit its algorithm and keeps the
 * higher-ranked of the current best and the newcomer.
 */
#include "engine/content_digest.h"
#include "platform/ascii.h"

#include <utility>
#include <vector>

namespace engine {
namespace {

using platform::DigestAlgorithm;
using platform::EqualNoCase;

bool IsLower(char c) {
    return c >= 'a' && c <= 'z';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsAlpha(char c) {
    return IsLower(c) || (c >= 'A' && c <= 'Z');
}

// Maps the standard base64 alphabet to 6-bit values: A-Z to 0-25, a-z to 26-51, digits to 52-61,
// '+' to 62 and '/' to 63. It returns -1 for anything else, including the URL-safe '-' and '_' and
// '=' itself.
int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (IsLower(c))
        return c - 'a' + 26;
    if (IsDigit(c))
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// A reader of an RFC 8941 dictionary: each member's key, and its value when that is a byte
// sequence. Every other kind of value is read over and left, so that one member of a kind
// unknown here does not hide the others; a field that does not parse is ignored whole.
class Dictionary {
  public:
    explicit Dictionary(std::string_view s) : s_(s) {}

    // The members in order, key and bytes (nullopt when not a byte sequence); false when
    // the field is not a dictionary.
    bool Parse(std::vector<std::pair<std::string, std::optional<std::string>>>* members) {
        SkipSpaces();
        // An empty or all-space field parses as a dictionary with no members, which FromReprDigest
        // then turns into nothing.
        if (AtEnd())
            return true;
        for (;;) {
            std::string key;
            if (!Key(&key))
                return false;
            std::optional<std::string> bytes;
            // A key without '=' is a boolean member, and bytes stays nullopt for it and for every
            // value kind except a byte sequence.
            if (Next('=')) {
                if (Peek() == '(') {
                    if (!InnerList())
                        return false;
                } else if (!BareItem(&bytes)) {
                    return false;
                }
            }
            if (!Parameters())
                return false;
            members->emplace_back(std::move(key), std::move(bytes));
            SkipBlanks();
            if (AtEnd())
                return true;
            if (!Next(','))
                return false;
            SkipBlanks();
            if (AtEnd())
                return false;  // a trailing comma
        }
    }

  private:
    bool AtEnd() const { return at_ >= s_.size(); }
    char Peek() const { return AtEnd() ? '\0' : s_[at_]; }
    bool Next(char c) {
        // Peek gives '\0' past the end, so the AtEnd test keeps Next('\0') from matching there.
        if (Peek() != c || AtEnd())
            return false;
        ++at_;
        return true;
    }
    void SkipSpaces() {
        while (Peek() == ' ')
            ++at_;
    }
    void SkipBlanks() {
        while (Peek() == ' ' || Peek() == '\t')
            ++at_;
    }

    bool Key(std::string* key) {
        const char c = Peek();
        // Keys must start with a lowercase letter or '*', so an uppercase key such as 'SHA-256='
        // fails the whole Repr-Digest field.
        if (!IsLower(c) && c != '*')
            return false;
        while (IsLower(Peek()) || IsDigit(Peek()) || Peek() == '_' || Peek() == '-' || Peek() == '.' || Peek() == '*')
            *key += s_[at_++];
        return true;
    }

    bool Parameters() {
        while (Next(';')) {
            SkipSpaces();
            std::string key;
            if (!Key(&key))
                return false;
            std::optional<std::string> ignored;
            if (Next('=') && !BareItem(&ignored))
                return false;
        }
        return true;
    }

    bool InnerList() {
        Next('(');
        for (;;) {
            SkipSpaces();
            if (Next(')'))
                return Parameters();
            std::optional<std::string> ignored;
            if (!BareItem(&ignored) || !Parameters())
                return false;
            // After an inner-list item only a space or ')' may follow, so '(a,b)' fails.
            if (Peek() != ' ' && Peek() != ')')
                return false;
        }
    }

    // Integers, decimals, strings, tokens, byte sequences, booleans and dates (RFC 9651).
    bool BareItem(std::optional<std::string>* bytes) {
        const char c = Peek();
        // Numbers and dates are only stepped over, not checked. Any run of digits and dots after
        // the first character is taken, and the item is good if that run is non-empty or the first
        // character was a digit: '5' and '-1.5' pass, while a lone '-' or '@' fails.
        if (c == '-' || IsDigit(c) || c == '@') {
            ++at_;
            size_t digits = 0;
            while (IsDigit(Peek()) || Peek() == '.')
                ++at_, ++digits;
            return digits > 0 || IsDigit(c);
        }
        if (c == '"') {
            for (++at_; !AtEnd(); ++at_) {
                const char d = s_[at_];
                if (d == '\\') {
                    ++at_;
                    if (Peek() != '"' && Peek() != '\\')
                        return false;
                } else if (d == '"') {
                    ++at_;
                    return true;
                } else if (d < 0x20 || d > 0x7E) {
                    return false;
                }
            }
            return false;
        }
        if (c == ':') {
            // The byte sequence runs to the next colon, and its content must be valid base64 or
            // the whole field fails; for example ':QQ==:' yields the single byte 65.
            const size_t end = s_.find(':', at_ + 1);
            if (end == std::string_view::npos)
                return false;
            std::string decoded;
            if (!DecodeBase64(s_.substr(at_ + 1, end - at_ - 1), &decoded))
                return false;
            *bytes = std::move(decoded);
            at_ = end + 1;
            return true;
        }
        if (c == '?') {
            ++at_;
            return Next('0') || Next('1');
        }
        if (IsAlpha(c) || c == '*') {
            static constexpr std::string_view kTokenMarks = "!#$%&'*+-.^_`|~:/";
            while (IsAlpha(Peek()) || IsDigit(Peek()) ||
                   (!AtEnd() && kTokenMarks.find(Peek()) != std::string_view::npos))
                ++at_;
            return true;
        }
        return false;
    }

    std::string_view s_;
    size_t at_ = 0;
};

// The stronger of two candidates; a value of the wrong length is none.
void Offer(DigestAlgorithm a, std::string bytes, std::optional<StatedDigest>* best) {
    if (bytes.size() != platform::DigestSize(a))
        return;
    auto rank = [](DigestAlgorithm x) {
        switch (x) {
            case DigestAlgorithm::kMd5:
                return 0;
            case DigestAlgorithm::kSha1:
                return 1;
            case DigestAlgorithm::kSha256:
                return 2;
            case DigestAlgorithm::kSha512:
                return 3;
        }
        return 0;
    };
    // On equal rank the earlier candidate stays, so in Digest the first valid value of an
    // algorithm wins. A value of the wrong length was already skipped, which leaves room for a
    // later one.
    if (!*best || rank(a) > rank((*best)->algorithm))
        *best = StatedDigest{a, std::move(bytes)};
}

}  // namespace

bool DecodeBase64(std::string_view text, std::string* bytes) {
    while (!text.empty() && text.back() == '=')
        text.remove_suffix(1);
    // Trailing padding is stripped first. A last group of one character carries only 6 bits, less
    // than a byte, so it is refused.
    if (text.size() % 4 == 1)
        return false;
    std::string out;
    out.reserve(text.size() * 3 / 4);
    uint32_t acc = 0;
    int bits = 0;
    for (char c : text) {
        const int v = Base64Value(c);
        if (v < 0)
            return false;
        // Each character adds 6 bits, and a byte is emitted once 8 are pending. For 'QQ' the
        // values 16 and 16 give acc 1040 with 12 bits, so (1040 >> 4) & 0xFF = 65 is written and
        // the 4 leftover bits are dropped. Only low bits are ever read, so bits shifted off the
        // top do not matter.
        acc = (acc << 6) | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xFF);
        }
    }
    *bytes = std::move(out);
    return true;
}

std::optional<StatedDigest> FromReprDigest(std::string_view field) {
    std::vector<std::pair<std::string, std::optional<std::string>>> members;
    if (!Dictionary(field).Parse(&members))
        return std::nullopt;
    // A key given twice counts as its last value (RFC 8941 section 4.2.2).
    std::optional<std::string> sha256, sha512;
    for (auto& [key, bytes] : members) {
        if (key == "sha-256")
            sha256 = std::move(bytes);
        else if (key == "sha-512")
            sha512 = std::move(bytes);
    }
    std::optional<StatedDigest> best;
    if (sha256)
        Offer(DigestAlgorithm::kSha256, std::move(*sha256), &best);
    // SHA-512 is offered second and outranks SHA-256, so it wins whenever its length is right.
    if (sha512)
        Offer(DigestAlgorithm::kSha512, std::move(*sha512), &best);
    return best;
}

std::optional<StatedDigest> FromDigest(std::string_view field) {
    std::optional<StatedDigest> best;
    while (!field.empty()) {
        const size_t comma = field.find(',');
        const std::string_view item = platform::TrimSpaces(field.substr(0, comma));
        // An item without '=', or whose value is not base64, is skipped rather than failing the
        // field. The first '=' splits name from value, so any padding stays with the value.
        field = comma == std::string_view::npos ? std::string_view() : field.substr(comma + 1);
        const size_t eq = item.find('=');
        if (eq == std::string_view::npos)
            continue;
        const std::string_view name = platform::TrimSpaces(item.substr(0, eq));
        std::string bytes;
        if (!DecodeBase64(platform::TrimSpaces(item.substr(eq + 1)), &bytes))
            continue;
        // The names of RFC 3230 and RFC 5843, in any case.
        if (EqualNoCase(name, "md5"))
            Offer(DigestAlgorithm::kMd5, std::move(bytes), &best);
        else if (EqualNoCase(name, "sha"))
            Offer(DigestAlgorithm::kSha1, std::move(bytes), &best);
        else if (EqualNoCase(name, "sha-256"))
            Offer(DigestAlgorithm::kSha256, std::move(bytes), &best);
        else if (EqualNoCase(name, "sha-512"))
            Offer(DigestAlgorithm::kSha512, std::move(bytes), &best);
    }
    return best;
}

std::optional<StatedDigest> FromContentMd5(std::string_view field) {
    std::string bytes;
    std::optional<StatedDigest> best;
    // The trimmed value is offered only if it decodes, and Offer keeps it only at MD5's digest
    // size.
    if (DecodeBase64(platform::TrimSpaces(field), &bytes))
        Offer(DigestAlgorithm::kMd5, std::move(bytes), &best);
    return best;
}

}  // namespace engine
