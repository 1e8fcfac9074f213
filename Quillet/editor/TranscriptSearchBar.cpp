/*
 * Connects a text field, a match counter and step and close buttons to the search held by the
 * editor state. Input goes one way, from the widgets into that search, and refresh() brings the
 * results back by reading query, status and matches from it. The bar keeps no search data of its
 * own, so what it shows is as recent as the last refresh().
 */
#include "TranscriptSearchBar.h"

#include "TranscriptEditorState.h"
#include "TranscriptSearch.h"

#include "design/BrevaneFont.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

using EditorViewSupport::keyText;
using EditorViewSupport::translated;

TranscriptSearchBar::TranscriptSearchBar(TranscriptEditorState &state, QWidget *shortcutScope)
    : BarWidget(shortcutScope)
    , m_state(state)
    , m_shortcutScope(shortcutScope)
{
    setObjectName(QStringLiteral("searchBar"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(8);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("searchField"));
    m_field->setPlaceholderText(translated("Search transcript"));
    m_field->setFont(BrevaneFont::system(13));
    layout->addWidget(m_field, 1);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("searchStatus"));
    m_status->setTextFormat(Qt::PlainText);
    m_status->setFont(BrevaneFont::system(11));
    layout->addWidget(m_status);
    m_previousMatch = stepButton(QStringLiteral("\u2303"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G),
                                 translated("Previous match (%1)"), false);
    m_previousMatch->setObjectName(QStringLiteral("previousMatch"));
    layout->addWidget(m_previousMatch);
    m_nextMatch
        = stepButton(QStringLiteral("\u2304"), QKeySequence(Qt::CTRL | Qt::Key_G), translated("Next match (%1)"), true);
    m_nextMatch->setObjectName(QStringLiteral("nextMatch"));
    layout->addWidget(m_nextMatch);
    auto *close = new QToolButton(this);
    close->setObjectName(QStringLiteral("closeSearch"));
    close->setText(QStringLiteral("\u2715"));
    close->setAutoRaise(true);
    close->setToolTip(translated("Close search (%1)").arg(keyText(QKeySequence(Qt::Key_Escape))));
    connect(close, &QToolButton::clicked, this, [this] { m_state.search().close(); });
    layout->addWidget(close);

    // textEdited reports only the user's own edits, so the setText() in refresh() does not come
    // back here as a new query.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString &text) { m_state.search().setQuery(text); });
    connect(m_field, &QLineEdit::returnPressed, this, [this] { m_state.search().goToAdjacentMatch(true); });
    m_field->installEventFilter(this);
    // The signal covers the whole application: focus moving to another widget, or to none when the
    // application loses it, reports false.
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget *, QWidget *now) { m_state.setSearchFieldFocused(now == m_field); });
}

TranscriptSearchBar::~TranscriptSearchBar()
{
    // Tearing the editor down moves the focus; the field being destroyed must not report it to the state.
    QObject::disconnect(qApp, nullptr, this, nullptr);
}

QToolButton *TranscriptSearchBar::stepButton(const QString &arrow, const QKeySequence &shortcut, const QString &help,
                                             bool forward)
{
    auto *button = new QToolButton(this);
    button->setText(arrow);
    button->setAutoRaise(true);
    auto *action = new QAction(arrow, button);
    action->setShortcut(shortcut);
    // The shortcut works while focus is in the scope widget or one of its children, which is why
    // the action is added to that widget below and not just to the button.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    action->setToolTip(help.arg(keyText(shortcut)));
    connect(action, &QAction::triggered, this, [this, forward] { m_state.search().goToAdjacentMatch(forward); });
    m_shortcutScope->addAction(action);
    // This also puts the action in the button's actions() list, where refresh() finds it to switch
    // it on and off.
    button->setDefaultAction(action);
    return button;
}

void TranscriptSearchBar::openAndFocus()
{
    // Opening a bar that is already open searches again and returns to the first match. The text
    // is then selected, so typing replaces the earlier query.
    m_state.search().open();
    m_field->setFocus(Qt::ShortcutFocusReason);
    m_field->selectAll();
}

bool TranscriptSearchBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        // Escape is consumed here and never reaches the field. The signal tells listeners that the
        // keyboard closed the bar; the close button does not emit it.
        m_state.search().close();
        emit closedFromKeyboard();
        return true;
    }
    return BarWidget::eventFilter(watched, event);
}

void TranscriptSearchBar::refresh()
{
    TranscriptSearch &search = m_state.search();
    setVisible(search.isActive());
    // Setting the text moves the text cursor to the end, so equal text is left alone; otherwise a
    // refresh during typing in the middle of the query would make the cursor jump.
    if (m_field->text() != search.query())
        m_field->setText(search.query());
    m_status->setText(search.query().trimmed().isEmpty() ? QStringLiteral(" ") : search.status());
    const bool hasMatches = !search.matchIds().isEmpty();
    m_previousMatch->setVisible(hasMatches);
    m_nextMatch->setVisible(hasMatches);
    // Hiding a button does not silence its shortcut, because the action also belongs to the scope
    // widget; it has to be disabled separately.
    for (QAction *step : m_previousMatch->actions() + m_nextMatch->actions())
        step->setEnabled(hasMatches);
}
