/*
 * Drives AutosaveController through edits, loads and flushes with a timer that runs only when told
 * to, so no test but the last one waits for real time. An edit hands over a value and a save
 * callback and starts the timer; firing it or calling flush() runs the callback, which writes to
 * SaveLog. The status and the log together show whether a value was saved, dropped or kept for a
 * retry. The last test covers the default timer on the Qt event loop.
 */
#include <BrevaneModel/AutosaveController.h>

#include <QSignalSpy>
#include <QString>

#include <gmock/gmock.h>

using namespace std::chrono_literals;

namespace {

// A countdown the test fires by hand.
class ManualTimer : public AutosaveTimer
{
public:
    // Starting again replaces the callback that was waiting, so only the latest one can fire, and
    // the counter tells a restart from a single start.
    void start(std::chrono::milliseconds delay, std::function<void()> timeout) override
    {
        lastDelay = delay;
        m_timeout = std::move(timeout);
        ++starts;
    }
    void cancel() override { m_timeout = nullptr; }
    bool isActive() const override { return bool(m_timeout); }

    void fire()
    {
        // A failed assertion leaves only fire(), and the calling test goes on.
        ASSERT_TRUE(isActive());
        // The callback is taken out before it runs, so the timer already counts as inactive during
        // the call, and a start() made from inside it is not wiped out afterwards.
        auto timeout = std::move(m_timeout);
        // A moved-from std::function has an unspecified state, so it is cleared explicitly for
        // isActive() to be right.
        m_timeout = nullptr;
        timeout();
    }

    std::chrono::milliseconds lastDelay { 0 };
    int starts = 0;

private:
    std::function<void()> m_timeout;
};

struct SaveLog
{
    QStringList saved;
    bool answer = true;

    // The callback holds a pointer to this log and reads answer when it is called. A test can
    // therefore change the outcome of a callback it handed over earlier.
    AutosaveController<QString>::SaveFunction function(const QString &tag)
    {
        return [this, tag](const QString &value) {
            saved.append(tag + u':' + value);
            return answer;
        };
    }
};

class AutosaveControllerTest : public testing::Test
{
protected:
    AutosaveControllerTest()
    {
        auto timer = std::make_unique<ManualTimer>();
        // The raw pointer is taken before ownership moves to the controller, and it is valid only
        // as long as the controller lives.
        m_timer = timer.get();
        m_controller = std::make_unique<AutosaveController<QString>>(1000ms, std::move(timer));
    }

    ManualTimer *m_timer = nullptr;
    std::unique_ptr<AutosaveController<QString>> m_controller;
    SaveLog m_log;
};

TEST_F(AutosaveControllerTest, NewControllerIsSavedAndFlushDoesNothing)
{
    EXPECT_EQ(m_controller->status(), AutosaveStatus::saved);
    m_controller->flush();
    EXPECT_EQ(m_controller->status(), AutosaveStatus::saved);
    EXPECT_TRUE(m_log.saved.isEmpty());
}

TEST_F(AutosaveControllerTest, EditBeforeAnyLoadSchedulesASave)
{
    QSignalSpy spy(m_controller.get(), &AutosaveControllerBase::statusChanged);
    // Even an empty value counts as a change here, because before the first load there is no
    // baseline to compare it with.
    m_controller->edit(QString(), m_log.function(QStringLiteral("a")));
    EXPECT_EQ(m_controller->status(), AutosaveStatus::saving);
    EXPECT_EQ(m_timer->lastDelay, 1000ms);
    m_timer->fire();
    EXPECT_EQ(m_log.saved, QStringList { QStringLiteral("a:") });
    EXPECT_EQ(m_controller->status(), AutosaveStatus::saved);
    EXPECT_EQ(spy.count(), 2); // saving, saved
}

TEST_F(AutosaveControllerTest, EditEqualToTheLoadedValueChangesNothing)
{
    m_controller->load(QStringLiteral("v"));
    // The spy is created after load(), so it sees only what the edit emits.
    QSignalSpy spy(m_controller.get(), &AutosaveControllerBase::statusChanged);
    m_controller->edit(QStringLiteral("v"), m_log.function(QStringLiteral("a")));
    EXPECT_EQ(m_controller->status(), AutosaveStatus::saved);
    EXPECT_FALSE(m_timer->isActive());
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(AutosaveControllerTest, EditsWithinTheDelaySaveOnlyTheLastWithItsCallback)
{
    m_controller->load(QStringLiteral("v"));
    m_controller->edit(QStringLiteral("a"), m_log.function(QStringLiteral("first")));
    m_controller->edit(QStringLiteral("b"), m_log.function(QStringLiteral("second")));
    EXPECT_EQ(m_timer->starts, 2); // the delay counts again from the second edit
    m_timer->fire();
    // The value "a" and its callback are both discarded. The later edit replaces the pair as a
    // whole.
    EXPECT_EQ(m_log.saved, QStringList { QStringLiteral("second:b") });
}

TEST_F(AutosaveControllerTest, EditingBackToTheBaselineWhilePendingStillSaves)
{
    m_controller->load(QStringLiteral("v"));
    m_controller->edit(QStringLiteral("a"), m_log.function(QStringLiteral("s")));
    // This equals the loaded value, but an edit is already waiting, so it replaces that edit
    // instead of being ignored.
    m_controller->edit(QStringLiteral("v"), m_log.function(QStringLiteral("s")));
    m_timer->fire();
    EXPECT_EQ(m_log.saved, QStringList { QStringLiteral("s:v") });
    EXPECT_EQ(m_controller->status(), AutosaveStatus::saved);
}

TEST_F(AutosaveControllerTest, FailedSaveStaysPendingUntilFlushRetries)
{
    m_log.answer = false;
    m_controller->edit(QStringLiteral("a"), m_log.function(QStringLiteral("s")));
    m_timer->fire();
    EXPECT_EQ(m_controller->status(), AutosaveStatus::failed);
    EXPECT_FALSE(m_timer->isActive()); // no retry by itself

    m_log.answer = true;
    m_controller->flush();
    // The log records a value before it answers, so the refused attempt and the retry both appear.
    // The retry uses the value and callback kept from the failed save.
    EXPECT_EQ(m_log.saved, (QStringList { QStringLiteral("s:a"), QStringLiteral("s:a") }));
    EXPECT_EQ(m_controller->status(), AutosaveStatus::saved);
    // The saved value is now the baseline.
    m_controller->edit(QStringLiteral("a"), m_log.function(QStringLiteral("s")));
    EXPECT_EQ(m_controller->status(), AutosaveStatus::saved);
}

TEST_F(AutosaveControllerTest, LoadDuringTheDelayDropsThePendingValue)
{
    m_controller->edit(QStringLiteral("a"), m_log.function(QStringLiteral("s")));
    m_controller->load(QStringLiteral("w"));
    EXPECT_FALSE(m_timer->isActive());
    EXPECT_EQ(m_controller->status(), AutosaveStatus::saved);
    m_controller->flush();
    EXPECT_TRUE(m_log.saved.isEmpty());
    // The loaded value has become the baseline, so an equal edit schedules nothing.
    m_controller->edit(QStringLiteral("w"), m_log.function(QStringLiteral("s")));
    EXPECT_EQ(m_controller->status(), AutosaveStatus::saved);
}

TEST_F(AutosaveControllerTest, FlushDuringTheDelaySavesOnceAndStopsTheCountdown)
{
    m_controller->edit(QStringLiteral("a"), m_log.function(QStringLiteral("s")));
    m_controller->flush();
    EXPECT_EQ(m_log.saved, QStringList { QStringLiteral("s:a") });
    EXPECT_FALSE(m_timer->isActive());
}

TEST_F(AutosaveControllerTest, DestroyingTheControllerSavesNothing)
{
    m_controller->edit(QStringLiteral("a"), m_log.function(QStringLiteral("s")));
    // This destroys the timer as well, so m_timer must not be used from here on.
    m_controller.reset();
    EXPECT_TRUE(m_log.saved.isEmpty());
}

TEST(AutosaveTimerTest, DefaultTimerFiresOnTheEventLoopAndCanBeCancelled)
{
    const auto timer = AutosaveTimer::createDefault();
    int fired = 0;
    timer->start(1ms, [&] { ++fired; });
    timer->cancel();
    EXPECT_FALSE(timer->isActive());

    // QSignalSpy needs a signal to wait for, and renaming this object inside the callback provides
    // one.
    QObject signalSource;
    QSignalSpy done(&signalSource, &QObject::objectNameChanged);
    timer->start(5ms, [&] {
        ++fired;
        signalSource.setObjectName(QStringLiteral("fired"));
    });
    ASSERT_TRUE(done.wait(5000));
    // The cancelled 1 ms callback had time to run while the event loop was waiting, and would have
    // made this 2.
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(timer->isActive());
}

} // namespace
