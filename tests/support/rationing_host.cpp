/*
 * Wraps routes of the local test server with one shared State that rations requests: each request
 * to a served target first takes the next scripted busy answer, else is refused with 503 once the
 * connections in progress reach the limit, else counts as in progress while the file handler runs.
 * Every request, whichever way it went, is appended to the log under the mutex that the readers
 * also take.
 */
#include "support/rationing_host.h"

#include <algorithm>

namespace testsupport {

void RationingHost::Limit(int limit, std::string retryAfter) {
    std::lock_guard lock(state_->mutex);
    state_->limit = limit;
    state_->limitRetryAfter = std::move(retryAfter);
}

void RationingHost::Serve(const std::string& target,
                          std::shared_ptr<const std::string> content,
                          FileOptions options,
                          std::vector<Answer> busyFirst) {
    {
        std::lock_guard lock(state_->mutex);
        state_->busy[target] = std::move(busyFirst);
    }
    Handler file = ServeFile(std::move(content), options);
    // The route keeps its own shared_ptr, so State outlives this object for as long as the server
    // holds the handler.
    std::shared_ptr<State> state = state_;
    server_.Route(target, [state, file, target](const Request& req, Connection& c) {
        Entry e{std::chrono::steady_clock::now(), std::chrono::system_clock::now(), target,
                req.Header("Range").value_or(""), 200};
        std::optional<Answer> answer;
        {
            std::lock_guard lock(state->mutex);
            auto& busy = state->busy[target];
            if (!busy.empty()) {
                answer = busy.front();
                busy.erase(busy.begin());
            } else if (state->limit > 0 && state->InProgress() >= state->limit) {
                answer = Answer{503, state->limitRetryAfter};
                ++state->refused;
            } else {
                state->serving.push_back(&c);
                state->peak = std::max(state->peak, state->InProgress());
                e.status = e.range.empty() ? 200 : 206;
            }
            if (answer)
                e.status = answer->status;
            state->log.push_back(e);
        }
        if (answer) {
            std::vector<std::string> headers;
            if (!answer->retryAfter.empty())
                headers.push_back("Retry-After: " + answer->retryAfter);
            c.Send(MakeReply(answer->status, "busy", headers));
            return;
        }
        file(req, c);
        // The connection leaves serving once the file handler returns; if its peer has gone,
        // InProgress may already have pruned it.
        std::lock_guard lock(state->mutex);
        std::erase(state->serving, &c);
    });
}

int RationingHost::State::InProgress() {
    // Prunes connections whose peer left, so it changes serving and must run under the mutex, as
    // both callers do.
    std::erase_if(serving, [](const Connection* c) { return c->PeerGone(); });
    return static_cast<int>(serving.size());
}

std::vector<RationingHost::Entry> RationingHost::Log() const {
    std::lock_guard lock(state_->mutex);
    return state_->log;
}

// Log copies the entries under the lock; the filtering below runs without it.
std::vector<RationingHost::Entry> RationingHost::LogFor(const std::string& target) const {
    std::vector<Entry> mine;
    for (const Entry& e : Log())
        if (e.target == target)
            mine.push_back(e);
    return mine;
}

int RationingHost::PeakInProgress() const {
    std::lock_guard lock(state_->mutex);
    return state_->peak;
}

int RationingHost::Refused() const {
    std::lock_guard lock(state_->mutex);
    return state_->refused;
}

}  // namespace testsupport
