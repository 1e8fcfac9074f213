#pragma once

#include "design/PaperSurface.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <memory>

class BrevaneButton;
class BrevaneEmptyState;
class CodeFormSheet;
class CodeRowDelegate;
class CodeTreeModel;
class CodebookState;
class Navigator;
class ProjectSession;
class QMessageBox;
class QModelIndex;
class QStackedWidget;
class QTreeView;
class ThemeDiscoverySheet;

// The "Codebook" screen: every code as one indented tree, with the sheets and confirmations that reorganise it.
// It draws the CodebookState and forwards the researcher's input to it.
class CodebookView : public PaperSurface<QWidget>
{
    Q_OBJECT

public:
    CodebookView(ProjectSession &session, const QUrl &localModelUrl, Navigator *window = nullptr,
                 QWidget *parent = nullptr);
    ~CodebookView() override;

    CodebookState &state() const { return *m_state; }
    QTreeView *tree() const { return m_tree; }
    CodeTreeModel *model() const { return m_model; }
    CodeRowDelegate *delegate() const { return m_delegate; }
    BrevaneButton *newCodeButton() const { return m_newCodeButton; }
    BrevaneButton *discoverThemesButton() const { return m_discoverButton; }
    BrevaneEmptyState *emptyState() const { return m_emptyState; }
    CodeFormSheet *codeForm() const;
    ThemeDiscoverySheet *themeDiscovery() const;
    // The row's context menu as it would open now; the caller owns it.
    class QMenu *contextMenuFor(const QModelIndex &index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showCodes();
    void showAi();
    void showAlert();
    void updatePresentations();
    void openContextMenu(const QPoint &position);

    ProjectSession &m_session;
    std::unique_ptr<CodebookState> m_state;
    CodeTreeModel *m_model = nullptr;
    QTreeView *m_tree = nullptr;
    CodeRowDelegate *m_delegate = nullptr;
    QStackedWidget *m_content = nullptr;
    BrevaneEmptyState *m_emptyState = nullptr;
    BrevaneButton *m_newCodeButton = nullptr;
    BrevaneButton *m_discoverButton = nullptr;
    QPointer<CodeFormSheet> m_codeForm;
    QPointer<ThemeDiscoverySheet> m_themeDiscovery;
    QPointer<QMessageBox> m_deleteConfirmation;
    QPointer<QMessageBox> m_mergeConfirmation;
    QPointer<QMessageBox> m_alert;
};
