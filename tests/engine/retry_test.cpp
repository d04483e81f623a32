// Waiting when told: HTTP dates, Retry-After, the backoff and the retry decision.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/http_date.h"
#include "engine/retry_after.h"
#include "engine/retry_decision.h"

namespace {

using engine::Attempted;
using engine::Backoff;
using engine::Failure;
using engine::RetryDecision;
using engine::RetryRules;

// Unix seconds for the date in the comment; every date case below is an offset from it.
constexpr int64_t kNow = 784111777;  // Sun, 06 Nov 1994 08:49:37 GMT

// Each of the three date forms must match exactly: GMT only, a two-digit day and four-digit year
// in the first form, a capitalised month, a real calendar day, an hour below 24, and no trailing
// bytes. The third form pads a one-digit day with a space, so "Nov 6" is rejected while "Nov  6"
// and "Nov 16" (kNow + 10 days) parse.
TEST(HttpDate, TheThreeFormsAndWhatIsNotOne) {
    struct Case {
        const char* text;
        std::optional<int64_t> unix;
    };
    const Case cases[] = {
        {"Sun, 06 Nov 1994 08:49:37 GMT", kNow},
        {"Sunday, 06-Nov-94 08:49:37 GMT", kNow},
        {"Sun Nov  6 08:49:37 1994", kNow},
        {"Sun Nov 16 08:49:37 1994", kNow + 10 * 86400},
        {"Thu, 01 Jan 1970 00:00:00 GMT", 0},
        {"Tue, 29 Feb 2000 23:59:59 GMT", 951868799},
        {"Sat, 31 Dec 2039 23:59:60 GMT", 2208988800},  // a leap second: the next second
        // Malformed: another zone, a missing piece, a bad day or time, trailing bytes.
        {"Sun, 06 Nov 1994 08:49:37 UTC", std::nullopt},
        {"Sun, 6 Nov 1994 08:49:37 GMT", std::nullopt},
        {"Sun, 06 Nov 94 08:49:37 GMT", std::nullopt},
        {"Sun, 06 nov 1994 08:49:37 GMT", std::nullopt},
        {"Sun, 30 Feb 1994 08:49:37 GMT", std::nullopt},
        {"Sun, 06 Nov 1994 24:00:00 GMT", std::nullopt},
        {"Sun, 06 Nov 1994 08:49:37 GMT ", std::nullopt},
        {"Sun Nov 6 08:49:37 1994", std::nullopt},
        {"", std::nullopt},
        {"120", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(engine::ParseHttpDate(c.text, kNow), c.unix);
    }
    EXPECT_EQ(engine::FormatHttpDate(kNow), "Sun, 06 Nov 1994 08:49:37 GMT");
    // Formatting then parsing must give back the same second.
    EXPECT_EQ(engine::ParseHttpDate(engine::FormatHttpDate(2000000000), kNow), 2000000000);
}

// A two-digit year is resolved against the now argument, so the same text can map to different
// centuries.
TEST(HttpDate, TwoDigitYearsStayWithinFiftyYearsAhead) {
    // Read in 2030: 79 is 2079, 81 would be more than 50 years ahead and is 1981.
    const int64_t in2030 = *engine::ParseHttpDate("Tue, 01 Jan 2030 00:00:00 GMT", 0);
    EXPECT_EQ(engine::ParseHttpDate("Sunday, 01-Jan-79 00:00:00 GMT", in2030),
              engine::ParseHttpDate("Sun, 01 Jan 2079 00:00:00 GMT", 0));
    EXPECT_EQ(engine::ParseHttpDate("Thursday, 01-Jan-81 00:00:00 GMT", in2030),
              engine::ParseHttpDate("Thu, 01 Jan 1981 00:00:00 GMT", 0));
}

TEST(RetryAfter, SecondsOrDateCappedAndNothingForTheRest) {
    // nowMs is 250 ms past kNow. A date 3 s after kNow is therefore 3000 − 250 = 2750 ms away, and
    // a date at kNow has already passed.
    const int64_t nowMs = kNow * 1000 + 250;
    const int64_t cap = 60000;
    struct Case {
        std::string value;
        std::optional<int64_t> ms;
    };
    // Delta seconds may carry surrounding spaces but no sign, fraction or unit. Any value past the
    // cap, even one too large for 64 bits, comes back as the cap, while a past date or unparsable
    // text gives nothing.
    const Case cases[] = {
        {"1", 1000},
        {"0", 0},
        {" 2 ", 2000},
        {"59", 59000},
        {"61", cap},  // longer than the cap
        {"99999", cap},
        {"99999999999999999999999999", cap},  // would overflow
        {engine::FormatHttpDate(kNow + 3), 2750},
        {"Sunday, 06-Nov-94 08:49:40 GMT", 2750},
        {"Sun Nov  6 08:49:40 1994", 2750},
        {engine::FormatHttpDate(kNow + 86400), cap},
        {engine::FormatHttpDate(kNow), std::nullopt},  // has passed (by 250 ms)
        {engine::FormatHttpDate(kNow - 3600), std::nullopt},
        {"", std::nullopt},
        {"-1", std::nullopt},
        {"1.5", std::nullopt},
        {"soon", std::nullopt},
        {"1 s", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(engine::RetryAfterMs(c.value, nowMs, cap), c.ms);
    }
}

TEST(Backoff, DoublesWithinAFifthEitherWayUpToTheCap) {
    Backoff a(42), b(42), c(43);
    bool differs = false;
    for (int attempt = 0; attempt < 8; ++attempt) {
        SCOPED_TRACE(attempt);
        // The nominal wait is 1000 << attempt, so attempts 0–4 give 1000 to 16000 and attempt 5
        // onward is capped at 30000; the jittered wait must stay within 20% of it and never exceed
        // the cap.
        const int64_t nominal = std::min<int64_t>(1000LL << attempt, 30000);
        const int64_t wait = a.NextMs(attempt, 1000, 30000);
        EXPECT_GE(wait, nominal * 8 / 10);
        EXPECT_LE(wait, std::min<int64_t>(nominal * 12 / 10, 30000));
        EXPECT_EQ(b.NextMs(attempt, 1000, 30000), wait);  // the same seed, the same waits
        differs |= c.NextMs(attempt, 1000, 30000) != wait;
    }
    // Over eight attempts, a different seed must yield at least one different wait.
    EXPECT_TRUE(differs);
    EXPECT_LE(a.NextMs(1000, 1000, 30000), 30000);  // no overflow however many attempts
}

TEST(RetryDecision, TemporaryAnswersWaitNetworkFailuresPauseTheRestIsFinal) {
    RetryRules cli;  // qzln-get: backoff from 1 s, waits at most 10 s, 3 failures
    cli.maxRetries = 3;
    cli.backoffBaseMs = 1000;
    cli.maxWaitMs = 10000;
    cli.pauseAfterProgress = false;
    cli.serverErrors = engine::ServerErrors::kWaitOut;
    RetryRules none = cli;
    none.maxRetries = 0;
    // Default rules; the cases below show a 5000 ms shortest wait, a 60000 ms cap, and 500, 502
    // and 504 treated as final.
    RetryRules window;  // the window's engine: the 5000 ms pause, also as the shortest wait
    using A = RetryDecision::Action;
    struct Case {
        const char* name;
        const RetryRules& rules;
        Attempted in;
        A action;
        int64_t minWait, maxWait;
        bool counts;
    };
    // Builds an HTTP-status failure stamped at kNow, so Retry-After dates resolve against the same
    // clock as the date cases.
    auto status = [](int s, std::optional<std::string> ra = std::nullopt) {
        Attempted a;
        a.failure = Failure::kHttpStatus;
        a.status = s;
        a.retryAfter = std::move(ra);
        a.nowUnixMs = kNow * 1000;
        return a;
    };
    // Applies the change to a copy and returns it, keeping each case a single expression.
    auto with = [](Attempted a, auto change) {
        change(a);
        return a;
    };
    Attempted refused;
    refused.failure = Failure::kConnect;
    const Case cases[] = {
        {"503 with seconds", cli, status(503, "2"), A::kRetry, 2000, 2000, true},
        {"429 with a date", cli, status(429, engine::FormatHttpDate(kNow + 4)), A::kRetry, 4000, 4000, true},
        {"503 huge, capped", cli, status(503, "99999"), A::kRetry, 10000, 10000, true},
        {"503 malformed: backoff", cli, status(503, "later"), A::kRetry, 800, 1200, true},
        {"503 in the past: backoff", cli, status(503, engine::FormatHttpDate(kNow - 1)), A::kRetry, 800, 1200, true},
        {"502 third time: backoff 4 s", cli, with(status(502), [](Attempted& a) { a.failuresInRow = 2; }), A::kRetry,
         3200, 4800, true},
        {"408, 500, 504 are temporary", cli, status(504), A::kRetry, 800, 1200, true},
        {"limit reached", cli, with(status(503, "1"), [](Attempted& a) { a.failuresInRow = 3; }), A::kGiveUp, 0, 0,
         true},
        {"refused while the host serves others: no count", cli,
         with(status(503, "1"), [](Attempted& a) { a.failuresInRow = 3, a.hostServing = true; }), A::kRetry, 1000,
         1000, false},
        {"refused with a block while the task receives: leave", cli,
         with(status(429), [](Attempted& a) { a.hasBlock = true, a.taskReceiving = true; }), A::kLeave, 0, 0, false},
        {"500 while the task receives is not a refusal", cli,
         with(status(500), [](Attempted& a) { a.hasBlock = true, a.taskReceiving = true; }), A::kRetry, 800, 1200,
         true},
        {"404 is final", cli, status(404), A::kGiveUp, 0, 0, false},
        {"403 is final", window, status(403), A::kGiveUp, 0, 0, false},
        {"refused connect: the pause, capped", cli, refused, A::kRetry, 5000, 5000, true},
        {"refused connect while the host serves: no count", cli,
         with(refused, [](Attempted& a) { a.hostServing = true; }), A::kRetry, 5000, 5000, false},
        {"cut after progress: at once", cli,
         with(Attempted{}, [](Attempted& a) { a.failure = Failure::kClosedEarly, a.progressed = true; }), A::kRetry, 0,
         0, false},
        {"no retries at all: even progress ends it", none,
         with(Attempted{}, [](Attempted& a) { a.failure = Failure::kClosedEarly, a.progressed = true; }), A::kGiveUp, 0,
         0, false},
        {"certificate is final", cli, with(Attempted{}, [](Attempted& a) { a.failure = Failure::kCertificate; }),
         A::kGiveUp, 0, 0, false},
        {"window: short Retry-After, the pause", window, status(503, "1"), A::kRetry, 5000, 5000, true},
        {"window: long Retry-After honoured", window, status(503, "8"), A::kRetry, 8000, 8000, true},
        {"window: huge Retry-After, capped", window, status(429, "99999"), A::kRetry, 60000, 60000, true},
        {"window: no Retry-After, the pause", window, status(503), A::kRetry, 5000, 5000, true},
        {"window: 500, 502 and 504 stay final", window, status(502, "1"), A::kGiveUp, 0, 0, false},
        {"window: refused beside a receiving one leaves", window,
         with(status(503, "30"), [](Attempted& a) { a.hasBlock = true, a.taskReceiving = true; }), A::kLeave, 0, 0,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh Backoff with a fixed seed for each case keeps the jitter repeatable; waits are
        // only checked when the action is kRetry.
        Backoff backoff(7);
        const RetryDecision d = engine::DecideRetry(c.in, c.rules, backoff);
        EXPECT_EQ(d.action, c.action);
        EXPECT_EQ(d.counts, c.counts);
        if (d.action == A::kRetry) {
            EXPECT_GE(d.waitMs, c.minWait);
            EXPECT_LE(d.waitMs, c.maxWait);
        }
    }
}

}  // namespace
