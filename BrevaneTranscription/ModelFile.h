#pragma once

#include <QString>

#include <optional>

// One file of a speech model, relative to the model folder and to the model's source address alike.
struct ModelFile
{
    QString relativePath; // forward slashes, no leading slash, no ".." components
    std::optional<qint64> expectedBytes;

    bool operator==(const ModelFile &) const = default;
};
