/*
 * Lets the user choose one date from a range, in a dialog whose body is a month calendar under a
 * month and a year select. Arrows and selects lead to the same method, which limits the month to
 * the range, rebuilds the calendar's parameters and brings the selects back in line. A tapped day
 * goes to a callback; in the dialog that callback pops the dialog with the date, and the waiting
 * coroutine turns the answer into an optional.
 */
#include "ui/widgets/common/app_date_picker.h"

#include "core/service_locator.h"
#include "services/shell/desktop_dialog_service.h"
#include "time/clinic_time.h"
#include "ui/widgets/agenda/month_calendar.h"
#include "ui/widgets/common/app_select.h"
#include "ui/widgets/common/desktop_dialog_frame.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QStringList kMonths = {QStringLiteral("Enero"),   QStringLiteral("Febrero"),   QStringLiteral("Marzo"),
                             QStringLiteral("Abril"),   QStringLiteral("Mayo"),      QStringLiteral("Junio"),
                             QStringLiteral("Julio"),   QStringLiteral("Agosto"),    QStringLiteral("Septiembre"),
                             QStringLiteral("Octubre"), QStringLiteral("Noviembre"), QStringLiteral("Diciembre")};

// Today as the pages show dates (the clinic's day, or the computer's when
// the person chose it), on the application's clock.
QDate shownToday()
{
    return ClinicTime::show(ClinicTime::nowUtc()).date();
}

// The first day stands for the whole month, so months compare as plain dates: 17 March and 30
// March both give 1 March.
QDate monthOf(QDate date)
{
    return QDate(date.year(), date.month(), 1);
}

// The month and year selects over a month calendar; the shown month moves
// with the arrows or the selects and never leaves the range.
class DateCalendar final : public QWidget
{
public:
    // If last lies before first, the range shrinks to the single day first, which also keeps the
    // bounds in the order std::clamp requires.
    DateCalendar(QDate initial, QDate first, QDate last, std::function<void(QDate)> onPicked)
        : _first(first), _last(std::max(first, last)), _onPicked(std::move(onPicked))
    {
        setObjectName(QStringLiteral("date-picker"));
        // An invalid date falls back to today, and either is then moved into the range, so the
        // calendar opens on a month that has a day to choose.
        _initial = std::clamp(initial.isValid() ? initial : shownToday(), _first, _last);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        auto *selects = new QHBoxLayout;
        selects->setSpacing(12);
        _monthSelect = new AppSelect;
        _monthSelect->setObjectName(QStringLiteral("date-picker-month"));
        _monthSelect->setAccessibleName(QStringLiteral("Mes"));
        // Items run from January to December, so the index is the month minus 1; showMonth relies
        // on this.
        for (int m = 1; m <= 12; ++m)
            _monthSelect->addItem(kMonths.at(m - 1), m);
        _yearSelect = new AppSelect;
        _yearSelect->setObjectName(QStringLiteral("date-picker-year"));
        _yearSelect->setAccessibleName(QStringLiteral("Año"));
        // The latest years first: most dates asked for are recent ones.
        for (int y = _last.year(); y >= _first.year(); --y)
            _yearSelect->addItem(QString::number(y), y);
        selects->addWidget(_monthSelect, 3);
        selects->addWidget(_yearSelect, 2);
        column->addLayout(selects);
        _calendar = new MonthCalendar(MonthCalendar::Params{.month = monthOf(_initial)});
        _calendar->setObjectName(QStringLiteral("date-picker-calendar"));
        column->addWidget(_calendar);
        // The signal activated comes from the user's choice and not from setCurrentIndex, so
        // showMonth can set the selects without calling itself again.
        QObject::connect(_monthSelect, &QComboBox::activated, this, [this](int index) {
            showMonth(QDate(_month.year(), _monthSelect->itemData(index).toInt(), 1));
        });
        QObject::connect(_yearSelect, &QComboBox::activated, this, [this](int index) {
            showMonth(QDate(_yearSelect->itemData(index).toInt(), _month.month(), 1));
        });
        // Comes last because it fills the calendar and sets both selects, which must exist by
        // then.
        showMonth(monthOf(_initial));
    }

    void showMonth(QDate month)
    {
        // A choice outside the range lands on the nearest month in it. If the range ends in March,
        // choosing December of that year shows March, and the select is set back to March below.
        _month = std::clamp(monthOf(month), monthOf(_first), monthOf(_last));
        MonthCalendar::Params params;
        params.month = _month;
        const int days = MonthCalendar::daysIn(_month.year(), _month.month());
        for (int day = 1; day <= days; ++day) {
            const QDate date(_month.year(), _month.month(), day);
            // The first and last months may be only partly in range, so the days are checked one
            // by one.
            if (date >= _first && date <= _last)
                params.enabledDays.insert(day);
        }
        // The mark stays on the opening date: a tap reports the day and does not move it.
        if (monthOf(_initial) == _month)
            params.selectedDay = _initial.day();
        const QDate today = shownToday();
        if (monthOf(today) == _month)
            params.todayDay = today.day();
        params.onSelect = [this](int day) {
            if (_onPicked)
                _onPicked(QDate(_month.year(), _month.month(), day));
        };
        // At either end of the range the matching callback stays unset, so there is no step beyond
        // it.
        if (_month > monthOf(_first))
            params.onPrevious = [this] { showMonth(_month.addMonths(-1)); };
        if (_month < monthOf(_last))
            params.onNext = [this] { showMonth(_month.addMonths(1)); };
        params.outlineDays = false;
        params.unavailableLabel = QStringLiteral("no disponible");
        _calendar->setParams(std::move(params));
        _monthSelect->setCurrentIndex(_month.month() - 1);
        // The clamped year lies between the range's years, so it has an item.
        _yearSelect->setCurrentIndex(_yearSelect->findData(_month.year()));
    }

private:
    QDate _first;
    QDate _last;
    // Within the range after construction.
    QDate _initial;
    // The first day of the month shown, which makes addMonths free of month-length adjustments.
    QDate _month;
    std::function<void(QDate)> _onPicked;
    AppSelect *_monthSelect;
    AppSelect *_yearSelect;
    MonthCalendar *_calendar;
};

} // namespace

// The widget is returned without a parent; whoever receives it has to take ownership.
QWidget *AppDatePicker::createCalendar(QDate initial, QDate first, QDate last, std::function<void(QDate)> onPicked)
{
    return new DateCalendar(initial, first, last, std::move(onPicked));
}

core::Task<std::optional<QDate>> AppDatePicker::pickDate(QWidget *, QDate initial, QDate first, QDate last)
{
    DesktopDialogService &dialogs = core::locator().get<DesktopDialogService>();
    DesktopDialogFrame::Params frame;
    frame.title = QStringLiteral("Elegir fecha");
    // Captures nothing and looks the service up at the tap, so it does not depend on this
    // coroutine's locals.
    frame.body = createCalendar(initial, first, last,
                                [](QDate date) { core::locator().get<DesktopDialogService>().pop(QVariant(date)); });
    frame.width = 400;
    auto *dialog = new DesktopDialogFrame(frame);
    dialog->setObjectName(QStringLiteral("date-picker-dialog"));
    // Suspends here until the dialog is answered, while the event loop runs on.
    const std::optional<QVariant> answer = co_await dialogs.showDialog(dialog);
    std::optional<QDate> picked;
    // An absent answer, one of another type and an invalid date all give an empty result. The
    // validity check is needed because canConvert looks at the type, not the value: a string
    // passes it even if it holds no date.
    if (answer && answer->canConvert<QDate>() && answer->toDate().isValid())
        picked = answer->toDate();
    co_return picked;
}
