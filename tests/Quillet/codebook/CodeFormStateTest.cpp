/*
 * Exercises the state behind the create and edit form for a code without any widgets, against a
 * real project store and a fake Ollama server. A saving test adds codes through the fixture, hands
 * the sorted list to a form, changes fields, calls save() and then reads the row back from the
 * store, so the check does not rest on the form's own values. A drafting test first sets the
 * server's models or its answer, starts a probe or a draft, and runs the event loop until the
 * reply has been handled. Forms that leave the AI alone get an address without a server.
 */
#include "../LateAnswers.h"
#include "CodebookFixture.h"

#include <codebook/CodeFormState.h>
#include <codebook/CodeHierarchy.h>
#include <support/http/FakeOllamaServer.h>

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

using QuilletTest::CodebookFixture;
using QuilletTest::FakeOllamaServer;
using QuilletTest::TestHttpResponse;

// A loopback address, so a request sent to it stays on this machine.
const QUrl nobodyListens(QStringLiteral("http://127.0.0.1:9"));

QStringList names(const QList<Code> &codes)
{
    QStringList result;
    for (const Code &code : codes)
        result << code.name;
    return result;
}

class CodeFormStateTest : public CodebookFixture
{
protected:
    // Reads the store afresh at every call, so a form built later in a test sees the codes written
    // before it.
    QList<Code> allCodes() const { return CodeHierarchy::sortedByName(store().fetchAllCodes()); }
    // Dereferences the result unchecked, so the id must belong to a code that is still stored.
    Code stored(const QUuid &id) const { return *store().fetchCode(id); }
};

TEST_F(CodeFormStateTest, AnEditNeverOffersTheCodeOrAnythingBelowIt)
{
    const Code edited = addCode(QStringLiteral("Edited"));
    const Code child = addCode(QStringLiteral("child"), edited.id);
    // Hangs two levels below the edited code, so leaving out direct children alone would not be
    // enough to pass.
    addCode(QStringLiteral("Grandchild"), child.id);
    // The two twins differ in case alone. Expecting "twin" before "Twin" pins that the sort
    // ignores case and keeps the order of insertion on a tie.
    addCode(QStringLiteral("twin"));
    addCode(QStringLiteral("Twin"));
    addCode(QStringLiteral("apple"));

    const CodeFormState editing(session(), edited, allCodes(), nobodyListens);
    EXPECT_THAT(names(editing.eligibleParents()),
                testing::ElementsAre(QStringLiteral("apple"), QStringLiteral("twin"), QStringLiteral("Twin")));
    EXPECT_EQ(editing.title(), QStringLiteral("Edit Code"));

    const CodeFormState creating(session(), std::nullopt, allCodes(), nobodyListens);
    // With no code being edited nothing is left out: Edited, child, Grandchild, twin, Twin and
    // apple make 6.
    EXPECT_EQ(creating.eligibleParents().size(), 6);
    EXPECT_EQ(creating.title(), QStringLiteral("New Code"));
}

TEST_F(CodeFormStateTest, ANewCodeIsStoredTrimmedWithUpperCaseColourAndOneInstant)
{
    const Code parent = addCode(QStringLiteral("Parent"));
    CodeFormState form(session(), std::nullopt, allCodes(), nobodyListens, parent.id);
    QSignalSpy saved(&form, &CodeFormState::saved);

    // Blanks and a line break trim to an empty name, so save() has to refuse by itself, even when
    // a caller skips canSave(). The store then still holds the parent alone.
    form.setName(QStringLiteral(" \n "));
    EXPECT_FALSE(form.canSave());
    EXPECT_FALSE(form.save());
    EXPECT_EQ(store().fetchAllCodes().size(), 1);

    form.setName(QStringLiteral("  Night shifts\n"));
    // Unlike the name, the definition is stored as typed, with its leading and trailing line
    // breaks.
    form.setDefinition(QStringLiteral("\nWhen staff talk about nights.\n\n"));
    // QColor::name() would give "#abcdef" in lower case, so digits above 9 are needed to see the
    // conversion to upper case.
    form.setColor(QColor(0xab, 0xcd, 0xef));
    EXPECT_EQ(form.parentId(), parent.id);
    ASSERT_TRUE(form.save());
    ASSERT_EQ(saved.count(), 1);

    // The form makes the new id itself, so the code carried by the signal is how the test finds
    // the row.
    const Code code = stored(saved.at(0).at(0).value<Code>().id);
    EXPECT_EQ(code.name, QStringLiteral("Night shifts"));
    EXPECT_EQ(code.definition, QStringLiteral("\nWhen staff talk about nights.\n\n"));
    EXPECT_EQ(code.colorHex, QStringLiteral("#ABCDEF"));
    EXPECT_EQ(code.parentId, parent.id);
    // Equality holds when one clock reading fills both fields; two readings could differ by a
    // millisecond.
    EXPECT_EQ(code.createdAt, code.updatedAt);
    // addCode gives its codes random project ids, so a match here would mean the new code had
    // copied its parent's.
    EXPECT_NE(code.projectId, parent.projectId);
}

TEST_F(CodeFormStateTest, AnEditRewritesTheColourAndTouchesTheParentOnlyWhenItChanged)
{
    const Code parent = addCode(QStringLiteral("Parent"));
    const Code edited = addCode(QStringLiteral("Edited"), parent.id, QStringLiteral("#abcdef"));
    const Code broken = addCode(QStringLiteral("Broken"), std::nullopt, QStringLiteral("teal"));
    int writes = 0;
    // The counter is a local captured by reference while the session belongs to the fixture, so
    // the connection is cut before the test body returns.
    const QMetaObject::Connection counting = QObject::connect(
        &session(), &ProjectSession::changed, [&](const ProjectChanges &changes) { writes += changes.writeCount(); });

    CodeFormState keep(session(), edited, allCodes(), nobodyListens);
    ASSERT_TRUE(keep.save());
    // The count is read after settling, once the write has been announced.
    QuilletTest::settle(session());
    EXPECT_EQ(writes, 1); // updateCode alone
    const Code kept = stored(edited.id);
    EXPECT_EQ(kept.colorHex, QStringLiteral("#ABCDEF"));
    EXPECT_EQ(kept.parentId, parent.id);
    EXPECT_EQ(kept.createdAt, edited.createdAt);
    EXPECT_EQ(kept.projectId, edited.projectId);
    // Not strictly greater: both writes may fall within the same tick of the clock.
    EXPECT_GE(kept.updatedAt, edited.updatedAt);

    writes = 0;
    // Starts from the row as read back, so the parent is the one difference from what is stored.
    CodeFormState move(session(), kept, allCodes(), nobodyListens);
    move.setParentId(std::nullopt);
    ASSERT_TRUE(move.save());
    QuilletTest::settle(session());
    EXPECT_EQ(writes, 2); // setCodeParent, then updateCode
    QObject::disconnect(counting);
    EXPECT_EQ(stored(edited.id).parentId, std::nullopt);

    // An unreadable colour opens as the neutral grey and is stored as it.
    CodeFormState grey(session(), broken, allCodes(), nobodyListens);
    // No field was touched, so the grey in the store can come just from how the form read "teal".
    ASSERT_TRUE(grey.save());
    EXPECT_EQ(stored(broken.id).colorHex, QStringLiteral("#808080"));
}

TEST_F(CodeFormStateTest, AnUnknownParentStaysUnknownUntilThePickAndAFailedSaveKeepsTheForm)
{
    const QUuid missingParent = QUuid::createUuid();
    // The parent id belongs to no stored code, so the form cannot list it and must carry it
    // through a save unchanged instead of writing "no parent".
    const Code orphan = addCode(QStringLiteral("Orphan"), missingParent);
    const Code other = addCode(QStringLiteral("Other"));

    CodeFormState form(session(), orphan, allCodes(), nobodyListens);
    EXPECT_FALSE(form.isParentListed());
    form.setName(QStringLiteral("Orphan, renamed"));
    ASSERT_TRUE(form.save());
    EXPECT_EQ(stored(orphan.id).parentId, missingParent);

    // The chosen parent went away before Save: the store refuses, nothing is saved, the fields stay.
    CodeFormState again(session(), stored(orphan.id), allCodes(), nobodyListens);
    QSignalSpy saved(&again, &CodeFormState::saved);
    again.setParentId(other.id);
    again.setName(QStringLiteral("Third name"));
    // Deleted after the form took it as the parent, so the form still holds an id that the store
    // will refuse.
    session().deleteCode(other.id);
    EXPECT_FALSE(again.save());
    ASSERT_TRUE(again.saveError());
    EXPECT_FALSE(again.saveError()->message.isEmpty());
    EXPECT_EQ(saved.count(), 0);
    EXPECT_EQ(again.name(), QStringLiteral("Third name"));
    // The parent is written before the name, so a refused parent must also keep "Third name" out
    // of the store.
    EXPECT_EQ(stored(orphan.id).name, QStringLiteral("Orphan, renamed"));
}

TEST_F(CodeFormStateTest, DraftHelpFollowsTheServerAndTheName)
{
    FakeOllamaServer server;
    CodeFormState form(session(), std::nullopt, {}, server.baseUrl());
    const QString needs = QStringLiteral(
        "Needs local AI \u2014 open a transcript and click \u201CSet Up Local AI\u201D to get started.");

    struct Case
    {
        QStringList models;
        QString name;
        bool canDraft;
        QString help;
    };
    // The first row has a name but no model, the second a model but a blank name: a missing model
    // is reported first, and a blank name blocks drafting even with a model.
    const QList<Case> cases {
        { {}, QStringLiteral("Trust"), false, needs },
        { { QStringLiteral("qwen2.5:3b") },
          QStringLiteral("  \n"),
          false,
          QStringLiteral("Enter a code name first, then the local AI can draft a definition.") },
        { { QStringLiteral("qwen2.5:3b") },
          QStringLiteral("Trust"),
          true,
          QStringLiteral("Let the local AI draft a definition from the code name. You can edit or replace it.") },
    };
    for (const Case &row : cases) {
        server.setInstalledModels(row.models);
        // Created before probe(), so the signal cannot slip by before the wait begins.
        QSignalSpy probed(&form, &CodeFormState::aiChanged);
        form.probe();
        ASSERT_TRUE(probed.wait(5000));
        form.setName(row.name);
        EXPECT_EQ(form.canDraft(), row.canDraft) << row.name.toStdString();
        EXPECT_EQ(form.draftHelp(), row.help);
    }
}

TEST_F(CodeFormStateTest, ADraftReplacesTheDefinitionOrLeavesANote)
{
    FakeOllamaServer server;
    server.setInstalledModels({ QStringLiteral("qwen2.5:1.5b") });
    CodeFormState form(session(), std::nullopt, {}, server.baseUrl());
    // Handing over the environment directly makes drafting possible without a probe.
    form.setAiEnvironment(OllamaEnvironment({ QStringLiteral("qwen2.5:1.5b") }));
    form.setName(QStringLiteral(" Trust "));
    form.setDefinition(QStringLiteral("typed before"));

    // The two checks after draftDefinition() run before the event loop turns, so the form must
    // mark itself as drafting within the call and block a second draft at once.
    const auto draftWith = [&](const TestHttpResponse &answer) {
        server.answerEveryGenerate(answer);
        form.draftDefinition();
        EXPECT_TRUE(form.isDrafting());
        EXPECT_FALSE(form.canDraft());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !form.isDrafting(); }, 10000));
    };

    // The spaces inside the JSON value show that a drafted definition is trimmed, although a typed
    // one is not.
    draftWith(FakeOllamaServer::generateAnswer(QStringLiteral("{\"definition\": \"  Reliance on others.  \"}")));
    EXPECT_EQ(form.definition(), QStringLiteral("Reliance on others."));
    EXPECT_FALSE(form.draftNote());
    EXPECT_EQ(server.requestBodies(QStringLiteral("/api/generate")).last().value(QStringLiteral("model")).toString(),
              QStringLiteral("qwen2.5:1.5b"));
    EXPECT_THAT(server.generatePrompts().last().toStdString(), testing::HasSubstr("Trust"));

    // Valid JSON without the expected key counts as no answer: the earlier definition stays and a
    // note explains why.
    draftWith(FakeOllamaServer::generateAnswer(QStringLiteral("{\"other\": 1}")));
    EXPECT_EQ(form.definition(), QStringLiteral("Reliance on others."));
    EXPECT_EQ(form.draftNote(),
              QStringLiteral("The local AI didn\u2019t return a definition \u2014 try again, or write one yourself."));

    draftWith(TestHttpResponse::json("{}", 500));
    EXPECT_EQ(form.draftNote(),
              QStringLiteral("Couldn\u2019t draft a definition: Ollama returned an unexpected "
                             "response: HTTP status 500"));
    // The note stays while the researcher types.
    form.setDefinition(QStringLiteral("my own words"));
    EXPECT_TRUE(form.draftNote());
}

TEST_F(CodeFormStateTest, AReplyForAClosedFormIsDropped)
{
    FakeOllamaServer server;
    TestHttpResponse slow = FakeOllamaServer::generateAnswer(QStringLiteral("{\"definition\": \"Late\"}"));
    // Holds the reply back long enough for the form to be destroyed while the request is still
    // open.
    slow.delayMilliseconds = 300;
    server.answerEveryGenerate(slow);
    auto form = std::make_unique<CodeFormState>(session(), std::nullopt, QList<Code> {}, server.baseUrl());
    form->setAiEnvironment(OllamaEnvironment({ QStringLiteral("qwen2.5:3b") }));
    form->setName(QStringLiteral("Trust"));
    form->draftDefinition();
    // The request must have reached the server before the form goes; otherwise there might be no
    // late reply to drop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.generateCount() == 1; }, 30'000));
    form.reset();
    // Keeps the event loop running past the delayed reply, so a handler still tied to the
    // destroyed form would run here.
    ASSERT_TRUE(QuilletTest::waitOutLateAnswers(server, 1));
    EXPECT_TRUE(store().fetchAllCodes().isEmpty());
}

} // namespace
