#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <type_traits>
#include <utility>
#include <vector>

// A small JSON writer for the forms whose exact text matters (column JSON, user defaults, cache files).
// Output is compact UTF-8: no white space between tokens. Strings escape '"', '\\', the C0 controls and, unless
// told otherwise, '/' as "\/"; everything else is written as raw UTF-8. Numbers are written in the shortest text
// that reads back as the same double; a non-finite number cannot be written and throws ModelDataError.
//
// Members of an object are written in the order they are given, or sorted by key in code-point order when
// `sortedKeys` is set (the record layer's form).
class JsonWriter
{
public:
    struct Options
    {
        bool sortedKeys = false;
        bool escapeSlashes = true;
    };

    JsonWriter();
    explicit JsonWriter(Options options);

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // Names the next member of the current object.
    void key(const QString &name);

    void value(const QString &text);
    void value(const char *text) = delete;
    void value(double number);
    void value(qint64 number);
    // Any other integer type (int, qsizetype, …) without ambiguity between the overloads.
    template<typename Integer>
    requires(
        std::is_integral_v<
            Integer> && !std::is_same_v<Integer, bool> && !std::is_same_v<Integer, qint64>) void value(Integer number)
    {
        value(qint64(number));
    }
    void value(bool flag);
    void null();
    // Writes a Qt JSON value; its objects' members follow the writer's key order rule.
    void value(const QJsonValue &json);

    // The finished text. Only meaningful once every object and array has been closed.
    QByteArray toUtf8() const { return m_output; }

    static QByteArray write(const QJsonValue &json, Options options);
    static QByteArray escapedString(const QString &text, bool escapeSlashes = true);
    static QByteArray numberText(double number);

private:
    struct Frame
    {
        bool isObject = false;
        bool hasPendingKey = false;
        QString pendingKey;
        std::vector<std::pair<QString, QByteArray>> members;
        QByteArray arrayText;
        bool arrayHasElements = false;
    };

    void appendToken(const QByteArray &token);

    Options m_options;
    std::vector<Frame> m_frames;
    QByteArray m_output;
};
