#pragma once

#include <cblas.h>

// The engine reaches OpenBLAS through this table instead of linking it. The library picks its kernels for the
// processor once, while it loads, and Debian's build picks its AVX2 kernels on some processors that have
// AVX-512 (there the AVX-512 kernels ran the encoder's products 1.2–1.9 times faster). Loading it on first
// use lets the engine name the AVX-512 kernels first (chooseBlasKernels), on processors and systems that support
// them, unless OPENBLAS_CORETYPE already names a choice, which stands.
namespace WhisperBlas {

struct Functions
{
    decltype(&cblas_sgemm) sgemm = nullptr;
    decltype(&cblas_dgemm) dgemm = nullptr;
    decltype(&openblas_set_num_threads) setThreads = nullptr;
    decltype(&openblas_get_corename) coreName = nullptr;
};

// Loads the library on first use; throws WhisperError when it cannot.
const Functions &functions();

} // namespace WhisperBlas
