#include "WhisperThreads.h"

#include <omp.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>

namespace WhisperThreads {

namespace {

using Clock = std::chrono::steady_clock;

// Long enough for the system's tick-sampled processor times to tell a tenth of a processor, short enough
// that a window's decoding (a few hundred milliseconds to seconds) follows a program that starts or stops.
constexpr auto kSampleInterval = std::chrono::milliseconds(200);
// A measurement across a longer gap (the engine idle in between) says nothing about now: it only starts a
// new interval.
constexpr auto kStaleInterval = std::chrono::seconds(2);

struct Choice
{
    bool fixed = false;
    int count = 1; // fixed
    int reserved = 0; // following
};

thread_local Choice choice;
std::array<std::atomic<int>, 2> lastChosen { 1, 1 };

std::string readFile(const std::string &path)
{
    std::ifstream file(path);
    return { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
}

std::vector<int> affinity()
{
    std::vector<int> processors;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return processors;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set))
            processors.push_back(cpu);
    return processors;
}

// The smallest quota on the way from the process's control group up to the root, in either hierarchy.
std::optional<double> groupQuota()
{
    std::optional<double> smallest;
    const auto consider = [&](std::optional<double> quota) {
        if (quota && (!smallest || *quota < *smallest))
            smallest = quota;
    };
    std::istringstream groups(readFile("/proc/self/cgroup"));
    for (std::string line; std::getline(groups, line);) {
        // "0::/path" (v2) or "4:cpu,cpuacct:/path" (v1).
        const size_t first = line.find(':'), second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos)
            continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        std::string path = line.substr(second + 1);
        const bool v2 = controllers.empty();
        bool v1Cpu = false;
        std::istringstream names(controllers);
        for (std::string name; std::getline(names, name, ',');)
            v1Cpu = v1Cpu || name == "cpu";
        if (!v2 && !v1Cpu)
            continue;
        const std::string mount = v2 ? "/sys/fs/cgroup" : "/sys/fs/cgroup/" + controllers;
        for (;;) {
            const std::string folder = mount + (path == "/" ? "" : path);
            if (v2)
                consider(quotaFromCpuMax(readFile(folder + "/cpu.max")));
            else
                consider(quotaFromCfs(readFile(folder + "/cpu.cfs_quota_us"), readFile(folder + "/cpu.cfs_period_us")));
            if (path.empty() || path == "/")
                break;
            path.erase(std::max<size_t>(1, path.rfind('/')));
        }
    }
    return smallest;
}

// What the processors are doing, measured from one forPass() to a later one, for every thread following them.
class FreeProcessors
{
public:
    static FreeProcessors &instance()
    {
        static FreeProcessors processors;
        return processors;
    }

    int processors() const { return m_processors.load(std::memory_order_relaxed); }
    int usable() const { return m_usable.load(std::memory_order_relaxed); }
    double busyElsewhere() const { return m_busyElsewhere.load(std::memory_order_relaxed); }

    void refresh()
    {
        const Clock::time_point now = Clock::now();
        if (now - m_at.load(std::memory_order_relaxed) < kSampleInterval)
            return;
        const std::unique_lock lock(m_mutex, std::try_to_lock);
        if (!lock.owns_lock() || now - m_at.load(std::memory_order_relaxed) < kSampleInterval)
            return; // another thread measures now
        measure(now);
    }

private:
    FreeProcessors() { measure(Clock::now()); }

    void measure(Clock::time_point now)
    {
        const std::vector<int> allowed = affinity();
        const std::optional<double> quota = groupQuota();
        const int processors = std::max(1, int(allowed.size()));
        m_processors.store(processors, std::memory_order_relaxed);
        m_usable.store(quota ? std::min(processors, std::max(1, int(std::floor(*quota + 1e-6)))) : processors,
                       std::memory_order_relaxed);
        const ProcessorTimes times = parseProcessorTimes(readFile("/proc/stat"), allowed, double(sysconf(_SC_CLK_TCK)));
        timespec own {};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &own);
        const double ownSeconds = double(own.tv_sec) + double(own.tv_nsec) * 1e-9;
        const Clock::time_point before = m_at.load(std::memory_order_relaxed);
        if (m_measured && now - before < kStaleInterval && times.processors == m_times.processors) {
            // The elapsed time as the same counters count it, so that their sampling cancels out.
            const double elapsed = (times.total - m_times.total) / double(std::max(1, times.processors));
            if (elapsed > 0) {
                const double elsewhere = (times.busy - m_times.busy) - (ownSeconds - m_ownSeconds);
                m_busyElsewhere.store(std::max(0.0, elsewhere / elapsed), std::memory_order_relaxed);
            }
        }
        m_measured = times.processors > 0;
        m_times = times;
        m_ownSeconds = ownSeconds;
        m_at.store(now, std::memory_order_relaxed);
    }

    std::mutex m_mutex;
    std::atomic<Clock::time_point> m_at { Clock::time_point() };
    std::atomic<int> m_processors { 1 };
    std::atomic<int> m_usable { 1 };
    std::atomic<double> m_busyElsewhere { 0 };
    // Under the mutex:
    bool m_measured = false;
    ProcessorTimes m_times;
    double m_ownSeconds = 0;
};

// Reads an unsigned whole number at `at`, skipping spaces before it; false at the end of the line.
bool readNumber(std::string_view text, size_t &at, double &value)
{
    while (at < text.size() && text[at] == ' ')
        ++at;
    unsigned long long number = 0;
    const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), number);
    if (error != std::errc())
        return false;
    at = size_t(end - text.data());
    value = double(number);
    return true;
}

} // namespace

void useFixed(int count)
{
    choice = { true, std::max(1, count), 0 };
    omp_set_num_threads(choice.count);
}

void followFreeProcessors(int reserved)
{
    choice = { false, 1, std::max(0, reserved) };
}

int availableProcessors()
{
    return FreeProcessors::instance().usable();
}

int forPass(Grain grain)
{
    int team = choice.count;
    if (!choice.fixed) {
        FreeProcessors &free = FreeProcessors::instance();
        if (grain == Grain::Fine) {
            free.refresh();
            team = teamFor(free.processors(), free.usable(), choice.reserved, free.busyElsewhere());
        } else {
            team = std::max(1, free.usable() - choice.reserved);
        }
    }
    omp_set_num_threads(team);
    lastChosen[size_t(grain)].store(team, std::memory_order_relaxed);
    return team;
}

int lastTeam(Grain grain)
{
    return lastChosen[size_t(grain)].load(std::memory_order_relaxed);
}

ProcessorTimes parseProcessorTimes(std::string_view procStat, const std::vector<int> &allowed, double ticksPerSecond)
{
    ProcessorTimes times;
    size_t lineStart = 0;
    while (lineStart < procStat.size()) {
        size_t lineEnd = procStat.find('\n', lineStart);
        if (lineEnd == std::string_view::npos)
            lineEnd = procStat.size();
        const std::string_view line = procStat.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        // "cpuN user nice system idle iowait irq softirq steal guest guest_nice"; the "cpu" line sums them all.
        if (line.size() < 4 || line.substr(0, 3) != "cpu" || line[3] < '0' || line[3] > '9')
            continue;
        size_t at = 3;
        double number = 0;
        if (!readNumber(line, at, number))
            continue;
        if (!allowed.empty() && std::find(allowed.begin(), allowed.end(), int(number)) == allowed.end())
            continue;
        double fields[8] = {};
        int count = 0;
        while (count < 8 && readNumber(line, at, fields[count]))
            ++count;
        if (count < 4)
            continue;
        const double busy = fields[0] + fields[1] + fields[2] + fields[5] + fields[6] + fields[7];
        times.busy += busy / ticksPerSecond;
        times.total += (busy + fields[3] + fields[4]) / ticksPerSecond;
        ++times.processors;
    }
    return times;
}

std::optional<double> quotaFromCpuMax(std::string_view cpuMax)
{
    size_t at = 0;
    double quota = 0, period = 0;
    if (!readNumber(cpuMax, at, quota) || !readNumber(cpuMax, at, period) || quota <= 0 || period <= 0)
        return std::nullopt; // "max …", missing or unreadable
    return quota / period;
}

std::optional<double> quotaFromCfs(std::string_view quotaMicroseconds, std::string_view periodMicroseconds)
{
    size_t at = 0, periodAt = 0;
    double quota = 0, period = 0;
    // -1 (no quota) does not read as an unsigned number.
    if (!readNumber(quotaMicroseconds, at, quota) || !readNumber(periodMicroseconds, periodAt, period) || quota <= 0
        || period <= 0)
        return std::nullopt;
    return quota / period;
}

int teamFor(int processors, int usable, int reserved, double busyElsewhere)
{
    // The processors other programs keep busy, to the nearest whole one. Following them down from a team
    // that crowds them (eight threads beside four spinning programs measure them at 2.7 processors), the count
    // settles within a few measurements at the processors they leave.
    const int most = std::max(1, usable - reserved);
    const int free = int(std::floor(double(processors) - busyElsewhere + 0.5));
    // But never below half: when other programs would take every processor, the system still gives each
    // runnable thread its share, and each thread of a step brings its own share of the memory's bandwidth.
    // With compilers keeping six of eight processors busy, a token took 43 ms on one thread, 22–30 ms on
    // two and 13–21 ms on four to six.
    return std::clamp(free, std::max(1, most / 2), most);
}

} // namespace WhisperThreads
