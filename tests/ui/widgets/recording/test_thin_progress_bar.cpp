#include "support/widget_render.h"
#include "ui/theme/app_palette.h"
#include "ui/widgets/recording/thin_progress_bar.h"

#include <QTest>

using testing_support::near;
using testing_support::PaintCounter;
using testing_support::RenderHost;

namespace {
const QColor kPage(0x80, 0x40, 0xC0);
}

class TestThinProgressBar : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { AppPalette::setCurrent(AppPalette::light()); }

    // A minute's progress moves by a fifteenth of a pixel per audio piece:
    // the bar keeps every value but repaints once its end has moved half a pixel.
    void smallStepsRepaintOnceTheEndMovesHalfAPixel()
    {
        auto *bar = new ThinProgressBar(4, PaletteRole::record, PaletteRole::border);
        RenderHost host(bar, kPage, 0);
        host.resize(200, 4);
        host.grab();
        QCOMPARE(bar->width(), 200);
        PaintCounter painted(bar);
        bar->setValue(0.25);
        QVERIFY(painted.take() > 0);

        constexpr double kStep = 1.0 / 3000.0; // 0.067 px at 200 px
        for (int i = 1; i <= 7; ++i) {
            bar->setValue(0.25 + i * kStep);
            QCOMPARE(painted.take(), 0);
            QCOMPARE(bar->value(), 0.25 + i * kStep);
        }
        bar->setValue(0.25 + 8 * kStep);
        QVERIFY(painted.take() > 0);

        // Full and empty always show.
        bar->setValue(0.9999);
        painted.take();
        bar->setValue(1.0);
        QVERIFY(painted.take() > 0);
        const QImage full = host.grab();
        QVERIFY(near(full.pixelColor(198, 2), AppPalette::light().record, 8));
        bar->setValue(0.0);
        QVERIFY(painted.take() > 0);
        const QImage empty = host.grab();
        QVERIFY(!near(empty.pixelColor(100, 2), AppPalette::light().record, 8));
    }
};

QTEST_MAIN(TestThinProgressBar)
#include "test_thin_progress_bar.moc"
