/*
 * Implements cancel flags linked from child to parent: cancelling sets one flag, and a check walks
 * up the chain.
 */
#include "CancellationToken.h"

#include "TranscriptionCancelled.h"

CancellationToken::CancellationToken()
    : m_state(std::make_shared<State>())
{
}

CancellationToken CancellationToken::child() const
{
    CancellationToken token;
    // The child keeps its parent's state alive, and the parent knows nothing of the child, so
    // cancelling the child cannot reach it.
    token.m_state->parent = m_state;
    return token;
}

void CancellationToken::cancel() const
{
    m_state->cancelled.store(true, std::memory_order_release);
}

bool CancellationToken::isCancelled() const
{
    for (const State *state = m_state.get(); state; state = state->parent.get()) {
        if (state->cancelled.load(std::memory_order_acquire))
            return true;
    }
    return false;
}

void CancellationToken::throwIfCancelled() const
{
    if (isCancelled())
        throw TranscriptionCancelled();
}
