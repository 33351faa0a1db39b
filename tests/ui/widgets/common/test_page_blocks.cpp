// Cards, banners, headers, AI blocks, the brand mark and step elements.
#include "support/widget_render.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/widgets/common/app_avatar.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/ai_block.h"
#include "ui/widgets/common/ai_label.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/brand_mark.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/notice_banner.h"
#include "ui/widgets/common/numbered_step.h"
#include "ui/widgets/common/section_header.h"
#include "ui/widgets/common/selectable_person_card.h"
#include "ui/widgets/common/step_progress.h"
#include "ui/widgets/common/text_line.h"

#include <QAccessible>
#include <QImageReader>
#include <QResource>
#include <QTest>

using testing_support::near;
using testing_support::RenderHost;

// Tests the widgets that make up a page by building each from a parameter struct and checking what
// it shows. Some are grabbed as images through RenderHost and compared with the light palette
// pixel by pixel, while others are asked directly for margins, styles, colours or accessibility
// data. Several tests then call setParams() on the same widget to check that it moves cleanly from
// one state to another. Tap handling is checked with simulated clicks and a local counter. The
// expected colours come from AppPalette::light(), so the setup that makes this palette current has
// to run first.
Q_DECLARE_METATYPE(NoticeBannerTone)

namespace {
// The page colour behind rendered widgets. A grabbed pixel that matches it shows that the widget
// painted nothing there.
const QColor kPage(0x80, 0x40, 0xC0);
}

// Qt Test runs the private slots as test functions. A slot ending in _data fills the table for the
// slot of the same name, which then runs once per row.
class TestPageBlocks : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the other slots. A failed comparison here stops the whole
    // run, so no test measures text or colours without the fonts and the light palette in place.
    void initTestCase()
    {
        QCOMPARE(AppFonts::loadAll(), QStringList());
        AppPalette::setCurrent(AppPalette::light());
    }

    void solidCard()
    {
        // The handler captures this counter by reference, so the counter must stay in scope as
        // long as the card can still be clicked.
        int taps = 0;
        auto *card = new AppCard({new TextLine(QStringLiteral("Contenido"), AppTextStyles::body()), [&taps] { ++taps; }});
        RenderHost host(card, kPage);
        const QImage image = host.grab();
        // Column 0 at mid-height is the left border, away from the rounded corners. Column 4 is
        // past the border but before the child, which starts at 16, so it shows the card's own
        // fill.
        QVERIFY(near(image.pixelColor(0, card->height() / 2), AppPalette::light().border, 3));
        QVERIFY(near(image.pixelColor(4, card->height() / 2), AppPalette::light().surface));
        QCOMPARE(card->child()->geometry().topLeft(), QPoint(16, 16));
        // The point (4, 4) lies in the padding, outside the child at (16, 16), so the click goes
        // to the card itself.
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(4, 4));
        QCOMPARE(taps, 1);
        // Without onTap it is not faded, only not clickable.
        card->setParams({card->child(), {}});
        QCOMPARE(card->paintOpacity(), 1.0);
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(4, 4));
        QCOMPARE(taps, 1);
    }

    void cardBorderColour()
    {
        AppCard plain({nullptr});
        QCOMPARE(plain.effectiveBorderColor(), ThemeColor(PaletteRole::border));
        // With no border colour given (the sixth value), the card picks one by style: border when
        // solid, borderStrong when dashed. An explicit colour wins even on a dashed card.
        AppCard dashed({nullptr, {}, {16, 16, 16, 16}, 16, std::nullopt, std::nullopt, 1, true});
        QCOMPARE(dashed.effectiveBorderColor(), ThemeColor(PaletteRole::borderStrong));
        AppCard given({nullptr, {}, {16, 16, 16, 16}, 16, std::nullopt, ThemeColor(PaletteRole::primary), 1.5, true});
        QCOMPARE(given.effectiveBorderColor(), ThemeColor(PaletteRole::primary));
    }

    void dashedCardIgnoresBackgroundAndWidth()
    {
        // The fifth value is a background and the seventh a border width of 6. A dashed card must
        // ignore both.
        auto *card = new AppCard({nullptr, {}, {16, 16, 16, 16}, 16, ThemeColor(PaletteRole::record), std::nullopt, 6, true});
        // The card has no child to give it a size, so it is fixed here. That makes (60, 40) its
        // exact centre.
        card->setFixedSize(120, 80);
        RenderHost host(card, kPage);
        const QImage image = host.grab();
        // Inside: the page shows through.
        QVERIFY(near(image.pixelColor(60, 40), kPage));
        // No 6 px border: 3 px in is still the page.
        QVERIFY(near(image.pixelColor(3, 40), kPage));
    }

    void dashesEveryEightPixels()
    {
        const QSizeF size(200.5, 100.5);
        const double radius = 0;
        const QPainterPath dashes = AppCard::dashedOutline(size, radius);
        // Each dash is a separate subpath, so the number of polygons is the number of dashes.
        const QList<QPolygonF> pieces = dashes.toSubpathPolygons();
        // Perimeter of the inset rectangle: 2 x (199.5 + 99.5) = 598 → 74
        // full periods and 6 left, which start one more dash.
        QCOMPARE(pieces.size(), 75);
        // The first dash starts at the outline's start and is 4 long.
        const QPolygonF first = pieces.first();
        // The length is summed over the segments because a dash may be made of more than two
        // points.
        double length = 0;
        for (qsizetype i = 1; i < first.size(); ++i)
            length += QLineF(first[i - 1], first[i]).length();
        QVERIFY(qAbs(length - 4.0) < 1e-6);
        QPainterPath outline;
        outline.addRect(QRectF(0.5, 0.5, 199.5, 99.5));
        // addRect() starts at the top-left corner, so the first dash must begin at (0.5, 0.5), the
        // corner of the outline inset by half a pixel.
        QCOMPARE(first.first(), outline.toSubpathPolygons().first().first());
        // Consecutive dashes start 8 apart along a straight edge.
        QVERIFY(qAbs(QLineF(pieces[0].first(), pieces[1].first()).length() - 8.0) < 1e-6);
    }

    void noticeBanner_data()
    {
        // A test data column needs a type known to Qt's meta-type system, which is why the enum is
        // declared to it at the top.
        QTest::addColumn<NoticeBannerTone>("tone");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("accent");
        const AppPalette &p = AppPalette::light();
        QTest::newRow("warn") << NoticeBannerTone::warn << p.warningSoft << p.warning;
        QTest::newRow("primary") << NoticeBannerTone::primary << p.primarySoft << p.primary;
    }

    void noticeBanner()
    {
        QFETCH(NoticeBannerTone, tone);
        QFETCH(QColor, background);
        QFETCH(QColor, accent);
        auto *banner = new NoticeBanner({QStringLiteral("Tenés 2 solicitudes pendientes"), LucideIcons::bell, tone});
        RenderHost host(banner, kPage);
        host.resize(400, 100);
        QVERIFY(!banner->chevron()->isVisible());
        QCOMPARE(banner->messageLine()->style().weight(), 600);
        QVERIFY(near(host.grab().pixelColor(6, banner->height() / 2), background));
        // The glyph reports a palette role, while the table holds a plain colour, so the expected
        // role is worked out by matching the accent against the light palette's warning colour.
        QCOMPARE(banner->findChild<IconGlyph *>()->effectiveColor(), ThemeColor(accent == AppPalette::light().warning
                                                                                   ? PaletteRole::warning
                                                                                   : PaletteRole::primary));
        int taps = 0;
        // Only the tap handler is added here. It alone must bring up the chevron and raise the
        // message weight from 600 to 700.
        banner->setParams({QStringLiteral("Tenés 2 solicitudes pendientes"), LucideIcons::bell, tone, [&taps] { ++taps; }});
        QVERIFY(banner->chevron()->isVisible());
        QCOMPARE(banner->messageLine()->style().weight(), 700);
        QTest::mouseClick(banner, Qt::LeftButton);
        QCOMPARE(taps, 1);
    }

    void noticeBannerWithoutTapAlignsIconWithFirstLine()
    {
        auto *banner = new NoticeBanner({QStringLiteral("Una noticia con bastante texto para ocupar varias líneas en un "
                                                        "banner angosto de la pantalla"),
                                         LucideIcons::info, NoticeBannerTone::warn});
        RenderHost host(banner, kPage, 0);
        host.resize(260, 200);
        // Lets pending layout events run, so that the geometry read below belongs to the narrow
        // width.
        QCoreApplication::processEvents();
        // Makes sure the message really wrapped. On a single line, a centred icon and a
        // top-aligned one could end up at the same height.
        QVERIFY(banner->messageLine()->height() > 40);
        QCOMPARE(banner->findChild<IconGlyph *>()->y(), 12);
    }

    void sectionHeader()
    {
        SectionHeader header({QStringLiteral("Próximas"), QStringLiteral("3 sesiones")});
        // isVisible() is true only when the parents are shown too, so without this call the checks
        // for visible parts would fail.
        header.show();
        QCOMPARE(QAccessible::queryAccessibleInterface(header.titleLine())->role(), QAccessible::Heading);
        QVERIFY(header.trailingLine()->isVisible());
        QVERIFY(!header.chip()->isVisible());
        // The trailing text is still passed, but a chip takes its place: only one of the two is
        // shown.
        header.setParams({QStringLiteral("Próximas"), QStringLiteral("3 sesiones"),
                          StatusChip::Params{QStringLiteral("Hoy"), {}, StatusChipTone::primary}});
        QVERIFY(!header.trailingLine()->isVisible());
        QVERIFY(header.chip()->isVisible());
    }

    void aiLabel()
    {
        // A suffix of nothing but spaces counts as none, so no stray space follows the label. A
        // real suffix is trimmed, joined with one space and keeps its case, while the label is put
        // in capitals.
        AiLabel label({QStringLiteral("Resumen"), QStringLiteral("   ")});
        QCOMPARE(label.textLine()->displayText(), QStringLiteral("RESUMEN"));
        label.setParams({QStringLiteral("Resumen"), QStringLiteral("  de la sesión ")});
        QCOMPARE(label.textLine()->displayText(), QStringLiteral("RESUMEN de la sesión"));
        QCOMPARE(label.textLine()->style().weight(), 800);
        QCOMPARE(label.textLine()->color(), ThemeColor(PaletteRole::ai));
    }

    void aiBlockKeepsChildrenInPlace()
    {
        auto *first = new TextLine(QStringLiteral("uno"), AppTextStyles::body());
        auto *second = new TextLine(QStringLiteral("dos"), AppTextStyles::body());
        auto *block = new AiBlock({QStringLiteral("Sugerencias"), nullptr, {first, second}});
        RenderHost host(block, kPage);
        QVERIFY(near(host.grab().pixelColor(6, 6), AppPalette::light().aiSoft));
        QPointer<QWidget> gone = second;
        // The first child is passed again and must stay under the same block. The second is left
        // out, so the block has to dispose of it.
        block->setParams({QStringLiteral("Sugerencias"), nullptr, {first}, {20, 20, 20, 20}, 8, 12});
        // Objects released with deleteLater() go only when their DeferredDelete event is
        // delivered. The test slot does not return to an event loop in between, so the event is
        // sent by hand before the pointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!gone);
        QCOMPARE(first->parentWidget(), block);
        QCOMPARE(block->layout()->contentsMargins(), QMargins(20, 20, 20, 20));
    }

    void brandMark()
    {
        BrandMark mark({28, false});
        QCOMPARE(mark.accessibleName(), QStringLiteral("Halvora"));
        QCOMPARE(mark.sizeHint().height(), 28);
        BrandMark large({32, true});
        QCOMPARE(large.sizeHint().height(), 32);
        // The two marks differ in both parameters, so the test asks only for a greater width,
        // while the height must equal the given size exactly.
        QVERIFY(large.sizeHint().width() > mark.sizeHint().width());
    }

    // Up to 128 pixels the icon is drawn from its pixels stored decoded
    // (the splash's first frame reads no image file): they must stay the
    // PNG's, at every size the screens ask for. Should the PNG change, the
    // stored copy is its pixels as QImageReader gives them, converted to
    // QImage::Format_ARGB32_Premultiplied, rows one after the other.
    void theBrandIconShowsThePngsPixels_data()
    {
        QTest::addColumn<int>("pixels");
        for (const int pixels : {128, 56, 36, 28})
            QTest::addRow("%d", pixels) << pixels;
    }
    void theBrandIconShowsThePngsPixels()
    {
        QFETCH(int, pixels);
        const QResource stored(QStringLiteral(":/icon/halvora-icon-128.argb"));
        QVERIFY(stored.isValid());
        // QResource::data() returns the bytes as they are stored, so they can serve as pixels
        // directly only when the resource is not compressed.
        QCOMPARE(stored.compressionAlgorithm(), QResource::NoCompression);
        QImageReader reader(QStringLiteral(":/icon/halvora-icon-128.png"), "png");
        QImage png = reader.read();
        QCOMPARE(png.size(), QSize(128, 128));
        // At 128 the PNG is compared as read. Smaller sizes, such as 56, are scaled smoothly first
        // and converted afterwards, and the result must be equal with no tolerance.
        if (pixels != 128)
            png = png.scaled(pixels, pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        png = png.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(BrandMark::iconImage(pixels), png);
    }

    void numberedStep()
    {
        NumberedStep plain({1, QStringLiteral("Elegí un horario")});
        QCOMPARE(plain.circleDiameter(), 28.0);
        QCOMPARE(plain.titleLine()->style(), AppTextStyles::body());
        QCOMPARE(plain.layout()->contentsMargins().top(), 3);
        // The text starts after the circle, 28 wide, and a gap of 12, so at 40.
        QCOMPARE(plain.layout()->contentsMargins().left(), 28 + 12);
        // A description switches the step to its larger form: a circle of 32 instead of 28, a
        // bolder title and no top margin.
        NumberedStep full({2, QStringLiteral("Confirmá"), QStringLiteral("Te llega un correo")});
        QCOMPARE(full.circleDiameter(), 32.0);
        QCOMPARE(full.titleLine()->style(), AppTextStyles::sans(700, 15, 22));
        QCOMPARE(full.layout()->contentsMargins().top(), 0);
    }

    void stepProgress()
    {
        StepProgress progress({2, 4, true});
        QCOMPARE(progress.accessibleName(), QStringLiteral("Paso 2 de 4"));
        // Segments are numbered from 1. Those before the current step are full and those after it
        // empty. The current one is running or full depending on the last parameter.
        QCOMPARE(progress.segmentState(1), StepProgress::SegmentState::full);
        QCOMPARE(progress.segmentState(2), StepProgress::SegmentState::running);
        QCOMPARE(progress.segmentState(3), StepProgress::SegmentState::empty);
        QCOMPARE(progress.segmentState(4), StepProgress::SegmentState::empty);
        progress.setParams({2, 4, false});
        QCOMPARE(progress.segmentState(2), StepProgress::SegmentState::full);
        // Three gaps of 6 leave 306 - 18 = 288 for four bars, 72 each. The second bar therefore
        // starts at 72 + 6 = 78.
        progress.resize(306, 6);
        // Four equal bars with 6 between.
        QCOMPARE(progress.segmentRect(1).width(), 72.0);
        QCOMPARE(progress.segmentRect(2).left(), 78.0);
    }

    void selectablePersonCard()
    {
        int taps = 0;
        auto *card = new SelectablePersonCard({QStringLiteral("MG"), QStringLiteral("María González"),
                                               QStringLiteral("Última sesión: 12 de marzo"), false,
                                               [&taps] { ++taps; }, std::nullopt});
        RenderHost host(card, kPage);
        host.resize(400, 120);
        QVERIFY(!card->chip()->isVisible());
        QCOMPARE(card->avatar()->params().size, 44.0);
        QCOMPARE(card->avatar()->params().tone, AppAvatarTone::neutral);
        QImage image = host.grab();
        QVERIFY(near(image.pixelColor(0, card->height() / 2), AppPalette::light().border, 3));
        QTest::mouseClick(card, Qt::LeftButton);
        QCOMPARE(taps, 1);
        // Selection is set here by the test, separately from the click above, which is checked
        // only for calling the handler.
        card->setSelected(true);
        image = host.grab();
        QVERIFY(near(image.pixelColor(1, card->height() / 2), AppPalette::light().primary, 3));
        // The mark is filled with primary.
        QVERIFY(near(image.pixelColor(card->width() - 14 - 26, card->height() / 2), AppPalette::light().primary, 3));
        // Selection must also reach assistive technology, as the checked state, and not only show
        // as colour.
        QVERIFY(QAccessible::queryAccessibleInterface(card)->state().checked);
    }
};

// Supplies a main() with a QApplication, which widgets need. The moc output is included below
// because the Q_OBJECT class is defined in a source file rather than a header.
QTEST_MAIN(TestPageBlocks)
#include "test_page_blocks.moc"
