#pragma once

#include <QAbstractItemModelTester>
#include <QAbstractItemView>

namespace QuilletTest {

// Puts Qt's model tester over a model: from now on a row count, index or parent that disagrees with what the model
// announced (an insert it did not announce, a move to a bad place) ends the test at once. The tester goes with
// the model.
inline void checkModel(QAbstractItemModel *model)
{
    if (model && !model->findChild<QAbstractItemModelTester *>())
        new QAbstractItemModelTester(model, QAbstractItemModelTester::FailureReportingMode::Fatal, model);
}

// The same over every model an item view under `root` shows.
inline void checkModelsUnder(const QObject *root)
{
    for (const QAbstractItemView *view : root->findChildren<QAbstractItemView *>())
        checkModel(view->model());
}

} // namespace QuilletTest
