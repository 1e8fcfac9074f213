/*
 * Registers the compiled-in report resources once, however often it is called.
 */
#include "ReportSymbols.h"

#include <QtGlobal>

// Stays outside the namespace because Q_INIT_RESOURCE cannot be used inside one.
static void registerReportResources()
{
    Q_INIT_RESOURCE(reports);
}

namespace ReportSymbols {

void ensureRegistered()
{
    static const bool registered = [] {
        registerReportResources();
        return true;
    }();
    Q_UNUSED(registered);
}

} // namespace ReportSymbols
