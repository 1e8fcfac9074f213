#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <utility>

class QComboBox;
class QDialog;
class QLabel;
class QVBoxLayout;
class QWidget;

// The column both transcription sheets share: 24 of margin, rows 16 apart, 480 wide, wrapping plain text.
namespace TranscriptionSheetLayout {

QVBoxLayout *column(QDialog *sheet);
QLabel *headline(const QString &text, QWidget *parent);
// Text a researcher wrote (a recording's name) may be part of it: always plain text.
QLabel *paragraph(const QString &text, int pixelSize, QWidget *parent);
// "Speakers" and a 240-wide picker of the choices, showing `selected`.
QComboBox *speakerPicker(const QList<std::pair<QString, std::optional<int>>> &choices, std::optional<int> selected,
                         QVBoxLayout *column, QWidget *parent);
std::optional<int> chosenCount(const QComboBox *picker);

} // namespace TranscriptionSheetLayout
