// This family's screens as the router builds them.
#include "app/ProjectViewState.h"
#include "app/ScreenFamilies.h"
#include "design/BrevaneEmptyState.h"

#include <QCoreApplication>

QWidget *ScreenFamilies::researchHome(const ScreenContext &context, QWidget *parent)
{
    // Until the dashboard exists its one editing action, the study frame, is reachable from here.
    ProjectViewState &window = context.window;
    const DestinationTable::Destination &entry = DestinationTable::of(ProjectSidebarItem::Kind::researchHome);
    auto *home = new BrevaneEmptyState(
        entry.symbol, entry.title,
        QCoreApplication::translate("ScreenFactories", "This screen is not part of this build of Quillet yet."),
        QCoreApplication::translate("ScreenFactories", "Edit Study Frame\u2026"),
        [&window] { window.setEditingStudyFrame(true); }, parent);
    home->setObjectName(QStringLiteral("placeholder"));
    return home;
}
