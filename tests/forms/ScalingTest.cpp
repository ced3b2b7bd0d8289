// Layout at 96 DPI and the font-scaling rule.

#include <gtest/gtest.h>

#include "forms/Form.h"

namespace {

TEST(Scaling, MulDivRoundsHalfAwayFromZeroAndRefusesWhatItCannotHold) {
    struct Case {
        int number, numerator, denominator, result;
    };
    // Worked cases: 10*3/4 = 7.5 becomes 8, 10/4 = 2.5 becomes 3, and -2.5 becomes -3. A zero
    // denominator gives -1, and 2000000000*2 does not fit in an int, so it gives -1 as well.
    const Case cases[] = {
        {688, 13, 13, 688}, {10, 3, 4, 8},          {10, 1, 4, 3},  {-10, 1, 4, -3},
        {10, -1, 4, -3},    {7, 1, 2, 4},           {-7, 1, 2, -4}, {5, 0, 3, 0},
        {1, 1, 0, -1},      {2000000000, 2, 1, -1},  // beyond int: -1, as the platform answers
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TForm::MulDiv(c.number, c.numerator, c.denominator), c.result)
            << c.number << "*" << c.numerator << "/" << c.denominator;
    }
}

TEST(Scaling, PositionsAndSizesFollowTheTextHeightAgainstThirteen) {
    struct Case {
        int dpi, textHeight, scaled688, scaled453;
    };
    const Case cases[] = {
        {96, 13, 688, 453},
        {120, 16, 847, 558},  // 688*16/13, 453*16/13
        {144, 20, 1058, 697},
        {72, 10, 529, 348},
    };
    for (const Case& c : cases) {
        // The text height is 13 at 96 DPI. Sizes then scale by height/13, e.g. 688*16/13 = 846.8,
        // which rounds to 847.
        EXPECT_EQ(TForm::TextHeightForDpi(c.dpi), c.textHeight) << c.dpi;
        EXPECT_EQ(TForm::ScaleForDpi(688, c.dpi), c.scaled688) << c.dpi;
        EXPECT_EQ(TForm::ScaleForDpi(453, c.dpi), c.scaled453) << c.dpi;
    }
}

TEST(Scaling, AFormLaysOutInDesignPixelsWithThePlatformFont) {
    TForm form;
    // The exact pixel checks below only hold at 96 DPI, so the test stops here on any other
    // screen.
    ASSERT_EQ(form.logicalDpiY(), 96) << "the test screen is expected at 96 DPI";
    form.SetCaption("Form1");
    form.SetClientSize(688, 453);
    form.SetPosition(290, 151);
    QWidget* panel = new QWidget(&form);
    form.SetBounds(panel, 0, 383, 688, 70);

    EXPECT_EQ(form.Caption(), "Form1");
    EXPECT_EQ(form.size(), QSize(688, 453));
    EXPECT_EQ(form.pos(), QPoint(290, 151));
    EXPECT_EQ(panel->geometry(), QRect(0, 383, 688, 70));
    EXPECT_EQ(form.font().family(), "MS Sans Serif");
    EXPECT_EQ(form.font().pixelSize(), 11);
    // The panel has no font of its own and takes the form's 11-pixel font.
    EXPECT_EQ(panel->font().pixelSize(), 11);  // children take the form's font
    EXPECT_TRUE(form.isWindow());
}

}  // namespace
