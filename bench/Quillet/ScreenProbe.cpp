/*
 * Finds widgets in a running Qt interface by accessible name, text or title, reads what they show,
 * and sends them simulated left clicks. The lookups gather visible widgets under a root through
 * one shared helper and mostly return the first match, or null, an empty value or -1 when there is
 * none. The click methods take what the lookups return, so a caller finds first and clicks second,
 * and a failed lookup passed on makes the click return false. No state is kept between calls, so
 * each lookup reads the widgets afresh.
 */
#include "ScreenProbe.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSet>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>

#include <limits>

namespace {

// A null or hidden root yields an empty list, which is why the callers pass their root on
// unchecked. The order is the root first, then its descendants at any depth, and it decides which
// of several matches wins.
template<typename Widget> QList<Widget *> visibleUnder(QWidget *root)
{
    QList<Widget *> found;
    if (!root || !root->isVisible())
        return found;
    // findChildren never returns the object it is called on, so the root has to be tested
    // separately.
    if (auto *self = qobject_cast<Widget *>(root))
        found.append(self);
    for (Widget *widget : root->findChildren<Widget *>()) {
        if (widget->isVisible())
            found.append(widget);
    }
    return found;
}

// Counts rows depth first, stopping once `limit` is reached.
int countRows(const QAbstractItemModel *model, const QModelIndex &parent, int limit)
{
    int count = 0;
    const int children = model->rowCount(parent);
    for (int row = 0; row < children && count < limit; ++row) {
        ++count;
        const QModelIndex child = model->index(row, 0, parent);
        // The recursion gets only what is left of the limit: with a limit of 5 and 2 rows counted,
        // the subtree may add at most 3.
        if (model->hasChildren(child))
            count += countRows(model, child, limit - count);
    }
    return count;
}

// The budget is passed by reference, so all levels of the recursion draw on one allowance. A row
// is charged after its subtree has been searched, and each level still charges its own row while
// unwinding, so the value can drop below zero; the loop must test for greater than zero, not for
// inequality.
QModelIndex findRow(const QAbstractItemModel *model, const QModelIndex &parent, const QString &text, int &budget)
{
    const int children = model->rowCount(parent);
    for (int row = 0; row < children && budget > 0; ++row, --budget) {
        const QModelIndex index = model->index(row, 0, parent);
        if (index.data(Qt::DisplayRole).toString() == text)
            return index;
        if (model->hasChildren(index)) {
            const QModelIndex below = findRow(model, index, text, budget);
            if (below.isValid())
                return below;
        }
    }
    return {};
}

// The texts a widget shows to the eye and to assistive tools; long documents are left out (too costly to read
// every millisecond, and no step looks for a phrase inside one).
std::optional<QString> shownText(QWidget *widget)
{
    if (auto *label = qobject_cast<QLabel *>(widget))
        return label->text();
    if (auto *button = qobject_cast<QAbstractButton *>(widget))
        return button->text();
    if (auto *line = qobject_cast<QLineEdit *>(widget))
        return line->text();
    if (auto *combo = qobject_cast<QComboBox *>(widget))
        return combo->currentText();
    if (auto *plain = qobject_cast<QPlainTextEdit *>(widget)) {
        // characterCount includes the closing paragraph separator, so an empty document counts 1
        // and the longest text read here has 3,998 characters. A longer one falls through to
        // nullopt, which callers treat as no match.
        if (plain->document()->characterCount() < 4'000)
            return plain->toPlainText();
    }
    if (auto *rich = qobject_cast<QTextEdit *>(widget)) {
        if (rich->document()->characterCount() < 4'000)
            return rich->toPlainText();
    }
    return std::nullopt;
}

} // namespace

QAbstractItemView *ScreenProbe::view(QWidget *root, const QString &accessibleName)
{
    for (QAbstractItemView *view : visibleUnder<QAbstractItemView>(root)) {
        if (view->accessibleName() == accessibleName)
            return view;
    }
    return nullptr;
}

// Returns -1 without a view or model, so that a missing list can be told from an empty one, which
// gives 0. Counting starts at the view's root index, so a view set on a branch counts only that
// branch.
int ScreenProbe::rows(const QAbstractItemView *view, bool recursive)
{
    if (!view || !view->model())
        return -1;
    return recursive ? countRows(view->model(), view->rootIndex(), std::numeric_limits<int>::max())
                     : view->model()->rowCount(view->rootIndex());
}

int ScreenProbe::rows(QWidget *root, const QString &accessibleName, bool recursive)
{
    return rows(view(root, accessibleName), recursive);
}

QAbstractItemView *ScreenProbe::viewWithRows(QWidget *root, int count)
{
    for (QAbstractItemView *view : visibleUnder<QAbstractItemView>(root)) {
        if (rows(view) == count)
            return view;
    }
    return nullptr;
}

// Searches the model from its top, comparing the whole display text of column 0, and gives up once
// rowLimit is used up. Expansion state belongs to the view, so a row under a collapsed parent is
// found too.
QModelIndex ScreenProbe::rowShowing(const QAbstractItemModel *model, const QString &text)
{
    int budget = rowLimit;
    return model ? findRow(model, QModelIndex(), text, budget) : QModelIndex();
}

bool ScreenProbe::viewShows(QWidget *root, const QString &text)
{
    for (QAbstractItemView *view : visibleUnder<QAbstractItemView>(root)) {
        if (rowShowing(view->model(), text).isValid())
            return true;
    }
    return false;
}

bool ScreenProbe::textShown(QWidget *root, const QString &text, bool containing)
{
    for (QWidget *widget : visibleUnder<QWidget>(root)) {
        const std::optional<QString> shown = shownText(widget);
        // Only the shown text is trimmed, so in an exact comparison a wanted text with outer
        // spaces never matches.
        if (shown && (containing ? shown->contains(text) : shown->trimmed() == text))
            return true;
    }
    return false;
}

bool ScreenProbe::anyTextShown(QWidget *root, const QStringList &texts)
{
    // A set lets one pass over the widgets test all the texts, so each widget is read once.
    const QSet<QString> wanted(texts.cbegin(), texts.cend());
    for (QWidget *widget : visibleUnder<QWidget>(root)) {
        const std::optional<QString> shown = shownText(widget);
        if (shown && wanted.contains(shown->trimmed()))
            return true;
    }
    return false;
}

// The documents still belong to their editors, so the pointers must not outlive them.
QList<const QTextDocument *> ScreenProbe::documents(QWidget *root, const QString &accessibleName)
{
    QList<const QTextDocument *> found;
    for (QTextEdit *editor : visibleUnder<QTextEdit>(root)) {
        if (editor->accessibleName() == accessibleName)
            found.append(editor->document());
    }
    return found;
}

std::optional<qint64> ScreenProbe::numberBefore(QWidget *root, const QString &suffix)
{
    // Digits grouped any way a locale groups them.
    static const QString grouped = QStringLiteral("(\\d[\\d,.\\x{00a0}\\x{202f} ]*)\\s*");
    // The suffix is escaped so that it matches literally. For "12 of 1,234 rows" and the suffix
    // "rows", the match fails at 12, captures "1,234 " and ends as 1234 once the non-digits are
    // removed.
    const QRegularExpression pattern(grouped + QRegularExpression::escape(suffix));
    for (QLabel *label : visibleUnder<QLabel>(root)) {
        const QRegularExpressionMatch match = pattern.match(label->text());
        if (match.hasMatch()) {
            QString digits = match.captured(1);
            digits.remove(QRegularExpression(QStringLiteral("\\D")));
            return digits.toLongLong();
        }
    }
    return std::nullopt;
}

QWidget *ScreenProbe::widget(QWidget *root, const QString &accessibleName)
{
    for (QWidget *widget : visibleUnder<QWidget>(root)) {
        if (widget->accessibleName() == accessibleName)
            return widget;
    }
    return nullptr;
}

// An empty result can mean an empty field, no visible widget of that name, or a first match that
// is neither kind of editor.
QString ScreenProbe::fieldText(QWidget *root, const QString &accessibleName)
{
    QWidget *field = widget(root, accessibleName);
    if (auto *line = qobject_cast<QLineEdit *>(field))
        return line->text();
    if (auto *plain = qobject_cast<QPlainTextEdit *>(field))
        return plain->toPlainText();
    return {};
}

QDialog *ScreenProbe::dialog(const QString &windowTitle)
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<QDialog *>(window);
        if (dialog && dialog->isVisible() && dialog->windowTitle() == windowTitle)
            return dialog;
        // A sheet made with a parent is a window of its own, yet a child of that parent.
        for (QDialog *child : visibleUnder<QDialog>(window)) {
            if (child->windowTitle() == windowTitle)
                return child;
        }
    }
    return nullptr;
}

// The comparison is exact and includes any mnemonic ampersand: "&Save" is not found as "Save".
// Disabled buttons are returned too; clickButton refuses them.
QAbstractButton *ScreenProbe::button(QWidget *root, const QString &text)
{
    for (QAbstractButton *button : visibleUnder<QAbstractButton>(root)) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// Pairs the bar with the index because clickTab needs both; the index holds only until tabs are
// added, moved or removed.
std::optional<std::pair<QTabBar *, int>> ScreenProbe::tab(QWidget *root, const QString &text)
{
    for (QTabBar *bar : visibleUnder<QTabBar>(root)) {
        for (int index = 0; index < bar->count(); ++index) {
            if (bar->tabText(index) == text)
                return std::pair { bar, index };
        }
    }
    return std::nullopt;
}

bool ScreenProbe::clickRow(QAbstractItemView *view, const QModelIndex &index, bool checksCurrentRow)
{
    if (!view || !index.isValid())
        return false;
    // Scrolling comes first because visualRect is in viewport coordinates, and the click must land
    // inside the viewport.
    view->scrollTo(index);
    const QRect row = view->visualRect(index);
    if (!row.isValid())
        return false;
    // What the row is, by place and text: a screen may build its rows anew as it answers the click.
    const int position = index.row();
    const QString text = index.data(Qt::DisplayRole).toString();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row.center());
    // Without the check, the view is not touched after the click, which suits a click that closes
    // or replaces it.
    if (!checksCurrentRow)
        return true;
    const QModelIndex current = view->currentIndex();
    return current.isValid() && current.row() == position && current.data(Qt::DisplayRole).toString() == text;
}

bool ScreenProbe::clickButton(QAbstractButton *button)
{
    if (!button || !button->isEnabled())
        return false;
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    // True means that the click was delivered, not that it had an effect.
    return true;
}

bool ScreenProbe::clickTab(QTabBar *bar, int index)
{
    if (!bar || index < 0 || index >= bar->count())
        return false;
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    return true;
}
