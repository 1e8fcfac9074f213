/*
 * Builds a fixed-width window from one vertical stack of labels, links and a divider, and shows it
 * centred over the active window or the screen. The constructor creates the widgets and then calls
 * applyColours(), which changeEvent() repeats when the palette changes; a flag stops that from
 * calling itself. A clicked link goes to m_opener, which is either the caller's function or the
 * desktop hand-off. showAbout() keeps a single window and reuses it, which works because closing
 * only hides it. The version and the site address come from UpdateChecker, the build number from a
 * property of the application object.
 */
#include "AboutView.h"

#include "QuilletApplication.h"
#include "QuilletVersion.h"
#include "design/BrevaneFont.h"
#include "services/DesktopHandOff.h"
#include "services/UpdateChecker.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScopedValueRollback>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

// The first width covers the whole window, margins included: 420 less two margins of 28 leaves
// 364, so texts 360 wide fit inside.
constexpr int contentWidth = 420;
constexpr int textWidth = 360;

QLabel *makeLabel(const QString &text, const QFont &font, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Without this the label would guess the format, and text that looks like markup would be
    // rendered instead of shown as written.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

QColor withAlpha(QColor colour, float alpha)
{
    // The alpha replaces the colour's own, it does not multiply it; the colour is a copy, so the
    // caller's stays as it was.
    colour.setAlphaF(alpha);
    return colour;
}

} // namespace

// Qt::Window makes this a top-level window even when it has a parent. An empty opener is replaced
// by one that captures this object, which is valid because the window itself holds it.
AboutView::AboutView(UrlOpener opener, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_opener(opener ? std::move(opener) : UrlOpener([this](const QUrl &url) { DesktopHandOff::openUrl(url, this); }))
{
    setObjectName(QStringLiteral("about"));
    setWindowTitle(tr("About Quillet"));
    // The window survives being closed, so showAbout() can show the same object again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // A small window of its own: Escape and Ctrl+W close it, as they close any secondary window.
    QList<QKeySequence> closeKeys = QKeySequence::keyBindings(QKeySequence::Close);
    // Two shortcuts on the same keys would cancel each other out as ambiguous.
    for (const QKeySequence &keys : { QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W) }) {
        if (!closeKeys.contains(keys))
            closeKeys.append(keys);
    }
    for (const QKeySequence &keys : std::as_const(closeKeys))
        connect(new QShortcut(keys, this), &QShortcut::activated, this, &QWidget::close);

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(28, 24, 28, 24);
    stack->setSpacing(14);

    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("aboutIcon"));
    // At a pixel ratio of 2 this asks for 192 by 192 pixels for the 96 by 96 label. The ratio is
    // read once, here; on a screen of another density the picture is scaled to the label.
    icon->setPixmap(QuilletApplication::applicationIcon().pixmap(QSize(96, 96), devicePixelRatioF()));
    icon->setFixedSize(96, 96);
    icon->setScaledContents(true);
    stack->addWidget(icon, 0, Qt::AlignHCenter);

    auto *identity = new QVBoxLayout;
    identity->setSpacing(4);
    m_name = makeLabel(tr("Quillet"), BrevaneFont::system(17, QFont::DemiBold), this);
    identity->addWidget(m_name, 0, Qt::AlignHCenter);
    m_version = makeLabel(versionLine(shortVersion(), buildNumber()), BrevaneFont::system(12), this);
    m_version->setObjectName(QStringLiteral("aboutVersion"));
    identity->addWidget(m_version, 0, Qt::AlignHCenter);
    stack->addLayout(identity);

    m_tagline = makeLabel(tr("Local-first qualitative research. Your recordings, transcripts and codes stay on your "
                             "computer."),
                          BrevaneFont::system(12), this);
    m_tagline->setObjectName(QStringLiteral("aboutTagline"));
    m_tagline->setWordWrap(true);
    m_tagline->setAlignment(Qt::AlignHCenter);
    // A wrapped label needs a known width before its height can be worked out, and the window's
    // height depends on that.
    m_tagline->setFixedWidth(textWidth);
    stack->addWidget(m_tagline, 0, Qt::AlignHCenter);

    auto *links = new QHBoxLayout;
    links->setSpacing(16);
    addLink(tr("Website"), websiteUrl(), links);
    addLink(tr("Privacy"), privacyUrl(), links);
    addLink(tr("Contact"), contactUrl(), links);
    auto *linkRow = new QWidget(this);
    linkRow->setLayout(links);
    // A layout set on a widget of its own takes margins from the style; they would push the row
    // out of line with the rest of the stack.
    links->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(linkRow, 0, Qt::AlignHCenter);

    m_divider = new QWidget(this);
    // 420 - 2 * 28 = 364, the space between the side margins. The 28 has to match the stack's
    // margins; together they give the layout the same width as the window.
    m_divider->setFixedSize(contentWidth - 2 * 28, 1);
    // A plain child widget paints no background by default; this fills it with the Window colour
    // that applyColours() sets, which is what makes the line visible.
    m_divider->setAutoFillBackground(true);
    stack->addWidget(m_divider);

    auto *acknowledgements = new QVBoxLayout;
    acknowledgements->setSpacing(6);
    m_acknowledgementsTitle = makeLabel(tr("Acknowledgements"), BrevaneFont::system(10, QFont::DemiBold), this);
    acknowledgements->addWidget(m_acknowledgementsTitle, 0, Qt::AlignLeft);
    m_credits = makeLabel(creditsText(), BrevaneFont::system(10), this);
    m_credits->setObjectName(QStringLiteral("aboutCredits"));
    m_credits->setWordWrap(true);
    m_credits->setFixedWidth(textWidth);
    acknowledgements->addWidget(m_credits, 0, Qt::AlignLeft);
    auto *acknowledgementsFrame = new QWidget(this);
    acknowledgementsFrame->setLayout(acknowledgements);
    acknowledgements->setContentsMargins(0, 0, 0, 0);
    acknowledgementsFrame->setMaximumWidth(textWidth);
    stack->addWidget(acknowledgementsFrame, 0, Qt::AlignHCenter);

    m_copyright = makeLabel(tr("\u00A9 2026 Brevane. All rights reserved."), BrevaneFont::system(10), this);
    stack->addWidget(m_copyright, 0, Qt::AlignHCenter);

    // Has to follow the creation of the labels and the divider, which applyColours() uses without
    // testing for null.
    applyColours();
    // The width is fixed; the height is whatever the wrapped texts need, so nothing is ever cut off.
    stack->setSizeConstraint(QLayout::SetFixedSize);
    setFixedWidth(contentWidth);
}

AboutView *AboutView::showAbout()
{
    // Becomes null if the window is ever destroyed, so the next call creates a new one.
    static QPointer<AboutView> window;
    const bool isNew = !window;
    if (isNew)
        window = new AboutView;
    // A window that is already visible stays where the user put it; a new or closed one is placed
    // again.
    if (isNew || !window->isVisible()) {
        // Centred over the main window (or the screen), not wherever the window manager would drop it.
        window->adjustSize();
        // Null when no window of the application is active, in which case the primary screen is
        // used.
        const QWidget *over = QApplication::activeWindow();
        const QRect area
            = over && over != window ? over->frameGeometry() : QGuiApplication::primaryScreen()->availableGeometry();
        // Half the size is taken from the centre: around (960, 540), a window of 420 by 500 lands
        // at (750, 290). The size is the one adjustSize() has just settled.
        window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
    }
    window->show();
    // Raising changes the stacking and activating moves the keyboard focus; a window already open
    // behind another needs both.
    window->raise();
    window->activateWindow();
    return window;
}

QString AboutView::versionLine(const QString &shortVersion, const QString &build)
{
    // Both values go into one arg() call, so a "%2" inside the version is not mistaken for a
    // placeholder.
    return tr("Version %1 (%2)")
        .arg(shortVersion.isEmpty() ? QStringLiteral("0.0.0") : shortVersion,
             build.isEmpty() ? QStringLiteral("0") : build);
}

QString AboutView::shortVersion()
{
    // The same source as the update check, so the version shown is the one compared.
    return UpdateChecker::currentVersion();
}

QString AboutView::buildNumber()
{
    const QVariant build
        = QCoreApplication::instance() ? QCoreApplication::instance()->property("buildNumber") : QVariant();
    // Only text counts, as with the version: a number stored there is not a build label.
    if (build.typeId() != QMetaType::QString || build.toString().isEmpty())
        return QStringLiteral("0");
    return build.toString();
}

QString AboutView::creditsText()
{
    return tr("Qt 6 (LGPL-3.0) \u00B7 SQLite (public domain) \u00B7 FFmpeg (LGPL-2.1-or-later) \u00B7 GStreamer "
              "(LGPL-2.1-or-later) \u00B7 CMU PocketSphinx (BSD-2-Clause) \u00B7 OpenBLAS (BSD-3-Clause) \u00B7 ICU "
              "(Unicode-3.0). Speech models: CMU PocketSphinx US English acoustic "
              "model (BSD-2-Clause). Whisper models (MIT). Speaker separation is Quillet's own and uses no downloaded "
              "model. The full licence notices are in THIRD-PARTY-NOTICES.txt, installed with Quillet.");
}

QUrl AboutView::websiteUrl()
{
    return UpdateChecker::productSite();
}

QUrl AboutView::privacyUrl()
{
    return QUrl(UpdateChecker::productSite().toString() + QStringLiteral("/privacy"));
}

QUrl AboutView::contactUrl()
{
    // The address macro has to be a string literal, as it is joined to "mailto:" at compile time.
    return QUrl(QStringLiteral("mailto:" QUILLET_FEEDBACK_ADDRESS));
}

QLabel *AboutView::addLink(const QString &title, const QUrl &url, QHBoxLayout *row)
{
    // Both values are escaped, since an ampersand or a quote in an address or a translated title
    // would break the markup.
    auto *link = new QLabel(
        QStringLiteral("<a href=\"%1\">%2</a>").arg(url.toString().toHtmlEscaped(), title.toHtmlEscaped()), this);
    link->setObjectName(QStringLiteral("aboutLink"));
    link->setTextFormat(Qt::RichText);
    link->setFont(BrevaneFont::system(12));
    // A label's links answer only the mouse by default; the keyboard flag lets them be reached and
    // followed without it.
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    link->setToolTip(url.toString());
    connect(link, &QLabel::linkActivated, this, [this](const QString &address) { m_opener(QUrl(address)); });
    row->addWidget(link);
    return link;
}

void AboutView::changeEvent(QEvent *event)
{
    // Setting palettes can itself cause palette events, so changes made by applyColours() are
    // ignored here.
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        && !m_isApplyingColours)
        applyColours();
    QWidget::changeEvent(event);
}

// The About window uses the desktop's own text colours (primary, secondary, tertiary), not the palette of
// the project screens: it is a system panel.
void AboutView::applyColours()
{
    const QScopedValueRollback guard(m_isApplyingColours, true);
    // Read from the application, not from a label: a label keeps the colour set on it last time
    // and would not follow a theme change.
    const QColor primary = QGuiApplication::palette().color(QPalette::WindowText);
    const auto colour = [](QLabel *label, const QColor &text) {
        // Only the text role changes, in every colour group, so the shade stays the same when the
        // window loses focus.
        QPalette colours = label->palette();
        colours.setColor(QPalette::WindowText, text);
        label->setPalette(colours);
    };
    colour(m_name, primary);
    colour(m_acknowledgementsTitle, primary);
    colour(m_version, withAlpha(primary, 0.65f));
    colour(m_tagline, withAlpha(primary, 0.65f));
    colour(m_credits, withAlpha(primary, 0.65f));
    colour(m_copyright, withAlpha(primary, 0.45f));
    QPalette line = m_divider->palette();
    line.setColor(QPalette::Window, withAlpha(primary, 0.18f));
    m_divider->setPalette(line);
}
