// The window as it opens: its components with their layout values, the keyboard's order,
// and the state FormCreate leaves.

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTabWidget>
#include <QTest>

#include "base/Files.h"
#include "db/ADODataSet.h"
#include "db/DBGrid.h"
#include "db/DataSource.h"
#include "forms/Application.h"
#include "forms/Button.h"
#include "forms/Label.h"
#include "forms/QtText.h"
#include "tests/app/WindowTest.h"

namespace {

using LayoutTest = WindowTest;

// Buttons, check boxes included, give their caption with any '&' left in, as do labels. Line edits
// give their content. Any other kind gives "<no text>", which no design text in the table matches,
// so a control of an unexpected kind fails the text check.
std::string TextOf(const QWidget* w) {
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) {
        return QStringToAnsi(b->text());
    }
    if (auto* l = qobject_cast<const QLabel*>(w)) {
        return QStringToAnsi(l->text());
    }
    if (auto* e = qobject_cast<const QLineEdit*>(w)) {
        return QStringToAnsi(e->text());
    }
    return "<no text>";
}

// Where a control sits in its parent, and what it says.
struct Placement {
    // Expected objectName, also printed with each failing check so the row at fault can be found.
    const char* Name;
    QWidget* Control;
    // Design geometry in the parent's coordinates; the loop compares the size in a different way
    // for each kind of control.
    int Left, Top, Width, Height;
    // Text as TextOf returns it, so mnemonic ampersands stay in, as in "&Logueo".
    const char* Text;
};

TEST_F(LayoutTest, WindowHasItsCaptionSizeAndPosition) {
    EXPECT_EQ(form->Caption(), "Form1");
    // The three panels stack from the top, each as wide as the window: heights 73 + 310 + 70 =
    // 453, the window's full height.
    EXPECT_EQ(form->size(), QSize(688, 453));
    EXPECT_EQ(form->pos(), QPoint(290, 151));
    EXPECT_EQ(form->font().family(), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(form->Panel1->geometry(), QRect(0, 0, 688, 73));
    EXPECT_EQ(form->Panel2->geometry(), QRect(0, 73, 688, 310));
    EXPECT_EQ(form->Panel3->geometry(), QRect(0, 383, 688, 70));
    for (QFrame* panel : {form->Panel1, form->Panel2, form->Panel3}) {
        EXPECT_EQ(panel->frameShape(), QFrame::Panel);
        EXPECT_EQ(panel->frameShadow(), QFrame::Raised);
        EXPECT_EQ(panel->lineWidth(), 1);
    }
    // The page control sits one pixel inside Panel2 on every side: 688 - 2 = 686 wide and 310 - 2
    // = 308 high, beside a panel frame of line width 1.
    EXPECT_EQ(form->PageControl1->geometry(), QRect(1, 1, 686, 308));
}

TEST_F(LayoutTest, ControlsSitWhereTheDesignPutsThem) {
    const Placement placements[] = {
        {"Label2", form->Label2, 15, 40, 84, 13, "Nombre Empresa:"},
        {"Label3", form->Label3, 290, 16, 39, 13, "Usuario:"},
        {"Label4", form->Label4, 290, 40, 49, 13, "Password:"},
        {"edtEmpresa", form->edtEmpresa, 104, 34, 170, 21, "ZEMRA"},
        {"edtUsuario", form->edtUsuario, 362, 10, 170, 21, "Supervisor"},
        {"edtPassword", form->edtPassword, 362, 34, 170, 21, ""},
        {"btnLogueo", form->btnLogueo, 543, 10, 65, 57, "&Logueo"},
        {"btnDeslogueo", form->btnDeslogueo, 614, 8, 65, 57, "&Deslogueo"},
        {"ckbCredito", form->ckbCredito, 100, 49, 250, 17,
         "Controla si el cliente supera el crédito"},
        {"ckbClieInhab", form->ckbClieInhab, 100, 85, 250, 17,
         "Controla si el cliente esta inhabilitado"},
        {"ckbTalonario", form->ckbTalonario, 100, 122, 250, 17,
         "Controla el tipo de talonario seleccionado"},
        {"ckbLPrecios", form->ckbLPrecios, 100, 157, 250, 17,
         "Controla si la lista de precios esta habilitada"},
        {"btnCrearStr", form->btnCrearStr, 7, 5, 120, 50, "&Crear Estructuras"},
        {"btnCargarXML", form->btnCargarXML, 133, 6, 120, 50, "C&argar datos"},
        {"btnGrabarXML", form->btnGrabarXML, 259, 6, 120, 50, "&Grabar datos"},
        {"btnIngresarPedidos", form->btnIngresarPedidos, 480, 6, 120, 50, "&Ingresar pedidos"},
        {"btnSalir", form->btnSalir, 614, 6, 65, 51, "&Salir"},
    };
    for (const Placement& p : placements) {
        QWidget* control = p.Control;
        // Checking the name first catches a table row that points at the wrong control before its
        // geometry is blamed.
        EXPECT_EQ(control->objectName().toStdString(), p.Name);
        // Every kind of control must keep the design's top-left corner, whatever its size rule.
        EXPECT_EQ(control->pos(), QPoint(p.Left, p.Top)) << p.Name;
        EXPECT_EQ(TextOf(control), p.Text) << p.Name;
        if (qobject_cast<QLabel*>(control)) {
            // Labels size themselves to their caption in the font at hand.
            EXPECT_EQ(control->size(), control->sizeHint()) << p.Name;
        } else if (qobject_cast<QCheckBox*>(control)) {
            // Switches keep their design size unless the caption needs more width.
            EXPECT_EQ(control->width(), std::max(p.Width, control->sizeHint().width())) << p.Name;
            // Only the width may grow; the height stays at the design's 17 pixels.
            EXPECT_EQ(control->height(), p.Height) << p.Name;
        } else {
            // Line edits and buttons keep the exact design size, such as 65 x 57 for btnLogueo.
            EXPECT_EQ(control->size(), QSize(p.Width, p.Height)) << p.Name;
        }
    }
    // All four switches open checked.
    for (QCheckBox* box :
         {form->ckbCredito, form->ckbClieInhab, form->ckbTalonario, form->ckbLPrecios}) {
        EXPECT_TRUE(box->isChecked()) << box->objectName().toStdString();
    }
}

// Changing the window's font must reach the labels, which then grow to fit without moving.
TEST_F(LayoutTest, LabelsFitTheirCaptionsInAWiderFontAndKeepTheirPlace) {
    // Fonts a system may have instead of the design's: wider by the 6 % seen on a fresh
    // desktop, by much more, and larger.
    struct Case {
        const char* Name;
        // With PercentageSpacing, 100 means normal spacing, so 106 is 6 % wider and 140 is 40 %
        // wider.
        qreal Spacing;  // percent
        int PixelSize;
    };
    const Case cases[] = {{"6 % wider", 106, 11}, {"40 % wider", 140, 11}, {"larger", 100, 16}};
    // Each label with the design's left and top, which must survive every font.
    const std::tuple<TLabel*, int, int> labels[] = {
        {form->Label2, 15, 40}, {form->Label3, 290, 16}, {form->Label4, 290, 40}};
    for (const Case& c : cases) {
        // The copy carries the previous case's font, but both varied attributes are set again, so
        // each case gets exactly its own spacing and size.
        QFont font = form->font();
        font.setLetterSpacing(QFont::PercentageSpacing, c.Spacing);
        font.setPixelSize(c.PixelSize);
        // The window's font reaches child widgets that set no font of their own; the spacing check
        // below confirms each label picked it up.
        form->setFont(font);
        for (const auto& [label, left, top] : labels) {
            const std::string name = label->objectName().toStdString() + ", " + c.Name;
            const QFontMetrics metrics(label->font());
            EXPECT_EQ(label->font().letterSpacing(), c.Spacing) << name;
            // Only lower bounds: the label must be at least as wide as its caption's advance and
            // as tall as a line, so nothing is clipped, but it may be larger.
            EXPECT_GE(label->width(), metrics.horizontalAdvance(label->text())) << name;
            EXPECT_GE(label->height(), metrics.height()) << name;
            EXPECT_EQ(label->pos(), QPoint(left, top)) << name << ": the design's place stays";
        }
    }
}

TEST_F(LayoutTest, PagesAndGridsFollowTheDesign) {
    // ASSERT stops here so the index loop below never asks for a page that is not there.
    ASSERT_EQ(form->PageControl1->count(), 4);
    const std::pair<QWidget*, const char*> pages[] = {
        {form->tabConfig, "Configuración"},
        {form->tabEncab, "Encabezados de pedidos"},
        {form->tabRenglones, "Renglones de pedidos"},
        {form->tabResult, "Resultado"},
    };
    // Index i ties each page widget to its tab caption, so a swapped page order fails both checks.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(form->PageControl1->widget(i), pages[i].first);
        EXPECT_EQ(QStringToAnsi(form->PageControl1->tabText(i)), pages[i].second);
    }
    const std::tuple<TDBGrid*, QWidget*, TDataSource*, TADODataSet*, const char*> chains[] = {
        {form->DBGrEncab, form->tabEncab, form->dsEncab, form->ADODSEncab, "ADODSEncab"},
        {form->DBGrRenglon, form->tabRenglones, form->dsRenglon, form->ADODSRenglon,
         "ADODSRenglon"},
        {form->DBGrResult, form->tabResult, form->dsResult, form->ADODSResult, "ADODSResult"},
    };
    // Each chain must link grid to page, page to data source, data source to data set, and end in
    // a data set that is named and still closed.
    for (const auto& [grid, page, source, dataSet, name] : chains) {
        EXPECT_EQ(grid->parentWidget(), page);
        EXPECT_EQ(grid->DataSource(), source);
        EXPECT_EQ(source->DataSet(), dataSet);
        EXPECT_EQ(dataSet->Name(), name);
        EXPECT_FALSE(dataSet->Active());
        // The page's client area is filled by its grid.
        form->PageControl1->setCurrentWidget(page);
        QApplication::processEvents();
        // page->rect() starts at (0, 0), so the grid must cover the page's whole client area.
        EXPECT_EQ(grid->geometry(), page->rect()) << name;
    }
}

TEST_F(LayoutTest, PasswordShowsStars) {
    EXPECT_EQ(form->edtPassword->echoMode(), QLineEdit::Password);
    // Asks the widget's style which character masks the password; the test expects '*'.
    EXPECT_EQ(form->edtPassword->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr,
                                                    form->edtPassword),
              '*');
    // Three keys typed: the display shows three stars, while text() keeps the real characters.
    QTest::keyClicks(form->edtPassword, "abc");
    EXPECT_EQ(form->edtPassword->displayText(), QStringLiteral("***"));
    EXPECT_EQ(form->edtPassword->text(), QStringLiteral("abc"));
}

TEST_F(LayoutTest, AnchoredControlsKeepTheirEdgesWhenTheWindowGrows) {
    // The window grows by 200 in each direction, from 688 x 453 to 888 x 553.
    form->resize(888, 553);
    QApplication::processEvents();
    EXPECT_EQ(form->Panel1->geometry(), QRect(0, 0, 888, 73));
    // Panel3 stays on the bottom edge, 383 + 100 = 483 with height 70. Panel2 takes the rest: 553
    // - 73 - 70 = 410.
    EXPECT_EQ(form->Panel3->geometry(), QRect(0, 483, 888, 70));
    EXPECT_EQ(form->Panel2->geometry(), QRect(0, 73, 888, 410));
    // Right-anchored controls move by the full 200: btnLogueo goes from 543 to 743 and
    // btnDeslogueo from 614 to 814.
    EXPECT_EQ(form->btnLogueo->geometry(), QRect(743, 10, 65, 57));
    EXPECT_EQ(form->btnDeslogueo->geometry(), QRect(814, 8, 65, 57));
    // Left-anchored controls keep their geometry, whatever the width.
    EXPECT_EQ(form->edtUsuario->geometry(), QRect(362, 10, 170, 21));
    EXPECT_EQ(form->btnCrearStr->geometry(), QRect(7, 5, 120, 50));
    EXPECT_EQ(form->btnGrabarXML->geometry(), QRect(259, 6, 120, 50));
    // btnIngresarPedidos moves from 480 to 680 and btnSalir from 614 to 814, while btnCrearStr and
    // btnGrabarXML stay put.
    EXPECT_EQ(form->btnIngresarPedidos->geometry(), QRect(680, 6, 120, 50));
    EXPECT_EQ(form->btnSalir->geometry(), QRect(814, 6, 65, 51));
}

TEST_F(LayoutTest, OpensWithTheWorkControlsDisabledOnTheConfigurationPage) {
    for (QWidget* w :
         std::initializer_list<QWidget*>{form->btnCrearStr, form->btnCargarXML, form->btnGrabarXML,
                                         form->btnIngresarPedidos, form->PageControl1}) {
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    }
    for (QWidget* w :
         std::initializer_list<QWidget*>{form->edtEmpresa, form->edtUsuario, form->edtPassword,
                                         form->btnLogueo, form->btnDeslogueo, form->btnSalir}) {
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    }
    // The switches and the grids keep their own state, out of reach inside the pages.
    for (QWidget* w : std::initializer_list<QWidget*>{form->ckbCredito, form->DBGrEncab}) {
        // isEnabledTo(PageControl1) being true shows the control is not disabled itself.
        // isEnabled() is false only because the disabled page control above it is.
        EXPECT_TRUE(w->isEnabledTo(form->PageControl1)) << w->objectName().toStdString();
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    }
    EXPECT_EQ(form->PageControl1->currentIndex(), 0);
    // Focus starts in the company edit.
    EXPECT_EQ(QApplication::focusWidget(), form->edtEmpresa);
    EXPECT_TRUE(TForm1State::Pedidos(*form).IsEmpty());
    EXPECT_FALSE(TForm1State::Encab(*form));
    EXPECT_FALSE(TForm1State::Renglon(*form));
    EXPECT_FALSE(TForm1State::Result(*form));
    // Directorio starts as the executable's folder, ending in '/' as the next line checks.
    EXPECT_EQ(TForm1State::Directorio(*form), ExtractFilePath(Application->ExeName()));
    EXPECT_EQ(TForm1State::Directorio(*form).back(), '/');
    EXPECT_TRUE(fake.Log.empty()) << "nothing reaches the service before a login";
}

TEST_F(LayoutTest, TabRunsThroughTheControlsInTheirOrder) {
    // Return goes to btnLogueo and Escape to btnSalir, the window's default and cancel buttons.
    EXPECT_EQ(form->DefaultButton(), form->btnLogueo);
    EXPECT_EQ(form->CancelButton(), form->btnSalir);
    const std::vector<QWidget*> order = form->TabOrder();
    // Index in the tab order. A widget that is missing gets order.size(), so two missing widgets
    // compare equal and fail the strict check below.
    auto position = [&](QWidget* w) {
        return std::find(order.begin(), order.end(), w) - order.begin();
    };
    const std::vector<QWidget*> expected = {
        form->edtEmpresa,   form->edtUsuario,         form->edtPassword,
        form->btnLogueo,    form->btnDeslogueo,       form->PageControl1->focusProxy(),
        form->ckbLPrecios,  form->ckbTalonario,       form->ckbClieInhab,
        form->ckbCredito,   form->btnIngresarPedidos, form->btnCrearStr,
        form->btnCargarXML, form->btnGrabarXML,       form->btnSalir};
    // Only consecutive pairs are compared: the listed widgets must appear in this relative order,
    // and other widgets may sit between them.
    for (size_t i = 1; i < expected.size(); ++i) {
        EXPECT_LT(position(expected[i - 1]), position(expected[i]))
            << expected[i - 1]->objectName().toStdString() << " before "
            << expected[i]->objectName().toStdString();
    }
    // With the work controls disabled, Tab skips them and the pages.
    form->edtEmpresa->setFocus();
    const std::vector<QWidget*> walk = {form->edtUsuario,   form->edtPassword, form->btnLogueo,
                                        form->btnDeslogueo, form->btnSalir,    form->edtEmpresa};
    // Each Tab goes from whatever has focus. The walk ends back on edtEmpresa, so Tab wraps from
    // btnSalir past the disabled work buttons and pages.
    for (QWidget* next : walk) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
    }
}

}  // namespace
