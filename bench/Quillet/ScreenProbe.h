#pragma once

#include <QList>
#include <QModelIndex>
#include <QString>
#include <QStringList>

#include <optional>

class QAbstractButton;
class QAbstractItemModel;
class QAbstractItemView;
class QDialog;
class QTabBar;
class QTextDocument;
class QWidget;

// What a window shows now, and the researcher's input to it, asked of the widget tree the way assistive tools see
// it: visible widgets, the texts they show, item views by their accessible names, rows and display texts. Nothing
// here knows a screen's classes, so the questions hold while the screens behind them are rebuilt.
//
// Every question is cheap enough to ask once a millisecond: a view's rows are searched up to `rowLimit`.
namespace ScreenProbe {

constexpr int rowLimit = 2'000;

// The visible item view under `root` with this accessible name; null when none is on screen.
QAbstractItemView *view(QWidget *root, const QString &accessibleName);
// Its rows (every level of a tree with `recursive`), or -1 when it is not on screen.
int rows(QWidget *root, const QString &accessibleName, bool recursive = false);
int rows(const QAbstractItemView *view, bool recursive = false);
// The visible item view under `root` with exactly `count` top-level rows; null when none has.
QAbstractItemView *viewWithRows(QWidget *root, int count);
// The first row (any level) whose display text equals `text`.
QModelIndex rowShowing(const QAbstractItemModel *model, const QString &text);
// Whether a visible item view under `root` has a row showing `text`.
bool viewShows(QWidget *root, const QString &text);

// Whether a visible label, button, line edit, text editor or combo box under `root` shows exactly `text`
// (surrounding white space aside), or with `containing`, anywhere in its text.
bool textShown(QWidget *root, const QString &text, bool containing = false);
// Whether such a widget shows one of `texts`.
bool anyTextShown(QWidget *root, const QStringList &texts);
// The documents of the visible text editors under `root` with this accessible name.
QList<const QTextDocument *> documents(QWidget *root, const QString &accessibleName);
// The number a visible label shows just before `suffix` ("20,000 accepted excerpts"), if one does.
std::optional<qint64> numberBefore(QWidget *root, const QString &suffix);
// The visible widget under `root` with this accessible name; null when none is on screen.
QWidget *widget(QWidget *root, const QString &accessibleName);
// The text of the visible line edit or text editor with this accessible name; empty when none is on screen.
QString fieldText(QWidget *root, const QString &accessibleName);

// The visible dialog with this window title, anywhere in the application.
QDialog *dialog(const QString &windowTitle);
// The visible button under `root` showing `text`.
QAbstractButton *button(QWidget *root, const QString &text);
// The visible tab bar under `root` with a tab titled `text`, and that tab's position.
std::optional<std::pair<QTabBar *, int>> tab(QWidget *root, const QString &text);

// A click in the middle of the row, scrolled into view first, as the researcher picks it. False when the row is not
// on screen or the click did not land on it (the view's current row did not become it): the view was not ready for
// it, and the caller tries again. A view that keeps no current row of its own (the transcript, whose lines the
// editor selects) is clicked without that check.
bool clickRow(QAbstractItemView *view, const QModelIndex &index, bool checksCurrentRow = true);
bool clickButton(QAbstractButton *button);
bool clickTab(QTabBar *bar, int index);

} // namespace ScreenProbe
