// The keys of every month grid of days in the program: the date picker's
// calendar, the booking pages' month (rebuilt by its page a moment after an
// arrow), the agenda's and the blocks' month, and the patient's desktop
// intake card. The grid is one Tab stop; the arrows move the day, skip days
// that cannot be chosen and turn the month past its ends; Space chooses.

#include "core/focus_keeper.h"
#include "support/person_walk.h"
#include "ui/views/patient_side/intake_schedule/intake_calendar_card.h"
#include "ui/widgets/agenda/app_month_calendar.h"
#include "ui/widgets/agenda/month_calendar.h"
#include "ui/widgets/common/app_date_picker.h"
#include "ui/widgets/common/day_grid_keys.h"
#include "ui/widgets/common/tap_surface.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <memory>

using testing_support::PersonWalk;

namespace {

enum class Kind { datePicker, bookingMonth, agendaMonth, intakeCard };

// One calendar in a window, its caller playing the page: it shows the month
// asked for and records the day chosen.
struct Calendar {
    QWidget window;
    QList<QDate> picked;
    // Months shown with their days read (readsLater).
    int reads = 0;
    std::function<QList<TapSurface *>()> cells;
    std::function<QDate()> month;

    // `readsLater`: the page shows a new month at once with none of its days
    // open while it reads their hours, and a moment later with them, its
    // first open day chosen (the booking pages).
    // `emptyMonths`: months (1 to 12) none of whose days can be chosen.
    Calendar(Kind kind, QDate initial, QDate first, QDate last, QSet<int> closedWeekdays, bool readsLater = false,
             QSet<int> emptyMonths = {})
    {
        auto *layout = new QVBoxLayout(&window);
        // Whether a day can be chosen on the pages that have days without hours.
        const auto open = [first, last, closedWeekdays, emptyMonths](QDate date) {
            return date >= first && date <= last && !closedWeekdays.contains(date.dayOfWeek())
                   && !emptyMonths.contains(date.month());
        };
        switch (kind) {
        case Kind::datePicker: {
            QWidget *body = AppDatePicker::createCalendar(initial, first, last, [this](QDate d) { picked << d; });
            layout->addWidget(body);
            auto *calendar = body->findChild<MonthCalendar *>(QStringLiteral("date-picker-calendar"));
            cells = [calendar] { return calendar->dayCells(); };
            month = [calendar] { return calendar->params().month; };
            break;
        }
        case Kind::bookingMonth: {
            auto *calendar = new MonthCalendar(MonthCalendar::Params{.month = initial});
            layout->addWidget(calendar);
            auto show = std::make_shared<std::function<void(QDate)>>();
            *show = [this, calendar, open, first, last, show, initial, readsLater](QDate shown) {
                MonthCalendar::Params p;
                p.month = QDate(shown.year(), shown.month(), 1);
                const bool read = !readsLater || shown.day() > 1;
                reads += read ? 1 : 0;
                for (int d = 1; read && d <= MonthCalendar::daysIn(shown.year(), shown.month()); ++d)
                    if (open(QDate(shown.year(), shown.month(), d)))
                        p.enabledDays.insert(d);
                if (shown.year() == initial.year() && shown.month() == initial.month())
                    p.selectedDay = initial.day();
                else if (readsLater && read && !p.enabledDays.isEmpty())
                    p.selectedDay = *std::min_element(p.enabledDays.cbegin(), p.enabledDays.cend());
                if (readsLater && !read) {
                    std::weak_ptr<std::function<void(QDate)>> later = show;
                    QTimer::singleShot(30, [later, shown] {
                        if (auto f = later.lock())
                            (*f)(shown.addDays(1));
                    });
                }
                p.onSelect = [this, shown](int d) { picked << QDate(shown.year(), shown.month(), d); };
                // The page rebuilds the calendar when its model has changed, a turn later.
                std::weak_ptr<std::function<void(QDate)>> again = show;
                if (p.month > QDate(first.year(), first.month(), 1))
                    p.onPrevious = [again, shown, readsLater] {
                        QTimer::singleShot(0, [again, shown, readsLater] {
                            if (auto f = again.lock())
                                (*f)(readsLater ? QDate(shown.year(), shown.month(), 1).addMonths(-1) : shown.addMonths(-1));
                        });
                    };
                if (p.month < QDate(last.year(), last.month(), 1))
                    p.onNext = [again, shown, readsLater] {
                        QTimer::singleShot(0, [again, shown, readsLater] {
                            if (auto f = again.lock())
                                (*f)(readsLater ? QDate(shown.year(), shown.month(), 1).addMonths(1) : shown.addMonths(1));
                        });
                    };
                calendar->setParams(std::move(p));
            };
            _keep = show;
            (*show)(initial);
            cells = [calendar] { return calendar->dayCells(); };
            month = [calendar] { return calendar->params().month; };
            break;
        }
        case Kind::agendaMonth: {
            auto *calendar = new AppMonthCalendar(AppMonthCalendar::Params{.month = initial});
            layout->addWidget(calendar);
            auto show = std::make_shared<std::function<void(QDate)>>();
            *show = [this, calendar, first, last, show, initial](QDate shown) {
                AppMonthCalendar::Params p;
                p.month = QDate(shown.year(), shown.month(), 1);
                p.selected = initial;
                p.today = initial;
                p.onSelect = [this](QDate d) { picked << d; };
                std::weak_ptr<std::function<void(QDate)>> again = show;
                p.canGoPrevious = p.month > QDate(first.year(), first.month(), 1);
                p.canGoNext = p.month < QDate(last.year(), last.month(), 1);
                p.onPrevious = [again, shown] {
                    if (auto f = again.lock())
                        (*f)(shown.addMonths(-1));
                };
                p.onNext = [again, shown] {
                    if (auto f = again.lock())
                        (*f)(shown.addMonths(1));
                };
                calendar->setParams(std::move(p));
            };
            _keep = show;
            (*show)(initial);
            cells = [calendar] { return calendar->dayCells(); };
            month = [calendar] { return calendar->params().month; };
            break;
        }
        case Kind::intakeCard: {
            auto *card = new IntakeCalendarCard;
            layout->addWidget(card);
            auto show = std::make_shared<std::function<void(QDate)>>();
            *show = [this, card, open, first, last, show, initial, readsLater](QDate shown) {
                IntakeCalendarCard::Params p;
                p.month = QDate(shown.year(), shown.month(), 1);
                p.title = QStringLiteral("Elige un día");
                const bool read = !readsLater || shown.day() > 1;
                reads += read ? 1 : 0;
                for (int d = 1; read && d <= MonthCalendar::daysIn(shown.year(), shown.month()); ++d)
                    if (open(QDate(shown.year(), shown.month(), d)))
                        p.freeDays.insert(d);
                if (shown.year() == initial.year() && shown.month() == initial.month())
                    p.selectedDay = initial.day();
                else if (readsLater && read && !p.freeDays.isEmpty())
                    p.selectedDay = *std::min_element(p.freeDays.cbegin(), p.freeDays.cend());
                if (readsLater && !read) {
                    std::weak_ptr<std::function<void(QDate)>> later = show;
                    QTimer::singleShot(30, [later, shown] {
                        if (auto f = later.lock())
                            (*f)(shown.addDays(1));
                    });
                }
                p.onSelect = [this, shown](int d) { picked << QDate(shown.year(), shown.month(), d); };
                std::weak_ptr<std::function<void(QDate)>> again = show;
                p.canShowPrevious = p.month > QDate(first.year(), first.month(), 1);
                p.onPrevious = [again, shown, readsLater] {
                    if (auto f = again.lock())
                        (*f)(readsLater ? QDate(shown.year(), shown.month(), 1).addMonths(-1) : shown.addMonths(-1));
                };
                if (p.month < QDate(last.year(), last.month(), 1))
                    p.onNext = [again, shown, readsLater] {
                        if (auto f = again.lock())
                            (*f)(readsLater ? QDate(shown.year(), shown.month(), 1).addMonths(1) : shown.addMonths(1));
                    };
                card->setParams(std::move(p));
            };
            _keep = show;
            (*show)(initial);
            cells = [card] { return card->dayCells(); };
            month = [card] { return card->params().month; };
            break;
        }
        }
        window.resize(460, 620);
    }

    // The day that has the focus, when a day has it.
    std::optional<QDate> focusedDay() const
    {
        const QList<TapSurface *> list = cells();
        for (int i = 0; i < list.size(); ++i)
            if (list.at(i)->hasFocus())
                return QDate(month().year(), month().month(), i + 1);
        return std::nullopt;
    }

    bool turning() const
    {
        for (const DayGridKeys *keys : window.findChildren<DayGridKeys *>())
            if (keys->turning())
                return true;
        return false;
    }

    // The days Tab stops at.
    int tabStops() const
    {
        int stops = 0;
        for (const TapSurface *cell : cells())
            if (cell->isEnabled() && (cell->focusPolicy() & Qt::TabFocus) == Qt::TabFocus)
                ++stops;
        return stops;
    }

private:
    std::shared_ptr<void> _keep;
};

QString kindName(Kind kind)
{
    switch (kind) {
    case Kind::datePicker:
        return QStringLiteral("date picker");
    case Kind::bookingMonth:
        return QStringLiteral("booking month");
    case Kind::agendaMonth:
        return QStringLiteral("agenda month");
    case Kind::intakeCard:
        return QStringLiteral("intake card");
    }
    return {};
}

} // namespace

Q_DECLARE_METATYPE(Kind)

class TestDayGridKeys : public QObject
{
    Q_OBJECT

private slots:
    // From the chosen day (the grid's one Tab stop) the keys move the focus;
    // Space then chooses the day reached.
    void arrowsMoveTheDayAndSpaceChoosesIt_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QDate>("initial");
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        // Days of the week without hours (1 Monday … 7 Sunday), where a page has them.
        QTest::addColumn<QList<int>>("closed");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QDate>("reached");
        const QDate far(1900, 1, 1);
        const QDate later(2031, 1, 1);
        const QList<Kind> kinds = {Kind::datePicker, Kind::bookingMonth, Kind::agendaMonth, Kind::intakeCard};
        for (const Kind kind : kinds) {
            const QString k = kindName(kind);
            // Wednesday 11 March 2026.
            const QDate wed(2026, 3, 11);
            QTest::newRow(qPrintable(k + ": right, a day on")) << kind << wed << far << later << QList<int>{}
                                                               << QList<int>{Qt::Key_Right} << QDate(2026, 3, 12);
            QTest::newRow(qPrintable(k + ": left, a day back")) << kind << wed << far << later << QList<int>{}
                                                                << QList<int>{Qt::Key_Left} << QDate(2026, 3, 10);
            QTest::newRow(qPrintable(k + ": down, a week on")) << kind << wed << far << later << QList<int>{}
                                                               << QList<int>{Qt::Key_Down} << QDate(2026, 3, 18);
            QTest::newRow(qPrintable(k + ": up, a week back")) << kind << wed << far << later << QList<int>{}
                                                               << QList<int>{Qt::Key_Up} << QDate(2026, 3, 4);
            QTest::newRow(qPrintable(k + ": down past the month's end"))
                << kind << QDate(2026, 3, 30) << far << later << QList<int>{} << QList<int>{Qt::Key_Down}
                << QDate(2026, 4, 6);
            QTest::newRow(qPrintable(k + ": left past the month's start"))
                << kind << QDate(2026, 3, 1) << far << later << QList<int>{} << QList<int>{Qt::Key_Left}
                << QDate(2026, 2, 28);
            QTest::newRow(qPrintable(k + ": up past the month's start"))
                << kind << QDate(2026, 3, 3) << far << later << QList<int>{} << QList<int>{Qt::Key_Up}
                << QDate(2026, 2, 24);
            QTest::newRow(qPrintable(k + ": right at the range's last day stays"))
                << kind << QDate(2026, 3, 31) << far << QDate(2026, 3, 31) << QList<int>{}
                << QList<int>{Qt::Key_Right} << QDate(2026, 3, 31);
            QTest::newRow(qPrintable(k + ": several keys, into the next month and back"))
                << kind << QDate(2026, 3, 28) << far << later << QList<int>{}
                << QList<int>{Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Left, Qt::Key_Up}
                << QDate(2026, 3, 24);
            if (kind == Kind::bookingMonth || kind == Kind::intakeCard) {
                // Friday 13 March; Saturdays and Sundays have no hours.
                QTest::newRow(qPrintable(k + ": right skips the weekend"))
                    << kind << QDate(2026, 3, 13) << far << later << QList<int>{6, 7} << QList<int>{Qt::Key_Right}
                    << QDate(2026, 3, 16);
                QTest::newRow(qPrintable(k + ": right skips the weekend into the next month"))
                    << kind << QDate(2026, 7, 31) << far << later << QList<int>{6, 7} << QList<int>{Qt::Key_Right}
                    << QDate(2026, 8, 3);
            }
        }
    }

    void arrowsMoveTheDayAndSpaceChoosesIt()
    {
        QFETCH(Kind, kind);
        QFETCH(QDate, initial);
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        QFETCH(QList<int>, closed);
        QFETCH(QList<int>, keys);
        QFETCH(QDate, reached);
        Calendar calendar(kind, initial, first, last, QSet<int>(closed.cbegin(), closed.cend()));
        PersonWalk walk(&calendar.window);
        QCOMPARE(calendar.tabStops(), 1);
        // Tab from outside lands on the chosen day.
        for (int i = 0; i < 12 && !calendar.focusedDay(); ++i)
            QVERIFY(walk.key(Qt::Key_Tab));
        QCOMPARE(calendar.focusedDay(), std::optional<QDate>(initial));
        for (const int key : keys) {
            QVERIFY(walk.key(Qt::Key(key)));
            // A month turned by its page arrives a moment later.
            QVERIFY2(walk.waitFor([&] { return !calendar.turning(); }, QStringLiteral("the month turned")),
                     qPrintable(walk.why()));
        }
        QVERIFY2(walk.waitFor([&] { return calendar.focusedDay() == std::optional<QDate>(reached); },
                              QStringLiteral("the day reached")),
                 qPrintable(calendar.focusedDay() ? calendar.focusedDay()->toString(Qt::ISODate) : QStringLiteral("none")));
        QCOMPARE(calendar.tabStops(), 1);
        QVERIFY(walk.key(Qt::Key_Space));
        QCOMPARE(calendar.picked, QList<QDate>{reached});
    }

    // A page that reads the new month's hours after the arrow turned it (the
    // booking pages): the days it shows meanwhile cannot be chosen, and the
    // page chooses its first open day once they come. The focus waits in
    // the grid, never on the control beside it, and goes on in the new
    // month on the arrow's line; the next arrows move on from there, and
    // back across into the first month.
    void aMonthReadLaterKeepsTheFocusInTheGrid_data()
    {
        QTest::addColumn<Kind>("kind");
        for (const Kind kind : {Kind::bookingMonth, Kind::intakeCard})
            QTest::newRow(qPrintable(kindName(kind))) << kind;
    }

    void aMonthReadLaterKeepsTheFocusInTheGrid()
    {
        QFETCH(Kind, kind);
        core::FocusKeeper::install();
        // Monday 28 December 2026, the last week of the year.
        Calendar calendar(kind, QDate(2026, 12, 28), QDate(1900, 1, 1), QDate(2031, 1, 1), {6, 7}, true);
        auto *beside = new QPushButton(QStringLiteral("Usar mi hora local"), &calendar.window);
        beside->setObjectName(QStringLiteral("beside"));
        calendar.window.layout()->addWidget(beside);
        PersonWalk walk(&calendar.window);
        for (int i = 0; i < 12 && !calendar.focusedDay(); ++i)
            QVERIFY(walk.key(Qt::Key_Tab));
        QCOMPARE(calendar.focusedDay(), std::optional<QDate>(QDate(2026, 12, 28)));
        const auto reaches = [&](QDate day) {
            return walk.waitFor([&] { return calendar.focusedDay() == std::optional<QDate>(day); },
                                QStringLiteral("the focus on ") + day.toString(Qt::ISODate));
        };
        const auto where = [&] { return walk.why() + QStringLiteral(", the focus on ") + walk.focusName(); };
        QVERIFY(walk.key(Qt::Key_Down));
        QVERIFY2(reaches(QDate(2027, 1, 4)), qPrintable(where()));
        // The page chose its first open day meanwhile; the keys go on.
        QVERIFY(walk.key(Qt::Key_Down));
        QVERIFY2(reaches(QDate(2027, 1, 11)), qPrintable(where()));
        QVERIFY(walk.key(Qt::Key_Up));
        QVERIFY(walk.key(Qt::Key_Up));
        QVERIFY2(reaches(QDate(2026, 12, 28)), qPrintable(where()));
        QVERIFY(!beside->hasFocus());
        QVERIFY(walk.key(Qt::Key_Space));
        QCOMPARE(calendar.picked, QList<QDate>{QDate(2026, 12, 28)});
    }

    // A month read after the turn with no day open at all: the focus waits
    // in the grid, and the next arrow turns on to the month after it.
    void anEmptyMonthIsPassedByTheNextArrow_data()
    {
        QTest::addColumn<Kind>("kind");
        for (const Kind kind : {Kind::bookingMonth, Kind::intakeCard})
            QTest::newRow(qPrintable(kindName(kind))) << kind;
    }

    void anEmptyMonthIsPassedByTheNextArrow()
    {
        QFETCH(Kind, kind);
        core::FocusKeeper::install();
        Calendar calendar(kind, QDate(2026, 12, 28), QDate(1900, 1, 1), QDate(2031, 1, 1), {6, 7}, true, {1});
        auto *beside = new QPushButton(QStringLiteral("Usar mi hora local"), &calendar.window);
        calendar.window.layout()->addWidget(beside);
        PersonWalk walk(&calendar.window);
        for (int i = 0; i < 12 && !calendar.focusedDay(); ++i)
            QVERIFY(walk.key(Qt::Key_Tab));
        QVERIFY(walk.key(Qt::Key_Down));
        // Shown once more with its days read, none of them open.
        QVERIFY2(walk.waitFor([&] { return calendar.month() == QDate(2027, 1, 1) && calendar.reads == 2; },
                              QStringLiteral("January shown, read")),
                 qPrintable(walk.why()));
        QCOMPARE(calendar.tabStops(), 0);
        QVERIFY(!beside->hasFocus());
        QVERIFY(walk.key(Qt::Key_Down));
        QVERIFY2(walk.waitFor([&] { return calendar.focusedDay() == std::optional<QDate>(QDate(2027, 2, 1)); },
                              QStringLiteral("the focus on February's first open day")),
                 qPrintable(walk.why() + QStringLiteral(", the focus on ") + walk.focusName()));
    }

    // However many days, Tab leaves the grid at once: from the day to what
    // follows, and Shift+Tab from there back to that same day.
    void theGridIsOneTabStop_data()
    {
        QTest::addColumn<Kind>("kind");
        for (const Kind kind : {Kind::datePicker, Kind::bookingMonth, Kind::agendaMonth, Kind::intakeCard})
            QTest::newRow(qPrintable(kindName(kind))) << kind;
    }

    void theGridIsOneTabStop()
    {
        QFETCH(Kind, kind);
        Calendar calendar(kind, QDate(2026, 3, 11), QDate(1900, 1, 1), QDate(2031, 1, 1), {});
        auto *after = new QPushButton(QStringLiteral("Después"), &calendar.window);
        after->setObjectName(QStringLiteral("after"));
        calendar.window.layout()->addWidget(after);
        PersonWalk walk(&calendar.window);
        for (int i = 0; i < 12 && !calendar.focusedDay(); ++i)
            QVERIFY(walk.key(Qt::Key_Tab));
        QVERIFY(walk.key(Qt::Key_Right));
        QCOMPARE(calendar.focusedDay(), std::optional<QDate>(QDate(2026, 3, 12)));
        QVERIFY(walk.key(Qt::Key_Tab));
        QCOMPARE(walk.focusName(), QStringLiteral("after"));
        // Back in, on the day last moved to.
        QVERIFY(walk.key(Qt::Key_Tab, Qt::ShiftModifier));
        QCOMPARE(calendar.focusedDay(), std::optional<QDate>(QDate(2026, 3, 12)));
    }
};

QTEST_MAIN(TestDayGridKeys)
#include "test_day_grid_keys.moc"
