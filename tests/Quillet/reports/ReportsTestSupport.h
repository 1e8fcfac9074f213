#pragma once

#include "../app/AppTestSupport.h"

#include <app/JobRunner.h>
#include <app/ProjectSession.h>
#include <reports/ExportWriter.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace QuilletTest {

// A project of the test's own, opened as the window opens it, with helpers to fill it through the session.
class ReportsFixture : public AppStateFixture
{
public:
    ReportsFixture()
        : state(launch())
    {
        state->createProject(packagePath(QStringLiteral("Pilot")));
    }

    ProjectSession &session() const { return *state->currentSession(); }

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
        Recording recording;
        recording.id = QUuid::createUuid();
        recording.displayName = name;
        recording.originalRelpath = QStringLiteral("media/x/original.wav");
        recording.durationSeconds = duration;
        recording.status = RecordingStatus::transcribed;
        recording.createdAt = QDateTime::currentDateTimeUtc();
        recording.updatedAt = recording.createdAt;
        session().insertRecording(recording);
        return recording;
    }

    // One line per text, each by its speaker (absent for none).
    QList<Segment> addLines(const Recording &recording, const QList<std::pair<std::optional<QString>, QString>> &lines,
                            QList<Speaker> *speakersOut = nullptr)
    {
        QList<Segment> segments;
        QList<Speaker> speakers;
        for (const auto &[speakerName, text] : lines) {
            Segment line;
            line.id = QUuid::createUuid();
            line.recordingId = recording.id;
            if (speakerName) {
                auto known = std::find_if(speakers.begin(), speakers.end(),
                                          [&](const Speaker &speaker) { return speaker.displayName == *speakerName; });
                if (known == speakers.end()) {
                    speakers.append(Speaker { QUuid::createUuid(), recording.id,
                                              QStringLiteral("SPEAKER_%1").arg(speakers.size()), *speakerName,
                                              QStringLiteral("#336699") });
                    known = speakers.end() - 1;
                }
                line.speakerId = known->id;
            }
            line.start = 61.0 * double(segments.size());
            line.end = line.start + 5;
            line.text = text;
            line.orderIndex = segments.size();
            line.createdAt = QDateTime::currentDateTimeUtc();
            line.updatedAt = line.createdAt;
            segments.append(line);
        }
        session().commitTranscriptionResult(recording.id, segments, speakers, {});
        if (speakersOut) {
            *speakersOut = speakers;
        }
        return segments;
    }

    Code addCode(const QString &name)
    {
        Code code;
        code.id = QUuid::createUuid();
        code.name = name;
        code.colorHex = QStringLiteral("#aa3300");
        code.createdAt = QDateTime::currentDateTimeUtc();
        code.updatedAt = code.createdAt;
        session().insertCode(code);
        return code;
    }

    CodeAssignment code(const Segment &segment, const Code &code,
                        CodeAssignmentStatus status = CodeAssignmentStatus::accepted)
    {
        CodeAssignment assignment;
        assignment.id = QUuid::createUuid();
        assignment.segmentId = segment.id;
        assignment.codeId = code.id;
        assignment.status = status;
        assignment.rangeStart = 0;
        assignment.rangeEnd = 4;
        assignment.createdAt = QDateTime::currentDateTimeUtc();
        assignment.updatedAt = assignment.createdAt;
        session().insertCodeAssignment(assignment);
        return assignment;
    }

    // Runs SQL on the package's database with Debian's sqlite3, as another program touching the file would.
    bool runSql(const QString &sql) const
    {
        QProcess sqlite;
        sqlite.start(QStringLiteral("sqlite3"), { session().bundle().sqliteURL(), sql });
        return sqlite.waitForFinished(10'000) && sqlite.exitCode() == 0;
    }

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

    std::unique_ptr<AppState> state;
    QStringList proposed;
};

} // namespace QuilletTest
