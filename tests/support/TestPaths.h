#pragma once

#include <QString>

namespace QuilletTest {

// tests/data in the source tree: every data file the tests read, conformance data included.
QString testDataPath(const QString &relativePath = {});

} // namespace QuilletTest
