// Every screen of the route table draws its controls with the kit: opened
// with the demo practice, signed in as the demo therapist, at a compact, the
// desktop threshold and a wide window, in both themes. A platform control the
// kit has not styled (a square grey select box, a thin checkbox, a stock
// calendar, spin box, radio button, slider, tab bar or group box) fails the
// test with its screen, place and width.

#include "ui/widgets/common/app_check_box.h"
#include "ui/widgets/common/app_menu.h"
#include "ui/widgets/common/app_select.h"

#include "support/every_screen.h"
#include "support/running_program.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QCalendarWidget>
#include <QGroupBox>
#include <QMainWindow>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>

using testing_support::RunningProgram;

namespace {

const QList<int> kWidths{400, 840, 1280};

// The platform class a person would see unstyled, or empty.
QString unstyledPlatformClass(const QWidget *widget)
{
    if (qobject_cast<const QComboBox *>(widget) && !qobject_cast<const AppSelect *>(widget))
        return QStringLiteral("QComboBox");
    if (qobject_cast<const QMenu *>(widget) && !qobject_cast<const AppMenu *>(widget))
        return QStringLiteral("QMenu");
    if (qobject_cast<const QCheckBox *>(widget) && !qobject_cast<const AppCheckBox *>(widget))
        return QStringLiteral("QCheckBox");
    if (qobject_cast<const QCalendarWidget *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget)
        || qobject_cast<const QRadioButton *>(widget) || qobject_cast<const QTabBar *>(widget)
        || qobject_cast<const QGroupBox *>(widget)
        || (qobject_cast<const QAbstractSlider *>(widget) && !qobject_cast<const QScrollBar *>(widget)))
        return QString::fromLatin1(widget->metaObject()->className());
    return {};
}

QString placeOf(const QWidget *widget)
{
    QStringList names;
    for (const QWidget *w = widget; w && !w->isWindow(); w = w->parentWidget())
        if (!w->objectName().isEmpty()) {
            names.prepend(w->objectName());
            if (names.size() == 3)
                break;
        }
    return names.join(QLatin1Char('/'));
}

} // namespace

class TestKitControlsOnEveryScreen : public QObject
{
    Q_OBJECT

private slots:
    void everyScreenDrawsItsControlsWithTheKit_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void everyScreenDrawsItsControlsWithTheKit()
    {
        QFETCH(bool, dark);
        qputenv("HALVORA_COLOR_SCHEME", dark ? "dark" : "light");
        RunningProgram program(QSize(1280, 800));
        QVERIFY(program.signIn());
        QStringList faults;
        QSet<QString> told;
        int screens = 0;
        for (const testing_support::ScreenToOpen &route : testing_support::screensToOpen(program)) {
            program.window()->resize(1280, 800);
            QVERIFY2(program.open(route.path), qPrintable(route.path));
            program.waitForQuiet(120, 2500);
            ++screens;
            for (const int width : kWidths) {
                program.window()->resize(width, 800);
                for (int i = 0; i < 3; ++i)
                    QCoreApplication::processEvents();
                for (QWidget *widget : program.window()->findChildren<QWidget *>()) {
                    if (!widget->isVisible())
                        continue;
                    const QString kind = unstyledPlatformClass(widget);
                    if (kind.isEmpty())
                        continue;
                    const QString line = QStringLiteral("%1 %2 at %3").arg(kind, placeOf(widget)).arg(width);
                    if (!told.contains(route.path + line)) {
                        told.insert(route.path + line);
                        faults << route.path + QStringLiteral("  ") + line;
                    }
                }
            }
        }
        qInfo("%d screens at %lld widths checked", screens, qsizetype(kWidths.size()));
        QVERIFY(screens > 40);
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("\n") + faults.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestKitControlsOnEveryScreen)
#include "test_kit_controls_on_every_screen.moc"
