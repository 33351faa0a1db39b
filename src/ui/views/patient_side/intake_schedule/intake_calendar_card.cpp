/*
 * Draws one month as a grid of tappable days and reports taps through callbacks. setParams() is
 * the single way in: it stores the values, then updates the title, the month buttons, the grid and
 * the key handling from them. The day cells hold only their number and a pointer to the card, and
 * read its _params whenever they refresh or paint, so the params must be stored before the grid is
 * touched. Cells are reused from month to month, which is why each refresh sets every property
 * anew.
 */
#include "ui/views/patient_side/intake_schedule/intake_calendar_card.h"

#include "time/spanish_dates.h"
#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_icon.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/day_grid_keys.h"
#include "ui/widgets/common/painted_text.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/patient_side/client_card_title.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int kButtonSide = 36;
constexpr int kInitialsHeight = 16;
constexpr int kInitialsGap = 8;
constexpr double kCellRadius = 10;

// An invalid month gives 0 days, which leaves the grid without cells instead of failing.
int daysIn(const QDate &month)
{
    return month.isValid() ? month.daysInMonth() : 0;
}

// The small square of the legend, in the highlight colour of free days.
class LegendSwatch final : public QWidget
{
public:
    LegendSwatch() { setFixedSize(12, 12); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), 3, 3);
        // The same palette colour DayCell uses to fill free days; the two have to change together
        // for the legend to stay true.
        painter.fillPath(box, AppPalette::current().primarySoft);
    }
};

} // namespace

// A square month button: a chevron in a rounded outlined box, faded to 40 %
// while it has no action.
class IntakeCalendarCard::MonthButton final : public TapSurface
{
public:
    MonthButton(char16_t glyph, const QString &tooltip, QWidget *parent)
        : TapSurface(WithoutAction::disabled, parent), _icon(glyph)
    {
        setToolTip(tooltip);
        setAccessibleName(tooltip);
        setDisabledOpacity(kDisabledButtonOpacity);
        setFixedSize(kButtonSide, kButtonSide);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &palette = AppPalette::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Set before anything is drawn, so the fade covers the box, the border and the icon alike.
        painter.setOpacity(paintOpacity());
        QPainterPath shape;
        // Inset by half the 1-pixel pen: the stroke is centred on the path, so it covers exactly
        // the outermost pixel and is not cut off at the widget's edge.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        painter.fillPath(shape, palette.surface);
        painter.setPen(QPen(palette.border, 1));
        painter.drawPath(shape);
        paintStateLayer(painter, shape, palette.text);
        _icon.paint(painter, QRectF(rect()), 18, palette.text);
        paintFocusRing(painter, shape);
    }

private:
    AppIcon _icon;
};

// One day of the month. Only free days can be tapped.
class IntakeCalendarCard::DayCell final : public TapSurface
{
public:
    DayCell(IntakeCalendarCard *owner, int day, QWidget *parent)
        : TapSurface(WithoutAction::inert, parent), _owner(owner), _day(day)
    {
        setObjectName(QStringLiteral("intake-calendar-day-%1").arg(day));
    }

    // Brings the name, action, cursor and enabled state in line with the card's current params. It
    // has to run after every change of params, because a cell may have stood for the same day
    // number in another month.
    void refresh()
    {
        const Params &p = _owner->_params;
        const bool free = p.freeDays.contains(_day);
        // An empty optional never equals a day, so with nothing selected no cell counts as chosen;
        // the same holds for todayDay.
        const bool selected = p.selectedDay == _day;
        const bool today = p.todayDay == _day;
        // Read as a person says it: "miércoles 12 de marzo, hoy".
        QStringList parts{spanish_dates::spokenDay(QDate(p.month.year(), p.month.month(), _day))};
        if (today)
            parts.append(QStringLiteral("hoy"));
        if (!free)
            parts.append(QStringLiteral("sin horarios"));
        setAccessibleName(parts.join(QStringLiteral(", ")));
        setAccessibleChecked(selected);
        if (free) {
            IntakeCalendarCard *owner = _owner;
            const int day = _day;
            // Captures the card and the number, and looks up onSelect at the time of the tap, so
            // the handler in force then is the one called. A card without a handler ignores the
            // tap.
            setAction([owner, day] {
                if (owner->_params.onSelect)
                    owner->_params.onSelect(day);
            });
            setCursor(Qt::PointingHandCursor);
        } else {
            // Clears the action left over from a month in which this day was free.
            setAction({});
            unsetCursor();
        }
        setEnabled(free);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Params &p = _owner->_params;
        const AppPalette &palette = AppPalette::current();
        const bool free = p.freeDays.contains(_day);
        const bool selected = p.selectedDay == _day;
        const bool today = p.todayDay == _day;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // Inset by half of the 1.5-wide outline drawn for today, which keeps the stroke inside the
        // cell.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), kCellRadius, kCellRadius);
        // Selection wins over free. A day that is neither gets no fill and shows only its number.
        if (selected)
            painter.fillPath(shape, palette.primary);
        else if (free)
            painter.fillPath(shape, palette.primarySoft);
        // The outline uses the same colour as the selected fill, so it would not show on a chosen
        // day and is left out there.
        if (today && !selected) {
            painter.setPen(QPen(palette.primary, 1.5));
            painter.drawPath(shape);
        }
        if (free)
            paintStateLayer(painter, shape, selected ? palette.onPrimary : palette.primary);
        const AppTextStyle style = AppTextStyles::body().withSize(15, 20).withWeight(free || today ? 600 : 500);
        const QString number = QString::number(_day);
        const QColor colour = selected ? palette.onPrimary : free ? palette.primary : palette.textMuted;
        TextLine::paintLine(painter,
                            QPointF((width() - TextLine::advance(number, style)) / 2.0,
                                    (height() - style.lineHeight()) / 2.0),
                            number, style, colour);
        paintFocusRing(painter, shape);
    }

private:
    IntakeCalendarCard *_owner;
    int _day;
};

// The weekday initials over the weeks are for the eye (screen readers skip
// them): each day says its date.
class IntakeCalendarCard::Grid final : public QWidget, public PaintedText
{
public:
    QString paintedText() const override { return QStringLiteral("L M M J V S D"); }
    bool decorative() const override { return true; }

    explicit Grid(IntakeCalendarCard *owner) : _owner(owner)
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    // Adjusts the number of cells at the end of the list and keeps the rest: going from 31 to 28
    // days deletes 31, 30 and 29, and going back creates them again. The cell at index i therefore
    // stands for day i + 1.
    void setDays(int count)
    {
        while (_cells.size() > count)
            delete _cells.takeLast();
        while (_cells.size() < count) {
            auto *cell = new DayCell(_owner, int(_cells.size()) + 1, this);
            // Qt leaves a child hidden when it is added to a parent that is already visible, so
            // each new cell is shown explicitly.
            cell->show();
            _cells.append(cell);
        }
        // Runs even when the count is unchanged, since the month, the free days or the selection
        // may still differ.
        for (DayCell *cell : _cells)
            cell->refresh();
        // The number of weeks may have changed, and with it the height the layout has to give.
        updateGeometry();
        // Needed besides resizeEvent(), because the weekdays can shift without a change of size:
        // 31 days after 1 blank and 31 days after 4 blanks both take 5 rows.
        place();
    }

    QList<TapSurface *> cells() const { return {_cells.cbegin(), _cells.cend()}; }

    // Rounds up to whole weeks: 5 blanks and 31 days give 42 / 7 = 6 rows, 0 blanks and 28 days
    // give 34 / 7 = 4, and an empty grid gives 0.
    int rows() const { return (_owner->leadingBlanks() + int(_cells.size()) + 6) / 7; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int) const override
    {
        const int weeks = rows();
        // The width plays no part, as cells have a fixed height. Five weeks take 16 + 8 + 5 * 44 +
        // 4 * 6 = 268; qMax keeps the gap term from going negative when there are no weeks.
        return kInitialsHeight + kInitialsGap + weeks * kCellHeight + qMax(0, weeks - 1) * kCellGap;
    }
    QSize sizeHint() const override { return {300, heightForWidth(300)}; }
    QSize minimumSizeHint() const override { return {7 * 32 + 6 * kCellGap, heightForWidth(0)}; }

protected:
    void resizeEvent(QResizeEvent *) override { place(); }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const AppTextStyle style = AppDesktopText::meta().withWeight(600);
        const QColor colour = AppPalette::current().textMuted;
        static const QStringList letters = {QStringLiteral("L"), QStringLiteral("M"), QStringLiteral("M"),
                                            QStringLiteral("J"), QStringLiteral("V"), QStringLiteral("S"),
                                            QStringLiteral("D")};
        const double column = columnWidth();
        for (int i = 0; i < 7; ++i) {
            const double x = i * (column + kCellGap) + (column - TextLine::advance(letters.at(i), style)) / 2.0;
            TextLine::paintLine(painter, QPointF(x, (kInitialsHeight - style.lineHeight()) / 2.0), letters.at(i),
                                style, colour);
        }
    }

private:
    // Seven columns share what the six gaps leave: a width of 300 gives 264 / 7, about 37.71. The
    // initials and the cells both use this value, which keeps them aligned.
    double columnWidth() const { return (width() - 6.0 * kCellGap) / 7.0; }

    void place()
    {
        const double column = columnWidth();
        const int blanks = _owner->leadingBlanks();
        for (int i = 0; i < _cells.size(); ++i) {
            const int slot = blanks + i;
            // Both edges are rounded from the exact position instead of rounding the width once,
            // so errors do not add up across the week. At a width of 300 the first cell spans 0 to
            // 38, the second 44 to 81, and the last ends exactly at 300.
            const int left = int(std::lround((slot % 7) * (column + kCellGap)));
            const int right = int(std::lround((slot % 7) * (column + kCellGap) + column));
            // Slots run row by row from the first blank: slot 9 is column 2 of the second row,
            // with its top at 16 + 8 + 50 = 74.
            const int top = kInitialsHeight + kInitialsGap + (slot / 7) * (kCellHeight + kCellGap);
            _cells.at(i)->setGeometry(left, top, right - left, kCellHeight);
        }
    }

    IntakeCalendarCard *_owner;
    QList<DayCell *> _cells;
};

IntakeCalendarCard::IntakeCalendarCard(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("intake-calendar"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(8);
    _title = new ClientCardTitle(QString());
    _title->setObjectName(QStringLiteral("intake-calendar-title"));
    _title->setMaxLines(1);
    _title->setElide(true);
    header->addWidget(_title, 1, Qt::AlignVCenter);
    _previous = new MonthButton(LucideIcons::chevronLeft, QStringLiteral("Mes anterior"), this);
    _previous->setObjectName(QStringLiteral("intake-calendar-previous"));
    _next = new MonthButton(LucideIcons::chevronRight, QStringLiteral("Mes siguiente"), this);
    _next->setObjectName(QStringLiteral("intake-calendar-next"));
    header->addWidget(_previous);
    header->addWidget(_next);
    column->addLayout(header);

    // The argument is only where the grid reads its params from, not its Qt parent; adding it to
    // the layout below makes the card its parent and owner.
    _grid = new Grid(this);
    _keys = new DayGridKeys(this);
    column->addWidget(_grid);

    auto *legend = new QHBoxLayout;
    legend->setContentsMargins(0, 0, 0, 0);
    legend->setSpacing(8);
    legend->addWidget(new LegendSwatch, 0, Qt::AlignVCenter);
    auto *legendText =
        new TextLine(QStringLiteral("Con horarios disponibles"), AppDesktopText::meta(), PaletteRole::textMuted);
    legend->addWidget(legendText, 1);
    column->addLayout(legend);
}

int IntakeCalendarCard::leadingBlanks() const
{
    if (!_params.month.isValid())
        return 0;
    // Counts from the first of the month, so the month may be given as any date within it. A month
    // starting on a Saturday has 6 - 1 = 5 blanks.
    return QDate(_params.month.year(), _params.month.month(), 1).dayOfWeek() - 1;
}

QList<TapSurface *> IntakeCalendarCard::dayCells() const
{
    return _grid->cells();
}

void IntakeCalendarCard::setParams(Params params)
{
    // The argument is moved from here, so everything below reads the member.
    _params = std::move(params);
    _title->setText(_params.title);
    // An empty function takes the action away, which is what turns the button off. The next button
    // has no such flag and depends only on whether onNext is set.
    _previous->setAction(_params.canShowPrevious ? _params.onPrevious : std::function<void()>());
    _next->setAction(_params.onNext);
    _grid->setDays(daysIn(_params.month));
    // Comes after setDays(), which may have deleted cells, so that the list handed over holds only
    // live ones. The previous-month handler is withheld under the same condition as for the
    // button, which keeps both ways of changing month in agreement.
    _keys->refresh(_grid->cells(), DayGridKeys::Month{.month = _params.month,
                                                      .selectedDay = _params.selectedDay,
                                                      .todayDay = _params.todayDay,
                                                      .onPrevious = _params.canShowPrevious ? _params.onPrevious
                                                                                            : std::function<void()>(),
                                                      .onNext = _params.onNext});
}

#include "moc_intake_calendar_card.cpp"
