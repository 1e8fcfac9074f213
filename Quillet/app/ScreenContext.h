#pragma once

#include "ProjectSidebarItem.h"

class Navigator;
class ProjectSession;

// What a screen is built from: the open project, the navigator (how it moves the window elsewhere and reads what
// the window shows of the whole project), and the destination shown. Screens never see the window itself.
struct ScreenContext
{
    ProjectSession &session;
    Navigator &navigator;
    ProjectSidebarItem destination;
};
