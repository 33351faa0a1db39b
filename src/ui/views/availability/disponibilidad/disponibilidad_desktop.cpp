/*
 * Shows the week as a grid of days by hours, with side cards acting on the selected day. A press
 * or drag is handled by the grid itself, which writes hours to the view model; the model's
 * notification runs the page's refresh(), which passes the new state to the existing cells,
 * headers and cards. Widgets are made again just when the dates or times change, or when the page
 * crosses between its wide and narrow forms. The setters skip equal values, which keeps a drag
 * cheap, since it notifies at each new cell.
 */
#include "ui/views/availability/disponibilidad/disponibilidad_desktop.h"

#include "core/async.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/availability/disponibilidad/disponibilidad_view_model.h"
#include "ui/widgets/agenda/agenda_icon_button.h"
#include "ui/widgets/agenda/dashed_rrect_painter.h"
#include "ui/widgets/availability/availability_legend.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_scroll_area.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/app_skeleton.h"
#include "ui/widgets/common/app_switch.h"
#include "ui/widgets/common/back_link.h"
#include "ui/widgets/common/desktop_page.h"
#include "ui/widgets/common/desktop_page_header.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/load_failed_notice.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScrollArea>

#include <array>
#include <cmath>

using models::AvailabilityBlock;
using models::DayDraft;
using models::StaffHourSlot;

namespace {

// The box owns the children once they are in its layout. That layout is a plain QBoxLayout in
// either direction, which callers rely on when they cast it back to align one child.
QWidget *stack(QList<QWidget *> children, int spacing, QBoxLayout::Direction direction = QBoxLayout::TopToBottom)
{
    auto *box = new QWidget;
    auto *layout = new QBoxLayout(direction, box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget *child : children)
        layout->addWidget(child);
    return box;
}

TextLine *text(const QString &value, const AppTextStyle &style, PaletteRole role = PaletteRole::text)
{
    return new TextLine(value, style, role);
}

// One cell of the week grid. Editable cells take the keyboard focus and
// toggle on Space or Enter; the mouse is the grid's.
class GridCell : public TapSurface
{
public:
    // Mouse events pass through the cell to the grid under it. If the cell took the press, it
    // would also receive the moves that follow, and a drag could not go on to other cells.
    GridCell() : TapSurface(WithoutAction::inert)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedHeight(DisponibilidadWeekGrid::kCellHeight);
        // The width hint is ignored because place() gives each cell its geometry.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }

    // Called on every notification of the editor, so it does nothing when the
    // cell looks the same: a drag repaints only the cells it changes.
    void setState(std::optional<StaffHourSlot> slot, bool offered, const QString &dayName,
                  const std::function<std::function<void()>()> &toggle)
    {
        // A missing slot, meaning a day without this hour, is not editable either.
        const bool editable = slot && DayDraft::isEditable(*slot);
        // The day name and the handler are not compared: a cell keeps one date and time for its
        // whole life, and rebuild() makes new cells for others. The first flag is needed because a
        // cell without a slot equals the initial values and would otherwise skip its setup.
        const bool same = _initialized && _slot.has_value() == slot.has_value() && _offered == offered
                          && _editable == editable
                          && (!slot || (_slot->start() == slot->start() && _slot->reservedBy() == slot->reservedBy()
                                        && _slot->blocked() == slot->blocked() && _slot->recurring() == slot->recurring()));
        if (same)
            return;
        _initialized = true;
        _slot = std::move(slot);
        _offered = offered;
        _editable = editable;
        // The caller passes a maker of the handler and not the handler itself, so a cell that
        // returned above has built nothing.
        setAction(editable ? toggle() : std::function<void()>());
        setCursor(editable ? Qt::PointingHandCursor : Qt::ArrowCursor);
        // Keyboard focus steps over hours that cannot be changed, and over cells without a slot.
        setFocusPolicy(editable ? Qt::StrongFocus : Qt::NoFocus);
        if (!_slot) {
            setAccessibleName(QString());
        } else {
            const QString state = _slot->reservedBy() ? QStringLiteral("reservado")
                                  : _slot->blocked()  ? QStringLiteral("bloqueado")
                                  : offered           ? QStringLiteral("disponible")
                                                      : QStringLiteral("no disponible");
            setAccessibleName(dayName + QLatin1Char(' ') + _slot->start() + QStringLiteral(", ") + state);
        }
        // An empty value means no checked state at all, which is different from an hour that is
        // not offered.
        setAccessibleChecked(editable ? std::optional<bool>(offered) : std::nullopt);
        // A null picture makes the next paint draw the look again from the new state.
        _look = QPixmap();
        update();
    }

    bool offered() const { return _offered; }

protected:
    // The cell's look is drawn once into a picture and copied on every
    // repaint until the cell, its size or the theme changes: a drag repaints
    // the grid at every move, and the dashed outlines and labels cost far
    // more to draw than to copy. Hover, press and focus are drawn on top.
    void paintEvent(QPaintEvent *) override
    {
        // A day without this hour leaves a gap in the grid where the card shows through.
        if (!_slot)
            return;
        const AppPalette &palette = AppPalette::current();
        QPainter painter(this);
        const double ratio = painter.device()->devicePixelRatioF();
        // These cover the colours paintLook() draws with, and comparing them is how a theme change
        // is noticed. A colour newly used there has to be added here, or cells would keep the old
        // picture.
        const std::array<QRgb, 7> colours{palette.surfaceMuted.rgba(), palette.textMuted.rgba(),
                                          palette.primarySoft.rgba(),  palette.primary.rgba(),
                                          palette.surface.rgba(),      palette.borderStrong.rgba(),
                                          palette.text.rgba()};
        if (_look.isNull() || _lookSize != size() || _lookRatio != ratio || _lookColours != colours) {
            // The picture is sized in device pixels: a cell of 100 by 40 at a ratio of 1.5 needs
            // 150 by 60. Setting the ratio then lets the drawing code go on in widget units.
            _look = QPixmap((QSizeF(size()) * ratio).toSize());
            _look.setDevicePixelRatio(ratio);
            _look.fill(Qt::transparent);
            QPainter look(&_look);
            paintLook(look, palette);
            _lookSize = size();
            _lookRatio = ratio;
            _lookColours = colours;
        }
        painter.drawPixmap(0, 0, _look);
        // A reserved or blocked hour ends here, with no hover, press or focus marks.
        if (!_editable)
            return;
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        paintStateLayer(painter, shape, palette.primary);
        paintFocusRing(painter, shape);
    }

private:
    // Draws one of three looks: reserved or blocked, offered, or free but not offered. It reads
    // the slot without testing it, so it may be called just when there is one, as paintEvent()
    // makes sure.
    void paintLook(QPainter &painter, const AppPalette &palette) const
    {
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(box, 10, 10);
        if (!_editable) {
            painter.fillPath(shape, palette.surfaceMuted);
            // An hour that cannot be edited and has no name on it is labelled as blocked.
            const QString word = _slot->reservedBy() ? QStringLiteral("Reservado") : QStringLiteral("Bloqueado");
            const QString first = word + (_slot->recurring() ? QStringLiteral(" ↻") : QString());
            const AppTextStyle &caption = AppTextStyles::caption();
            QFontMetricsF metrics(caption.font());
            const double lines = _slot->reservedBy() ? 2 : 1;
            // Centres one or two lines as a block. With a line height of 16 in a cell 44 high, two
            // lines start at 6 and one starts at 14.
            double y = (height() - lines * caption.lineHeight()) / 2;
            // Cut to the width less 16, which is the left offset of 8 and the same on the right.
            TextLine::paintLine(painter, QPointF(8, y), metrics.elidedText(first, Qt::ElideRight, width() - 16),
                                caption.withWeight(600), palette.textMuted);
            if (_slot->reservedBy())
                TextLine::paintLine(painter, QPointF(8, y + caption.lineHeight()),
                                    metrics.elidedText(*_slot->reservedBy(), Qt::ElideRight, width() - 16), caption,
                                    palette.textMuted);
            return;
        }
        if (_offered) {
            painter.fillPath(shape, palette.primarySoft);
            painter.setPen(QPen(palette.primary, 1));
            painter.drawPath(shape);
            const QString label = QStringLiteral("✓ ") + _slot->start();
            const double w = TextLine::advance(label, AppTextStyles::label());
            TextLine::paintLine(painter, QPointF((width() - w) / 2, (height() - AppTextStyles::label().lineHeight()) / 2),
                                label, AppTextStyles::label(), palette.primary);
        } else {
            // An hour not offered has no label of its own; its time can be read in the column on
            // the left.
            painter.fillPath(shape, palette.surface);
            DashedRRectPainter(palette.borderStrong, 10, 1).paint(painter, size());
        }
    }

    std::optional<StaffHourSlot> _slot;
    bool _offered = false;
    bool _editable = false;
    // False until the first setState(), which therefore runs in full even for a cell without a
    // slot.
    bool _initialized = false;
    QPixmap _look;
    // The size, ratio and colours the picture was drawn with; a difference in one of them makes it
    // out of date.
    QSize _lookSize;
    double _lookRatio = 0;
    std::array<QRgb, 7> _lookColours{};
};

// The head of one day column: it selects the day when tapped and shows the short name, number and
// count. Like the cells it is kept between notifications and told its state through setState().
class DayHeader : public TapSurface
{
public:
    explicit DayHeader(std::function<void()> onTap) : TapSurface(WithoutAction::inert)
    {
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(DisponibilidadWeekGrid::kHeaderHeight);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setAction(std::move(onTap));
    }

    void setState(QDate date, bool selected, const QString &count, bool closed)
    {
        // A valid date differs from the null one it starts with, so the first call goes through;
        // after that, just a real change repaints.
        if (date == _date && selected == _selected && count == _count && closed == _closed)
            return;
        _date = date;
        _selected = selected;
        _count = count;
        _closed = closed;
        setAccessibleName(DisponibilidadViewModel::dayName(date) + QLatin1Char(' ') + QString::number(date.day())
                          + QStringLiteral(", ") + count);
        setAccessibleChecked(selected);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &palette = AppPalette::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        if (_selected)
            painter.fillPath(shape, palette.primarySoft);
        paintStateLayer(painter, shape, palette.text);
        // Cuts the line to the width less 4 and then centres what is left, measured after the cut.
        const auto centred = [&](const QString &line, const AppTextStyle &style, double y, const QColor &colour) {
            QFontMetricsF metrics(style.font());
            const QString shown = metrics.elidedText(line, Qt::ElideRight, width() - 4);
            const double w = TextLine::advance(shown, style);
            TextLine::paintLine(painter, QPointF((width() - w) / 2, y), shown, style, colour);
        };
        const QColor ink = _selected ? palette.primary : palette.text;
        // The three lines stand at fixed heights, so the names, numbers and counts line up across
        // the columns whatever their text.
        centred(DisponibilidadViewModel::shortDayName(_date).toUpper(), AppTextStyles::caption().withWeight(600), 6,
                _selected ? palette.primary : palette.textMuted);
        centred(QString::number(_date.day()), AppTextStyles::title().withWeight(700), 22, ink);
        // The count is muted on a day that is switched off and in the primary colour otherwise,
        // also for a day with no draft yet.
        centred(_count, AppTextStyles::caption(), 44, _closed ? palette.textMuted : palette.primary);
        paintFocusRing(painter, shape);
    }

private:
    QDate _date;
    bool _selected = false;
    QString _count;
    bool _closed = false;
};

// The week's totals: the count in large type and the detail under it. A new
// count only repaints them (the two lines keep their height, and a text
// that does not fit is cut), so painting hours does not lay the page out
// again at every cell.
class WeekTotals : public QWidget
{
public:
    explicit WeekTotals(const AppTextStyle &lead) : _lead(lead)
    {
        setObjectName(QStringLiteral("disponibilidad-week-summary"));
        // Rounded up, so a fractional line height does not clip the last line by part of a pixel.
        setFixedHeight(int(std::ceil(_lead.lineHeight() + 2 + AppTextStyles::meta().lineHeight())));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    void setTexts(const QString &lead, const QString &detail)
    {
        // Equal texts end here, so a notification that leaves the totals alone causes no repaint.
        if (lead == _leadText && detail == _detailText)
            return;
        _leadText = lead;
        _detailText = detail;
        setAccessibleName(lead + QLatin1Char(' ') + detail);
        update();
    }

    QString leadText() const { return _leadText; }
    QString detailText() const { return _detailText; }

    // Wide enough for counts of three figures.
    QSize sizeHint() const override
    {
        // Measured on sample texts and not on the current ones, so the hint stays the same when a
        // count goes from one digit to two.
        const double lead = TextLine::advance(QStringLiteral("000 horarios"), _lead);
        const double detail =
            TextLine::advance(QStringLiteral("disponibles esta semana · 00 ya reservados"), AppTextStyles::meta());
        return QSize(int(std::ceil(std::max(lead, detail))), height());
    }
    // The width may shrink far below the hint; the texts are cut or split to fit, so they do not
    // hold the layout open.
    QSize minimumSizeHint() const override { return QSize(80, height()); }

protected:
    // Too narrow for the longest detail (the side column of a wide page),
    // the detail takes two lines, split at its " · ", instead of being cut.
    // Only the width decides, so a new count never changes the height.
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // Uses the same sample as sizeHint(), not the text being shown.
        const bool twoLines =
            TextLine::advance(QStringLiteral("disponibles esta semana · 00 ya reservados"), AppTextStyles::meta()) > width();
        const int lines = twoLines ? 2 : 1;
        const int wanted = int(std::ceil(_lead.lineHeight() + 2 + lines * AppTextStyles::meta().lineHeight()));
        _twoLines = twoLines;
        // Setting the height brings another resize event. Its width is the same, so the wanted
        // height then matches and the chain stops.
        if (height() != wanted)
            setFixedHeight(wanted);
    }

    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &palette = AppPalette::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto shown = [&](const QString &text, const AppTextStyle &style) {
            return QFontMetricsF(style.font()).elidedText(text, Qt::ElideRight, width());
        };
        TextLine::paintLine(painter, QPointF(0, 0), shown(_leadText, _lead), _lead, palette.text);
        const AppTextStyle &meta = AppTextStyles::meta();
        // In "disponibles esta semana · 00 ya reservados" the separator is found at 23. The first
        // line takes the 23 characters before it, and the second starts at 26, past the three of
        // the separator.
        const qsizetype cut = _detailText.indexOf(QStringLiteral(" · "));
        double y = _lead.lineHeight() + 2;
        // A detail without the separator, or one starting with it, stays on one line and is cut to
        // the width if need be.
        if (_twoLines && cut > 0) {
            TextLine::paintLine(painter, QPointF(0, y), shown(_detailText.left(cut), meta), meta, palette.textMuted);
            y += meta.lineHeight();
            TextLine::paintLine(painter, QPointF(0, y), shown(_detailText.mid(cut + 3), meta), meta,
                                palette.textMuted);
        } else {
            TextLine::paintLine(painter, QPointF(0, y), shown(_detailText, meta), meta, palette.textMuted);
        }
    }

private:
    AppTextStyle _lead;
    QString _leadText;
    QString _detailText;
    bool _twoLines = false;
};

// Thirteen full hours, "08:00" to "20:00", which give the grid its rows as long as the model has
// no times.
QStringList placeholderTimes()
{
    QStringList times;
    for (int hour = 8; hour <= 20; ++hour)
        times << QStringLiteral("%1:00").arg(hour, 2, 10, QLatin1Char('0'));
    return times;
}

} // namespace

// ---- The week grid ---------------------------------------------------------------------------

DisponibilidadWeekGrid::DisponibilidadWeekGrid(DisponibilidadViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _viewModel(viewModel)
{
    setObjectName(QStringLiteral("disponibilidad-week-grid"));
    // Fills the grid at once, so its size hint is already right when the page puts it in the
    // scroll area.
    refresh();
}

// Makes the headers, time labels and cells again for the current dates and times, which the caller
// must have stored first. The new widgets have no state yet; refresh() gives it to them directly
// afterwards.
void DisponibilidadWeekGrid::rebuild()
{
    qDeleteAll(_headers);
    qDeleteAll(_timeLabels);
    for (const Cell &cell : std::as_const(_cells))
        delete cell.widget;
    _headers.clear();
    _timeLabels.clear();
    _cells.clear();
    DisponibilidadViewModel *vm = _viewModel;
    for (const QDate &date : std::as_const(_dates)) {
        auto *header = new DayHeader([vm, date] { vm->selectDay(date); });
        header->setParent(this);
        header->setObjectName(QStringLiteral("disponibilidad-day-header"));
        header->setProperty("date", date);
        // A child added to a parent that is already visible stays hidden until it is shown, so
        // each new widget here is shown explicitly.
        header->show();
        _headers << header;
    }
    for (const QString &time : std::as_const(_times)) {
        auto *label = text(time, AppTextStyles::meta(), PaletteRole::textMuted);
        label->setAlignment(Qt::AlignRight);
        label->setParent(this);
        label->show();
        _timeLabels << label;
        // Cells are stored time by time and, within a time, date by date. place() finds them by
        // that order, so both loops have to agree.
        for (const QDate &date : std::as_const(_dates)) {
            auto *cell = new GridCell;
            cell->setParent(this);
            cell->setObjectName(QStringLiteral("disponibilidad-cell"));
            cell->setProperty("date", date);
            cell->setProperty("time", time);
            cell->show();
            _cells << Cell{CellRef{date, time}, cell};
        }
    }
    // The size may not change with a rebuild, so no resize event can be counted on to lay out the
    // new widgets.
    place();
    // Tells the layout around the grid that the hint may have changed with the number of rows.
    updateGeometry();
}

// Carries the model's state into the widgets. It rebuilds first if the week or the times changed,
// then passes state to each header and cell, which ignore what they already show. During a drag
// the dates and times stay the same, so the widgets under the pointer survive.
void DisponibilidadWeekGrid::refresh()
{
    DisponibilidadViewModel *vm = _viewModel;
    const QList<QDate> dates = vm->weekDates();
    QStringList times = vm->gridTimes();
    if (times.isEmpty())
        times = placeholderTimes();
    // The new lists are stored before the rebuild, because it reads the members.
    if (dates != _dates || times != _times) {
        _dates = dates;
        _times = times;
        rebuild();
    }
    for (int i = 0; i < _headers.size(); ++i) {
        // Headers and dates run in the same order, so one index serves both.
        const QDate date = _dates.at(i);
        const DayDraft *draft = vm->draftFor(date);
        static_cast<DayHeader *>(_headers.at(i))
            ->setState(date, date == vm->selectedDate(), vm->countLabel(date), draft && !draft->enabled);
    }
    for (const Cell &cell : std::as_const(_cells)) {
        // Null when that day lacks this hour. The slot is copied into an optional below, so a cell
        // does not depend on the model's own slot staying in place.
        const StaffHourSlot *slot = vm->slotAt(cell.ref.date, cell.ref.time);
        // The handler made from it outlives this loop and keeps its own date and time.
        const CellRef ref = cell.ref;
        static_cast<GridCell *>(cell.widget)
            ->setState(slot ? std::optional<StaffHourSlot>(*slot) : std::nullopt, vm->isOffered(ref.date, ref.time),
                       DisponibilidadViewModel::dayName(ref.date), [vm, ref] {
                           return std::function<void()>([vm, ref] { vm->toggleSlotAt(ref.date, ref.time); });
                       });
    }
}

// Sets the geometry of every header, label and cell by hand, since the grid has no layout. It has
// to run after each rebuild and each resize.
void DisponibilidadWeekGrid::place()
{
    const int columns = int(_dates.size());
    if (columns == 0)
        return;
    // Each column brings one gap on its left, so seven columns take seven gaps besides the time
    // column. With no dates the method has already returned, which keeps the division defined.
    const double columnWidth = (width() - kTimeColumn - kGap * columns) / double(columns);
    // The position is worked out from the fractional width and cut to whole pixels once per
    // column, so the error does not add up: with a step of 100.6 the columns begin 0, 100, 201 and
    // 301 pixels from the first.
    const auto left = [&](int column) { return int(kTimeColumn + kGap + column * (columnWidth + kGap)); };
    // At least one pixel, since a very narrow grid would make the width zero or negative.
    const int cellWidth = std::max(1, int(columnWidth));
    for (int c = 0; c < _headers.size(); ++c)
        _headers.at(c)->setGeometry(left(c), 0, cellWidth, kHeaderHeight);
    for (int r = 0; r < _timeLabels.size(); ++r) {
        const int top = kHeaderHeight + kGap + r * (kCellHeight + kGap);
        QWidget *label = _timeLabels.at(r);
        const int labelHeight = label->sizeHint().height();
        // The label is centred on the height of its row and ends 8 pixels before the edge of the
        // time column.
        label->setGeometry(0, top + (kCellHeight - labelHeight) / 2, kTimeColumn - 8, labelHeight);
        // Row r, column c is at r * columns + c: with seven days, row 2 and column 3 is cell 17.
        for (int c = 0; c < columns; ++c)
            _cells.at(r * columns + c).widget->setGeometry(left(c), top, cellWidth, kCellHeight);
    }
}

QSize DisponibilidadWeekGrid::sizeHint() const
{
    const int rows = int(_times.size());
    // The height follows the number of rows and counts a gap after the last one too. The page uses
    // this height to size the scroll area.
    return QSize(DisponibilidadDesktop::kGridMinWidth, kHeaderHeight + kGap + rows * (kCellHeight + kGap));
}

QSize DisponibilidadWeekGrid::minimumSizeHint() const
{
    // The same as the hint, so a layout cannot squeeze the rows, which have a fixed height.
    return sizeHint();
}

void DisponibilidadWeekGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

// Finds the editable hour under a point in the grid's own coordinates. Gaps, headers, time labels,
// missing hours and those reserved or blocked all give nothing, so a drag passes over them without
// effect.
std::optional<DisponibilidadWeekGrid::CellRef> DisponibilidadWeekGrid::cellAt(const QPoint &position) const
{
    for (const Cell &cell : _cells) {
        if (!cell.widget->geometry().contains(position))
            continue;
        // Asked of the model and not of the cell, so the answer reflects the state at this moment.
        const StaffHourSlot *slot = _viewModel->slotAt(cell.ref.date, cell.ref.time);
        if (!slot || !DayDraft::isEditable(*slot))
            return std::nullopt;
        return cell.ref;
    }
    return std::nullopt;
}

// Gives null for a date and time that are not in the grid at present.
QWidget *DisponibilidadWeekGrid::cellWidget(const CellRef &ref) const
{
    for (const Cell &cell : _cells)
        if (cell.ref == ref)
            return cell.widget;
    return nullptr;
}

void DisponibilidadWeekGrid::mousePressEvent(QMouseEvent *event)
{
    // Compares the whole set of held buttons, so a left press with another button down is passed
    // on as well.
    if (event->buttons() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Accepted even between cells, so a press inside the grid does not go on to the scroll area
    // around it.
    event->accept();
    const std::optional<CellRef> cell = cellAt(event->position().toPoint());
    if (!cell)
        return;
    // The first cell decides for the whole drag: starting on an offered hour clears, starting on a
    // free one marks.
    const bool value = !_viewModel->isOffered(cell->date, cell->time);
    _paintValue = value;
    // Remembered so that small moves inside this cell do not write it again.
    _lastCell = cell;
    _viewModel->setSlotAt(cell->date, cell->time, value);
}

void DisponibilidadWeekGrid::mouseMoveEvent(QMouseEvent *event)
{
    // Empty unless the press hit an editable hour, so a drag begun on a gap or a reserved hour
    // paints nothing.
    if (!_paintValue)
        return;
    const std::optional<CellRef> cell = cellAt(event->position().toPoint());
    if (!cell || cell == _lastCell)
        return;
    _lastCell = cell;
    // Sets the value instead of flipping it, so going back over a cell during the same drag leaves
    // it as painted.
    _viewModel->setSlotAt(cell->date, cell->time, *_paintValue);
}

void DisponibilidadWeekGrid::mouseReleaseEvent(QMouseEvent *)
{
    // Ends the drag; moves that follow are ignored until the next press on an editable hour.
    _paintValue.reset();
    _lastCell.reset();
}

// ---- The page --------------------------------------------------------------------------------

DisponibilidadDesktop::DisponibilidadDesktop(DisponibilidadViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _viewModel(viewModel)
{
    setObjectName(QStringLiteral("disponibilidad-desktop"));
    DisponibilidadViewModel *vm = viewModel;

    auto *back = new BackLink(QStringLiteral("Agenda"),
                              [vm] { core::spawn(vm->openAgenda(), "DisponibilidadViewModel.openAgenda"); });
    back->setObjectName(QStringLiteral("disponibilidad-back"));

    // The action is empty here and set by refresh() when the model allows going back.
    auto *previous = new AgendaIconButton(AppIcon(LucideIcons::chevronLeft), QStringLiteral("Semana anterior"), {});
    previous->setObjectName(QStringLiteral("disponibilidad-previous-week"));
    _previous = previous;
    _weekButton = new AppButton(AppButton::Params{
        .label = vm->weekLabel(),
        .onPressed = [vm] { core::spawn(vm->goToCurrentWeek(), "DisponibilidadViewModel.goToCurrentWeek"); },
        .variant = AppButtonVariant::secondary,
        .size = AppButtonSize::small});
    _weekButton->setObjectName(QStringLiteral("disponibilidad-week"));
    auto *next = new AgendaIconButton(AppIcon(LucideIcons::chevronRight), QStringLiteral("Semana siguiente"),
                                      [vm] { core::spawn(vm->nextWeek(), "DisponibilidadViewModel.nextWeek"); });
    next->setObjectName(QStringLiteral("disponibilidad-next-week"));
    auto *header = new DesktopPageHeader(DesktopPageHeader::Params{
        .title = QStringLiteral("Disponibilidad"),
        .eyebrow = vm->monthLabel().toUpper(),
        .subtitle = QStringLiteral("Elige qué horarios ofreces cada día. Tus pacientes solo pueden pedir turno en los "
                                   "marcados."),
        .actions = {previous, _weekButton, next}});
    // The header has no setter for its overline; keep its line to follow the month.
    _overline = nullptr;
    // Finds the line by the text it was just given, so this has to run before the month changes.
    // If no line matches, the pointer stays null and refresh() leaves the header alone.
    for (TextLine *line : header->findChildren<TextLine *>())
        if (line->text() == vm->monthLabel().toUpper())
            _overline = line;
    auto *top = stack({back, header}, 12);
    static_cast<QBoxLayout *>(top->layout())->setAlignment(back, Qt::AlignLeft);

    _grid = new DisponibilidadWeekGrid(vm);
    // The kit's scroll area keeps the grid on the card's white: a plain one
    // paints its content in the window's grey.
    auto *gridScroll = new AppScrollArea;
    _gridScroll = gridScroll;
    _gridScroll->setObjectName(QStringLiteral("disponibilidad-grid-scroll"));
    _gridScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // refresh() fixes the area to the full height of the grid, so there is nothing to scroll
    // vertically.
    _gridScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    gridScroll->setContent(_grid);
    auto *legend = new AvailabilityLegend(AvailabilityLegend::Look::desktop);
    auto *gridCard = new AppCard(AppCard::Params{.child = stack({_gridScroll, legend}, 12)});
    _skeleton = new AppSkeleton(AppSkeleton::Params{.child = gridCard});
    // The failure in a card where the grid would be, with its reason and "Reintentar".
    _loadNotice = new LoadFailedNotice(vm, {.name = QStringLiteral("disponibilidad-load-error"),
                                            .message = QStringLiteral("No pudimos cargar tu disponibilidad."),
                                            .desktop = true});
    _loadError = new AppCard(AppCard::Params{.child = _loadNotice});
    // Holds both the failure card and the grid; refresh() shows exactly one of them.
    _main = stack({_loadError, _skeleton}, 0);
    // As tall as what it says, not as the side cards beside it.
    static_cast<QBoxLayout *>(_main->layout())->setAlignment(_loadError, Qt::AlignTop);
    _main->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    _side = new QWidget;
    // The direction is the wide form's; arrange() turns it when the cards stand below the grid.
    _sideLayout = new QBoxLayout(QBoxLayout::TopToBottom, _side);
    _sideLayout->setContentsMargins(0, 0, 0, 0);
    _sideLayout->setSpacing(12);
    // An empty place above the body. It receives the summary bar in the narrow form and is hidden
    // in the wide one.
    _summaryBarSlot = new QWidget;
    _summaryBarLayout = new QBoxLayout(QBoxLayout::TopToBottom, _summaryBarSlot);
    _summaryBarLayout->setContentsMargins(0, 0, 0, 0);

    _body = new QWidget;
    _bodyLayout = new QBoxLayout(QBoxLayout::LeftToRight, _body);
    _bodyLayout->setContentsMargins(0, 0, 0, 0);
    _bodyLayout->setSpacing(20);
    // The stretch gives the spare width to the grid, while the side keeps the width set by
    // arrange().
    _bodyLayout->addWidget(_main, 1);
    _bodyLayout->addWidget(_side, 0, Qt::AlignTop);

    _page = new DesktopPage(DesktopPage::Params{.header = top, .children = {_summaryBarSlot, _body}});
    auto *layout = new QBoxLayout(QBoxLayout::TopToBottom, this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_page);
    connect(vm, &DisponibilidadViewModel::changed, this, &DisponibilidadDesktop::refresh);
    // The first pass also builds the side cards, whose members have no widgets before it.
    refresh();
}

// Chooses between the wide and the narrow form by the width left inside the page's padding. A full
// refresh runs just when the form changes, not at each step of a resize.
void DisponibilidadDesktop::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const QMargins padding = DesktopPage::paddingFor(width());
    const bool wide = width() - padding.left() - padding.right() >= kWideFrom;
    if (wide != _wide) {
        _wide = wide;
        refresh();
    }
}

// Turns the fixed containers for the chosen form: side cards in a column beside the grid, or in a
// row under it with the summary bar above. It moves no cards; buildSideCards() calls it and then
// fills the containers.
void DisponibilidadDesktop::arrange(bool wide)
{
    _bodyLayout->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    _side->setFixedWidth(wide ? kSideWidth : QWIDGETSIZE_MAX);
    // Setting a fixed width raises the minimum as well. In the narrow form that would demand the
    // largest possible width, so the minimum goes back to 0 here.
    _side->setMinimumWidth(wide ? kSideWidth : 0);
    _sideLayout->setDirection(wide ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    _summaryBarSlot->setVisible(!wide);
}

// Runs on each notification and on a change of form. It updates the header, decides between
// failure, skeleton and grid, sizes the scroll area, and then brings the side cards up to date,
// building them first if the form changed.
void DisponibilidadDesktop::refresh()
{
    DisponibilidadViewModel *vm = _viewModel;
    const DayDraft *draft = vm->selected();
    auto *previous = static_cast<AgendaIconButton *>(_previous);
    if (vm->canGoBackWeek())
        previous->setAction([vm] { core::spawn(vm->previousWeek(), "DisponibilidadViewModel.previousWeek"); });
    else
        previous->setAction({});
    if (_overline)
        _overline->setText(vm->monthLabel().toUpper());
    if (_weekButton->params().label != vm->weekLabel())
        _weekButton->setLabel(vm->weekLabel());
    // The button leads to the current week, so the tip is dropped when that week is already shown.
    _weekButton->setToolTip(vm->isCurrentWeek() ? QString() : QStringLiteral("Ir a esta semana"));
    // The card of the failure shows exactly when its notice does: never a
    // card with nothing in it (a load under way, or the week's failure over
    // a day that is held).
    const bool failed = vm->failureStandsAlone() && !draft;
    _loadError->setVisible(failed);
    _skeleton->setVisible(!failed);
    // As long as the selected day has a draft, a reload runs behind the visible grid.
    static_cast<AppSkeleton *>(_skeleton)->setLoading(vm->busy(DisponibilidadViewModel::loadKey()) && !draft);
    // Comes before the height is read below, because new times change the number of rows and with
    // it the size hint.
    _grid->refresh();
    const int gridWidth = _gridScroll->viewport()->width();
    // Keeps the columns readable: a view narrower than this scrolls sideways instead of squeezing
    // the days.
    _grid->setMinimumWidth(kGridMinWidth);
    // Set only when it changes: setting it lays the scroll view out again.
    const Qt::ScrollBarPolicy policy = gridWidth < kGridMinWidth ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    if (_gridScroll->horizontalScrollBarPolicy() != policy)
        _gridScroll->setHorizontalScrollBarPolicy(policy);
    // The extra 14 is added by the same test that allows the horizontal bar, so the bar does not
    // take its height from the last row.
    _gridScroll->setFixedHeight(_grid->sizeHint().height() + (gridWidth < kGridMinWidth ? 14 : 0));

    // The optional is empty before the first refresh and so differs from either form, which makes
    // the first call build the cards.
    if (_sideWide != std::optional<bool>(_wide)) {
        _sideWide = _wide;
        buildSideCards();
    }
    // Must follow the build, since new cards come without texts and handlers.
    updateSideCards();
}

namespace {

// Changes a button only where it differs, so an unchanged card is neither
// measured nor painted again.
void showButton(AppButton *button, const QString &label, const std::function<void()> &action, bool enabled,
                AppButtonVariant variant)
{
    // The handler itself cannot be compared, so a button that looks the same keeps its old one.
    // Callers must therefore pass an action that does the same thing each time for a given button;
    // one that captured changing data would go stale.
    AppButton::Params params = button->params();
    if (params.label == label && bool(params.onPressed) == enabled && params.variant == variant)
        return;
    params.label = label;
    // An empty handler is how a button is disabled, and the test above reads the enabled state
    // back from it.
    params.onPressed = enabled ? action : std::function<void()>();
    params.variant = variant;
    button->setParams(std::move(params));
}

} // namespace

// Replaces the side cards with those of the current form. The build calls set the member pointers
// to the new buttons, switch and totals, so updateSideCards() has to run after this and not
// before.
void DisponibilidadDesktop::buildSideCards()
{
    arrange(_wide);
    // The old cards live until the event loop runs again, while the members already point to the
    // new widgets.
    for (QWidget *card : std::as_const(_sideCards))
        card->deleteLater();
    _sideCards.clear();
    // Deletes the layout's item and not its widget; the bar itself is among the cards released
    // above.
    while (QLayoutItem *item = _summaryBarLayout->takeAt(0))
        delete item;
    _sideCards << buildQuickMarks() << buildRepeat();
    // The wide form has room for the summary and the blocks link as cards of their own. In the
    // narrow form the summary bar holds both.
    if (_wide) {
        _sideCards << buildSummary(false);
        DisponibilidadViewModel *model = _viewModel;
        // Calendar symbol, label and chevron, like the card of the compact page.
        auto *blocksRow = new QWidget;
        auto *blocksLayout = new QHBoxLayout(blocksRow);
        blocksLayout->setContentsMargins(0, 0, 0, 0);
        blocksLayout->setSpacing(10);
        blocksLayout->addWidget(new IconGlyph(AppIcon(LucideIcons::calendar), 18, ThemeColor(PaletteRole::primary)), 0,
                                Qt::AlignVCenter);
        blocksLayout->addWidget(text(QStringLiteral("Días libres y bloqueos"), AppTextStyles::body().withWeight(600)), 1,
                                Qt::AlignVCenter);
        blocksLayout->addWidget(new IconGlyph(AppIcon(LucideIcons::chevronRight), 18, ThemeColor(PaletteRole::textMuted)), 0,
                                Qt::AlignVCenter);
        auto *blocks = new AppCard(AppCard::Params{
            .child = blocksRow,
            .onTap = [model] { core::spawn(model->openBlocks(), "DisponibilidadViewModel.openBlocks"); }});
        blocks->setObjectName(QStringLiteral("disponibilidad-blocks"));
        _sideCards << blocks;
    }
    for (QWidget *card : std::as_const(_sideCards))
        _sideLayout->addWidget(card);
    // The bar joins the list after the loop above, so it is not placed among the side cards, yet
    // the next rebuild still releases it.
    if (!_wide) {
        QWidget *bar = buildSummary(true);
        _sideCards << bar;
        _summaryBarLayout->addWidget(bar);
    }
    // The week's totals and the day's repeat switch state what the server
    // holds: none of them until the whole week came.
    _loadNotice->withhold(_weekTotals, LoadFailedNotice::Withhold::untilReceived);
    // Repeated at each build, because the totals and the switch are new widgets that the notice
    // does not know yet.
    _loadNotice->withhold(_repeatSwitch, LoadFailedNotice::Withhold::untilReceived);
}

// Writes the model's state into the existing cards without making widgets. Each step changes a
// button or switch just where it differs, so a drag over the grid leaves most of the column
// untouched.
void DisponibilidadDesktop::updateSideCards()
{
    DisponibilidadViewModel *vm = _viewModel;
    const DayDraft *draft = vm->selected();
    const bool hasDraft = draft != nullptr;

    _quickTitle->setText(QStringLiteral("Marcar rápido · ") + vm->selectedDayLabel());
    // Shared by the two part-of-day buttons. A block not available on this day leaves its button
    // in place but disabled, where the compact page omits the chip.
    const auto quick = [&](AppButton *button, const QString &label, const AvailabilityBlock &block) {
        const bool on = vm->quickMarkSelected(block);
        showButton(button, (on ? QStringLiteral("✓ ") : QString()) + label,
                   [vm, block] { vm->quickMark(block); }, hasDraft && vm->blockAvailable(block),
                   on ? AppButtonVariant::primary : AppButtonVariant::secondary);
        button->setAccessibleChecked(on);
    };
    quick(_quickManana, QStringLiteral("Mañanas"), AvailabilityBlock::manana());
    quick(_quickTarde, QStringLiteral("Tardes"), AvailabilityBlock::tarde());
    // These two need just a draft, even one that is switched off.
    showButton(_wholeDay, QStringLiteral("Todo el día"), [vm] { vm->markWholeDay(); }, hasDraft,
               AppButtonVariant::secondary);
    showButton(_clearDay, QStringLiteral("Limpiar día"), [vm] { vm->clearDay(); }, hasDraft,
               AppButtonVariant::secondary);

    const QString repeatTitle = vm->repeatTitle();
    _repeatTitle->setText(repeatTitle);
    // Without a draft the switch shows as on, the same default as on the compact page.
    const bool repeat = !draft || draft->repeatWeekly;
    // The label is compared too, as the title can change with the selected day while the value
    // stays the same.
    if (_repeatSwitch->value() != repeat || _repeatSwitch->params().label != repeatTitle)
        _repeatSwitch->setParams(AppSwitch::Params{.value = repeat,
                                                   .onChanged = [vm](bool value) { vm->setRepeatWeekly(value); },
                                                   .label = repeatTitle});
    showButton(_copyButton, QStringLiteral("Copiar un día a otros días"),
               [vm] { core::spawn(vm->openCopyDialog(), "DisponibilidadViewModel.openCopyDialog"); }, hasDraft,
               AppButtonVariant::secondary);

    const bool saving = vm->busy(DisponibilidadViewModel::saveKey());
    // Saving and loading both disable the button, but just saving changes its label.
    const bool idle = !saving && !vm->busy(DisponibilidadViewModel::loadKey());
    showButton(_saveButton, saving ? QStringLiteral("Guardando…") : QStringLiteral("Guardar disponibilidad"),
               [vm] { core::spawn(vm->save(), "DisponibilidadViewModel.save"); }, idle, AppButtonVariant::primary);
    _saveButton->setVisible(vm->saveOffered());
    // The cast holds because buildSummary() is the one place that sets this member, and it stores
    // a WeekTotals.
    static_cast<WeekTotals *>(_weekTotals)->setTexts(vm->weekFreeLabel(), vm->weekSummaryDetail());
}

// Makes the card with four buttons that have no label or action yet; updateSideCards() supplies
// both. The object names are set here and do not change with the state.
QWidget *DisponibilidadDesktop::buildQuickMarks()
{
    const auto button = [](const QString &name) {
        auto *button = new AppButton(AppButton::Params{.variant = AppButtonVariant::secondary,
                                                       .size = AppButtonSize::small,
                                                       .fullWidth = true});
        button->setObjectName(name);
        return button;
    };
    _quickManana = button(QStringLiteral("disponibilidad-quick-manana"));
    _quickTarde = button(QStringLiteral("disponibilidad-quick-tarde"));
    _wholeDay = button(QStringLiteral("disponibilidad-whole-day"));
    _clearDay = button(QStringLiteral("disponibilidad-clear-day"));
    _quickTitle = text(QString(), AppTextStyles::title());
    auto *card = new AppCard(AppCard::Params{.child = stack(
        {_quickTitle, stack({_quickManana, _quickTarde}, 8, QBoxLayout::LeftToRight),
         stack({_wholeDay, _clearDay}, 8, QBoxLayout::LeftToRight),
         text(QStringLiteral("Consejo: arrastra sobre la grilla para marcar varios horarios a la vez."),
              AppTextStyles::meta(), PaletteRole::textMuted)},
        12)});
    card->setObjectName(QStringLiteral("disponibilidad-quick-card"));
    return card;
}

QWidget *DisponibilidadDesktop::buildRepeat()
{
    // Made with default parameters; the first update sets value, label and handler together, since
    // its label differs from the empty one.
    _repeatSwitch = new AppSwitch(AppSwitch::Params{});
    _repeatSwitch->setObjectName(QStringLiteral("disponibilidad-repeat"));
    _repeatTitle = text(QString(), AppTextStyles::title());
    auto *title = stack({_repeatTitle,
                         text(QStringLiteral("Se aplica a las próximas semanas. Puedes cambiar un día puntual cuando "
                                             "quieras."),
                              AppTextStyles::meta(), PaletteRole::textMuted)},
                        2);
    // Takes the spare width, so the switch stays at the right edge however long the title is.
    title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    _copyButton = new AppButton(AppButton::Params{.icon = AppIcon(LucideIcons::copy),
                                                  .variant = AppButtonVariant::secondary,
                                                  .size = AppButtonSize::small,
                                                  .fullWidth = true});
    _copyButton->setObjectName(QStringLiteral("disponibilidad-copy"));
    auto *card = new AppCard(
        AppCard::Params{.child = stack({stack({title, _repeatSwitch}, 12, QBoxLayout::LeftToRight), _copyButton}, 12)});
    card->setObjectName(QStringLiteral("disponibilidad-repeat-card"));
    return card;
}

// Builds the totals and the save button either as a card for the side column or as a flat bar
// above the grid. Both forms set the same two members, so just one of them can be in use at a
// time.
QWidget *DisponibilidadDesktop::buildSummary(bool bar)
{
    DisponibilidadViewModel *vm = _viewModel;
    _saveButton = new AppButton(AppButton::Params{.icon = AppIcon(LucideIcons::check),
                                                  .size = bar ? AppButtonSize::small : AppButtonSize::regular,
                                                  .fullWidth = !bar});
    _saveButton->setObjectName(QStringLiteral("disponibilidad-save"));
    // The count is set in smaller type in the bar, which also lowers the height WeekTotals fixes
    // for itself.
    auto *totals = new WeekTotals(bar ? AppTextStyles::title() : AppTextStyles::displayMd());
    _weekTotals = totals;
    if (!bar) {
        auto *card = new AppCard(AppCard::Params{.child = stack({totals, _saveButton}, 16)});
        card->setObjectName(QStringLiteral("disponibilidad-summary-card"));
        return card;
    }
    // In the bar the totals take the spare width, which moves the two buttons to the right.
    totals->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *blocks = new AppButton(AppButton::Params{
        .label = QStringLiteral("Días libres y bloqueos"),
        .onPressed = [vm] { core::spawn(vm->openBlocks(), "DisponibilidadViewModel.openBlocks"); },
        .icon = AppIcon(LucideIcons::calendar),
        .variant = AppButtonVariant::text,
        .size = AppButtonSize::small});
    // The same object name as the blocks card of the wide form, so the link is found under one
    // name in either.
    blocks->setObjectName(QStringLiteral("disponibilidad-blocks"));
    auto *card = new AppCard(AppCard::Params{.child = stack({totals, blocks, _saveButton}, 12, QBoxLayout::LeftToRight)});
    card->setObjectName(QStringLiteral("disponibilidad-summary-bar"));
    return card;
}

#include "moc_disponibilidad_desktop.cpp"
