/*
 * Checks the three chips: SelectChip, which can be chosen, SourceChip, which may carry an action,
 * and StatusChip, which shows a state. Colours are sampled from a grabbed image against a strong
 * page colour, while widths are compared through sizeHint without showing anything. In the first
 * two an empty callback takes the action away, but they react differently: SelectChip fades and
 * SourceChip turns into plain text.
 */
#include "support/widget_render.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/select_chip.h"
#include "ui/widgets/common/source_chip.h"
#include "ui/widgets/common/status_chip.h"

#include <QAccessible>
#include <QTest>

using testing_support::near;
using testing_support::RenderHost;

// QTest carries column values in a QVariant, which needs the enum to be a known metatype. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(StatusChipTone)

namespace {
const QColor kPage(0x80, 0x40, 0xC0);
}

class TestChips : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCOMPARE(AppFonts::loadAll(), QStringList());
        AppPalette::setCurrent(AppPalette::light());
    }

    void selectChipColours_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::newRow("selected") << true;
        QTest::newRow("not selected") << false;
    }

    void selectChipColours()
    {
        QFETCH(bool, selected);
        const AppPalette &p = AppPalette::light();
        // The lambda does nothing but is not empty, so the chip is enabled and its colours are not
        // faded.
        auto *chip = new SelectChip({QStringLiteral("Online"), selected, [] {}});
        RenderHost host(chip, kPage);
        QCOMPARE(chip->height(), 44);
        const QImage image = host.grab();
        // The middle of the width avoids the rounded ends. y = 3 is on the fill above the text, y
        // = 0 on the border.
        QVERIFY(near(image.pixelColor(image.width() / 2, 3), selected ? p.primary : p.surface));
        QVERIFY(near(image.pixelColor(image.width() / 2, 0), selected ? p.primary : p.borderStrong, 3));
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(chip);
        QCOMPARE(accessible->state().checked, selected);
    }

    void selectChipWidthFollowsCheckAndLeading()
    {
        SelectChip plain({QStringLiteral("Online"), false, [] {}});
        SelectChip chosen({QStringLiteral("Online"), true, [] {}});
        // The room of the 16 px check mark and its 6 px gap is kept before it
        // is chosen: the chip does not grow under the pointer.
        QCOMPARE(chosen.sizeHint().width(), plain.sizeHint().width());
        // The last argument, false, gives up the room for the check mark. The difference is 16 + 6
        // = 22.
        SelectChip value({QStringLiteral("Online"), false, [] {}, nullptr, false});
        QCOMPARE(plain.sizeHint().width() - value.sizeHint().width(), 22);
        SelectChip withLeading({QStringLiteral("Online"), false, [] {}, new IconGlyph(LucideIcons::video)});
        // Leading: 8 on the left instead of 16, the icon (18) and a gap of 8;
        // beside a leading element the check mark's gap is 8 too.
        QCOMPARE(withLeading.sizeHint().width() - plain.sizeHint().width(), -8 + 18 + 8 + 2);
        auto *glyph = withLeading.findChild<IconGlyph *>();
        QCOMPARE(glyph->effectiveSize(), 18.0);
    }

    void selectChipTapAndDisabled()
    {
        int taps = 0;
        auto *chip = new SelectChip({QStringLiteral("Online"), false, [&taps] { ++taps; }});
        RenderHost host(chip, kPage);
        QTest::mouseClick(chip, Qt::LeftButton);
        QCOMPARE(taps, 1);
        chip->setParams({QStringLiteral("Online"), false, {}});
        QTest::mouseClick(chip, Qt::LeftButton);
        // The second click must leave the counter at 1, as the new Params hold no callback.
        QCOMPARE(taps, 1);
        QCOMPARE(chip->paintOpacity(), 0.5);
    }

    void sourceChipIsAButtonOnlyWithOnTap()
    {
        int taps = 0;
        auto *chip = new SourceChip({QStringLiteral("Sesión del 3 de mayo"), [&taps] { ++taps; }});
        RenderHost host(chip, kPage);
        QCOMPARE(chip->height(), 32);
        QTest::mouseClick(chip, Qt::LeftButton);
        QCOMPARE(taps, 1);
        QCOMPARE(QAccessible::queryAccessibleInterface(chip)->role(), QAccessible::Button);
        chip->setParams({QStringLiteral("Sesión del 3 de mayo"), {}});
        // The role follows the current Params, so it is asked for again after the change. A role
        // fixed at construction would still say button.
        QCOMPARE(QAccessible::queryAccessibleInterface(chip)->role(), QAccessible::StaticText);
        // Without an action it is not faded: it is only a label.
        QCOMPARE(chip->paintOpacity(), 1.0);
        QTest::mouseClick(chip, Qt::LeftButton);
        QCOMPARE(taps, 1);
    }

    void statusChipTones_data()
    {
        QTest::addColumn<StatusChipTone>("tone");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("border");
        const AppPalette &p = AppPalette::light();
        // An invalid QColor stands for "no border". The test then expects the fill colour at the
        // edge as well.
        QTest::newRow("neutral") << StatusChipTone::neutral << p.surfaceMuted << QColor();
        QTest::newRow("primary") << StatusChipTone::primary << p.primarySoft << QColor();
        QTest::newRow("ai") << StatusChipTone::ai << p.aiSoft << QColor();
        QTest::newRow("warn") << StatusChipTone::warn << p.warningSoft << QColor();
        QTest::newRow("outline") << StatusChipTone::outline << p.surface << p.border;
        QTest::newRow("surface") << StatusChipTone::surface << p.surface << QColor();
    }

    void statusChipTones()
    {
        QFETCH(StatusChipTone, tone);
        QFETCH(QColor, background);
        QFETCH(QColor, border);
        auto *chip = new StatusChip({QStringLiteral("Pendiente"), {}, tone});
        RenderHost host(chip, kPage);
        // The chip shows capitals whatever the case of the label it is given.
        QCOMPARE(chip->shownText(), QStringLiteral("PENDIENTE"));
        // 3 + 16 + 3 high.
        QCOMPARE(chip->height(), 22);
        const QImage image = host.grab();
        // x = 4 is inside the fill but still left of the first letter.
        QVERIFY(near(image.pixelColor(4, chip->height() / 2), background));
        const QColor edge = image.pixelColor(0, chip->height() / 2);
        QVERIFY2(near(edge, border.isValid() ? border : background, 3), qPrintable(edge.name()));
    }

    void statusChipUpdatesInPlace()
    {
        // Never shown: sizeHint must follow setParams at once, without a layout pass.
        StatusChip chip({QStringLiteral("Pendiente"), {}, StatusChipTone::warn});
        const int narrow = chip.sizeHint().width();
        chip.setParams({QStringLiteral("Pendiente"), LucideIcons::clock, StatusChipTone::warn});
        // A 14 px icon and a gap of 4.
        QCOMPARE(chip.sizeHint().width() - narrow, 18);
        chip.setLabel(QStringLiteral("Confirmado"));
        // Assistive tools get the label as written, not the capitals that are painted.
        QCOMPARE(chip.accessibleName(), QStringLiteral("Confirmado"));
    }

    void statusChipRepaintsOnlyWhatChanged()
    {
        auto *chip = new StatusChip({QStringLiteral("Presencial"), {}, StatusChipTone::neutral});
        RenderHost host(chip, kPage);
        testing_support::PaintCounter painted(chip);
        host.grab();
        // Throws away the paints of the first drawing, so that the next count covers just the two
        // setters.
        painted.take();
        // Same label and same tone as before: a setter that is given the current value must not
        // ask for a repaint.
        chip->setLabel(QStringLiteral("Presencial"));
        chip->setTone(StatusChipTone::neutral);
        QCOMPARE(painted.take(), 0);
        chip->setLabel(QStringLiteral("Online"));
        QVERIFY(painted.take() > 0);
        QCOMPARE(chip->shownText(), QStringLiteral("ONLINE"));
    }
};

QTEST_MAIN(TestChips)
#include "test_chips.moc"
