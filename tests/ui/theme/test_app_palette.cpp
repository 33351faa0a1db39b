/*
 * Pins the colours of the light and dark palettes and the arithmetic done on them. Each role is
 * compared in both themes as an #AARRGGBB string, so a changed opacity fails just like a changed
 * hue. Further tests cover link contrast, the bar shadow, blending between two palettes and the
 * palette in force. That last one is shared by the whole program, so the test that switches it
 * sets the light palette again at its end.
 */
#include "ui/theme/app_palette.h"

#include <QTest>

namespace {

// rgba() packs the colour as 0xAARRGGBB. Padding to eight digits keeps the leading zeros of a
// nearly transparent colour, and toUpper() is needed because arg() writes hex digits in lower
// case.
QString argb(const QColor &color)
{
    return QStringLiteral("#%1").arg(color.rgba(), 8, 16, QLatin1Char('0')).toUpper();
}

} // namespace

class TestAppPalette : public QObject
{
    Q_OBJECT

private slots:
    void roles_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("light");
        QTest::addColumn<QString>("dark");
        // #AARRGGBB; the scrims carry their opacity in the alpha byte.
        const struct {
            PaletteRole role;
            const char *name;
            const char *light;
            const char *dark;
        } rows[] = {
            {PaletteRole::background, "background", "#FFF2F5F3", "#FF0E1513"},
            {PaletteRole::surface, "surface", "#FFFFFFFF", "#FF16201C"},
            {PaletteRole::surfaceMuted, "surfaceMuted", "#FFE4EBE7", "#FF212E29"},
            {PaletteRole::border, "border", "#FFD3DCD7", "#FF2B3933"},
            {PaletteRole::borderStrong, "borderStrong", "#FF78877F", "#FF6E8078"},
            {PaletteRole::text, "text", "#FF13221C", "#FFE8EFEB"},
            {PaletteRole::textMuted, "textMuted", "#FF4C5B54", "#FFA3B3AC"},
            {PaletteRole::primary, "primary", "#FF1D5A47", "#FF7FCBAE"},
            {PaletteRole::onPrimary, "onPrimary", "#FFFFFFFF", "#FF0E1513"},
            {PaletteRole::primarySoft, "primarySoft", "#FFDDEDE5", "#FF1B3A30"},
            {PaletteRole::ai, "ai", "#FF5847B0", "#FFB9AEF5"},
            {PaletteRole::onAi, "onAi", "#FFFFFFFF", "#FF120F24"},
            {PaletteRole::aiSoft, "aiSoft", "#FFEEEBFA", "#FF27223F"},
            {PaletteRole::record, "record", "#FFB23A1E", "#FFF2937A"},
            {PaletteRole::onRecord, "onRecord", "#FFFFFFFF", "#FF1A0A06"},
            {PaletteRole::recordSoft, "recordSoft", "#FFFAE6E0", "#FF3A1E17"},
            {PaletteRole::warning, "warning", "#FF855400", "#FFE8B55C"},
            {PaletteRole::warningSoft, "warningSoft", "#FFFBF0D9", "#FF362A12"},
            {PaletteRole::danger, "danger", "#FFA3261C", "#FFF4A196"},
            // 0.48 x 255 = 122.4 -> 0x7A; 0.60 -> 0x99.
            {PaletteRole::scrim, "scrim", "#7A0E1513", "#99000000"},
        };
        // Ties the table to the number of roles, so adding a role without listing its colours here
        // fails before any row is created.
        QCOMPARE(int(std::size(rows)), kPaletteRoleCount);
        for (const auto &row : rows)
            QTest::newRow(row.name) << int(row.role) << QString::fromLatin1(row.light) << QString::fromLatin1(row.dark);
    }

    void roles()
    {
        // The column holds a plain int, which spares the enum a meta-type registration; it is cast
        // back for the lookup.
        QFETCH(int, role);
        QFETCH(QString, light);
        QFETCH(QString, dark);
        QCOMPARE(argb(AppPalette::light().color(PaletteRole(role))), light);
        QCOMPARE(argb(AppPalette::dark().color(PaletteRole(role))), dark);
    }

    // Links in running text read at 4.5:1 or better on every surface of
    // both themes; a colour already readable is left as it is.
    void linksAreReadable()
    {
        // The largest ratio there is: (1 + 0.05) / (0 + 0.05) = 21.
        QCOMPARE(AppPalette::contrastRatio(Qt::black, Qt::white), 21.0);
        // Two themes with three surfaces each give six pairs, and the message names the colours of
        // the pair that fails.
        for (const AppPalette *p : {&AppPalette::light(), &AppPalette::dark()})
            for (const QColor &under : {p->surface, p->background, p->surfaceMuted})
                QVERIFY2(AppPalette::contrastRatio(p->link(), under) >= 4.5, qPrintable(p->link().name() + " on " + under.name()));
        // The light primary already reads well enough on its surfaces, so it must come back
        // unchanged.
        QCOMPARE(AppPalette::light().link(), AppPalette::light().primary);
        // The light theme's primary on the dark surface (about 2:1) is lifted.
        const QColor lifted = AppPalette::readableOn(AppPalette::light().primary, AppPalette::dark().surface);
        // The lower limit is the requirement; the upper one makes sure the colour is lifted only
        // as far as needed, since plain white would pass the first check as well.
        QVERIFY(AppPalette::contrastRatio(lifted, AppPalette::dark().surface) >= 4.5);
        QVERIFY(AppPalette::contrastRatio(lifted, AppPalette::dark().surface) < 5.0);
    }

    // A palette can be read by role or by member. The two must agree, or widgets using different
    // ways would show different colours.
    void namedMembersMatchRoles()
    {
        const AppPalette &p = AppPalette::light();
        QCOMPARE(p.color(PaletteRole::primary), p.primary);
        QCOMPARE(p.color(PaletteRole::warningSoft), p.warningSoft);
        QCOMPARE(p.color(PaletteRole::scrim), p.scrim);
    }

    void barShadows()
    {
        // The shadow is not one of the roles, so the table above does not cover it.
        const QList<BoxShadow> light = AppPalette::light().barShadow;
        QCOMPARE(light.size(), 1);
        // 0.08 x 255 = 20.4 -> 0x14
        QCOMPARE(argb(light[0].color()), QStringLiteral("#1413221C"));
        // The negative y throws the shadow upwards, onto the content above a bar at the bottom.
        QCOMPARE(light[0].offset(), QPointF(0, -8));
        QCOMPARE(light[0].blurRadius(), 24.0);
        QCOMPARE(light[0].spreadRadius(), 0.0);

        const QList<BoxShadow> dark = AppPalette::dark().barShadow;
        QCOMPARE(dark.size(), 1);
        // 0.45 x 255 = 114.75 -> 0x73
        QCOMPARE(argb(dark[0].color()), QStringLiteral("#73000000"));
        QCOMPARE(dark[0].offset(), QPointF(0, -8));
        QCOMPARE(dark[0].blurRadius(), 24.0);
    }

    void lerpEnds()
    {
        const AppPalette &light = AppPalette::light();
        const AppPalette &dark = AppPalette::dark();
        // The ends must equal the original palettes exactly, with no rounding left over. The last
        // check shows that the comparison can tell the two palettes apart, without which the first
        // two would prove little.
        QVERIFY(light.lerp(&dark, 0.0) == light);
        QVERIFY(light.lerp(&dark, 1.0) == dark);
        QVERIFY(light != dark);
    }

    void lerpWithoutOtherPaletteIsItself()
    {
        const AppPalette &dark = AppPalette::dark();
        // With nothing to blend towards, the fraction is ignored: even at 0.7 the palette comes
        // back whole.
        QVERIFY(dark.lerp(nullptr, 0.7) == dark);
    }

    void lerpHalfway()
    {
        const AppPalette mid = AppPalette::light().lerp(&AppPalette::dark(), 0.5);
        // background #F2F5F3 -> #0E1513: (242+14)/2 = 128, (245+21)/2 = 133, (243+19)/2 = 131
        QCOMPARE(argb(mid.background), QStringLiteral("#FF808583"));
        // scrim alpha 0x7A -> 0x99: 137.5 rounds to 138 (0x8A)
        QCOMPARE(mid.scrim.alpha(), 138);
        // One shadow on each side blends into one, not two. Both have the offset (0, -8), so it is
        // the same halfway.
        QCOMPARE(mid.barShadow.size(), 1);
        QCOMPARE(mid.barShadow[0].offset(), QPointF(0, -8));
        // 20 -> 115 alpha: 67.5 -> 68
        QCOMPARE(mid.barShadow[0].color().alpha(), 68);
    }

    void shadowListsOfDifferentLengthFade()
    {
        // A shadow with no counterpart in the other list fades out: alpha 100 at 0.5 becomes 50.
        // In the other direction, from an empty list, it has reached its full strength at 1.0.
        const BoxShadow one(QColor(0, 0, 0, 100), QPointF(0, 4), 8);
        const QList<BoxShadow> mid = BoxShadow::lerpList({one}, {}, 0.5);
        QCOMPARE(mid.size(), 1);
        QCOMPARE(mid[0].color().alpha(), 50);
        QCOMPARE(BoxShadow::lerpList({}, {one}, 1.0), QList<BoxShadow>{one});
    }

    void currentFollowsSetCurrent()
    {
        // Light is the palette in force until something sets another, so this also fails if an
        // earlier test left a different one behind.
        QVERIFY(AppPalette::current() == AppPalette::light());
        AppPalette::setCurrent(AppPalette::dark());
        QVERIFY(AppPalette::current() == AppPalette::dark());
        AppPalette::setCurrent(AppPalette::light());
    }
};

// QColor and the palette arithmetic need no window system, so no GUI application is created.
QTEST_GUILESS_MAIN(TestAppPalette)
#include "test_app_palette.moc"
