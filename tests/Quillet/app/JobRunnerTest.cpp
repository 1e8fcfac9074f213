#include <app/JobRunner.h>

#include <BrevaneTranscription/TranscriptionCancelled.h>

#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <gmock/gmock.h>

#include <atomic>
#include <memory>
#include <stdexcept>

namespace {

// Work that reports progress and then waits until it is let go or cancelled, so a test decides when it ends.
struct Gate
{
    std::atomic<bool> open = false;
    std::atomic<bool> sawCancel = false;
    std::atomic<bool> started = false;

    void waitIn(const JobContext &context)
    {
        started = true;
        while (!open && !context.isCancelled())
            QThread::msleep(1);
        sawCancel = context.isCancelled();
    }
};

TEST(JobRunnerTest, DeliversProgressAndTheResultOnTheOwnersThread)
{
    JobRunner runner;
    QObject owner;
    auto gate = std::make_shared<Gate>();
    QList<Qt::HANDLE> callbackThreads;
    int result = 0;
    Job *job = runner.start(
        &owner,
        [gate](const JobContext &context) {
            for (int step = 1; step <= 100; ++step)
                context.reportProgress(step / 100.0, QStringLiteral("Step %1").arg(step));
            gate->waitIn(context);
            return 42;
        },
        [&](int value) {
            callbackThreads.append(QThread::currentThreadId());
            result = value;
        });
    QSignalSpy progressed(job, &Job::progressed);
    QSignalSpy succeeded(job, &Job::succeeded);
    QSignalSpy ended(job, &Job::ended);
    QPointer<Job> watched(job);

    // Reports faster than the window draws are folded: the last one always arrives.
    ASSERT_TRUE(progressed.wait(5000));
    QTRY_COMPARE(job->progressText(), QStringLiteral("Step 100"));
    EXPECT_LT(progressed.count(), 100);
    EXPECT_DOUBLE_EQ(job->fraction(), 1.0);
    gate->open = true;
    ASSERT_TRUE(ended.wait(5000));
    EXPECT_EQ(result, 42);
    EXPECT_EQ(succeeded.count(), 1);
    EXPECT_EQ(callbackThreads, QList<Qt::HANDLE> { QThread::currentThreadId() });
    // An ended job goes by itself.
    QTRY_VERIFY(watched.isNull());
}

TEST(JobRunnerTest, ACancelledJobSaysSoWhateverItsWorkDid)
{
    JobRunner runner;
    QObject owner;
    struct Row
    {
        const char *name;
        std::function<int(const JobContext &, Gate &)> work;
    };
    const Row rows[] = {
        { "returns",
          [](const JobContext &context, Gate &gate) {
              gate.waitIn(context);
              return 1;
          } },
        { "throwsCancelled",
          [](const JobContext &context, Gate &gate) {
              gate.waitIn(context);
              throwIfCancelled(context.cancellation());
              return 1;
          } },
        { "throwsOther",
          [](const JobContext &context, Gate &gate) -> int {
              gate.waitIn(context);
              throw std::runtime_error("reply aborted");
          } },
    };
    for (const Row &row : rows) {
        auto gate = std::make_shared<Gate>();
        bool succeededCallback = false;
        Job *job = runner.start(
            &owner, [gate, work = row.work](const JobContext &context) { return work(context, *gate); },
            [&](int) { succeededCallback = true; });
        QSignalSpy cancelled(job, &Job::cancelled);
        QSignalSpy failed(job, &Job::failed);
        QTRY_VERIFY(gate->started);
        job->cancel();
        ASSERT_TRUE(cancelled.wait(5000)) << row.name;
        EXPECT_TRUE(gate->sawCancel) << row.name;
        EXPECT_FALSE(succeededCallback) << row.name;
        EXPECT_EQ(failed.count(), 0) << row.name;
    }
}

TEST(JobRunnerTest, AFailureCarriesTheErrorsSentence)
{
    JobRunner runner;
    QObject owner;
    Job *job = runner.start(&owner, [](const JobContext &) -> QString {
        throw std::runtime_error("The recording's media file is missing.");
    });
    QSignalSpy failed(job, &Job::failed);
    ASSERT_TRUE(failed.wait(5000));
    EXPECT_EQ(failed.first().first().toString(), QStringLiteral("The recording's media file is missing."));
    EXPECT_THROW(std::rethrow_exception(job->error()), std::runtime_error);
}

TEST(JobRunnerTest, AnOwnerThatGoesMidRunCancelsItsWorkAndHearsNothing)
{
    JobRunner runner;
    auto gate = std::make_shared<Gate>();
    bool delivered = false;
    {
        auto owner = std::make_unique<QObject>();
        runner.start(
            owner.get(),
            [gate](const JobContext &context) {
                context.reportProgress(0.5);
                gate->waitIn(context);
                // Still reporting after the owner has gone: dropped, never posted to a destroyed object.
                for (int step = 0; step < 1000; ++step)
                    context.reportProgress(0.9);
                return 7;
            },
            [&delivered](int) { delivered = true; });
        QTRY_VERIFY(gate->started);
    }
    ASSERT_TRUE(runner.waitForIdle(5000));
    EXPECT_TRUE(gate->sawCancel);
    QCoreApplication::processEvents();
    EXPECT_FALSE(delivered);
}

TEST(JobRunnerTest, ASuccessCallbackMayDestroyTheOwner)
{
    JobRunner runner;
    auto owner = std::make_unique<QObject>();
    QObject *raw = owner.get();
    bool ended = false;
    Job *job = runner.start(
        raw, [](const JobContext &) { return 1; }, [&](int) { owner.reset(); });
    QObject::connect(job, &Job::ended, [&] { ended = true; });
    QTRY_VERIFY(!owner);
    EXPECT_FALSE(ended); // the job went with its owner
}

TEST(JobRunnerTest, DestroyingTheRunnerCancelsWhatIsLeft)
{
    auto gate = std::make_shared<Gate>();
    QObject owner;
    {
        JobRunner runner;
        runner.start(&owner, [gate](const JobContext &context) { gate->waitIn(context); });
        QTRY_VERIFY(gate->started);
    }
    EXPECT_TRUE(gate->sawCancel);
}

} // namespace
