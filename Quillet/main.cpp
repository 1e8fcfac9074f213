#include "app/QuilletApplication.h"

#include <BrevaneTranscription/BlasKernels.h>

#include <cstdlib>

namespace {

// The speech engine's OpenMP threads spin while they wait by default. Transcription runs recognition and
// speaker detection side by side, and spinning threads then starve each other (decoding was measured tens of
// times slower). The OpenMP runtime reads its wait policy in its own initialiser, which runs before any
// constructor of this program and before main(). Functions in the program's .preinit_array run earlier still,
// before the initialiser of any shared library, so the policy is set there: no restart is needed, and the
// process keeps its name. A policy the user set is kept.
//
// The speech engine's math library is loaded on first use, and the kernels it should pick are named in the
// environment here too, while the process has a single thread.
void prepareEnvironment(int, char **, char **)
{
    ::setenv("OMP_WAIT_POLICY", "PASSIVE", 0);
    chooseBlasKernels();
}

} // namespace

// Only an executable's .preinit_array is honoured, which is why this lives in main.cpp and not in the library.
[[gnu::section(".preinit_array"), gnu::used]] static void (*setWaitPolicyFirst)(int, char **, char **)
    = &prepareEnvironment;

int main(int argc, char **argv)
{
    QuilletApplication application(argc, argv);
    return application.run();
}
