/*
 * Builds JSON text from the inside out on a stack of frames. The begin calls push a frame, each
 * value becomes one token, and appendToken puts that token into the innermost frame. Closing a
 * frame turns its contents into a single token for the frame around it or, when none is left, into
 * the output. Begin and end calls must pair up, and inside an object a key must come before each
 * value; assertions check this in debug builds.
 */
#include "JsonWriter.h"

#include "ModelDataError.h"
#include "TextService.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

bool precedesInCodePointOrder(const QString &left, const QString &right)
{
    // Not QString's own order: UTF-16 units put characters above U+FFFF before U+E000–U+FFFF.
    return TextService::codePointCompare(left, right) < 0;
}

} // namespace

JsonWriter::JsonWriter()
    : JsonWriter(Options {})
{ }

JsonWriter::JsonWriter(Options options)
    : m_options(options)
{ }

void JsonWriter::beginObject()
{
    Frame frame;
    frame.isObject = true;
    // The outer object's pending key waits in its own frame, so keys written inside this object
    // cannot overwrite it.
    m_frames.push_back(std::move(frame));
}

void JsonWriter::endObject()
{
    Q_ASSERT(!m_frames.empty() && m_frames.back().isObject);
    Frame frame = std::move(m_frames.back());
    // The frame has to leave the stack before appendToken runs, because the finished object
    // belongs to the frame around it.
    m_frames.pop_back();
    if (m_options.sortedKeys) {
        // Stable, so members with equal keys are all written and keep the order they were given
        // in.
        std::stable_sort(frame.members.begin(), frame.members.end(), [](const auto &left, const auto &right) {
            return precedesInCodePointOrder(left.first, right.first);
        });
    }
    QByteArray text("{");
    bool first = true;
    for (const auto &[name, memberText] : frame.members) {
        if (!first)
            text += ',';
        first = false;
        text += escapedString(name, m_options.escapeSlashes);
        text += ':';
        text += memberText;
    }
    text += '}';
    appendToken(text);
}

void JsonWriter::beginArray()
{
    m_frames.push_back(Frame {});
}

void JsonWriter::endArray()
{
    Q_ASSERT(!m_frames.empty() && !m_frames.back().isObject);
    Frame frame = std::move(m_frames.back());
    m_frames.pop_back();
    appendToken('[' + frame.arrayText + ']');
}

void JsonWriter::key(const QString &name)
{
    Q_ASSERT(!m_frames.empty() && m_frames.back().isObject);
    // The name waits here until the next token arrives, which may be a whole nested object;
    // appendToken then joins the two.
    m_frames.back().pendingKey = name;
    m_frames.back().hasPendingKey = true;
}

void JsonWriter::value(const QString &text)
{
    appendToken(escapedString(text, m_options.escapeSlashes));
}

void JsonWriter::value(double number)
{
    appendToken(numberText(number));
}

void JsonWriter::value(qint64 number)
{
    appendToken(QByteArray::number(number));
}

void JsonWriter::value(bool flag)
{
    appendToken(flag ? QByteArrayLiteral("true") : QByteArrayLiteral("false"));
}

void JsonWriter::null()
{
    appendToken(QByteArrayLiteral("null"));
}

void JsonWriter::value(const QJsonValue &json)
{
    switch (json.type()) {
    // An undefined value is written as null, since a member or array element must have some text.
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        null();
        return;
    case QJsonValue::Bool:
        value(json.toBool());
        return;
    case QJsonValue::Double: {
        // Integers parsed or stored as qint64 keep every digit; the rest are doubles.
        const double number = json.toDouble();
        const qint64 integer = json.toInteger();
        // From 2 to the power of 53 on, a double cannot hold every integer, so 9007199254740993
        // goes out as qint64 and keeps its last digit. A number without a qint64 form, such as
        // 1e300, gives 0 above, fails the comparison and is written as a double.
        if (double(integer) == number && std::abs(number) >= 9007199254740992.0)
            value(integer);
        else
            value(number);
        return;
    }
    case QJsonValue::String:
        value(json.toString());
        return;
    case QJsonValue::Array: {
        beginArray();
        for (const QJsonValue &element : json.toArray())
            value(element);
        endArray();
        return;
    }
    case QJsonValue::Object: {
        beginObject();
        const QJsonObject object = json.toObject();
        // QJsonObject iterates in its own key order and not in the order of insertion, so without
        // sortedKeys the members follow that order.
        for (auto it = object.begin(); it != object.end(); ++it) {
            key(it.key());
            value(it.value());
        }
        endObject();
        return;
    }
    }
}

QByteArray JsonWriter::write(const QJsonValue &json, Options options)
{
    JsonWriter writer(options);
    writer.value(json);
    return writer.toUtf8();
}

QByteArray JsonWriter::escapedString(const QString &text, bool escapeSlashes)
{
    static const char hexDigits[] = "0123456789abcdef";
    // Going byte by byte is enough: the characters to escape are all ASCII, and the bytes of a
    // multi-byte UTF-8 sequence are all 0x80 or above.
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() + 2);
    out += '"';
    for (const char byte : utf8) {
        // Where char is signed, a byte such as 0xC3 would be negative, fall below 0x20 and be
        // escaped as a control character.
        const auto code = static_cast<unsigned char>(byte);
        switch (code) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '/':
            out += escapeSlashes ? "\\/" : "/";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (code < 0x20) {
                out += "\\u00";
                out += hexDigits[code >> 4];
                out += hexDigits[code & 0xF];
            } else {
                out += byte;
            }
        }
    }
    out += '"';
    return out;
}

QByteArray JsonWriter::numberText(double number)
{
    if (!std::isfinite(number))
        throw ModelDataError(ModelDataError::Kind::notEncodable, QString(),
                             QStringLiteral("JSON cannot hold a non-finite number"));
    if (number == 0.0)
        return QByteArrayLiteral("0"); // also for -0.0, which JSON readers would turn into 0 anyway
    char buffer[64];
    // Without a format or precision, to_chars picks the shortest text that reads back exactly and
    // ignores the locale: 0.1 gives "0.1", 1e300 gives "1e+300". The longest such text has 24
    // characters, so the buffer cannot run out.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    return QByteArray(buffer, int(result.ptr - buffer));
}

void JsonWriter::appendToken(const QByteArray &token)
{
    // With no open frame the token is the whole document, and it replaces any earlier output.
    if (m_frames.empty()) {
        m_output = token;
        return;
    }
    Frame &frame = m_frames.back();
    if (frame.isObject) {
        Q_ASSERT(frame.hasPendingKey);
        frame.members.emplace_back(frame.pendingKey, token);
        frame.hasPendingKey = false;
        return;
    }
    // The comma precedes every element but the first: the tokens 1 and 2 make "1" and then "1,2".
    // endArray adds the brackets.
    if (frame.arrayHasElements)
        frame.arrayText += ',';
    frame.arrayText += token;
    frame.arrayHasElements = true;
}
