#pragma once

// Names the math library's AVX-512 kernels in OPENBLAS_CORETYPE when the processor and the system support them
// and nothing names a choice yet (a choice already made stands). The speech engine loads the library on first
// use and calls this just before; a program calls it first thing, while it has one thread, because setting the
// environment later races with other threads reading it.
void chooseBlasKernels();
