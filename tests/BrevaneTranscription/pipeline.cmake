# Tests of the transcription pipeline (the Whisper engine's tests live in whisper.cmake).
quillet_add_test(ModelProvisioningTest
    SOURCES ModelDownloadFailureTest.cpp ModelInstallerTest.cpp
    LIBS BrevaneTranscription QuilletTestHttp Qt6::Network
    TIMEOUT 120)

quillet_add_test(TranscriptionRulesTest
    SOURCES ChunkMergeTest.cpp SpeakerAssignmentTest.cpp VoiceActivityDetectorTest.cpp
    LIBS BrevaneTranscription)

# Test-time speech fixtures (flite voices placed with sox) and their scoring, shared with the benchmarks.
add_library(TranscriptionFixtures STATIC DialogueFixture.cpp DialogueFixture.h)
target_include_directories(TranscriptionFixtures PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}")
target_link_libraries(TranscriptionFixtures PUBLIC BrevaneTranscription Qt6::Core)
quillet_set_warnings(TranscriptionFixtures)

quillet_add_test(TranscriptionEngineTest
    SOURCES TranscriptionEngineTest.cpp
    LIBS BrevaneTranscription TranscriptionFixtures)

quillet_add_test(AudioConverterTest SOURCES AudioConverterTest.cpp LIBS BrevaneTranscription)

quillet_add_test(ClusteringSpeakerDiarizerTest
    SOURCES ClusteringSpeakerDiarizerTest.cpp
    LIBS BrevaneTranscription TranscriptionFixtures)

# The real engine on short synthetic dialogues and real read speech, with minimums that catch a broken engine.
quillet_add_test(TranscriptionFixtureSuiteTest
    SOURCES TranscriptionFixtureSuiteTest.cpp
    LIBS BrevaneTranscription TranscriptionFixtures QuilletTestHttp
    TIMEOUT 300)
