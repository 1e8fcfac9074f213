#include "CancellationToken.h"

#include "TranscriptionCancelled.h"

CancellationToken::CancellationToken()
    : m_flag(std::make_shared<std::atomic<bool>>(false))
{
}

void CancellationToken::cancel() const
{
    m_flag->store(true, std::memory_order_release);
}

bool CancellationToken::isCancelled() const
{
    return m_flag->load(std::memory_order_acquire);
}

void CancellationToken::throwIfCancelled() const
{
    if (isCancelled())
        throw TranscriptionCancelled();
}
