# The engine's benchmark measures the machine too: sgemm through the engine's own BLAS entry point, and OpenMP
# for the streaming read and the cost of a thread hand-off.
find_package(OpenMP REQUIRED COMPONENTS CXX)
quillet_add_benchmark(WhisperEngineBench SOURCES WhisperEngineBench.cpp LIBS BrevaneTranscription OpenMP::OpenMP_CXX)

# The whole pipeline on a 15-minute synthesised recording with the engine's random large-v3-turbo checkpoint.
if(TARGET TranscriptionFixturesBench)
    quillet_add_benchmark(WhisperPipelineBench SOURCES WhisperPipelineBench.cpp
        LIBS BrevaneTranscription TranscriptionFixturesBench)
endif()
