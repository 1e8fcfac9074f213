#include "app/QuilletApplication.h"

int main(int argc, char **argv)
{
    QuilletApplication application(argc, argv);
    return application.run();
}
