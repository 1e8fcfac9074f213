#pragma once

#include <QDialog>
#include <QList>
#include <QString>

// The keyboard shortcuts and gestures of the transcript editor, in three short sections.
class TranscriptShortcutReferenceSheet : public QDialog
{
    Q_OBJECT

public:
    struct Row
    {
        QString keys;
        QString action;
    };
    struct Section
    {
        QString title;
        QList<Row> rows;
    };

    explicit TranscriptShortcutReferenceSheet(QWidget *parent = nullptr);

    // Key labels come from the real key sequences, so they read as this desktop writes them.
    static QList<Section> sections();
};
