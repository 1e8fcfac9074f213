/*
 * Builds a window-modal dialog of two numbered steps with copyable commands, and redraws its
 * progress from the latest probe of the local model server. A probe result enters through
 * setEnvironment(), is reduced to a Status, and refresh() carries that status to the step marks,
 * the ready line and the close button's label. The dialog probes nothing itself: its two main
 * buttons only run the callbacks handed to the constructor. The widgets are built once, and
 * refresh() relies on both steps, the ready line and the close button being there already.
 */
#include "OllamaSetupSheet.h"

#include "design/BrevaneButton.h"
#include "design/BrevaneColor.h"
#include "design/BrevaneFont.h"
#include "design/BrevaneGhostButtonStyle.h"
#include "design/BrevaneInlineButtonStyle.h"
#include "design/BrevanePrimaryButtonStyle.h"
#include "design/BrevaneSymbol.h"
#include "design/BrevaneText.h"

#include "services/DesktopHandOff.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QSettings>
#include <QVBoxLayout>

namespace {

QString translated(const char *text)
{
    return QCoreApplication::translate("OllamaSetupSheet", text);
}

// A step's mark: its number in a faint circle until the step is done, then the accent check mark.
class StepIcon : public QWidget
{
public:
    StepIcon(int number, QWidget *parent)
        : QWidget(parent)
        , m_number(number)
    {
        // Sized to hold the 15-pixel box drawn at (0.5, 1.5), which ends at 15.5 across and 16.5
        // down.
        setFixedSize(16, 17);
    }
    void setDone(bool done)
    {
        m_done = done;
        // The accessible name is set only here, so an icon has none until the first setDone();
        // refresh() at the end of the sheet's constructor sees to that.
        setAccessibleName(done ? translated("Step %1, done").arg(m_number) : translated("Step %1").arg(m_number));
        update();
    }
    bool done() const { return m_done; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box(0.5, 1.5, 15, 15); // moved down a point to sit on the title's first line
        if (m_done) {
            painter.drawPixmap(box.topLeft(),
                               BrevaneSymbol::pixmap(QStringLiteral("checkmark.circle.fill"), 15,
                                                     BrevaneColor::accent().current(), devicePixelRatioF()));
            return;
        }
        const QColor faint = BrevaneColor::inkFaint().current();
        painter.setPen(QPen(faint, 1.3));
        // The extra half pixel keeps the 1.3-wide stroke inside the widget: the circle runs from 1
        // to 15 across, its outer edge from 0.35 to 15.65.
        painter.drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
        painter.setFont(BrevaneFont::system(10, QFont::DemiBold));
        painter.drawText(box, Qt::AlignCenter, QString::number(m_number));
    }

private:
    int m_number;
    bool m_done = false;
};

BrevaneText *plainText(const QString &text, const QFont &font, BrevaneColorPair colour, QWidget *parent)
{
    auto *label = new BrevaneText(text, font, std::move(colour), parent);
    // Plain text keeps markup characters in a text literal, such as those in a model name put into
    // the ready line.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

// No probe result gives the default status, with no server and no model. A result counts as a
// found server even when it offers no model, so the first step can be done while the second is
// still open.
OllamaSetupSheet::Status OllamaSetupSheet::statusOf(const std::optional<OllamaEnvironment> &environment)
{
    if (!environment)
        return {};
    return { true, environment->preferredSuggestionModel() };
}

QString OllamaSetupSheet::installCommand()
{
    return QStringLiteral("curl -fsSL https://ollama.com/install.sh | sh");
}

QString OllamaSetupSheet::serveCommand()
{
    return QStringLiteral("ollama serve");
}

QString OllamaSetupSheet::pullCommand()
{
    return QStringLiteral("ollama pull qwen2.5:3b");
}

QUrl OllamaSetupSheet::downloadPage(const QSettings &settings)
{
    // The fallback address applies only when the key is absent; a stored empty value is used as it
    // stands and gives an empty URL.
    return QUrl(
        settings.value(QLatin1String(downloadPageKey), QStringLiteral("https://ollama.com/download/linux")).toString());
}

OllamaSetupSheet::OllamaSetupSheet(std::function<void()> onRecheck, std::function<void()> onDone, QUrl downloadPage,
                                   QWidget *parent)
    : QDialog(parent)
    , m_onRecheck(std::move(onRecheck))
    , m_onDone(std::move(onDone))
    , m_downloadPage(std::move(downloadPage))
{
    setObjectName(QStringLiteral("localAiSetupSheet"));
    setWindowTitle(translated("Set Up Local AI"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(480);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);

    layout->addWidget(
        plainText(translated("Set Up Local AI"), BrevaneFont::system(15, QFont::DemiBold), BrevaneColor::ink(), this));
    layout->addWidget(plainText(translated("Quillet's code suggestions run on a local model via Ollama \u2014 your "
                                           "transcripts never leave this computer. Two steps, about five minutes, "
                                           "roughly 2 GB of disk."),
                                BrevaneFont::system(12), BrevaneColor::inkSoft(), this));

    // The sheet is only a temporary parent: stepRow() moves this widget into its row.
    auto *install = new QWidget(this);
    auto *installRows = new QVBoxLayout(install);
    installRows->setContentsMargins(0, 0, 0, 0);
    installRows->setSpacing(4);
    installRows->addWidget(commandRow(installCommand()));
    installRows->addWidget(commandRow(serveCommand()));
    auto *link
        = new BrevaneButton(translated("Download Ollama"), BrevaneInlineButtonStyle(BrevaneColor::accent()), install);
    link->setObjectName(QStringLiteral("downloadLink"));
    // The address comes from a setting, so the tooltip shows where the button really leads.
    link->setToolTip(m_downloadPage.toString());
    connect(link, &BrevaneButton::clicked, this, [this] { DesktopHandOff::openUrl(m_downloadPage, this); });
    installRows->addWidget(link, 0, Qt::AlignLeft);
    // The steps must be built in this order, because stepRow() appends each icon to m_stepIcons
    // and refresh() finds them by position: index 0 is step 1, index 1 is step 2.
    layout->addWidget(stepRow(1, translated("Install and start Ollama"),
                              translated("In a terminal, run the installer, then start the server (the installer "
                                         "usually sets it up as a service that starts by itself). Or download it "
                                         "from the Ollama website."),
                              install));
    layout->addWidget(stepRow(2, translated("Pull the suggestion model"),
                              translated("In a terminal, run the command below once. The model is about 2 GB and "
                                         "downloads in a few minutes."),
                              commandRow(pullCommand())));

    m_readyLine = plainText({}, BrevaneFont::system(12, QFont::DemiBold), BrevaneColor::accent(), this);
    m_readyLine->setObjectName(QStringLiteral("readyLine"));
    layout->addWidget(m_readyLine);

    auto *bottom = new QHBoxLayout;
    auto *recheck = new BrevaneButton(translated("Re-check"), BrevaneGhostButtonStyle(), this);
    recheck->setObjectName(QStringLiteral("recheckButton"));
    recheck->setToolTip(translated("Probe the local Ollama server again"));
    connect(recheck, &BrevaneButton::clicked, this, [this] {
        // Calling an empty std::function throws, so a sheet made without this callback ignores the
        // click instead.
        if (m_onRecheck)
            m_onRecheck();
    });
    m_closeButton = new BrevaneButton(translated("Close"), BrevanePrimaryButtonStyle(), this);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    // The click only reports to the owner; taking the sheet off the screen is left to the
    // callback.
    connect(m_closeButton, &BrevaneButton::clicked, this, [this] {
        if (m_onDone)
            m_onDone();
    });
    bottom->addWidget(recheck);
    bottom->addStretch(1);
    bottom->addWidget(m_closeButton);
    layout->addLayout(bottom);
    // Comes last because refresh() uses both step icons, the ready line and the close button
    // without checking that they exist.
    refresh();
}

// Takes over `content`: the widget becomes a child of the new row and is deleted with it, whatever
// parent it had before.
QWidget *OllamaSetupSheet::stepRow(int number, const QString &title, const QString &detail, QWidget *content)
{
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *icon = new StepIcon(number, row);
    icon->setObjectName(QStringLiteral("stepIcon%1").arg(number));
    // StepIcon is local to this source file, so the member list holds plain QWidget pointers and
    // refresh() casts them back. Nothing but a StepIcon may be added to it.
    m_stepIcons.append(icon);
    layout->addWidget(icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(plainText(title, BrevaneFont::system(13, QFont::DemiBold), BrevaneColor::ink(), row));
    texts->addWidget(plainText(detail, BrevaneFont::system(11), BrevaneColor::inkSoft(), row));
    content->setParent(row);
    texts->addWidget(content);
    layout->addLayout(texts, 1);
    return row;
}

QWidget *OllamaSetupSheet::commandRow(const QString &command)
{
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto *text = new QLabel(command, row);
    text->setTextFormat(Qt::PlainText);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QFont mono = BrevaneFont::system(12);
    mono.setFamily(QStringLiteral("DejaVu Sans Mono"));
    // The style hint lets Qt choose another fixed-width font where the named family is not
    // installed.
    mono.setStyleHint(QFont::Monospace);
    text->setFont(mono);
    // The colours are written into the style sheet as fixed values when the row is built;
    // refresh() does not renew them.
    text->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 4px; padding: 4px 8px; }")
                            .arg(BrevaneColor::paperRaised().current().name(), BrevaneColor::ink().current().name()));
    auto *copy = new BrevaneButton(translated("Copy"), BrevaneInlineButtonStyle(BrevaneColor::accent()), row);
    // The command is part of the object name, so the Copy buttons of the different rows can be
    // told apart.
    copy->setObjectName(QStringLiteral("copy:") + command);
    copy->setAccessibleName(translated("Copy the command %1").arg(command));
    // Captures the command by value, since the click comes long after the reference parameter is
    // gone.
    connect(copy, &BrevaneButton::clicked, this, [command] {
        QGuiApplication::clipboard()->clear();
        QGuiApplication::clipboard()->setText(command);
    });
    layout->addWidget(text);
    layout->addWidget(copy);
    layout->addStretch(1);
    return row;
}

void OllamaSetupSheet::setEnvironment(const std::optional<OllamaEnvironment> &environment)
{
    // Replaces the whole status, so a probe that no longer finds the server also takes back the
    // check marks and the ready line.
    m_status = statusOf(environment);
    refresh();
}

QString OllamaSetupSheet::closeButtonText() const
{
    // Only the label changes with the status; the button does the same thing under both names.
    return m_status.ready() ? translated("Done") : translated("Close");
}

void OllamaSetupSheet::refresh()
{
    // With the server running but no model yet, step 1 gets its check mark, step 2 keeps its
    // number and the ready line stays hidden.
    static_cast<StepIcon *>(m_stepIcons.at(0))->setDone(m_status.serverFound);
    static_cast<StepIcon *>(m_stepIcons.at(1))->setDone(m_status.ready());
    m_readyLine->setVisible(m_status.ready());
    // ready() is true exactly when the model has a value, so the dereference happens only when
    // there is one to read.
    m_readyLine->setText(m_status.ready()
                             ? translated("Local AI is ready \u2014 suggestions will use %1.").arg(*m_status.model)
                             : QString());
    m_closeButton->setText(closeButtonText());
    // The ready line comes and goes: the sheet grows with it instead of squeezing the command rows.
    adjustSize();
}

void OllamaSetupSheet::keyPressEvent(QKeyEvent *event)
{
    // Return closes in every state, as the default button of a sheet does.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Goes through the button, so the keyboard and the mouse run the same callback. Returning
        // here keeps the key from QDialog, which would handle it as a press of its default button.
        m_closeButton->click();
        return;
    }
    QDialog::keyPressEvent(event);
}
