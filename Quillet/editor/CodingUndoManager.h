#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// The transcript editor's one undo history for one visit of a recording: coding, suggestion decisions and
// structural edits each register one named step after they have been stored. The history only orders steps; a
// step whose operation throws goes back on the stack it came from, so the same step is retried next time.
class CodingUndoManager : public QObject
{
    Q_OBJECT

public:
    struct Action
    {
        QString name;
        std::function<void()> undo;
        std::function<void()> redo;
    };

    explicit CodingUndoManager(QObject *parent = nullptr);

    // Appends the step and forgets every undone step.
    void registerAction(Action action);
    // Run the top step; an empty stack does nothing. The step's error is rethrown after the step went back.
    void undo();
    void redo();

    bool canUndo() const { return !m_undoStack.isEmpty(); }
    bool canRedo() const { return !m_redoStack.isEmpty(); }
    std::optional<QString> undoActionName() const;
    std::optional<QString> redoActionName() const;
    qsizetype undoCount() const { return m_undoStack.size(); }
    qsizetype redoCount() const { return m_redoStack.size(); }

signals:
    void historyChanged();

private:
    void run(QList<Action> &from, QList<Action> &to, const std::function<void()> Action::*operation);

    QList<Action> m_undoStack;
    QList<Action> m_redoStack;
};
