/*
 * Adds up timings and counts for the whole process in one Totals that every function here reaches
 * under one mutex. The on/off flag is a separate atomic, so the inline wrappers and Scope can test
 * it without the lock and call into detail only while it is on.
 */
#include "WhisperProfile.h"

#include <mutex>

namespace WhisperProfile {

namespace {

std::mutex &totalsMutex()
{
    static std::mutex mutex;
    return mutex;
}

Totals &current()
{
    static Totals totals;
    return totals;
}

} // namespace

namespace detail {

std::atomic<bool> enabled { false };

void record(Op op, double seconds)
{
    const std::lock_guard lock(totalsMutex());
    current().seconds[size_t(op)] += seconds;
    ++current().calls[size_t(op)];
}

void countRegion()
{
    const std::lock_guard lock(totalsMutex());
    ++current().parallelRegions;
}

void count(Count what)
{
    const std::lock_guard lock(totalsMutex());
    Totals &totals = current();
    (what == Count::Window ? totals.windows : what == Count::Token ? totals.tokens : totals.passes) += 1;
}

} // namespace detail

const char *name(Op op)
{
    static constexpr std::array<const char *, kOpCount> names = { "convolution", "projections", "attention",
                                                                  "mlp",         "norms",       "activations",
                                                                  "residuals",   "widening",    "logits" };
    return names[size_t(op)];
}

// Scope reads the flag once, at its start, so one already running at switch-off still records its
// time.
void setEnabled(bool on)
{
    detail::enabled.store(on, std::memory_order_relaxed);
}

void reset()
{
    const std::lock_guard lock(totalsMutex());
    current() = Totals();
}

Totals totals()
{
    const std::lock_guard lock(totalsMutex());
    // The copy is made before the lock is released, so its fields belong together.
    return current();
}

} // namespace WhisperProfile
