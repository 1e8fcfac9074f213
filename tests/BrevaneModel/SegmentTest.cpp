/*
 * Pins the JSON and column forms of transcript segments, their words, speakers and diarization
 * turns, along with the equality rules that the round-trip checks rely on. A value is written out,
 * read back and compared with the original, while damaged input must raise ModelDataError. Segment
 * carries its words in order, and Word also has its own list encoding, tested apart from the
 * segment.
 */
#include <BrevaneModel/DiarizationSegment.h>
#include <BrevaneModel/ModelDataError.h>
#include <BrevaneModel/Segment.h>
#include <BrevaneModel/Speaker.h>

#include "ModelFixtures.h"

#include <QJsonArray>

#include <gmock/gmock.h>

#include <limits>

using namespace ModelFixtures;

namespace {

// A segment with no speaker and two timed words. Tests copy it and change one field, so a failed
// comparison points to that field.
Segment sampleSegment()
{
    return Segment { id(1),
                     id(2),
                     std::nullopt,
                     1.25,
                     3.5,
                     QStringLiteral("Well, yes."),
                     4,
                     { Word { QStringLiteral("Well,"), 1.25, 1.75 }, Word { QStringLiteral("yes."), 2.0, 3.5 } },
                     false,
                     at(0),
                     at(1) };
}

TEST(SegmentTest, JsonLeavesOutAnAbsentSpeakerAndRequiresTheRest)
{
    const Segment segment = sampleSegment();
    const QJsonObject json = segment.toJson();
    EXPECT_FALSE(json.contains(QStringLiteral("speakerId")));
    EXPECT_EQ(Segment::fromJson(json), segment);

    Segment spoken = segment;
    spoken.speakerId = id(9);
    // An empty word list is still written as an empty array, because reading requires the key.
    // Only the speaker may be left out.
    spoken.words.clear();
    EXPECT_EQ(spoken.toJson().value(QStringLiteral("words")), QJsonArray());
    EXPECT_EQ(Segment::fromJson(spoken.toJson()), spoken);

    for (const char *key : { "words", "edited" }) {
        QJsonObject missing = json;
        missing.remove(QLatin1String(key));
        EXPECT_THROW(Segment::fromJson(missing), ModelDataError) << key;
    }
    QJsonObject badWord = json;
    // The start is the string "1" rather than a number; it must be refused, not converted.
    badWord.insert(QStringLiteral("words"), QJsonArray { object(R"({"text":"x","start":"1","end":2})") });
    EXPECT_THROW(Segment::fromJson(badWord), ModelDataError);
}

TEST(SegmentTest, EqualityComparesWordsInOrderAndNaNEqualsNothing)
{
    const Segment segment = sampleSegment();
    Segment reordered = segment;
    // The same two words in another order make a different segment.
    std::swap(reordered.words[0], reordered.words[1]);
    EXPECT_NE(segment, reordered);
    Segment laterWord = segment;
    laterWord.words[1].end = 3.6;
    EXPECT_NE(segment, laterWord);

    Segment notANumber = segment;
    notANumber.words[0].start = std::numeric_limits<double>::quiet_NaN();
    // QList treats two lists that share storage as equal without looking at their elements. NaN
    // differs even from itself, so the words must be compared one by one for this copy to be
    // unequal.
    const Segment copy = notANumber; // shares the word list
    EXPECT_FALSE(copy == notANumber);
    const Word word { QStringLiteral("x"), std::numeric_limits<double>::quiet_NaN(), 1.0 };
    EXPECT_FALSE(word == word);
}

TEST(SegmentTest, WordListColumnFormIsSortedCompactAndEscaped)
{
    const QList<Word> words { Word { QStringLiteral("and/or"), 0.5, 1.0 },
                              Word { QStringLiteral("\"no\""), 1.25, 2.0 } };
    // The exact bytes matter here: keys in alphabetical order, no spaces, slashes escaped, and
    // whole numbers without a decimal point, so 1.0 becomes 1.
    EXPECT_EQ(Word::encodeList(words),
              QByteArray(R"([{"end":1,"start":0.5,"text":"and\/or"},{"end":2,"start":1.25,"text":"\"no\""}])"));
    EXPECT_EQ(Word::decodeList(Word::encodeList(words)), words);
    EXPECT_EQ(Word::encodeList({}), QByteArray("[]"));
    // Keys that Word does not know, such as confidence here, are ignored on reading.
    EXPECT_EQ(Word::decodeList(R"([{"text":"a","start":1,"end":2,"confidence":0.9}])"),
              (QList<Word> { Word { QStringLiteral("a"), 1, 2 } }));
    // JSON has no way to write infinity, so encoding has to fail rather than store something
    // unreadable.
    EXPECT_THROW(Word::encodeList({ Word { QStringLiteral("x"), std::numeric_limits<double>::infinity(), 1 } }),
                 ModelDataError);
    // A word without an end is refused, and so is a top-level object where an array is expected.
    EXPECT_THROW(Word::decodeList(R"([{"text":"a","start":1}])"), ModelDataError);
    EXPECT_THROW(Word::decodeList(R"({"text":"a"})"), ModelDataError);
}

TEST(SegmentTest, SpeakerAndDiarizationTurnRoundTrip)
{
    const Speaker speaker { id(1), id(2), QStringLiteral("SPEAKER_00"), QStringLiteral("Ana"),
                            QStringLiteral("#7a93c4") };
    EXPECT_EQ(Speaker::fromJson(speaker.toJson()), speaker);
    const DiarizationSegment turn { id(3), id(2), QStringLiteral("SPEAKER_00"), 0.0, 4.75 };
    EXPECT_EQ(DiarizationSegment::fromJson(turn.toJson()), turn);
    QJsonObject badTurn = turn.toJson();
    // The text "4.75" would convert cleanly to a number, yet the field's type must already be
    // right.
    badTurn.insert(QStringLiteral("end"), QStringLiteral("4.75"));
    EXPECT_THROW(DiarizationSegment::fromJson(badTurn), ModelDataError);
}

} // namespace
