#include "Application.h"
#include "Exceptions.h"
#include "ParamMain.h"

#include <QIcon>

int main(int argc, char *argv[])
{
    TApplication application(argc, argv);
    try {
        TApplication::SetTitle(QStringLiteral("Torvix"));
        application.setWindowIcon(QIcon(QStringLiteral(":/layout/torvix.png")));
        TFormMain window;
        FormMain = &window;
        window.show();
        application.exec();
    } catch (const std::exception &error) {
        TApplication::ShowException(error);
    } catch (...) {
        TApplication::ShowException(Exception());
    }
    return 0;
}
