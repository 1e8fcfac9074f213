#include "shell/QuilletApplication.h"

#include <BrevaneTranscription/SpeechEnvironment.h>

// The speech engine's threads read how to wait before any constructor of this program runs; functions in an
// executable's .preinit_array run earlier still, before the initialiser of any shared library.
[[gnu::section(".preinit_array"), gnu::used]] static void (*prepareSpeechFirst)(int, char **, char **)
    = &prepareSpeechEnvironment;

int main(int argc, char **argv)
{
    QuilletApplication application(argc, argv);
    return application.run();
}
