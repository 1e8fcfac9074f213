#pragma once

#include <QAbstractListModel>
#include <QUuid>

class TranscriptEditorState;

// The visible lines of the open transcript as rows. It holds nothing of its own: every row reads the editor
// state, a change of one line repaints that row, and only a reload or a new speaker filter resets the list.
class EditorLineModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role { IdRole = Qt::UserRole + 1 };

    explicit EditorLineModel(TranscriptEditorState &state, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QModelIndex indexOf(const QUuid &id) const;
    QUuid idAt(const QModelIndex &index) const;

private:
    void lineChanged(const QUuid &id);

    TranscriptEditorState &m_state;
};
