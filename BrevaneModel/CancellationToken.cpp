/*
 * Passes a cancel request down a chain of tokens linked by parent pointers. cancel() marks a
 * single state, and descendants notice because isCancelled() walks upwards. onCancelled() instead
 * registers the callback with the token's own state and its ancestors, and the returned
 * Subscription removes those entries again. Each state's mutex guards its callbacks and is held
 * while they run, so a callback that drops its own Subscription would block on that mutex.
 */
#include "CancellationToken.h"

#include <atomic>

// The source is left with an empty list, so its destructor unregisters nothing.
CancellationToken::Subscription::Subscription(Subscription &&other) noexcept
    : m_registrations(std::exchange(other.m_registrations, {}))
{ }

CancellationToken::Subscription &CancellationToken::Subscription::operator=(Subscription &&other) noexcept
{
    if (this != &other) {
        // The old callback must be unregistered first; overwriting the list would lose the ids
        // needed to remove it.
        release();
        m_registrations = std::exchange(other.m_registrations, {});
    }
    return *this;
}

CancellationToken::Subscription::~Subscription()
{
    release();
}

void CancellationToken::Subscription::release()
{
    // Taking each lock also waits for a callback that is running under it.
    for (const auto &[state, id] : m_registrations) {
        const std::lock_guard lock(state->mutex);
        state->callbacks.erase(id);
    }
    m_registrations.clear();
}

CancellationToken::CancellationToken()
    : m_state(std::make_shared<State>())
{ }

CancellationToken CancellationToken::child() const
{
    CancellationToken token;
    // The link points upwards only, so a parent neither knows its children nor keeps them alive.
    token.m_state->parent = m_state;
    return token;
}

void CancellationToken::cancel() const
{
    const std::lock_guard lock(m_state->mutex);
    // Setting the flag under the lock closes a gap: onCancelled() checks it under the same lock,
    // so a callback is either registered in time to run below or sees the flag. A second cancel()
    // returns here.
    if (m_state->cancelled.exchange(true, std::memory_order_acq_rel))
        return;
    for (const auto &[id, callback] : m_state->callbacks)
        callback();
    m_state->callbacks.clear();
}

bool CancellationToken::isCancelled() const
{
    for (const State *state = m_state.get(); state; state = state->parent.get()) {
        if (state->cancelled.load(std::memory_order_acquire))
            return true;
    }
    return false;
}

CancellationToken::Subscription CancellationToken::onCancelled(std::function<void()> callback) const
{
    // One callback registered along the whole chain, fired by whichever ancestor is cancelled first.
    auto once = std::make_shared<std::atomic<bool>>(false);
    auto fire = [once, callback = std::move(callback)] {
        if (!once->exchange(true))
            callback();
    };
    Subscription subscription;
    for (std::shared_ptr<State> state = m_state; state; state = state->parent) {
        std::unique_lock lock(state->mutex);
        if (state->cancelled.load(std::memory_order_acquire)) {
            lock.unlock();
            // Earlier rounds may have registered with descendants of this state. They are removed
            // after unlocking, so no two state locks are held together; `once` covers a descendant
            // that has fired meanwhile.
            subscription.release();
            fire();
            return subscription;
        }
        const std::uint64_t id = state->nextCallbackId++;
        state->callbacks.emplace(id, fire);
        subscription.m_registrations.emplace_back(state, id);
    }
    return subscription;
}
