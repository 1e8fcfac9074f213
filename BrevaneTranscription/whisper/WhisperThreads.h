#pragma once

#include <optional>
#include <string_view>
#include <vector>

// How many threads the engine's passes run on: either a fixed count, or a count that follows the processors
// the process may run on (its affinity mask, capped by its control group's CPU quota), fewer those it leaves
// to the rest of the program (the window). Work cut into pieces claimed one at a time (the encoder's product
// tiles) takes all of them: a thread the system parks delays one piece while the others take the rest, and on
// a busy computer more threads get a larger share of it. A decoding step, with a barrier every few tens of
// microseconds, takes the processors other programs leave free (measured from the system's processor times
// while the passes run), but never fewer than half of those it may use (teamFor): one parked thread holds every
// other at the next barrier, so a step with one busy processor took 3.6 times as long on eight threads as on
// seven.
//
// The engine's results never depend on the count: every product and every reduction splits its work into
// pieces fixed by the shapes alone, each computed in one fixed order by whichever thread takes it, so the
// same recording gives the same transcript on a quiet computer and on a busy one.
//
// The choice belongs to the thread that starts the passes, as OpenMP's own setting does: a recognizer makes
// it on the thread it transcribes on.
namespace WhisperThreads {

// Every pass started from the calling thread uses `count` threads (at least one).
void useFixed(int count);
// Every pass started from the calling thread follows the processors, leaving `reserved` of them to the rest
// of the program. A thread that chose nothing follows them with none reserved.
void followFreeProcessors(int reserved = 0);

// The processors this process may run on: its affinity mask, capped by its CPU quota.
int availableProcessors();

// How a pass's work is cut.
enum class Grain {
    Coarse, // pieces of a millisecond or more, claimed one at a time
    Fine, // a barrier every few tens of microseconds
};

// The threads for the parallel work the calling thread starts now, by its choice, also set as OpenMP's count
// for that thread. For fine work following the processors, it measures the system's processor times again when
// the last measurement is old enough, and otherwise costs a clock read.
int forPass(Grain grain);
// What the last forPass() of any thread chose for the grain.
int lastTeam(Grain grain);

// ---- The parts, for tests ------------------------------------------------------------------------------

// Processor time in seconds, summed over the processors numbered in `allowed` (every one when empty), from the
// text of /proc/stat. Busy time includes the time the hypervisor took (steal); waiting for a disk is idle.
struct ProcessorTimes
{
    double busy = 0;
    double total = 0;
    int processors = 0;
};
ProcessorTimes parseProcessorTimes(std::string_view procStat, const std::vector<int> &allowed, double ticksPerSecond);

// A control group's CPU quota in processors: from cgroup v2's cpu.max ("max 100000": none; "150000 100000":
// 1.5), or from cgroup v1's cpu.cfs_quota_us and cpu.cfs_period_us (a quota of -1: none).
std::optional<double> quotaFromCpuMax(std::string_view cpuMax);
std::optional<double> quotaFromCfs(std::string_view quotaMicroseconds, std::string_view periodMicroseconds);

// The threads for fine work: the process may run on `processors`, of which its quota grants `usable` (whole
// processors: a thread past the quota stalls every barrier once the group's time runs out before the period
// ends); about `busyElsewhere` of them are kept busy by other programs (measured, so fractional), and
// `reserved` are left to the rest of the program. At least one.
int teamFor(int processors, int usable, int reserved, double busyElsewhere);

} // namespace WhisperThreads
