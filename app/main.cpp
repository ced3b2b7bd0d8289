// The program: the application object, the one main window, the message loop.

#include "app/uMain.h"
#include "forms/Application.h"

int main(int argc, char** argv) {
    TApplication application(argc, argv);
    Application->Initialize();
    Application->CreateForm(Form1);
    return Application->Run();
}
