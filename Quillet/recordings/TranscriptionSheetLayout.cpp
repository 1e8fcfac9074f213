/*
 * Builds the widgets of a transcription question's sheet and reads the chosen speaker count back.
 * The caller makes the column first, places the labels in it itself, and passes it on to the
 * picker, which adds its own row. A choice without a count travels as an invalid QVariant in the
 * item data, both when the picker is filled and when it is read.
 */
#include "TranscriptionSheetLayout.h"

#include "design/BrevaneFont.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

QVBoxLayout *TranscriptionSheetLayout::column(QDialog *sheet)
{
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setFixedWidth(480);
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);
    return layout;
}

QLabel *TranscriptionSheetLayout::headline(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(BrevaneFont::system(15, QFont::DemiBold));
    label->setWordWrap(true);
    return label;
}

QLabel *TranscriptionSheetLayout::paragraph(const QString &text, int pixelSize, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(BrevaneFont::system(pixelSize));
    label->setWordWrap(true);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QComboBox *TranscriptionSheetLayout::speakerPicker(const QList<std::pair<QString, std::optional<int>>> &choices,
                                                   std::optional<int> selected, QVBoxLayout *column, QWidget *parent)
{
    auto *row = new QHBoxLayout;
    auto *label = new QLabel(QObject::tr("Speakers"), parent);
    auto *picker = new QComboBox(parent);
    picker->setFixedWidth(240);
    for (const auto &[title, count] : choices)
        picker->addItem(title, count ? QVariant(*count) : QVariant());
    // findData() gives -1 when no choice carries the selected count, and the first entry is shown
    // then: with the choices none, 2 and 3, a selected 7 becomes index 0.
    picker->setCurrentIndex(std::max(0, picker->findData(selected ? QVariant(*selected) : QVariant())));
    label->setBuddy(picker);
    row->addWidget(label);
    row->addWidget(picker);
    row->addStretch(1);
    column->addLayout(row);
    return picker;
}

std::optional<int> TranscriptionSheetLayout::chosenCount(const QComboBox *picker)
{
    // An empty picker has no current data either, so it reads as no count.
    const QVariant data = picker->currentData();
    return data.isValid() ? std::optional<int>(data.toInt()) : std::nullopt;
}
