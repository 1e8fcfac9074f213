/*
 * Resolves paths below the compile-time folder QUILLET_TEST_DATA_DIR and cleans them; an empty
 * relative path gives that folder itself.
 */
#include "TestPaths.h"

#include <QDir>

namespace QuilletTest {

namespace {

QString join(const QString &root, const QString &relativePath)
{
    return relativePath.isEmpty() ? QDir::cleanPath(root) : QDir::cleanPath(root + u'/' + relativePath);
}

} // namespace

QString testDataPath(const QString &relativePath)
{
    return join(QStringLiteral(QUILLET_TEST_DATA_DIR), relativePath);
}

} // namespace QuilletTest
