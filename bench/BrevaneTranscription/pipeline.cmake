# Benchmarks of the transcription pipeline: quality on fixtures with a known answer, and speed on long
# recordings built by concatenation. Run by hand; the long ones take minutes.
add_library(TranscriptionFixturesBench STATIC
    "${CMAKE_SOURCE_DIR}/tests/BrevaneTranscription/DialogueFixture.cpp"
    "${CMAKE_SOURCE_DIR}/tests/BrevaneTranscription/DialogueFixture.h")
target_include_directories(TranscriptionFixturesBench PUBLIC "${CMAKE_SOURCE_DIR}/tests/BrevaneTranscription")
target_link_libraries(TranscriptionFixturesBench PUBLIC BrevaneTranscription Qt6::Core)
quillet_set_warnings(TranscriptionFixturesBench)

quillet_add_benchmark(BrevaneTranscriptionPipelineBench
    SOURCES PipelineQualityBench.cpp
    LIBS BrevaneTranscription TranscriptionFixturesBench)

quillet_add_benchmark(BrevaneTranscriptionLongBench
    SOURCES LongRecordingBench.cpp
    LIBS BrevaneTranscription TranscriptionFixturesBench)
