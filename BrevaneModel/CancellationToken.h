#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

// A shared cancel flag, for any long work (a transcription, a read on the job runner): copies observe the same flag, so
// the owner of a run keeps one copy to cancel with and hands others to the workers, which test it at their checkpoints.
// Code that waits for something else (a network reply, an event loop) subscribes instead of polling, and is woken the
// moment the flag is set.
class CancellationToken
{
    struct State;

public:
    // Keeps a callback registered; dropping it unregisters the callback, and once the destructor has returned
    // the callback is not running and never will.
    class Subscription
    {
    public:
        Subscription() = default;
        Subscription(Subscription &&other) noexcept;
        Subscription &operator=(Subscription &&other) noexcept;
        Subscription(const Subscription &) = delete;
        Subscription &operator=(const Subscription &) = delete;
        ~Subscription();

    private:
        friend class CancellationToken;
        void release();

        // The states the callback is registered with: the token's own and every one it descends from.
        std::vector<std::pair<std::shared_ptr<State>, std::uint64_t>> m_registrations;
    };

    CancellationToken();

    // A token that is cancelled with this one, and can also be cancelled on its own without touching this one.
    CancellationToken child() const;

    void cancel() const;
    bool isCancelled() const;

    // Calls `callback` once, on the thread that cancels, when this token or one it descends from is cancelled;
    // at once, on this thread, when that has already happened. The callback runs under the token's lock: it must
    // be short and must not subscribe or cancel (post work elsewhere instead).
    [[nodiscard]] Subscription onCancelled(std::function<void()> callback) const;

private:
    struct State
    {
        std::atomic<bool> cancelled = false;
        std::shared_ptr<State> parent;
        std::mutex mutex;
        std::uint64_t nextCallbackId = 1;
        std::map<std::uint64_t, std::function<void()>> callbacks;
    };

    std::shared_ptr<State> m_state;
};
