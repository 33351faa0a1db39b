/*
 * Shows one month as a Monday-first grid of day cells under a title and two arrows. The stored
 * parameters are the single source: setParams() fits the cell list to the month, refreshes the
 * cells, passes them to the keyboard helper and lays everything out. Cells look up their state in
 * the owner's parameters both when refreshed and when painted. Taps go out through the callbacks,
 * and a new month or selection comes back through setParams().
 */
#include "ui/widgets/agenda/month_calendar.h"

#include "time/spanish_dates.h"
#include "ui/theme/app_icon.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/day_grid_keys.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

constexpr int kInset = 12;
constexpr int kRowGap = 4;
constexpr int kHeader = 40;
constexpr int kInitials = 16;
// Up to 6 blanks before day 1 and 31 days make 37 slots, more than five rows of 7 can hold.
constexpr int kMostWeeks = 6;
constexpr int kCellGap = 4;

const QStringList kMonths = {QStringLiteral("Enero"),   QStringLiteral("Febrero"),   QStringLiteral("Marzo"),
                             QStringLiteral("Abril"),   QStringLiteral("Mayo"),      QStringLiteral("Junio"),
                             QStringLiteral("Julio"),   QStringLiteral("Agosto"),    QStringLiteral("Septiembre"),
                             QStringLiteral("Octubre"), QStringLiteral("Noviembre"), QStringLiteral("Diciembre")};

AppTextStyle numberStyle(bool bold)
{
    return AppTextStyles::body().withSize(15, 20).withWeight(bold ? 700 : 500);
}

} // namespace

// A round arrow button, created as disabled while it has no action; its tooltip doubles as its
// accessible name.
class MonthCalendar::IconButton : public TapSurface
{
public:
    IconButton(AppIcon icon, const QString &tooltip, QWidget *parent)
        : TapSurface(WithoutAction::disabled, parent), _icon(icon)
    {
        setToolTip(tooltip);
        setAccessibleName(tooltip);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &palette = AppPalette::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(paintOpacity());
        QPainterPath shape;
        shape.addEllipse(QRectF(rect()));
        paintStateLayer(painter, shape, palette.text);
        _icon.paint(painter, QRectF(rect()), 22, palette.text);
        paintFocusRing(painter, shape);
    }

private:
    AppIcon _icon;
};

// A cell keeps its day number for life and is reused from month to month, so it needs refresh()
// after each change of the owner's parameters.
class MonthCalendar::DayCell : public TapSurface
{
public:
    DayCell(MonthCalendar *owner, int day) : TapSurface(WithoutAction::inert, owner), _owner(owner), _day(day) {}

    void refresh()
    {
        const Params &p = _owner->_params;
        const bool enabled = p.enabledDays.contains(_day);
        const bool selected = p.selectedDay && *p.selectedDay == _day;
        const bool today = p.todayDay && *p.todayDay == _day;
        // Read as a person says it: "miércoles 12 de marzo, hoy".
        QStringList parts{spanish_dates::spokenDay(QDate(p.month.year(), p.month.month(), _day))};
        if (today)
            parts.append(QStringLiteral("hoy"));
        // The reason is spoken just for days that cannot be chosen, and only when the caller
        // supplied a wording.
        if (!enabled && !p.unavailableLabel.isEmpty())
            parts.append(p.unavailableLabel);
        setAccessibleName(parts.join(QStringLiteral(", ")));
        setAccessibleChecked(selected);
        // The action looks up onSelect at the moment of the tap, so it uses the callback then in
        // force and tolerates an empty one.
        if (enabled)
            setAction([this] {
                if (_owner->_params.onSelect)
                    _owner->_params.onSelect(_day);
            });
        else
            setAction({});
        // Comes after setAction() so that the day's own state has the last word on whether the
        // cell is enabled.
        setEnabled(enabled);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Params &p = _owner->_params;
        const AppPalette &palette = AppPalette::current();
        const bool enabled = p.enabledDays.contains(_day);
        const bool selected = p.selectedDay && *p.selectedDay == _day;
        const bool today = p.todayDay && *p.todayDay == _day;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double side = std::min(width(), height());
        const QRectF circle((width() - side) / 2, (height() - side) / 2, side, side);
        QPainterPath shape;
        shape.addEllipse(circle);
        // A selected day is filled even when it is not among the enabled ones.
        if (selected)
            painter.fillPath(shape, palette.primary);
        else if (enabled && p.outlineDays)
            painter.fillPath(shape, palette.surface);
        // Today's ring gives way to the selected fill and takes precedence over the plain outline.
        // Insetting by half the pen width keeps either ring inside the circle.
        if (!selected && today) {
            painter.setPen(QPen(palette.primary, 2));
            painter.drawEllipse(circle.adjusted(1, 1, -1, -1));
        } else if (!selected && enabled && p.outlineDays) {
            painter.setPen(QPen(palette.borderStrong, 1));
            painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
        }
        // A day that cannot be chosen gets no hover or press feedback.
        if (enabled)
            paintStateLayer(painter, shape, palette.text);
        const AppTextStyle style = numberStyle(enabled || today);
        const QString text = QString::number(_day);
        const double w = TextLine::advance(text, style);
        // Selection decides first, then availability; today, when unavailable, is bold but still
        // muted.
        const QColor colour = selected ? palette.onPrimary : enabled ? palette.text : palette.textMuted;
        TextLine::paintLine(painter, QPointF(circle.center().x() - w / 2, circle.center().y() - style.lineHeight() / 2),
                            text, style, colour);
        paintFocusRing(painter, shape);
    }

private:
    MonthCalendar *_owner;
    int _day;
};

MonthCalendar::MonthCalendar(Params params, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("month-calendar"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    _previous = new IconButton(AppIcon(LucideIcons::chevronLeft), QStringLiteral("Mes anterior"), this);
    _previous->setObjectName(QStringLiteral("month-calendar-previous"));
    _next = new IconButton(AppIcon(LucideIcons::chevronRight), QStringLiteral("Mes siguiente"), this);
    _next->setObjectName(QStringLiteral("month-calendar-next"));
    // The arrows and the keyboard helper must exist before setParams(), which uses all three.
    _keys = new DayGridKeys(this);
    setParams(std::move(params));
}

// Expects a month from 1 to 12, which indexes the table directly. February has 29 days in 2024 and
// 2000, but 28 in 1900, as centuries count only when divisible by 400.
int MonthCalendar::daysIn(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0))
        return 29;
    return days[month - 1];
}

// Qt numbers Monday 1 to Sunday 7, so a month starting on a Thursday has 3 empty slots before day
// 1.
int MonthCalendar::leadingBlanks() const
{
    return QDate(_params.month.year(), _params.month.month(), 1).dayOfWeek() - 1;
}

QString MonthCalendar::title() const
{
    return kMonths.at(_params.month.month() - 1) + QLatin1Char(' ') + QString::number(_params.month.year());
}

void MonthCalendar::setParams(Params params)
{
    _params = std::move(params);
    // An empty callback leaves the arrow without an action, the case it was created as disabled
    // for.
    _previous->setAction(_params.onPrevious);
    _next->setAction(_params.onNext);
    const int count = daysIn(_params.month.year(), _params.month.month());
    // Cells are dropped and added at the end, so the cell at index i stays day i + 1. Going from
    // 31 days to 28 deletes 31, 30 and 29.
    while (_cells.size() > count)
        delete _cells.takeLast();
    while (_cells.size() < count) {
        auto *cell = new DayCell(this, int(_cells.size()) + 1);
        cell->setObjectName(QStringLiteral("month-calendar-day-%1").arg(_cells.size() + 1));
        // Qt does not show a child added to an already visible parent by itself.
        cell->show();
        _cells.append(cell);
    }
    for (TapSurface *cell : _cells)
        static_cast<DayCell *>(cell)->refresh();
    // Has to follow the loops above, so that the helper gets the cells of the new month and none
    // that were deleted.
    _keys->refresh(_cells, DayGridKeys::Month{.month = _params.month,
                                              .selectedDay = _params.selectedDay,
                                              .todayDay = _params.todayDay,
                                              .onPrevious = _params.onPrevious,
                                              .onNext = _params.onNext});
    // A different cap on the cell side changes the preferred height, so the parent layout is told
    // to ask again.
    updateGeometry();
    place();
    update();
}

// At a width of 360 a column is (360 - 24 - 24) / 7, about 44.57. Without a cap on the cells the
// height is 88 above the grid, 267.43 for six rows and 20 for their gaps, rounded up to 376.
int MonthCalendar::heightForWidth(int width) const
{
    const double column = (width - 2 * kInset - 6 * kCellGap) / 7.0;
    // Room for six weeks in every month: moving from a five-week month to a
    // six-week one leaves the arrows, and whatever stands below, in place.
    const int rows = kMostWeeks;
    return int(std::ceil(2 * kInset + kHeader + kRowGap + kInitials + kRowGap + rows * cellSide(column)
                         + (rows - 1) * kCellGap));
}

// The cap shrinks the cell but not its column; place() centres the smaller cell in it.
double MonthCalendar::cellSide(double column) const
{
    return _params.maxCellSide ? std::min(column, double(*_params.maxCellSide)) : column;
}

QSize MonthCalendar::sizeHint() const
{
    return QSize(360, heightForWidth(360));
}

QSize MonthCalendar::minimumSizeHint() const
{
    return QSize(280, heightForWidth(280));
}

void MonthCalendar::resizeEvent(QResizeEvent *)
{
    place();
}

// Uses the column and row measures of heightForWidth(); the two must change together or the last
// week may not fit.
void MonthCalendar::place()
{
    _previous->setGeometry(kInset, kInset, kHeader, kHeader);
    _next->setGeometry(width() - kInset - kHeader, kInset, kHeader, kHeader);
    const double column = (width() - 2 * kInset - 6 * kCellGap) / 7.0;
    const double top = kInset + kHeader + kRowGap + kInitials + kRowGap;
    const int blanks = leadingBlanks();
    const double side = cellSide(column);
    for (int i = 0; i < _cells.size(); ++i) {
        // With 3 blanks, day 15 has index 14 and slot 17, which is column 3 of row 2, counted from
        // 0: the Thursday of the third week.
        const int slot = blanks + i;
        const double x = kInset + (slot % 7) * (column + kCellGap) + (column - side) / 2;
        const double y = top + (slot / 7) * (side + kCellGap);
        // Rounding position and side down keeps a cell from reaching past its computed right and
        // bottom edges into the gap.
        _cells.at(i)->setGeometry(int(std::floor(x)), int(std::floor(y)), int(std::floor(side)), int(std::floor(side)));
    }
}

// Paints what lies behind and above the grid: the box, the title and the weekday initials. Days
// and arrows are child widgets and paint themselves.
void MonthCalendar::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 24, 24);
    painter.fillPath(box, palette.surface);
    painter.setPen(QPen(palette.border, 1));
    painter.drawPath(box);
    const AppTextStyle &display = AppTextStyles::displayMd();
    const QString text = title();
    const double tw = TextLine::advance(text, display);
    TextLine::paintLine(painter, QPointF((width() - tw) / 2, kInset + (kHeader - display.lineHeight()) / 2), text,
                        display, palette.text);
    const AppTextStyle initials = AppTextStyles::body().withSize(12, 16).withWeight(700);
    // Same column width as in place(), so that each initial stands centred over its days, also
    // when the cells are capped.
    const double column = (width() - 2 * kInset - 6 * kCellGap) / 7.0;
    const QStringList letters = {QStringLiteral("L"), QStringLiteral("M"), QStringLiteral("M"), QStringLiteral("J"),
                                 QStringLiteral("V"), QStringLiteral("S"), QStringLiteral("D")};
    for (int i = 0; i < 7; ++i) {
        const double w = TextLine::advance(letters.at(i), initials);
        TextLine::paintLine(painter,
                            QPointF(kInset + i * (column + kCellGap) + (column - w) / 2, kInset + kHeader + kRowGap),
                            letters.at(i), initials, palette.textMuted);
    }
}

#include "moc_month_calendar.cpp"
