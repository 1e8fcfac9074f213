/*
 * Builds the privacy page and supplies the facts it states. The PrivacyDashboard functions return
 * plain rows, sentences and sizes without touching a widget; the view's section methods lay these
 * out as cards in one scrolling column. All content is made once in the constructor, except the
 * package size, which a background job measures and adds to its hidden label when done. The page's
 * sentences refer to each other's content and order, so the sections are not independent.
 */
#include "PrivacyDashboardView.h"

#include "app/JobRunner.h"
#include "design/BrevaneButton.h"
#include "design/BrevaneCard.h"
#include "design/BrevaneColor.h"
#include "design/BrevaneEyebrow.h"
#include "design/BrevaneFont.h"
#include "design/BrevaneGhostButtonStyle.h"
#include "design/BrevaneScrollPage.h"
#include "design/BrevaneSymbolView.h"
#include "design/BrevaneText.h"
#include "services/DesktopHandOff.h"
#include "services/UpdateChecker.h"

#include <BrevaneAI/OllamaServer.h>
#include <BrevaneTranscription/TranscriptionEngine.h>
#include <BrevaneTranscription/whisper/WhisperRecognizerProvider.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QScrollArea>
#include <QUrl>
#include <QUuid>
#include <QVBoxLayout>

#include <sys/stat.h>

namespace {

// Serves the functions that belong to no QObject, under one fixed translation context. Inside the
// view's methods the name tr finds the class's own member first, so those strings are looked up
// under a different context.
QString tr(const char *text)
{
    return QCoreApplication::translate("PrivacyDashboard", text);
}

QString speechEngineName()
{
    return QStringLiteral("Whisper");
}

QString speakerEngineName()
{
    // The name stands in the middle of the download row and in the footer's list, so a translation
    // has to read well in both.
    return tr("Quillet's speaker separation");
}

BrevaneText *wrappedText(const QString &text, const QFont &font, BrevaneColorPair colour, QWidget *parent)
{
    auto *label = new BrevaneText(text, font, colour, parent);
    // Wrapping gives the label a height for each width, which the page below honours.
    label->setWordWrap(true);
    return label;
}

// Installs the layout on owner and clears its margins, so the gaps on the page come only from the
// given spacing and the outer margins.
QVBoxLayout *stack(QWidget *owner, int spacing)
{
    auto *layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QFont medium(int size)
{
    return BrevaneFont::system(size, QFont::Medium);
}

QFont monospaced(int size)
{
    // The generic family name is tried first; the style hint steers the font matching to a
    // fixed-width face where that name is not known.
    QFont font = BrevaneFont::system(size, QFont::DemiBold);
    font.setFamilies({ QStringLiteral("monospace") });
    font.setStyleHint(QFont::Monospace);
    return font;
}

} // namespace

QList<PrivacyDashboard::NetworkEndpointRow> PrivacyDashboard::networkEndpoints()
{
    // Read from default settings, so the row names the host the recognizer uses by default and
    // follows a change made there.
    const QString modelHost = WhisperRecognizerProvider::Settings().endpoint.host();
    // The three values of the download text are filled in by one arg call. A models folder whose
    // path contains "%1" is therefore shown as it is and not substituted a second time.
    return {
        { OllamaServer::hostAndPort(), tr("Ollama Local LLM"),
          tr("Optional. Only when you ask the local AI to suggest codes."),
          tr("A local loopback connection to the Ollama service running on your own computer. No data leaves your "
             "computer.") },
        { UpdateChecker::versionURL().host(), tr("Update Check"), tr("Only when you click 'Check for Updates'."),
          tr("Fetches a static JSON file to see if a newer version of Quillet is available. No telemetry or usage "
             "data is sent.") },
        { modelHost, tr("Model Download"), tr("Once, during your first transcription."),
          tr("Downloads the %1 speech-recognition model required for local transcription; %2 needs no download. "
             "The model is kept in %3 for all future use.")
              .arg(speechEngineName(), speakerEngineName(),
                   QDir::toNativeSeparators(TranscriptionEngine::defaultModelsFolder())) },
    };
}

QList<PrivacyDashboard::VerificationMethodRow> PrivacyDashboard::verificationMethods()
{
    // The network entry speaks of "three endpoints listed above", which ties it both to the number
    // of rows in networkEndpoints and to the network section standing higher on the page.
    return {
        { QStringLiteral("wifi.slash"), tr("The Airplane Mode Test"),
          tr("Turn off your network connection. Quillet will continue to transcribe, code, and save your project "
             "without interruption.") },
        { QStringLiteral("network.badge.shield.half.filled"), tr("Network Monitors"),
          tr("Use tools like OpenSnitch or Wireshark to monitor Quillet's network traffic. You will only see the "
             "three endpoints listed above.") },
        { QStringLiteral("doc.zipper"), tr("Portable Projects"),
          tr("Your entire project is one .qproj package: a SQLite database plus your original media. You can copy it "
             "to a USB drive and open it on an air-gapped computer.") },
    };
}

QString PrivacyDashboard::footerSentence()
{
    // In English the list reads "Whisper, Quillet's speaker separation, Ollama". Two of the names
    // come from the same helpers as the download row, so the two places agree.
    return tr("All processing (%1) happens on-device.")
        .arg(QStringList { speechEngineName(), speakerEngineName(), QStringLiteral("Ollama") }.join(
            QStringLiteral(", ")));
}

// Adds up the disk space of the regular files below rootPath. No value means that the path is no
// readable folder, while an empty folder gives 0.
std::optional<qint64> PrivacyDashboard::packageSize(const QString &rootPath)
{
    if (!QFileInfo(rootPath).isDir() || !QDir(rootPath).isReadable())
        return std::nullopt;
    qint64 total = 0;
    // Links are neither followed nor counted: a link to a large folder outside is not the package's size.
    QDirIterator entries(rootPath, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString path = entries.next();
        struct stat status;
        // lstat describes a link itself and not its target, so the type test drops links along
        // with folders and devices. An entry that vanished during the walk fails the call and is
        // skipped, and the total goes on without it.
        if (::lstat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
            continue;
        // Linux counts st_blocks in units of 512 bytes whatever the file system's block size. A
        // 5000-byte file stored in two 4096-byte blocks reports 16 and adds 8192. A file with no
        // blocks, such as one kept inline by the file system, adds its length instead.
        total += status.st_blocks > 0 ? qint64(status.st_blocks) * 512 : qint64(status.st_size);
    }
    return total;
}

QString PrivacyDashboard::formattedSize(qint64 bytes)
{
    const QLocale locale;
    // Units are decimal, so a megabyte is 1,000,000 bytes and not 1,048,576.
    constexpr double megabyte = 1000.0 * 1000.0;
    constexpr double gigabyte = 1000.0 * megabyte;
    // From exactly one gigabyte on, two decimals are shown: 2,340,000,000 bytes give "2.34 GB" in
    // an English locale.
    if (bytes >= qint64(gigabyte))
        return tr("%1 GB").arg(locale.toString(bytes / gigabyte, 'f', 2));
    const double megabytes = bytes / megabyte;
    // One decimal is kept below 10 MB, where rounding to whole numbers would hide much of the
    // size: 4,260,000 bytes give "4.3 MB" and 42,600,000 give "43 MB". Zero is left out of that
    // rule and reads "0 MB".
    return tr("%1 MB").arg(locale.toString(megabytes, 'f', megabytes < 10.0 && bytes > 0 ? 1 : 0));
}

std::optional<QString> PrivacyDashboard::fileSizeString(const QString &rootPath)
{
    // Walks the whole package before it returns, which can take long on a large project; the view
    // therefore calls it from a job. It must stay free of widgets for that reason.
    const std::optional<qint64> bytes = packageSize(rootPath);
    if (!bytes)
        return std::nullopt;
    return formattedSize(*bytes);
}

PrivacyDashboardView::PrivacyDashboardView(const QString &projectPath, JobRunner &jobs, QWidget *parent)
    : QWidget(parent)
    , m_projectPath(projectPath)
    , m_jobs(jobs)
{
    setObjectName(QStringLiteral("privacyDashboard"));
    setWindowTitle(tr("Privacy Dashboard"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // Without a horizontal bar, content wider than the window cannot be scrolled to, so long texts
    // have to wrap or be elided.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);

    auto *page = new BrevaneScrollPage(scroll);
    page->setPaintsPaper(true);
    auto *centring = new QHBoxLayout(page);
    centring->setContentsMargins(32, 32, 32, 32);
    auto *column = new QWidget(page);
    column->setMaximumWidth(960);
    // The column has the only stretch factor and grows first, up to its maximum; the rest goes to
    // the empty stretches on both sides and centres it. On a page 1200 wide, the margins leave
    // 1136, the column takes 960 and the sides share 176.
    centring->addStretch(0);
    centring->addWidget(column, 1);
    centring->addStretch(0);
    auto *sections = stack(column, 32);
    sections->addWidget(headerSection());
    sections->addWidget(networkActivitySection());
    sections->addWidget(verifyItYourselfSection());
    sections->addWidget(projectFileSection());
    sections->addSpacing(12);
    sections->addWidget(footerSection());
    sections->addStretch(1);
    scroll->setWidget(page);
    // Called last, when the page has all its sections and already sits in the scroll area.
    page->fit();
}

QWidget *PrivacyDashboardView::headerSection()
{
    auto *section = new QWidget(this);
    QVBoxLayout *layout = stack(section, 8);
    auto *title = new BrevaneText(tr("Your data never leaves this computer."), BrevaneFont::serif(28, QFont::DemiBold),
                                  BrevaneColor::ink(), section);
    title->setObjectName(QStringLiteral("privacyTitle"));
    layout->addWidget(title);
    layout->addWidget(wrappedText(
        tr("Quillet is a local-first application. We don't have servers, we don't collect telemetry, and we can't "
           "see your research. This dashboard details exactly how Quillet interacts with your system and the "
           "network."),
        BrevaneFont::system(14), BrevaneColor::inkSoft(), section));
    return section;
}

QWidget *PrivacyDashboardView::networkActivitySection()
{
    auto *section = new QWidget(this);
    QVBoxLayout *layout = stack(section, 12);
    layout->addWidget(new BrevaneEyebrow(tr("Network Activity"), section));
    // The number is written into the sentence and not counted from the rows, so adding or removing
    // an endpoint means changing this text and its translations too.
    layout->addWidget(wrappedText(tr("Quillet makes exactly three types of network requests. None of them transmit "
                                     "your audio, transcripts, or codes."),
                                  BrevaneFont::system(13), BrevaneColor::inkSoft(), section));
    auto *rows = new QVBoxLayout;
    rows->setSpacing(8);
    for (const PrivacyDashboard::NetworkEndpointRow &endpoint : PrivacyDashboard::networkEndpoints()) {
        auto *row = new QWidget;
        QVBoxLayout *lines = stack(row, 4);
        auto *first = new QHBoxLayout;
        first->setSpacing(6);
        auto *address = new BrevaneText(endpoint.endpoint, monospaced(13), BrevaneColor::ink(), row);
        address->setObjectName(QStringLiteral("endpoint"));
        // Address and purpose use different fonts, so they are aligned on the baseline and not by
        // their boxes.
        first->addWidget(address, 0, Qt::AlignBaseline);
        first->addWidget(
            new BrevaneText(QStringLiteral("\u2014 ") + endpoint.purpose, medium(13), BrevaneColor::inkSoft(), row), 0,
            Qt::AlignBaseline);
        first->addStretch(1);
        lines->addLayout(first);
        lines->addWidget(new BrevaneText(endpoint.condition, medium(12), BrevaneColor::accent(), row));
        lines->addWidget(wrappedText(endpoint.description, BrevaneFont::system(13), BrevaneColor::inkSoft(), row));
        rows->addWidget(brevaneCard(row, section));
    }
    layout->addLayout(rows);
    return section;
}

QWidget *PrivacyDashboardView::verifyItYourselfSection()
{
    auto *section = new QWidget(this);
    QVBoxLayout *layout = stack(section, 12);
    layout->addWidget(new BrevaneEyebrow(tr("Verify It Yourself"), section));
    auto *rows = new QVBoxLayout;
    rows->setSpacing(8);
    for (const PrivacyDashboard::VerificationMethodRow &method : PrivacyDashboard::verificationMethods()) {
        auto *row = new QWidget;
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(12);
        auto *symbol = new BrevaneSymbolView(method.icon, 18, BrevaneColor::accent(), row);
        // A fixed width, wider than the symbol's size of 18, makes the texts of all the cards
        // start at the same place however wide each symbol is drawn.
        symbol->setFixedWidth(24);
        line->addWidget(symbol, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(4);
        auto *title = new BrevaneText(method.title, medium(14), BrevaneColor::ink(), row);
        title->setObjectName(QStringLiteral("verificationTitle"));
        texts->addWidget(title);
        texts->addWidget(wrappedText(method.description, BrevaneFont::system(13), BrevaneColor::inkSoft(), row));
        // The texts take all the width beside the symbol, which gives the wrapped description the
        // room to use few lines.
        line->addLayout(texts, 1);
        rows->addWidget(brevaneCard(row, section));
    }
    layout->addLayout(rows);
    return section;
}

QWidget *PrivacyDashboardView::projectFileSection()
{
    auto *section = new QWidget(this);
    QVBoxLayout *layout = stack(section, 12);
    layout->addWidget(new BrevaneEyebrow(tr("Your Project File"), section));
    auto *body = new QVBoxLayout;
    body->setSpacing(8);
    body->addWidget(wrappedText(tr("This file contains all your recordings, transcripts, and codes. It is the only "
                                   "place your data is stored."),
                                BrevaneFont::system(13), BrevaneColor::inkSoft(), section));
    // With no path there is nothing to measure or reveal, so the placeholder card replaces the
    // name, the size job and the button together.
    if (m_projectPath.isEmpty()) {
        auto *none = new BrevaneText(tr("No project file currently open."), medium(13), BrevaneColor::inkSoft());
        none->setObjectName(QStringLiteral("noProject"));
        body->addWidget(brevaneCard(none, section));
    } else {
        auto *row = new QWidget;
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(12);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(4);
        // The name is whatever follows the last slash: "/data/Study.qproj" gives "Study.qproj",
        // but with a slash at the end the name would be empty.
        const QFileInfo package(m_projectPath);
        auto *name = new BrevaneText(package.fileName(), medium(14), BrevaneColor::ink(), row);
        name->setObjectName(QStringLiteral("packageName"));
        texts->addWidget(name);
        auto *path = new BrevaneText(QDir::toNativeSeparators(package.absoluteFilePath()), BrevaneFont::system(11),
                                     BrevaneColor::inkFaint(), row);
        path->setObjectName(QStringLiteral("packagePath"));
        // Cut in the middle, whole in the tooltip: both ends tell folders apart.
        path->setElideMode(Qt::ElideMiddle);
        texts->addWidget(path);
        // The size line shows once there is a size: a package that cannot be walked has none.
        auto *sizeText = new BrevaneText(QString(), BrevaneFont::system(12), BrevaneColor::inkSoft(), row);
        sizeText->setObjectName(QStringLiteral("packageSize"));
        sizeText->hide();
        texts->addWidget(sizeText);
        // The job belongs to the screen: leaving it before the walk ends drops the result.
        m_jobs.start(
            this,
            [projectPath = m_projectPath](const JobContext &) { return PrivacyDashboard::fileSizeString(projectPath); },
            [sizeText](const std::optional<QString> &size) {
                // The label is captured as a bare pointer. That holds because it lives inside this
                // screen, which owns the job, so no result is delivered after both are gone.
                // Without a size the line stays hidden.
                if (!size)
                    return;
                sizeText->setText(*size);
                sizeText->show();
            });
        line->addLayout(texts, 1);
        auto *reveal = new BrevaneButton(tr("Reveal in File Manager"), BrevaneGhostButtonStyle(), row);
        reveal->setObjectName(QStringLiteral("revealButton"));
        const QString projectPath = m_projectPath;
        connect(reveal, &BrevaneButton::clicked, this,
                [this, projectPath] { DesktopHandOff::revealInFileManager(projectPath, this); });
        line->addWidget(reveal, 0, Qt::AlignVCenter);
        body->addWidget(brevaneCard(row, section));
    }
    layout->addLayout(body);
    return section;
}

QWidget *PrivacyDashboardView::footerSection()
{
    auto *section = new QWidget(this);
    auto *line = new QHBoxLayout(section);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    line->addWidget(new BrevaneSymbolView(QStringLiteral("cpu"), 14, BrevaneColor::accent(), section));
    auto *sentence = new BrevaneText(PrivacyDashboard::footerSentence(), medium(12), BrevaneColor::inkSoft(), section);
    sentence->setObjectName(QStringLiteral("footer"));
    line->addWidget(sentence, 1);
    return section;
}
