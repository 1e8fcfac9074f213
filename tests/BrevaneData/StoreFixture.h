#pragma once

#include <BrevaneData/BrevaneDatabase.h>

#include <support/TemporaryFolder.h>

#include <QDateTime>
#include <QUuid>

#include <gmock/gmock.h>

// A fresh, fully migrated project database per test, with builders for the values the tests store.
class StoreFixture : public testing::Test
{
protected:
    static QUuid id(int number)
    {
        return QUuid::fromString(QStringLiteral("00000000-0000-4000-8000-%1").arg(number, 12, 10, QLatin1Char('0')));
    }

    static QDateTime at(int hour, int minute = 0, int second = 0, int millisecond = 0)
    {
        return QDateTime(QDate(2024, 5, 1), QTime(hour, minute, second, millisecond), Qt::UTC);
    }

    static Recording recording(const QUuid &recordingId)
    {
        return Recording { recordingId,
                           id(999),
                           QStringLiteral("Interview"),
                           QStringLiteral("media/x/original.m4a"),
                           125.5,
                           SourceKind::audio,
                           RecordingStatus::imported,
                           std::nullopt,
                           std::nullopt,
                           at(9),
                           at(9) };
    }

    static Segment segment(const QUuid &segmentId, const QUuid &recordingId, qint64 orderIndex,
                           const QString &text = QStringLiteral("Hello world"))
    {
        return Segment {
            segmentId, recordingId, std::nullopt, double(orderIndex), double(orderIndex) + 1.0, text, orderIndex, {},
            false,     at(9),       at(9)
        };
    }

    static Speaker speaker(const QUuid &speakerId, const QUuid &recordingId)
    {
        return Speaker { speakerId, recordingId, QStringLiteral("SPEAKER_00"), QStringLiteral("Speaker 1"),
                         QStringLiteral("#aa3300") };
    }

    static Code code(const QUuid &codeId, std::optional<QUuid> parentId = std::nullopt)
    {
        return Code { codeId,
                      id(998),
                      QStringLiteral("Code %1").arg(codeId.toString()),
                      QStringLiteral("#336699"),
                      QString(),
                      parentId,
                      at(9),
                      at(9) };
    }

    static CodeAssignment assignment(const QUuid &assignmentId, const QUuid &segmentId, const QUuid &codeId,
                                     qint64 rangeStart = 0, qint64 rangeEnd = 5,
                                     CodeAssignmentStatus status = CodeAssignmentStatus::accepted)
    {
        return CodeAssignment { assignmentId, segmentId,    codeId,     CodeAssignmentSource::manual,
                                status,       std::nullopt, rangeStart, rangeEnd,
                                at(9),        at(9) };
    }

    static Finding finding(const QUuid &findingId, const QDateTime &updatedAt = at(9))
    {
        return Finding { findingId,    QStringLiteral("Title"),     QStringLiteral("Claim"),
                         std::nullopt, Finding::Status::developing, at(9),
                         updatedAt };
    }

    static FindingEvidence link(const QUuid &linkId, const QUuid &findingId, const QUuid &assignmentId,
                                FindingEvidence::Role role = FindingEvidence::Role::supports,
                                const QString &note = QString(), const QDateTime &createdAt = at(9))
    {
        return FindingEvidence { linkId, findingId, assignmentId, role, note, createdAt };
    }

    static ResearchMemo memo(const QUuid &memoId, QList<QUuid> caseIds = {}, const QDateTime &updatedAt = at(9))
    {
        return ResearchMemo {
            memoId,       QStringLiteral("Memo"), QStringLiteral("Body"), ResearchMemo::Kind::analytic,
            std::nullopt, std::nullopt,           std::move(caseIds),     at(9),
            updatedAt
        };
    }

    // Runs one SQL statement outside the store's operations, to plant a row or a damaged value.
    void execute(const QByteArray &sql)
    {
        m_database.dbQueue()->write([&](SqliteConnection &db) { db.execute(sql); });
    }

    // The first column of the first row of a query, as text ("NULL" for NULL).
    QString queryText(const QByteArray &sql)
    {
        return m_database.dbQueue()->read([&](SqliteConnection &db) {
            SqliteStatement statement = db.prepare(sql);
            if (!statement.step())
                return QStringLiteral("<no row>");
            return statement.isNull(0) ? QStringLiteral("NULL") : statement.text(0);
        });
    }

    // Every row of every table, in key order, with every column: two dumps are equal exactly when the
    // database holds the same data.
    QString dumpAllTables()
    {
        return m_database.dbQueue()->read([](SqliteConnection &db) {
            QString dump;
            for (const char *table : { "project", "recording", "speaker", "segment", "diarization_segment", "code",
                                       "code_assignment", "finding", "finding_evidence", "interview_profile",
                                       "research_memo", "research_question", "synthesis_candidate" }) {
                SqliteStatement rows = db.prepare(QByteArray("SELECT * FROM ") + table + " ORDER BY 1");
                dump += QLatin1String(table) + QLatin1Char('\n');
                while (rows.step()) {
                    for (int column = 0; column < rows.columnCount(); ++column)
                        dump += (rows.isNull(column) ? QStringLiteral("NULL") : rows.text(column)) + QLatin1Char('|');
                    dump += QLatin1Char('\n');
                }
            }
            return dump;
        });
    }

    qint64 count(const char *table) { return queryText(QByteArray("SELECT count(*) FROM ") + table).toLongLong(); }

    // A real database file, but commits are not synced to the disk: the tests check what the store writes,
    // not the disk's durability, and syncing every commit would make the suite wait on the disk for minutes.
    static BrevaneDatabase unsyncedDatabase(const QString &path)
    {
        auto queue = std::make_shared<DatabaseQueue>(path);
        queue->inDatabase([](SqliteConnection &db) { db.execute("PRAGMA synchronous = OFF"); });
        return BrevaneDatabase(queue);
    }

    QuilletTest::TemporaryFolder m_folder;
    BrevaneDatabase m_database = unsyncedDatabase(m_folder.filePath(QStringLiteral("project.sqlite")));
};
