// How many requests one host gets from us at once. Servers ration their clients (nginx's
// limit_conn, CDN rules) and answer one more with 503 or 429; the budget learns that limit
// as TCP learns its window: down to what the host is serving when it refuses one more, and
// one up after a while of answers without a refusal, never above the front end's maximum.
// A host is a scheme, host and port, or the proxy that every request goes through.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/waker.h"

namespace engine {

// The logic of one host's budget over a clock in ms. Not thread-safe: HostBudgets guards it.
class HostBudget {
  public:
    // A refusal-free while this long, with answers, earns one more slot.
    static constexpr int64_t kRaiseAfterMs = 4000;

    explicit HostBudget(int maximum) : maximum_(maximum < 1 ? 1 : maximum), limit_(maximum_) {}
    int limit() const { return limit_; }
    int inUse() const { return inUse_; }
    int serving() const { return serving_; }
    // When a Take that finds every slot taken would earn one more: answers came without a
    // refusal for kRaiseAfterMs; INT64_MAX when none can be earned with time alone.
    int64_t RaiseDueMs() const;

    // A slot for one request, when one is free (the limit grows by one first when it has
    // earned it and the slots are all taken).
    bool Take(int64_t nowMs);
    // The holder's request was answered and its body is coming.
    void Served();
    // The holder's answer has ended; it keeps its slot for its next request.
    void Idle();
    // The holder was refused (503, 429, a refused connect): the host serves the others
    // holding slots and no more.
    void Refused(int64_t nowMs);
    // The holder is done with its slot; `served` as marked.
    void Give(bool served);

  private:
    const int maximum_;
    int limit_;
    int inUse_ = 0;
    int serving_ = 0;
    int64_t changedMs_ = INT64_MIN / 2;  // the last refusal or raise
    bool answered_ = false;              // an answer came since then
};

// The budgets of every host of a run, shared by all its tasks and connections. Thread-safe.
class HostBudgets {
  public:
    explicit HostBudgets(int maximum) : maximum_(maximum) {}
    int maximum() const { return maximum_; }

    // Takes a slot of `key`'s budget: with `wait`, waits for one until `stop` is woken (a
    // slot given back, an answer or the time that earns a slot wakes it to look again);
    // else only when one is free now. True with the slot taken.
    bool Acquire(const std::string& key, bool wait, const platform::Waker& stop);
    void Served(const std::string& key);
    void Idle(const std::string& key);
    void Refused(const std::string& key);
    void Release(const std::string& key, bool served);
    // Whether any request to the host is being answered now.
    bool Serving(const std::string& key);
    // For tests and the display: the host's limit now and the most slots ever held at once.
    int Limit(const std::string& key);
    int PeakInUse() const;

  private:
    struct Host {
        explicit Host(int maximum) : budget(maximum) {}
        HostBudget budget;
        std::vector<const platform::Waker*> waiters;  // in Acquire, poked when a slot may be free
    };
    void PokeWaiters(Host& host);       // under mutex_
    Host& For(const std::string& key);  // under mutex_

    const int maximum_;
    mutable std::mutex mutex_;
    std::map<std::string, Host> hosts_;
    int peak_ = 0;
};

// One slot held by a connection for the length of a request; given back when it goes.
class HostSlot {
  public:
    HostSlot() = default;
    HostSlot(HostBudgets* budgets, std::string key) : budgets_(budgets), key_(std::move(key)) {}
    HostSlot(HostSlot&& o) noexcept { *this = std::move(o); }
    HostSlot& operator=(HostSlot&& o) noexcept;
    ~HostSlot() { Release(); }
    explicit operator bool() const { return budgets_ != nullptr; }
    const std::string& key() const { return key_; }
    void Served();
    void Idle();
    void Refused();
    void Release();

  private:
    HostBudgets* budgets_ = nullptr;
    std::string key_;
    bool served_ = false;
};

}  // namespace engine
