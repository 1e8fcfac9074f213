#pragma once

#include <QAbstractItemModel>
#include <QObject>

// Tells whether a model is in the middle of a change. When rows go, a view moves its current row on its own; a
// screen that turns current-row changes into selections of its state must not take that move for the researcher's.
// Make it before any view gets the model: its handlers must run before the view's selection model reacts.
class ModelChangeWatch : public QObject
{
public:
    ModelChangeWatch(QAbstractItemModel *model, QObject *parent)
        : QObject(parent)
    {
        auto begin = [this] { ++m_depth; };
        auto end = [this] { m_depth = qMax(0, m_depth - 1); };
        connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, begin);
        connect(model, &QAbstractItemModel::rowsRemoved, this, end);
        connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this, begin);
        connect(model, &QAbstractItemModel::rowsInserted, this, end);
        connect(model, &QAbstractItemModel::rowsAboutToBeMoved, this, begin);
        connect(model, &QAbstractItemModel::rowsMoved, this, end);
        connect(model, &QAbstractItemModel::modelAboutToBeReset, this, begin);
        connect(model, &QAbstractItemModel::modelReset, this, end);
    }

    bool isChanging() const { return m_depth > 0; }

private:
    int m_depth = 0;
};
