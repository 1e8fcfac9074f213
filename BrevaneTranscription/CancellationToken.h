#pragma once

#include <atomic>
#include <memory>

// A shared cancel flag: copies observe the same flag, so the owner of a run keeps one copy to cancel with and
// hands others to the workers, which test it at their checkpoints.
class CancellationToken
{
public:
    CancellationToken();

    void cancel() const;
    bool isCancelled() const;
    // Throws TranscriptionCancelled when the flag is set.
    void throwIfCancelled() const;

private:
    std::shared_ptr<std::atomic<bool>> m_flag;
};
