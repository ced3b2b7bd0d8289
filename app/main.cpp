// The program: the application object, the one main window, the message loop.

#include <QFont>
#include <QStringList>

#include "app/uMain.h"
#include "forms/Application.h"

int main(int argc, char** argv) {
    TApplication application(argc, argv);
    // The window's layout is measured in the platform's "MS Sans Serif"; where it is missing,
    // a face of about its width keeps the captions inside their controls.
    QFont::insertSubstitutions(
        QStringLiteral("MS Sans Serif"),
        {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Liberation Sans Narrow"),
         QStringLiteral("DejaVu Sans Condensed")});
    Application->Initialize();
    Application->CreateForm(Form1);
    return Application->Run();
}
