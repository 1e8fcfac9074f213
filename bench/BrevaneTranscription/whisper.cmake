# The engine's benchmark measures the machine too: sgemm through the engine's BLAS, and OpenMP for the
# streaming read and the cost of a thread hand-off.
find_package(OpenMP REQUIRED COMPONENTS CXX)
find_package(PkgConfig REQUIRED)
pkg_check_modules(WHISPER_BENCH_OPENBLAS REQUIRED IMPORTED_TARGET openblas)
quillet_add_benchmark(WhisperEngineBench SOURCES WhisperEngineBench.cpp
    LIBS BrevaneTranscription OpenMP::OpenMP_CXX PkgConfig::WHISPER_BENCH_OPENBLAS)
