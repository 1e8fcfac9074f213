/*
 * Builds one clickable row for a recently opened project: its name, shortened folder and the day
 * it was opened. The constructor lays out the child texts and computes both labels once through
 * the static helpers. Mouse, Space and Return all end in the button's clicked signal, which runs
 * the callback given at construction. Hover and focus change only the background and ring drawn
 * behind the children.
 */
#include "RecentProjectRow.h"

#include "design/BrevaneColor.h"
#include "design/BrevaneFocusRing.h"
#include "design/BrevaneFont.h"
#include "design/BrevaneSymbolView.h"
#include "design/BrevaneText.h"
#include "design/PlainToolTip.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>

RecentProjectRow::RecentProjectRow(const RecentProjects::Entry &entry, const QString &name,
                                   std::function<void()> onOpen, QWidget *parent)
    : QAbstractButton(parent)
    , m_entry(entry)
    , m_onOpen(std::move(onOpen))
{
    setToolTip(plainToolTip(entry.path));
    setCursor(Qt::PointingHandCursor);
    // Reached with Tab like every other control; Return or Space opens it.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(name);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 7, 12, 7);
    row->setSpacing(10);

    auto *symbol = new BrevaneSymbolView(QStringLiteral("doc.text.magnifyingglass"), 14, BrevaneColor::accent(), this);
    symbol->setFixedSize(20, 14);
    row->addWidget(symbol, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto *title = new BrevaneText(name, BrevaneFont::system(13, QFont::Medium), BrevaneColor::ink(), this);
    title->setObjectName(QStringLiteral("recentProjectName"));
    title->setElideMode(Qt::ElideRight);
    texts->addWidget(title);
    auto *folder = new BrevaneText(folderLabel(entry.path), BrevaneFont::system(10), BrevaneColor::inkFaint(), this);
    folder->setObjectName(QStringLiteral("recentProjectFolder"));
    // Cut at the beginning so the end of the path, the part that tells folders apart, stays visible.
    folder->setElideMode(Qt::ElideLeft);
    texts->addWidget(folder);
    // The stretch of 1 gives spare width to the texts, so the day stays at the right edge.
    row->addLayout(texts, 1);
    row->addSpacing(8);

    auto *day = new BrevaneText(dayLabel(entry.openedAt), BrevaneFont::system(10), BrevaneColor::inkFaint(), this);
    day->setObjectName(QStringLiteral("recentProjectDay"));
    row->addWidget(day, 0, Qt::AlignVCenter);

    // Runs after all the children exist, since it marks only those found now. Clicks on a text
    // then reach the button itself.
    for (QWidget *child : findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(this, &QAbstractButton::clicked, this, [this] { m_onOpen(); });
}

QString RecentProjectRow::dayLabel(const QDateTime &date)
{
    return dayLabel(date, QDate::currentDate());
}

QString RecentProjectRow::dayLabel(const QDateTime &date, const QDate &today)
{
    // Converted first because both comparisons use local calendar days: 23:30 UTC on 4 May is
    // already 5 May at UTC+2.
    const QDate day = date.toLocalTime().date();
    if (day == today)
        return QStringLiteral("Today");
    if (day == today.addDays(-1))
        return QStringLiteral("Yesterday");
    // Later days than today land here too. An invalid date gives an empty label.
    return QLocale().toString(day, QStringLiteral("MMM d"));
}

QString RecentProjectRow::folderLabel(const QString &path)
{
    // Cleaning drops a trailing slash, which would otherwise make path() return the package
    // itself: "/home/ana/Studies/Talk/" gives "/home/ana/Studies".
    const QString folder = QFileInfo(QDir::cleanPath(path)).path();
    const QString home = QDir::cleanPath(QDir::homePath());
    if (folder == home)
        return QStringLiteral("~");
    // The added slash keeps "/home/ana2" from matching "/home/ana". The cut leaves the separator
    // in place, giving "~/Studies".
    if (home != QStringLiteral("/") && folder.startsWith(home + u'/'))
        return u'~' + folder.mid(home.size());
    return folder;
}

QSize RecentProjectRow::sizeHint() const
{
    // With the fixed vertical policy this height is the row's actual height, while 320 is only a
    // preferred width.
    return { 320, layout()->sizeHint().height() };
}

QSize RecentProjectRow::minimumSizeHint() const
{
    // Never shorter than its two lines of text, however few rows share the panel.
    return { layout()->minimumSize().width(), layout()->sizeHint().height() };
}

void RecentProjectRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_isHovered || hasFocus())
        painter.fillRect(rect(), BrevaneColor::accent().withOpacity(0.1).current());
    if (BrevaneFocusRing::shows(this))
        BrevaneFocusRing::paint(painter, QRectF(rect()), 4);
}

void RecentProjectRow::keyPressEvent(QKeyEvent *event)
{
    // Return opens the project, as on a list row; Space already does, as on any button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Emits clicked like a mouse press and release, and does nothing while the row is
        // disabled.
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void RecentProjectRow::enterEvent(QEnterEvent *)
{
    m_isHovered = true;
    // The flag is read only in paintEvent, so the tint appears with this repaint.
    update();
}

void RecentProjectRow::leaveEvent(QEvent *)
{
    m_isHovered = false;
    update();
}
