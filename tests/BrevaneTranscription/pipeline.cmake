# Tests of the transcription pipeline (the Whisper engine's tests live in whisper.cmake).
quillet_add_test(ModelProvisioningTest
    SOURCES ModelDownloadFailureTest.cpp ModelInstallerTest.cpp
    LIBS BrevaneTranscription QuilletTestHttp Qt6::Network
    TIMEOUT 120)

quillet_add_test(TranscriptionRulesTest
    SOURCES ChunkMergeTest.cpp SpeakerAssignmentTest.cpp
    LIBS BrevaneTranscription)
