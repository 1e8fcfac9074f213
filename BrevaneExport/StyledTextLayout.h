#pragma once

#include "StyledDocument.h"

#include <QColor>
#include <QFont>

#include <functional>
#include <memory>
#include <optional>

class QTextDocument;

// Lays a styled document out with Qt's text system, for PDF pages and for showing a report on screen. Text is
// inserted as plain text with a character format, never parsed as markup.
class StyledTextLayout
{
public:
    // The colour of a run: its grey level, or absent for the default text colour.
    using Colouring = std::function<QColor(std::optional<double> greyLevel)>;

    StyledTextLayout() = delete;

    // Grey levels as calibrated greys, the default colour black.
    static QColor printColour(std::optional<double> greyLevel);

    // Point sizes are set as point sizes: on a 72-dpi device one point is one unit.
    static std::unique_ptr<QTextDocument> textDocument(const StyledDocument &document, const QFont &baseFont,
                                                       const Colouring &colouring = printColour);

    // The user-interface face the styled forms use for "the system font".
    static QFont systemFont();

    // A PDF of US Letter pages (612 x 792 points), the text in a 504 x 684 area 54 points from the left and top
    // edges, "Page N" in 9-point grey centred with its baseline 24 points above the bottom edge. Always at
    // least one page. Throws ExportError when the PDF cannot be written.
    static QByteArray pdf(const StyledDocument &document);
};
