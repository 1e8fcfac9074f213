#pragma once

// The math library's kernels for this processor when its own choice would be worse: Debian's OpenBLAS picks
// its AVX2 kernels on some processors with AVX-512, so those are named "SkylakeX" (AVX-512 kernels) when the
// processor and the system support the 512-bit registers. Null when the library's own choice stands.
const char *preferredBlasKernels();

// Names the preferred kernels in OPENBLAS_CORETYPE when nothing names a choice yet (a choice already made
// stands). The speech engine loads the library on first use and calls this just before. A program that
// transcribes starts with the variable already set (prepareSpeechEnvironment), so this is only a fallback:
// setting the environment while other threads may read it is a race.
void chooseBlasKernels();
