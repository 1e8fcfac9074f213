#pragma once

#include <QString>
#include <QUrl>

// Where the researcher's local model server listens, and the model used when a probe names none.
namespace OllamaServer {

// http://127.0.0.1:11434: the loopback interface only, so no project text leaves the computer.
QUrl defaultBaseUrl();
// "127.0.0.1:11434", as the connection error names it.
QString hostAndPort();
// The model screens fall back on when they have no probe result or it prefers nothing.
QString fallbackModel();

// The base address with one path component appended, with exactly one slash between them.
QUrl endpointUrl(const QUrl &baseUrl, const QString &pathComponent);

} // namespace OllamaServer
