# OpenMP: the thread-count test reads the count the engine sets.
find_package(OpenMP REQUIRED COMPONENTS CXX)
quillet_add_test(WhisperEngineTest
    SOURCES WhisperGoldenTest.h WhisperGoldenDataTest.cpp WhisperFrontEndTest.cpp WhisperModelTest.cpp WhisperDecodeTest.cpp
            WhisperTranscribeTest.cpp WhisperThreadsTest.cpp
    LIBS BrevaneTranscription OpenMP::OpenMP_CXX
    TIMEOUT 600)

quillet_add_test(WhisperRecognizerTest
    SOURCES WhisperGoldenTest.h WhisperRecognizerTest.cpp
    LIBS BrevaneTranscription QuilletTestHttp Qt6::Network
    TIMEOUT 300)
