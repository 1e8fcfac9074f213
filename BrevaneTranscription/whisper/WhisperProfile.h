#pragma once

#include <array>
#include <atomic>
#include <chrono>

// Where the engine's time goes, operation by operation, for the benchmark. Off unless switched on: a timed
// region then costs one relaxed atomic load and a branch.
namespace WhisperProfile {

enum class Op : int {
    Convolution,
    Projection, // attention projections (query, key, value, output)
    Attention, // scores, softmax and weighted values
    FeedForward, // the two MLP matrix products
    Norm,
    Activation, // GELU with its bias
    Residual, // bias and residual additions
    Widening, // float16 weights widened to float32
    Logits,
    Count
};
constexpr int kOpCount = int(Op::Count);

const char *name(Op op);

struct Totals
{
    std::array<double, kOpCount> seconds {};
    std::array<long, kOpCount> calls {};
    long parallelRegions = 0; // fork–join hand-offs to the thread team, BLAS calls included
    long windows = 0; // encoder passes
    long tokens = 0; // single-token decoding steps
    long passes = 0; // decoder passes over several tokens (prompts, word alignment)
};

enum class Count { Window, Token, Pass };

namespace detail {
extern std::atomic<bool> enabled;
void record(Op op, double seconds);
void countRegion();
void count(Count what);
} // namespace detail

void setEnabled(bool on);
void reset();
Totals totals();

inline bool enabled()
{
    return detail::enabled.load(std::memory_order_relaxed);
}

// Called by the thread that opens a parallel region (or hands work to multi-threaded BLAS).
inline void regionOpened()
{
    if (enabled())
        detail::countRegion();
}

inline void counted(Count what)
{
    if (enabled())
        detail::count(what);
}

class Scope
{
public:
    explicit Scope(Op op)
        : m_op(op)
        , m_on(enabled())
    {
        if (m_on)
            m_start = std::chrono::steady_clock::now();
    }
    ~Scope()
    {
        if (m_on)
            detail::record(m_op, std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count());
    }
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;

private:
    Op m_op;
    bool m_on;
    std::chrono::steady_clock::time_point m_start;
};

} // namespace WhisperProfile
