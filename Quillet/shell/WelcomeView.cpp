#include "WelcomeView.h"

#include "AppState.h"
#include "QuilletApplication.h"
#include "RecentProjectRow.h"
#include "design/BrevaneButton.h"
#include "design/BrevaneCard.h"
#include "design/BrevaneColor.h"
#include "design/BrevaneEyebrow.h"
#include "design/BrevaneFont.h"
#include "design/BrevaneGhostButtonStyle.h"
#include "design/BrevanePrimaryButtonStyle.h"
#include "design/BrevaneScrollPage.h"
#include "design/BrevaneSymbolView.h"
#include "design/BrevaneText.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The rows sit on a raised, rounded surface with a hairline around it.
class RecentRowsPanel : public QWidget
{
public:
    explicit RecentRowsPanel(QWidget *parent)
        : QWidget(parent)
    { }

protected:
    void paintEvent(QPaintEvent *) override { BrevaneCard::paintSurface(this, 10); }
};

// Rounds the icon's corners the way the desktop shows application icons.
QPixmap roundedIcon(int side, qreal devicePixelRatio)
{
    const QPixmap source = QuilletApplication::applicationIcon().pixmap(QSize(side, side), devicePixelRatio);
    QPixmap rounded(source.size());
    rounded.fill(Qt::transparent);
    rounded.setDevicePixelRatio(source.devicePixelRatio());
    QPainter painter(&rounded);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, side, side), 20, 20);
    painter.setClipPath(clip);
    painter.drawPixmap(QRectF(0, 0, side, side), source, QRectF(source.rect()));
    return rounded;
}

} // namespace

WelcomeView::WelcomeView(AppState &appState, QWidget *parent)
    : PaperSurface(parent)
    , m_appState(appState)
{
    setMinimumSize(640, 540);
    // Everything sits in a scroll area: in a short window the list keeps the height of its rows and the page
    // scrolls, rather than the rows being squeezed while the logo keeps its space.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("welcomeScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *content = new BrevaneScrollPage(scroll);
    scroll->setWidget(content);
    // After setWidget, which turns filling on: the page would cover the paper with the toolkit's grey.
    content->setAutoFillBackground(false);
    outer->addWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(32);
    column->addStretch(1);

    auto *identity = new QVBoxLayout;
    identity->setSpacing(12);
    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("welcomeIcon"));
    icon->setFixedSize(92, 92);
    icon->setPixmap(roundedIcon(92, devicePixelRatioF()));
    auto *shadow = new QGraphicsDropShadowEffect(icon);
    shadow->setColor(QColor(0, 0, 0, int(255 * 0.18)));
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 6);
    icon->setGraphicsEffect(shadow);
    identity->addWidget(icon, 0, Qt::AlignHCenter);
    auto *names = new QVBoxLayout;
    names->setSpacing(4);
    names->addWidget(new BrevaneText(tr("Quillet"), BrevaneFont::serif(36, QFont::DemiBold), BrevaneColor::ink(), this),
                     0, Qt::AlignHCenter);
    auto *tagline = new BrevaneText(tr("The local-first workstation for qualitative research."),
                                    BrevaneFont::system(14), BrevaneColor::inkSoft(), this);
    tagline->setAlignment(Qt::AlignHCenter);
    tagline->setWordWrap(true);
    tagline->setFixedWidth(360);
    names->addWidget(tagline, 0, Qt::AlignHCenter);
    identity->addLayout(names);
    column->addLayout(identity);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch(1);
    m_newProjectButton = new BrevaneButton(tr("New Project\u2026"), BrevanePrimaryButtonStyle(), this);
    connect(m_newProjectButton, &BrevaneButton::clicked, this, [this] { m_appState.presentNewProjectPanel(); });
    buttons->addWidget(m_newProjectButton);
    m_openProjectButton = new BrevaneButton(tr("Open Project\u2026"), BrevaneGhostButtonStyle(), this);
    connect(m_openProjectButton, &BrevaneButton::clicked, this, [this] { m_appState.presentOpenProjectPanel(); });
    buttons->addWidget(m_openProjectButton);
    buttons->addStretch(1);
    column->addLayout(buttons);

    // The list, when present, is one item of the column; when absent it takes no item and no spacing.
    m_recentSlot = new QVBoxLayout;
    m_recentSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_recentSlot);
    column->addStretch(1);

    auto *privacy = new QHBoxLayout;
    privacy->setSpacing(6);
    privacy->setContentsMargins(0, 0, 0, 20);
    privacy->addStretch(1);
    privacy->addWidget(new BrevaneSymbolView(QStringLiteral("lock.shield"), 11, BrevaneColor::success(), this));
    privacy->addWidget(new BrevaneText(tr("No account. No cloud. Your recordings never leave this computer."),
                                       BrevaneFont::system(11), BrevaneColor::inkSoft(), this));
    privacy->addStretch(1);
    column->addLayout(privacy);

    connect(&m_appState, &AppState::recentProjectsChanged, this, &WelcomeView::rebuildRecentProjects);
    rebuildRecentProjects();
}

void WelcomeView::rebuildRecentProjects()
{
    if (m_recentProjectsList) {
        m_recentSlot->removeWidget(m_recentProjectsList);
        // Out of the window now, freed later: a click may still be on its way to one of its rows.
        m_recentProjectsList->hide();
        m_recentProjectsList->setParent(nullptr);
        m_recentProjectsList->deleteLater();
        m_recentProjectsList = nullptr;
        // The slot's own spacing only exists while it holds the list.
        m_recentSlot->setContentsMargins(0, 0, 0, 0);
    }
    const QList<RecentProjects::Entry> entries = m_appState.visibleRecentProjects();
    if (entries.isEmpty())
        return;

    m_recentProjectsList = new QWidget(this);
    m_recentProjectsList->setObjectName(QStringLiteral("recentProjectsList"));
    m_recentProjectsList->setMaximumWidth(440);
    auto *list = new QVBoxLayout(m_recentProjectsList);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(8);
    list->addWidget(new BrevaneEyebrow(tr("Recent Projects"), m_recentProjectsList));

    auto *panel = new RecentRowsPanel(m_recentProjectsList);
    auto *rows = new QVBoxLayout(panel);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(1);
    for (const RecentProjects::Entry &entry : entries) {
        const QString path = entry.path;
        // Named by the package, as Open Recent names it; the folder under it tells two of one name apart.
        rows->addWidget(new RecentProjectRow(
            entry, AppState::packageName(path), [this, path] { m_appState.openProject(path); }, panel));
    }
    list->addWidget(panel);

    const QString shortcut = QKeySequence(QKeySequence::Open).toString(QKeySequence::NativeText);
    auto *hint
        = new BrevaneText(tr("Quillet reopens your last project on launch. %1 opens any project; File \u203A Open "
                             "Recent lists these too.")
                              .arg(shortcut),
                          BrevaneFont::system(10), BrevaneColor::inkFaint(), m_recentProjectsList);
    hint->setObjectName(QStringLiteral("recentProjectsHint"));
    hint->setWordWrap(true);
    // A wrapped label under a centred widget gets no height-for-width from the layout: give it its height.
    hint->setFixedWidth(440);
    hint->setMinimumHeight(hint->heightForWidth(440));
    list->addWidget(hint);

    m_recentSlot->addWidget(m_recentProjectsList, 0, Qt::AlignHCenter);
    m_recentProjectsList->setMinimumWidth(440);
    // Shown now rather than by the layout's deferred show, so the page's height counts it at once.
    if (isVisible())
        m_recentProjectsList->show();
}

void WelcomeView::showEvent(QShowEvent *event)
{
    rebuildRecentProjects();
    QWidget::showEvent(event);
}
