/*
 * Exercises the job runner with real worker threads, keeping each outcome under the test's
 * control. Plain jobs mostly block in a shared `Gate` until the test opens it or a cancel reaches
 * them, while staged jobs get their answer from a `ModelRequest` that settles from an event loop
 * or waits to be aborted. The tests turn their own event loop to receive what the runner delivers,
 * then check which signals and callbacks arrived and on which thread. Gates and requests are held
 * by shared pointer, so the work's copy stays valid whichever side finishes first.
 */
#include <app/JobRunner.h>

#include <BrevaneTranscription/TranscriptionCancelled.h>

#include <QPointer>
#include <QPromise>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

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
    // Lets a test cancel or destroy things only once the work is really running, not while it may
    // still be queued.
    std::atomic<bool> started = false;

    // Polls every millisecond for either way out. `sawCancel` is written after the loop, so it
    // stays false when the gate was opened and no cancel came.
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
            // The fractions run from 0.01 to 1.0 with no pause between them, far faster than they
            // could be shown one by one.
            for (int step = 1; step <= 100; ++step)
                context.reportProgress(step / 100.0, QStringLiteral("Step %1").arg(step));
            // Holds the job open after its last report, so its progress can be read before it ends
            // and deletes itself.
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
    // Becomes null when the job is deleted, which is how the end of this test sees it go.
    QPointer<Job> watched(job);

    // Reports faster than the window draws are folded: the last one always arrives.
    ASSERT_TRUE(progressed.wait(5000));
    QTRY_COMPARE(job->progressText(), QStringLiteral("Step 100"));
    // A hundred reports were made, so fewer signals than that shows some were folded together.
    EXPECT_LT(progressed.count(), 100);
    EXPECT_DOUBLE_EQ(job->fraction(), 1.0);
    gate->open = true;
    ASSERT_TRUE(ended.wait(5000));
    EXPECT_EQ(result, 42);
    EXPECT_EQ(succeeded.count(), 1);
    // Comparing with a list of one entry checks two things: the callback ran exactly once, and on
    // this thread.
    EXPECT_EQ(callbackThreads, QList<Qt::HANDLE> { QThread::currentThreadId() });
    // An ended job goes by itself.
    QTRY_VERIFY(watched.isNull());
}

// The gate is never opened here, so the cancel is what ends the work in each row. Returning a
// value, throwing the cancellation and throwing an unrelated error must all come out as
// `cancelled`, with neither a result nor a failure.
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
        // Without this wait the cancel could come before the work has begun, and the row's own way
        // of ending would not be tried.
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
    // The return type is spelled out because a body that only throws would be deduced as returning
    // void.
    Job *job = runner.start(&owner, [](const JobContext &) -> QString {
        throw std::runtime_error("The recording's media file is missing.");
    });
    QSignalSpy failed(job, &Job::failed);
    ASSERT_TRUE(failed.wait(5000));
    EXPECT_EQ(failed.first().first().toString(), QStringLiteral("The recording's media file is missing."));
    // Beside the sentence, the job keeps the exception itself, with its type intact.
    EXPECT_THROW(std::rethrow_exception(job->error()), std::runtime_error);
}

TEST(JobRunnerTest, AnOwnerThatGoesMidRunCancelsItsWorkAndHearsNothing)
{
    JobRunner runner;
    auto gate = std::make_shared<Gate>();
    bool delivered = false;
    {
        // The inner block ends the owner's life while the work is still waiting in the gate.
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
    // Gives a delivery wrongly left in the event queue its chance to run. Without it the check
    // below could pass just because nothing had been handed over yet.
    QCoreApplication::processEvents();
    EXPECT_FALSE(delivered);
}

// The callback resets the owner while the runner is still delivering the result, so whatever
// follows the callback must cope with the job being gone.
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

// A request as the local model client makes one: settled later from the event loop of the thread that asked, and
// aborted (its future ended with no answer) the moment its future is cancelled.
struct ModelRequest
{
    std::atomic<bool> asked = false;
    std::atomic<bool> aborted = false;
    std::atomic<Qt::HANDLE> askingThread = nullptr;

    // `settle` answers or fails the promise; none leaves the request waiting until it is cancelled.
    QFuture<int> ask(std::function<void(QPromise<int> &)> settle)
    {
        askingThread = QThread::currentThreadId();
        auto promise = std::make_shared<QPromise<int>>();
        promise->start();
        // Created on the asking thread, so its signal and the timer below depend on that thread's
        // event loop. On a thread without a running loop the request would neither settle nor
        // notice a cancel.
        auto *watcher = new QFutureWatcher<int>();
        QObject::connect(watcher, &QFutureWatcherBase::canceled, watcher, [this, promise, watcher] {
            aborted = true;
            // Finishing without adding a result gives a future that has ended but holds no answer.
            promise->finish();
            watcher->deleteLater();
        });
        // Set after the connection is made, so that a cancel arriving early is not missed.
        watcher->setFuture(promise->future());
        if (settle) {
            // With the watcher as context, the timer's call is dropped if the watcher has been
            // deleted first.
            QTimer::singleShot(0, watcher, [promise, settle, watcher] {
                settle(*promise);
                promise->finish();
                watcher->deleteLater();
            });
        }
        // Set last: a test that waits for it knows that the watcher is already in place to hear a
        // cancel.
        asked = true;
        return promise->future();
    }
};

// Follows a value through the stages: the read gives "three segments", the request answers with
// its length, 14, and the last stage joins both into "three segments: 14".
TEST(JobRunnerTest, ARequestJobDeliversWhatItsStagesMake)
{
    JobRunner runner;
    QObject owner;
    auto request = std::make_shared<ModelRequest>();
    std::atomic<Qt::HANDLE> readThread = nullptr;
    QString delivered;
    Qt::HANDLE deliveryThread = nullptr;
    Job *job = runner.startRequest(
        &owner,
        [&readThread](const JobContext &) {
            readThread = QThread::currentThreadId();
            return QStringLiteral("three segments");
        },
        [request](const QString &input, const JobContext &) {
            // The length is copied into the closure because the answer is made later from the
            // event loop, when `input` may no longer exist.
            return request->ask([length = int(input.size())](QPromise<int> &promise) { promise.addResult(length); });
        },
        [](QString input, int answer, const JobContext &) { return input + QStringLiteral(": %1").arg(answer); },
        [&](QString outcome) {
            delivered = outcome;
            deliveryThread = QThread::currentThreadId();
        });
    QSignalSpy succeeded(job, &Job::succeeded);
    ASSERT_TRUE(succeeded.wait(5000));
    EXPECT_EQ(delivered, QStringLiteral("three segments: 14"));
    EXPECT_EQ(deliveryThread, QThread::currentThreadId());
    // The request is made on a thread of its own with an event loop, not on the pool's workers or the window's.
    EXPECT_NE(request->askingThread.load(), QThread::currentThreadId());
    EXPECT_NE(request->askingThread.load(), readThread.load());
    EXPECT_TRUE(runner.waitForIdle(5000));
}

TEST(JobRunnerTest, CancellingARequestJobAbortsTheRequestAndDeliversNothing)
{
    JobRunner runner;
    for (const bool ownerGoes : { false, true }) {
        auto owner = std::make_unique<QObject>();
        auto request = std::make_shared<ModelRequest>();
        bool delivered = false;
        // The job can be deleted during the round, with its owner or after it ends, so it is held
        // by a guarded pointer.
        QPointer<Job> job = runner.startRequest(
            owner.get(), [request](const JobContext &) { return request->ask({}); }, [&](int) { delivered = true; });
        QSignalSpy cancelled(job.data(), &Job::cancelled);
        QSignalSpy failed(job.data(), &Job::failed);
        QTRY_VERIFY(request->asked);
        if (ownerGoes)
            owner.reset();
        else
            job->cancel();
        // Nothing polls: the cancel alone ends the request that would otherwise never be answered.
        QTRY_VERIFY_WITH_TIMEOUT(request->aborted, 5000);
        ASSERT_TRUE(runner.waitForIdle(5000)) << ownerGoes;
        QCoreApplication::processEvents();
        // When the owner goes, the job goes with it and has nobody left to tell. Cancelled
        // directly, it announces that exactly once.
        EXPECT_EQ(cancelled.count(), ownerGoes ? 0 : 1) << ownerGoes;
        EXPECT_FALSE(delivered) << ownerGoes;
        EXPECT_EQ(failed.count(), 0) << ownerGoes;
    }
}

TEST(JobRunnerTest, AFailureAtAnyStageOfARequestJobCarriesTheErrorsSentence)
{
    const auto fail = [] { throw std::runtime_error("The local model server did not answer in time."); };
    // Each row sets one flag, so a single stage fails and the others would succeed.
    struct Row
    {
        const char *name;
        bool readFails = false;
        bool askFails = false;
        bool answerFails = false;
        bool finishFails = false;
    };
    const Row rows[] = {
        { "read", true, false, false, false },
        { "ask", false, true, false, false },
        { "answer", false, false, true, false },
        { "finish", false, false, false, true },
    };
    JobRunner runner;
    QObject owner;
    for (const Row &row : rows) {
        auto request = std::make_shared<ModelRequest>();
        bool delivered = false;
        Job *job = runner.startRequest(
            &owner,
            [&](const JobContext &) {
                if (row.readFails)
                    fail();
                return 1;
            },
            [&, request](int, const JobContext &) {
                if (row.askFails)
                    fail();
                // This closure runs after the stage has returned and reads `row` by reference.
                // That holds because the test waits for `failed` before moving to the next row.
                return request->ask([&](QPromise<int> &promise) {
                    // By now the request is under way, so the error travels through the promise
                    // and not as an exception thrown by the stage.
                    if (row.answerFails)
                        promise.setException(std::make_exception_ptr(
                            std::runtime_error("The local model server did not answer in time.")));
                    else
                        promise.addResult(2);
                });
            },
            [&](int, int answer, const JobContext &) {
                if (row.finishFails)
                    fail();
                return answer;
            },
            [&](int) { delivered = true; });
        QSignalSpy failed(job, &Job::failed);
        QSignalSpy cancelled(job, &Job::cancelled);
        ASSERT_TRUE(failed.wait(5000)) << row.name;
        EXPECT_EQ(failed.first().first().toString(), QStringLiteral("The local model server did not answer in time."))
            << row.name;
        EXPECT_EQ(cancelled.count(), 0) << row.name;
        EXPECT_FALSE(delivered) << row.name;
    }
}

TEST(JobRunnerTest, DestroyingTheRunnerCancelsWhatIsLeft)
{
    auto gate = std::make_shared<Gate>();
    auto request = std::make_shared<ModelRequest>();
    // Declared outside the block so that it outlives the runner: the cancels can then come only
    // from the runner's destruction, not from a lost owner.
    QObject owner;
    {
        JobRunner runner;
        runner.start(&owner, [gate](const JobContext &context) { gate->waitIn(context); });
        runner.startRequest(
            &owner, [request](const JobContext &) { return request->ask({}); }, [](int) {});
        QTRY_VERIFY(gate->started);
        QTRY_VERIFY(request->asked);
    }
    // Read straight after the block with no waiting, so the runner's destructor must not return
    // before the work has seen the cancel and the request has been aborted.
    EXPECT_TRUE(gate->sawCancel);
    EXPECT_TRUE(request->aborted);
}

} // namespace
