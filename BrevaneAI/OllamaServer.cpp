/*
 * Supplies the default address and model names as constants and joins endpoint paths onto a base
 * URL.
 */
#include "OllamaServer.h"

namespace OllamaServer {

QUrl defaultBaseUrl()
{
    return QUrl(QStringLiteral("http://127.0.0.1:11434"));
}

QString hostAndPort()
{
    return QStringLiteral("127.0.0.1:11434");
}

QString fallbackModel()
{
    return QStringLiteral("qwen2.5:3b");
}

QUrl endpointUrl(const QUrl &baseUrl, const QString &pathComponent)
{
    QUrl url = baseUrl;
    QString path = url.path();
    // A base path of "/x" or "/x/" gives "/x/api/tags"; an empty one gives "/api/tags".
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    url.setPath(path + pathComponent);
    return url;
}

} // namespace OllamaServer
