#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>

#include <functional>

// Untimed input that brings the window to where a step starts, and what to wait for after it.
struct SetupStage
{
    // Empty when the input was given, else why it could not be: the window was not ready for it (a click that did not
    // land, a button still off), and it is given again until the timeout.
    std::function<QString()> input;
    std::function<bool()> until;
};

// One thing the researcher does, and how the benchmark knows the window has answered.
struct BenchStep
{
    QString name;
    QList<SetupStage> setup;
    // The input the step times; empty when given, else why it could not be (given again until the timeout, the
    // time counted from the first try).
    std::function<QString()> act;
    // True once the screen shows what the input asked for.
    std::function<bool()> shown;
    // What `shown` looks for, in words, for the report.
    QString shownMeaning;
};

struct StepResult
{
    QString name;
    // The longest the window went without answering, from the input until the window had been quiet a while.
    qint64 freezeMilliseconds = -1;
    // From the input until `shown` held; -1 with `timedOut` when it never did.
    qint64 shownMilliseconds = -1;
    bool timedOut = false;
    // Why the step could not be driven; empty when it was.
    QString notDriven;
};

// Drives steps from the window's own event loop, one at a time, and times each: a heartbeat timer on the GUI
// thread beats every millisecond and keeps the longest gap between beats (the window's freeze), while a second
// timer gives the input and asks `shown` every millisecond. They are two timers so that input which opens a
// nested event loop still lets the heartbeat count. Every input comes from the main loop, as a real click does,
// so what a screen defers to the loop (deleting the screen it replaced, its first paint) lands in the step.
class StepRunner : public QObject
{
    Q_OBJECT

public:
    // How long a step may take to show its data, a setup stage to be done and an input to be taken, before the run
    // goes on.
    static constexpr qint64 timeoutMilliseconds = 30'000;

    explicit StepRunner(QObject *parent = nullptr);

    void run(QList<BenchStep> steps);
    bool isRunning() const { return m_running; }

signals:
    void finished(const QList<StepResult> &results);

private:
    enum class Phase { setupInput = 1, setupWait, quietBefore, act, shown, quietAfter };

    void beat();
    void drive();
    bool isQuiet(qint64 since) const;
    void finishStep();
    void skipStep(const QString &reason);

    QTimer m_heartbeat;
    QTimer m_driver;
    QElapsedTimer m_clock;
    qint64 m_lastBeat = 0;
    qint64 m_longestGap = 0;
    qint64 m_lastLongGapAt = 0;
    QList<BenchStep> m_steps;
    QList<StepResult> m_results;
    qsizetype m_current = 0;
    Phase m_phase = Phase::setupInput;
    qsizetype m_stage = 0;
    qint64 m_phaseStart = 0;
    qint64 m_actStart = 0;
    qint64 m_shownAt = 0;
    bool m_running = false;
};
