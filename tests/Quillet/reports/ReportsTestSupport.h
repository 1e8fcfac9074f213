#pragma once

#include "../ProjectFixture.h"

#include <app/JobRunner.h>
#include <reports/ExportWriter.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace QuilletTest {

// A project of the test's own, opened as the window opens it, with helpers to fill it through the session.
class ReportsFixture : public ProjectFixture
{
public:
    ReportsFixture()
        : ProjectFixture(QStringLiteral("Pilot"))
    { }

    // Lets the job runner finish and delivers what it posted.
    void settle() const
    {
        for (int round = 0; round < 5; ++round) {
            state->jobs().waitForIdle(30'000);
            QCoreApplication::processEvents();
        }
    }

    Recording addRecording(const QString &name, double duration = 90)
    {
        Recording recording = newRecording(name);
        recording.durationSeconds = duration;
        return add(recording);
    }

    // One line per text, each by its speaker (absent for none), a minute and a second apart.
    QList<Segment> addLines(const Recording &recording, const QList<std::pair<std::optional<QString>, QString>> &lines,
                            QList<Speaker> *speakersOut = nullptr)
    {
        QStringList texts;
        for (const auto &line : lines)
            texts.append(line.second);
        QList<Segment> segments = newLines(recording.id, texts, 0, 61, 5);
        QList<Speaker> speakers;
        for (qsizetype index = 0; index < lines.size(); ++index) {
            const std::optional<QString> &speakerName = lines[index].first;
            if (!speakerName)
                continue;
            auto known = std::find_if(speakers.begin(), speakers.end(),
                                      [&](const Speaker &speaker) { return speaker.displayName == *speakerName; });
            if (known == speakers.end()) {
                speakers.append(Speaker { QUuid::createUuid(), recording.id,
                                          QStringLiteral("SPEAKER_%1").arg(speakers.size()), *speakerName,
                                          QStringLiteral("#336699") });
                known = speakers.end() - 1;
            }
            segments[index].speakerId = known->id;
        }
        addTranscript(recording.id, segments, speakers);
        if (speakersOut) {
            *speakersOut = speakers;
        }
        return segments;
    }

    Code addCode(const QString &name) { return add(newCode(name, QStringLiteral("#aa3300"))); }

    CodeAssignment code(const Segment &segment, const Code &code,
                        CodeAssignmentStatus status = CodeAssignmentStatus::accepted)
    {
        return add(newAssignment(segment.id, code.id, 0, 4, status));
    }

    // Runs SQL on the package's database with Debian's sqlite3, as another program touching the file would.
    bool runSql(const QString &sql) const { return !runSqlite3(sql); }

    // Answers every save panel at once with the next path, and remembers what it proposed.
    void chooseFor(ExportWriter &writer, const QString &fileName)
    {
        const QString path = folder.filePath(fileName);
        writer.setLocationChooser([this, path](const QString &suggestedName, const QString &extension,
                                               std::function<void(const QString &)> onChosen) {
            proposed << suggestedName + u'.' + extension;
            onChosen(path);
        });
    }

    static QByteArray read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static QString toolOutput(const QString &program, const QStringList &arguments)
    {
        if (QStandardPaths::findExecutable(program).isEmpty()) {
            return QStringLiteral("<%1 missing>").arg(program);
        }
        QProcess process;
        process.start(program, arguments);
        process.waitForFinished(60'000);
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    QStringList proposed;
};

} // namespace QuilletTest
