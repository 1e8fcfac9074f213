/*
 * Registers the codebook's resource file once, even when several threads ask.
 */
#include "CodebookSymbols.h"

#include <QtGlobal>

#include <mutex>

// Q_INIT_RESOURCE cannot be used inside a namespace, hence this free function.
static void registerCodebookResources()
{
    Q_INIT_RESOURCE(codebook);
}

void CodebookSymbols::ensureLoaded()
{
    static std::once_flag once;
    std::call_once(once, registerCodebookResources);
}
