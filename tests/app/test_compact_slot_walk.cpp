// The patient's slot page on a narrow window (420 px), walked by keyboard in
// the whole program against the stand-in's portal demo: Tab reads the page
// as the desktop one does, a time reached by Tab stands in sight above the
// request bar and stays whole above it once chosen (also in another zone,
// where the bar takes in the two times of the request), and a time chosen
// with Space is asked for with Tab and Enter.
#include "core/navigation_service.h"
#include "routing/routes.h"
#include "support/person_walk.h"
#include "support/running_program.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/sticky_bottom_bar.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using testing_support::PersonWalk;
using testing_support::RunningProgram;

namespace {

const QString kTime = QStringLiteral("intake-slot");
const QString kSubmit = QStringLiteral("intake-schedule-submit");

bool reached(PersonWalk &walk, RunningProgram &program, const char *route)
{
    return walk.waitFor([&] { return program.currentRoute() == QLatin1String(route); },
                        QStringLiteral("the page ") + QLatin1String(route));
}

// The portal's demo: Martín's own appointments and his intake.
void portalDemo(RunningProgram &program)
{
    program.server().store().setPatientPortalDemo(true);
    program.server().store().reset();
}

// The window's rectangle of `widget`.
QRect placeInWindow(const QWidget *widget)
{
    return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
}

// Whether `widget` shows whole inside the scroll area that holds it.
bool wholeInItsScrollArea(const QWidget *widget)
{
    for (const QWidget *up = widget->parentWidget(); up; up = up->parentWidget())
        if (const auto *area = qobject_cast<const QScrollArea *>(up))
            return placeInWindow(area->viewport()).contains(placeInWindow(widget));
    return false;
}

// Whether `widget` shows whole in its scroll area and clear of the bar.
bool wholeAboveTheBar(const QWidget *widget, const QWidget *bar)
{
    return wholeInItsScrollArea(widget) && placeInWindow(widget).bottom() < placeInWindow(bar).top();
}

// Whether the bar has the height its children need at its width and the
// page above it ends where it begins: the layout has taken in what the bar
// shows now.
bool barSettled(QWidget *bar)
{
    const int needed = bar->hasHeightForWidth() ? bar->heightForWidth(bar->width()) : bar->sizeHint().height();
    for (QWidget *up = bar->parentWidget(); up; up = up->parentWidget())
        if (auto *page = up->findChild<QScrollArea *>())
            return bar->height() == needed
                   && placeInWindow(page->viewport()).bottom() < placeInWindow(bar).top() + 1;
    return false;
}

QString rectangles(const QWidget *widget, const QWidget *bar)
{
    const auto text = [](const QRect &r) {
        return QStringLiteral("%1x%2 at (%3,%4)").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
    };
    return QStringLiteral("time ") + text(placeInWindow(widget)) + QStringLiteral(", bar ") + text(placeInWindow(bar));
}

qsizetype firstOf(const QStringList &seen, const QString &prefix)
{
    for (qsizetype i = 0; i < seen.size(); ++i)
        if (seen[i].startsWith(prefix))
            return i;
    return -1;
}

// Tabs once round the page, from the control that has the focus back to
// it; the names of the stops, that control's last. `atEachStop` runs at each.
QStringList round(PersonWalk &walk, const std::function<void()> &atEachStop)
{
    QStringList seen;
    QWidget *start = walk.focusWidget();
    for (int i = 0; i < 120; ++i) {
        if (!walk.key(Qt::Key_Tab))
            break;
        if (atEachStop)
            atEachStop();
        seen << walk.focusName();
        if (walk.focusWidget() == start)
            break;
    }
    return seen;
}

} // namespace

class TestCompactSlotWalk : public QObject
{
    Q_OBJECT

private slots:
    // From the top of the page Tab goes through the month and its days to
    // the day's times and only then to "Pedir turno"; the first time reached
    // shows whole above the request bar. Space chooses it, Tab goes on to the
    // next time or the button, never back to "Volver", and Enter there asks
    // for the chosen time.
    void aTimeChosenByKeyboardIsAskedFor()
    {
        RunningProgram program(QSize(420, 800));
        portalDemo(program);
        QVERIFY(program.signIn(devdemo::patientEmail));
        PersonWalk walk(program.window(), 10000);
        QVERIFY2(reached(walk, program, Routes::clientHomeView), qPrintable(walk.why()));
        QVERIFY2(walk.click(QStringLiteral("client-home-agendar-otra")), qPrintable(walk.why()));
        QVERIFY2(reached(walk, program, Routes::intakeScheduleView), qPrintable(walk.why()));
        // Late in a month (the last day's evening, a leap day) the month shown
        // may have no time left: the walk goes on to the next one, as a person would.
        bool turnedTheMonth = false;
        for (int month = 0; month < 2; ++month) {
            QVERIFY(program.waitForQuiet());
            if (walk.find(kTime))
                break;
            QVERIFY2(walk.click(QStringLiteral("month-calendar-next")), qPrintable(walk.why()));
            turnedTheMonth = true;
        }
        QVERIFY2(walk.waitFor(kTime), qPrintable(walk.why() + QStringLiteral(": ") + walk.describe()));
        QVERIFY(program.waitForQuiet());
        // The round below starts at the top of the page, where the focus is
        // when the page opens; after turning the month it is on the arrow.
        for (int i = 0; turnedTheMonth && i < 120 && !walk.focusName().startsWith(QStringLiteral("app-top-bar-")); ++i)
            QVERIFY(walk.key(Qt::Key_Tab));
        QVERIFY(walk.find(QStringLiteral("intake-schedule-compact")));

        // Round the page once, from wherever the focus starts: the month's
        // arrows, its days, then the day's times (no "Pedir turno" yet: no
        // time is chosen). The first time reached shows whole above the bar.
        QWidget *page = walk.find(QStringLiteral("intake-schedule-compact"));
        auto *bar = page ? page->findChild<StickyBottomBar *>() : nullptr;
        QVERIFY(bar);
        QWidget *firstTime = nullptr;
        bool firstTimeInSight = false;
        const QStringList before = round(walk, [&] {
            if (walk.focusName() == kTime && !firstTime) {
                firstTime = walk.focusWidget();
                firstTimeInSight = wholeAboveTheBar(firstTime, bar);
            }
        });
        const QString order = before.join(QStringLiteral(" → "));
        const qsizetype back = firstOf(before, QStringLiteral("app-top-bar-"));
        const qsizetype arrows = firstOf(before, QStringLiteral("month-calendar-next"));
        const qsizetype days = firstOf(before, QStringLiteral("month-calendar-day-"));
        const qsizetype times = before.indexOf(kTime);
        QVERIFY2(back >= 0 && arrows >= 0 && days > arrows && times > days, qPrintable(order));
        QVERIFY2(firstTime && firstTimeInSight, qPrintable(order));

        // Choose the first time with Space and go on with Tab.
        for (int i = 0; i < 120 && walk.focusWidget() != firstTime; ++i)
            QVERIFY(walk.key(Qt::Key_Tab));
        QCOMPARE(walk.focusWidget(), firstTime);
        // The hardest place for it: whole, but right at the bottom of the
        // page as it is before the bar grows, as Tab may leave it.
        QScrollArea *area = nullptr;
        for (QWidget *up = firstTime->parentWidget(); up && !area; up = up->parentWidget())
            area = qobject_cast<QScrollArea *>(up);
        QVERIFY(area);
        const int cardBottom = firstTime->mapTo(area->viewport(), QPoint(0, firstTime->height())).y();
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->value() + cardBottom
                                            - area->viewport()->height());
        QCoreApplication::processEvents();
        QVERIFY(walk.key(Qt::Key_Space));
        QVERIFY2(walk.waitFor([&] {
            auto *button = walk.find<AppButton>(kSubmit);
            return button && !button->looksDisabled();
        }, QStringLiteral("a chosen time")),
                 qPrintable(walk.why()));
        QCOMPARE(walk.focusName(), kTime);
        // The chosen time shows whole above the bar once the bar has taken
        // in the request (and, in another zone, its two times).
        QVERIFY2(walk.waitFor([&] { return barSettled(bar); }, QStringLiteral("the request bar laid out")),
                 qPrintable(walk.why()));
        QVERIFY2(wholeAboveTheBar(firstTime, bar), qPrintable(rectangles(firstTime, bar)));
        QVERIFY(walk.key(Qt::Key_Tab));
        QVERIFY2(walk.focusName() == kTime || walk.focusName() == kSubmit, qPrintable(walk.focusName()));
        for (int i = 0; i < 40 && walk.focusName() == kTime; ++i)
            QVERIFY(walk.key(Qt::Key_Tab));
        QCOMPARE(walk.focusName(), kSubmit);
        // Round the page again: "Pedir turno" after the last time, then the top.
        const QStringList after = round(walk, {});
        const QString again = after.join(QStringLiteral(" → "));
        QVERIFY2(after.first() != kTime && after.lastIndexOf(kTime) < after.indexOf(kSubmit)
                     && firstOf(after, QStringLiteral("app-top-bar-")) < firstOf(after, QStringLiteral("month-calendar-next")),
                 qPrintable(again));
        QCOMPARE(walk.focusName(), kSubmit);
        QVERIFY(walk.key(Qt::Key_Return));
        QVERIFY2(reached(walk, program, Routes::intakeSentView), qPrintable(walk.why()));
        QCOMPARE(program.server().requestsTo("/api/app/public-booking/request").size(), 1);
    }
};

QTEST_MAIN(TestCompactSlotWalk)
#include "test_compact_slot_walk.moc"
