#pragma once

#include <atomic>
#include <memory>

// A shared cancel flag: copies observe the same flag, so the owner of a run keeps one copy to cancel with and
// hands others to the workers, which test it at their checkpoints.
class CancellationToken
{
public:
    CancellationToken();

    // A token that is cancelled with this one, and can also be cancelled on its own without touching this one.
    CancellationToken child() const;

    void cancel() const;
    bool isCancelled() const;
    // Throws TranscriptionCancelled when the flag is set.
    void throwIfCancelled() const;

private:
    struct State
    {
        std::atomic<bool> cancelled = false;
        std::shared_ptr<const State> parent;
    };

    std::shared_ptr<State> m_state;
};
