/*
 * Turns styled runs into a QTextDocument and paints it page by page into a PDF held in memory.
 * pdf() picks the system font, has textDocument() build the paragraphs, and then shows one
 * page-high slice of the single tall layout on each PDF page. The paint device and page size must
 * be set before any paragraph is measured, because the page count and the slices rest on that
 * layout.
 */
#include "StyledTextLayout.h"

#include "ExportError.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace {

constexpr double pageWidth = 612.0;
constexpr double pageHeight = 792.0;
constexpr double margin = 54.0;
constexpr double textWidth = pageWidth - 2 * margin;
constexpr double textHeight = pageHeight - 2 * margin;
constexpr double defaultPointSize = 12.0;

// The base font supplies the family; size, weight and slant come from the run, so a bold base font
// does not make an unstyled run bold.
QTextCharFormat characterFormat(const TextAttributes &attributes, const QFont &baseFont,
                                const StyledTextLayout::Colouring &colouring)
{
    QFont font = baseFont;
    font.setPointSizeF(attributes.pointSize.value_or(defaultPointSize));
    font.setBold(attributes.bold);
    font.setItalic(attributes.italic);
    QTextCharFormat format;
    format.setFont(font);
    format.setForeground(colouring(attributes.greyLevel));
    return format;
}

} // namespace

QColor StyledTextLayout::printColour(std::optional<double> greyLevel)
{
    if (!greyLevel) {
        return Qt::black;
    }
    // A level outside the range is pulled to the nearer end: 1.2 gives white and -0.3 gives black.
    const double level = std::clamp(*greyLevel, 0.0, 1.0);
    return QColor::fromRgbF(float(level), float(level), float(level));
}

QFont StyledTextLayout::systemFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(defaultPointSize);
    return font;
}

std::unique_ptr<QTextDocument> StyledTextLayout::textDocument(const StyledDocument &document, const QFont &baseFont,
                                                              const Colouring &colouring)
{
    auto text = std::make_unique<QTextDocument>();
    text->setUndoRedoEnabled(false);
    // A QTextDocument has a margin of its own by default, which would add to the 54 points pdf()
    // already leaves.
    text->setDocumentMargin(0);
    QFont defaultFont = baseFont;
    defaultFont.setPointSizeF(defaultPointSize);
    text->setDefaultFont(defaultFont);

    QTextCursor cursor(text.get());
    // A paragraph takes its indent from the first run that puts text into it, so blank lines stay unindented.
    bool blockHasText = false;
    for (const StyledRun &run : document.runs()) {
        const QTextCharFormat format = characterFormat(run.attributes, baseFont, colouring);
        qsizetype start = 0;
        // Each pass handles the text up to the next line feed. For "a\nb", the first takes 0 to 1,
        // inserts "a" and opens a paragraph; the second starts at 2, finds no line feed, inserts
        // "b" and stops. After a closing line feed the last piece is empty and inserts nothing.
        while (start <= run.text.size()) {
            qsizetype end = run.text.indexOf(u'\n', start);
            const bool endsParagraph = end >= 0;
            if (!endsParagraph) {
                end = run.text.size();
            }
            const QStringView piece = QStringView(run.text).sliced(start, end - start);
            if (!piece.isEmpty()) {
                // The flag lives outside the run loop, so a later run that continues the same
                // paragraph cannot change its indent.
                if (!blockHasText) {
                    QTextBlockFormat block;
                    block.setLeftMargin(run.attributes.indentPoints.value_or(0.0));
                    cursor.setBlockFormat(block);
                    blockHasText = true;
                }
                cursor.insertText(piece.toString(), format);
            }
            if (!endsParagraph) {
                break;
            }
            // The fresh block format is needed because a plain insertBlock() would carry the
            // previous paragraph's indent over. The character format gives a blank line the height
            // of this run's font.
            cursor.insertBlock(QTextBlockFormat(), format);
            blockHasText = false;
            start = end + 1;
        }
    }
    return text;
}

QByteArray StyledTextLayout::pdf(const StyledDocument &document)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // Writer and painter live in this inner scope, so both are finished with the buffer before
        // bytes is checked and returned.
        QPdfWriter writer(&buffer);
        writer.setResolution(72); // one unit is one point
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                         QPageLayout::Point));
        writer.setCreator(QStringLiteral("Quillet"));

        const QFont baseFont = systemFont();
        const std::unique_ptr<QTextDocument> text = textDocument(document, baseFont);
        text->documentLayout()->setPaintDevice(&writer);
        // With a page height set, the layout moves a line that would cross a multiple of 684 to
        // the next page, so plain slices do not cut through text lines.
        text->setPageSize(QSizeF(textWidth, textHeight));
        // Pages run to the last line that holds text: the empty paragraph after a closing line feed starts no page.
        int pages = 1;
        for (QTextBlock block = text->lastBlock(); block.isValid(); block = block.previous()) {
            // A block's length counts its separator, so an empty paragraph has length 1.
            if (block.length() > 1) {
                const double bottom = text->documentLayout()->blockBoundingRect(block).bottom();
                // A bottom edge exactly on a boundary must not open another page: 684 gives
                // int(683.99 / 684) + 1 = 1, while 700 gives 2.
                pages = std::max(1, int((bottom - 0.01) / textHeight) + 1);
                break;
            }
        }

        QFont footerFont = baseFont;
        footerFont.setPointSizeF(9);
        const QFontMetricsF footerMetrics(footerFont, &writer);

        QPainter painter;
        if (!painter.begin(&writer)) {
            throw ExportError(QStringLiteral("The PDF could not be created."));
        }
        for (int page = 0; page < pages; ++page) {
            // The writer begins with its first page open, so a new one is requested only from the
            // second page on.
            if (page > 0 && !writer.newPage()) {
                throw ExportError(QStringLiteral("The PDF could not be created."));
            }
            const QRectF area(0, page * textHeight, textWidth, textHeight);
            painter.save();
            // Brings the slice's top edge to the top margin: on the second page area.top() is 684,
            // so layout height 684 lands at 54 on paper.
            painter.translate(margin, margin - area.top());
            painter.setClipRect(area);
            QAbstractTextDocumentLayout::PaintContext context;
            // A line that starts exactly at the page's lower edge belongs to the next page: not drawn here, even
            // clipped, or text extraction would read it twice.
            context.clip = area.adjusted(0, 0, 0, -0.5);
            context.palette.setColor(QPalette::Text, Qt::black);
            text->documentLayout()->draw(&painter, context);
            painter.restore();

            const QString footer = QStringLiteral("Page ") + QString::number(page + 1);
            // The restore above has undone the translation and the clip, so the footer is placed
            // in paper coordinates, below the text area.
            painter.save();
            painter.setFont(footerFont);
            painter.setPen(QColor::fromRgbF(0.5f, 0.5f, 0.5f));
            painter.drawText(QPointF((pageWidth - footerMetrics.horizontalAdvance(footer)) * 0.5, pageHeight - 24),
                             footer);
            painter.restore();
        }
        painter.end();
    }
    if (bytes.isEmpty()) {
        throw ExportError(QStringLiteral("The PDF could not be created."));
    }
    return bytes;
}
