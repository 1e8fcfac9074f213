/*
 * Keeps the undo and redo history as two lists used as stacks, with the newest step last. Undoing
 * and redoing share one routine that takes a step off one list, runs the matching half of it and
 * puts it on the other.
 */
#include "CodingUndoManager.h"

CodingUndoManager::CodingUndoManager(QObject *parent)
    : QObject(parent)
{ }

void CodingUndoManager::registerAction(Action action)
{
    m_undoStack.append(std::move(action));
    m_redoStack.clear();
    emit historyChanged();
}

void CodingUndoManager::undo()
{
    run(m_undoStack, m_redoStack, &Action::undo);
}

void CodingUndoManager::redo()
{
    run(m_redoStack, m_undoStack, &Action::redo);
}

std::optional<QString> CodingUndoManager::undoActionName() const
{
    return m_undoStack.isEmpty() ? std::nullopt : std::optional<QString>(m_undoStack.last().name);
}

std::optional<QString> CodingUndoManager::redoActionName() const
{
    return m_redoStack.isEmpty() ? std::nullopt : std::optional<QString>(m_redoStack.last().name);
}

void CodingUndoManager::run(QList<Action> &from, QList<Action> &to, const std::function<void()> Action::*operation)
{
    if (from.isEmpty())
        return;
    // Off the stack while it runs, so the names already describe the next step.
    Action step = from.takeLast();
    emit historyChanged();
    try {
        (step.*operation)();
    } catch (...) {
        from.append(std::move(step));
        emit historyChanged();
        throw;
    }
    // Reached only when the operation returned normally, so an undone step becomes the next one to
    // redo, and the reverse.
    to.append(std::move(step));
    emit historyChanged();
}
