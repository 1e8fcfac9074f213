quillet_add_test(WhisperEngineTest
    SOURCES WhisperGoldenTest.h WhisperFrontEndTest.cpp WhisperModelTest.cpp WhisperDecodeTest.cpp
            WhisperTranscribeTest.cpp
    LIBS BrevaneTranscription
    TIMEOUT 600)
