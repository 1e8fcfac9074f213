/*
 * Answers the model-listing, generation and embedding routes of a TestHttpServer from one shared
 * State, which the setters change while the server thread reads it. For generation and embeddings,
 * a route copies the current script under the mutex, releases the mutex, then runs the script with
 * the model and prompt taken from the JSON body. The request log stays in m_server, and the
 * counts, prompts and bodies are worked out from it on demand.
 */
#include "FakeOllamaServer.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QMutexLocker>

namespace QuilletTest {

struct FakeOllamaServer::State
{
    // Guards the members below, which tests set from their own thread while the server thread
    // reads them.
    mutable QMutex mutex;
    TestHttpResponse tags = TestHttpResponse::json(R"({"models":[]})");
    Script generate;
    Script embedding;
    QHash<QString, QList<double>> embeddings;
};

namespace {

QJsonObject bodyObject(const TestHttpRequest &request)
{
    // A body that is not a JSON object decodes to an empty one, so the script then gets an empty
    // model and prompt.
    return QJsonDocument::fromJson(request.body).object();
}

TestHttpResponse answerRequest(const TestHttpRequest &request, const FakeOllamaServer::Script &script)
{
    const QJsonObject body = bodyObject(request);
    return script(body.value(QLatin1String("model")).toString(), body.value(QLatin1String("prompt")).toString());
}

} // namespace

FakeOllamaServer::FakeOllamaServer()
    : m_state(std::make_shared<State>())
{
    std::shared_ptr<State> state = m_state;
    state->generate = [](const QString &, const QString &) { return generateAnswer(QStringLiteral("{}")); };
    // The state holds this script, so the script must not hold the state: the cycle would never be freed.
    state->embedding = [weakState = std::weak_ptr<State>(state)](const QString &, const QString &prompt) {
        // The route that runs this script holds a strong reference to the state, so the lock
        // succeeds while a request is being answered.
        const std::shared_ptr<State> owner = weakState.lock();
        QMutexLocker locker(&owner->mutex);
        const auto found = owner->embeddings.constFind(prompt);
        return embeddingAnswer(found != owner->embeddings.cend() ? *found : derivedEmbedding(prompt));
    };

    m_server.route("GET", QStringLiteral("/api/tags"), [state](const TestHttpRequest &) {
        QMutexLocker locker(&state->mutex);
        return state->tags;
    });
    m_server.route("POST", QStringLiteral("/api/generate"), [state](const TestHttpRequest &request) {
        Script script;
        {
            QMutexLocker locker(&state->mutex);
            script = state->generate;
        }
        return answerRequest(request, script);
    });
    m_server.route("POST", QStringLiteral("/api/embeddings"), [state](const TestHttpRequest &request) {
        Script script;
        {
            // Only the copy happens under the lock. The default script locks the same mutex
            // itself, and QMutex is not recursive, so running it in here would deadlock.
            QMutexLocker locker(&state->mutex);
            script = state->embedding;
        }
        return answerRequest(request, script);
    });
}

// Members are destroyed in reverse order, so m_server stops its thread before m_state is released.
FakeOllamaServer::~FakeOllamaServer() = default;

QUrl FakeOllamaServer::baseUrl() const
{
    return m_server.baseUrl();
}

// Builds the whole list anew and stores it as the tags response, so it replaces earlier names as
// well as a response given to setTagsResponse.
void FakeOllamaServer::setInstalledModels(const QStringList &names)
{
    QJsonArray models;
    for (const QString &name : names)
        models.append(QJsonObject { { QStringLiteral("name"), name }, { QStringLiteral("size"), 1934 } });
    setTagsResponse(TestHttpResponse::json(
        QJsonDocument(QJsonObject { { QStringLiteral("models"), models } }).toJson(QJsonDocument::Compact)));
}

void FakeOllamaServer::setTagsResponse(const TestHttpResponse &response)
{
    QMutexLocker locker(&m_state->mutex);
    m_state->tags = response;
}

void FakeOllamaServer::answerEveryGenerate(const QString &responseText)
{
    answerEveryGenerate(generateAnswer(responseText));
}

// Sends the response as it stands, without the envelope the text overload adds, so a test can also
// script an error status or a hang.
void FakeOllamaServer::answerEveryGenerate(const TestHttpResponse &response)
{
    setGenerateScript([response](const QString &, const QString &) { return response; });
}

void FakeOllamaServer::setGenerateScript(Script script)
{
    QMutexLocker locker(&m_state->mutex);
    m_state->generate = std::move(script);
}

// Read by the default embedding script alone: once setEmbeddingScript or answerEveryEmbedding has
// replaced that script, vectors set here have no effect. The text must match the prompt exactly,
// and setting it again overwrites its vector.
void FakeOllamaServer::setEmbedding(const QString &text, const QList<double> &vector)
{
    QMutexLocker locker(&m_state->mutex);
    m_state->embeddings.insert(text, vector);
}

void FakeOllamaServer::answerEveryEmbedding(const TestHttpResponse &response)
{
    setEmbeddingScript([response](const QString &, const QString &) { return response; });
}

void FakeOllamaServer::setEmbeddingScript(Script script)
{
    QMutexLocker locker(&m_state->mutex);
    m_state->embedding = std::move(script);
}

TestHttpResponse FakeOllamaServer::generateAnswer(const QString &responseText)
{
    const QJsonObject envelope {
        { QStringLiteral("model"), QStringLiteral("qwen2.5:3b") },
        { QStringLiteral("created_at"), QStringLiteral("2026-01-01T00:00:00Z") },
        { QStringLiteral("response"), responseText },
        { QStringLiteral("done"), true },
        { QStringLiteral("total_duration"), 1200 },
    };
    return TestHttpResponse::json(QJsonDocument(envelope).toJson(QJsonDocument::Compact));
}

TestHttpResponse FakeOllamaServer::embeddingAnswer(const QList<double> &vector)
{
    QJsonArray values;
    for (double value : vector)
        values.append(value);
    return TestHttpResponse::json(
        QJsonDocument(QJsonObject { { QStringLiteral("embedding"), values } }).toJson(QJsonDocument::Compact));
}

// Counts letters in slots 1 to 7 by character code modulo 7, ignoring case, order and non-letters.
// For "Ab", 'a' (97) gives 6 and lands in slot 7, 'b' (98) gives 0 and lands in slot 1, so the
// result is 1, 1, 0, 0, 0, 0, 0, 1. Different letters can share a slot, as 'a' and 'h' do.
QList<double> FakeOllamaServer::derivedEmbedding(const QString &text)
{
    QList<double> vector(8, 0.0);
    vector[0] = 1.0; // never all zero, so every text has a direction
    for (const QChar character : text.toLower()) {
        if (character.isLetter())
            vector[1 + character.unicode() % 7] += 1.0;
    }
    return vector;
}

QList<TestHttpRequest> FakeOllamaServer::requests() const
{
    return m_server.requests();
}

// Counts by path alone, so a request with another method, which gets a 404, is included.
int FakeOllamaServer::generateCount() const
{
    return m_server.requestCount(QStringLiteral("/api/generate"));
}

int FakeOllamaServer::embeddingCount() const
{
    return m_server.requestCount(QStringLiteral("/api/embeddings"));
}

int FakeOllamaServer::tagsCount() const
{
    return m_server.requestCount(QStringLiteral("/api/tags"));
}

QList<QJsonObject> FakeOllamaServer::requestBodies(const QString &path) const
{
    QList<QJsonObject> bodies;
    // Works on a snapshot of the log. An undecodable body still adds an empty object, so the list
    // keeps one entry for each request to the path.
    for (const TestHttpRequest &request : m_server.requests()) {
        if (request.path == path)
            bodies.append(bodyObject(request));
    }
    return bodies;
}

QStringList FakeOllamaServer::generatePrompts() const
{
    QStringList prompts;
    for (const QJsonObject &body : requestBodies(QStringLiteral("/api/generate")))
        prompts.append(body.value(QLatin1String("prompt")).toString());
    return prompts;
}

QStringList FakeOllamaServer::embeddedTexts() const
{
    QStringList texts;
    for (const QJsonObject &body : requestBodies(QStringLiteral("/api/embeddings")))
        texts.append(body.value(QLatin1String("prompt")).toString());
    return texts;
}

// Sets the counts, prompts and bodies back to nothing, while scripts, vectors and the tags
// response stay.
void FakeOllamaServer::clearRequests()
{
    m_server.clearRequests();
}

} // namespace QuilletTest
