/*
 * Tests SuggestionState without a window: from a request, through the fake Ollama server's answer,
 * to the state kept for the line and the rows a decision writes. The first fixture works on the
 * sample recording, the second on ten generated lines for runs of Suggest All. Requests return at
 * once with the line in the loading state, so tests wait with settled() or poll the run before
 * they look at the outcome. Decisions are checked in the database and through undo and redo,
 * failures through the editor's alerts. Several tests change the server's answer midway, which
 * affects the requests that follow.
 */
#include "../LateAnswers.h"
#include "../editor/EditorTestSupport.h"
#include "SuggestTestSupport.h"

#include <editor/EditorCoding.h>
#include <editor/EditorStructure.h>
#include <editor/SuggestionState.h>

#include <BrevaneModel/GraphemeText.h>
#include <support/http/FakeOllamaServer.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTest>

using namespace EditorTest;
using QuilletTest::choice;
using QuilletTest::FakeOllamaServer;
using QuilletTest::TestHttpResponse;
using Alert = TranscriptEditorState::Alert;
using Kind = SuggestionUIState::Kind;

// Adds the fake server and a SuggestionState to the editor that the base fixture has already
// opened.
class SuggestionStateTest : public EditorFixture
{
protected:
    // The answer is in place before anything can be asked, and the ids of the existing rows are
    // collected before a test adds its own.
    SuggestionStateTest()
    {
        server.answerEveryGenerate(choice(1, QStringLiteral("Talks about the price.")));
        suggestions = makeSuggestions(editor(), server.baseUrl());
        for (const CodeAssignment &assignment : store().fetchAllCodeAssignments())
            seeded.insert(assignment.id);
    }

    // Takes the editor and the address as arguments because they vary: one test adds a second
    // object with a dead address, and SuggestAllTest makes one for another recording. The editor
    // passed in becomes the owner.
    static SuggestionState *makeSuggestions(TranscriptEditorState &editor, const QUrl &url)
    {
        SuggestionState::Settings settings { url, std::chrono::milliseconds(5'000), std::chrono::milliseconds(2'000) };
        return new SuggestionState(editor, settings);
    }

    QSet<QUuid> seeded; // the sample's own suggestions, older than the test

    // Waits until the line has left the loading state. The id is a copy: the editor replaces its lines (and the
    // ids a caller took from them) whenever it reads them again.
    std::optional<SuggestionUIState> settled(QUuid id)
    {
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                // This `state` is the line's suggestion state and hides the fixture's editor
                // pointer of the same name. An absent state ends the wait as well, since failures
                // leave nothing behind.
                const auto state = suggestions->stateFor(id);
                return !state || state->kind != Kind::loading;
            },
            8000));
        return suggestions->stateFor(id);
    }

    // Reads the database again on each call, so it can be used before and after an undo.
    QList<CodeAssignment> storedSuggestions(const QUuid &lineId) const
    {
        return QuilletTest::storedSuggestions(store(), lineId, seeded);
    }

    FakeOllamaServer server;
    // Dangles once the editor state is reset or replaced, so it must then be reassigned or left
    // alone.
    SuggestionState *suggestions = nullptr; // owned by the editor
};

// Follows one suggestion through accept, undo and redo. The card seen first is kept and compared
// with the one that undo brings back.
TEST_F(SuggestionStateTest, acceptingALineStoresOneRowAndUndoBringsTheCardBack)
{
    const Segment target = line(3);
    const Code first = editor().codebook().first();
    suggestions->requestSuggestion(target.id);
    // The loading state is set within the call itself, before any answer can arrive.
    EXPECT_EQ(suggestions->stateFor(target.id), SuggestionUIState::loading());
    const auto card = settled(target.id);
    ASSERT_TRUE(card);
    ASSERT_EQ(card->kind, Kind::suggested);
    EXPECT_EQ(card->suggestion.codeId, first.id);
    EXPECT_EQ(suggestions->codeName(card->suggestion), first.name);
    EXPECT_TRUE(suggestions->contextText(target.id).isEmpty());
    // Only the line's text went to the model, with the fallback model as no probe has answered.
    ASSERT_EQ(server.generateCount(), 1);
    // The prompt list and the request body are two views of the same request: one for the text
    // sent, the other for the model named.
    EXPECT_TRUE(server.generatePrompts().first().contains(target.text));
    EXPECT_EQ(server.requestBodies(QStringLiteral("/api/generate")).first().value("model").toString(),
              QStringLiteral("qwen2.5:3b"));

    suggestions->recordDecision(target.id, CodeAssignmentStatus::accepted);
    suggestions->recordDecision(target.id, CodeAssignmentStatus::accepted); // the card is gone: nothing more
    const QList<CodeAssignment> stored = storedSuggestions(target.id);
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().status, CodeAssignmentStatus::accepted);
    EXPECT_EQ(stored.first().aiRationale, QStringLiteral("Talks about the price."));
    // Asked without an excerpt, so the code covers the line from 0 to its full length.
    EXPECT_EQ(stored.first().rangeStart, 0);
    EXPECT_EQ(stored.first().rangeEnd, GraphemeText::count(target.text));
    EXPECT_FALSE(suggestions->stateFor(target.id));
    EXPECT_EQ(editor().undoManager().undoActionName(), QStringLiteral("Accept Suggestion"));
    // One step although the decision was recorded twice: the second call found no card and did
    // nothing.
    EXPECT_EQ(editor().undoManager().undoCount(), 1);

    // Undo removes the row and restores a card equal to the first, without asking the model again.
    editor().performUndo();
    EXPECT_TRUE(storedSuggestions(target.id).isEmpty());
    EXPECT_EQ(suggestions->stateFor(target.id), card);
    editor().performRedo();
    const QList<CodeAssignment> again = storedSuggestions(target.id);
    ASSERT_EQ(again.size(), 1);
    // Redo must bring back the same row, with its id and creation time, and not write a new one
    // that merely looks alike.
    EXPECT_EQ(again.first().id, stored.first().id);
    EXPECT_EQ(again.first().createdAt, stored.first().createdAt);
    EXPECT_FALSE(suggestions->stateFor(target.id));
}

// A rejection is stored with its rationale and can be undone, but it leaves the line as uncoded as
// it was.
TEST_F(SuggestionStateTest, rejectingKeepsTheRowForTheAuditTrail)
{
    const Segment target = line(2);
    suggestions->requestSuggestion(target.id);
    ASSERT_EQ(settled(target.id)->kind, Kind::suggested);
    suggestions->recordDecision(target.id, CodeAssignmentStatus::rejected);
    const QList<CodeAssignment> stored = storedSuggestions(target.id);
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().status, CodeAssignmentStatus::rejected);
    EXPECT_EQ(stored.first().aiRationale, QStringLiteral("Talks about the price."));
    EXPECT_EQ(editor().undoManager().undoActionName(), QStringLiteral("Reject Suggestion"));
    // A rejected suggestion does not count as coding: Suggest All asks about the line again.
    bool listed = false;
    for (const Segment &uncoded : suggestions->uncodedSegments())
        listed = listed || uncoded.id == target.id;
    // The line may carry a code from the sample. If it does, it must not be listed; if it does
    // not, the rejection must not keep it out.
    EXPECT_EQ(listed, editor().acceptedAssignments(target.id).isEmpty());
}

TEST_F(SuggestionStateTest, aPhraseCardCodesExactlyItsWordsAndDiesWithTheLinesText)
{
    // The same line goes through accept, undo and a text correction, to show that a phrase card
    // lives only as long as the text it was made for.
    const Segment target = line(6);
    const QStringList words = target.text.split(QLatin1Char(' '));
    ASSERT_GE(words.size(), 3);
    const QString phrase = words[1] + QLatin1Char(' ') + words[2];
    // The phrase begins after the first word and one space. For "We pay more", start is 2 + 1 = 3,
    // the phrase "pay more" counts 8, and the range is 3 to 11 with the end not included.
    const qint64 start = GraphemeText::count(words[0]) + 1;
    const SuggestionExcerpt excerpt { start, start + GraphemeText::count(phrase), phrase };

    suggestions->requestSuggestion(target.id, excerpt);
    const auto card = settled(target.id);
    ASSERT_EQ(card->kind, Kind::suggested);
    EXPECT_EQ(card->excerpt, excerpt);
    EXPECT_FALSE(server.generatePrompts().first().contains(target.text)); // only the phrase was sent
    EXPECT_EQ(suggestions->contextText(target.id), QStringLiteral("For the selection: \u201C%1\u201D").arg(phrase));
    suggestions->recordDecision(target.id, CodeAssignmentStatus::accepted);
    ASSERT_EQ(storedSuggestions(target.id).size(), 1);
    EXPECT_EQ(storedSuggestions(target.id).first().rangeStart, excerpt.rangeStart);
    EXPECT_EQ(storedSuggestions(target.id).first().rangeEnd, excerpt.rangeEnd);
    // Brings the card back, so that the text edit below has one to remove.
    editor().performUndo();
    ASSERT_TRUE(suggestions->stateFor(target.id));

    // Correcting the line's text drops the card: Accept would code words the model never judged.
    editor().beginTextEdit(target.id);
    editor().setEditDraftText(QStringLiteral("Something else entirely was said here."));
    editor().structure().saveEditedText();
    EXPECT_FALSE(suggestions->stateFor(target.id));
    // With the card gone, a decision has nothing to act on and must not write a row.
    suggestions->recordDecision(target.id, CodeAssignmentStatus::accepted);
    EXPECT_TRUE(storedSuggestions(target.id).isEmpty());
    // Redo of the accept, then undo, finds the line changed: the rows come and go, no card comes back.
    editor().performUndo(); // the text edit
    editor().performRedo();
    EXPECT_FALSE(suggestions->stateFor(target.id));

    // An answer that arrives after the text changed leaves no card either.
    server.answerEveryGenerate([] {
        // The lambda is called on the spot to build one answer with a delay of 400 ms, which
        // leaves time to change the line while the request is under way.
        TestHttpResponse answer = FakeOllamaServer::generateAnswer(choice(1, QStringLiteral("late")));
        answer.delayMilliseconds = 400;
        return answer;
    }());
    const Segment other = line(8);
    // Read before the request goes out; one more than this number then means that the late answer
    // has been dealt with.
    const int finishedBefore = server.http().finishedCount();
    const QString otherWord = other.text.section(QLatin1Char(' '), 0, 0);
    // The excerpt is the line's first word, so its range begins at 0 and ends at the word's own
    // length.
    suggestions->requestSuggestion(other.id, SuggestionExcerpt { 0, GraphemeText::count(otherWord), otherWord });
    // Splits just behind the space after the first word. In "So we left" that is position 2 + 1 =
    // 3. The excerpt's words survive, yet the line's text is no longer what it was.
    editor().structure().performSplit(other.id, GraphemeText::count(otherWord) + 1);
    EXPECT_FALSE(suggestions->stateFor(other.id));
    // Without this wait the last check would pass simply because the answer had not come yet.
    ASSERT_TRUE(QuilletTest::waitOutLateAnswers(server, finishedBefore + 1));
    EXPECT_FALSE(suggestions->stateFor(other.id));
}

// Three lines are asked about together and must be coded together: all three rows or none, and a
// single undo for them.
TEST_F(SuggestionStateTest, aPassageIsAcceptedAsOneTransaction)
{
    const QList<QUuid> passage { line(4).id, line(5).id, line(6).id };
    editor().clickLine(passage[0], Qt::NoModifier);
    // The Shift click extends the selection from the first line to the third, which is the passage
    // the request then covers.
    editor().clickLine(passage[2], Qt::ShiftModifier);
    suggestions->requestPassageSuggestion();
    // A passage has one card, on its last line; the lines before it stay without a state.
    const auto card = settled(passage[2]);
    ASSERT_EQ(card->kind, Kind::suggested);
    EXPECT_FALSE(suggestions->stateFor(passage[0]));
    EXPECT_EQ(suggestions->contextText(passage[2]), QStringLiteral("For the passage of 3 lines ending here"));

    // A failure on the third row writes nothing at all, keeps the card and adds no undo step.
    const qsizetype stepsBefore = editor().undoManager().undoCount();
    // The condition makes inserts fail for the passage's last line alone. Both ids are put in
    // upper case, so the match does not depend on how the database writes its hex digits.
    failWrites("code_assignment", "INSERT",
               "instr(upper(NEW.segmentId), upper('" + passage[2].toString(QUuid::WithoutBraces).toUtf8() + "')) > 0");
    suggestions->recordDecision(passage[2], CodeAssignmentStatus::accepted);
    for (const QUuid &id : passage)
        EXPECT_TRUE(storedSuggestions(id).isEmpty());
    // The card must survive the failed write, as the same decision is made again below.
    EXPECT_EQ(suggestions->stateFor(passage[2]), card);
    EXPECT_EQ(editor().undoManager().undoCount(), stepsBefore);
    // The failed write is reported under Alert::read and not under the suggestion alert, which
    // belongs to failed requests.
    EXPECT_FALSE(alertMessage(Alert::read).isEmpty());
    stopFailing();

    suggestions->recordDecision(passage[2], CodeAssignmentStatus::accepted);
    // Still invalid for the first line, so comparison starts with the second. Equal times on all
    // three rows show that they were stamped as one decision.
    QDateTime stamp;
    for (const QUuid &id : passage) {
        const QList<CodeAssignment> stored = storedSuggestions(id);
        ASSERT_EQ(stored.size(), 1);
        EXPECT_EQ(stored.first().codeId, card->suggestion.codeId);
        if (stamp.isValid()) {
            EXPECT_EQ(stored.first().createdAt, stamp);
        }
        stamp = stored.first().createdAt;
    }
    // One undo must clear all three lines and bring back the passage's card with its context text.
    editor().performUndo();
    for (const QUuid &id : passage)
        EXPECT_TRUE(storedSuggestions(id).isEmpty());
    EXPECT_EQ(suggestions->stateFor(passage[2]), card);
    EXPECT_EQ(suggestions->contextText(passage[2]), QStringLiteral("For the passage of 3 lines ending here"));
}

// Every way the model or the server can let a request down ends in the alert or the note: never a stuck card.
TEST_F(SuggestionStateTest, unusableAnswersEndInTheAlertOrTheNote)
{
    struct Case
    {
        const char *name;
        TestHttpResponse response;
        // True where the request itself fails. False where an answer arrives in full but names no
        // usable code.
        bool alert; // else the no-suggestion note
    };
    // Valid JSON around a million characters of plain text: the outer answer can be read, but the
    // model's text inside it is not a choice.
    const QByteArray huge
        = QJsonDocument(QJsonObject { { "response", QString(1'000'000, QLatin1Char('x')) } }).toJson();
    const QList<Case> cases {
        { "server error", TestHttpResponse::json("{}", 500), true },
        { "not JSON at all", TestHttpResponse::json("<html>oops</html>"), false },
        { "connection dropped", TestHttpResponse::closeWithoutAnswer(), true },
        { "cut short", TestHttpResponse::cutShort(FakeOllamaServer::generateAnswer(choice(1, "x")).body, 10), true },
        { "model text not JSON", FakeOllamaServer::generateAnswer(QStringLiteral("I think Cost.")), false },
        { "code not in the codebook", FakeOllamaServer::generateAnswer(QStringLiteral("{\"code\": \"Weather\"}")),
          false },
        { "number outside the list", FakeOllamaServer::generateAnswer(choice(99, "x")), false },
        { "a megabyte of text", TestHttpResponse::json(huge), false },
    };
    // The id is copied, as it is used across all rounds while the editor may replace its lines.
    const QUuid target = line(1).id;
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        // Clears the alert of the round before, or a case that expects none would fail for the
        // wrong reason.
        editor().dismissAlert(Alert::suggestion);
        suggestions->requestSuggestion(target);
        ASSERT_EQ(settled(target)->kind, Kind::suggested) << "a first card to replace";
        // Changed only after the first card is there, so each case shows that a bad answer also
        // removes a good card.
        server.answerEveryGenerate(test.response);
        suggestions->requestSuggestion(target);
        const auto state = settled(target);
        if (test.alert) {
            EXPECT_FALSE(state);
            EXPECT_FALSE(alertMessage(Alert::suggestion).isEmpty());
        } else {
            ASSERT_TRUE(state);
            EXPECT_EQ(state->kind, Kind::noSuggestion);
            EXPECT_TRUE(alertMessage(Alert::suggestion).isEmpty());
        }
        // Puts the usable answer back, because the next round begins by asking for a card.
        server.answerEveryGenerate(choice(1, QStringLiteral("Talks about the price.")));
    }
}

// Two SuggestionState objects share one editor here: one finds models on the fake server, the
// other has an address where nothing answers.
TEST_F(SuggestionStateTest, theModelComesFromTheProbeAndNoServerSaysHowToStartIt)
{
    // The model expected below is the last of the three, so simply taking the first one installed
    // would fail.
    server.setInstalledModels(
        { QStringLiteral("llama3:8b"), QStringLiteral("qwen2.5:7b"), QStringLiteral("qwen2.5:3b") });
    suggestions->probeAIEnvironment();
    ASSERT_TRUE(QTest::qWaitFor([&] { return suggestions->aiProbeCompleted(); }, 5000));
    ASSERT_TRUE(suggestions->aiEnvironment());
    EXPECT_EQ(suggestions->requestModel(), QStringLiteral("qwen2.5:3b"));

    // A port nobody listens on: the probe finds nothing and a request names the server to start.
    QTcpServer closed;
    // Listening without a port number lets the system pick a free one. Closing the socket again
    // leaves an address on which connections are refused.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QUrl nowhere(QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort()));
    closed.close();
    SuggestionState *offline = makeSuggestions(editor(), nowhere);
    offline->probeAIEnvironment();
    ASSERT_TRUE(QTest::qWaitFor([&] { return offline->aiProbeCompleted(); }, 5000));
    EXPECT_FALSE(offline->aiEnvironment());
    offline->requestSuggestion(line(0).id);
    // The request ends with no state on the line, and the alert then has to contain the command
    // that starts the server.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !offline->stateFor(line(0).id); }, 5000));
    EXPECT_TRUE(alertMessage(Alert::suggestion).contains(QStringLiteral("ollama serve")));
}

// Replaces the sample recording with ten lines that have no codes, so the order and number of
// requests in a run can be worked out exactly.
class SuggestAllTest : public SuggestionStateTest
{
protected:
    // The base constructor has already made a SuggestionState for the first editor. Assigning
    // `state` destroys that editor together with it, so the pointer has to be set anew afterwards.
    SuggestAllTest()
    {
        QList<std::pair<QString, int>> lines;
        for (int index = 0; index < 10; ++index)
            lines.append({ QStringLiteral("Line number %1 of the talk.").arg(index), index % 2 });
        const QUuid id = addRecording(lines);
        state = openEditor(id);
        suggestions = makeSuggestions(editor(), server.baseUrl());
    }

    // One entry per batchChanged signal: the number of completed lines while the run goes on, or
    // -1 when it is no longer running.
    QList<int> progress;
    void recordProgress()
    {
        // With the suggestions object as context, the connection ends when that object is deleted.
        QObject::connect(suggestions, &SuggestionState::batchChanged, suggestions, [this] {
            progress.append(suggestions->batchState().running ? suggestions->batchState().completed : -1);
        });
    }
    bool idle() const { return !suggestions->batchState().running; }
};

// Two of the ten lines are excluded beforehand in different ways, then the run is checked by its
// progress, its prompts and the cards it leaves.
TEST_F(SuggestAllTest, asksEveryUncodedLineInOrderAndCounts)
{
    // Coded lines, lines with a card and lines hidden by the speaker filter: only the first two are left out.
    editor().clickLine(line(0).id, Qt::NoModifier);
    editor().coding().toggleCode(editor().codebook().first());
    suggestions->requestSuggestion(line(1).id);
    settled(line(1).id);
    editor().chooseSpeakerFilter(editor().segments().first().speakerId);
    ASSERT_EQ(suggestions->uncodedSegments().size(), 8);
    server.clearRequests();

    recordProgress();
    suggestions->runBatchSuggestions();
    EXPECT_EQ(suggestions->batchState(), (BatchSuggestState { true, 0, 8 }));
    EXPECT_TRUE(suggestions->batchHelpText().startsWith(QStringLiteral("Stop after the current segment")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return idle(); }, 20'000));
    // The eighth line's completion is seen as -1 and not as 8, because the run has stopped by the
    // time the signal for it arrives.
    EXPECT_EQ(progress, (QList<int> { 0, 1, 2, 3, 4, 5, 6, 7, -1 }));
    EXPECT_EQ(server.generateCount(), 8) << server.generatePrompts().join(QStringLiteral("\n")).toStdString();
    for (int index = 2; index < 10; ++index) {
        EXPECT_TRUE(server.generatePrompts().at(index - 2).contains(QStringLiteral("Line number %1 ").arg(index)));
        EXPECT_EQ(suggestions->stateFor(editor().segments().at(index).id)->kind, Kind::suggested);
    }
    EXPECT_TRUE(suggestions->uncodedSegments().isEmpty());
    EXPECT_EQ(suggestions->batchHelpText(),
              QStringLiteral("Every segment already has a code or a pending suggestion."));
    // With nothing left to ask, a new run must be over as soon as the call returns.
    suggestions->runBatchSuggestions();
    EXPECT_TRUE(idle());
}

// Fails the fourth of ten requests and checks that the run stops there, keeps the earlier cards
// and raises a single alert.
TEST_F(SuggestAllTest, theFirstFailureEndsTheRunWithOneAlert)
{
    // The counter sits behind a shared_ptr, so copies of the script count together and the lambda
    // can change it without being mutable.
    server.setGenerateScript([count = std::make_shared<int>(0)](const QString &, const QString &) {
        return ++*count == 4 ? TestHttpResponse::json("{}", 500)
                             : FakeOllamaServer::generateAnswer(choice(2, QStringLiteral("fits")));
    });
    // Counts the change signals during which a suggestion alert is present, so a second alert, or
    // the same one raised again, would give 2.
    int alerts = 0;
    QObject::connect(&editor(), &TranscriptEditorState::alertsChanged, suggestions,
                     [&] { alerts += editor().alert(Alert::suggestion).has_value() ? 1 : 0; });
    suggestions->runBatchSuggestions();
    ASSERT_TRUE(QTest::qWaitFor([&] { return idle(); }, 20'000));
    EXPECT_EQ(server.generateCount(), 4);
    for (int index = 0; index < 10; ++index) {
        const auto state = suggestions->stateFor(editor().segments().at(index).id);
        EXPECT_EQ(state.has_value(), index < 3) << index;
    }
    EXPECT_EQ(alerts, 1);
}

// Covers the two ways a run ends early: a cancel, which lets the open request finish, and leaving
// the recording, which does not.
TEST_F(SuggestAllTest, cancelLetsTheCurrentLineFinishAndLeavingAbortsTheRequest)
{
    TestHttpResponse slow = FakeOllamaServer::generateAnswer(choice(1, QStringLiteral("fits")));
    // At 300 ms an answer, the poll can catch the moment when exactly three lines are completed
    // and the fourth is still open.
    slow.delayMilliseconds = 300;
    server.answerEveryGenerate(slow);
    suggestions->runBatchSuggestions();
    ASSERT_TRUE(QTest::qWaitFor([&] { return suggestions->batchState().completed == 3; }, 10'000));
    suggestions->cancelBatch(); // line 4 is being asked
    ASSERT_TRUE(QTest::qWaitFor([&] { return idle(); }, 10'000));
    // Three completed lines and the one under way make four requests, and these four lines keep
    // their cards.
    EXPECT_EQ(server.generateCount(), 4);
    for (int index = 0; index < 10; ++index)
        EXPECT_EQ(suggestions->stateFor(editor().segments().at(index).id).has_value(), index < 4) << index;

    // Leaving the recording while a run waits on the server: the request is dropped and nothing more is asked.
    server.answerEveryGenerate(TestHttpResponse::hang());
    // Resets the count, so that 1 below means the first request of the new run. Six lines are
    // still uncoded at this point, so a run that carried on would have more to ask.
    server.clearRequests();
    suggestions->runBatchSuggestions();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.generateCount() == 1; }, 30'000));
    // Destroys the editor and with it the suggestions while the server is holding the request
    // open. `suggestions` must not be used from here on.
    state.reset();
    // Passes the current count without adding one, unlike the late-answer test above, because the
    // hanging request brings no answer to wait for.
    ASSERT_TRUE(QuilletTest::waitOutLateAnswers(server, server.http().finishedCount()));
    EXPECT_EQ(server.generateCount(), 1);
}
