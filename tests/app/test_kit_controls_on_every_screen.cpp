// Every screen of the route table draws its controls with the kit: opened
// with the demo practice, signed in as the demo therapist, at a compact, the
// desktop threshold and a wide window, in both themes. A platform control the
// kit has not styled (a square grey select box, a thin checkbox, a stock
// calendar, spin box, radio button, slider, tab bar or group box) fails the
// test with its screen, place and width; so does a push or tool button that
// names no look the theme draws, or that shows no kit ring when Tab reaches it.

#include "ui/widgets/common/app_check_box.h"
#include "ui/widgets/common/app_menu.h"
#include "ui/widgets/common/app_select.h"
#include "ui/widgets/common/button_look.h"

#include "support/every_screen.h"
#include "support/running_program.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QCalendarWidget>
#include <QGroupBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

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

// What is wrong with a push or tool button's look, or empty: it must name one
// of the looks the theme's style sheet draws, and Tab on it must draw the
// kit's ring (never the platform's focus rectangle, which the theme turns off).
int buttonsChecked = 0;

QString buttonFault(QAbstractButton *button)
{
    if (!qobject_cast<QPushButton *>(button) && !qobject_cast<QToolButton *>(button))
        return {};
    // The clear button a line edit draws itself.
    if (qobject_cast<const QLineEdit *>(button->parentWidget()))
        return {};
    ++buttonsChecked;
    const QString kind = QString::fromLatin1(button->metaObject()->className());
    const QString look = button->property(ButtonLook::kLookProperty).toString();
    if (!ButtonLook::looks().contains(look))
        return kind + QStringLiteral(" without a kit look");
    if (!button->isEnabled() || !(button->focusPolicy() & Qt::TabFocus))
        return {};
    // As Tab arriving: from somewhere else.
    button->clearFocus();
    button->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    if (button->hasFocus() && !ButtonLook::showsRing(button))
        return kind + QStringLiteral(" without the kit's ring");
    return {};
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
        buttonsChecked = 0;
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
                // Focusing a button may rebuild what is around it.
                QList<QPointer<QWidget>> widgets;
                for (QWidget *widget : program.window()->findChildren<QWidget *>())
                    widgets << widget;
                for (const QPointer<QWidget> &widget : std::as_const(widgets)) {
                    if (!widget || !widget->isVisible())
                        continue;
                    QString kind = unstyledPlatformClass(widget);
                    if (auto *button = qobject_cast<QAbstractButton *>(widget); button && kind.isEmpty())
                        kind = buttonFault(button);
                    if (kind.isEmpty())
                        continue;
                    const QString line =
                        QStringLiteral("%1 %2 at %3").arg(kind, testing_support::placeOf(widget)).arg(width);
                    if (!told.contains(route.path + line)) {
                        told.insert(route.path + line);
                        faults << route.path + QStringLiteral("  ") + line;
                    }
                }
            }
        }
        qInfo("%d screens at %lld widths checked, %d times a push or tool button", screens, qsizetype(kWidths.size()),
              buttonsChecked);
        QVERIFY(screens > 40);
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("\n") + faults.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestKitControlsOnEveryScreen)
#include "test_kit_controls_on_every_screen.moc"
