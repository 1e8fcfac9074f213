/*
 * Registers the compiled-in symbol resources once, however often callers ask.
 */
#include "InquirySymbols.h"

#include <QtGlobal>

// Stays outside the namespace because Q_INIT_RESOURCE can't be used inside one.
static void registerInquirySymbols()
{
    Q_INIT_RESOURCE(InquirySymbols);
}

void InquirySymbols::ensureLoaded()
{
    static const bool loaded = [] {
        registerInquirySymbols();
        return true;
    }();
    Q_UNUSED(loaded)
}
