#pragma once

#include <QList>

#include <random>

namespace BenchVectors {

// Values like a server's: single-precision numbers widened to double, so their shortest text is realistic.
inline QList<double> randomVector(std::mt19937 &generator, qsizetype dimensions)
{
    std::normal_distribution<float> distribution(0.0f, 0.05f);
    QList<double> vector(dimensions);
    for (double &value : vector)
        value = static_cast<double>(distribution(generator));
    return vector;
}

} // namespace BenchVectors
