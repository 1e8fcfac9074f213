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
    decltype(&openblas_get_corename) coreName = nullptr;
};

// Loads the library on first use; throws WhisperError when it cannot.
const Functions &functions();

// Row-major C = alpha · op(A) · op(B) + beta · C, computed on the calling thread alone. OpenMP's build of the
// library spreads a call made outside a parallel region over as many threads as the caller's OpenMP count,
// and its results then change with that count; the engine splits its products over threads itself, in
// pieces fixed by the shapes (WhisperKernels::matmulTransposed).
void sgemm(CBLAS_TRANSPOSE transposeA, CBLAS_TRANSPOSE transposeB, int m, int n, int k, float alpha, const float *a,
           int lda, const float *b, int ldb, float beta, float *c, int ldc);
void dgemm(CBLAS_TRANSPOSE transposeA, CBLAS_TRANSPOSE transposeB, int m, int n, int k, double alpha, const double *a,
           int lda, const double *b, int ldb, double beta, double *c, int ldc);

} // namespace WhisperBlas
