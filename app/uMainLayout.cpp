// The main window's components and their layout values. Positions and sizes are the design's
// 96-DPI pixels; TForm scales them with the form font.

#include <algorithm>

#include <QCheckBox>
#include <QFrame>
#include <QLineEdit>
#include <QProxyStyle>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/ControlAnchors.h"
#include "app/UnsavedChanges.h"
#include "app/uMain.h"
#include "db/ADODataSet.h"
#include "db/DBGrid.h"
#include "db/DataSource.h"
#include "forms/Button.h"
#include "forms/Label.h"
#include "forms/QtText.h"

namespace {

// How long after a posted row its recovery copy is taken: the rows of a paste, or of a
// burst of typing, go into one copy.
constexpr std::chrono::milliseconds kRecoveryDelay{500};

// The password edit shows every character as "*", whatever the style's own choice.
class PasswordStarStyle : public QProxyStyle {
  public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == QStyle::SH_LineEdit_PasswordCharacter) {
            return '*';
        }
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// A panel with no caption and a raised bevel one pixel wide.
QFrame* NewPanel(QWidget* parent, const char* name) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(1);
    return panel;
}

TLabel* NewLabel(QWidget* parent, const char* name, const std::string& caption) {
    auto* label = new TLabel(caption, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// A label sizes itself to its caption from its design position, as the platform's labels
// do: the design's sizes are those of the design's font, which this screen may not have.
TLabel* AutoSize(TLabel* label) {
    label->AdjustBounds();
    return label;
}

// A check box keeps its design width unless its caption needs more in the font at hand; a
// cut caption would hide what the switch controls.
QCheckBox* WidenToCaption(QCheckBox* box) {
    box->resize(std::max(box->width(), box->sizeHint().width()), box->height());
    return box;
}

QLineEdit* NewEdit(QWidget* parent, const char* name, const std::string& text) {
    auto* edit = new QLineEdit(AnsiToQString(text), parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

TButton* NewButton(QWidget* parent, const char* name, const std::string& caption) {
    auto* button = new TButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

QCheckBox* NewCheckBox(QWidget* parent, const char* name, const std::string& caption) {
    auto* box = new QCheckBox(AnsiToQString(caption), parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setChecked(true);
    return box;
}

QWidget* NewPage(QTabWidget* pages, const char* name, const std::string& caption) {
    auto* page = new QWidget();
    page->setObjectName(QString::fromLatin1(name));
    pages->addTab(page, AnsiToQString(caption));
    return page;
}

// A grid filling its page.
TDBGrid* NewGrid(QWidget* page, const char* name, TDataSource* source) {
    auto* grid = new TDBGrid(page);
    grid->setObjectName(QString::fromLatin1(name));
    grid->SetDataSource(source);
    auto* fill = new QVBoxLayout(page);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->setSpacing(0);
    fill->addWidget(grid);
    return grid;
}

}  // namespace

TForm1::TForm1()
    : unsaved_(std::make_unique<UnsavedChanges>()),
      recovery_(std::make_unique<RecoveryCopy>([this] { return TakeRecoverySnapshots(); },
                                               kRecoveryDelay)) {
    BuildLayout();
    unsaved_->Watch(dsEncab);
    unsaved_->Watch(dsRenglon);
    unsaved_->Watch(dsResult);
    unsaved_->OnChanged = [this] { FollowUnsavedRows(); };
}

TForm1::~TForm1() {
    // The grids reach their data through the data sources, and those through the data
    // sets: take the controls down first, then what they showed.
    recovery_.reset();
    unsaved_.reset();
    delete Panel1;
    delete Panel2;
    delete Panel3;
    delete dsEncab;
    delete dsRenglon;
    delete dsResult;
    delete ADODSEncab;
    delete ADODSRenglon;
    delete ADODSResult;
}

void TForm1::BuildLayout() {
    setObjectName(QStringLiteral("Form1"));
    SetCaption("Form1");
    SetClientSize(688, 453);
    SetPosition(290, 151);
    // The program's icon: the style's picture of a detailed list, for the window and its
    // task-bar button.
    setWindowIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));

    // The non-visual components: three data sets, each shown through its data source.
    ADODSEncab = new TADODataSet("ADODSEncab");
    ADODSRenglon = new TADODataSet("ADODSRenglon");
    ADODSResult = new TADODataSet("ADODSResult");
    dsEncab = new TDataSource("dsEncab");
    dsRenglon = new TDataSource("dsRenglon");
    dsResult = new TDataSource("dsResult");
    dsEncab->SetDataSet(ADODSEncab);
    dsRenglon->SetDataSet(ADODSRenglon);
    dsResult->SetDataSet(ADODSResult);

    // Three panels: the login panel at the top, the pages between, the buttons at the bottom.
    Panel1 = NewPanel(this, "Panel1");
    Panel2 = NewPanel(this, "Panel2");
    Panel3 = NewPanel(this, "Panel3");
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    Panel1->setFixedHeight(Scale(73));
    Panel3->setFixedHeight(Scale(70));
    stack->addWidget(Panel1);
    stack->addWidget(Panel2, 1);
    stack->addWidget(Panel3);

    // Places a control at its design bounds and hands it back.
    auto place = [this](auto* control, int left, int top, int width, int height) {
        SetBounds(control, left, top, width, height);
        return control;
    };

    // The login panel.
    Label2 = AutoSize(place(NewLabel(Panel1, "Label2", "Nombre Empresa:"), 15, 40, 84, 13));
    Label3 = AutoSize(place(NewLabel(Panel1, "Label3", "Usuario:"), 290, 16, 39, 13));
    Label4 = AutoSize(place(NewLabel(Panel1, "Label4", "Password:"), 290, 40, 49, 13));
    edtEmpresa = place(NewEdit(Panel1, "edtEmpresa", "ZEMRA"), 104, 34, 170, 21);
    edtUsuario = place(NewEdit(Panel1, "edtUsuario", "Supervisor"), 362, 10, 170, 21);
    edtPassword = place(NewEdit(Panel1, "edtPassword", ""), 362, 34, 170, 21);
    edtPassword->setEchoMode(QLineEdit::Password);
    auto* stars = new PasswordStarStyle();
    stars->setParent(edtPassword);
    edtPassword->setStyle(stars);
    btnLogueo = place(NewButton(Panel1, "btnLogueo", "&Logueo"), 543, 10, 65, 57);
    btnDeslogueo = place(NewButton(Panel1, "btnDeslogueo", "&Deslogueo"), 614, 8, 65, 57);
    auto* loginAnchors = new ControlAnchors(Panel1, QSize(Scale(688), Scale(73)));
    loginAnchors->Add(btnLogueo, Anchor::Top | Anchor::Right);
    loginAnchors->Add(btnDeslogueo, Anchor::Top | Anchor::Right);

    // The pages, filling Panel2 inside its bevel (the frame keeps the layout off it).
    PageControl1 = new QTabWidget(Panel2);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    auto* fill = new QVBoxLayout(Panel2);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->setSpacing(0);
    fill->addWidget(PageControl1);
    tabConfig = NewPage(PageControl1, "tabConfig", "Configuración");
    tabEncab = NewPage(PageControl1, "tabEncab", "Encabezados de pedidos");
    tabRenglones = NewPage(PageControl1, "tabRenglones", "Renglones de pedidos");
    tabResult = NewPage(PageControl1, "tabResult", "Resultado");

    // The validation switches, top to bottom; their tab order runs bottom to top.
    ckbCredito = WidenToCaption(
        place(NewCheckBox(tabConfig, "ckbCredito", "Controla si el cliente supera el crédito"), 100,
              49, 250, 17));
    ckbClieInhab = WidenToCaption(
        place(NewCheckBox(tabConfig, "ckbClieInhab", "Controla si el cliente esta inhabilitado"),
              100, 85, 250, 17));
    ckbTalonario = WidenToCaption(
        place(NewCheckBox(tabConfig, "ckbTalonario", "Controla el tipo de talonario seleccionado"),
              100, 122, 250, 17));
    ckbLPrecios = WidenToCaption(place(
        NewCheckBox(tabConfig, "ckbLPrecios", "Controla si la lista de precios esta habilitada"),
        100, 157, 250, 17));

    DBGrEncab = NewGrid(tabEncab, "DBGrEncab", dsEncab);
    DBGrRenglon = NewGrid(tabRenglones, "DBGrRenglon", dsRenglon);
    DBGrResult = NewGrid(tabResult, "DBGrResult", dsResult);

    // The work buttons and the exit button.
    btnCrearStr = place(NewButton(Panel3, "btnCrearStr", "&Crear Estructuras"), 7, 5, 120, 50);
    btnCargarXML = place(NewButton(Panel3, "btnCargarXML", "C&argar datos"), 133, 6, 120, 50);
    btnGrabarXML = place(NewButton(Panel3, "btnGrabarXML", "&Grabar datos"), 259, 6, 120, 50);
    btnIngresarPedidos =
        place(NewButton(Panel3, "btnIngresarPedidos", "&Ingresar pedidos"), 480, 6, 120, 50);
    btnSalir = place(NewButton(Panel3, "btnSalir", "&Salir"), 614, 6, 65, 51);
    auto* buttonAnchors = new ControlAnchors(Panel3, QSize(Scale(688), Scale(70)));
    for (QWidget* left : {btnCrearStr, btnCargarXML, btnGrabarXML}) {
        buttonAnchors->Add(left, Anchor::Left | Anchor::Bottom);
    }
    for (QWidget* right : {btnIngresarPedidos, btnSalir}) {
        buttonAnchors->Add(right, Anchor::Right | Anchor::Bottom);
    }

    // The keyboard: Enter logs in and Escape leaves, unless the focused control uses the key.
    SetDefaultButton(btnLogueo);
    SetCancelButton(btnSalir);
    SetPageControl(PageControl1);
    SetTabOrder(this, {Panel1, Panel2, Panel3});
    SetTabOrder(Panel1, {edtEmpresa, edtUsuario, edtPassword, btnLogueo, btnDeslogueo});
    SetTabOrder(Panel2, {PageControl1});
    SetTabOrder(tabConfig, {ckbLPrecios, ckbTalonario, ckbClieInhab, ckbCredito});
    SetTabOrder(Panel3, {btnIngresarPedidos, btnCrearStr, btnCargarXML, btnGrabarXML, btnSalir});

    // The handlers.
    btnLogueo->OnClick = [this](QObject* sender) { btnLogueoClick(sender); };
    btnDeslogueo->OnClick = [this](QObject* sender) { btnDeslogueoClick(sender); };
    btnCrearStr->OnClick = [this](QObject* sender) { btnCrearStrClick(sender); };
    btnIngresarPedidos->OnClick = [this](QObject* sender) { btnIngresarPedidosClick(sender); };
    btnCargarXML->OnClick = [this](QObject* sender) { btnCargarXMLClick(sender); };
    btnGrabarXML->OnClick = [this](QObject* sender) { btnGrabarXMLClick(sender); };
    btnSalir->OnClick = [this](QObject* sender) { btnSalirClick(sender); };
}
