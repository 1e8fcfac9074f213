#pragma once

#include "AutosaveControllerBase.h"
#include "AutosaveTimer.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

// Debounces the edits of one self-saving editor: every field change hands over the whole current draft and a
// save function; once no change has come for `delay`, the latest draft is saved once. A failed save keeps the
// draft pending (status `failed`) until the next edit or flush tries again; nothing retries on its own.
//
// Lives on the GUI thread: the save function runs inside flush(), so no edit or load can interleave with a save.
// Destroying the controller stops its countdown and saves nothing, which is why editors flush() when they close.
template<typename Value> class AutosaveController : public AutosaveControllerBase
{
public:
    using SaveFunction = std::function<bool(const Value &)>;

    explicit AutosaveController(std::chrono::milliseconds delay,
                                std::unique_ptr<AutosaveTimer> timer = AutosaveTimer::createDefault(),
                                QObject *parent = nullptr)
        : AutosaveControllerBase(parent)
        , m_delay(delay)
        , m_timer(std::move(timer))
    { }

    std::chrono::milliseconds delay() const { return m_delay; }

    // The editor now shows a stored object: its draft becomes the baseline and anything pending is dropped unsaved.
    void load(const Value &value)
    {
        m_timer->cancel();
        m_pending.reset();
        m_pendingSave = nullptr;
        m_baseline = value;
        setStatus(AutosaveStatus::saved);
    }

    void edit(const Value &value, SaveFunction save)
    {
        // Only a clean editor ignores an edit back to the stored state; once something is pending, a draft edited
        // back to its stored state must still be saved, or the earlier pending change would be what remains stored.
        if (!m_pending && m_baseline && value == *m_baseline)
            return;
        m_pending = value;
        m_pendingSave = std::move(save);
        setStatus(AutosaveStatus::saving);
        m_timer->cancel();
        m_timer->start(m_delay, [this] { flush(); });
    }

    // Saves whatever is pending right away.
    void flush()
    {
        m_timer->cancel();
        if (!m_pending || !m_pendingSave)
            return;
        const Value value = *m_pending;
        const SaveFunction save = m_pendingSave;
        if (save(value)) {
            m_baseline = value;
            m_pending.reset();
            m_pendingSave = nullptr;
            setStatus(AutosaveStatus::saved);
        } else {
            setStatus(AutosaveStatus::failed);
        }
    }

private:
    std::chrono::milliseconds m_delay;
    std::unique_ptr<AutosaveTimer> m_timer;
    std::optional<Value> m_baseline;
    std::optional<Value> m_pending;
    SaveFunction m_pendingSave;
};
