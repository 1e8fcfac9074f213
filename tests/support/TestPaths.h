#pragma once

#include <QString>

namespace QuilletTest {

// tests/data in the source tree.
QString testDataPath(const QString &relativePath = {});

// The shared folder beside the checkout (conformance data such as whisper-golden); may be absent.
QString sharedDataPath(const QString &relativePath = {});

} // namespace QuilletTest
