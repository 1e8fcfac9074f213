#include <BrevaneAI/OllamaExchange.h>
#include <BrevaneAI/OllamaServer.h>

#include <support/http/FakeOllamaServer.h>

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QTest>

#include <chrono>

// Started by OllamaExchangeTest: a request the server holds is cancelled and the application object goes at
// once, as when Quillet quits during a model request. Exits with 0 when the requests' manager went while the
// application still delivered events, 1 when it went after, 2 when the request never reached the server. Under
// the sanitizers a leak fails the exit too.
int main(int argc, char **argv)
{
    bool managerWentWhileEventsWereDelivered = false;
    {
        QCoreApplication application(argc, argv);
        QuilletTest::FakeOllamaServer server;
        server.answerEveryGenerate(QuilletTest::TestHttpResponse::hang());
        OllamaExchange *exchange
            = OllamaExchange::post(OllamaServer::endpointUrl(server.baseUrl(), QStringLiteral("api/generate")), "{}",
                                   std::chrono::minutes(1), [](const OllamaExchange::Outcome &) {});
        auto *manager = application.findChild<QNetworkAccessManager *>();
        if (!manager || !QTest::qWaitFor([&] { return server.generateCount() == 1; }, 30'000))
            return 2;
        // The application object stops delivering events, and reports no instance, from the start of its
        // destructor; only its post routines run before that.
        QObject::connect(manager, &QObject::destroyed,
                         [&] { managerWentWhileEventsWereDelivered = QCoreApplication::instance() != nullptr; });
        exchange->cancel();
    }
    return managerWentWhileEventsWereDelivered ? 0 : 1;
}
