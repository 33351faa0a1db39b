/*
 * Shows one month as a grid of day cells below a title with two arrows, with an optional legend at
 * the foot. The constructor and later changes go through setParams, which stores the params, sets
 * the arrows, rebuilds the cells if the month changed, refreshes the keyboard handling and lays
 * everything out. The cells read the calendar's params when they paint or are tapped. Taps and
 * arrows only call the callbacks; the calendar changes when new params come in.
 */
#include "ui/widgets/agenda/app_month_calendar.h"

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

using professional_calendar::DayAvailability;

namespace {

// These sizes are added up in heightForWidth, place and paintEvent alike. The three must agree on
// the order of the bands, or cells, headings and legend would overlap.
constexpr int kInset = 12;
constexpr int kArrow = 34;
constexpr int kHeaderGap = 12;
constexpr int kGridGap = 4;
constexpr int kLegendGap = 8;
constexpr int kLegendHeight = 18;
// Kept free on each side inside a cell. The cells themselves touch, so the circles of neighbours
// stand at least 4 apart.
constexpr int kCellSpace = 2;

// The ring colour of a day, empty for a level without a ring. The two levels without one still
// look different, as only `disabled` greys the number.
std::optional<QColor> levelColour(DayAvailability level, const AppPalette &palette)
{
    switch (level) {
    case DayAvailability::available:
        return palette.primary;
    case DayAvailability::limited:
        return palette.warning;
    case DayAvailability::scarce:
        return palette.danger;
    case DayAvailability::disabled:
    case DayAvailability::unknown:
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

// A round button beside the month title. It keeps full opacity without an action; the paler icon
// alone shows that it is off.
class AppMonthCalendar::Arrow : public TapSurface
{
public:
    Arrow(AppIcon icon, const QString &label, QWidget *parent) : TapSurface(WithoutAction::disabled, parent), _icon(icon)
    {
        setAccessibleName(label);
        setToolTip(label);
        setDisabledOpacity(1.0);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &palette = AppPalette::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        painter.fillPath(shape, palette.surfaceMuted);
        painter.setPen(QPen(palette.border, 1));
        painter.drawPath(shape);
        paintStateLayer(painter, shape, palette.text);
        _icon.paint(painter, QRectF(rect()), 20, hasAction() ? palette.text : palette.borderStrong);
        paintFocusRing(painter, shape);
    }

private:
    AppIcon _icon;
};

// One day of the grid. It holds just its date and the calendar, and looks up the rest in the
// calendar's params, so new params need a repaint but no new cells. The calendar is also its
// parent and so outlives it.
class AppMonthCalendar::DayCell : public TapSurface
{
public:
    DayCell(AppMonthCalendar *owner, QDate date) : TapSurface(WithoutAction::inert, owner), _owner(owner), _date(date)
    {
        // Read as a person says it: "miércoles 12 de marzo".
        setAccessibleName(spanish_dates::spokenDay(date));
        // Runs for a day of whatever level, `disabled` included; what such a tap means is up to
        // onSelect.
        setAction([this] {
            if (_owner->_params.onSelect)
                _owner->_params.onSelect(_date);
        });
    }

    QDate date() const { return _date; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppMonthCalendar::Params &p = _owner->_params;
        const AppPalette &palette = AppPalette::current();
        // Without an availability function each day counts as disabled: a grey number and no ring.
        const DayAvailability level = p.availability ? p.availability(_date) : DayAvailability::disabled;
        const bool disabled = level == DayAvailability::disabled;
        bool endPoint = false;
        bool middle = false;
        if (p.range) {
            const bool inside = p.range->contains(_date);
            // Start and end may be the same day, which is then an end point and drawn as a plain
            // circle without a band.
            endPoint = _date == p.range->start || _date == p.range->end;
            middle = inside && !endPoint;
        }
        // A range takes precedence: while one is set, `selected` is not looked at.
        const bool selected = !p.range && p.selected && *p.selected == _date;
        const bool isToday = _date == p.today;
        const bool strong = selected || endPoint;

        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(kCellSpace, kCellSpace, -kCellSpace, -kCellSpace);
        // The largest centred square, because rounding can make a cell a pixel wider than tall and
        // the circle must stay round.
        const double side = std::min(box.width(), box.height());
        const QRectF cell(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
        // Serves the state layer and the focus ring as well, so these are square on the days
        // inside a range.
        QPainterPath shape;
        if (middle)
            shape.addRect(cell);
        else
            shape.addEllipse(cell);
        // A range reads as one band from its first day's circle to its last:
        // the days between fill their whole cell, the ends the half that faces in.
        if (p.range && p.range->start != p.range->end) {
            // Takes the full cell width, not the inset box, so that the bands of neighbours meet.
            // In a cell 48 wide the start day fills 24 to 48 and the end day 0 to 24.
            QRectF band(0, cell.top(), width(), cell.height());
            if (endPoint && _date == p.range->start)
                band.setLeft(cell.center().x());
            else if (endPoint)
                band.setRight(cell.center().x());
            if (middle || endPoint)
                painter.fillRect(band, palette.surfaceMuted);
        }
        // Comes after the band, so the circle covers the part of it that reaches under the end
        // day.
        if (strong)
            painter.fillPath(shape, palette.primary);
        const std::optional<QColor> ring = levelColour(level, palette);
        if (ring && !middle) {
            painter.setPen(QPen(strong ? palette.primary : *ring, 1.5));
            painter.setBrush(Qt::NoBrush);
            // Drawn in by half the pen width, which keeps the stroke within the circle.
            painter.drawEllipse(cell.adjusted(0.75, 0.75, -0.75, -0.75));
        }
        paintStateLayer(painter, shape, palette.text);
        const AppTextStyle &style = AppTextStyles::label();
        const QString number = QString::number(_date.day());
        // The filled circle decides first: a selected day needs the colour made for that fill even
        // when its level is disabled.
        const QColor textColour = strong ? palette.onPrimary : disabled ? palette.borderStrong : palette.text;
        const double w = TextLine::advance(number, style);
        TextLine::paintLine(painter, QPointF(cell.center().x() - w / 2, cell.center().y() - style.lineHeight() / 2),
                            number, style, textColour);
        // At 0.72 of the radius below the centre: with a side of 44 that is 15.84 down, and the
        // mark ends at 17.84, still within the radius of 22.
        const QPointF markCentre(cell.center().x(), cell.center().y() + 0.72 * side / 2);
        const QRectF mark(markCentre.x() - 2, markCentre.y() - 2, 4, 4);
        const bool partial = p.hasPartialBlock && p.hasPartialBlock(_date) && !disabled;
        painter.setPen(Qt::NoPen);
        // There is room for one mark, so a partial block displaces the dot of today. The first is
        // a small square, the second round.
        if (partial) {
            painter.setBrush(strong ? palette.onPrimary : palette.textMuted);
            painter.drawRoundedRect(mark, 1, 1);
        } else if (isToday && !strong) {
            painter.setBrush(ring.value_or(palette.primary));
            painter.drawEllipse(mark);
        }
        paintFocusRing(painter, shape);
    }

private:
    AppMonthCalendar *_owner;
    QDate _date;
};

AppMonthCalendar::AppMonthCalendar(Params params, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("app-month-calendar"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The cells are about as tall as they are wide, so the height follows from the width; without
    // this flag a layout would not ask heightForWidth.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    _previous = new Arrow(AppIcon(LucideIcons::chevronLeft), QStringLiteral("Mes anterior"), this);
    _previous->setObjectName(QStringLiteral("app-month-calendar-previous"));
    _next = new Arrow(AppIcon(LucideIcons::chevronRight), QStringLiteral("Mes siguiente"), this);
    _next->setObjectName(QStringLiteral("app-month-calendar-next"));
    _keys = new DayGridKeys(this);
    // Must come last, as it uses the arrows and the key handler created above.
    setParams(std::move(params));
}

void AppMonthCalendar::setParams(Params params)
{
    _params = std::move(params);
    // An arrow needs both the permission and a callback; the empty function takes its action away
    // and so turns it off.
    _previous->setAction(_params.canGoPrevious ? _params.onPrevious : std::function<void()>());
    _next->setAction(_params.canGoNext ? _params.onNext : std::function<void()>());
    // Goes before the key handler is refreshed, which gets the new cells and their month.
    rebuildCells();
    // The day number, if the date lies in the month shown. With April shown, 12 March gives
    // nothing, so the keys do not take the 12th of April for it.
    const auto dayIn = [this](std::optional<QDate> date) -> std::optional<int> {
        if (date && date->isValid() && date->year() == _cellsMonth.year() && date->month() == _cellsMonth.month())
            return date->day();
        return std::nullopt;
    };
    // The start of a range stands in for the selected day. Paging gets the same conditions as the
    // arrows, so the keys are not handed a callback where an arrow is off.
    _keys->refresh(_cells, DayGridKeys::Month{.month = _cellsMonth,
                                              .selectedDay = dayIn(_params.range ? std::optional<QDate>(_params.range->start)
                                                                                 : _params.selected),
                                              .todayDay = dayIn(_params.today),
                                              .onPrevious = _params.canGoPrevious ? _params.onPrevious
                                                                                  : std::function<void()>(),
                                              .onNext = _params.canGoNext ? _params.onNext : std::function<void()>()});
    // The number of rows or the legend may have changed, and with it the height. The cells are
    // placed right away too, since no resize event comes if the size stays the same.
    updateGeometry();
    place();
    update();
    for (TapSurface *cell : _cells)
        cell->update();
}

void AppMonthCalendar::rebuildCells()
{
    // Brought to the first of the month, so that the 5th and the 20th of March count as the same
    // month.
    const QDate first(_params.month.year(), _params.month.month(), 1);
    // For the same month the cells stay, and with them their hover state and the cell whose tap
    // may have led here.
    if (first == _cellsMonth && !_cells.isEmpty())
        return;
    qDeleteAll(_cells);
    _cells.clear();
    _cellsMonth = first;
    for (int day = 1; day <= professional_calendar::daysInMonth(first); ++day) {
        auto *cell = new DayCell(this, QDate(first.year(), first.month(), day));
        cell->setObjectName(QStringLiteral("app-month-day-%1").arg(day));
        // A child added to a parent that is already on screen stays hidden until it is shown.
        cell->show();
        _cells.append(cell);
    }
}

int AppMonthCalendar::heightForWidth(int width) const
{
    const int inner = width - 2 * kInset;
    const double column = inner / 7.0;
    const int blanks = professional_calendar::leadingBlankDays(_cellsMonth);
    // Rounds up to whole weeks: 5 blanks and 31 days make (36 + 6) / 7 = 6 rows, no blanks and 28
    // days make 4.
    const int rows = (blanks + int(_cells.size()) + 6) / 7;
    // At width 360 a column is 48, so 6 rows take 288 and the total is 362 plus the height of the
    // weekday line; the legend adds 26.
    int h = 2 * kInset + kArrow + kHeaderGap + int(std::ceil(AppTextStyles::meta().lineHeight())) + kGridGap
            + int(std::ceil(rows * column));
    if (_params.showLegend)
        h += kLegendGap + kLegendHeight;
    return h;
}

QSize AppMonthCalendar::sizeHint() const
{
    return QSize(360, heightForWidth(360));
}

QSize AppMonthCalendar::minimumSizeHint() const
{
    return QSize(280, heightForWidth(280));
}

void AppMonthCalendar::resizeEvent(QResizeEvent *)
{
    place();
}

void AppMonthCalendar::place()
{
    const int inner = width() - 2 * kInset;
    _previous->setGeometry(kInset, kInset, kArrow, kArrow);
    _next->setGeometry(width() - kInset - kArrow, kInset, kArrow, kArrow);
    const double column = inner / 7.0;
    const double top = kInset + kArrow + kHeaderGap + std::ceil(AppTextStyles::meta().lineHeight()) + kGridGap;
    const int blanks = professional_calendar::leadingBlankDays(_cellsMonth);
    for (int i = 0; i < _cells.size(); ++i) {
        // Days are counted on from the blanks of the first week: with 5 blanks the 3rd has slot 7,
        // the first column of the second row.
        const int slot = blanks + i;
        const int row = slot / 7;
        const int col = slot % 7;
        // Both edges are rounded from the exact position, so neighbours share an edge and rounding
        // does not add up. At width 350 a column is 46.57: the first cell runs from 12 to 58, the
        // next from 58 to 105.
        const int x0 = int(std::floor(kInset + col * column));
        const int x1 = int(std::floor(kInset + (col + 1) * column));
        const int y0 = int(std::floor(top + row * column));
        const int y1 = int(std::floor(top + (row + 1) * column));
        _cells.at(i)->setGeometry(x0, y0, x1 - x0, y1 - y0);
    }
}

namespace {

// Used for painting and for paintedText, so both give the same words. Their order must match the
// colours paired with them by index in paintEvent.
const QStringList &legendLabels()
{
    static const QStringList labels{QStringLiteral("Disponible"), QStringLiteral("Pocos"), QStringLiteral("Últimos")};
    return labels;
}

} // namespace

// The title and legend are drawn straight onto the calendar and belong to no child widget, so
// their text is given here; the weekday headings are not part of it.
QString AppMonthCalendar::paintedText() const
{
    QString text = professional_calendar::formatMonthTitle(_params.month);
    if (_params.showLegend)
        text += QLatin1Char('\n') + legendLabels().join(QStringLiteral(", "));
    return text;
}

// Paints the card, the title, the weekday headings and the legend; arrows and days are child
// widgets and appear on top.
void AppMonthCalendar::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    painter.fillPath(card, palette.surface);
    painter.setPen(QPen(palette.border, 1));
    painter.drawPath(card);

    const AppTextStyle &titleStyle = AppTextStyles::title();
    const QString title = professional_calendar::formatMonthTitle(_params.month);
    const double tw = TextLine::advance(title, titleStyle);
    // Centred in a band as tall as the arrows, so title and arrows share one middle line.
    TextLine::paintLine(painter, QPointF((width() - tw) / 2, kInset + (kArrow - titleStyle.lineHeight()) / 2), title,
                        titleStyle, palette.text);
    const int inner = width() - 2 * kInset;
    const double column = inner / 7.0;
    const QStringList headers = professional_calendar::weekdayHeadersFor();
    const AppTextStyle &meta = AppTextStyles::meta();
    const double headerTop = kInset + kArrow + kHeaderGap;
    for (int i = 0; i < headers.size() && i < 7; ++i) {
        const double w = TextLine::advance(headers.at(i), meta);
        TextLine::paintLine(painter, QPointF(kInset + i * column + (column - w) / 2, headerTop), headers.at(i), meta,
                            palette.textMuted);
    }
    if (!_params.showLegend)
        return;
    // Measured from the bottom edge: if the calendar is taller than it asked for, the spare height
    // falls between grid and legend.
    const double legendTop = height() - kInset - kLegendHeight;
    const QList<QPair<QString, QColor>> entries = {{legendLabels().at(0), palette.primary},
                                                   {legendLabels().at(1), palette.warning},
                                                   {legendLabels().at(2), palette.danger}};
    const double slot = inner / 3.0;
    for (int i = 0; i < entries.size(); ++i) {
        // A circle of 10, a gap of 6 and the text, centred together in a third of the width; the
        // text therefore starts at x + 16.
        const double w = 10 + 6 + TextLine::advance(entries.at(i).first, meta);
        const double x = kInset + i * slot + (slot - w) / 2;
        painter.setPen(QPen(entries.at(i).second, 1.5));
        painter.setBrush(Qt::NoBrush);
        // 8.5 plus the pen of 1.5 gives an outer diameter of 10.
        painter.drawEllipse(QRectF(x + 0.75, legendTop + (kLegendHeight - 10) / 2.0 + 0.75, 8.5, 8.5));
        TextLine::paintLine(painter, QPointF(x + 16, legendTop + (kLegendHeight - meta.lineHeight()) / 2),
                            entries.at(i).first, meta, palette.text);
    }
}

#include "moc_app_month_calendar.cpp"
