#include "ui/widgets/common/tap_surface.h"

#include "support/every_screen.h"
#include "support/log_capture.h"
#include "support/running_program.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QMainWindow>
#include <QRegularExpression>
#include <QTest>

#include <cstdio>

using testing_support::RunningProgram;

namespace {

bool takesFocusOrClicks(const QWidget *widget)
{
    if (!widget->isVisible() || !widget->isEnabled() || widget->visibleRegion().isEmpty())
        return false;
    if (auto *surface = qobject_cast<const TapSurface *>(widget))
        return surface->hasAction();
    if (qobject_cast<const QAbstractButton *>(widget))
        return true;
    return (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy();
}

// Where the control sits, with its class: the place alone may be its parent's.
QString pathOf(const QWidget *widget)
{
    return testing_support::placeOf(widget) + QStringLiteral(" (")
           + QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(')');
}

// Why a screen reader would not read the control in words; empty when it would.
QString fault(const QWidget *widget)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(const_cast<QWidget *>(widget));
    const QString name = accessible ? accessible->text(QAccessible::Name).trimmed() : QString();
    static const QRegularExpression rawDate(QStringLiteral("\\d{4}-\\d{2}-\\d{2}"));
    static const QRegularExpression key(QStringLiteral("^[a-z0-9]+(-[a-z0-9]+)+$"));
    if (name.isEmpty())
        return QStringLiteral("no name");
    if (name == widget->objectName() || key.match(name).hasMatch())
        return QStringLiteral("named by its key \"%1\"").arg(name);
    if (rawDate.match(name).hasMatch())
        return QStringLiteral("a raw date \"%1\"").arg(name);
    // A day of a calendar read as "12" or "12, hoy": a number, not a day.
    static const QRegularExpression bareNumber(QStringLiteral("^\\d+(,|$)"));
    if (bareNumber.match(name).hasMatch())
        return QStringLiteral("a bare number \"%1\"").arg(name);
    return {};
}

} // namespace

// Every control of every screen that takes the focus or a click can be read
// by a screen reader in Spanish words: opened with the demo practice, signed
// in as the demo therapist.
class TestAccessibleNames : public QObject
{
    Q_OBJECT

private slots:
    void everyControlOfEveryScreenHasAName_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("desktop") << QSize(1280, 800);
        QTest::newRow("compact") << QSize(600, 800);
    }

    void everyControlOfEveryScreenHasAName()
    {
        QFETCH(QSize, size);
        testing_support::LogCapture log;
        RunningProgram program(size);
        QVERIFY(program.signIn());
        QStringList faults;
        QSet<QString> told;
        int checked = 0;
        for (const testing_support::ScreenToOpen &route : testing_support::screensToOpen(program)) {
            QVERIFY2(program.open(route.path), qPrintable(route.path));
            // The screen's data arrives.
            program.waitForQuiet(150, 3000);
            for (QWidget *widget : program.window()->findChildren<QWidget *>()) {
                if (!takesFocusOrClicks(widget))
                    continue;
                ++checked;
                const QString problem = fault(widget);
                const QString line = pathOf(widget) + QStringLiteral(": ") + problem;
                // The shell's controls are on every screen: told once.
                if (!problem.isEmpty() && !told.contains(line)) {
                    told.insert(line);
                    faults << route.path + QStringLiteral("  ") + line;
                }
            }
        }
        // Text fields that have nothing to be named by say so when they show.
        for (const QString &line : log.lines())
            if (line.startsWith(QStringLiteral("A text field without a label")))
                faults << line;
        std::fprintf(stderr, "%d controls checked\n%s\n", checked, qPrintable(faults.join(QLatin1Char('\n'))));
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("\n") + faults.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestAccessibleNames)
#include "test_accessible_names.moc"
