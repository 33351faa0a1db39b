/*
 * Verifies that the bundled fonts load and that the faces Qt then picks are the real ones, not
 * substitutes. The fonts are loaded once in initTestCase(), and the other tests depend on that
 * because they look faces up in the application's font database. Text faces are checked for
 * weight, equal digit widths and Spanish coverage from one shared table; icon glyphs are checked
 * against their code points and outlines. The licence texts that go with the text faces are
 * checked last.
 */
#include "ui/theme/app_fonts.h"
#include "ui/theme/lucide_icons.h"

#include <QFont>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QPainterPath>
#include <QRawFont>
#include <QTest>
#include <QTextLayout>

namespace {

// Returns the physical face that Qt matches to the request. Font matching gives a substitute
// rather than an error when a family is absent, so callers compare familyName() before relying on
// the result.
QRawFont rawFont(const QString &family, int weight, int pixelSize = 32)
{
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    return QRawFont::fromFont(font);
}

// Spanish letters and punctuation plus the typographic marks of our texts
// ("−" is the minus sign U+2212, not a hyphen).
const QString kSpanishSample = QStringLiteral(
    "áéíóúüñÁÉÍÓÚÜÑ¿¡“”‘’«»–—…·−€°ºª");

} // namespace

class TestAppFonts : public QObject
{
    Q_OBJECT

private slots:
    // QTest calls this once, ahead of the other tests, so a failed load is reported here first.
    void initTestCase()
    {
        QCOMPARE(AppFonts::loadAll(), QStringList());
    }

    // Compares the whole family list, so a second registration under a new or altered name would
    // show.
    void secondLoadAddsNothing()
    {
        const QStringList before = QFontDatabase::families();
        QCOMPARE(AppFonts::loadAll(), QStringList());
        QCOMPARE(QFontDatabase::families(), before);
    }

    void familiesAreRegistered()
    {
        // The exact spelling matters: QFont finds a family by name, and a misspelt one quietly
        // resolves to some other font.
        QCOMPARE(AppFonts::textFamily(), QStringLiteral("Figtree"));
        QCOMPARE(AppFonts::displayFamily(), QStringLiteral("Bricolage Grotesque"));
        QCOMPARE(AppFonts::iconFamily(), QStringLiteral("lucide"));
        QCOMPARE(AppFonts::materialFamily(), QStringLiteral("Material Icons"));

        const QStringList families = QFontDatabase::families();
        QVERIFY(families.contains(AppFonts::textFamily()));
        QVERIFY(families.contains(AppFonts::displayFamily()));
        QVERIFY(families.contains(AppFonts::iconFamily()));
        QVERIFY(families.contains(AppFonts::materialFamily()));
    }

    // Also supplies the rows for digitsAreTabular() and textFacesCoverSpanish(), which ignore
    // styleName. A face added here is therefore checked by all three.
    void eachWeightHasItsOwnFace_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("weight");
        QTest::addColumn<QString>("styleName");
        QTest::newRow("Figtree 400") << AppFonts::textFamily() << 400 << "Regular";
        QTest::newRow("Figtree 500") << AppFonts::textFamily() << 500 << "Medium";
        QTest::newRow("Figtree 600") << AppFonts::textFamily() << 600 << "SemiBold";
        QTest::newRow("Figtree 700") << AppFonts::textFamily() << 700 << "Bold";
        QTest::newRow("Figtree 800") << AppFonts::textFamily() << 800 << "ExtraBold";
        QTest::newRow("Bricolage Grotesque 600") << AppFonts::displayFamily() << 600 << "SemiBold";
    }

    void eachWeightHasItsOwnFace()
    {
        QFETCH(QString, family);
        QFETCH(int, weight);
        QFETCH(QString, styleName);
        const QRawFont raw = rawFont(family, weight);
        QVERIFY(raw.isValid());
        // The family name rules out a substitute font, and the style name rules out a neighbouring
        // weight of the right family: 600 must give SemiBold, not the Bold that 700 gives.
        QCOMPARE(raw.familyName(), family);
        QCOMPARE(raw.styleName(), styleName);
    }

    void digitsAreTabular_data() { eachWeightHasItsOwnFace_data(); }

    // Digits of equal advance keep columns of figures and changing numbers from shifting. The
    // first digit is the reference and the other nine are compared with it.
    void digitsAreTabular()
    {
        QFETCH(QString, family);
        QFETCH(int, weight);
        const QRawFont raw = rawFont(family, weight);
        const QList<quint32> glyphs = raw.glyphIndexesForString(QStringLiteral("0123456789"));
        // One glyph for each digit, in order, so the index into the advances is the digit itself.
        QCOMPARE(glyphs.size(), 10);
        const QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs);
        // Ten advances of zero would be equal too, so the reference must be positive.
        QVERIFY(advances.constFirst().x() > 0);
        for (int digit = 1; digit < 10; ++digit)
            QCOMPARE(advances.at(digit).x(), advances.constFirst().x());
    }

    void textFacesCoverSpanish_data() { eachWeightHasItsOwnFace_data(); }

    void textFacesCoverSpanish()
    {
        QFETCH(QString, family);
        QFETCH(int, weight);
        const QRawFont raw = rawFont(family, weight);
        // Going by QChar works because each character of the sample is a single UTF-16 unit; one
        // beyond U+FFFF would be split in two. On failure the code is printed with at least four
        // hex digits, such as U+00e1 for "á".
        for (const QChar c : kSpanishSample)
            QVERIFY2(raw.supportsCharacter(c), qPrintable(QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0'))));
    }

    // Lays out a real line and looks at the fonts it ended up with. A glyph run has a single font,
    // so a character borrowed from a fallback font appears as a run with another family name.
    void spanishTextNeedsNoFallbackFont()
    {
        QFont font(AppFonts::textFamily());
        font.setPixelSize(15);
        QTextLayout layout(QStringLiteral("¿Sesión del miércoles? «Ñandú» – 10:30 … −5 · “sí” — ") + kSpanishSample, font);
        // Lines can be created only between beginLayout() and endLayout(), and without a line
        // there are no glyph runs. No width is set, so the single line takes the whole text.
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        QVERIFY(!runs.isEmpty());
        for (const QGlyphRun &run : runs)
            QCOMPARE(run.rawFont().familyName(), AppFonts::textFamily());
    }

    // Every Lucide code point the screens draw, checked against both the
    // generated header and the bundled font.
    void lucideDrawsOurIcons_data()
    {
        // The first column comes from the header by name, the second is written out by hand. A
        // header whose constants have moved to other glyphs thus fails, even if the font has
        // something at the new position.
        QTest::addColumn<uint>("constant");
        QTest::addColumn<uint>("codePoint");
        QTest::newRow("arrow-left (back)") << uint(LucideIcons::arrowLeft) << 0xE048u;
        QTest::newRow("bell") << uint(LucideIcons::bell) << 0xE059u;
        QTest::newRow("calendar") << uint(LucideIcons::calendar) << 0xE063u;
        QTest::newRow("check") << uint(LucideIcons::check) << 0xE06Cu;
        QTest::newRow("chevron-down") << uint(LucideIcons::chevronDown) << 0xE06Du;
        QTest::newRow("chevron-right") << uint(LucideIcons::chevronRight) << 0xE06Fu;
        QTest::newRow("circle-alert") << uint(LucideIcons::circleAlert) << 0xE077u;
        QTest::newRow("clipboard-list") << uint(LucideIcons::clipboardList) << 0xE086u;
        QTest::newRow("clock") << uint(LucideIcons::clock) << 0xE087u;
        QTest::newRow("coins (credits)") << uint(LucideIcons::coins) << 0xE097u;
        QTest::newRow("ellipsis") << uint(LucideIcons::ellipsis) << 0xE0B6u;
        QTest::newRow("file-text") << uint(LucideIcons::fileText) << 0xE0CCu;
        QTest::newRow("globe") << uint(LucideIcons::globe) << 0xE0E8u;
        QTest::newRow("grip-vertical") << uint(LucideIcons::gripVertical) << 0xE0EBu;
        QTest::newRow("house") << uint(LucideIcons::house) << 0xE0F5u;
        QTest::newRow("inbox") << uint(LucideIcons::inbox) << 0xE0F7u;
        QTest::newRow("lock") << uint(LucideIcons::lock) << 0xE10Bu;
        QTest::newRow("mail") << uint(LucideIcons::mail) << 0xE10Fu;
        QTest::newRow("message-circle") << uint(LucideIcons::messageCircle) << 0xE116u;
        QTest::newRow("mic") << uint(LucideIcons::mic) << 0xE118u;
        QTest::newRow("plus") << uint(LucideIcons::plus) << 0xE13Du;
        QTest::newRow("search") << uint(LucideIcons::search) << 0xE151u;
        QTest::newRow("settings") << uint(LucideIcons::settings) << 0xE154u;
        QTest::newRow("sliders-vertical") << uint(LucideIcons::slidersVertical) << 0xE162u;
        QTest::newRow("trash-2") << uint(LucideIcons::trash2) << 0xE18Eu;
        QTest::newRow("user-plus") << uint(LucideIcons::userPlus) << 0xE1A2u;
        QTest::newRow("users") << uint(LucideIcons::users) << 0xE1A4u;
        QTest::newRow("x (close)") << uint(LucideIcons::x) << 0xE1B2u;
        QTest::newRow("history") << uint(LucideIcons::history) << 0xE1F5u;
        QTest::newRow("scan") << uint(LucideIcons::scan) << 0xE257u;
        QTest::newRow("fingerprint") << uint(LucideIcons::fingerprint) << 0xE2CBu;
        QTest::newRow("sparkles (AI)") << uint(LucideIcons::sparkles) << 0xE412u;
        QTest::newRow("users-round") << uint(LucideIcons::usersRound) << 0xE46Eu;
        QTest::newRow("layers") << uint(LucideIcons::layers) << 0xE529u;
    }

    void lucideDrawsOurIcons()
    {
        QFETCH(uint, constant);
        QFETCH(uint, codePoint);
        // Past this line the two values are equal, so the font checks below hold for the constant
        // as well.
        QCOMPARE(constant, codePoint);

        const QRawFont raw = rawFont(AppFonts::iconFamily(), 400, 24);
        // A substitute font could also have a glyph at this code point, so the family is confirmed
        // first.
        QCOMPARE(raw.familyName(), AppFonts::iconFamily());
        // The code points listed fit in 16 bits. A larger one would be cut short by this cast and
        // would need a surrogate pair.
        const QChar glyph{char16_t(codePoint)};
        QVERIFY(raw.supportsCharacter(glyph));
        const QList<quint32> indexes = raw.glyphIndexesForString(QString(glyph));
        QCOMPARE(indexes.size(), 1);
        // Index 0 is the font's missing-glyph entry, so a lookup that ends there has found no
        // icon.
        QVERIFY(indexes.constFirst() != 0);
        // A glyph can be mapped and still have no contours, which would draw as a blank.
        QVERIFY(!raw.pathForGlyph(indexes.constFirst()).isEmpty());
    }

    void licenceEntriesComeInOrder()
    {
        // The order is part of the check: each entry pairs a family name with its licence text,
        // the text family first and the display family second.
        const QList<QPair<QString, QString>> entries = AppFonts::licenseEntries();
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries.at(0).first, QStringLiteral("Figtree"));
        QCOMPARE(entries.at(1).first, QStringLiteral("Bricolage Grotesque"));
        QVERIFY(entries.at(0).second.startsWith(QStringLiteral("Copyright 2022 The Figtree Project Authors")));
        QVERIFY(entries.at(1).second.startsWith(QStringLiteral("Copyright 2022 The Bricolage Grotesque Project Authors")));
        for (const auto &entry : entries) {
            QVERIFY(entry.second.contains(QStringLiteral("SIL OPEN FONT LICENSE Version 1.1")));
            // A line break shows that the text kept its lines instead of being run together.
            QVERIFY(entry.second.contains(QLatin1Char('\n')));
        }
    }
};

// Font matching needs a GUI application object, so the guiless main will not do here.
QTEST_MAIN(TestAppFonts)
#include "test_app_fonts.moc"
