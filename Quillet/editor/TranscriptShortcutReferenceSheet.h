#pragma once

#include "ShortcutSection.h"

#include <QDialog>
#include <QList>

// The keyboard shortcuts and gestures of the transcript editor, in three short sections.
class TranscriptShortcutReferenceSheet : public QDialog
{
    Q_OBJECT

public:
    explicit TranscriptShortcutReferenceSheet(QWidget *parent = nullptr);

    // Key labels come from the real key sequences, so they read as this desktop writes them.
    static QList<ShortcutSection> sections();
};
