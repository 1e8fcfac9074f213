#pragma once

#include <QString>

#include <cstdint>

// Writes a checkpoint folder in the model host's layout (config, generation config, special tokens,
// vocabulary, float16 safetensors) with seeded random weights of any Whisper shape. Benchmarks use it for
// the real model's shapes, tests for a small model to serve and download.
class WhisperCheckpointWriter
{
public:
    struct Shape
    {
        int melCount = 128;
        int modelWidth = 1280;
        int encoderLayers = 32;
        int decoderLayers = 4;
        int heads = 20;
        int feedForward = 5120;
        int vocabularySize = 51866;
    };

    static Shape largeV3Turbo() { return {}; }

    // Throws WhisperError when the folder cannot be written.
    static void write(const QString &folder, const Shape &shape, uint64_t seed);
};
