/*
 * Lays out the first-run page: a heading, three workflow steps joined by arrows, two action
 * buttons and a privacy line. The view holds no project state and decides nothing itself. Each
 * button calls one of the two functions given to the constructor, and whoever supplied them
 * carries out the import or the sample. If that changes the project, it is the owner's job to
 * replace this page.
 */
#include "WelcomeGuideView.h"

#include "design/BrevaneBadge.h"
#include "design/BrevaneButton.h"
#include "design/BrevaneColor.h"
#include "design/BrevaneFont.h"
#include "design/BrevaneGhostButtonStyle.h"
#include "design/BrevanePrimaryButtonStyle.h"
#include "design/BrevaneSymbolView.h"
#include "design/BrevaneText.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// One step of the workflow: a badge over a title and a short description, 120 wide.
class WorkflowStepView : public QWidget
{
public:
    WorkflowStepView(const QString &icon, const QString &title, const QString &description, QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("workflowStep"));
        // The same fixed width for every step keeps the badges evenly spaced however long the
        // texts are, and gives the description an edge to wrap at.
        setFixedWidth(120);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        column->addWidget(new BrevaneBadge(icon, 56, 20, this), 0, Qt::AlignHCenter);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *titleText = new BrevaneText(title, BrevaneFont::system(13, QFont::DemiBold), BrevaneColor::ink(), this);
        // The texts fill the whole column width, so they are centred inside their own widgets. The
        // badge above keeps its own size and is centred by the layout instead.
        titleText->setAlignment(Qt::AlignHCenter);
        titleText->setObjectName(QStringLiteral("workflowStepTitle"));
        texts->addWidget(titleText);
        auto *descriptionText = new BrevaneText(description, BrevaneFont::system(11), BrevaneColor::inkSoft(), this);
        descriptionText->setAlignment(Qt::AlignHCenter);
        descriptionText->setWordWrap(true);
        descriptionText->setObjectName(QStringLiteral("workflowStepDescription"));
        texts->addWidget(descriptionText);
        column->addLayout(texts);
    }
};

// The connector between two steps, drawn in the paper's line colour so that it stays quieter than
// the badges.
class WorkflowArrowView : public BrevaneSymbolView
{
public:
    explicit WorkflowArrowView(QWidget *parent)
        : BrevaneSymbolView(QStringLiteral("arrow.right"), 16, BrevaneColor::paperLine(), parent)
    {
        setObjectName(QStringLiteral("workflowArrow"));
    }
};

} // namespace

// Both functions must hold a callable, since the click handlers invoke them unchecked. They are
// moved into members because the clicks come long after the constructor has returned.
WelcomeGuideView::WelcomeGuideView(std::function<void()> onImport, std::function<void()> onSeedSample, QWidget *parent)
    : PaperSurface(parent)
    , m_onImport(std::move(onImport))
    , m_onSeedSample(std::move(onSeedSample))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(32, 32, 32, 32);
    // Together with the stretch at the end, this keeps the whole column in the vertical middle
    // when the window is taller than the content.
    outer->addStretch(1);

    auto *column = new QVBoxLayout;
    column->setSpacing(32);

    auto *heading = new QVBoxLayout;
    heading->setSpacing(8);
    auto *title
        = new BrevaneText(tr("Welcome to Quillet"), BrevaneFont::serif(28, QFont::DemiBold), BrevaneColor::ink(), this);
    heading->addWidget(title, 0, Qt::AlignHCenter);
    auto *subtitle = new BrevaneText(tr("Transcribe, code, and analyze \u2014 everything stays on your computer."),
                                     BrevaneFont::system(15), BrevaneColor::inkSoft(), this);
    heading->addWidget(subtitle, 0, Qt::AlignHCenter);
    column->addLayout(heading);

    auto *workflow = new QHBoxLayout;
    workflow->setSpacing(20);
    // These margins add to the column's spacing, so the steps stand 32 + 12 = 44 away from both
    // the heading and the buttons.
    workflow->setContentsMargins(0, 12, 0, 12);
    // The stretches at both ends centre the row. Its steps take 3 x 120 = 360 and the gaps around
    // the arrows 4 x 20 = 80, with the arrows' own width on top.
    workflow->addStretch(1);
    workflow->addWidget(new WorkflowStepView(QStringLiteral("waveform"), QStringLiteral("Import"),
                                             QStringLiteral("Add audio or video"), this));
    workflow->addWidget(new WorkflowArrowView(this));
    workflow->addWidget(new WorkflowStepView(QStringLiteral("text.bubble"), QStringLiteral("Transcribe"),
                                             QStringLiteral("Local AI transcription"), this));
    workflow->addWidget(new WorkflowArrowView(this));
    workflow->addWidget(new WorkflowStepView(QStringLiteral("tag"), QStringLiteral("Code & Analyze"),
                                             QStringLiteral("AI-assisted coding"), this));
    workflow->addStretch(1);
    column->addLayout(workflow);

    auto *actions = new QVBoxLayout;
    actions->setSpacing(12);
    m_importButton = new BrevaneButton(tr("Import your first recording"), BrevanePrimaryButtonStyle(), this);
    // The lambda drops whatever the signal carries and calls the stored function, which may cause
    // this view to be replaced while the click is still being handled.
    connect(m_importButton, &BrevaneButton::clicked, this, [this] { m_onImport(); });
    actions->addWidget(m_importButton, 0, Qt::AlignHCenter);
    m_sampleButton = new BrevaneButton(tr("Try with a sample project"), BrevaneGhostButtonStyle(), this);
    connect(m_sampleButton, &BrevaneButton::clicked, this, [this] { m_onSeedSample(); });
    actions->addWidget(m_sampleButton, 0, Qt::AlignHCenter);
    column->addLayout(actions);

    auto *privacy = new QHBoxLayout;
    privacy->setSpacing(4);
    // The top margin sets this line apart from the buttons: 32 + 20 = 52 instead of the usual 32.
    privacy->setContentsMargins(0, 20, 0, 0);
    privacy->addStretch(1);
    privacy->addWidget(new BrevaneSymbolView(QStringLiteral("lock.shield"), 13, BrevaneColor::success(), this));
    privacy->addWidget(new BrevaneText(tr("Your data never leaves this computer. All AI models run locally."),
                                       BrevaneFont::system(12), BrevaneColor::inkSoft(), this));
    privacy->addStretch(1);
    column->addLayout(privacy);

    // The widgets already have this view as their parent, so the nested layouts only place them.
    outer->addLayout(column);
    outer->addStretch(1);
}
