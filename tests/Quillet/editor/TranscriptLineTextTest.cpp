/*
 * Checks the text helpers behind a transcript line and the quick code palette against literal
 * expected results. Small factories give codes, assignments and segments fresh random ids, so
 * lookups succeed only where a test registers or reuses the same object. Ranges run from start up
 * to but not including end, and the search tests count whole visible characters, not UTF-16 units.
 * The palette test is one ordered script: each step starts from the query and highlight left by
 * the step before.
 */
#include <editor/QuickCodePaletteModel.h>
#include <editor/TranscriptLineText.h>

#include <BrevaneExport/Timecode.h>

#include <gmock/gmock.h>

using namespace TranscriptLineText;
using testing::ElementsAre;

namespace {

TEST(TranscriptLineTextTest, ShortTimecode)
{
    // Fractions are cut off, not rounded: 59.9 stays "00:59" and 3599.99 stays "59:59". Hours
    // appear from 3600 on and are not padded, so 3725 = 3600 + 2 * 60 + 5 gives "1:02:05". NaN
    // falls back to "00:00".
    const QList<std::pair<double, const char *>> rows { { 0, "00:00" },        { 59.9, "00:59" },
                                                        { 61, "01:01" },       { 3599.99, "59:59" },
                                                        { 3600, "1:00:00" },   { 3725, "1:02:05" },
                                                        { 36000, "10:00:00" }, { std::nan(""), "00:00" } };
    for (const auto &[seconds, expected] : rows)
        EXPECT_EQ(Timecode::shortTimecode(seconds), QString::fromLatin1(expected)) << seconds;
}

// The name stays unset because tinting needs just the id and the colour. A code built inline and
// not put in the test's hash acts as an unknown code.
Code codeWithColor(const char *color)
{
    Code code;
    code.id = QUuid::createUuid();
    code.colorHex = QString::fromLatin1(color);
    return code;
}

// The range is stored unchecked, which lets tests build ranges that reach past the end of the
// text.
CodeAssignment on(const Code &code, qint64 start, qint64 end)
{
    CodeAssignment assignment;
    assignment.id = QUuid::createUuid();
    assignment.codeId = code.id;
    assignment.rangeStart = start;
    assignment.rangeEnd = end;
    return assignment;
}

TEST(TranscriptLineTextTest, RunsTintExcerptsLaterWinsAndMarkHits)
{
    const Code red = codeWithColor("#ff0000");
    const Code blue = codeWithColor("#0000ff");
    const QHash<QUuid, Code> codes { { red.id, red }, { blue.id, blue } };
    const QString text = QStringLiteral("abcdefghij");
    // Serves both as "no search term" in the call and as "no tint" in the expected runs.
    const std::optional<QString> none;
    // Whole-line coding never tints; an unknown code is skipped; a range past the end is clamped.
    EXPECT_THAT(runs(text, { on(red, 0, 10), on(codeWithColor("#000"), 1, 2) }, codes, none),
                ElementsAre(TranscriptLineText::Run { 0, 10, none, false }));
    // Ten characters, with "EF" hitting 4 to 6. Red 2-6 and blue 4-8 overlap at 4-6, where blue,
    // listed later, wins. Red 9-40 is clamped to 9-10, and blue 12-20 lies wholly past the end and
    // leaves no run. A new run begins where the tint or the hit flag changes, so blue splits at 6.
    EXPECT_THAT(
        runs(text, { on(red, 2, 6), on(blue, 4, 8), on(red, 9, 40), on(blue, 12, 20) }, codes, QStringLiteral("EF")),
        ElementsAre(
            TranscriptLineText::Run { 0, 2, none, false }, TranscriptLineText::Run { 2, 4, red.colorHex, false },
            TranscriptLineText::Run { 4, 6, blue.colorHex, true },
            TranscriptLineText::Run { 6, 8, blue.colorHex, false }, TranscriptLineText::Run { 8, 9, none, false },
            TranscriptLineText::Run { 9, 10, red.colorHex, false }));
    // Empty text yields no run at all, even with an assignment and a term present.
    EXPECT_TRUE(runs(QString(), { on(red, 0, 3) }, codes, QStringLiteral("a")).isEmpty());
}

TEST(TranscriptLineTextTest, SearchHitsAreCaseInsensitiveAndWholeCharacters)
{
    EXPECT_THAT(searchHits(QStringLiteral("AB cab"), QStringLiteral("ab")),
                ElementsAre(std::pair<qint64, qint64>(0, 2), std::pair<qint64, qint64>(4, 6)));
    EXPECT_TRUE(searchHits(QStringLiteral("caf\u00E9"), QStringLiteral("cafe")).isEmpty());
    // An "e" followed by a combining accent is another character than "e".
    EXPECT_TRUE(searchHits(QStringLiteral("cafe\u0301"), QStringLiteral("cafe")).isEmpty());
    // The emoji takes two UTF-16 units but counts as one character, so the first "a" is at 2. Hits
    // don't overlap: "aaa" gives 2-4 and not also 3-5.
    EXPECT_THAT(searchHits(QStringLiteral("\U0001F600 aaa"), QStringLiteral("aa")),
                ElementsAre(std::pair<qint64, qint64>(2, 4)));
}

TEST(TranscriptLineTextTest, SearchHitsMatchCanonicallyEquivalentSpellings)
{
    using Hits = QList<std::pair<qint64, qint64>>;
    // Both spellings show the same six characters, but the decomposed one holds eight code points.
    // An end of 10 after "Ask " therefore means 4 + 6, whichever spelling is stored.
    const QString precomposed = QStringLiteral("Am\u00E9li\u00EB");
    const QString decomposed = QStringLiteral("Ame\u0301lie\u0308");
    // The stored text, the term typed, and the hits counted in the stored text's characters.
    const struct
    {
        QString text;
        QString term;
        Hits hits;
    } rows[] = {
        { QStringLiteral("Ask ") + decomposed + QStringLiteral(" twice: ") + decomposed,
          precomposed,
          { { 4, 10 }, { 18, 24 } } },
        { QStringLiteral("Ask ") + precomposed, decomposed, { { 4, 10 } } },
        { decomposed + QStringLiteral(" said"), QStringLiteral("said"), { { 7, 11 } } },
        { QStringLiteral("AM\u00C9LI\u00CB"), decomposed, { { 0, 6 } } },
        // A plain letter never matches an accented one, however the accent is written.
        { decomposed, QStringLiteral("Ame"), {} },
        // A mark with no composed form still belongs to its letter.
        { QStringLiteral("q\u0307 q"), QStringLiteral("q"), { { 2, 3 } } },
    };
    for (const auto &row : rows)
        EXPECT_EQ(searchHits(row.text, row.term), row.hits) << row.text.toStdString();
}

TEST(TranscriptLineTextTest, SplitOffsetsAndPhrasesUseRealWordPositions)
{
    const QList<TranscriptLineText::Word> plain = words(QStringLiteral("so I said no"));
    // The split falls at the start of the word with the given index: "said" is word 2 and begins
    // at 5. Index 0 and index 4, the word count, would leave one side without words, so they give
    // no offset.
    EXPECT_EQ(splitOffset(plain, 2), 5);
    EXPECT_FALSE(splitOffset(plain, 0));
    EXPECT_FALSE(splitOffset(plain, 4));
    // The two word indexes may come in either order: 4 and 2 cover words 2 to 4, from the start of
    // "to" at 9 to the end of "coast" at 21.
    const std::optional<Phrase> coast = phrase(words(QStringLiteral("we moved to the coast")), 4, 2);
    EXPECT_EQ(coast->start, 9);
    EXPECT_EQ(coast->end, 21);
    EXPECT_EQ(coast->text, QStringLiteral("to the coast"));
    // Leading white space and a line break between words.
    const QList<TranscriptLineText::Word> spaced = words(QStringLiteral("  one\ntwo\tthree"));
    EXPECT_THAT(spaced,
                ElementsAre(TranscriptLineText::Word { "one", 2, 5 }, TranscriptLineText::Word { "two", 6, 9 },
                            TranscriptLineText::Word { "three", 10, 15 }));
    EXPECT_EQ(splitOffset(spaced, 1), 6);
    EXPECT_TRUE(words(QStringLiteral(" \n ")).isEmpty());
}

Segment timed(std::optional<QUuid> speaker, double start, double end)
{
    Segment segment;
    segment.id = QUuid::createUuid();
    segment.speakerId = speaker;
    segment.start = start;
    segment.end = end;
    return segment;
}

TEST(TranscriptLineTextTest, SpeakerTurnsAndLineAtTime)
{
    const QUuid ana = QUuid::createUuid();
    const QUuid ben = QUuid::createUuid();
    const QList<Segment> lines { timed(ana, 0, 5),       timed(ana, 300, 301), timed(ana, 331, 332),
                                 timed(ana, 362.5, 363), timed(ben, 364, 365), timed({}, 366, 367),
                                 timed({}, 368, 369) };
    const QList<std::tuple<qsizetype, bool, bool>> rows {
        // index, opens without a filter, opens under a filter
        { 0, true, true }, { 1, false, true }, { 2, false, false }, { 3, false, true },
        { 4, true, true }, { 5, true, true },  { 6, false, false },
    };
    for (const auto &[index, plain, filtered] : rows) {
        EXPECT_EQ(opensSpeakerTurn(lines, index, false), plain) << index;
        EXPECT_EQ(opensSpeakerTurn(lines, index, true), filtered) << index;
    }

    // A time in a gap belongs to the line before it (4.5 gives the first), and a time past the end
    // to the last line. Before the first start, or with no lines, there is no answer.
    const QList<Segment> spoken { timed({}, 0, 4), timed({}, 5, 8), timed({}, 9, 10) };
    EXPECT_FALSE(lineAtTime(spoken, -0.1));
    EXPECT_EQ(lineAtTime(spoken, 7.2), spoken[1].id);
    EXPECT_EQ(lineAtTime(spoken, 9), spoken[2].id);
    EXPECT_EQ(lineAtTime(spoken, 4.5), spoken[0].id);
    EXPECT_EQ(lineAtTime(spoken, 99), spoken[2].id);
    EXPECT_FALSE(lineAtTime({}, 1));
}

TEST(QuickCodePaletteModelTest, HighlightStaysInRangeAndTypingResetsIt)
{
    auto named = [](const char *name, int second) {
        Code code;
        code.id = QUuid::createUuid();
        code.name = QString::fromLatin1(name);
        code.createdAt = QDateTime(QDate(2024, 1, 1), QTime(0, 0, second), Qt::UTC);
        return code;
    };
    const QList<Code> codes { named("Trust", 1), named("Trouble", 2) };
    // Declared before the palette because both callbacks write to it by reference. A trailing "+"
    // records that commit was called with true.
    QStringList calls;
    QuickCodePaletteModel palette(
        codes, {}, [&](const Code &code, bool next) { calls << code.name + (next ? "+" : ""); },
        [&](const QString &name, bool next) { calls << "new " + name + (next ? "+" : ""); });
    palette.move(-1);
    EXPECT_EQ(palette.highlighted(), 0);
    palette.move(5);
    EXPECT_EQ(palette.highlighted(), 1);
    palette.setQuery(QStringLiteral("tr"));
    EXPECT_EQ(palette.highlighted(), 0);
    EXPECT_EQ(palette.items().size(), 3); // two codes and Create "tr"
    // From row 0, two steps reach row 2, the Create row, so this commit calls the second callback
    // with the typed text "tr".
    palette.move(2);
    EXPECT_TRUE(palette.commit(true));
    palette.setQuery(QStringLiteral("TRUST"));
    EXPECT_EQ(palette.items().size(), 1); // the same name in other letters: no Create row
    EXPECT_TRUE(palette.commit(false));
    EXPECT_EQ(calls, QStringList({ "new tr+", "Trust" }));
    QuickCodePaletteModel empty({}, {}, {}, {});
    EXPECT_FALSE(empty.commit(false));

    // A name stored with combining accents is found by the same name typed with precomposed letters.
    Code stored = named("Amelie", 3);
    // Set separately because the helper reads its text as Latin-1, which has no combining accents.
    stored.name = QStringLiteral("Ame\u0301lie\u0308");
    QuickCodePaletteModel accented({ stored }, {}, {}, {});
    accented.setQuery(QStringLiteral("Am\u00E9li\u00EB"));
    EXPECT_EQ(accented.items().size(), 1); // found, and no Create row for the same name
}

} // namespace
