#include "AutosaveTimer.h"

#include <QTimer>

#include <time.h>

namespace {

std::chrono::milliseconds bootClockNow()
{
    timespec now {};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return std::chrono::seconds(now.tv_sec)
        + std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::nanoseconds(now.tv_nsec));
}

// Qt's timers run on CLOCK_MONOTONIC, which stops during a suspend. Checking the boot clock in short steps lets a
// countdown that ran out during the suspend end within one step of waking.
class SuspendAwareTimer final : public AutosaveTimer
{
public:
    SuspendAwareTimer()
    {
        m_timer.setTimerType(Qt::CoarseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { check(); });
    }

    void start(std::chrono::milliseconds delay, std::function<void()> timeout) override
    {
        m_deadline = bootClockNow() + delay;
        m_timeout = std::move(timeout);
        m_timer.start(std::min(delay, maximumStep));
    }

    void cancel() override
    {
        m_timer.stop();
        m_timeout = nullptr;
    }

    bool isActive() const override { return m_timer.isActive(); }

private:
    static constexpr std::chrono::milliseconds maximumStep { 250 };

    void check()
    {
        const std::chrono::milliseconds remaining = m_deadline - bootClockNow();
        if (remaining.count() > 0) {
            m_timer.start(std::min(remaining, maximumStep));
            return;
        }
        m_timer.stop();
        // The callback may start the timer again; hand it over before calling.
        std::function<void()> timeout = std::move(m_timeout);
        m_timeout = nullptr;
        if (timeout)
            timeout();
    }

    QTimer m_timer;
    std::chrono::milliseconds m_deadline { 0 };
    std::function<void()> m_timeout;
};

} // namespace

std::unique_ptr<AutosaveTimer> AutosaveTimer::createDefault()
{
    return std::make_unique<SuspendAwareTimer>();
}
