/*
 * Lets a person choose a date between two limits, by paging through years and tapping a month or
 * by typing a full date. The widget keeps one shown year; the arrows change it through setYear,
 * which clamps it and has refresh update the label, arrows and chips. Both ways of choosing end in
 * the same callback, which pickMonthYear uses to close its dialog with the date and hand it to the
 * awaiting caller.
 */
#include "ui/widgets/common/month_year_picker.h"

#include "core/service_locator.h"
#include "services/shell/desktop_dialog_service.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/desktop_dialog_frame.h"
#include "ui/widgets/common/desktop_icon_button.h"
#include "ui/widgets/common/input_frame.h"
#include "ui/widgets/common/select_chip.h"
#include "ui/widgets/common/text_line.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

// Indexed by month - 1 and read with fromLatin1, so the names must stay plain ASCII: an accented
// letter stored as UTF-8 would come out garbled.
const char *const kMeses[] = {"Ene", "Feb", "Mar", "Abr", "May", "Jun", "Jul", "Ago", "Sep", "Oct", "Nov", "Dic"};

} // namespace

MonthYearPicker::MonthYearPicker(QDate initial, QDate first, QDate last, std::function<void(QDate)> onPicked,
                                 QWidget *parent)
    : QWidget(parent), _first(first), _last(last), _initial(initial), _onPicked(std::move(onPicked))
{
    setObjectName(QStringLiteral("month-year-picker"));
    // Without a valid initial date the picker opens on the last year. With limits in 2015 and
    // 2024, an initial date in 2030 opens 2024. std::clamp requires that first's year is not after
    // last's.
    _year = std::clamp(initial.isValid() ? initial.year() : last.year(), first.year(), last.year());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto *yearRow = new QHBoxLayout;
    DesktopIconButton::Params previous;
    previous.icon = AppIcon(LucideIcons::chevronLeft);
    previous.tooltip = QStringLiteral("Año anterior");
    _previous = new DesktopIconButton(previous, this);
    _previous->setObjectName(QStringLiteral("month-year-picker-anterior"));
    DesktopIconButton::Params next;
    next.icon = AppIcon(LucideIcons::chevronRight);
    next.tooltip = QStringLiteral("Año siguiente");
    _next = new DesktopIconButton(next, this);
    _next->setObjectName(QStringLiteral("month-year-picker-siguiente"));
    _yearLine = new TextLine(QString(), AppTextStyles::title(), PaletteRole::text, this);
    _yearLine->setObjectName(QStringLiteral("month-year-picker-anio"));
    _yearLine->setAlignment(Qt::AlignCenter);
    yearRow->addWidget(_previous);
    yearRow->addWidget(_yearLine, 1);
    yearRow->addWidget(_next);
    column->addLayout(yearRow);

    auto *grid = new QGridLayout;
    grid->setSpacing(8);
    for (int month = 1; month <= 12; ++month) {
        // A tap answers the picker at once, so a month chip is never chosen
        // while the person points at it: no room kept for the check mark.
        auto *chip = new SelectChip({QString::fromLatin1(kMeses[month - 1]), false, {}, nullptr, false}, this);
        chip->setObjectName(QStringLiteral("month-year-picker-mes-%1").arg(month));
        _months.append(chip);
        // Four months a row: July (7) lands in row 6 / 4 = 1, column 6 % 4 = 2.
        grid->addWidget(chip, (month - 1) / 4, (month - 1) % 4);
    }
    column->addLayout(grid);

    column->addWidget(new TextLine(QStringLiteral("O escribí la fecha"), AppTextStyles::label(), PaletteRole::textMuted));
    auto *fieldRow = new QHBoxLayout;
    _field = new QLineEdit;
    _field->setObjectName(QStringLiteral("month-year-picker-fecha"));
    _field->setPlaceholderText(QStringLiteral("dd/mm/aaaa"));
    _field->setFont(AppTextStyles::body().font());
    InputFrame::makeBare(_field);
    fieldRow->addWidget(new InputFrame(_field, this), 1);
    AppButton::Params accept;
    accept.label = QStringLiteral("Aceptar");
    accept.variant = AppButtonVariant::secondary;
    accept.size = AppButtonSize::small;
    accept.onPressed = [this] { acceptTyped(); };
    auto *acceptButton = new AppButton(accept, this);
    acceptButton->setObjectName(QStringLiteral("month-year-picker-aceptar"));
    fieldRow->addWidget(acceptButton);
    column->addLayout(fieldRow);
    _fieldError = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::danger, this);
    _fieldError->setObjectName(QStringLiteral("month-year-picker-error"));
    _fieldError->hide();
    column->addWidget(_fieldError);
    connect(_field, &QLineEdit::returnPressed, this, [this] { acceptTyped(); });
    // Must come after all the parts are made, since it writes to the year line, both arrows and
    // all twelve chips.
    refresh();
}

void MonthYearPicker::setYear(int year)
{
    _year = std::clamp(year, _first.year(), _last.year());
    refresh();
}

// Compares whole months at the lower limit, so a month that is only partly in range counts. With
// limits 15 March 2020 and 10 June 2024, March 2020 is enabled and February is not; June 2024 is
// enabled and July is not.
bool MonthYearPicker::monthEnabled(int month) const
{
    const QDate firstOfMonth(_year, month, 1);
    const QDate firstOfFirst(_first.year(), _first.month(), 1);
    return firstOfMonth >= firstOfFirst && firstOfMonth <= _last;
}

// The pattern checks only the shape, day first, with one or two digits for day and month; QDate
// then rejects impossible days, so 31/2/2020 matches but gives nothing. Unlike the chips, the
// limits apply here to the exact day, both included.
std::optional<QDate> MonthYearPicker::typedDate() const
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*(\\d{1,2})/(\\d{1,2})/(\\d{4})\\s*$"));
    const QRegularExpressionMatch match = pattern.match(_field->text());
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(match.captured(3).toInt(), match.captured(2).toInt(), match.captured(1).toInt());
    if (!date.isValid() || date < _first || date > _last)
        return std::nullopt;
    return date;
}

void MonthYearPicker::acceptTyped()
{
    const std::optional<QDate> date = typedDate();
    if (!date) {
        _fieldError->setText(QStringLiteral("Escribí una fecha dd/mm/aaaa entre %1 y hoy.").arg(_first.year()));
        _fieldError->show();
        return;
    }
    _fieldError->hide();
    if (_onPicked)
        _onPicked(*date);
}

void MonthYearPicker::refresh()
{
    _yearLine->setText(QString::number(_year));
    // At either end of the range the arrow gets an empty function instead of a step.
    static_cast<DesktopIconButton *>(_previous)
        ->setOnPressed(_year > _first.year() ? std::function<void()>([this] { setYear(_year - 1); })
                                             : std::function<void()>());
    static_cast<DesktopIconButton *>(_next)->setOnPressed(
        _year < _last.year() ? std::function<void()>([this] { setYear(_year + 1); }) : std::function<void()>());
    for (int month = 1; month <= 12; ++month) {
        SelectChip *chip = _months[month - 1];
        // Marks the initial month only while its own year is shown; an initial date outside the
        // limits may thus mark no chip.
        chip->setSelected(_initial.isValid() && _initial.year() == _year && _initial.month() == month);
        // The action keeps the year by value, so the chips need a refresh after every change of
        // _year.
        const int year = _year;
        chip->setAction(monthEnabled(month) ? std::function<void()>([this, year, month] {
            if (_onPicked)
                _onPicked(QDate(year, month, 1));
        })
                                            : std::function<void()>());
    }
}

core::Task<std::optional<QDate>> pickMonthYear(QDate initial, QDate first, QDate last, QString help)
{
    DesktopDialogService &dialogs = core::locator().get<DesktopDialogService>();
    auto *picker = new MonthYearPicker(initial, first, last, [](QDate date) {
        core::locator().get<DesktopDialogService>().pop(QVariant(date));
    });
    DesktopDialogFrame::Params frame;
    frame.title = help;
    frame.body = picker;
    frame.width = 420;
    auto *dialog = new DesktopDialogFrame(frame);
    dialog->setObjectName(QStringLiteral("month-year-picker-dialog"));
    const std::optional<QVariant> answer = co_await dialogs.showDialog(dialog);
    std::optional<QDate> picked;
    // No answer, or one that is not a date, gives an empty result. canConvert looks only at the
    // type, so isValid is still needed to turn away a null date.
    if (answer && answer->canConvert<QDate>() && answer->toDate().isValid())
        picked = answer->toDate();
    co_return picked;
}
