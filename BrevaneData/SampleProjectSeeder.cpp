/*
 * Fills a project with one scripted interview: seed() writes the recording, speakers, codes, lines
 * and code assignments in a single write call, then installSampleMedia() puts the audio at the
 * path stored in the recording. Rows go in after the rows whose ids they carry, and the
 * assignments address lines by their position in fixtureLines, so the script, its order and the
 * coding at the end of seed() depend on each other. A phrase missing from its line throws out of
 * the write. The id that seed() returns is what ties the audio file to the recording.
 */
#include "SampleProjectSeeder.h"

#include "CodeAssignmentRecord.h"
#include "CodeRecord.h"
#include "PackageLayout.h"
#include "RecordingRecord.h"
#include "SegmentRecord.h"
#include "SpeakerRecord.h"

#include <BrevaneModel/GraphemeText.h>
#include <BrevaneModel/StoredForm.h>

#include <QDir>
#include <QFileInfo>

namespace {

// Who says a line; seed() maps interviewer to one speaker and everything else to the participant,
// so a third voice would need its own branch there.
enum class Voice { interviewer = 1, participant };

// One line of the script. seed() copies start and end unchanged into the segment, and the array
// index becomes both orderIndex and the position used by the coding calls.
struct FixtureLine
{
    Voice voice;
    double start;
    double end;
    const char16_t *text;
};

// The scripted interview; the em dashes are U+2014.
const FixtureLine fixtureLines[] = {
    { Voice::interviewer, 0.0, 7.246,
      u"Thanks for joining me today. To start, could you tell me a little about your role, and how your team works "
      u"with data day to day?" },
    { Voice::participant, 7.796, 20.417,
      u"Sure. I'm a product operations lead, so I basically live in our analytics tools. Morning standup metrics, "
      u"weekly business reviews, ad hoc questions from leadership \u2014 that's most of my week." },
    { Voice::interviewer, 20.967, 26.785,
      u"So, thinking about your experience with the new dashboard over the last week, what stood out to you?" },
    { Voice::participant, 27.335, 36.15,
      u"Well, the main thing is just how much faster it is to get a high-level overview. I used to have to pull three "
      u"different reports to see these metrics." },
    { Voice::interviewer, 36.7, 40.285, u"That's great to hear. Were there any parts that felt less intuitive?" },
    { Voice::participant, 40.836, 52.03,
      u"Yeah, actually. When I tried to export the data, I couldn't find the button. I spent maybe five minutes "
      u"clicking around before I realized it was hidden under the 'More Actions' menu." },
    { Voice::participant, 52.58, 57.773,
      u"It would be much better if there was just a dedicated export icon right next to the date picker." },
    { Voice::interviewer, 58.323, 62.87,
      u"Got it. We'll definitely look into making that more prominent. Anything else?" },
    { Voice::participant, 63.42, 70.807,
      u"Not really. Overall, it's a huge improvement. The fact that it syncs in real-time is a game changer for our "
      u"team." },
    { Voice::interviewer, 71.357, 74.198, u"How does it compare to the old reporting workflow?" },
    { Voice::participant, 74.748, 92.712,
      u"Night and day, honestly. The old way was three tools and a spreadsheet, and the numbers never quite matched. "
      u"Now there's one place, and it's current. We open it every Monday at standup, and having one shared view means "
      u"we spend the meeting discussing decisions instead of arguing about whose numbers are right." },
    { Voice::interviewer, 93.261, 100.708,
      u"You mentioned exporting earlier. Beyond the button placement, is there anything else you'd change about how "
      u"the dashboard fits your workflow?" },
    { Voice::participant, 101.258, 114.18,
      u"The one thing I keep wishing for is a way to annotate a spike directly on the chart, so the context travels "
      u"with the data. Right now I screenshot it and paste it into a doc, and half the time I forget why the spike "
      u"mattered." },
    { Voice::interviewer, 114.73, 121.52,
      u"That's a really useful suggestion. Last question \u2014 if you could change one thing about how alerts work, "
      u"what would it be?" },
    { Voice::participant, 122.07, 136.771,
      u"Right now the alert emails lag behind by almost an hour. By the time we see them, the moment has usually "
      u"passed, so we've mostly stopped trusting them. A few people still check them, but for anything urgent we just "
      u"watch the dashboard itself." },
    { Voice::interviewer, 137.321, 141.11, u"Makes sense. And how did the rest of the team react to the rollout?" },
    { Voice::participant, 141.66, 162.674,
      u"Pretty smoothly, honestly. The analysts were up and running in a day or two, and even the folks who usually "
      u"resist new tools seem to like it. The only real friction was the mobile app \u2014 the charts render slowly "
      u"there, sometimes five or six seconds for a simple weekly view, so a couple of people have quietly gone back to "
      u"checking numbers only at their desks." },
    { Voice::interviewer, 163.224, 167.28, u"Good to know \u2014 so mobile performance, specifically the charts?" },
    { Voice::participant, 167.829, 174.172,
      u"Exactly. If the charts loaded fast, I'd use it in every meeting. Right now I just don't bother." },
    { Voice::interviewer, 174.722, 182.916,
      u"That's really helpful context, and it confirms what we've been hearing from other teams. Thanks so much for "
      u"your time today \u2014 this has been great." },
};

// Gives the words evenly spaced times, since the script has times only for whole lines. The line
// at index 17, "Good to know — so mobile performance, specifically the charts?", splits at spaces
// into 10 pieces over 163.224 to 167.28, so each lasts 0.4056 and "Good" ends at 163.6296. The
// dash counts as a piece, and punctuation stays on its word.
QList<Word> wordsOf(const QString &text, double start, double end)
{
    const QStringList pieces = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QList<Word> words;
    // Leaves before the division below, which would otherwise be by zero for a blank text.
    if (pieces.isEmpty())
        return words;
    const double duration = (end - start) / double(pieces.size());
    for (qsizetype index = 0; index < pieces.size(); ++index) {
        // Computed from the line's start, not from the previous word's end, so rounding errors do
        // not add up along the line.
        const double wordStart = start + double(index) * duration;
        words.append(Word { pieces[index], wordStart, wordStart + duration });
    }
    return words;
}

} // namespace

SampleProjectSeeder::SeedingError::SeedingError(Case errorCase)
    : BrevaneDataError(genericMessage())
    , m_case(errorCase)
{ }

// Both seed() and installSampleMedia() take the path from here, so the stored path and the copied
// file agree.
QString SampleProjectSeeder::sampleMediaRelpath(const QUuid &recordingId)
{
    return PackageLayout::originalMediaRelpath(recordingId, QStringLiteral("m4a"));
}

QUuid SampleProjectSeeder::seed(const BrevaneDatabase &database) const
{
    // Made outside the lambda, which captures it by reference, so that it can be returned after
    // the write.
    const QUuid recordingId = QUuid::createUuid();
    database.dbQueue()->write([&](SqliteConnection &db) {
        // One timestamp for the whole seed, so created and updated times are equal in all rows
        // that have them.
        const QDateTime now = StoredForm::now();
        // A fresh id shared by the recording and the three codes; speakers and lines are tied to
        // it only through the recording.
        const QUuid projectId = QUuid::createUuid();
        // The duration 182.916 is the end of the last line in fixtureLines and has to follow it if
        // the script changes.
        RecordTable<RecordingRecord>::insert(
            db,
            Recording { recordingId, projectId, QStringLiteral("Sample: UX Research Interview"),
                        sampleMediaRelpath(recordingId), 182.916, SourceKind::audio, RecordingStatus::transcribed,
                        QStringLiteral("en"), QStringLiteral("qwen2.5:3b"), now, now });

        const QUuid interviewerId = QUuid::createUuid();
        const QUuid participantId = QUuid::createUuid();
        RecordTable<SpeakerRecord>::insert(db,
                                           Speaker { interviewerId, recordingId, QStringLiteral("SPEAKER_00"),
                                                     QStringLiteral("Interviewer"), QStringLiteral("#4c5a72") });
        RecordTable<SpeakerRecord>::insert(db,
                                           Speaker { participantId, recordingId, QStringLiteral("SPEAKER_01"),
                                                     QStringLiteral("Participant (P1)"), QStringLiteral("#9c4221") });

        const auto insertCode = [&](const QString &name, const QString &colorHex, const QString &definition) {
            const Code code { QUuid::createUuid(), projectId, name, colorHex, definition, std::nullopt, now, now };
            RecordTable<CodeRecord>::insert(db, code);
            return code.id;
        };
        const QUuid usability = insertCode(
            QStringLiteral("Usability Issue"), QStringLiteral("#d17a7a"),
            QStringLiteral("Any moment where the user struggles to complete a task, expresses confusion about the "
                           "interface, or encounters an error."));
        const QUuid value = insertCode(QStringLiteral("Core Value"), QStringLiteral("#7fae8e"),
                                       QStringLiteral("Statements highlighting what the user finds most valuable, "
                                                      "useful, or essential about the product."));
        const QUuid feature = insertCode(
            QStringLiteral("Feature Request"), QStringLiteral("#e0975f"),
            QStringLiteral("Explicit requests for new functionality or improvements to existing features."));

        // Keeps the inserted lines in script order so that the coding below can look up their ids
        // and texts by index.
        QList<Segment> lines;
        qint64 orderIndex = 0;
        for (const FixtureLine &fixture : fixtureLines) {
            const QString text = QString::fromUtf16(fixture.text);
            const Segment line { QUuid::createUuid(),
                                 recordingId,
                                 fixture.voice == Voice::interviewer ? interviewerId : participantId,
                                 fixture.start,
                                 fixture.end,
                                 text,
                                 orderIndex++,
                                 wordsOf(text, fixture.start, fixture.end),
                                 false,
                                 now,
                                 now };
            RecordTable<SegmentRecord>::insert(db, line);
            lines.append(line);
        }

        // Start and end count graphemes in the line's text, end exclusive: a whole line is 0 to
        // its length. lineIndex must be below the number of lines inserted above.
        const auto code
            = [&](int lineIndex, const QUuid &codeId, CodeAssignmentSource source, CodeAssignmentStatus status,
                  const std::optional<QString> &rationale, qint64 start, qint64 end) {
                  RecordTable<CodeAssignmentRecord>::insert(db,
                                                            CodeAssignment { QUuid::createUuid(), lines[lineIndex].id,
                                                                             codeId, source, status, rationale, start,
                                                                             end, now, now });
              };
        // Length in graphemes, not in QString's UTF-16 units; the two differ as soon as one
        // visible character takes several units.
        const auto wholeLine = [&](int lineIndex) { return GraphemeText(lines[lineIndex].text).length(); };

        code(3, value, CodeAssignmentSource::manual, CodeAssignmentStatus::accepted, std::nullopt, 0, wholeLine(3));
        code(5, usability, CodeAssignmentSource::aiSuggested, CodeAssignmentStatus::accepted,
             QStringLiteral("The participant explicitly describes struggling to find the export button and spending "
                            "five minutes looking for it, which matches the definition of a usability issue."),
             0, wholeLine(5));
        // The same line carries two assignments: usability accepted above and feature rejected
        // here, both with the AI source.
        code(5, feature, CodeAssignmentSource::aiSuggested, CodeAssignmentStatus::rejected,
             QStringLiteral("The user mentions wanting to export data, implying a need for a feature."), 0,
             wholeLine(5));

        // The phrase is searched for rather than given as fixed offsets, so edits earlier in the
        // line move the range along with it.
        const QString phrase = QStringLiteral("a dedicated export icon");
        const qsizetype found = lines[6].text.indexOf(phrase);
        // Without this check, left(-1) would return the whole line and the range would be wrong;
        // throwing inside the lambda gives up the entire seed.
        if (found < 0)
            throw SeedingError(SeedingError::Case::fixtureTextMismatch);
        // indexOf counts UTF-16 units, so the text up to each edge is measured again in graphemes.
        // With 42 characters before the phrase and 23 in it, the range is 42 to 65.
        const qint64 phraseStart = GraphemeText(lines[6].text.left(found)).length();
        const qint64 phraseEnd = GraphemeText(lines[6].text.left(found + phrase.size())).length();
        code(6, feature, CodeAssignmentSource::manual, CodeAssignmentStatus::accepted, std::nullopt, phraseStart,
             phraseEnd);
        code(8, value, CodeAssignmentSource::manual, CodeAssignmentStatus::accepted, std::nullopt, 0, wholeLine(8));
    });
    return recordingId;
}

// Runs apart from the database write and needs the id seed() returned, because the path is built
// from it; with another id the file would land where the sample's recording does not point.
void SampleProjectSeeder::installSampleMedia(const QString &sourcePath, const QUuid &recordingId,
                                             const QString &packageRoot, const ProjectFileSystem &fileSystem) const
{
    const QString relpath = sampleMediaRelpath(recordingId);
    const QString destination = fileSystem.pathInPackage(packageRoot, relpath);
    fileSystem.makePath(QFileInfo(destination).absolutePath());
    // Clears an earlier file first, so that the copy meets nothing at its destination.
    fileSystem.removeFromPackage(packageRoot, relpath);
    fileSystem.copyFile(sourcePath, destination);
}
