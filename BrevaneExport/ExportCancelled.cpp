/*
 * Gives cancellation a fixed message within the ExportError family.
 */
#include "ExportCancelled.h"

ExportCancelled::ExportCancelled()
    : ExportError(QStringLiteral("The export was cancelled."))
{ }
