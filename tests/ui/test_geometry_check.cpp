/*
 * Tests the layout checker itself: a sound page must give no faults, and a page broken in one
 * known way must give a fault naming the widget and the problem. Page builds a small column, shows
 * it at a chosen size and returns what the checker finds, so a test breaks a widget either before
 * show() or, where the layout would undo the damage, after it. Hidden widgets and overlays outside
 * the layout must stay unreported. The last test saves the same page under both themes and reads
 * the image back.
 */
#include "support/geometry_check.h"

#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/text_line.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

using testing_support::checkGeometry;

namespace {

// Long enough to wrap in a window 320 wide, which the height-for-width row depends on.
const QString kParagraph = QStringLiteral(
    "Usa la misma cuenta que en tu teléfono: tus pacientes y notas te esperan acá, con todo lo que escribiste.");

// A column with a wrapping text, a field and a button, laid out soundly.
struct Page {
    // Must stay the first member, since the layout's initialiser takes its address. The column
    // belongs to the window and hands it the widgets added below, so they are destroyed with it
    // and are not deleted separately.
    QWidget window;
    QVBoxLayout *column = new QVBoxLayout(&window);
    TextLine *text = new TextLine(kParagraph, AppTextStyles::body());
    QLineEdit *field = new QLineEdit;
    AppButton *button = new AppButton(AppButton::Params{QStringLiteral("Ingresar"), [] {}});

    Page()
    {
        text->setObjectName(QStringLiteral("paragraph"));
        field->setObjectName(QStringLiteral("email"));
        button->setObjectName(QStringLiteral("submit"));
        column->addWidget(text);
        column->addWidget(field);
        column->addWidget(button);
        // Takes up the spare height, so the widgets above it are not stretched.
        column->addStretch(1);
    }

    // The window is shown before it is checked, because the widgets have their final geometry only
    // once the layout has run. A test that moves something afterwards has to call checkGeometry
    // again.
    QStringList show(QSize size)
    {
        testing_support::showScreen(&window, size);
        return checkGeometry(&window);
    }
};

// Both strings must occur in the same fault; the name in one and the problem in another do not
// count.
bool mentions(const QStringList &faults, const QString &name, const QString &what)
{
    for (const QString &fault : faults)
        if (fault.contains(name) && fault.contains(what))
            return true;
    return false;
}

} // namespace

class TestGeometryCheck : public QObject
{
    Q_OBJECT

private slots:
    void aSoundPageHasNoFaults()
    {
        Page page;
        const QStringList faults = page.show(QSize(320, 400));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // Each way a screen goes wrong is named, with the widget that is wrong.
    void faultsNameTheWidget_data()
    {
        QTest::addColumn<int>("breakage");
        QTest::addColumn<QString>("widget");
        QTest::addColumn<QString>("what");
        // The number selects the case in the switch of faultsNameTheWidget(), so the two must be
        // kept in step.
        QTest::newRow("text shorter than its height for its width") << 0 << "paragraph" << "height for width";
        QTest::newRow("field shorter than its smallest height") << 1 << "email" << "smallest height";
        QTest::newRow("siblings overlap") << 2 << "paragraph" << "overlaps email";
        QTest::newRow("a child sticks out of its parent") << 3 << "submit" << "sticks out";
        QTest::newRow("button narrower than its label") << 4 << "submit" << "narrower";
    }

    void faultsNameTheWidget()
    {
        QFETCH(int, breakage);
        QFETCH(QString, widget);
        QFETCH(QString, what);
        Page page;
        switch (breakage) {
        case 0:
            // A height taken from the unwrapped text, as a size hint would give.
            page.text->setFixedHeight(page.text->sizeHint().height());
            break;
        case 1:
            // Fixing the height overrides the field's own minimum, so the layout has to accept 8
            // pixels.
            page.field->setFixedHeight(8);
            break;
        // Nothing to do yet: a move made now would be undone when the layout places the widgets.
        case 2:
            break;
        case 3:
            // The window is shown 400 high, so a button of at least 600 cannot end inside it.
            page.button->setMinimumHeight(600);
            break;
        case 4:
            page.button->setFixedWidth(20);
            break;
        }
        QStringList faults = page.show(QSize(320, 400));
        // The text then starts 4 pixels above the field and, being taller than that, runs over it.
        // The check is repeated because the earlier result predates the move.
        if (breakage == 2) {
            // Moved onto the field after the layout placed it.
            page.text->move(page.text->x(), page.field->y() - 4);
            faults = checkGeometry(&page.window);
        }
        QVERIFY2(mentions(faults, widget, what), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    void hiddenWidgetsAndHandPlacedOverlaysAreLeftAlone()
    {
        Page page;
        // Hidden: never seen, never a fault.
        page.field->setFixedHeight(8);
        // Visible, a field 8 high is a fault, as the "email" row above shows; hiding it is what
        // must silence the checker.
        page.field->hide();
        // A badge placed by hand over the button, as overlays are.
        auto *badge = new TextLine(QStringLiteral("3"), AppTextStyles::meta(), PaletteRole::primary, &page.window);
        const QStringList faults = page.show(QSize(320, 400));
        // Placed only after showing, when the button has its final rectangle. Apart from 10 pixels
        // at the right it covers the button entirely, so the check has to run once more.
        badge->setGeometry(page.button->geometry().adjusted(0, 0, -10, 0));
        QVERIFY2(checkGeometry(&page.window).isEmpty(), qPrintable(checkGeometry(&page.window).join('\n')));
        QVERIFY(faults.isEmpty());
    }

    void screenshotsFollowTheTheme()
    {
        for (const auto scheme : {testing_support::ScreenTheme::light, testing_support::ScreenTheme::dark}) {
            // Created before the page, so that the page is built and painted under this theme.
            testing_support::ScreenTheme theme(scheme);
            Page page;
            // The window must paint its own background for the pixel comparison below to mean
            // anything.
            page.window.setAutoFillBackground(true);
            page.show(QSize(320, 200));
            const QString path = testing_support::saveScreen(&page.window, QStringLiteral("geometry-check-") + theme.name());
            QVERIFY(!path.isEmpty());
            const QImage image(path);
            QCOMPARE(image.size(), QSize(320, 200));
            // This pixel is in the last row at the left edge, within the column's margin, where no
            // widget paints.
            QCOMPARE(image.pixelColor(1, 199), AppPalette::current().background);
            // Without this, the pixel check would also pass if the theme had never switched.
            QCOMPARE(AppPalette::current().background,
                     scheme == testing_support::ScreenTheme::dark ? AppPalette::dark().background
                                                                  : AppPalette::light().background);
        }
    }
};

QTEST_MAIN(TestGeometryCheck)
#include "test_geometry_check.moc"
