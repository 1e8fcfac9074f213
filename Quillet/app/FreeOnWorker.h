#pragma once

#include "JobRunner.h"

#include <utility>

// Frees `value` on a worker of the job runner. A screen lets go of a list of tens of thousands of rows (every
// excerpt a picker offered, every quotation of a large code) this way: freeing one on the window's thread holds the
// window up for tens of milliseconds. Freed there only when this is the last share of it; call it once the screen's
// models have taken what replaces it.
template<typename Value> void freeOnWorker(JobRunner &jobs, QObject *owner, Value value)
{
    jobs.start(owner, [value = std::move(value)](const JobContext &) mutable { const Value freed = std::move(value); });
}
