// Alt with the underlined letter of a disabled button does nothing at all: before a login the
// work buttons are disabled, and their letters typed with Alt leave every edit as it was.

#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include "tests/app/WindowTest.h"

namespace {

class MnemonicTest : public WindowTest {};

TEST_F(MnemonicTest, TheLetterOfADisabledButtonIsNeverTypedIntoAnEdit) {
    for (QLineEdit* edit : {form->edtEmpresa, form->edtUsuario, form->edtPassword}) {
        const QString before = edit->text();
        edit->setFocus();
        edit->end(false);
        for (Qt::Key letter : {Qt::Key_C, Qt::Key_A, Qt::Key_G, Qt::Key_I, Qt::Key_Q}) {
            QTest::keyClick(edit, letter, Qt::AltModifier);
        }
        EXPECT_EQ(edit->text(), before) << edit->objectName().toStdString();
    }
    EXPECT_TRUE(fake.Log.empty());
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(form->PageControl1->currentIndex(), 0);

    QTest::keyClick(form->edtEmpresa, Qt::Key_X);
    EXPECT_EQ(form->edtEmpresa->text(), QStringLiteral("ZEMRAx")) << "plain letters still type";
}

}  // namespace
