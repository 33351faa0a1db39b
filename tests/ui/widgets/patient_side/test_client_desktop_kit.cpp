/*
 * Checks the measurements of the desktop widgets on the patient's side: page, top bars, date tile,
 * step, title, eyebrow and warning box. Widgets whose positions matter are shown at a fixed size
 * through settle and then measured with inWindow, relative to the page, bar or notice under test.
 * The expected numbers are written as sums of margins, gaps and content, so a failure points to
 * the part that moved. Style values and the presence of child widgets are read without showing
 * anything.
 */
#include "ui/widgets/common/brand_mark.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/patient_side/client_desktop_bar.h"
#include "ui/widgets/patient_side/client_date_tile.h"
#include "ui/widgets/patient_side/client_desktop_eyebrow.h"
#include "ui/widgets/patient_side/client_desktop_page.h"
#include "ui/widgets/patient_side/client_desktop_step.h"
#include "ui/widgets/patient_side/client_desktop_title.h"
#include "ui/widgets/patient_side/client_warn_notice.h"
#include "ui/widgets/patient_side/patient_desktop_brand_bar.h"

#include <QCoreApplication>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Maps through the parents in between, so the result holds however deeply the widget is nested.
// The second argument must be the widget itself or one of its ancestors.
QRect inWindow(const QWidget *widget, const QWidget *window)
{
    return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}

// Sizes are reliable only once the window is exposed and the pending layout events have run.
// QVERIFY returns from the enclosing function on failure, which is why this helper has to return
// void.
void settle(QWidget *window, QSize size)
{
    window->resize(size);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// A child that wants a fixed height.
QWidget *block(int height)
{
    auto *widget = new QWidget;
    widget->setFixedHeight(height);
    return widget;
}

} // namespace

class TestClientDesktopKit : public QObject
{
    Q_OBJECT

private slots:
    // The column is at most 1120 wide with 32 of padding on each side. At 2000 it starts at 440 +
    // 32 = 472 and is 1120 - 64 = 1056 wide. At 1000 the limit does not apply, so it starts at 32
    // and is 968 wide.
    void thePageAndItsBarShareOneCentredColumn_data()
    {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<int>("columnX");
        QTest::addColumn<int>("columnWidth");
        QTest::newRow("2000 wide") << 2000 << (2000 - 1120) / 2 + 32 << 1056;
        QTest::newRow("1000 wide") << 1000 << 32 << 1000 - 64;
    }

    void thePageAndItsBarShareOneCentredColumn()
    {
        QFETCH(int, windowWidth);
        QFETCH(int, columnX);
        QFETCH(int, columnWidth);
        auto *bar = new ClientDesktopBar(ClientDesktopBar::Params{});
        auto *first = block(80);
        ClientDesktopPage page(ClientDesktopPage::Params{.header = bar, .children = {first, block(40)}});
        settle(&page, QSize(windowWidth, 800));
        const QRect column = inWindow(page.column(), &page);
        QCOMPARE(column.x(), columnX);
        QCOMPARE(column.width(), columnWidth);
        QCOMPARE(column.y(), bar->height() + 36);
        // The bar's row has to match the column's x and width in both cases, or the brand and the
        // content below would not line up.
        const QRect row = inWindow(bar->row(), &page);
        QCOMPARE(row.x(), columnX);
        QCOMPARE(row.width(), columnWidth);
        QCOMPARE(row.y(), 14);
        // Without a leading element the bar shows the brand mark.
        QVERIFY(qobject_cast<BrandMark *>(bar->leading()));
        // Children are stretched to the column and 24 apart.
        QCOMPARE(first->width(), columnWidth);
    }

    void aFixedPageGivesTheLastChildTheRestOfTheHeight()
    {
        auto *bar = new ClientDesktopBar(ClientDesktopBar::Params{});
        auto *last = new QWidget;
        ClientDesktopPage page(
            ClientDesktopPage::Params{.header = bar, .children = {block(100), last}, .scrollable = false});
        settle(&page, QSize(1280, 800));
        // What is left after the bar, 36 above the column, 32 below it, the first child's 100 and
        // the gap of 24. With a bar 64 high that would be 544.
        QCOMPARE(last->height(), 800 - bar->height() - 36 - 32 - 100 - 24);
        // A fixed page has no scroll area at all, so code that asks for one must expect null.
        QVERIFY(!page.scrollArea());
    }

    void theMiddleOfTheBarStaysCentred()
    {
        // The sides are unequal on purpose. If the space left over were merely split around the
        // middle, its centre would end up (300 - 40) / 2 = 130 px too far right.
        auto *leading = new QWidget;
        leading->setFixedSize(300, 30);
        auto *middle = new QWidget;
        middle->setFixedSize(200, 30);
        auto *trailing = new QWidget;
        trailing->setFixedSize(40, 30);
        ClientDesktopBar bar(ClientDesktopBar::Params{.leading = leading, .middle = middle, .trailing = trailing});
        settle(&bar, QSize(1400, 64));
        const QRect row = inWindow(bar.row(), &bar);
        QCOMPARE(inWindow(middle, &bar).center().x(), row.center().x());
        QCOMPARE(inWindow(leading, &bar).x(), row.x());
        QCOMPARE(inWindow(trailing, &bar).right(), row.right());
    }

    void sizesOfTilesStepsAndTitles()
    {
        // The larger style starts at exactly 64; 63.9 still gets the smaller one.
        QCOMPARE(ClientDateTile::valueStyle(64).size(), 28.0);
        QCOMPARE(ClientDateTile::valueStyle(64).lineHeight(), 30.0);
        QCOMPARE(ClientDateTile::valueStyle(63.9).size(), 20.0);
        QCOMPARE(ClientDateTile::valueStyle(63.9).lineHeight(), 22.0);

        // A title without a subtitle is moved down by 6; once there is a subtitle, the shift is 0.
        ClientDesktopStep alone(ClientDesktopStep::Params{.number = 1, .title = QStringLiteral("Tus datos")});
        QCOMPARE(alone.titleOffset(), 6.0);
        ClientDesktopStep withSubtitle(ClientDesktopStep::Params{
            .number = 2, .title = QStringLiteral("Formulario"), .subtitle = QStringLiteral("Preguntas")});
        QCOMPARE(withSubtitle.titleOffset(), 0.0);

        ClientDesktopEyebrow eyebrow(QStringLiteral("Próxima sesión"));
        QCOMPARE(eyebrow.displayText(), QStringLiteral("PRÓXIMA SESIÓN"));

        ClientDesktopTitle title(QStringLiteral("Elige tu horario"), QString(), 32);
        QCOMPARE(title.title()->style().size(), 32.0);
        QCOMPARE(title.title()->style().lineHeight(), 38.0);
        // The spacing is -0.02 of the font size: 32 × -0.02 = -0.64.
        QCOMPARE(title.title()->style().letterSpacing(), -0.64);
        QVERIFY(title.title()->isHeading());
        QVERIFY(!title.eyebrow());
    }

    // The warning box: 14 at the sides, 12 above and below, the icon 10 from
    // the text and 1 below its top, one 19-high line per line of text.
    void theWarningNoticeKeepsItsInsets_data()
    {
        // At 200 wide the text gets 200 - 14 - 16 - 10 - 14 = 146 px and has to wrap, while at 600
        // the short text fits on one line.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::newRow("one line") << QStringLiteral("¿Es una emergencia?") << 600;
        QTest::newRow("wrapped") << QStringLiteral("¿Es una emergencia? Llama al 911 o a tu línea de crisis local.") << 200;
    }
    void theWarningNoticeKeepsItsInsets()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        auto *notice = new ClientWarnNotice(text);
        column->addWidget(notice);
        // The stretch takes up the rest of the 400 px, so the notice keeps the height its text
        // needs.
        column->addStretch(1);
        settle(&window, QSize(width, 400));
        const QRect icon = inWindow(notice->icon(), notice);
        const QRect line = inWindow(notice->textLine(), notice);
        QCOMPARE(icon.topLeft(), QPoint(14, 13));
        QCOMPARE(icon.size(), QSize(16, 16));
        QCOMPARE(line.x(), 14 + 16 + 10);
        QCOMPARE(line.y(), 12);
        // The last 1 is there because QRect::right() is the last pixel inside the rectangle.
        QCOMPARE(line.right(), notice->width() - 14 - 1);
        QCOMPARE(notice->textLine()->style().size(), 13.0);
        QCOMPARE(notice->textLine()->style().lineHeight(), 19.0);
        QCOMPARE(notice->textLine()->style().weight(), 500);
        // Lines are counted at the width the text really got. Two lines give 38 px of text and a
        // notice 62 high.
        const int lines = notice->textLine()->lineCount(line.width());
        QCOMPARE(line.height(), lines * 19);
        QCOMPARE(notice->height(), 12 + lines * 19 + 12);
        // Ties the count to the table row, so the narrow case cannot pass without having wrapped.
        QCOMPARE(lines > 1, width < 300);
        QCOMPARE(notice->text(), text);
    }

    void theBrandBarShowsBackOnlyWithAnAction()
    {
        // An empty callback leaves out the back button, so nothing is shown that would do nothing
        // when clicked. The brand mark stays either way.
        PatientDesktopBrandBar labelOnly({}, QStringLiteral("Vista Previa: Admisión"));
        QVERIFY(!labelOnly.findChild<QWidget *>(QStringLiteral("nav-back")));
        QVERIFY(labelOnly.findChild<BrandMark *>());
        QCOMPARE(labelOnly.findChild<TextLine *>(QStringLiteral("patient-desktop-brand-label"))->text(),
                 QStringLiteral("Vista Previa: Admisión"));

        int backs = 0;
        // With an action and no label it is the other way round: the button exists, the label
        // widget does not, and one click runs the action exactly once.
        PatientDesktopBrandBar backOnly([&backs] { ++backs; });
        settle(&backOnly, QSize(1280, 64));
        auto *back = backOnly.findChild<QWidget *>(QStringLiteral("nav-back"));
        QVERIFY(back);
        QCOMPARE(back->toolTip(), QStringLiteral("Volver"));
        QVERIFY(backOnly.findChild<BrandMark *>());
        QVERIFY(!backOnly.findChild<TextLine *>(QStringLiteral("patient-desktop-brand-label")));
        QTest::mouseClick(back, Qt::LeftButton);
        QCOMPARE(backs, 1);

        // Built with neither action nor label, the bar has the brand mark itself as its leading
        // element.
        PatientDesktopBrandBar constant;
        QVERIFY(!constant.findChild<QWidget *>(QStringLiteral("nav-back")));
        QVERIFY(qobject_cast<BrandMark *>(constant.leading()));
    }
};

QTEST_MAIN(TestClientDesktopKit)
#include "test_client_desktop_kit.moc"
