#include "FileReplacement.h"

#include <QSaveFile>

std::optional<QString> replaceFileContents(const QString &path, const QByteArray &contents)
{
    QSaveFile file(path);
    // Unbuffered, and written until every byte is down: on a full disk a buffered write fails only inside
    // commit(), which then puts a short file in place and reports success, and a short write reports no error
    // at all. Writing the rest again makes the system say why it stopped; cancelling keeps the previous file.
    const auto failure = [&file] {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    };
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return failure();
    for (qint64 written = 0; written < contents.size();) {
        const qint64 step = file.write(contents.constData() + written, contents.size() - written);
        if (step <= 0)
            return failure();
        written += step;
    }
    if (!file.commit())
        return failure();
    return std::nullopt;
}
