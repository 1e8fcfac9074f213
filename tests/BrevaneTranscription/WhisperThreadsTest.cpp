#include <BrevaneTranscription/whisper/WhisperThreads.h>

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>

namespace {

// Four processors as /proc/stat lists them, in ticks of 1/100 s: user nice system idle iowait irq softirq steal
// guest guest_nice. The first line sums every processor, and must not count twice.
constexpr const char *kProcStat = "cpu  1000 0 400 3000 100 0 0 50 0 0\n"
                                  "cpu0 100 0 50 800 20 0 0 0 0 0\n"
                                  "cpu1 600 0 100 200 10 5 5 40 0 0\n"
                                  "cpu2 200 0 150 1000 50 0 0 10 0 0\n"
                                  "cpu3 100 0 100 1000 20 0 0 0 0 0\n"
                                  "intr 123456 0 0 0 0 0 0\n"
                                  "ctxt 98765\n"
                                  "cpu9x broken line\n";

} // namespace

TEST(WhisperThreadsTest, ProcessorTimesCountBusyAndStolenTimeOfTheAllowedProcessors)
{
    // Busy: user, nice, system, irq, softirq and steal; the disk's waits count as idle.
    const WhisperThreads::ProcessorTimes all = WhisperThreads::parseProcessorTimes(kProcStat, {}, 100.0);
    EXPECT_EQ(all.processors, 4);
    EXPECT_DOUBLE_EQ(all.busy, (150 + 750 + 360 + 200) / 100.0);
    EXPECT_DOUBLE_EQ(all.total, (150 + 750 + 360 + 200 + 820 + 210 + 1050 + 1020) / 100.0);

    const WhisperThreads::ProcessorTimes allowed = WhisperThreads::parseProcessorTimes(kProcStat, { 1, 3 }, 100.0);
    EXPECT_EQ(allowed.processors, 2);
    EXPECT_DOUBLE_EQ(allowed.busy, (750 + 200) / 100.0);
    EXPECT_DOUBLE_EQ(allowed.total, (750 + 200 + 210 + 1020) / 100.0);

    EXPECT_EQ(WhisperThreads::parseProcessorTimes("", {}, 100.0).processors, 0);
}

TEST(WhisperThreadsTest, QuotasReadFromEitherControlGroupHierarchy)
{
    EXPECT_EQ(WhisperThreads::quotaFromCpuMax("max 100000\n"), std::nullopt);
    EXPECT_EQ(WhisperThreads::quotaFromCpuMax(""), std::nullopt); // no such file
    EXPECT_EQ(WhisperThreads::quotaFromCpuMax("150000 100000\n"), 1.5);
    EXPECT_EQ(WhisperThreads::quotaFromCfs("-1\n", "100000\n"), std::nullopt);
    EXPECT_EQ(WhisperThreads::quotaFromCfs("400000\n", "100000\n"), 4.0);
    EXPECT_EQ(WhisperThreads::quotaFromCfs("50000\n", ""), std::nullopt);
}

TEST(WhisperThreadsTest, TeamLeavesBusyProcessorsToTheirPrograms)
{
    const struct
    {
        int processors, usable, reserved;
        double busyElsewhere;
        int expected;
    } table[] = {
        { 8, 8, 0, 0.03, 8 }, // quiet
        { 8, 8, 0, 0.45, 8 }, // a little background
        { 8, 8, 0, 0.55, 7 }, // a processor mostly taken
        { 8, 8, 0, 0.89, 7 }, // one spinning program, sharing its processor with eight threads
        { 8, 8, 0, 1.0, 7 },
        { 8, 8, 0, 2.67, 5 }, // four spinning programs beside eight threads: one step towards four
        { 8, 8, 0, 4.0, 4 },
        { 8, 8, 0, 6.3, 4 }, // nearly everything taken: still half, the share the system gives anyway
        { 8, 8, 0, 11.5, 4 },
        { 8, 8, 1, 0.0, 7 }, // one left to the window
        { 8, 8, 1, 2.0, 6 }, // the window's processor may be among the busy ones
        { 8, 8, 1, 9.0, 3 },
        { 8, 2, 0, 0.0, 2 }, // a quota of two processors
        { 8, 2, 0, 7.0, 1 },
        { 1, 1, 1, 0.0, 1 },
    };
    for (const auto &row : table)
        EXPECT_EQ(WhisperThreads::teamFor(row.processors, row.usable, row.reserved, row.busyElsewhere), row.expected)
            << row.processors << " processors, " << row.usable << " usable, " << row.reserved << " reserved, "
            << row.busyElsewhere << " busy elsewhere";
}

TEST(WhisperThreadsTest, FixedCountsAndFollowingSetTheCallingThreadsTeam)
{
    using WhisperThreads::Grain;
    WhisperThreads::useFixed(3);
    EXPECT_EQ(WhisperThreads::forPass(Grain::Fine), 3);
    EXPECT_EQ(WhisperThreads::forPass(Grain::Coarse), 3);
    EXPECT_EQ(omp_get_max_threads(), 3);
    WhisperThreads::useFixed(0);
    EXPECT_EQ(WhisperThreads::forPass(Grain::Fine), 1);
    const int processors = WhisperThreads::availableProcessors();
    WhisperThreads::followFreeProcessors(processors + 5);
    EXPECT_EQ(WhisperThreads::forPass(Grain::Fine), 1);
    EXPECT_EQ(WhisperThreads::forPass(Grain::Coarse), 1);
    // Coarse work takes every processor the process may use, whatever else runs; fine work at most as many.
    WhisperThreads::followFreeProcessors(1);
    EXPECT_EQ(WhisperThreads::forPass(Grain::Coarse), std::max(1, processors - 1));
    WhisperThreads::followFreeProcessors();
    EXPECT_EQ(WhisperThreads::forPass(Grain::Coarse), processors);
    const int fine = WhisperThreads::forPass(Grain::Fine);
    EXPECT_GE(fine, 1);
    EXPECT_LE(fine, processors);
    EXPECT_EQ(WhisperThreads::lastTeam(Grain::Fine), fine);
    EXPECT_EQ(WhisperThreads::lastTeam(Grain::Coarse), processors);
}
