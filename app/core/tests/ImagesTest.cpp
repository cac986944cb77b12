/*
 * Exercises three SvCommon image helpers against small generated images and rectangles: how a
 * whole image is classed by colour, how a size is fitted and centred inside a rectangle, and what
 * size an image reports. filled and split build the inputs, and each table row is checked on its
 * own with its description attached to any failure.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "platform/SvCommon.h"

namespace {

QImage filled(QColor color, int width = 20, int height = 10)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

/* Left part one colour, right part another. */
QImage split(QColor left, QColor right, int leftColumns, int width = 20, int height = 10)
{
    // Painting starts at column 0, so leftColumns counts the left-hand columns; with 0 the image
    // stays wholly the right colour.
    QImage image = filled(right, width, height);
    QPainter painter(&image);
    painter.fillRect(0, 0, leftColumns, height, left);
    return image;
}

TEST(Images, ColorType)
{
    struct Case {
        const char *what;
        QImage image;
        SvColorType expected;
    };
    // The 19 and 18 column rows bracket the share of black needed: 95% of columns is still classed
    // black, 90% is not. The transparent-margin row only holds if the four transparent columns are
    // not counted against white.
    const Case cases[] = {
        {"white", filled(Qt::white), SvColorWhite},
        {"black", filled(Qt::black), SvColorBlack},
        {"transparent", filled(Qt::transparent), SvColorTransparent},
        {"half white, half black", split(Qt::white, Qt::black, 10), SvColorOther},
        {"grey", filled(QColor(128, 128, 128)), SvColorOther},
        {"white with a transparent margin", split(Qt::transparent, Qt::white, 4), SvColorWhite},
        {"19 of 20 columns black", split(Qt::black, Qt::red, 19), SvColorBlack},
        {"18 of 20 columns black", split(Qt::black, Qt::red, 18), SvColorOther},
        {"no image", QImage(), SvColorOther},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SvCommon::colorTypeOfImage(c.image), c.expected) << c.what;
}

TEST(Images, FittedRectangle)
{
    struct Case {
        QSizeF size;
        QRectF in;
        QRectF expected;
    };
    // Worked row: 300x100 into 110x110 scales by 110/300, giving 110 by 36.67, centred at y = (110
    // - 36.67) / 2 = 36.67. Sizes that already fit keep their natural size, and the last row
    // shrinks 200x200 to height 50 and centres it at x = 25.
    const Case cases[] = {
        {{300, 100}, {0, 0, 110, 110}, {0, 36.6666666, 110, 36.6666666}}, /* wide, shrunk */
        {{100, 300}, {0, 0, 110, 110}, {36.6666666, 0, 36.6666666, 110}},       /* tall, shrunk */
        {{50, 20}, {0, 0, 110, 110}, {30, 45, 50, 20}},                         /* never enlarged */
        {{20, 50}, {0, 0, 110, 110}, {45, 30, 20, 50}},
        {{200, 200}, {0, 0, 100, 50}, {25, 0, 50, 50}},
    };
    for (const Case &c : cases) {
        QRectF r = SvCommon::maxProportionalRectWithSize(c.size, c.in);
        EXPECT_NEAR(r.width(), c.expected.width(), 1e-4);
        EXPECT_NEAR(r.height(), c.expected.height(), 1e-4);
        // Centring is computed from the rectangle's width and height alone, which matches only
        // because every row's rectangle starts at the origin.
        EXPECT_NEAR(r.x(), (c.in.width() - r.width()) / 2, 1e-4);
        EXPECT_NEAR(r.y(), (c.in.height() - r.height()) / 2, 1e-4);
    }
    // The wide case is also checked for exact position: its width fills the rectangle, so x stays
    // 0.
    QRectF wide = SvCommon::maxProportionalRectWithSize({300, 100}, {0, 0, 110, 110});
    EXPECT_NEAR(wide.y(), 36.6666, 1e-3);
    EXPECT_EQ(wide.x(), 0);
}

TEST(Images, SizeOfImage)
{
    // A null image reports 0x0 rather than failing.
    EXPECT_EQ(SvCommon::sizeOfImage(QImage()), QSize(0, 0));
    EXPECT_EQ(SvCommon::sizeOfImage(filled(Qt::red, 7, 3)), QSize(7, 3));
}

} // namespace
