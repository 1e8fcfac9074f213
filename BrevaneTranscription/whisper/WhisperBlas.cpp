#include "WhisperBlas.h"

#include "WhisperError.h"

#include <BrevaneTranscription/BlasKernels.h>

#include <dlfcn.h>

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
    functions.setThreads = symbol<decltype(functions.setThreads)>(library, "openblas_set_num_threads");
    functions.coreName = symbol<decltype(functions.coreName)>(library, "openblas_get_corename");
    return functions;
}

} // namespace

const Functions &functions()
{
    static const Functions loaded = load();
    return loaded;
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
