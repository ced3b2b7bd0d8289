// The window as an installed program runs it, for the installation test: this program is copied
// into the bin/ folder of a fresh installation (it is installed nowhere else) and run there by
// an ordinary user, so it finds the shared libraries and the bundled order service exactly as
// the installed pedidos does. It logs in with the demo values, types one order, submits it,
// saves, and loads the files back in a new window, then checks where everything came from and
// went to. With --imported REFERENCE ARTICLE it loads the files rsxml import-orders made and
// submits them instead. Exit status 0 when every check held; each failed check is printed.

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <string>
#include <utility>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include "app/uMain.h"
#include "db/ADODataSet.h"
#include "forms/Application.h"
#include "forms/Button.h"
#include "tests/support/RecordingPresenter.h"

namespace fs = std::filesystem;

namespace {

int failures = 0;

void Check(bool condition, const std::string& what) {
    if (!condition) {
        std::cerr << "FAILED: " << what << "\n";
        ++failures;
    }
}

fs::path ExecutableFolder() {
    return fs::read_symlink("/proc/self/exe").parent_path();
}

// The user's data folder for the program, as the XDG rules name it.
fs::path DataFolder() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && xdg[0] == '/') {
        return fs::path(xdg) / "pedidos";
    }
    return fs::path(std::getenv("HOME")) / ".local/share/pedidos";
}

// The file every loaded object of this name came from; "" when none is loaded.
std::string LoadedFrom(const std::string& name) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        const size_t slash = line.find('/');
        if (slash != std::string::npos && fs::path(line.substr(slash)).filename() == name) {
            return fs::weakly_canonical(line.substr(slash)).string();
        }
    }
    return {};
}

std::string Cell(const TADODataSet& dataSet, const char* field, int row) {
    TField* f = dataSet.FindField(field);
    return f == nullptr ? "<no field>" : dataSet.CellText(row, f->Index());
}

void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
}

void Show(TForm1* form) {
    form->show();
    QApplication::setActiveWindow(form);
    Check(QTest::qWaitForWindowActive(form), "the window becomes active");
}

// Appends one row with the values typed into the named fields, and posts it.
void AppendRow(TADODataSet& dataSet,
               std::initializer_list<std::pair<const char*, const char*>> values) {
    dataSet.Append();
    for (const auto& [field, text] : values) {
        dataSet.FieldByName(field).SetText(text);
    }
    dataSet.Post();
}

void TypeOrder(TForm1* form) {
    AppendRow(*form->ADODSEncab, {{"IdPedido", "1"},
                                  {"Referencia", "INSTALADO-1"},
                                  {"Cliente", "C001"},
                                  {"Talonario", "1"},
                                  {"ListaPrecios", "1"}});
    AppendRow(*form->ADODSRenglon,
              {{"IdPedido", "1"}, {"Renglon", "1"}, {"Articulo", "A100"}, {"Cantidad", "2"}});
}

void Script(RecordingPresenter& boxes) {
    const fs::path bin = ExecutableFolder();
    const fs::path lib = fs::weakly_canonical(bin / PEDIDOS_BIN_TO_LIBDIR);
    const fs::path data = DataFolder();
    Check(access(bin.c_str(), W_OK) != 0, "the user cannot write " + bin.string());

    Show(Form1);
    Key(Qt::Key_Return);
    Check(boxes.Texts().empty(), "the demo login shows no box");
    Check(Form1->btnIngresarPedidos->isEnabled(), "the demo login enables the work controls");
    for (const char* name : {"PedEnc_Str.xml", "PedRen_Str.xml"}) {
        Check(fs::is_regular_file(data / name), std::string(name) + " is in " + data.string());
        Check(!fs::exists(bin / name), std::string(name) + " is not beside the executable");
    }
    struct stat st {};
    Check(stat(data.c_str(), &st) == 0 && (st.st_mode & 07777) == 0700,
          data.string() + " is private to the user");
    Check(LoadedFrom("libpedidos_service.so") == (lib / "libpedidos_service.so").string(),
          "the order service is loaded from " + lib.string() + " (it came from '" +
              LoadedFrom("libpedidos_service.so") + "')");
    for (const char* name : {"libpedidos_com.so", "libpedidos_ado.so", "libpedidos_forms.so"}) {
        Check(LoadedFrom(name) == (lib / name).string(),
              std::string(name) + " is loaded from " + lib.string());
    }

    TypeOrder(Form1);
    Key(Qt::Key_I, Qt::AltModifier);
    Check(boxes.Texts().empty(), "the submission shows no box");
    Check(Cell(*Form1->ADODSResult, "Estado", 0) == "Aceptado", "the order is accepted");
    Key(Qt::Key_G, Qt::AltModifier);
    Check(boxes.Texts().empty(), "saving shows no box");
    for (const char* name : {"PedEnc.xml", "PedRen.xml", "PedResult.xml"}) {
        Check(fs::is_regular_file(data / name),
              std::string(name) + " is saved in " + data.string());
    }
    Form1->close();

    // A new window logs in again and loads the saved files.
    TForm1 second;
    second.FormCreate(&second);
    Show(&second);
    Key(Qt::Key_Return);
    Key(Qt::Key_A, Qt::AltModifier);
    Check(boxes.Texts().empty(), "loading shows no box");
    Check(Cell(*second.ADODSEncab, "Referencia", 0) == "INSTALADO-1", "the order is loaded back");
    Check(Cell(*second.ADODSResult, "Estado", 0) == "Aceptado", "the answer is loaded back");
    second.close();
    for (const std::string& text : boxes.Texts()) {
        std::cerr << "box: " << text << "\n";
    }
}

// With --imported: the files rsxml import-orders made from a spreadsheet load at once and are
// submitted; `reference` and `article` are the first order's.
void ImportedScript(RecordingPresenter& boxes, const std::string& reference,
                    const std::string& article) {
    Show(Form1);
    Key(Qt::Key_Return);
    Check(boxes.Texts().empty(), "the demo login shows no box");
    Key(Qt::Key_A, Qt::AltModifier);
    Check(boxes.Texts().empty(), "loading the imported files shows no box");
    Check(Cell(*Form1->ADODSEncab, "Referencia", 0) == reference,
          "the imported order " + reference + " is loaded (" +
              Cell(*Form1->ADODSEncab, "Referencia", 0) + ")");
    Check(Cell(*Form1->ADODSRenglon, "Articulo", 0) == article,
          "the imported line " + article + " is loaded");
    Check(Form1->ADODSResult->RecordCount() == 0, "the result is empty before submitting");
    Key(Qt::Key_I, Qt::AltModifier);
    Check(boxes.Texts().empty(), "submitting the imported order shows no box");
    Check(Cell(*Form1->ADODSResult, "Estado", 0) == "Aceptado",
          "the imported order is accepted (" + Cell(*Form1->ADODSResult, "Estado", 0) + ")");
    Form1->close();
    for (const std::string& text : boxes.Texts()) {
        std::cerr << "box: " << text << "\n";
    }
}

}  // namespace

int main(int argc, char** argv) {
    TApplication application(argc, argv);
    Application->Initialize();
    RecordingPresenter boxes;
    Application->CreateForm(Form1);
    const bool imported = argc == 4 && std::string(argv[1]) == "--imported";
    QTimer::singleShot(0, [&] {
        if (imported) {
            ImportedScript(boxes, argv[2], argv[3]);
        } else {
            Script(boxes);
        }
    });
    Check(Application->Run() == 0, "the program's run ends with 0");
    if (failures == 0) {
        std::cout << "the installed window logged in, submitted, saved and loaded\n";
    }
    return failures == 0 ? 0 : 1;
}
