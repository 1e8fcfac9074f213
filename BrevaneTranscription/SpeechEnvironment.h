#pragma once

// How the speech engine's OpenMP threads wait. The OpenMP runtime reads its settings once, in its own
// initialiser, from the environment the process started with: the C library's initialiser, which runs before
// it, resets the environment to that original block, so a setenv() any earlier would be lost. A program that
// transcribes calls this from its .preinit_array (only an executable's is honoured), with the arguments and
// the environment it was started with; when a setting is missing it restarts the program in place (same
// process, same name) with the setting added, before any library has initialised. Settings the user made
// stand, and then nothing restarts.
//
// - OMP_WAIT_POLICY=PASSIVE: by default OpenMP's threads spin for milliseconds while they wait, and
//   transcription runs recognition and speaker detection side by side, so spinning threads starve each other.
// - GOMP_SPINCOUNT=10000 (about 0.2–0.4 ms of spinning), unless the user asked for ACTIVE waiting: the passive
//   policy alone puts every thread to sleep the moment a parallel region ends, and waking seven sleeping threads
//   at the next token's region costs 0.1–0.15 ms on a virtual machine, a few per cent of a token. Between
//   tokens the threads now still spin; after the last they sleep.
// - OPENBLAS_CORETYPE: the math library's better kernels for this processor (preferredBlasKernels), named
//   from the start: the library is loaded later, when other threads may be reading the environment.
// The signature is a .preinit_array entry's, so a program names this function there directly.
void prepareSpeechEnvironment(int argumentCount, char **arguments, char **environment);

// What the runtime was started with, for reports: "OMP_WAIT_POLICY=… GOMP_SPINCOUNT=…".
const char *speechWaitSettings();
