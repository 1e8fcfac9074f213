/*
 * Lays out the editable case file once and keeps it in step with the editor state. Typing goes to
 * the state's setters; the state answers through signals that update the status, refresh the
 * header or reload the whole form. The rows of analytical fields are the exception to the fixed
 * layout: they are rebuilt on load and after a field is added or removed. Typing in a row goes to
 * the state under the field's id and leaves the row's widgets alone, so cursor and focus stay
 * where they are.
 */
#include "InterviewProfileEditor.h"

#include "CaseViewParts.h"
#include "InterviewProfileEditorState.h"
#include "design/AutosaveStatusLabel.h"
#include "design/BrevaneButton.h"
#include "design/BrevaneCard.h"
#include "design/BrevaneColor.h"
#include "design/BrevaneEyebrow.h"
#include "design/BrevaneFont.h"
#include "design/BrevaneGhostButtonStyle.h"
#include "design/BrevaneInlineButtonStyle.h"
#include "design/BrevaneSurface.h"
#include "design/BrevaneText.h"
#include "design/PaperSurface.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

using namespace CaseViewParts;

namespace {

using Page = PaperSurface<QWidget>;

// Returns the holder and hands its layout back through the last argument, which must not be null.
// The parent owns the holder and the holder owns the layout, so callers delete neither.
QWidget *stacked(QWidget *parent, int spacing, QVBoxLayout **layout)
{
    auto *holder = new QWidget(parent);
    *layout = new QVBoxLayout(holder);
    (*layout)->setContentsMargins(0, 0, 0, 0);
    (*layout)->setSpacing(spacing);
    return holder;
}

} // namespace

// The state is kept by reference and has to outlive the editor. The transcript callback is invoked
// without a test for emptiness, so it must hold a target.
InterviewProfileEditor::InterviewProfileEditor(InterviewProfileEditorState &state,
                                               std::function<void()> onOpenTranscript, QWidget *parent)
    : QScrollArea(parent)
    , m_state(state)
    , m_onOpenTranscript(std::move(onOpenTranscript))
{
    setObjectName(QStringLiteral("caseFile"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *page = new Page;
    auto *outer = new QHBoxLayout(page);
    outer->setContentsMargins(28, 28, 28, 28);
    QVBoxLayout *sections = nullptr;
    auto *content = stacked(page, 24, &sections);
    // The limit of 820 includes the outer margins of 28 on either side, which leaves 764 for the
    // content.
    content->setMaximumWidth(820 - 56);

    auto *hero
        = new BrevaneSurface(BrevaneColor::paperRaised(), BrevaneColor::accent().withOpacity(0.25), 16, 22, content);
    auto *heroRow = new QHBoxLayout;
    heroRow->setSpacing(32);
    auto *heroText = new QVBoxLayout;
    heroText->setSpacing(8);
    auto *eyebrowRow = new QHBoxLayout;
    eyebrowRow->addWidget(new BrevaneEyebrow(tr("Interview Case File"), hero));
    eyebrowRow->addStretch(1);
    m_status = new AutosaveStatusLabel(m_state.status(), hero);
    eyebrowRow->addWidget(m_status);
    heroText->addLayout(eyebrowRow);
    // Title, recording name, duration and readiness start out empty; the load at the end of the
    // constructor fills them through refreshHeader, so their text is set in one place.
    m_title = text(QString(), BrevaneFont::serif(30, QFont::DemiBold), BrevaneColor::ink(), hero, true,
                   QStringLiteral("caseTitle"));
    // Two lines at most, read from the top; a longer label ends in an ellipsis, whole in its tooltip.
    m_title->setMaximumLineCount(2);
    m_title->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    heroText->addWidget(m_title);
    m_recordingName = text(QString(), BrevaneFont::system(13), BrevaneColor::inkSoft(), hero);
    heroText->addWidget(m_recordingName);
    heroRow->addLayout(heroText, 1);
    heroRow->addSpacing(12);
    auto *durationColumn = new QVBoxLayout;
    durationColumn->setSpacing(3);
    durationColumn->addStretch(1);
    m_duration = wholeText(QString(), BrevaneFont::serif(22, QFont::Medium), BrevaneColor::accent(), hero,
                           QStringLiteral("duration"));
    durationColumn->addWidget(m_duration, 0, Qt::AlignRight);
    // Never cut: on a pane too narrow for the title's column and this word pair on one line, it wraps.
    m_readiness = text(QString(), tracked(BrevaneFont::system(9, QFont::Bold), 0.7), BrevaneColor::inkFaint(), hero,
                       true, QStringLiteral("readiness"));
    m_readiness->setAlignment(Qt::AlignRight | Qt::AlignTop);
    durationColumn->addWidget(m_readiness, 0, Qt::AlignRight);
    heroRow->addLayout(durationColumn);
    hero->column()->addLayout(heroRow);
    sections->addWidget(hero);

    QVBoxLayout *caseColumn = nullptr;
    auto *caseContent = stacked(content, 12, &caseColumn);
    auto *caseHeading = new QVBoxLayout;
    caseHeading->setSpacing(4);
    caseHeading->addWidget(new BrevaneEyebrow(tr("Case Identity & Context"), caseContent));
    caseHeading->addWidget(text(tr("Use a pseudonym or analytical label, then capture the circumstances that matter "
                                   "when comparing this interview with others."),
                                BrevaneFont::system(12), BrevaneColor::inkSoft(), caseContent, true));
    caseColumn->addLayout(caseHeading);
    m_caseLabel = new QLineEdit(caseContent);
    m_caseLabel->setObjectName(QStringLiteral("caseLabel"));
    m_caseLabel->setPlaceholderText(tr("Case label \u2014 e.g. P04 \u00b7 operations lead"));
    caseColumn->addWidget(m_caseLabel);
    m_context = new QPlainTextEdit(caseContent);
    m_context->setObjectName(QStringLiteral("caseContext"));
    m_context->setFont(BrevaneFont::system(13));
    m_context->setMinimumHeight(120);
    // Tab moves on to the next control instead of typing a tab character, so the form can be
    // crossed from the keyboard.
    m_context->setTabChangesFocus(true);
    caseColumn->addWidget(m_context);
    sections->addWidget(brevaneCard(caseContent, content));

    QVBoxLayout *fieldsColumn = nullptr;
    auto *fieldsContent = stacked(content, 12, &fieldsColumn);
    auto *fieldsHeader = new QHBoxLayout;
    auto *fieldsHeading = new QVBoxLayout;
    fieldsHeading->setSpacing(4);
    fieldsHeading->addWidget(new BrevaneEyebrow(tr("Analytical Fields"), fieldsContent));
    fieldsHeading->addWidget(text(tr("Define only the distinctions that could change how you read the material: role, "
                                     "cohort, site, tenure, wave, or your own study-specific fields."),
                                  BrevaneFont::system(12), BrevaneColor::inkSoft(), fieldsContent, true));
    fieldsHeader->addLayout(fieldsHeading, 1);
    m_addField = new BrevaneButton(tr("Add Field"), BrevaneGhostButtonStyle(), fieldsContent);
    m_addField->setSymbol(QStringLiteral("plus"));
    m_addField->setObjectName(QStringLiteral("addField"));
    fieldsHeader->addWidget(m_addField, 0, Qt::AlignTop);
    fieldsColumn->addLayout(fieldsHeader);
    // Holder and layout are kept as members because rebuildFields empties and refills them while
    // the rest of the card stays as built.
    m_fieldsHolder = stacked(fieldsContent, 8, &m_fieldsLayout);
    fieldsColumn->addWidget(m_fieldsHolder);
    sections->addWidget(brevaneCard(fieldsContent, content));

    auto *footer = new QHBoxLayout;
    auto *openTranscript = new BrevaneButton(tr("Open Transcript"), BrevaneGhostButtonStyle(), content);
    openTranscript->setSymbol(QStringLiteral("text.bubble"));
    openTranscript->setObjectName(QStringLiteral("openTranscript"));
    connect(openTranscript, &BrevaneButton::clicked, this, [this] { m_onOpenTranscript(); });
    footer->addWidget(openTranscript);
    footer->addStretch(1);
    footer->addWidget(text(tr("Saved automatically a second after you stop typing."), BrevaneFont::system(10),
                           BrevaneColor::inkFaint(), content));
    sections->addLayout(footer);
    sections->addStretch(1);
    outer->addWidget(content, 1, Qt::AlignTop);
    setWidget(page);

    // textEdited reports the user's typing and not setText, so loading a label does not come back
    // as an edit.
    connect(m_caseLabel, &QLineEdit::textEdited, &m_state, &InterviewProfileEditorState::setCaseLabel);
    // A plain text edit has no signal for typing alone: textChanged also fires when the text is
    // set from code, which is why loadFromState has to block it.
    connect(m_context, &QPlainTextEdit::textChanged, this, [this] { m_state.setContext(m_context->toPlainText()); });
    // addField returns the new field's id, and the rebuild uses it to put the cursor in that
    // field's key.
    connect(m_addField, &BrevaneButton::clicked, this, [this] { rebuildFields(m_state.addField()); });
    connect(&m_state, &InterviewProfileEditorState::statusChanged, m_status, &AutosaveStatusLabel::setStatus);
    // A reset replaces the contents of the form, while a title change touches the header alone, so
    // the caret is not disturbed while a label is being typed.
    connect(&m_state, &InterviewProfileEditorState::reset, this, &InterviewProfileEditor::loadFromState);
    connect(&m_state, &InterviewProfileEditorState::titleChanged, this, &InterviewProfileEditor::refreshHeader);
    // Runs last because it writes to widgets created throughout the constructor. It also shows
    // what the state already held before these connections existed.
    loadFromState();
}

void InterviewProfileEditor::loadFromState()
{
    {
        // Without the block on the context, setPlainText would pass the loaded text to setContext
        // as if it had been typed. The inner scope ends the block as soon as both texts are in
        // place.
        const QSignalBlocker labelBlocker(m_caseLabel);
        const QSignalBlocker contextBlocker(m_context);
        m_caseLabel->setText(m_state.caseLabel());
        m_context->setPlainText(m_state.context());
    }
    m_status->setStatus(m_state.status());
    rebuildFields();
    refreshHeader();
}

void InterviewProfileEditor::refreshHeader()
{
    // The recording may be absent: the name is then blank and the duration is formatted from 0
    // seconds.
    const std::optional<Recording> &recording = m_state.recording();
    m_title->setText(m_state.caseTitle());
    m_recordingName->setText(recording ? recording->displayName : QString());
    m_duration->setText(InterviewProfileEditorState::shortDuration(recording ? recording->durationSeconds : 0.0));
    m_readiness->setText(m_state.readinessText());
}

// Rebuilds the rows from the state's attributes, so the state has to be changed before this is
// called. Focus moves only to the key of the field whose id is passed in; if no row matches, it is
// not set here.
void InterviewProfileEditor::rebuildFields(const QUuid &focusFieldId)
{
    // takeAt hands over the layout item but not its widget, so the two are disposed of separately.
    // The widget goes later because the remove button that led here may still be handling its
    // click. Hiding it at once keeps the old row from showing beside the new ones and out of the
    // lookups below.
    while (QLayoutItem *item = m_fieldsLayout->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    // With no fields, the hint takes the place of the rows and is cleared by the next rebuild like
    // any other item in the layout.
    if (m_state.attributes().isEmpty()) {
        auto *none
            = text(tr("No fields yet. Add one only when it is analytically useful for comparison."),
                   BrevaneFont::system(12), BrevaneColor::inkFaint(), m_fieldsHolder, true, QStringLiteral("noFields"));
        none->setContentsMargins(0, 8, 0, 8);
        m_fieldsLayout->addWidget(none);
        return;
    }
    for (const InterviewAttribute &field : m_state.attributes()) {
        auto *row = new QWidget(m_fieldsHolder);
        row->setObjectName(QStringLiteral("fieldRow"));
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        // The stored text goes in before the signals are connected, so building a row does not
        // write back to the state.
        auto *key = new QLineEdit(field.key, row);
        key->setObjectName(QStringLiteral("fieldKey"));
        key->setPlaceholderText(tr("Field"));
        key->setMaximumWidth(190);
        auto *value = new QLineEdit(field.value, row);
        value->setObjectName(QStringLiteral("fieldValue"));
        value->setPlaceholderText(tr("Value"));
        auto *remove = new BrevaneButton(QString(), BrevaneInlineButtonStyle(BrevaneColor::danger()), row);
        remove->setSymbol(QStringLiteral("minus.circle"));
        remove->setObjectName(QStringLiteral("removeField"));
        remove->setToolTip(tr("Remove this field"));
        remove->setAccessibleName(tr("Remove this field"));
        layout->addWidget(key);
        layout->addWidget(value, 1);
        layout->addWidget(remove);
        // The handlers keep a copy of the id, since the loop's reference points into a list that
        // later edits may change. An id also survives removals: once the first of three fields is
        // gone, the third is second by position but has the same id.
        const QUuid id = field.id;
        connect(key, &QLineEdit::textEdited, this, [this, id](const QString &text) { m_state.setFieldKey(id, text); });
        connect(value, &QLineEdit::textEdited, this,
                [this, id](const QString &text) { m_state.setFieldValue(id, text); });
        connect(remove, &BrevaneButton::clicked, this, [this, id] {
            // The state drops the field first; in the opposite order the rebuild would create its
            // row again.
            m_state.removeField(id);
            rebuildFields();
        });
        m_fieldsLayout->addWidget(row);
        // Done after the row has joined the layout, so the user can type the name of a newly added
        // field straight away.
        if (id == focusFieldId)
            key->setFocus();
    }
}

// Finds the edits by object name, so the name given in rebuildFields has to stay the same. Rows
// replaced by a rebuild remain children of the holder until the event loop deletes them, and the
// visibility test leaves them out. It looks no higher than the holder, so an editor that is not on
// screen does not make its rows count as hidden.
QList<QLineEdit *> InterviewProfileEditor::keyFields() const
{
    QList<QLineEdit *> fields;
    for (QLineEdit *field : m_fieldsHolder->findChildren<QLineEdit *>(QStringLiteral("fieldKey"))) {
        if (field->isVisibleTo(m_fieldsHolder))
            fields.append(field);
    }
    return fields;
}

// Applies the same test as keyFields, so both lists are drawn from the same rows.
QList<QLineEdit *> InterviewProfileEditor::valueFields() const
{
    QList<QLineEdit *> fields;
    for (QLineEdit *field : m_fieldsHolder->findChildren<QLineEdit *>(QStringLiteral("fieldValue"))) {
        if (field->isVisibleTo(m_fieldsHolder))
            fields.append(field);
    }
    return fields;
}

// The filter matters here too: a button left over from a replaced row still carries the id of its
// old field, which may no longer exist.
QList<BrevaneButton *> InterviewProfileEditor::removeButtons() const
{
    QList<BrevaneButton *> buttons;
    for (BrevaneButton *button : m_fieldsHolder->findChildren<BrevaneButton *>(QStringLiteral("removeField"))) {
        if (button->isVisibleTo(m_fieldsHolder))
            buttons.append(button);
    }
    return buttons;
}
