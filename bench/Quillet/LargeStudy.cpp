/*
 * Writes synthetic interview studies into project packages through the store, and copies a
 * finished package elsewhere. One seeded generator is passed by reference through the helpers, so
 * each draw depends on those before it: adding, removing or reordering a draw changes the
 * identifiers and choices that follow. A full study goes from codes to recordings with their
 * transcripts, then excerpts, then questions, findings, evidence and memos, since later rows carry
 * the identifiers of earlier ones. The sample study starts from an already scripted interview
 * instead and shares the profile and analysis steps.
 */
#include "LargeStudy.h"

#include <shell/AppState.h>

#include <BrevaneData/BrevaneSchema.h>
#include <BrevaneData/DatabaseMigrator.h>
#include <BrevaneData/QProjectBundle.h>
#include <BrevaneData/SampleProjectSeeder.h>
#include <BrevaneModel/GraphemeText.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <iostream>

#include <unistd.h>

namespace {

// Raised whenever what build() writes changes: caches of an older build are then built again.
constexpr int builderVersion = 3;

// A cache also names the store's schema: a study cached before a migration was added would otherwise be upgraded
// by every run's first open, which then measures the upgrade and not an ordinary open.
QString cachePrefix()
{
    // The schema part is the number of migrations: with builderVersion 3 and 12 migrations the
    // prefix is "v3.12", and a thirteenth migration makes it "v3.13".
    return QStringLiteral("v%1.%2").arg(builderVersion).arg(BrevaneSchema::migrator().identifiers().size());
}

// Identifiers and choices drawn from one seeded generator, so that a study is the same on every build.
class Seeded
{
public:
    explicit Seeded(quint32 seed)
        : m_random(seed)
    { }

    // A version-4 identifier made of generated bits.
    QUuid uuid()
    {
        // Clears bits 12 to 15 and sets them to 4, the version digit at the head of the third
        // group. The two halves are drawn in separate statements, which fixes their order.
        const quint64 high = (m_random.generate64() & ~quint64(0xF000)) | quint64(0x4000);
        // Keeps the low 62 bits and forces the top two to binary 10, the variant, so the first
        // byte of this half lies between 0x80 and 0xBF.
        const quint64 low = (m_random.generate64() & quint64(0x3FFF'FFFF'FFFF'FFFF)) | quint64(0x8000'0000'0000'0000);
        return QUuid(uint(high >> 32), ushort(high >> 16), ushort(high), uchar(low >> 56), uchar(low >> 48),
                     uchar(low >> 40), uchar(low >> 32), uchar(low >> 24), uchar(low >> 16), uchar(low >> 8),
                     uchar(low));
    }
    // A number from 0 to bound - 1. A bound of zero or less gives 0 and leaves the generator where
    // it was.
    int below(int bound) { return bound > 0 ? int(m_random.bounded(bound)) : 0; }
    bool chance(int percent) { return below(100) < percent; }
    // Returns a reference into the list, which must therefore outlive its use. The list must not
    // be empty: below(0) gives 0, and at(0) has no element to return.
    template<typename List> const auto &pick(const List &list) { return list.at(below(int(list.size()))); }

private:
    QRandomGenerator m_random;
};

// A fixed moment in UTC, so that stored times depend neither on the clock nor on the time zone of
// the machine that builds the study.
const QDateTime studyStart(QDate(2025, 1, 6), QTime(9, 0), Qt::UTC);

// Counts minutes from studyStart: at(90) is 10:30 on the first day. Callers add an offset for each
// kind of row, such as 20,000 for questions and 21,000 for findings.
QDateTime at(qint64 minutes)
{
    return studyStart.addSecs(minutes * 60);
}

// Split once and kept, so references handed out by pick() stay valid. Repeated words such as "the"
// are drawn more often. Each piece of the literal but the last ends in a space; a doubled or
// trailing space would add an empty word, which has no first letter for spokenLine() to
// capitalise.
const QStringList &vocabulary()
{
    static const QStringList words
        = QStringLiteral(
              "we usually take the break around three when the ward is quiet but last week nobody could leave because "
              "the agency nurse never came and the manager said we had to cover the rota ourselves so I stayed on "
              "until "
              "nine honestly it felt like nobody upstairs was listening to what the night staff kept telling them "
              "about "
              "handover and the paperwork and the families who ring at midnight asking for news I think trust goes "
              "when "
              "you raise the same problem three times and nothing changes money is part of it but mostly it is time "
              "there is never enough time to sit with people and explain what is happening to them")
              .split(u' ');
    return words;
}

// A line of eight to twenty timed words from `start`; its end is the last word's end.
Segment spokenLine(Seeded &seeded, const QUuid &recordingId, const QUuid &speakerId, int orderIndex, double start)
{
    Segment line;
    line.id = seeded.uuid();
    line.recordingId = recordingId;
    line.speakerId = speakerId;
    line.orderIndex = orderIndex;
    line.start = start;
    const int wordCount = 8 + seeded.below(13);
    QStringList words;
    double clock = start;
    for (int index = 0; index < wordCount; ++index) {
        // A copy, because the first and last words are altered below and the shared vocabulary
        // must stay as it is.
        QString word = seeded.pick(vocabulary());
        if (index == 0)
            word[0] = word[0].toUpper();
        // The mark is added before the word is stored, so the timed words and the joined text hold
        // the same strings.
        if (index == wordCount - 1)
            word += seeded.chance(20) ? u'?' : u'.';
        // Between 0.18 and 0.46 seconds, in steps of 0.04.
        const double length = 0.18 + 0.04 * seeded.below(8);
        line.words.append(Word { word, clock, clock + length });
        // A word of 0.30 seconds starting at 1.00 ends at 1.30 and the next begins at 1.36. The
        // gap is added after the last word too, so the clock then stands 0.06 past that word's
        // end.
        clock += length + 0.06;
        words.append(word);
    }
    line.end = clock;
    line.text = words.join(u' ');
    line.createdAt = at(orderIndex);
    line.updatedAt = line.createdAt;
    return line;
}

struct CodeTree
{
    QList<Code> codes;
    // The codes an excerpt is drawn from, the frequent ones listed more often.
    QList<QUuid> weighted;
};

// Six themes, three aspects each, two facets of each aspect: sixty codes.
CodeTree makeCodes(Seeded &seeded)
{
    static const char *themes[] = { "Access to care", "Workload", "Trust", "Handover", "Money", "Coping" };
    static const char *aspects[] = { "at night", "with families", "with managers" };
    static const char *facets[] = { "raised", "worked around" };
    static const char *colours[] = { "#b35c44", "#4f7cac", "#7a9a4a", "#a0699e", "#c2913a", "#3f8f8a" };
    CodeTree tree;
    // Appends a code and returns its identifier for use as a parent. A parent must be added before
    // its children, so tree.codes lists parents first and build() inserts them in that order.
    const auto add = [&](const QString &name, const QString &colour, const std::optional<QUuid> &parent, int weight) {
        Code code;
        code.id = seeded.uuid();
        code.name = name;
        code.colorHex = colour;
        code.definition = QStringLiteral("Where a participant talks about %1.").arg(name.toLower());
        code.parentId = parent;
        code.createdAt = at(0);
        code.updatedAt = at(0);
        tree.codes.append(code);
        // Copies in the weighted list act as odds: a code with weight 6 is drawn six times as
        // often as one with weight 1.
        for (int copy = 0; copy < weight; ++copy)
            tree.weighted.append(code.id);
        return code.id;
    };
    // The bound has to match the lengths of both themes and colours. Weights fall with the
    // position, from 6 for the first theme to 1 for the last; aspects get 3 and facets 1 to 3.
    for (int theme = 0; theme < 6; ++theme) {
        const QString themeName = QString::fromLatin1(themes[theme]);
        const QUuid themeId = add(themeName, QString::fromLatin1(colours[theme]), std::nullopt, 6 - theme);
        for (const char *aspect : aspects) {
            const QString aspectName = themeName + u' ' + QString::fromLatin1(aspect);
            const QUuid aspectId = add(aspectName, QString::fromLatin1(colours[theme]), themeId, 3);
            for (const char *facet : facets)
                add(QStringLiteral("%1 (%2)").arg(aspectName, QString::fromLatin1(facet)),
                    QString::fromLatin1(colours[theme]), aspectId, 1 + seeded.below(3));
        }
    }
    return tree;
}

// The excerpts of one interview: runs of whole lines with one code (a passage), single whole lines, and phrases
// inside a line. A code is applied at most once to a line.
QList<CodeAssignment> codeInterview(Seeded &seeded, const QList<Segment> &lines, const CodeTree &tree, int count)
{
    // Draws until `count` excerpts exist, so for a positive count `lines` must not be empty and
    // there must be at least `count` distinct pairs of line and code. The default shape asks for
    // 100 per interview out of 500 lines times 60 codes, or 30,000 pairs, so repeats are rare.
    QList<CodeAssignment> excerpts;
    QSet<QPair<int, QUuid>> taken;
    // Refuses a pair already used, whether as phrase or whole line, and anything beyond `count`,
    // which cuts short a run that would overshoot. A refused pair draws no identifier.
    const auto add = [&](int lineIndex, const QUuid &codeId, bool phrase) {
        if (excerpts.size() >= count || taken.contains({ lineIndex, codeId }))
            return;
        taken.insert({ lineIndex, codeId });
        const Segment &line = lines.at(lineIndex);
        const qint64 length = GraphemeText::count(line.text);
        CodeAssignment excerpt;
        excerpt.id = seeded.uuid();
        excerpt.segmentId = line.id;
        excerpt.codeId = codeId;
        excerpt.rangeStart = 0;
        excerpt.rangeEnd = length;
        // The start falls in the first half and the end is clipped to the line. For a length of
        // 60, a start of 20 and a draw of 25 give 20 to 53; a start of 29 and a draw of 29 would
        // reach 66 and stop at 60. Above 12, at least 8 units always remain after the start.
        if (phrase && length > 12) {
            excerpt.rangeStart = seeded.below(int(length / 2));
            excerpt.rangeEnd = std::min(length, excerpt.rangeStart + 8 + seeded.below(int(length / 2)));
        }
        excerpt.createdAt = at(1000 + lineIndex);
        excerpt.updatedAt = excerpt.createdAt;
        excerpts.append(excerpt);
    };
    while (excerpts.size() < count) {
        const int lineIndex = seeded.below(int(lines.size()));
        const QUuid &codeId = seeded.pick(tree.weighted);
        // Of 100 draws, about 25 try a phrase, 20 a run and 55 a single line. These are shares of
        // draws, not of excerpts, since one run can add up to four.
        const int kind = seeded.below(100);
        if (kind < 25) {
            add(lineIndex, codeId, true);
        } else if (kind < 45) {
            const int runLength = 2 + seeded.below(3);
            // A run that reaches the end of the interview is shortened. A line in it that already
            // has the code is skipped while the others are still added.
            for (int step = 0; step < runLength && lineIndex + step < lines.size(); ++step)
                add(lineIndex + step, codeId, false);
        } else {
            add(lineIndex, codeId, false);
        }
    }
    return excerpts;
}

// The subject changes with each question and the concern after every five, giving 15 different
// pairings before the wording repeats. Index 7 takes subject 2 and concern 1: "RQ8. How do new
// starters decide whom to trust?"
QList<ResearchQuestion> makeQuestions(Seeded &seeded, int count)
{
    static const char *subjects[] = { "night staff", "families", "new starters", "ward managers", "agency nurses" };
    static const char *concerns[]
        = { "keep care going when the rota breaks", "decide whom to trust", "experience a change of management" };
    QList<ResearchQuestion> questions;
    for (int index = 0; index < count; ++index) {
        ResearchQuestion question;
        question.id = seeded.uuid();
        question.question = QStringLiteral("RQ%1. How do %2 %3?")
                                .arg(index + 1)
                                .arg(QString::fromLatin1(subjects[index % 5]))
                                .arg(QString::fromLatin1(concerns[(index / 5) % 3]));
        question.focus = QStringLiteral("Read for what %1 do, not only what they say.")
                             .arg(QString::fromLatin1(subjects[index % 5]));
        question.createdAt = at(20'000 + index);
        question.updatedAt = question.createdAt;
        questions.append(question);
    }
    return questions;
}

// Questions come first, then findings, evidence and memos, because each step links to rows written
// before it. Empty lists are allowed: the links that would need them are left out.
void writeAnalysis(const BrevaneDatabase &store, Seeded &seeded, const LargeStudyShape &shape,
                   const QList<QUuid> &recordingIds, const QList<QUuid> &excerptIds)
{
    const QList<ResearchQuestion> questions = makeQuestions(seeded, shape.questionCount);
    for (const ResearchQuestion &question : questions)
        store.insertResearchQuestion(question);

    QList<Finding> findings;
    for (int index = 0; index < shape.findingCount; ++index) {
        Finding finding;
        finding.id = seeded.uuid();
        // The lists are temporaries and pick() returns a reference into them; that holds because
        // they live until the end of this whole statement.
        finding.title
            = QStringLiteral("F%1. Staff %2 when %3")
                  .arg(index + 1)
                  .arg(seeded.pick(
                      QStringList { QStringLiteral("stop speaking up"), QStringLiteral("cover for each other"),
                                    QStringLiteral("lose trust in the rota"), QStringLiteral("keep their own lists") }))
                  .arg(seeded.pick(
                      QStringList { QStringLiteral("the manager changes"), QStringLiteral("nights run short"),
                                    QStringLiteral("families ring late"), QStringLiteral("handover is rushed") }));
        finding.claim = QStringLiteral("Across interviews, %1 is tied to how the night is run.").arg(finding.title);
        // One in eight is cross-cutting; the rest answer a question.
        if (index % 8 != 7 && !questions.isEmpty())
            finding.researchQuestionId = questions.at(index % questions.size()).id;
        // Cycles through the enum's values 1, 2 and 3 and leaves out 0, so renumbering
        // Finding::Status changes what is written.
        finding.status = Finding::Status(1 + index % 3);
        finding.createdAt = at(21'000 + index);
        finding.updatedAt = finding.createdAt;
        store.insertFinding(finding);
        findings.append(finding);
    }

    // The links spread evenly over the findings, each to an excerpt drawn at random; a second draw of the same
    // excerpt for a finding is refused by the store, and the next draw makes up for it.
    int linked = 0;
    // The cap of four draws per wanted link ends the loop when there are too few excerpts to reach
    // the target. With the defaults it allows 2,516 draws for 629 links.
    for (int draw = 0; linked < shape.evidenceLinkCount && draw < shape.evidenceLinkCount * 4; ++draw) {
        // Checked before the modulo and the pick below, neither of which works on an empty list.
        if (findings.isEmpty() || excerptIds.isEmpty())
            break;
        FindingEvidence evidence;
        evidence.id = seeded.uuid();
        // Indexed by links made, not by draws, so a refused draw is retried for the same finding.
        // 629 links over 40 findings give the first 29 findings 16 each and the other 11 findings
        // 15.
        evidence.findingId = findings.at(linked % findings.size()).id;
        evidence.assignmentId = seeded.pick(excerptIds);
        // Six in ten links support, two complicate and two give context.
        const int role = seeded.below(10);
        evidence.role = role < 6 ? FindingEvidence::Role::supports
            : role < 8           ? FindingEvidence::Role::complicates
                                 : FindingEvidence::Role::context;
        if (seeded.chance(30))
            evidence.note = QStringLiteral("Read with the line before it.");
        evidence.createdAt = at(22'000 + draw);
        if (store.addFindingEvidence(evidence))
            ++linked;
    }

    for (int index = 0; index < shape.memoCount; ++index) {
        ResearchMemo memo;
        memo.id = seeded.uuid();
        memo.title = QStringLiteral("Memo %1: what the night shift keeps to itself").arg(index + 1);
        memo.body = QStringLiteral("Noticed again today: the same workaround in three interviews. Why is it never "
                                   "written down? Compare with the day staff before calling it a pattern.");
        memo.kind = ResearchMemo::Kind(1 + index % 3);
        // Even indices get a question and multiples of three a finding, so memo index 6 has both,
        // index 3 a finding alone and index 5 neither.
        if (index % 2 == 0 && !questions.isEmpty())
            memo.researchQuestionId = questions.at(index % questions.size()).id;
        if (index % 3 == 0 && !findings.isEmpty())
            memo.focusedFindingId = findings.at(index % findings.size()).id;
        // Draws zero to three interviews and drops repeats, so a memo can end with fewer cases
        // than draws. With the sample's one recording it holds at most one.
        for (int count = seeded.below(4); count > 0 && !recordingIds.isEmpty(); --count) {
            const QUuid &recordingId = seeded.pick(recordingIds);
            if (!memo.caseIds.contains(recordingId))
                memo.caseIds.append(recordingId);
        }
        memo.createdAt = at(23'000 + index);
        memo.updatedAt = memo.createdAt;
        store.insertResearchMemo(memo);
    }
}

// Apart from the identifiers, everything follows from `number`: 4 gives "P0004 Staff nurse", site
// Riverside and 5 years.
InterviewProfile profileOf(Seeded &seeded, const QUuid &recordingId, int number)
{
    static const char *roles[] = { "Staff nurse", "Healthcare assistant", "Ward manager", "Agency nurse" };
    static const char *sites[] = { "North", "Riverside", "St Anne's" };
    InterviewProfile profile;
    profile.recordingId = recordingId;
    profile.caseLabel
        = QStringLiteral("P%1 %2").arg(number, 4, 10, QChar(u'0')).arg(QString::fromLatin1(roles[number % 4]));
    profile.context = QStringLiteral("Works nights on a medical ward; interviewed at the end of a shift.");
    // Braced lists are evaluated from left to right, so the three identifiers are drawn in a fixed
    // order, which function arguments would not guarantee.
    profile.attributes = {
        { seeded.uuid(), QStringLiteral("Role"), QString::fromLatin1(roles[number % 4]) },
        { seeded.uuid(), QStringLiteral("Site"), QString::fromLatin1(sites[number % 3]) },
        { seeded.uuid(), QStringLiteral("Years"), QString::number(1 + number % 25) },
    };
    profile.updatedAt = at(24'000 + number);
    return profile;
}

QProjectBundle createPackage(const QString &packagePath, const QString &title)
{
    Project project;
    project.title = title;
    project.setStudyFrame({ QStringLiteral("How do night staff keep care going when the rota breaks?"),
                            QStringLiteral("Interviews with ward staff on night shifts, one site per trust"),
                            QStringLiteral("Workarounds as unwritten knowledge") });
    return QProjectBundle::create(packagePath, project, AppState::newProjectAppVersion());
}

} // namespace

// Lines per interview stay the same and excerpts grow with recordings, so coding density is
// unchanged: a scale of 3 gives 600 interviews and 60,000 excerpts, still 100 each.
LargeStudyShape LargeStudyShape::scaled(int scale)
{
    LargeStudyShape shape;
    shape.recordingCount *= scale;
    shape.acceptedExcerptCount *= scale;
    return shape;
}

// Takes in each field of the shape; a field added to the struct has to be added here too, or
// shapes that differ in it would share a cache. The default shape ends in
// "-r200-l500-x20000-f40-e629-m30-q15".
QString LargeStudyShape::cacheKey() const
{
    return QStringLiteral("%1-r%2-l%3-x%4-f%5-e%6-m%7-q%8")
        .arg(cachePrefix())
        .arg(recordingCount)
        .arg(linesPerRecording)
        .arg(acceptedExcerptCount)
        .arg(findingCount)
        .arg(evidenceLinkCount)
        .arg(memoCount)
        .arg(questionCount);
}

// The sample's counts are not part of the key, so changing them in buildSample() calls for a
// higher builderVersion.
QString LargeStudy::sampleCacheKey()
{
    return QStringLiteral("%1-sample").arg(cachePrefix());
}

void LargeStudy::build(const QString &packagePath, const LargeStudyShape &shape)
{
    // A fixed seed, different from the sample's, so the two studies draw different sequences.
    Seeded seeded(20'250'106);
    const QProjectBundle bundle
        = createPackage(packagePath, QStringLiteral("Night Shift Study (%1 interviews)").arg(shape.recordingCount));
    const BrevaneDatabase &store = bundle.database();
    const CodeTree tree = makeCodes(seeded);
    for (const Code &code : tree.codes)
        store.insertCode(code);

    QList<QUuid> recordingIds;
    QList<QUuid> excerptIds;
    QList<CodeAssignment> pending;
    for (int number = 1; number <= shape.recordingCount; ++number) {
        Recording recording;
        recording.id = seeded.uuid();
        recording.displayName = QStringLiteral("Interview %1").arg(number, 4, 10, QChar(u'0'));
        // Derived from the new identifier, so that must be drawn first. Just the path is recorded
        // here; no media file is written for these interviews.
        recording.originalRelpath = SampleProjectSeeder::sampleMediaRelpath(recording.id);
        recording.status = RecordingStatus::transcribing;
        recording.language = QStringLiteral("en");
        recording.createdAt = at(number);
        recording.updatedAt = recording.createdAt;
        // The order matters: `voice` below indexes this list, 0 for the interviewer and 1 for the
        // participant.
        const QList<Speaker> speakers {
            { seeded.uuid(), recording.id, QStringLiteral("SPEAKER_00"), QStringLiteral("Interviewer"),
              QStringLiteral("#4f7cac") },
            { seeded.uuid(), recording.id, QStringLiteral("SPEAKER_01"), QStringLiteral("Participant %1").arg(number),
              QStringLiteral("#b35c44") },
        };
        QList<Segment> lines;
        double clock = 0.4;
        // After each line the interviewer gives way with a 70 percent chance and the participant
        // with 40, so turns average about 1.4 and 2.5 lines. The interviewer opens.
        int voice = 0;
        for (int index = 0; index < shape.linesPerRecording; ++index) {
            // Turns of one to three lines; the participant speaks longer.
            if (index > 0 && seeded.chance(voice == 0 ? 70 : 40))
                voice = 1 - voice;
            lines.append(spokenLine(seeded, recording.id, speakers.at(voice).id, index, clock));
            // Leaves half a second between lines, so they never overlap. The pause after the last
            // line counts towards the recording's duration.
            clock = lines.last().end + 0.5;
        }
        recording.durationSeconds = clock;
        // The recording goes in before its transcript and profile, which carry its identifier, and
        // the lines before the excerpts that point at them.
        store.insertRecording(recording);
        store.commitTranscriptionResult(recording.id, lines, speakers, {});
        store.saveInterviewProfile(profileOf(seeded, recording.id, number));
        recordingIds.append(recording.id);

        // The excerpts spread evenly; the remainder goes to the first interviews.
        const int excerptCount = shape.acceptedExcerptCount / shape.recordingCount
            + (number <= shape.acceptedExcerptCount % shape.recordingCount ? 1 : 0);
        for (const CodeAssignment &excerpt : codeInterview(seeded, lines, tree, excerptCount)) {
            excerptIds.append(excerpt.id);
            pending.append(excerpt);
        }
        // Tested once per interview, so a batch can run somewhat over 5,000. At 100 excerpts each,
        // the default study is written in four batches of 50 interviews. The second condition
        // writes the remainder, which would otherwise be lost.
        if (pending.size() >= 5'000 || number == shape.recordingCount) {
            store.insertCodeAssignments(pending);
            pending.clear();
        }
        if (number % 50 == 0)
            std::cout << "  " << number << " of " << shape.recordingCount << " interviews written" << std::endl;
    }
    // Runs after the loop because evidence and memos draw from all the interviews and excerpts.
    writeAnalysis(store, seeded, shape, recordingIds, excerptIds);
}

void LargeStudy::buildSample(const QString &packagePath)
{
    Seeded seeded(20'250'107);
    const QProjectBundle bundle = createPackage(packagePath, QStringLiteral("Sample Study"));
    const BrevaneDatabase &store = bundle.database();
    const SampleProjectSeeder seeder;
    const QUuid recordingId = seeder.seed(store);
    // The audio is a Qt resource built into the program. Where it is absent, the study is still
    // written, without the media file.
    if (QFile::exists(QStringLiteral(":/SampleInterview.m4a")))
        seeder.installSampleMedia(QStringLiteral(":/SampleInterview.m4a"), recordingId, packagePath);
    store.saveInterviewProfile(profileOf(seeded, recordingId, 1));

    // A few more whole lines coded, so that the review queue and the picker still offer excerpts in the third pass.
    const QList<Code> codes = store.fetchAllCodes();
    const QList<Segment> lines = store.fetchRecordingSegments(recordingId);
    QSet<QUuid> codedLines;
    // Counts an assignment of any status, so lines with an excerpt still undecided are left alone
    // as well.
    for (const CodeAssignment &assignment : store.fetchAllCodeAssignments())
        codedLines.insert(assignment.segmentId);
    QList<CodeAssignment> more;
    for (const Segment &line : lines) {
        // Takes the first eight uncoded lines, and none when there are no codes, which also keeps
        // the modulo below from dividing by zero.
        if (codedLines.contains(line.id) || more.size() == 8 || codes.isEmpty())
            continue;
        CodeAssignment excerpt;
        excerpt.id = seeded.uuid();
        excerpt.segmentId = line.id;
        // Walks through the codes in order and starts again when they run out: with five codes,
        // the sixth excerpt gets the first code.
        excerpt.codeId = codes.at(more.size() % codes.size()).id;
        excerpt.rangeEnd = GraphemeText::count(line.text);
        excerpt.createdAt = at(1000 + line.orderIndex);
        excerpt.updatedAt = excerpt.createdAt;
        more.append(excerpt);
    }
    store.insertCodeAssignments(more);

    QList<QUuid> excerptIds;
    // Fetched again after the insert, so the new excerpts are considered too. Evidence is drawn
    // from accepted ones alone.
    for (const CodeAssignment &assignment : store.fetchAllCodeAssignments()) {
        if (assignment.status == CodeAssignmentStatus::accepted)
            excerptIds.append(assignment.id);
    }
    // One link each leaves the rest of the sample's excerpts in the review queue and the picker.
    LargeStudyShape shape;
    // writeAnalysis() reads just these four counts; the shape's other fields keep their defaults
    // and have no effect here.
    shape.findingCount = 3;
    shape.evidenceLinkCount = 3;
    shape.memoCount = 2;
    shape.questionCount = 2;
    writeAnalysis(store, seeded, shape, { recordingId }, excerptIds);
}

namespace {

// ReadWrite leaves the contents in place, where WriteOnly alone would truncate the copy. A file
// that cannot be opened for writing counts as a failure.
bool syncFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && ::fsync(file.handle()) == 0;
}

} // namespace

// Stops at the first failure and leaves what was copied so far. QFile::copy() does not overwrite,
// so `to` must not already hold files of the same names.
bool LargeStudy::copyPackage(const QString &from, const QString &to)
{
    if (!QDir().mkpath(to))
        return false;
    QDirIterator entries(from, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString path = entries.next();
        // Rebuilds the path under the new root: media/a.m4a below `from` becomes media/a.m4a below
        // `to`.
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(path));
        // True on failure: for a directory when it cannot be made, for a file when the copy or its
        // sync fails. The sync is tried after a successful copy only.
        if (entries.fileInfo().isDir() ? !QDir().mkpath(target) : !QFile::copy(path, target) || !syncFile(target))
            return false;
    }
    return true;
}
