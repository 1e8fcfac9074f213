#include "StepRunner.h"

namespace {

// A gap longer than this is work on the GUI thread, not the timer's own jitter.
constexpr qint64 longGapMilliseconds = 20;
// How long the window must beat without a long gap before a step starts and after its data is shown.
constexpr qint64 quietMilliseconds = 300;
// The most a step waits for that quiet after its data is shown.
constexpr qint64 quietCapMilliseconds = 10'000;

} // namespace

StepRunner::StepRunner(QObject *parent)
    : QObject(parent)
{
    for (QTimer *timer : { &m_heartbeat, &m_driver }) {
        timer->setTimerType(Qt::PreciseTimer);
        timer->setInterval(1);
    }
    connect(&m_heartbeat, &QTimer::timeout, this, &StepRunner::beat);
    connect(&m_driver, &QTimer::timeout, this, &StepRunner::drive);
    m_clock.start();
}

void StepRunner::run(QList<BenchStep> steps)
{
    m_steps = std::move(steps);
    m_results.clear();
    m_current = 0;
    m_stage = 0;
    m_phase = Phase::setupInput;
    m_phaseStart = m_clock.elapsed();
    m_running = true;
    m_lastBeat = m_clock.elapsed();
    m_heartbeat.start();
    m_driver.start();
}

void StepRunner::beat()
{
    const qint64 now = m_clock.elapsed();
    const qint64 gap = now - m_lastBeat;
    m_lastBeat = now;
    m_longestGap = std::max(m_longestGap, gap);
    if (gap > longGapMilliseconds)
        m_lastLongGapAt = now;
}

bool StepRunner::isQuiet(qint64 since) const
{
    const qint64 now = m_clock.elapsed();
    // A beat still owed counts as a gap in progress.
    return now - since >= quietMilliseconds && now - m_lastLongGapAt >= quietMilliseconds
        && now - m_lastBeat <= longGapMilliseconds;
}

void StepRunner::drive()
{
    if (!m_running)
        return;
    if (m_current >= m_steps.size()) {
        m_running = false;
        m_heartbeat.stop();
        m_driver.stop();
        emit finished(m_results);
        return;
    }
    const BenchStep &step = m_steps.at(m_current);
    const qint64 now = m_clock.elapsed();
    switch (m_phase) {
    case Phase::setupInput:
        if (m_stage < step.setup.size()) {
            const QString failure = step.setup.at(m_stage).input();
            if (!failure.isEmpty()) {
                // The window was not ready for it: given again on the next tick.
                if (now - m_phaseStart > timeoutMilliseconds)
                    skipStep(failure);
                return;
            }
            m_phase = Phase::setupWait;
        } else {
            m_phase = Phase::quietBefore;
        }
        m_phaseStart = now;
        return;
    case Phase::setupWait: {
        const SetupStage &stage = step.setup.at(m_stage);
        if (stage.until && !stage.until()) {
            if (now - m_phaseStart > timeoutMilliseconds)
                skipStep(QStringLiteral("the screen never became ready for it"));
            return;
        }
        ++m_stage;
        m_phase = Phase::setupInput;
        m_phaseStart = now;
        return;
    }
    case Phase::quietBefore:
        if (!isQuiet(m_phaseStart) && now - m_phaseStart < quietCapMilliseconds)
            return;
        m_phase = Phase::act;
        m_actStart = m_clock.elapsed();
        m_longestGap = m_actStart - m_lastBeat;
        [[fallthrough]];
    case Phase::act: {
        // An input the window did not take is given again; the step's times count from the first try.
        const QString failure = step.act();
        if (!failure.isEmpty()) {
            if (m_clock.elapsed() - m_actStart > timeoutMilliseconds)
                skipStep(failure);
            return;
        }
        m_phase = Phase::shown;
    }
        [[fallthrough]];
    case Phase::shown: {
        const qint64 checked = m_clock.elapsed();
        if (step.shown()) {
            m_shownAt = checked;
        } else if (checked - m_actStart > timeoutMilliseconds) {
            m_shownAt = -1;
        } else {
            return;
        }
        m_phase = Phase::quietAfter;
        m_phaseStart = checked;
        return;
    }
    case Phase::quietAfter:
        if (!isQuiet(m_phaseStart) && now - m_phaseStart < quietCapMilliseconds)
            return;
        finishStep();
        return;
    }
}

void StepRunner::finishStep()
{
    StepResult result;
    result.name = m_steps.at(m_current).name;
    // A beat still owed at the end is part of the freeze.
    result.freezeMilliseconds = std::max(m_longestGap, m_clock.elapsed() - m_lastBeat);
    result.timedOut = m_shownAt < 0;
    result.shownMilliseconds = result.timedOut ? -1 : m_shownAt - m_actStart;
    m_results.append(result);
    ++m_current;
    m_stage = 0;
    m_phase = Phase::setupInput;
    m_phaseStart = m_clock.elapsed();
}

void StepRunner::skipStep(const QString &reason)
{
    StepResult result;
    result.name = m_steps.at(m_current).name;
    result.notDriven = reason;
    m_results.append(result);
    ++m_current;
    m_stage = 0;
    m_phase = Phase::setupInput;
    m_phaseStart = m_clock.elapsed();
}
