/*
 * Checks how a theme discovery provider turns transcript texts into a prompt for an Ollama server,
 * and the server's answer into theme candidates. The first four tests call the static steps alone:
 * sampling the texts, building the prompt and resolving the answer. The later ones run
 * discoverThemes against a fake server, whose recorded prompts and request counts show what was
 * sent. They keep three outcomes apart: an unusable answer yields an empty list, a failed request
 * yields an error, and a cancellation yields neither.
 */
#include "AiTestSupport.h"

#include <BrevaneAI/OllamaThemeDiscoveryProvider.h>

#include <support/http/FakeOllamaServer.h>

#include <gmock/gmock.h>

using QuilletTest::FakeOllamaServer;
using QuilletTest::TestHttpResponse;

namespace {

Code namedCode(const QString &name)
{
    Code code;
    code.id = QUuid::createUuid();
    code.name = name;
    return code;
}

// Each text carries its own index, so a sampled list shows directly which positions were picked.
QStringList numberedTexts(int count)
{
    QStringList texts;
    for (int i = 0; i < count; ++i)
        texts.append(QStringLiteral("text %1").arg(i));
    return texts;
}

// The short time-out keeps a hanging answer from holding up the run. A case that must end by
// cancellation builds its provider without this helper.
OllamaThemeDiscoveryProvider providerFor(const QUrl &baseUrl)
{
    return OllamaThemeDiscoveryProvider(QStringLiteral("qwen2.5:3b"), baseUrl).withRequestTimeout(AiTest::shortTimeout);
}

TEST(OllamaThemeDiscoveryProviderTest, samplesAnEvenSpreadOfNonBlankTexts)
{
    EXPECT_EQ(OllamaThemeDiscoveryProvider::sampleSegments(numberedTexts(40)), numberedTexts(40));
    // With 41 texts the step is 41 / 40 = 1.025, and the last pick is 39 * 1.025 = 39.975 rounded
    // down, so text 40 is the one left out.
    EXPECT_EQ(OllamaThemeDiscoveryProvider::sampleSegments(numberedTexts(41)), numberedTexts(40));

    // The step is 100 / 40 = 2.5 and positions are rounded down: 0, 2.5, 5, 7.5 and 10 give 0, 2,
    // 5, 7 and 10, and the last, 39 * 2.5 = 97.5, gives 97.
    const QStringList sample = OllamaThemeDiscoveryProvider::sampleSegments(numberedTexts(100));
    ASSERT_EQ(sample.size(), 40);
    EXPECT_THAT(sample.mid(0, 5),
                testing::ElementsAre(QStringLiteral("text 0"), QStringLiteral("text 2"), QStringLiteral("text 5"),
                                     QStringLiteral("text 7"), QStringLiteral("text 10")));
    EXPECT_EQ(sample.last(), QStringLiteral("text 97"));

    // Blank texts take neither a number nor a sampling position; inner line breaks stay.
    EXPECT_EQ(OllamaThemeDiscoveryProvider::sampleSegments(
                  { QStringLiteral("  "), QStringLiteral("\n one\ntwo \n"), QString(), QStringLiteral("three") }),
              QStringList({ QStringLiteral("one\ntwo"), QStringLiteral("three") }));

    // A text of 240 characters is the longest kept whole. Beyond that the first 240 stay and an
    // ellipsis follows, so a cut text is 241 characters long.
    const QString exact(240, QLatin1Char('a'));
    EXPECT_EQ(OllamaThemeDiscoveryProvider::sampleSegments({ exact }), QStringList { exact });
    EXPECT_EQ(OllamaThemeDiscoveryProvider::sampleSegments({ exact + QStringLiteral("b") }),
              QStringList { exact + QStringLiteral("\u2026") });
    // Characters, not code units: 240 flags cut after the 240th flag, never inside one.
    const QString flag = QStringLiteral("\U0001F1E9\U0001F1EA");
    // One flag is two code points and four UTF-16 units, so the kept part is 960 QChars long.
    // Counting by QString::size() would cut after 60 flags.
    EXPECT_EQ(OllamaThemeDiscoveryProvider::sampleSegments({ flag.repeated(241) }),
              QStringList { flag.repeated(240) + QStringLiteral("\u2026") });
}

TEST(OllamaThemeDiscoveryProviderTest, promptListsCodesAndNumberedExcerpts)
{
    // The whole text is compared, so a change of wording in buildPrompt has to be made here too.
    // Quotes inside an excerpt go in unescaped.
    const QString expected = QStringLiteral(
        "You are assisting inductive qualitative analysis. Below are numbered excerpts from an interview transcript, "
        "and a list of codes the researcher already has.\n\n"
        "Your task: propose up to 6 NEW recurring themes present in the excerpts. Do NOT repeat or trivially "
        "rephrase any existing code. Each theme needs a short name (2-5 words), a one-to-two sentence definition a "
        "researcher could apply consistently, and one short quote from the excerpts that illustrates it.\n\n"
        "Existing codes (do not duplicate):\n- Trust\n- Cost\n\n"
        "Transcript excerpts:\n1. first \"quoted\"\n2. second\n\n"
        "Respond with ONLY a JSON object of this exact shape, no other text:\n"
        "{\"themes\": [{\"name\": \"<short name>\", \"definition\": \"<1-2 sentences>\", \"quote\": \"<short "
        "supporting quote>\"}]}");
    EXPECT_EQ(OllamaThemeDiscoveryProvider::buildPrompt(
                  { QStringLiteral("first \"quoted\""), QStringLiteral("second") },
                  { namedCode(QStringLiteral("Trust")), namedCode(QStringLiteral("Cost")) }, 6),
              expected);
    EXPECT_TRUE(OllamaThemeDiscoveryProvider::buildPrompt({ QStringLiteral("x") }, {}, 6)
                    .contains(QStringLiteral("(do not duplicate):\n(none yet)\n\n")));
}

TEST(OllamaThemeDiscoveryProviderTest, keepsNewNamedDefinedThemesUpToTheLimit)
{
    // The double space in the second name means that white space has to be collapsed on the code's
    // side as well, or "work life" would pass as new.
    const QList<Code> codes = { namedCode(QStringLiteral("Trust")), namedCode(QStringLiteral("Work  life")) };
    // The first two names repeat codes, the fourth repeats the kept "Money worries", and the fifth
    // has a blank definition. These are skipped without using up a place, so the limit of 3 is
    // filled by the third, sixth and seventh entries, and "Fourth" is cut off.
    const QString answer = QStringLiteral(R"({"themes": [
        {"name": " \"TRUST\" ", "definition": "Same as a code."},
        {"name": "work life", "definition": "Same after collapsing."},
        {"name": " Money worries ", "definition": " Talk of bills. ", "quote": " I couldn't pay "},
        {"name": "money  WORRIES", "definition": "A repeat of a kept theme."},
        {"name": "Blank definition", "definition": "  "},
        {"name": "No quote", "definition": "Kept.", "quote": null},
        {"name": "Third", "definition": "d"},
        {"name": "Fourth", "definition": "d"}
    ], "note": "ignored"})");

    const QList<ThemeCandidate> themes = OllamaThemeDiscoveryProvider::resolveCandidates(answer, codes, 3);

    ASSERT_EQ(themes.size(), 3);
    EXPECT_EQ(themes[0].name, QStringLiteral("Money worries"));
    EXPECT_EQ(themes[0].definition, QStringLiteral("Talk of bills."));
    EXPECT_EQ(themes[0].supportingQuote, QStringLiteral("I couldn't pay"));
    EXPECT_EQ(themes[1].name, QStringLiteral("No quote"));
    // A null quote becomes an empty string and the theme stays, whereas a number in its place
    // voids the answer, as the next test shows.
    EXPECT_EQ(themes[1].supportingQuote, QString());
    EXPECT_EQ(themes[2].name, QStringLiteral("Third"));
    EXPECT_NE(themes[0].id, themes[1].id);
}

TEST(OllamaThemeDiscoveryProviderTest, anAnswerOfTheWrongShapeGivesNoThemes)
{
    // Decoding is all or nothing: in the second row the well-formed "Good" is lost along with its
    // neighbour that has no name. A blank definition is milder and drops just its own theme.
    const char *rows[] = {
        R"({"ideas": []})",
        R"({"themes": [{"name": "Good", "definition": "d"}, {"definition": "no name"}]})",
        R"({"themes": [{"name": "Good", "definition": "d", "quote": 3}]})",
        R"({"themes": {"name": "Good", "definition": "d"}})",
        "not json",
    };
    for (const char *row : rows)
        EXPECT_TRUE(OllamaThemeDiscoveryProvider::resolveCandidates(QString::fromUtf8(row), {}, 6).isEmpty()) << row;
}

TEST(OllamaThemeDiscoveryProviderTest, discoversThemesThroughTheServer)
{
    FakeOllamaServer server;
    server.answerEveryGenerate(QStringLiteral(R"({"themes": [{"name": "Money worries", "definition": "Bills."}]})"));

    const auto themes = AiTest::resultOf(
        providerFor(server.baseUrl()).discoverThemes({ QStringLiteral(" one "), QStringLiteral("two") }, {}, 6));

    ASSERT_EQ(themes.size(), 1);
    EXPECT_EQ(themes.first().name, QStringLiteral("Money worries"));
    // The expected prompt holds "one" without its spaces, so discoverThemes has to trim the texts
    // before it builds the prompt.
    EXPECT_EQ(server.generatePrompts(),
              QStringList {
                  OllamaThemeDiscoveryProvider::buildPrompt({ QStringLiteral("one"), QStringLiteral("two") }, {}, 6) });
}

TEST(OllamaThemeDiscoveryProviderTest, aMalformedEnvelopeGivesNoThemes)
{
    for (const QByteArray &envelope : { QByteArray("<html>"), QByteArray(R"({"response":null})") }) {
        FakeOllamaServer server;
        server.answerEveryGenerate(TestHttpResponse::json(envelope));
        EXPECT_TRUE(
            AiTest::resultOf(providerFor(server.baseUrl()).discoverThemes({ QStringLiteral("x") }, {}, 6)).isEmpty())
            << envelope.toStdString();
    }
}

TEST(OllamaThemeDiscoveryProviderTest, blankTextsAskNothing)
{
    FakeOllamaServer server;
    EXPECT_TRUE(
        AiTest::resultOf(providerFor(server.baseUrl()).discoverThemes({ QStringLiteral(" \n"), QString() }, {}, 6))
            .isEmpty());
    EXPECT_EQ(server.requests().size(), 0);
}

TEST(OllamaThemeDiscoveryProviderTest, failuresAndCancellation)
{
    FakeOllamaServer server;
    server.answerEveryGenerate(TestHttpResponse::json(R"({"error":"model 'qwen2.5:3b' not found"})", 404));
    EXPECT_EQ(AiTest::errorOf(providerFor(server.baseUrl()).discoverThemes({ QStringLiteral("x") }, {}, 6)),
              OllamaCodeSuggestionError::invalidResponse(QStringLiteral("HTTP status 404")));

    server.answerEveryGenerate(TestHttpResponse::hang());
    EXPECT_EQ(AiTest::errorOf(providerFor(server.baseUrl()).discoverThemes({ QStringLiteral("x") }, {}, 6)),
              OllamaCodeSuggestionError::timedOut());

    // Built without the short time-out, which could end the request first and turn the
    // cancellation into a timedOut error. The hanging answer set above still applies.
    auto cancelled = OllamaThemeDiscoveryProvider(QStringLiteral("qwen2.5:3b"), server.baseUrl())
                         .discoverThemes({ QStringLiteral("x") }, {}, 6);
    // The count runs on from the two requests above, so the third is this one. Waiting for it
    // makes sure that a request in flight is cancelled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.generateCount() == 3; }, 5000));
    cancelled.cancel();
    ASSERT_TRUE(AiTest::settle(cancelled, 5000));
    EXPECT_EQ(AiTest::errorOf(cancelled), std::nullopt);

    EXPECT_EQ(AiTest::errorOf(providerFor(AiTest::closedPortUrl()).discoverThemes({ QStringLiteral("x") }, {}, 6)),
              OllamaCodeSuggestionError::ollamaNotRunning());
}

} // namespace
