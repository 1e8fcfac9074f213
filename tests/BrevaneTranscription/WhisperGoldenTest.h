/*
 * Finds the golden files, reads them into vectors and JSON objects, and measures how far an engine
 * result is from a stored one. Paths are built through path(), file contents come through
 * readAll(), and cases() with caseName() feeds the parameterized suites. A failed read is recorded
 * as a test failure, but the helper still returns, so callers carry on with empty data.
 */
#pragma once

// Helpers shared by the engine's tests: the conformance data in tests/data/whisper-golden, its raw tensors, its
// JSON answers and its WAV clips.

#include "support/TestPaths.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace WhisperGolden {

inline QString path(const QString &relative)
{
    return QuilletTest::testDataPath(QStringLiteral("whisper-golden/") + relative);
}

// The checksum list stands for the whole data set; single files are not looked for here.
inline bool present()
{
    return QFile::exists(path(QStringLiteral("SHA256SUMS")));
}

inline QString modelFolder(const std::string &model)
{
    return path(QStringLiteral("models/") + QString::fromStdString(model));
}

inline QString goldenFile(const std::string &model, const std::string &clip, const char *file)
{
    return path(QStringLiteral("golden/%1/%2/%3")
                    .arg(QString::fromStdString(model), QString::fromStdString(clip), QLatin1String(file)));
}

inline QByteArray readAll(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "cannot read " << file.toStdString();
    return f.readAll();
}

// The file is raw 32-bit floats in the byte order of the machine, with no header. Bytes that do
// not fill a whole float at the end are dropped: 14 bytes give 3 values.
inline std::vector<float> floats(const QString &file)
{
    const QByteArray bytes = readAll(file);
    std::vector<float> values(size_t(bytes.size()) / sizeof(float));
    std::memcpy(values.data(), bytes.constData(), values.size() * sizeof(float));
    return values;
}

inline QJsonObject json(const QString &file)
{
    return QJsonDocument::fromJson(readAll(file)).object();
}

// 16-bit PCM WAV, mono, as floats sample / 32768.
inline std::vector<float> wavSamples(const QString &file)
{
    const QByteArray bytes = readAll(file);
    std::vector<float> samples;
    // The first chunk follows the 12 bytes of "RIFF", the size and "WAVE".
    qsizetype at = 12;
    while (at + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(at, 4);
        uint32_t length = 0;
        std::memcpy(&length, bytes.constData() + at + 4, 4);
        if (id == "data") {
            // The length in the header is capped by the bytes that are really there, so a
            // truncated file gives fewer samples and no read past the end.
            const qsizetype count = std::min<qsizetype>(length, bytes.size() - at - 8) / 2;
            samples.resize(size_t(count));
            for (qsizetype i = 0; i < count; ++i) {
                int16_t value;
                std::memcpy(&value, bytes.constData() + at + 8 + 2 * i, 2);
                samples[size_t(i)] = float(value) / 32768.0f;
            }
            break;
        }
        // Chunks are padded to an even length, and the padding byte is not part of the stored
        // length: a chunk of 5 bytes moves on by 8 + 5 + 1 = 14.
        at += 8 + length + (length & 1);
    }
    return samples;
}

struct Difference
{
    double maximum = 0;
    double relative = 0; // maximum / max |golden|
};

// A size mismatch is reported as a failure, and the common part is still measured. For engine { 2,
// -3.5 } and golden { 2, -4 } the maximum is 0.5 and the relative error 0.5 / 4 = 0.125.
inline Difference compare(const std::vector<float> &engine, const std::vector<float> &golden)
{
    Difference result;
    double scale = 0;
    EXPECT_EQ(engine.size(), golden.size());
    for (size_t i = 0; i < std::min(engine.size(), golden.size()); ++i) {
        result.maximum = std::max(result.maximum, double(std::fabs(engine[i] - golden[i])));
        scale = std::max(scale, double(std::fabs(golden[i])));
    }
    // An all-zero golden tensor has no scale to divide by, so the absolute error is used.
    result.relative = scale > 0 ? result.maximum / scale : result.maximum;
    return result;
}

struct Case
{
    std::string model;
    std::string clip;
};

inline std::vector<Case> cases()
{
    return {
        { "tiny80", "clip06s" }, { "tiny80", "clip45s" }, { "turbo-shaped", "clip06s" }, { "turbo-shaped", "clip45s" }
    };
}

// gtest prints a parameter it has no printer for as its raw bytes.
inline void PrintTo(const Case &c, std::ostream *out)
{
    *out << c.model << "/" << c.clip;
}

// gtest accepts only letters, digits and underscores in these names, so "turbo-shaped" with
// "clip06s" becomes "turbo_shaped_clip06s".
inline std::string caseName(const testing::TestParamInfo<Case> &info)
{
    std::string name = info.param.model + "_" + info.param.clip;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

} // namespace WhisperGolden

// The data is part of the repository: a checkout without it is broken, and its tests fail instead of passing
// by skipping.
#define REQUIRE_WHISPER_GOLDEN()                                                                                       \
    ASSERT_TRUE(WhisperGolden::present()) << "tests/data/whisper-golden is missing from this checkout"
