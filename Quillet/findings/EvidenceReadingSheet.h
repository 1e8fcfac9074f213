#pragma once

#include "design/PaperSurface.h"

#include <BrevaneModel/FindingEvidence.h>

#include <QDialog>

#include <functional>

class BrevaneButton;
class BrevaneText;
class QPlainTextEdit;
class SegmentedControl;

// "Refine Evidence Reading": changes how one linked excerpt bears on its finding (role and note) without touching
// the transcript or the coding. "Save Reading" always hands the choice back, trimmed, and closes.
class EvidenceReadingSheet : public PaperSurface<QDialog>
{
    Q_OBJECT

public:
    using SaveFunction = std::function<void(FindingEvidence::Role role, const QString &note)>;

    EvidenceReadingSheet(const FindingEvidence &link, SaveFunction onSave, QWidget *parent = nullptr);

    SegmentedControl *roleControl() const { return m_role; }
    BrevaneText *guidanceLabel() const { return m_guidance; }
    QPlainTextEdit *noteEditor() const { return m_note; }
    BrevaneButton *saveButton() const { return m_save; }
    BrevaneButton *cancelButton() const { return m_cancel; }

    void save();

private:
    SaveFunction m_onSave;
    FindingEvidence::Role m_chosenRole;
    SegmentedControl *m_role;
    BrevaneText *m_guidance;
    QPlainTextEdit *m_note;
    BrevaneButton *m_save;
    BrevaneButton *m_cancel;
};
