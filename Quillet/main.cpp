#include "app/AboutView.h"
#include "app/QuilletApplication.h"

int main(int argc, char **argv)
{
    QuilletApplication application(argc, argv);
    AboutView::showAbout();
    return application.exec();
}
