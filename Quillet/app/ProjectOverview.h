#pragma once

#include "ProjectDashboardStats.h"
#include "design/RecordingStatusOverride.h"

#include <BrevaneModel/Recording.h>
#include <BrevaneModel/StudyFrame.h>

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

// What the project window shows of the whole project beyond one screen: its title and study frame, its
// recordings with the live status of each (a run's progress, the mark of a run cut off), and Research Home's
// statistics. The window keeps it in step with the store and with the runs; screens read it and follow its
// signals, and never write it.
class ProjectOverview : public QObject
{
    Q_OBJECT

public:
    explicit ProjectOverview(QObject *parent = nullptr);

    const QString &projectTitle() const { return m_projectTitle; }
    // The title of a project whose header was never stored.
    static QString untitledProjectTitle();
    const StudyFrame &studyFrame() const { return m_studyFrame; }
    const QList<Recording> &recordings() const { return m_recordings; }
    // False until the recordings have been read: until then an empty list says nothing about the project, and no
    // screen may take it for an empty one (the first-run guide, "No recordings yet").
    bool recordingsKnown() const { return m_recordingsKnown; }
    // Why the recordings could not be read as the window loaded, until a load reads them.
    const std::optional<QString> &recordingsReadFailure() const { return m_recordingsReadFailure; }
    std::optional<Recording> recording(const QUuid &id) const;
    // The live status of a recording: its run's progress, else the interrupted mark, else none.
    std::optional<RecordingStatusOverride> statusOverride(const Recording &recording) const;
    const QHash<QUuid, RecordingStatusOverride> &activeProgress() const { return m_activeProgress; }
    const QSet<QUuid> &orphanedIDs() const { return m_orphanedIDs; }
    // The statistics Research Home shows; empty until the first computation has come back from its worker.
    const ProjectDashboardStats &dashboardStats() const { return m_dashboardStats; }

signals:
    void projectTitleChanged();
    void studyFrameChanged();
    void recordingsChanged();
    void statusOverridesChanged();
    void dashboardStatsChanged();

protected:
    // Written by the window only.
    QString m_projectTitle;
    StudyFrame m_studyFrame;
    QList<Recording> m_recordings;
    bool m_recordingsKnown = false;
    std::optional<QString> m_recordingsReadFailure;
    QHash<QUuid, RecordingStatusOverride> m_activeProgress;
    QSet<QUuid> m_orphanedIDs;
    ProjectDashboardStats m_dashboardStats;
};
