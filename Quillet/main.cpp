#include "app/QuilletApplication.h"

#include <QtGlobal>

#include <unistd.h>

namespace {

// The speech engine's OpenMP threads spin while they wait by default. Transcription runs recognition and
// speaker detection side by side, and spinning threads then starve each other (decoding was measured
// tens of times slower). The OpenMP runtime reads its wait policy when it loads, before main(), so the
// process starts itself once more with the policy set.
void restartWithPassiveOpenMpWaiting(char **argv)
{
    if (!qEnvironmentVariableIsEmpty("OMP_WAIT_POLICY"))
        return;
    qputenv("OMP_WAIT_POLICY", "PASSIVE");
    ::execv("/proc/self/exe", argv);
    // Should the restart fail, run as we are: slower under load, but working.
}

} // namespace

int main(int argc, char **argv)
{
    restartWithPassiveOpenMpWaiting(argv);
    QuilletApplication application(argc, argv);
    return application.run();
}
