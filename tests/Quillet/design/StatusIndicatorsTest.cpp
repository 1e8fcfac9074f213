/*
 * Puts the recording pill and the autosave label into each listed state and reads back the text,
 * colour, spinner or mark they report. The pill combines a stored status with an optional
 * override: a progress override replaces the label and turns the spinner on but leaves the colour
 * to the status, while an interruption sets all three. Override values are also compared with each
 * other, since they have to differ when part of their payload differs. The autosave label is a
 * single widget taken through its statuses in turn, so anything left over from the previous status
 * shows as a mismatch.
 */
#include <design/AutosaveStatusLabel.h>
#include <design/BrevaneColor.h>
#include <design/BrevaneSpinner.h>
#include <design/RecordingStatusPill.h>

#include <gmock/gmock.h>

namespace {

using Override = RecordingStatusPill::Override;

TEST(RecordingStatusPillTest, LabelIndicatorAndColourForEveryStateAndOverride)
{
    const auto progress = Override::progress(QStringLiteral("Transcribing speech"));
    const struct
    {
        RecordingStatus status;
        std::optional<Override> override;
        const char16_t *label;
        bool spinner;
        BrevaneColorPair colour;
    } cases[] = {
        { RecordingStatus::imported, std::nullopt, u"Imported", false, BrevaneColor::inkFaint() },
        { RecordingStatus::transcribing, std::nullopt, u"Transcribing\u2026", true, BrevaneColor::accent() },
        { RecordingStatus::transcribed, std::nullopt, u"Transcribed", false, BrevaneColor::success() },
        { RecordingStatus::failed, std::nullopt, u"Failed", false, BrevaneColor::danger() },
        { RecordingStatus::cancelled, std::nullopt, u"Cancelled", false, BrevaneColor::inkFaint() },
        { RecordingStatus::transcribing, Override::interrupted(), u"Interrupted", false, BrevaneColor::danger() },
        // A run's progress keeps the colour of the stored status.
        { RecordingStatus::transcribed, progress, u"Transcribing speech", true, BrevaneColor::success() },
        { RecordingStatus::imported, progress, u"Transcribing speech", true, BrevaneColor::inkFaint() },
        { RecordingStatus::imported, Override::progress(QString()), u"", true, BrevaneColor::inkFaint() },
    };
    // Each row gets its own pill, so no result depends on an earlier state. The expected label
    // doubles as the failure message that identifies the row.
    for (const auto &row : cases) {
        RecordingStatusPill pill(row.status, row.override);
        const QString expected = QString::fromUtf16(row.label);
        EXPECT_EQ(pill.label(), expected);
        EXPECT_EQ(pill.showsSpinner(), row.spinner) << expected.toStdString();
        EXPECT_EQ(pill.colour(), row.colour) << expected.toStdString();
    }
}

TEST(RecordingStatusPillTest, SpinnerTurnsOnlyWhileShownForARun)
{
    RecordingStatusPill pill(RecordingStatus::imported);
    // A child widget counts as visible only while its window is shown, so without this the spinner
    // could not pass the isVisible check further down.
    pill.show();
    auto *spinner = pill.findChild<BrevaneSpinner *>();
    ASSERT_NE(spinner, nullptr);
    EXPECT_FALSE(spinner->isVisible());
    pill.setState(RecordingStatus::imported, Override::progress(QStringLiteral("Decoding")));
    EXPECT_TRUE(spinner->isVisible());
    EXPECT_TRUE(spinner->isSpinning());
    // Leaving the run has to stop the animation itself, which is why isSpinning is asked here and
    // not just visibility.
    pill.setState(RecordingStatus::transcribed, std::nullopt);
    EXPECT_FALSE(spinner->isSpinning());
}

TEST(RecordingStatusPillTest, OverridesCompareByEveryPayloadValue)
{
    const RecordingProgressChecklist checklist { 2,
                                                 5,
                                                 { QStringLiteral("Decode media") },
                                                 QStringLiteral("Prepare local models"),
                                                 { QStringLiteral("Transcribe speech"),
                                                   QStringLiteral("Separate speakers"),
                                                   QStringLiteral("Build transcript") },
                                                 QStringLiteral("First run downloads the models") };
    RecordingProgressChecklist otherNote = checklist;
    otherNote.note = QStringLiteral("Another note");
    // Fraction and checklist are the only inputs that vary, so an inequality below can come from
    // nothing else.
    const auto with = [](std::optional<double> fraction, const RecordingProgressChecklist &list) {
        return Override::progress(QStringLiteral("Preparing"), QStringLiteral("detail"), fraction, list);
    };
    EXPECT_EQ(with(0.25, checklist), with(0.25, checklist));
    EXPECT_NE(with(0.25, checklist), with(0.5, checklist));
    EXPECT_NE(with(0.25, checklist), with(std::nullopt, checklist));
    EXPECT_NE(with(0.25, checklist), with(0.25, otherNote));
    EXPECT_EQ(Override::interrupted(), Override::interrupted());
    // The kind counts as well as the words: a progress labelled "Interrupted" is still not an
    // interruption.
    EXPECT_NE(Override::interrupted(), Override::progress(QStringLiteral("Interrupted")));
}

TEST(RecordingStatusPillTest, LongLabelStaysOnOneLine)
{
    RecordingStatusPill pill(RecordingStatus::imported, Override::progress(QString(200, u'x')));
    // At 120 pixels, 200 characters would need several lines if the label wrapped, and the height
    // hint would then pass the limit of 30 checked below.
    pill.resize(120, pill.sizeHint().height());
    pill.show();
    EXPECT_EQ(pill.height(), pill.sizeHint().height());
    EXPECT_LE(pill.sizeHint().height(), 30);
}

TEST(AutosaveStatusLabelTest, OneMarkAndOneTextPerStatus)
{
    const struct
    {
        AutosaveStatus status;
        const char16_t *text;
        const char *symbol;
    } cases[] = {
        { AutosaveStatus::saved, u"Saved", "checkmark.circle.fill" },
        { AutosaveStatus::saving, u"Saving\u2026", "" },
        { AutosaveStatus::failed, u"Not saved", "exclamationmark.triangle.fill" },
    };
    AutosaveStatusLabel label;
    label.show();
    // The accessible name has to follow each change together with the visible text, or a screen
    // reader would announce the previous status.
    for (const auto &row : cases) {
        label.setStatus(row.status);
        EXPECT_EQ(label.text(), QString::fromUtf16(row.text));
        EXPECT_EQ(label.markSymbol(), QString::fromLatin1(row.symbol));
        EXPECT_EQ(label.accessibleName(), QString::fromUtf16(row.text));
    }
}

} // namespace
