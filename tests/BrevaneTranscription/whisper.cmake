quillet_add_test(WhisperEngineTest
    SOURCES WhisperGoldenTest.h WhisperGoldenDataTest.cpp WhisperFrontEndTest.cpp WhisperModelTest.cpp WhisperDecodeTest.cpp
            WhisperTranscribeTest.cpp WhisperThreadsTest.cpp
    LIBS BrevaneTranscription
    TIMEOUT 600)

quillet_add_test(WhisperRecognizerTest
    SOURCES WhisperGoldenTest.h WhisperRecognizerTest.cpp
    LIBS BrevaneTranscription QuilletTestHttp Qt6::Network
    TIMEOUT 300)
