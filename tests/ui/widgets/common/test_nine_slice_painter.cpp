#include "ui/widgets/common/nine_slice_painter.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTest>

#include <algorithm>

namespace {

void drawCard(QPainter &painter, const QRectF &box, const NineSlicePainter::Key &key)
{
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(box, key.radius, key.radius);
    painter.fillPath(shape, QColor::fromRgba(key.first));
    if (key.width > 0) {
        const double inset = key.width / 2;
        painter.setPen(QPen(QColor::fromRgba(key.second), key.width));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), key.radius - inset, key.radius - inset);
    }
}

int drawCalls = 0;

void countingDraw(QPainter &painter, const QRectF &box, const NineSlicePainter::Key &key)
{
    ++drawCalls;
    drawCard(painter, box, key);
}

// A backdrop with detail, so copying that blended wrongly shows.
QImage backdrop(const QSize &size, double scale)
{
    QImage image(size * scale, QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    image.fill(QColor(0x20, 0x24, 0x22));
    QPainter painter(&image);
    for (int y = 0; y < size.height(); y += 4)
        painter.fillRect(QRect(0, y, size.width(), 2), QColor::fromHsv((y * 7) % 360, 90, 230));
    return image;
}

// The largest difference of any channel between two images of one size.
int largestDifference(const QImage &a, const QImage &b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({largest, qAbs(qRed(p) - qRed(q)), qAbs(qGreen(p) - qGreen(q)), qAbs(qBlue(p) - qBlue(q))});
        }
    return largest;
}

} // namespace

class TestNineSlicePainter : public QObject
{
    Q_OBJECT

private slots:
    // The copied box matches the box drawn directly, pixel for pixel up to
    // the rounding of blending in two steps (a few levels of 255 where the
    // fill is translucent), at every size and device scale.
    void copiesWhatDrawingGives_data()
    {
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<double>("radius");
        QTest::addColumn<QRgb>("fill");
        QTest::addColumn<double>("border");
        QTest::addColumn<double>("scale");
        const QRgb surface = qRgb(0xFF, 0xFF, 0xFF);
        const QRgb translucent = qRgba(0x1E, 0x6F, 0x5C, 0x40);
        QTest::newRow("card") << QRect(3, 5, 300, 120) << 16.0 << surface << 1.0 << 1.0;
        QTest::newRow("card, 2x") << QRect(3, 5, 300, 120) << 16.0 << surface << 1.0 << 2.0;
        QTest::newRow("card, 3x") << QRect(1, 1, 90, 70) << 12.0 << surface << 1.0 << 3.0;
        QTest::newRow("half-pixel radius") << QRect(0, 0, 211, 68) << 14.5 << surface << 0.0 << 1.0;
        QTest::newRow("smallest copied") << QRect(2, 2, 37, 37) << 16.0 << surface << 1.0 << 1.0;
        QTest::newRow("thick border") << QRect(4, 4, 140, 90) << 10.0 << surface << 3.0 << 1.0;
        QTest::newRow("translucent fill") << QRect(0, 0, 160, 64) << 11.2 << translucent << 1.0 << 1.0;
        QTest::newRow("square corners") << QRect(6, 6, 50, 40) << 0.0 << surface << 1.0 << 1.0;
    }

    void copiesWhatDrawingGives()
    {
        QFETCH(QRect, rect);
        QFETCH(double, radius);
        QFETCH(QRgb, fill);
        QFETCH(double, border);
        QFETCH(double, scale);
        const NineSlicePainter::Key key{
            .draw = drawCard, .radius = radius, .first = fill, .second = qRgb(0xD5, 0xDD, 0xD9), .width = border};
        const QSize size(rect.right() + 8, rect.bottom() + 8);

        QImage drawn = backdrop(size, scale);
        {
            QPainter painter(&drawn);
            drawCard(painter, rect.toRectF(), key);
        }
        QImage copied = backdrop(size, scale);
        {
            QPainter painter(&copied);
            QVERIFY(NineSlicePainter::copies(painter, rect, key));
            NineSlicePainter::paint(painter, rect, key);
        }
        QVERIFY2(largestDifference(drawn, copied) <= 3,
                 qPrintable(QStringLiteral("differs by %1").arg(largestDifference(drawn, copied))));
    }

    // Where copying cannot match, the box is drawn: faded, at a fractional
    // scale, turned, or too small for its corners.
    void drawsWhereCopyingCannotMatch_data()
    {
        QTest::addColumn<int>("setting");
        QTest::newRow("faded") << 0;
        QTest::newRow("fractional scale") << 1;
        QTest::newRow("turned") << 2;
        QTest::newRow("too small") << 3;
        QTest::newRow("other composition") << 4;
    }

    void drawsWhereCopyingCannotMatch()
    {
        QFETCH(int, setting);
        const NineSlicePainter::Key key{
            .draw = countingDraw, .radius = 12, .first = qRgb(250, 250, 250), .second = qRgb(200, 200, 200), .width = 1};
        QImage image(300, 300, QImage::Format_RGB32);
        image.fill(Qt::white);
        QRect rect(10, 10, 120, 80);
        QPainter painter(&image);
        switch (setting) {
        case 0:
            painter.setOpacity(0.5);
            break;
        case 1:
            painter.scale(1.25, 1.25);
            break;
        case 2:
            painter.rotate(10);
            break;
        case 3:
            rect = QRect(10, 10, 120, 2 * NineSlicePainter::cornerSide(key));
            break;
        default:
            painter.setCompositionMode(QPainter::CompositionMode_Multiply);
            break;
        }
        QVERIFY(!NineSlicePainter::copies(painter, rect, key));
        drawCalls = 0;
        NineSlicePainter::paint(painter, rect, key);
        QCOMPARE(drawCalls, 1);
        // The painter's state is left as it was.
        QCOMPARE(painter.opacity(), setting == 0 ? 0.5 : 1.0);
    }

    // A box is drawn once per look; later boxes of any size copy that image,
    // and a change of colour (a theme switch) draws a new one.
    void drawsOnceForEachLook()
    {
        QImage image(400, 400, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        NineSlicePainter::Key key{
            .draw = countingDraw, .radius = 9, .first = qRgb(1, 2, 3), .second = qRgb(4, 5, 6), .width = 1};
        drawCalls = 0;
        for (int width = 100; width <= 300; width += 10)
            NineSlicePainter::paint(painter, QRect(0, 0, width, 80), key);
        QCOMPARE(drawCalls, 1);
        key.first = qRgb(7, 8, 9);
        NineSlicePainter::paint(painter, QRect(0, 0, 120, 80), key);
        QCOMPARE(drawCalls, 2);
    }

    // Many looks (colours fading in, say) do not grow the kept images for ever.
    void keepsABoundedNumberOfImages()
    {
        QImage image(100, 100, QImage::Format_RGB32);
        QPainter painter(&image);
        for (int i = 0; i < 2000; ++i)
            NineSlicePainter::paint(painter, QRect(0, 0, 60, 60),
                                    {.draw = drawCard, .radius = 8, .first = qRgb(i % 256, i / 256, 0)});
        QVERIFY(NineSlicePainter::cachedImages() <= 256);
    }
};

QTEST_MAIN(TestNineSlicePainter)
#include "test_nine_slice_painter.moc"
