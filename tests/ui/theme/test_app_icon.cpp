#include "ui/theme/app_icon.h"
#include "ui/theme/lucide_icons.h"

#include <QGuiApplication>
#include <QPainterPath>
#include <QTest>

// Icons are drawn from the bundled icon fonts, and their outlines are kept
// for the life of the program. This program never loads the fonts itself:
// an icon drawn first must still come out as its own glyph, not as the
// fallback face's empty box (the same box for every code point).
class TestAppIcon : public QObject
{
    Q_OBJECT

private slots:
    void iconsDrawnBeforeAnyFontLoadAreTheirOwnGlyphs()
    {
        const QList<char16_t> codePoints{LucideIcons::fileText, LucideIcons::squarePen, LucideIcons::arrowLeft,
                                         LucideIcons::send};
        QList<QPainterPath> outlines;
        for (const char16_t codePoint : codePoints) {
            const QPainterPath outline = AppIcon(codePoint).outline(16);
            QVERIFY(!outline.isEmpty());
            outlines.append(outline);
        }
        for (qsizetype i = 0; i < outlines.size(); ++i)
            for (qsizetype j = i + 1; j < outlines.size(); ++j)
                QVERIFY2(outlines.at(i) != outlines.at(j), qPrintable(QStringLiteral("%1 and %2 draw alike").arg(i).arg(j)));
        QVERIFY(AppIcon::material(0xE5CD).outline(16) != outlines.first()); // "close"
    }
};

QTEST_MAIN(TestAppIcon)
#include "test_app_icon.moc"
