/*
 * Orders a name's addresses for a connect race and runs the race over attempts and a clock the
 * caller gives. RaceConnects starts attempts in index order, one at once and another whenever
 * kAttemptDelayMs has passed or none is pending, and between starts waits on all pending attempts
 * together; the first reported connected wins.
 */
#include "engine/connect_race.h"

#include <algorithm>

namespace engine {

std::vector<platform::SocketAddress> InterleaveFamilies(const std::vector<platform::SocketAddress>& addresses) {
    if (addresses.empty())
        return {};
    std::vector<platform::SocketAddress> first, second, out;
    for (const auto& a : addresses)
        (a.v6 == addresses[0].v6 ? first : second).push_back(a);
    for (size_t i = 0; i < std::max(first.size(), second.size()); ++i) {
        if (i < first.size())
            out.push_back(first[i]);
        if (i < second.size())
            out.push_back(second[i]);
    }
    return out;
}

RaceResult RaceConnects(size_t count,
                        int timeoutMs,
                        const platform::Waker& stop,
                        ConnectAttempts& attempts,
                        const std::function<int64_t()>& nowMs) {
    using platform::ConnectState;
    using platform::NetStatus;
    const int64_t start = nowMs();
    const int64_t deadline = start + timeoutMs;
    size_t next = 0;          // the next attempt to start
    int64_t nextDue = start;  // when it starts unless every attempt under way fails first
    std::vector<size_t> pending;
    std::vector<ConnectState> states;
    for (;;) {
        if (stop.woken())
            return {NetStatus::kStopped, 0};
        const int64_t now = nowMs();
        if (timeoutMs > 0 && now >= deadline)
            return {NetStatus::kTimedOut, 0};
        if (next < count && (pending.empty() || now >= nextDue)) {
            const size_t i = next++;
            // An attempt failing at once is not pending and leaves nextDue as it was; with nothing
            // else pending, the next one starts on the following pass.
            if (attempts.Start(i)) {
                pending.push_back(i);
                nextDue = now + kAttemptDelayMs;
            }
            continue;
        }
        // Reached only when every attempt has been started and none is still pending.
        if (pending.empty())
            return {NetStatus::kConnectFailed, 0};
        // Until the next attempt is due or the time is up; without either, until a connect ends.
        int64_t wait = -1;
        if (next < count)
            wait = std::max<int64_t>(nextDue - now, 0);
        if (timeoutMs > 0)
            wait = wait < 0 ? deadline - now : std::min(wait, deadline - now);
        states.assign(pending.size(), ConnectState::kPending);
        attempts.Wait(pending, static_cast<int>(wait), states.data());
        std::vector<size_t> still;
        for (size_t k = 0; k < pending.size(); ++k) {
            if (states[k] == ConnectState::kConnected)
                return {NetStatus::kOk, pending[k]};
            if (states[k] == ConnectState::kPending)
                still.push_back(pending[k]);
            else
                nextDue = 0;  // a failed attempt makes way for the next at once
        }
        // Failed attempts drop out; when none remain and none are left to start, the next pass
        // returns kConnectFailed.
        pending.swap(still);
    }
}

}  // namespace engine
