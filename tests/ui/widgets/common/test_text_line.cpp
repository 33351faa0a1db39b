/*
 * Checks how a text widget breaks, limits, measures and paints its lines. Most expectations come
 * from the text style's line height and from TextLine::advance, which measures a string apart from
 * any widget, so the fonts have to be loaded before the first test. Widgets whose layout or pixels
 * matter go into a RenderHost, and events run before they are measured. The palette is shared by
 * the whole process: the start sets the light one, and the test that changes it puts it back.
 */
#include "support/screenshots.h"
#include "support/widget_render.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/widgets/common/text_line.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QTest>

#include <cmath>
#include <memory>

using testing_support::RenderHost;

class TestTextLine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCOMPARE(AppFonts::loadAll(), QStringList());
        AppPalette::setCurrent(AppPalette::light());
    }

    void everyLineTakesTheStyleLineHeight_data()
    {
        QTest::addColumn<int>("lines");
        QTest::newRow("1") << 1;
        QTest::newRow("3") << 3;
    }

    void everyLineTakesTheStyleLineHeight()
    {
        QFETCH(int, lines);
        QStringList parts;
        // For 3 this builds "Línea 1", "Línea 2" and "Línea 3" joined by line breaks. At 400
        // pixels none of them wraps, so the count comes from the breaks alone.
        for (int i = 0; i < lines; ++i)
            parts << QStringLiteral("Línea %1").arg(i + 1);
        TextLine line(parts.join(QLatin1Char('\n')), AppTextStyles::bodyLg());
        // Height is a plain multiple of the style's line height: 27 for one line, 81 for three,
        // with nothing added between or around them.
        QCOMPARE(line.heightForWidth(400), 27 * lines);
        QCOMPARE(line.lineCount(400), lines);
    }

    void wrapsAndLimitsWithEllipsis()
    {
        auto *line = new TextLine(QStringLiteral("Una nota clínica bastante larga que no entra en una sola línea de texto"),
                                  AppTextStyles::body());
        line->setMaxLines(2);
        line->setElide(true);
        RenderHost host(line, Qt::white, 0);
        host.resize(120, 100);
        QCoreApplication::processEvents();
        QCOMPARE(line->lineCount(120), 2);
        QVERIFY(line->isElided());
        // Two lines of 22 pixels each. The limit cuts the height too, so the text that was left
        // out takes no room, and the second line starts at 22.
        QCOMPARE(line->heightForWidth(120), 44);
        QCOMPARE(line->lineRects().size(), 2);
        QCOMPARE(line->lineRects()[1].top(), 22.0);
    }

    // A one-line text that elides beside a neighbour that stretches (a
    // row's preview, a stretch): it keeps its whole width while the row has
    // room and never less than its first characters and the ellipsis.
    void anElidedLineKeepsAFewCharactersBesideAStretchingNeighbour_data()
    {
        QTest::addColumn<int>("rowWidth");
        QTest::addColumn<bool>("whole");
        QTest::newRow("wide: the whole name") << 600 << true;
        QTest::newRow("narrow: its first characters") << 150 << false;
        // At 40 pixels the row cannot hold both texts, and the name must still not go under its
        // floor.
        QTest::newRow("narrower than everything") << 40 << false;
    }

    void anElidedLineKeepsAFewCharactersBesideAStretchingNeighbour()
    {
        QFETCH(int, rowWidth);
        QFETCH(bool, whole);
        auto *row = new QWidget;
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        auto *name = new TextLine(QStringLiteral("Lucía Fernández"), AppTextStyles::label());
        name->setMaxLines(1);
        name->setElide(true);
        auto *preview = new TextLine(QStringLiteral("¿Podemos pasar la sesión del jueves a la tarde?"),
                                     AppTextStyles::meta());
        preview->setMaxLines(1);
        preview->setElide(true);
        layout->addWidget(name);
        // Only the preview stretches, so it takes the spare width. The name has to defend its own
        // width through its size hints.
        layout->addWidget(preview, 1);
        RenderHost host(row, Qt::white, 0);
        host.resize(rowWidth, 40);
        QCoreApplication::processEvents();
        // The floor is three characters and the ellipsis, measured in the name's own style. The
        // width check allows one pixel less for rounding, while the minimum hint must be this
        // value rounded up exactly.
        const double floor = TextLine::advance(QStringLiteral("Luc…"), AppTextStyles::label());
        QVERIFY2(name->width() >= floor - 1, qPrintable(QString::number(name->width())));
        QCOMPARE(name->minimumSizeHint().width(), int(std::ceil(floor)));
        if (whole) {
            QVERIFY(!name->isElided());
            // Rounded up, because a widget has whole pixels: cutting the fraction off would leave
            // the text slightly too wide for its widget.
            QCOMPARE(name->width(), int(std::ceil(name->naturalWidth())));
        } else {
            QVERIFY(name->isElided());
        }
        // A text shorter than the floor asks only for itself.
        TextLine shortName(QStringLiteral("Li"), AppTextStyles::label());
        shortName.setMaxLines(1);
        shortName.setElide(true);
        QCOMPARE(shortName.minimumSizeHint().width(), int(std::ceil(shortName.naturalWidth())));
        // An empty result means that no picture was saved. The row width is part of the name so
        // that the three data rows do not overwrite each other.
        QVERIFY(!testing_support::saveScreenshot(row, QStringLiteral("text-line-elided-row-%1").arg(rowWidth)).isEmpty());
    }

    // The last allowed line keeps to its own paragraph: what follows is cut
    // with an ellipsis, never joined onto it ("Motivo" then "Antecedentes"
    // must not read as one sentence).
    void theLastLineKeepsToItsParagraph()
    {
        const AppTextStyle style = AppTextStyles::body();
        auto *line = new TextLine(QStringLiteral("Uno\nDos\nAntecedentes largos"), style);
        line->setMaxLines(2);
        line->setElide(true);
        RenderHost host(line, Qt::white, 0);
        host.resize(300, 100);
        QCoreApplication::processEvents();
        QCOMPARE(line->lineCount(300), 2);
        QVERIFY(line->isElided());
        // The ink of the second line ends where "Dos…" ends.
        const QImage image = host.grab();
        // The second line covers the pixel rows from one line height to two, that is 22 to 43 for
        // a line height of 22. The host is given 0 as its last argument and the ink is measured
        // from the image's left edge.
        const int top = int(style.lineHeight());
        // Stays at -1 if no ink is found. The check after the loops then fails, so a blank second
        // line cannot pass as one that is short enough.
        int right = -1;
        for (int y = top; y < qMin(image.height(), 2 * top); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y).lightness() < 160)
                    right = qMax(right, x);
        QVERIFY(right > 0);
        const double expected = TextLine::advance(QStringLiteral("Dos\u2026"), style);
        // Two pixels of slack for smoothing and rounding. Words of the third paragraph joined
        // after "Dos" would reach much further right than that.
        QVERIFY2(right <= expected + 2, qPrintable(QStringLiteral("%1 > %2").arg(right).arg(expected)));
    }

    void oneLineNeverWraps()
    {
        TextLine line(QStringLiteral("Texto que no se corta en dos"), AppTextStyles::meta());
        line.setMaxLines(1);
        QVERIFY(!line.hasHeightForWidth());
        // At 20 pixels the text is far too wide, and yet it counts as one line: the limit of one
        // line turns wrapping off, height for width included.
        QCOMPARE(line.lineCount(20), 1);
        QCOMPARE(line.sizeHint().height(), 20);
    }

    void upperCaseAndRuns()
    {
        TextLine line(QStringLiteral("resumen"), AppTextStyles::overline(), PaletteRole::ai);
        line.setUpperCase(true);
        line.setRuns({TextLine::Run{QStringLiteral(" de la sesión"), AppTextStyles::titleSm(), PaletteRole::ai}});
        // Upper case applies to the text given at construction and leaves the added run as
        // written.
        QCOMPARE(line.displayText(), QStringLiteral("RESUMEN de la sesión"));
        // The taller run sets the line height.
        QCOMPARE(line.heightForWidth(600), 22);
    }

    void paintsInThePaletteColourOfNow()
    {
        // Full blocks paint solid areas, so some pixels carry the exact colour; thin letters might
        // show only blended edges.
        auto *line = new TextLine(QStringLiteral("████"), AppTextStyles::displayLg(), PaletteRole::primary);
        RenderHost host(line, Qt::white, 0);
        // Takes a new picture at each call, so it sees the colours of the palette that is current
        // at that moment.
        auto hasColour = [&](const QColor &colour) {
            const QImage image = host.grab();
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (testing_support::near(image.pixelColor(x, y), colour, 1))
                        return true;
            return false;
        };
        QVERIFY(hasColour(AppPalette::light().primary));
        // The widget is neither rebuilt nor given a new colour: it holds a palette role, which
        // must be resolved when it paints.
        AppPalette::setCurrent(AppPalette::dark());
        line->update();
        QVERIFY(hasColour(AppPalette::dark().primary));
        AppPalette::setCurrent(AppPalette::light());
    }

    // A text widened or narrowed step by step keeps its lines where they
    // cannot change; at every width it breaks exactly as the same text laid
    // out afresh at that width.
    void resizedTextBreaksAsLaidOutAfresh_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("withRun");
        QTest::newRow("sentence") << QStringLiteral("Valor global de referencia; el paciente puede tener un precio propio")
                                  << false;
        QTest::newRow("hyphens and slashes")
            << QStringLiteral("Auto-aprobación de turnos online/presenciales según el día-hora elegido") << false;
        QTest::newRow("long word") << QStringLiteral("Ver https://app.halvora.app/lucia-fernandez/admision ahora") << false;
        QTest::newRow("double spaces and line break")
            << QStringLiteral("Hasta  cuántos días adelante\nte pueden pedir turno, como máximo") << false;
        QTest::newRow("styled run") << QStringLiteral("Por defecto: ") << true;
    }

    void resizedTextBreaksAsLaidOutAfresh()
    {
        QFETCH(QString, text);
        QFETCH(bool, withRun);
        // Builds the same text each time, so the swept widget and the fresh ones can differ only
        // in the widths they went through before.
        auto make = [&] {
            auto *line = new TextLine(text, AppTextStyles::body());
            if (withRun)
                line->setRuns({{QStringLiteral("Admisión general · 3 solicitudes pendientes de respuesta"),
                                AppTextStyles::titleSm(), PaletteRole::text}});
            return line;
        };
        std::unique_ptr<TextLine> swept(make());
        QList<int> widths;
        // First up from 30 to 520 one pixel at a time, where every break point is crossed singly.
        for (int width = 30; width <= 520; ++width)
            widths << width;
        // Then down from 521 in steps of 7, ending at 31, so that a break may also be passed over
        // in a jump and in the other direction.
        for (int width = 521; width >= 30; width -= 7)
            widths << width;
        for (int width : std::as_const(widths)) {
            swept->resize(width, 400);
            std::unique_ptr<TextLine> fresh(make());
            fresh->resize(width, 400);
            QCOMPARE(swept->lineCount(width), fresh->lineCount(width));
            QCOMPARE(swept->heightForWidth(width), fresh->heightForWidth(width));
            // Equal counts and heights could hide a word that moved from one line to the next; the
            // line rectangles would show it.
            QCOMPARE(swept->lineRects(), fresh->lineRects());
        }
    }

    void headingForAssistiveTechnology()
    {
        TextLine line(QStringLiteral("Próximas sesiones"), AppTextStyles::displayMd());
        QCOMPARE(QAccessible::queryAccessibleInterface(&line)->role(), QAccessible::StaticText);
        TextLine heading(QStringLiteral("Próximas sesiones"), AppTextStyles::displayMd());
        // Text and style are the same as above, so the change of role comes from this call and not
        // from the large type.
        heading.setHeading(true);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&heading);
        QCOMPARE(accessible->role(), QAccessible::Heading);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Próximas sesiones"));
    }
};

QTEST_MAIN(TestTextLine)
#include "test_text_line.moc"
