/*
 * Covers how a cancel reaches subscribers: from parent to child but not back, at once for late
 * subscribers, and across threads. A callback stays registered only while its Subscription object
 * lives, so the tests keep that object in a variable.
 */
#include <BrevaneModel/CancellationToken.h>

#include <gmock/gmock.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

TEST(CancellationTokenTest, SubscribersAreWokenOnceByTheTokenOrAnAncestor)
{
    const CancellationToken run;
    const CancellationToken chunk = run.child();
    int woken = 0;
    const CancellationToken::Subscription subscription = chunk.onCancelled([&] { ++woken; });
    EXPECT_EQ(woken, 0);
    run.cancel();
    // The parent's cancel has already reached the child, so this second one must not call the
    // subscriber again.
    chunk.cancel();
    EXPECT_EQ(woken, 1);
    EXPECT_TRUE(chunk.isCancelled());

    // Cancelling a child leaves the run alone.
    const CancellationToken other;
    const CancellationToken otherChild = other.child();
    otherChild.cancel();
    EXPECT_FALSE(other.isCancelled());
}

TEST(CancellationTokenTest, ALateSubscriberIsCalledAtOnceAndADroppedOneNever)
{
    const CancellationToken token;
    int calls = 0;
    {
        // Leaving this block destroys the subscription before the cancel.
        const CancellationToken::Subscription dropped = token.onCancelled([&] { ++calls; });
    }
    token.cancel();
    EXPECT_EQ(calls, 0);
    const CancellationToken::Subscription late = token.onCancelled([&] { ++calls; });
    EXPECT_EQ(calls, 1);
}

TEST(CancellationTokenTest, ACancelFromAnotherThreadWakesTheWaiter)
{
    const CancellationToken token;
    std::mutex mutex;
    std::condition_variable wake;
    bool cancelled = false;
    const CancellationToken::Subscription subscription = token.onCancelled([&] {
        const std::lock_guard lock(mutex);
        cancelled = true;
        wake.notify_all();
    });
    std::thread canceller([&] { token.cancel(); });
    std::unique_lock lock(mutex);
    // The predicate covers a cancel that came before the wait began.
    EXPECT_TRUE(wake.wait_for(lock, std::chrono::seconds(5), [&] { return cancelled; }));
    // The callback needs this mutex, so joining while holding it could deadlock after a timeout.
    lock.unlock();
    canceller.join();
}

} // namespace
