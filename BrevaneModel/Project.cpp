/*
 * Converts a project to and from JSON and keeps the study frame as three entries of the settings
 * map. toJson and fromJson handle the whole project, encodeSettings and decodeSettings the
 * settings alone as text. Both ways of reading go through settingsFrom, so a setting that is not a
 * string throws in either.
 */
#include "Project.h"

#include "JsonReader.h"
#include "JsonWriter.h"
#include "TextService.h"

namespace {

void storeTrimmed(QMap<QString, QString> &settings, const QString &key, const QString &text)
{
    // Blank text removes the entry, so clearing a field leaves no empty setting behind.
    const QString value = TextService::trimmed(text);
    if (value.isEmpty())
        settings.remove(key);
    else
        settings.insert(key, value);
}

QMap<QString, QString> settingsFrom(const QJsonValue &json, const QString &path)
{
    // fromJson has already checked this through JsonReader::object; the test matters for
    // decodeSettings, where parse may return an array.
    if (!json.isObject())
        throw ModelDataError(ModelDataError::Kind::wrongType, path, QStringLiteral("expected an object"));
    QMap<QString, QString> settings;
    // The copy needs a name because begin and end must come from the same object.
    const QJsonObject object = json.toObject();
    for (auto it = object.begin(); it != object.end(); ++it)
        settings.insert(it.key(), JsonReader::stringFrom(it.value(), path + u'.' + it.key()));
    return settings;
}

QMap<QString, QString> composed(const QMap<QString, QString> &settings)
{
    // Two keys that become equal once composed share one entry, and the later one in map order
    // wins.
    QMap<QString, QString> result;
    for (auto it = settings.begin(); it != settings.end(); ++it)
        result.insert(it.key().normalized(QString::NormalizationForm_C),
                      it.value().normalized(QString::NormalizationForm_C));
    return result;
}

} // namespace

StudyFrame Project::studyFrame() const
{
    // A missing key reads as an empty string, so a project without these settings yields an empty
    // frame.
    return StudyFrame { settings.value(StudyFrame::researchQuestionKey), settings.value(StudyFrame::scopeKey),
                        settings.value(StudyFrame::workingLensKey) };
}

void Project::setStudyFrame(const StudyFrame &frame)
{
    // Only these three keys change; other settings stay as they are.
    storeTrimmed(settings, StudyFrame::researchQuestionKey, frame.researchQuestion);
    storeTrimmed(settings, StudyFrame::scopeKey, frame.scope);
    storeTrimmed(settings, StudyFrame::workingLensKey, frame.workingLens);
}

QJsonObject Project::toJson() const
{
    QJsonObject settingsObject;
    for (auto it = settings.begin(); it != settings.end(); ++it)
        settingsObject.insert(it.key(), it.value());
    return QJsonObject {
        { QStringLiteral("title"), title },
        { QStringLiteral("notes"), notes },
        { QStringLiteral("settings"), settingsObject },
    };
}

Project Project::fromJson(const QJsonValue &json)
{
    const JsonReader reader(json);
    Project project { reader.string(QStringLiteral("title")), reader.string(QStringLiteral("notes")), {} };
    project.settings = settingsFrom(reader.object(QStringLiteral("settings")), QStringLiteral("settings"));
    return project;
}

QByteArray Project::encodeSettings(const QMap<QString, QString> &settings)
{
    // The map iterates by UTF-16 unit, which puts U+1F600 (first unit 0xD83D) before U+FF01;
    // sortedKeys makes the writer order the keys by code point instead.
    JsonWriter writer({ .sortedKeys = true, .escapeSlashes = true });
    writer.beginObject();
    for (auto it = settings.begin(); it != settings.end(); ++it) {
        writer.key(it.key());
        writer.value(it.value());
    }
    writer.endObject();
    return writer.toUtf8();
}

QMap<QString, QString> Project::decodeSettings(const QByteArray &utf8)
{
    return settingsFrom(JsonReader::parse(utf8), QStringLiteral("settings"));
}

bool operator==(const Project &left, const Project &right)
{
    if (!TextService::canonicallyEqual(left.title, right.title)
        || !TextService::canonicallyEqual(left.notes, right.notes))
        return false;
    // The exact comparison comes first because it needs no copies; both maps are composed only
    // when it fails.
    return left.settings == right.settings || composed(left.settings) == composed(right.settings);
}
