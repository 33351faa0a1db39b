/*
 * Feeds short SVG path strings to the parser and compares the elements of the resulting
 * QPainterPath, including how numbers are split, how relative commands add up and which input is
 * refused. The second half covers the store marks: how a mark is scaled and centred in a given
 * space, that painting keeps to that space, and that the marks' own paths give sensible outlines
 * and colours. The tests share no state, so their order does not matter.
 */
#include "ui/common/svg_path.h"

#include "ui/widgets/session/store_mark.h"

#include <QImage>
#include <QPainter>
#include <QTest>

class TestSvgPath : public QObject
{
    Q_OBJECT

private slots:
    void aClosedRightTriangle()
    {
        // The lower-case l is relative: 0 10 from (10, 0) lands on (10, 10). Closing adds a fourth
        // element, the line back to (0, 0).
        const QPainterPath path = svgPath(QStringLiteral("M0 0 L10 0 l0 10 z"));
        QCOMPARE(path.elementCount(), 4);
        QCOMPARE(QPointF(path.elementAt(0)), QPointF(0, 0));
        QCOMPARE(QPointF(path.elementAt(1)), QPointF(10, 0));
        QCOMPARE(QPointF(path.elementAt(2)), QPointF(10, 10));
        QCOMPARE(QPointF(path.elementAt(3)), QPointF(0, 0));
        QCOMPARE(path.boundingRect(), QRectF(0, 0, 10, 10));
        // Both points are inside the bounding box, but only the one with x greater than y is on
        // the triangle's side of the diagonal.
        QVERIFY(path.contains(QPointF(8, 2)));
        QVERIFY(!path.contains(QPointF(2, 8)));
    }

    void numbersAfterAMoveDrawLines()
    {
        const QPainterPath absolute = svgPath(QStringLiteral("M1 1 5 1 5 5"));
        QCOMPARE(absolute.elementCount(), 3);
        QVERIFY(absolute.elementAt(1).isLineTo());
        QCOMPARE(QPointF(absolute.elementAt(2)), QPointF(5, 5));
        // Each relative pair counts from the point before it: (1, 1), then 4 0 gives (5, 1), then
        // 0 4 gives (5, 5).
        const QPainterPath relative = svgPath(QStringLiteral("m1 1 4 0 0 4"));
        QCOMPARE(QPointF(relative.elementAt(2)), QPointF(5, 5));
    }

    void numbersWithoutSeparators()
    {
        // "-2" starts a new number, ".5.5" is two numbers, exponents are read.
        const QPainterPath path = svgPath(QStringLiteral("M1-2L.5.5L1e1,2E-1"));
        QCOMPARE(QPointF(path.elementAt(0)), QPointF(1, -2));
        QCOMPARE(QPointF(path.elementAt(1)), QPointF(0.5, 0.5));
        QCOMPARE(QPointF(path.elementAt(2)), QPointF(10, 0.2));
    }

    void relativeCurvesStartAtTheCurrentPoint()
    {
        // A cubic curve takes three elements, so the move and two curves make 1 + 3 + 3 = 7.
        // Lower-case c measures all three of its points from (10, 10), not from one another, so 3
        // 3 ends at (13, 13). Upper-case C is absolute.
        const QPainterPath path = svgPath(QStringLiteral("M10 10c1 1 2 2 3 3C0 0 1 1 2 2"));
        QCOMPARE(path.elementCount(), 7);
        QVERIFY(path.elementAt(1).isCurveTo());
        QCOMPARE(QPointF(path.elementAt(1)), QPointF(11, 11));
        QCOMPARE(QPointF(path.elementAt(2)), QPointF(12, 12));
        QCOMPARE(QPointF(path.elementAt(3)), QPointF(13, 13));
        QCOMPARE(QPointF(path.elementAt(6)), QPointF(2, 2));
    }

    void unsupportedCommands_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("message");
        // The message quotes the command in force when the stray number is met: empty before any
        // command, and z or Z as written, since closing takes no numbers.
        QTest::newRow("a number first") << "10 10 L0 0" << "Unsupported SVG command \"\"";
        QTest::newRow("numbers after z") << "M0 0 L1 1 z 4 4" << "Unsupported SVG command \"z\"";
        QTest::newRow("numbers after Z") << "M0 0 L1 1 Z 4 4" << "Unsupported SVG command \"Z\"";
    }

    void unsupportedCommands()
    {
        QFETCH(QString, data);
        QFETCH(QString, message);
        try {
            svgPath(data);
            // Reached only if nothing was thrown.
            QFAIL("accepted");
        } catch (const UnsupportedSvgCommandError &error) {
            QCOMPARE(QString::fromUtf8(error.what()), message);
        }
    }

    void marksFitTheirSpaceCentredWithoutDistortion()
    {
        // The smaller of the two ratios wins. At 20/24 the mark is 20 wide, which leaves (40 - 20)
        // / 2 = 10 on each side.
        const StoreMark::Fit wide = StoreMark::fit(StoreMark::appleViewBox(), QSizeF(40, 20));
        QCOMPARE(wide.scale, 20.0 / 24.0);
        QCOMPARE(wide.offset, QPointF(10, 0));
        // Here the width decides. The mark takes 283 of the 566 in height, and half of the
        // remaining 283 is the offset of 141.5.
        const StoreMark::Fit tall = StoreMark::fit(StoreMark::googlePlayViewBox(), QSizeF(256, 566));
        QCOMPARE(tall.scale, 1.0);
        QCOMPARE(tall.offset, QPointF(0, 141.5));
        // The width ratio is 0/0, which is NaN, so the height ratio 48/24 = 2 has to be the one
        // used.
        const StoreMark::Fit nan = StoreMark::fit(QSizeF(0, 24), QSizeF(0, 48));
        QCOMPARE(nan.scale, 2.0);

        // Painted in a space twice as wide as high: nothing in the side margins.
        QImage image(80, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        StoreMark::paintGooglePlay(painter, image.size());
        painter.end();
        for (int y = 0; y < 40; ++y) {
            QCOMPARE(qAlpha(image.pixel(0, y)), 0);
            QCOMPARE(qAlpha(image.pixel(79, y)), 0);
        }
        QCOMPARE(image.pixelColor(40, 20).alpha(), 255);
    }

    void theMarksPathsRead()
    {
        QVERIFY(!StoreMark::applePath().isEmpty());
        QVERIFY(StoreMark::applePath().boundingRect().adjusted(-0.01, -0.01, 0.01, 0.01).intersects(QRectF(0, 0, 24, 24)));
        const auto &parts = StoreMark::googlePlayParts();
        QCOMPARE(parts.size(), 4);
        QCOMPARE(parts[0].first, QColor(0x34, 0xA8, 0x53));
        QCOMPARE(parts[1].first, QColor(0x42, 0x85, 0xF4));
        QCOMPARE(parts[2].first, QColor(0xFB, 0xBC, 0x04));
        QCOMPARE(parts[3].first, QColor(0xEA, 0x43, 0x35));
        // The allowed area is slightly larger than the mark's 256 by 283 box: -1 to 257 across and
        // -2 to 285 down.
        for (const auto &part : parts)
            QVERIFY(QRectF(-1, -2, 258, 287).contains(part.second.boundingRect()));
    }
};

QTEST_GUILESS_MAIN(TestSvgPath)
#include "test_svg_path.moc"
