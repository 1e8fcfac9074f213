#pragma once

#include "StyledDocument.h"

#include <QByteArray>

// Writes a styled document as a minimal Office Open XML word-processing file (package parts, one paragraph
// per line, run properties for size, face and grey, paragraph indents), packed with the stored ZIP writer.
class AppKitDocxEncoder
{
public:
    AppKitDocxEncoder() = delete;

    // Throws ExportError when the document cannot be packaged (it would exceed what a ZIP archive holds).
    static QByteArray encode(const StyledDocument &document);
};
