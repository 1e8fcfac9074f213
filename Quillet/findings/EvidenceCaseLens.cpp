/*
 * Gives each case filter its translated label and one fixed order, which lets a control turn a
 * segment index into a filter and back.
 */
#include "EvidenceCaseLens.h"

#include <QCoreApplication>

QString displayName(EvidenceCaseLens lens)
{
    switch (lens) {
    case EvidenceCaseLens::all:
        return QCoreApplication::translate("EvidenceCaseLens", "All material");
    case EvidenceCaseLens::newCases:
        return QCoreApplication::translate("EvidenceCaseLens", "New cases");
    case EvidenceCaseLens::representedCases:
        return QCoreApplication::translate("EvidenceCaseLens", "Seen cases");
    }
    // Reached only for a value outside the enumerators, which gets an empty label.
    return {};
}

const QList<EvidenceCaseLens> &allEvidenceCaseLenses()
{
    static const QList<EvidenceCaseLens> lenses { EvidenceCaseLens::all, EvidenceCaseLens::newCases,
                                                  EvidenceCaseLens::representedCases };
    return lenses;
}
