/*
 * Draws a month as rows of seven day cells under a weekday header. sync() pulls the days from the
 * view model, rebuilds or refreshes the cells, and place() then sets their geometry. Chips are not
 * cached: painting, height measurement and the static text helpers all go through chipsOf(), so
 * they agree on what a day shows. Row heights come from the cells' content, which is why a data
 * change has to go through sync() and not just a repaint. A frame widget stacked above the cells
 * gives the whole grid its rounded outline.
 */
#include "ui/views/agenda/agenda/agenda_month_grid.h"

#include "core/async.h"
#include "time/clinic_time.h"
#include "time/date_labels.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/views/agenda/agenda/agenda_session_colors.h"
#include "ui/views/agenda/agenda/agenda_view_model.h"
#include "ui/widgets/agenda/dashed_rrect_painter.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kInset = 8;
constexpr int kGap = 4;
constexpr int kDay = 26;
constexpr int kMaxChips = 3;

// Indexed by column, so this order must match days that start each row on Monday.
const QStringList kWeekdays = {QStringLiteral("LUN"), QStringLiteral("MAR"), QStringLiteral("MIÉ"),
                               QStringLiteral("JUE"), QStringLiteral("VIE"), QStringLiteral("SÁB"),
                               QStringLiteral("DOM")};

AppTextStyle chipStyle()
{
    return AppTextStyles::caption().withWeight(600);
}

AppTextStyle moreStyle()
{
    return AppTextStyles::caption().withWeight(700);
}

// The 4 extra pixels are the 2 above and 2 below the text, matching the 2-pixel text offset used
// when a chip is painted.
double chipHeight()
{
    return chipStyle().lineHeight() + 4;
}

struct Chip {
    QString text;
    PaletteRole fill;
    PaletteRole ink;
    bool dashed = false;
};

// Sessions take the slots first and requests fill what is left. With 2 sessions and 3 requests,
// the chips are both sessions and one request, and `more` becomes 2 + 3 - 3 = 2. `more` may be
// null when the caller needs only the chips.
QList<Chip> chipsOf(const AgendaViewModel &vm, QDate date, int *more)
{
    const QList<AgendaSession> sessions = vm.sessionsOn(date);
    const QList<models::ReservationDto> requests = vm.requestsOn(date);
    QList<Chip> chips;
    for (const AgendaSession &session : sessions) {
        if (chips.size() >= kMaxChips)
            break;
        const AgendaSessionColors colors = agendaSessionColors(session.status);
        chips.append({session.start + QLatin1Char(' ') + session.clientName, colors.fill, colors.text});
    }
    for (const models::ReservationDto &request : requests) {
        if (chips.size() >= kMaxChips)
            break;
        // A missing or blank owner name falls back to a generic word, so the chip never shows a
        // bare time.
        const QString name = request.ownerName().value_or(QString()).trimmed();
        chips.append({date_labels::clockTime(request.startDate()) + QLatin1Char(' ')
                          + (name.isEmpty() ? QStringLiteral("Solicitud") : name),
                      PaletteRole::surface, PaletteRole::text, true});
    }
    if (more)
        *more = int(sessions.size() + requests.size() - chips.size());
    return chips;
}

// Mirrors the vertical steps of Cell::paintEvent, so a change to spacing there must be repeated
// here. Each chip is rounded up to whole pixels, so the reserved height is never less than the
// painted one. An empty day needs 2 * 8 + 26 = 42 and is raised to the minimum of 112.
int cellHeightFor(int chipCount, bool more)
{
    int h = 2 * kInset + kDay;
    h += chipCount * int(std::ceil(kGap + chipHeight()));
    if (more)
        h += kGap + int(std::ceil(moreStyle().lineHeight()));
    return std::max(h, AgendaMonthGrid::kMinCellHeight);
}

} // namespace

// One day of the grid. It keeps only its date and position flags and reads sessions and requests
// from the owner's view model whenever it measures or paints.
class AgendaMonthGrid::Cell : public TapSurface
{
public:
    Cell(AgendaMonthGrid *owner, QDate date, bool inMonth, bool firstOfRow)
        : TapSurface(WithoutAction::inert, owner), _owner(owner), _date(date), _inMonth(inMonth), _first(firstOfRow)
    {
        setObjectName(QStringLiteral("agenda-month-cell"));
        setProperty("date", date);
        AgendaViewModel *vm = owner->_viewModel;
        setAction([vm, date] {
            if (vm)
                core::spawn(vm->openDesktopDay(date), "AgendaViewModel.openDesktopDay");
        });
        setCursor(Qt::PointingHandCursor);
        refresh();
    }

    // The spoken count covers all sessions and requests of the day, including those hidden behind
    // the "+N más" line. The repaint is what brings new chips on screen.
    void refresh()
    {
        if (!_owner->_viewModel)
            return;
        const AgendaViewModel &vm = *_owner->_viewModel;
        const int total = int(vm.sessionsOn(_date).size() + vm.requestsOn(_date).size());
        setAccessibleName(date_labels::longDate(_date) + QStringLiteral(", ") + QString::number(total)
                          + QStringLiteral(" turnos"));
        update();
    }

    // The height this day wants on its own; rowHeight() takes the largest of the week.
    int neededHeight() const
    {
        if (!_owner->_viewModel)
            return kMinCellHeight;
        int more = 0;
        const QList<Chip> chips = chipsOf(*_owner->_viewModel, _date, &more);
        return cellHeightFor(int(chips.size()), more > 0);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!_owner->_viewModel)
            return;
        const AgendaViewModel &vm = *_owner->_viewModel;
        const AppPalette &palette = AppPalette::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(rect(), _inMonth ? palette.surface : palette.background);
        painter.fillRect(QRect(0, height() - 1, width(), 1), palette.surfaceMuted);
        // The left hairline separates neighbouring days, so the first column goes without it.
        if (!_first)
            painter.fillRect(QRect(0, 0, 1, height()), palette.surfaceMuted);
        QPainterPath shape;
        shape.addRect(QRectF(rect()));
        // Painted before the day number and chips so that the state tint lies under them.
        paintStateLayer(painter, shape, palette.text);
        const bool today = _date == vm.today();
        const QRectF circle(kInset, kInset, kDay, kDay);
        if (today) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(palette.primary);
            painter.drawEllipse(circle);
        }
        const AppTextStyle dayStyle = AppTextStyles::label();
        const QString day = QString::number(_date.day());
        // The text is placed by its top left corner, so half its width and half its line height
        // are taken off the circle's centre.
        const double dw = TextLine::advance(day, dayStyle);
        TextLine::paintLine(painter, QPointF(circle.center().x() - dw / 2, circle.center().y() - dayStyle.lineHeight() / 2),
                            day, dayStyle,
                            today ? palette.onPrimary : _inMonth ? palette.text : palette.textMuted);
        int more = 0;
        const QList<Chip> chips = chipsOf(vm, _date, &more);
        double y = kInset + kDay;
        const AppTextStyle style = chipStyle();
        const double w = width() - 2 * kInset;
        for (const Chip &chip : chips) {
            y += kGap;
            const QRectF box(kInset, y, w, chipHeight());
            QPainterPath path;
            path.addRoundedRect(box, 6, 6);
            painter.fillPath(path, palette.color(chip.fill));
            // Leaves 6 pixels of padding on each side. Eliding keeps a chip on one line, which the
            // height calculation relies on.
            const QString shown = QFontMetricsF(style.font()).elidedText(chip.text, Qt::ElideRight, w - 12);
            TextLine::paintLine(painter, QPointF(box.x() + 6, box.y() + 2), shown, style, palette.color(chip.ink));
            if (chip.dashed) {
                painter.save();
                // The dashed painter receives only a size, so the origin is moved to the chip's
                // corner first and restored afterwards for the next chip.
                painter.translate(box.topLeft());
                DashedRRectPainter(palette.primary, 6, 1.5).paint(painter, box.size());
                painter.restore();
            }
            y += chipHeight();
        }
        if (more > 0) {
            y += kGap;
            TextLine::paintLine(painter, QPointF(kInset, y), QStringLiteral("+%1 más").arg(more), moreStyle(),
                                palette.textMuted);
        }
        // Comes last so that chips and backgrounds cannot cover the focus ring.
        paintFocusRing(painter, shape);
    }

private:
    AgendaMonthGrid *_owner;
    QDate _date;
    bool _inMonth;
    bool _first;
};

// An overlay over the whole grid. It paints the area outside the rounded card in the page
// background, hiding the square corners of the cells below, then strokes the border.
class AgendaMonthGrid::Frame : public QWidget
{
public:
    // The overlay covers every cell, so without this attribute it would swallow their taps.
    explicit Frame(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &palette = AppPalette::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath outside;
        outside.addRect(QRectF(rect()));
        QPainterPath card;
        // The half-pixel inset centres the 1-pixel pen inside the widget, so the straight edges
        // stay sharp and are not clipped.
        card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
        painter.fillPath(outside.subtracted(card), palette.background);
        painter.setPen(QPen(palette.border, 1));
        painter.drawPath(card);
    }
};

AgendaMonthGrid::AgendaMonthGrid(AgendaViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _viewModel(viewModel), _frame(new Frame(this))
{
    setObjectName(QStringLiteral("agenda-month-grid"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Lets a layout ask heightForWidth(), since the height depends on the weeks and their chips.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Runs after the initialiser list because place() needs the frame to exist.
    sync();
}

QStringList AgendaMonthGrid::chipTexts(const AgendaViewModel &viewModel, QDate date)
{
    QStringList out;
    for (const Chip &chip : chipsOf(viewModel, date, nullptr))
        out.append(chip.text);
    return out;
}

QString AgendaMonthGrid::moreText(const AgendaViewModel &viewModel, QDate date)
{
    int more = 0;
    chipsOf(viewModel, date, &more);
    return more > 0 ? QStringLiteral("+%1 más").arg(more) : QString();
}

// Call after the view model's days or their contents change. Outside the month view the day list
// is empty, so the cells are removed and only the header height remains.
void AgendaMonthGrid::sync()
{
    if (!_viewModel)
        return;
    const QList<QDate> days = _viewModel->desktopView() == AgendaDesktopView::month ? _viewModel->desktopDays()
                                                                                    : QList<QDate>();
    if (days != _days) {
        _days = days;
        qDeleteAll(_cells);
        _cells.clear();
        const QDate anchor = _viewModel->desktopAnchor();
        for (int i = 0; i < _days.size(); ++i) {
            const QDate date = _days.at(i);
            // Leading and trailing days of neighbouring months are marked here, comparing the year
            // as well as the month.
            auto *cell = new Cell(this, date, date.month() == anchor.month() && date.year() == anchor.year(), i % 7 == 0);
            // A child created after its parent became visible stays hidden until it is shown
            // explicitly.
            cell->show();
            _cells.append(cell);
        }
    } else {
        for (TapSurface *cell : _cells)
            static_cast<Cell *>(cell)->refresh();
    }
    updateGeometry();
    // Row heights may change while the widget's own size does not, in which case no resize event
    // would reposition the cells.
    place();
    update();
}

int AgendaMonthGrid::rowHeight(int row) const
{
    int h = kMinCellHeight;
    for (int i = row * 7; i < std::min<int>(int(_cells.size()), row * 7 + 7); ++i)
        h = std::max(h, static_cast<Cell *>(_cells.at(i))->neededHeight());
    return h;
}

// The width is ignored because chips elide instead of wrapping. Adding 6 before dividing rounds up
// to whole weeks: 35 cells give 5 rows, and 36 would give 6.
int AgendaMonthGrid::heightForWidth(int) const
{
    int h = kHeaderHeight;
    for (int row = 0; row < (_cells.size() + 6) / 7; ++row)
        h += rowHeight(row);
    return h;
}

QSize AgendaMonthGrid::sizeHint() const
{
    return QSize(700, heightForWidth(700));
}

QSize AgendaMonthGrid::minimumSizeHint() const
{
    return QSize(7 * 60, heightForWidth(420));
}

void AgendaMonthGrid::resizeEvent(QResizeEvent *)
{
    place();
}

void AgendaMonthGrid::place()
{
    const double column = width() / 7.0;
    int y = kHeaderHeight;
    for (int row = 0; row < (_cells.size() + 6) / 7; ++row) {
        const int h = rowHeight(row);
        for (int col = 0; col < 7 && row * 7 + col < _cells.size(); ++col) {
            // Both edges are floored from the same fractional column, so neighbours meet without
            // gaps or overlap. At width 500 the first edges are 0, 71, 142 and 214, giving widths
            // of 71, 71 and 72.
            const int x0 = int(std::floor(col * column));
            const int x1 = int(std::floor((col + 1) * column));
            _cells.at(row * 7 + col)->setGeometry(x0, y, x1 - x0, h);
        }
        y += h;
    }
    _frame->setGeometry(rect());
    // New cells are stacked above older siblings, so the frame must be brought back to the top
    // after each rebuild.
    _frame->raise();
}

void AgendaMonthGrid::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    QPainter painter(this);
    painter.fillRect(rect(), palette.surface);
    painter.fillRect(QRect(0, kHeaderHeight - 1, width(), 1), palette.border);
    const AppTextStyle style = AppTextStyles::caption().withWeight(700).withLetterSpacing(0.72);
    const double column = width() / 7.0;
    for (int i = 0; i < 7; ++i) {
        const double w = TextLine::advance(kWeekdays.at(i), style);
        // Centres each label in its column: in a 100-pixel column, a 30-pixel label at index 2
        // starts at 235.
        TextLine::paintLine(painter, QPointF(i * column + (column - w) / 2, (kHeaderHeight - style.lineHeight()) / 2),
                            kWeekdays.at(i), style, palette.textMuted);
    }
}

#include "moc_agenda_month_grid.cpp"
