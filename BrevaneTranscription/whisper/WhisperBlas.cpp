#include "WhisperBlas.h"

#include "WhisperError.h"

#include <BrevaneTranscription/BlasKernels.h>

#include <dlfcn.h>
#include <omp.h>

#include <cstdlib>

namespace WhisperBlas {

namespace {

template<typename Function> Function symbol(void *library, const char *name)
{
    void *address = dlsym(library, name);
    if (!address)
        throw WhisperError("The speech engine's math library (OpenBLAS) lacks a function it needs.");
    return reinterpret_cast<Function>(address);
}

Functions load()
{
    chooseBlasKernels();
    void *library = dlopen("libopenblas.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        throw WhisperError("The speech engine's math library (OpenBLAS) could not be loaded.");
    Functions functions;
    functions.sgemm = symbol<decltype(functions.sgemm)>(library, "cblas_sgemm");
    functions.dgemm = symbol<decltype(functions.dgemm)>(library, "cblas_dgemm");
    functions.coreName = symbol<decltype(functions.coreName)>(library, "openblas_get_corename");
    return functions;
}

// Runs `call` with the calling thread's OpenMP count at one, which the library reads to pick its threads,
// unless the thread is in a parallel region already (where the library always runs on the calling thread).
template<typename Call> void onThisThread(const Call &call)
{
    if (omp_in_parallel()) {
        call();
        return;
    }
    const int threads = omp_get_max_threads();
    omp_set_num_threads(1);
    call();
    omp_set_num_threads(threads);
}

} // namespace

const Functions &functions()
{
    static const Functions loaded = load();
    return loaded;
}

void sgemm(CBLAS_TRANSPOSE transposeA, CBLAS_TRANSPOSE transposeB, int m, int n, int k, float alpha, const float *a,
           int lda, const float *b, int ldb, float beta, float *c, int ldc)
{
    const Functions &library = functions();
    onThisThread(
        [&] { library.sgemm(CblasRowMajor, transposeA, transposeB, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc); });
}

void dgemm(CBLAS_TRANSPOSE transposeA, CBLAS_TRANSPOSE transposeB, int m, int n, int k, double alpha, const double *a,
           int lda, const double *b, int ldb, double beta, double *c, int ldc)
{
    const Functions &library = functions();
    onThisThread(
        [&] { library.dgemm(CblasRowMajor, transposeA, transposeB, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc); });
}

} // namespace WhisperBlas

const char *preferredBlasKernels()
{
    // Called before the program's constructors too, so the processor's features are read here first. These
    // checks include the operating system's support for the 512-bit registers.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq")
        && __builtin_cpu_supports("avx512vl"))
        return "SkylakeX";
    return nullptr;
}

void chooseBlasKernels()
{
    if (const char *chosen = std::getenv("OPENBLAS_CORETYPE"); chosen && *chosen)
        return;
    if (const char *kernels = preferredBlasKernels())
        ::setenv("OPENBLAS_CORETYPE", kernels, 0);
}
