#pragma once

#include "app/LatestRead.h"
#include "design/PaperSurface.h"

#include <BrevaneModel/Code.h>

#include <QDialog>
#include <QPointer>
#include <QUrl>

#include <memory>
#include <optional>

class BrevaneButton;
class BrevaneSpinner;
class BrevaneText;
class CodeFormState;
class ProjectSession;
class QComboBox;
class QLineEdit;
class QMessageBox;
class QPlainTextEdit;
class QPushButton;

// The sheet in which a code is created or edited: name, colour, parent and definition, with a definition the
// local model drafts on request. Any screen may open it with the project session:
//
//     auto *sheet = new CodeFormSheet(session, std::nullopt, parentCodeId, window);  // a new code under a code
//     connect(sheet, &CodeFormSheet::codeSaved, ...);                                  // the code as stored
//     sheet->open();
//
// It reads the codebook on the job runner and keeps its parent list current while it is open. It deletes itself
// once closed; a draft still under way is aborted then.
class CodeFormSheet : public PaperSurface<QDialog>
{
    Q_OBJECT

public:
    // `existing`: the code to edit, or none for a new code; `parentCodeId` preselects a new code's parent. The
    // parent choice fills in once the codebook is read.
    CodeFormSheet(ProjectSession &session, const std::optional<Code> &existing,
                  const std::optional<QUuid> &parentCodeId = std::nullopt, QWidget *parent = nullptr);
    // For presenters that hold the codebook already, and tests that point it at another model server.
    CodeFormSheet(ProjectSession &session, const std::optional<Code> &existing, const QList<Code> &allCodes,
                  const std::optional<QUuid> &parentCodeId, const QUrl &localModelUrl, QWidget *parent = nullptr);
    ~CodeFormSheet() override;

    CodeFormState &state() const { return *m_state; }
    QLineEdit *nameField() const { return m_name; }
    QComboBox *parentPicker() const { return m_parent; }
    QPlainTextEdit *definitionField() const { return m_definition; }
    QPushButton *colorButton() const { return m_colorButton; }
    BrevaneButton *draftButton() const { return m_draftButton; }
    BrevaneButton *saveButton() const { return m_saveButton; }
    BrevaneButton *cancelButton() const { return m_cancelButton; }

signals:
    void codeSaved(const Code &code);

protected:
    void done(int result) override;

private:
    void build();
    void readCodes();
    void showFields();
    void showParents();
    void showAi();
    void showSaveError();
    void pickColor();
    void save();

    ProjectSession &m_session;
    std::unique_ptr<CodeFormState> m_state;
    LatestRead m_codesRead;
    QLineEdit *m_name = nullptr;
    QPushButton *m_colorButton = nullptr;
    QComboBox *m_parent = nullptr;
    QPlainTextEdit *m_definition = nullptr;
    BrevaneSpinner *m_spinner = nullptr;
    BrevaneButton *m_draftButton = nullptr;
    BrevaneText *m_draftNote = nullptr;
    BrevaneButton *m_saveButton = nullptr;
    BrevaneButton *m_cancelButton = nullptr;
    QPointer<QMessageBox> m_alert;
    bool m_isShowing = false;
};
