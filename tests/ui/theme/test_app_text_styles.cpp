/*
 * Pins the numbers of the compact and desktop text styles and how a style turns into a QFont. Two
 * tables hold the expected values beside a pointer to the getter, and styles() runs once per table
 * row, calling the getter and comparing the result field by field. Fonts are loaded before that,
 * because the last check asks Qt which family it really resolved. The other tests cover equality
 * across the two sets, the two builders and the list of pending fonts.
 */
#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_text_styles.h"

#include <QFontInfo>
#include <QGuiApplication>
#include <QTest>

namespace {

using StyleGetter = const AppTextStyle &(*)();

// One expected style. The getter is kept as a function pointer so that a single test body can call
// them all; display picks the family, true for Bricolage Grotesque and false for Figtree. Size,
// line height and letter spacing are pixels, not ratios.
struct Row {
    const char *name;
    StyleGetter style;
    bool display;
    int weight;
    double size;
    double lineHeight;
    double letterSpacing;
};

const Row kCompact[] = {
    {"timer", &AppTextStyles::timer, true, 600, 48, 52, -0.96},
    {"displayLg", &AppTextStyles::displayLg, true, 600, 32, 38, -0.64},
    {"displayMd", &AppTextStyles::displayMd, true, 600, 22, 28, -0.22},
    {"title", &AppTextStyles::title, false, 700, 17, 24, 0},
    {"titleSm", &AppTextStyles::titleSm, false, 700, 16, 22, 0},
    {"bodyLg", &AppTextStyles::bodyLg, false, 400, 17, 27, 0},
    {"bodyMd", &AppTextStyles::bodyMd, false, 400, 16, 25, 0},
    {"body", &AppTextStyles::body, false, 500, 15, 22, 0},
    {"meta", &AppTextStyles::meta, false, 500, 14, 20, 0},
    {"caption", &AppTextStyles::caption, false, 500, 13, 18, 0},
    {"label", &AppTextStyles::label, false, 700, 15, 20, 0.15},
    {"overline", &AppTextStyles::overline, false, 700, 12, 16, 0.96},
    {"tag", &AppTextStyles::tag, false, 700, 12, 16, 0.72},
};

// Some names recur from the compact table with other numbers, so the sets cannot be swapped by
// name: title is 15/22 here and 17/24 there, body 14/20 against 15/22.
const Row kDesktop[] = {
    {"pageTitle", &AppDesktopText::pageTitle, true, 600, 30, 36, -0.6},
    {"headingLg", &AppDesktopText::headingLg, true, 600, 24, 30, -0.24},
    {"heading", &AppDesktopText::heading, true, 600, 20, 26, -0.2},
    {"headingSm", &AppDesktopText::headingSm, true, 600, 18, 24, -0.18},
    {"title", &AppDesktopText::title, false, 700, 15, 22, 0},
    {"reading", &AppDesktopText::reading, false, 400, 15, 24, 0},
    {"body", &AppDesktopText::body, false, 500, 14, 20, 0},
    {"label", &AppDesktopText::label, false, 700, 14, 20, 0},
    {"meta", &AppDesktopText::meta, false, 500, 13, 18, 0},
    {"metaStrong", &AppDesktopText::metaStrong, false, 700, 13, 18, 0},
    {"caption", &AppDesktopText::caption, false, 500, 12, 16, 0},
    {"overline", &AppDesktopText::overline, false, 700, 12, 16, 0.96},
    {"tag", &AppDesktopText::tag, false, 700, 12, 16, 0.48},
};

} // namespace

// Lets a function pointer travel through a test data column. The macro specialises a global
// template, so it has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(StyleGetter)

class TestAppTextStyles : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the tests; the resolved-family check in styles() depends on these fonts
    // being available.
    void initTestCase() { QCOMPARE(AppFonts::loadAll(), QStringList()); }

    void styles_data()
    {
        QTest::addColumn<StyleGetter>("style");
        QTest::addColumn<bool>("display");
        QTest::addColumn<int>("weight");
        QTest::addColumn<double>("size");
        QTest::addColumn<double>("lineHeight");
        QTest::addColumn<double>("letterSpacing");
        // The set goes into the row name, since title, body, tag and others occur in both tables.
        for (const Row &row : kCompact)
            QTest::addRow("AppTextStyles.%s", row.name)
                << row.style << row.display << row.weight << row.size << row.lineHeight << row.letterSpacing;
        for (const Row &row : kDesktop)
            QTest::addRow("AppDesktopText.%s", row.name)
                << row.style << row.display << row.weight << row.size << row.lineHeight << row.letterSpacing;
    }

    void styles()
    {
        // QFETCH looks a column up by name and needs the type given to addColumn, so a renamed or
        // retyped column changes in both methods.
        QFETCH(StyleGetter, style);
        QFETCH(bool, display);
        QFETCH(int, weight);
        QFETCH(double, size);
        QFETCH(double, lineHeight);
        QFETCH(double, letterSpacing);
        const AppTextStyle &s = style();
        QCOMPARE(s.family(), display ? QStringLiteral("Bricolage Grotesque") : QStringLiteral("Figtree"));
        QCOMPARE(s.weight(), weight);
        QCOMPARE(s.size(), size);
        QCOMPARE(s.lineHeight(), lineHeight);
        QCOMPARE(s.letterSpacing(), letterSpacing);
        QVERIFY(s.tabularFigures());
        // The multiplier is derived from the two pixel values: for timer 52 / 48, about 1.083.
        QCOMPARE(s.heightMultiplier(), lineHeight / size);
        // Built once and shared.
        QCOMPARE(&style(), &s);

        const QFont font = s.font();
        // The sizes in both tables are whole numbers, so the cast loses nothing.
        QCOMPARE(font.pixelSize(), int(size));
        QCOMPARE(int(font.weight()), weight);
        QCOMPARE(font.letterSpacingType(), QFont::AbsoluteSpacing);
        // QFont keeps letter spacing in 1/64 px steps.
        QVERIFY2(qAbs(font.letterSpacing() - letterSpacing) <= 1.0 / 64, qPrintable(QString::number(font.letterSpacing())));
        // QFont only repeats the family it was asked for; QFontInfo reports the one actually
        // matched, which would differ if a substitute were used.
        QCOMPARE(QFontInfo(font).family(), s.family());
    }

    void identicalPairs()
    {
        // Both are weight 500, 14/20, without spacing: the same style under a different name in
        // each set.
        QVERIFY(AppTextStyles::meta() == AppDesktopText::body());
        QVERIFY(AppTextStyles::caption() == AppDesktopText::meta());
        QVERIFY(AppTextStyles::overline() == AppDesktopText::overline());
        // The tags differ in letter spacing alone, 0.72 against 0.48, so equality has to take
        // spacing into account.
        QVERIFY(!(AppTextStyles::tag() == AppDesktopText::tag()));
    }

    void builders()
    {
        const AppTextStyle sans = AppTextStyles::sans(700, 16, 22);
        QCOMPARE(sans.heightMultiplier(), 1.375);
        QVERIFY(sans.tabularFigures());
        // Qt's fuzzy comparison is relative and leaves no tolerance around zero, so the default
        // spacing must be exactly 0.
        QCOMPARE(sans.letterSpacing(), 0.0);
        QCOMPARE(sans.family(), QStringLiteral("Figtree"));

        // The display builder always uses weight 600.
        const AppTextStyle display = AppTextStyles::display(18, 22, -0.36);
        QCOMPARE(display.weight(), 600);
        QCOMPARE(display.family(), QStringLiteral("Bricolage Grotesque"));
        QCOMPARE(display.letterSpacing(), -0.36);
    }

    void pendingFonts()
    {
        // The order counts as well as the content: by family, then by rising weight. Figtree 600
        // is listed although no row of the tables uses it.
        const QList<QPair<QString, int>> expected{
            {QStringLiteral("Bricolage Grotesque"), 600}, {QStringLiteral("Figtree"), 400},
            {QStringLiteral("Figtree"), 500},             {QStringLiteral("Figtree"), 600},
            {QStringLiteral("Figtree"), 700},
        };
        QCOMPARE(AppTextStyles::pendingFonts(), expected);
    }
};

QTEST_MAIN(TestAppTextStyles)
#include "test_app_text_styles.moc"
