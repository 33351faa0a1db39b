#include "ui/views/agenda/agenda/agenda_time_grid.h"

#include "core/async.h"
#include "time/clinic_time.h"
#include "time/date_labels.h"
#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/views/agenda/agenda/agenda_rows.h"
#include "ui/views/agenda/agenda/agenda_session_colors.h"
#include "ui/views/agenda/agenda/agenda_view_model.h"
#include "ui/widgets/agenda/dashed_rrect_painter.h"
#include "ui/widgets/agenda/hatch_painter.h"
#include "ui/widgets/agenda/paint_tile_cache.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace {

const QStringList kWeekdays = {QStringLiteral("LUN"), QStringLiteral("MAR"), QStringLiteral("MIÉ"),
                               QStringLiteral("JUE"), QStringLiteral("VIE"), QStringLiteral("SÁB"),
                               QStringLiteral("DOM")};

double yOf(int minute, int firstHour)
{
    return (minute - firstHour * 60) / 60.0 * AgendaTimeGrid::kHourHeight;
}

int minuteOfDay(const core::CivilDateTime &value)
{
    return value.hour() * 60 + value.minute();
}

AppTextStyle boxTitleStyle()
{
    return AppTextStyles::sans(700, 13, 17);
}

AppTextStyle boxLineStyle(bool bold)
{
    return bold ? AppTextStyles::caption().withWeight(700) : AppTextStyles::caption();
}

// One box of a column: the first line, the title and an optional third line,
// clipped to the box; a button with a spoken label when it has an action.
class BlockFrame : public TapSurface
{
public:
    struct Look {
        QString first;
        QString title;
        QString third;
        PaletteRole fill = PaletteRole::surface;
        PaletteRole ink = PaletteRole::text;
        std::optional<PaletteRole> dashed;
        std::optional<PaletteRole> hatch;
        QString spoken;
    };

    explicit BlockFrame(QWidget *parent) : TapSurface(WithoutAction::inert, parent)
    {
        // The bundled faces load just after the first frame: lines elided
        // before then are elided again in their own face.
        connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, this, [this] { _elidedRoom = -1; });
    }

    // Shows another box: the grid keeps its boxes from week to week and
    // hands them new contents, instead of making two hundred new widgets.
    void present(Look look, std::function<void()> action)
    {
        _look = std::move(look);
        _elidedRoom = -1;
        const bool active = bool(action);
        // A box with keyboard focus or under the pointer would carry that
        // state over to what it shows now: it lets go of the focus, and
        // hidden it drops the hover (it is shown again when placed).
        if (hasFocus())
            clearFocus();
        if (isHovered() || isPressed())
            hide();
        setAction(std::move(action));
        setAccessibleName(_look.spoken);
        setAttribute(Qt::WA_TransparentForMouseEvents, !active);
        publishLines();
        update();
    }

    const Look &look() const { return _look; }

    // One line of the box as drawn: its text, style, whether it is in the
    // softer ink, and its top left corner.
    struct Line {
        QString text;
        AppTextStyle style;
        bool soft = false;
        QPointF at;
    };

    // The lines the box shows at its size, each whole: a box tall enough
    // shows the time, the title under it and the third line when there is
    // room for it; a short one (a session just before midnight, a short
    // session followed closely) shows the time and the title side by side on
    // one line in its middle; a line that does not fit whole is left out.
    QList<Line> lines() const
    {
        // The lines start 8 pixels in and are elided 8 pixels short of the
        // right edge, inside the rounded corners.
        const double x = 8;
        const double room = width() - 2 * x;
        const AppTextStyle first = boxLineStyle(true);
        const AppTextStyle title = boxTitleStyle();
        const AppTextStyle third = boxLineStyle(false);
        if (room != _elidedRoom) {
            // Eliding lays the text out: done once per width, not per paint.
            _elidedRoom = room;
            const auto elide = [](const QString &text, const AppTextStyle &style, double width) {
                return width <= 0 ? QString() : QFontMetricsF(style.font()).elidedText(text, Qt::ElideRight, width);
            };
            _shownFirst = elide(_look.first, first, room);
            _shownTitle = elide(_look.title, title, room);
            _shownThird = _look.third.isEmpty() ? QString() : elide(_look.third, third, room);
            _besideTitle = elide(_look.title, title, room - TextLine::advance(_shownFirst, first) - kBeside);
            // A lone ellipsis says nothing: the time stands alone then.
            if (_besideTitle.size() <= 1)
                _besideTitle.clear();
        }
        QList<Line> out;
        const double bottom = height() - 2;
        double y = 5;
        if (y + first.lineHeight() + title.lineHeight() <= bottom) {
            out.append({_shownFirst, first, true, QPointF(x, y)});
            y += first.lineHeight();
            out.append({_shownTitle, title, false, QPointF(x, y)});
            y += title.lineHeight();
            if (!_shownThird.isEmpty() && y + third.lineHeight() <= bottom)
                out.append({_shownThird, third, true, QPointF(x, y)});
            return out;
        }
        const double tallest = std::max(first.lineHeight(), title.lineHeight());
        if (tallest > height())
            return out;
        const double top = (height() - tallest) / 2;
        out.append({_shownFirst, first, true, QPointF(x, top + (tallest - first.lineHeight()) / 2)});
        if (!_besideTitle.isEmpty())
            out.append({_besideTitle, title, false,
                        QPointF(x + TextLine::advance(_shownFirst, first) + kBeside,
                                top + (tallest - title.lineHeight()) / 2)});
        return out;
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        TapSurface::resizeEvent(event);
        publishLines();
    }
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &palette = AppPalette::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The rounded outline as a path is wanted only by what few boxes
        // draw over their shape (a hatch, the hover veil, the focus ring).
        QPainterPath shape;
        const auto shaped = [&]() -> const QPainterPath & {
            if (shape.isEmpty())
                shape.addRoundedRect(QRectF(rect()), 10, 10);
            return shape;
        };
        // Boxes of one size and fill share the rasterised rounded shape.
        const QColor fill = palette.color(_look.fill);
        PaintTileCache::paint(painter, QStringLiteral("agenda-box:") + QString::number(fill.rgba64(), 16), size(),
                              [&](QPainter &target) { target.fillPath(shaped(), fill); });
        if (_look.hatch) {
            painter.save();
            painter.setClipPath(shaped());
            HatchPainter(palette.color(*_look.hatch), 6, 6).paint(painter, size());
            painter.restore();
        }
        if (hasAction() && (isHovered() || isPressed()))
            paintStateLayer(painter, shaped(), palette.color(_look.ink));
        QColor soft = palette.color(_look.ink);
        soft.setAlphaF(0.85);
        for (const Line &line : lines())
            TextLine::paintLine(painter, line.at, line.text, line.style, line.soft ? soft : palette.color(_look.ink));
        if (_look.dashed)
            DashedRRectPainter(palette.color(*_look.dashed), 10, 1.5).paint(painter, size());
        if (showsFocusRing())
            paintFocusRing(painter, shaped());
    }

private:
    // Between the time and the title of a one-line box.
    static constexpr double kBeside = 6;

    // What the box shows, for whoever reads the grid without looking at it.
    void publishLines()
    {
        QStringList shown;
        for (const Line &line : lines())
            shown.append(line.text);
        setProperty("shownLines", shown);
    }

    Look _look;
    // The lines as elided for `_elidedRoom` pixels.
    mutable double _elidedRoom = -1;
    mutable QString _shownFirst;
    mutable QString _shownTitle;
    mutable QString _shownThird;
    mutable QString _besideTitle;
};

class DayHeader : public TapSurface
{
public:
    explicit DayHeader(QWidget *parent) : TapSurface(WithoutAction::inert, parent)
    {
        setObjectName(QStringLiteral("agenda-day-header"));
    }

    void present(QDate date, bool today, std::function<void()> action)
    {
        _date = date;
        _today = today;
        if (hasFocus())
            clearFocus();
        if (isHovered() || isPressed())
            hide();
        setAccessibleName(action ? date_labels::longDate(date) : QString());
        setAction(std::move(action));
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &palette = AppPalette::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(QRect(0, 0, 1, height()), palette.surfaceMuted);
        QPainterPath shape;
        shape.addRect(QRectF(rect()));
        if (hasAction())
            paintStateLayer(painter, shape, palette.text);
        const AppTextStyle weekday = AppTextStyles::caption().withWeight(700).withLetterSpacing(0.72);
        const QString name = kWeekdays.at(_date.dayOfWeek() - 1);
        const double w = TextLine::advance(name, weekday);
        TextLine::paintLine(painter, QPointF((width() - w) / 2, 8), name, weekday,
                            _today ? palette.primary : palette.textMuted);
        const QRectF circle((width() - 34) / 2.0, 8 + weekday.lineHeight() + 4, 34, 34);
        if (_today) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(palette.primary);
            painter.drawEllipse(circle);
        }
        const AppTextStyle number = AppDesktopText::title();
        const QString day = QString::number(_date.day());
        const double dw = TextLine::advance(day, number);
        TextLine::paintLine(painter, QPointF(circle.center().x() - dw / 2, circle.center().y() - number.lineHeight() / 2),
                            day, number, _today ? palette.onPrimary : palette.text);
        paintFocusRing(painter, shape);
    }

private:
    QDate _date;
    bool _today = false;
};

class DayColumn : public QWidget
{
public:
    explicit DayColumn(QWidget *parent) : QWidget(parent) { setObjectName(QStringLiteral("agenda-day-column")); }

    void present(QDate date, bool today, bool dayOff, int hourCount)
    {
        _date = date;
        _today = today;
        _dayOff = dayOff;
        _hourCount = hourCount;
        setProperty("date", date);
        update();
    }

    bool isDayOff() const { return _dayOff; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // A working day is a fill and a few one-pixel rules: drawn directly,
        // they cost less than copying the column. A day off hatches all of it
        // with dozens of long antialiased lines: it is drawn once per size and
        // copied. It covers its whole rectangle with opaque colour, so the
        // copy is the very pixels, and without a blend.
        QPainter painter(this);
        if (!_dayOff) {
            paintColumn(painter);
            return;
        }
        const AppPalette &palette = AppPalette::current();
        const QString key = QStringLiteral("agenda-day-column:%1:%2:%3:%4:%5:%6:%7")
                                .arg(int(_today))
                                .arg(int(_dayOff))
                                .arg(_hourCount)
                                .arg(QString::number(palette.surface.rgba64(), 16),
                                     QString::number(palette.background.rgba64(), 16),
                                     QString::number(palette.surfaceMuted.rgba64(), 16),
                                     QString::number(palette.border.rgba64(), 16));
        PaintTileCache::paint(painter, key, size(), [this](QPainter &target) { paintColumn(target); });
    }

private:
    void paintColumn(QPainter &painter) const
    {
        const AppPalette &palette = AppPalette::current();
        const QColor fill = _today ? AppPalette::current().background.toRgb() : palette.surface;
        if (_today) {
            QColor mid;
            mid.setRgbF((palette.background.redF() + palette.surface.redF()) / 2,
                        (palette.background.greenF() + palette.surface.greenF()) / 2,
                        (palette.background.blueF() + palette.surface.blueF()) / 2);
            painter.fillRect(rect(), mid);
        } else {
            painter.fillRect(rect(), fill);
        }
        painter.fillRect(QRect(0, 0, 1, height()), palette.surfaceMuted);
        for (int i = 0; i < _hourCount; ++i)
            painter.fillRect(QRect(0, i * AgendaTimeGrid::kHourHeight, width(), 1), palette.surfaceMuted);
        if (_dayOff)
            HatchPainter(palette.border, 8, 8).paint(painter, size());
    }

    QDate _date;
    bool _today = false;
    bool _dayOff = false;
    int _hourCount = 0;
};

// The present minute: a 2-pixel bar across today's column with a 10-pixel dot
// that overhangs the column's left edge.
class NowLine : public QWidget
{
public:
    explicit NowLine(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("agenda-now-line"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QColor colour = AppPalette::current().record;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(QRectF(5, 4, width() - 5, 2), colour);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(QRectF(0, 0, 10, 10));
    }
};

// The end of the night before's session, in the band above the hours of the
// day it runs into: one small line, "Hasta 00:30 · Ana López", with a bar in
// the colour of the session's state at its start. It is not a box of the day: it takes no
// hour and no lane, and reads (and is read) as the end of the night before.
class NightEnd : public TapSurface
{
public:
    static constexpr int kHeight = 20;

    explicit NightEnd(QWidget *parent) : TapSurface(WithoutAction::inert, parent)
    {
        connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, this, [this] { update(); });
    }

    void present(const AgendaSession &session, std::function<void()> action)
    {
        _text = QStringLiteral("Hasta ") + session.end + QStringLiteral(" · ") + session.clientName;
        // Shorter forms for a narrow column, the name kept before the
        // words around it: "00:30 · Joaquín" rather than "Hasta 00:30 · J…".
        const QString firstName = session.clientName.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
        _shorter = {QStringLiteral("Hasta ") + session.end + QStringLiteral(" · ") + firstName,
                    session.end + QStringLiteral(" · ") + session.clientName,
                    session.end + QStringLiteral(" · ") + firstName};
        // The bar says the session's state in the strong colour of its kind
        // (the boxes' soft fills would be lost on the band).
        _bar = session.status == AgendaStatus::noteReady    ? PaletteRole::textMuted
               : session.status == AgendaStatus::reviewNote ? PaletteRole::ai
                                                            : PaletteRole::primary;
        if (hasFocus())
            clearFocus();
        if (isHovered() || isPressed())
            hide();
        setAction(std::move(action));
        const QString spoken = nightEndSpoken(session);
        setAccessibleName(spoken);
        setToolTip(spoken);
        setProperty("shownText", _text);
        setProperty("fittedText", fitted());
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &palette = AppPalette::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 6, 6);
        painter.fillPath(shape, palette.surface);
        painter.save();
        painter.setClipPath(shape);
        painter.fillRect(QRectF(0, 0, 3, height()), palette.color(_bar));
        painter.restore();
        if (hasAction() && (isHovered() || isPressed()))
            paintStateLayer(painter, shape, palette.text);
        const AppTextStyle style = AppTextStyles::caption();
        TextLine::paintLine(painter, QPointF(8, (height() - style.lineHeight()) / 2), fitted(), style, palette.textMuted);
        if (showsFocusRing())
            paintFocusRing(painter, shape);
    }

public:
    // The line as it fits the band's width: the whole line, else the first
    // shorter form that fits, else the shortest cut with an ellipsis.
    QString fitted() const
    {
        const double room = std::max(0.0, width() - 8.0 - 4.0);
        const QFontMetricsF metrics(AppTextStyles::caption().font());
        QString shown = _text;
        for (const QString &form : std::as_const(_shorter))
            if (metrics.horizontalAdvance(shown) > room)
                shown = form;
        return metrics.elidedText(shown, Qt::ElideRight, room);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        TapSurface::resizeEvent(event);
        setProperty("fittedText", fitted());
    }

private:
    QString _text;
    QStringList _shorter;
    PaletteRole _bar = PaletteRole::primary;
};

} // namespace

// The card's outline and rounded corners, over the columns.
class AgendaTimeGrid::Frame : public QWidget
{
public:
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
        card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
        painter.fillPath(outside.subtracted(card), palette.background);
        painter.setPen(QPen(palette.border, 1));
        painter.drawPath(card);
    }
};

AgendaTimeGrid::AgendaTimeGrid(AgendaViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _viewModel(viewModel), _frame(new Frame(this))
{
    setObjectName(QStringLiteral("agenda-time-grid"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Labels measured before the bundled faces loaded are measured again.
    connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, this, [this] { _hourLabels.clear(); });
    sync();
}

void AgendaTimeGrid::assignLanes(QList<AgendaGridItem> &items)
{
    QList<int> cluster;
    int latestEnd = -1;
    const auto close = [&] {
        int lanes = 0;
        for (int i : cluster)
            lanes = std::max(lanes, items[i].lane + 1);
        for (int i : cluster)
            items[i].laneCount = lanes;
        cluster.clear();
    };
    for (int index = 0; index < items.size(); ++index) {
        AgendaGridItem &item = items[index];
        if (item.start >= latestEnd && !cluster.isEmpty())
            close();
        QSet<int> used;
        for (int i : cluster)
            if (items[i].end > item.start)
                used.insert(items[i].lane);
        int lane = 0;
        while (used.contains(lane))
            ++lane;
        item.lane = lane;
        cluster.append(index);
        latestEnd = std::max(latestEnd, item.end);
    }
    if (!cluster.isEmpty())
        close();
}

QRectF AgendaTimeGrid::placement(const QList<AgendaGridItem> &items, int index, double width, int firstHour,
                                 int hourCount)
{
    const AgendaGridItem &item = items.at(index);
    const double laneWidth = (width - 8) / item.laneCount;
    const double left = item.lane * laneWidth + 4;
    const double w = laneWidth - (item.laneCount >= 2 ? 2 : 0);
    const double top = yOf(item.start, firstHour) + 2;
    const double natural = yOf(item.end, firstHour) - yOf(item.start, firstHour) - 4;
    int next = (firstHour + hourCount) * 60;
    for (int i = index + 1; i < items.size(); ++i)
        if (items.at(i).lane == item.lane)
            next = std::min(next, items.at(i).start);
    const double room = yOf(next, firstHour) - yOf(item.start, firstHour) - 4;
    const double height = std::max(20.0, std::max(natural, std::min(room, 52.0)));
    // A box near the end of the grid (a session just before midnight) keeps
    // its whole height inside the column: it rises as far as it must.
    const double floor = yOf((firstHour + hourCount) * 60, firstHour) - 2;
    return QRectF(left, std::max(0.0, std::min(top, floor - height)), w, height);
}

QList<AgendaGridItem> AgendaTimeGrid::itemsOf(const QList<models::DateBlock> &blocks,
                                              const QList<AgendaSession> &sessions,
                                              const QList<models::ReservationDto> &requests, int firstHour,
                                              int hourCount)
{
    QList<AgendaGridItem> items;
    items.reserve(blocks.size() + sessions.size() + requests.size());
    for (int i = 0; i < blocks.size(); ++i)
        items.append({minutesOf(*blocks.at(i).fromHHMM), minutesOf(*blocks.at(i).toHHMM), AgendaGridItem::Kind::block, i});
    for (int i = 0; i < sessions.size(); ++i)
        items.append({minutesOf(sessions.at(i).start), endMinuteOnItsDay(sessions.at(i)), AgendaGridItem::Kind::session, i});
    for (int i = 0; i < requests.size(); ++i) {
        const core::CivilDateTime start = ClinicTime::wall(requests.at(i).startDate());
        const core::CivilDateTime end = ClinicTime::wall(requests.at(i).endDate());
        const int endMinute = end.date() == start.date() ? minuteOfDay(end) : (firstHour + hourCount) * 60;
        items.append({minuteOfDay(start), endMinute, AgendaGridItem::Kind::request, i});
    }
    std::stable_sort(items.begin(), items.end(),
                     [](const AgendaGridItem &a, const AgendaGridItem &b) { return a.start < b.start; });
    assignLanes(items);
    return items;
}

int AgendaTimeGrid::minimumGridWidth() const
{
    // A week's day narrows to 64 px, so the seven days fit beside the sidebar
    // of the narrowest desktop window (boxes elide their text); the scroller
    // only scrolls sideways below that.
    return kGutter + (_days.size() <= 1 ? 320 : 64 * int(_days.size()));
}

int AgendaTimeGrid::gridHeight() const
{
    return bodyTop() + _hourCount * kHourHeight;
}

int AgendaTimeGrid::bodyTop() const
{
    return kHeaderHeight + _nightBand + kBodyGap;
}

QList<QWidget *> AgendaTimeGrid::nightEnds() const
{
    QList<QWidget *> out;
    for (int c = 0; c < _nightEndsByColumn.size(); ++c)
        out.append(_nightEndsByColumn.at(c).mid(0, _nightEndCounts.value(c)));
    return out;
}

QSize AgendaTimeGrid::sizeHint() const
{
    return QSize(minimumGridWidth(), gridHeight());
}

QSize AgendaTimeGrid::minimumSizeHint() const
{
    return QSize(minimumGridWidth(), gridHeight());
}

// What the grid shows, read from the view model once per sync: the signature
// and the rebuild both work from it instead of asking for each day's lists
// again (each ask filters and sorts the whole range).
struct AgendaTimeGrid::Snapshot {
    struct Day {
        QDate date;
        bool dayOff = false;
        QList<models::DateBlock> blocks;
        QList<AgendaSession> sessions;
        QList<models::ReservationDto> requests;
        QList<AgendaSession> continuing;
    };
    QPair<int, int> hours;
    QDate today;
    QList<Day> days;
};

AgendaTimeGrid::Snapshot AgendaTimeGrid::snapshot() const
{
    Snapshot snapshot;
    if (!_viewModel)
        return snapshot;
    const AgendaViewModel &vm = *_viewModel;
    snapshot.hours = vm.desktopHours();
    snapshot.today = vm.today();
    for (const QDate &date : vm.desktopDays())
        snapshot.days.append({date, vm.isDayOff(date), vm.partialBlocksOn(date), vm.sessionsOn(date), vm.requestsOn(date),
                              vm.sessionsContinuingOn(date)});
    return snapshot;
}

QString AgendaTimeGrid::signature(const Snapshot &snapshot) const
{
    if (!_viewModel)
        return {};
    QString text;
    text += QString::number(snapshot.hours.first) + QLatin1Char('-') + QString::number(snapshot.hours.second)
        + QLatin1Char('|');
    text += snapshot.today.toString(Qt::ISODate) + QLatin1Char('|');
    for (const Snapshot::Day &day : snapshot.days) {
        text += day.date.toString(Qt::ISODate) + (day.dayOff ? QStringLiteral("x") : QString());
        for (const AgendaSession &s : day.sessions)
            text += s.start + s.end + s.clientName + QString::number(int(s.status)) + s.modalityLabel
                    + s.recurrenceLabel.value_or(QString()) + QString::number(s.sessionNumber.value_or(0))
                    + (s.reservation ? s.reservation->id() : QString()) + QLatin1Char(';');
        for (const models::ReservationDto &r : day.requests)
            text += r.id() + QString::number(r.startDate().toMSecsSinceEpoch()) + QLatin1Char('-')
                    + QString::number(r.endDate().toMSecsSinceEpoch()) + r.ownerName().value_or(QString())
                    + QLatin1Char(';');
        for (const models::DateBlock &b : day.blocks)
            text += b.groupId + *b.fromHHMM + *b.toHHMM + b.reason + QLatin1Char(';');
        for (const AgendaSession &s : day.continuing)
            text += QStringLiteral("<") + s.start + s.end + s.clientName + QString::number(int(s.status))
                    + (s.reservation ? s.reservation->id() : QString()) + QLatin1Char(';');
        text += QLatin1Char('|');
    }
    return text;
}

void AgendaTimeGrid::sync()
{
    const Snapshot now = snapshot();
    QString signed_ = signature(now);
    if (signed_ != _signature || _columns.isEmpty()) {
        _signature = std::move(signed_);
        // Boxes are shown, hidden and moved by the hundred: nothing is marked
        // for repainting one by one, the whole grid is repainted below.
        setUpdatesEnabled(false);
        rebuild(now);
        setUpdatesEnabled(true);
    } else {
        place();
    }
    update();
}

void AgendaTimeGrid::rebuild(const Snapshot &snapshot)
{
    _itemsByColumn.clear();
    AgendaViewModel *vm = _viewModel;
    _days.clear();
    for (const Snapshot::Day &day : snapshot.days)
        _days.append(day.date);
    // Headers, columns and their boxes are kept from one range to the next and
    // given the new contents: a week switch then moves and repaints widgets
    // instead of deleting and polishing two hundred of them. Only a change in
    // the number of days adds or removes columns.
    while (_columns.size() > _days.size()) {
        delete _headers.takeLast();
        delete _columns.takeLast();
        _boxesByColumn.removeLast();
        qDeleteAll(_nightEndsByColumn.takeLast());
    }
    while (_columns.size() < _days.size()) {
        _headers.append(new DayHeader(this));
        _columns.append(new DayColumn(this));
        _boxesByColumn.append(QList<QWidget *>());
        _nightEndsByColumn.append(QList<QWidget *>());
    }
    _nightEndCounts.clear();
    // The band above the hours holds the ends of the night before's
    // sessions, one line each: it is there only when a shown day has one.
    qsizetype mostNightEnds = 0;
    for (const Snapshot::Day &day : snapshot.days)
        mostNightEnds = std::max(mostNightEnds, day.continuing.size());
    _nightBand = mostNightEnds == 0 ? 0 : int(mostNightEnds) * (NightEnd::kHeight + kNightEndGap) + kNightEndGap;
    if (!vm)
        return;
    _firstHour = snapshot.hours.first;
    _hourCount = snapshot.hours.second - snapshot.hours.first + 1;
    const QDate today = snapshot.today;
    const bool several = _days.size() > 1;
    for (int c = 0; c < _days.size(); ++c) {
        const Snapshot::Day &day = snapshot.days.at(c);
        const QDate date = day.date;
        std::function<void()> open;
        if (several)
            open = [vm, date] { core::spawn(vm->openDesktopDay(date), "AgendaViewModel.openDesktopDay"); };
        auto *header = static_cast<DayHeader *>(_headers.at(c));
        header->present(date, date == today, open);
        header->show();
        auto *column = static_cast<DayColumn *>(_columns.at(c));
        column->present(date, date == today, day.dayOff, _hourCount);
        const QList<models::DateBlock> &blocks = day.blocks;
        const QList<AgendaSession> &sessions = day.sessions;
        const QList<models::ReservationDto> &requests = day.requests;
        const QList<AgendaGridItem> items = itemsOf(blocks, sessions, requests, _firstHour, _hourCount);
        QList<QWidget *> &boxes = _boxesByColumn[c];
        for (int i = 0; i < items.size(); ++i) {
            const AgendaGridItem &item = items.at(i);
            BlockFrame::Look look;
            std::function<void()> action;
            switch (item.kind) {
            case AgendaGridItem::Kind::block: {
                const models::DateBlock &block = blocks.at(item.source);
                look.first = *block.fromHHMM;
                look.title = block.reason.isEmpty() ? QStringLiteral("Bloqueado") : block.reason;
                look.third = block.reason.isEmpty() ? QString() : QStringLiteral("Bloqueado");
                look.fill = PaletteRole::background;
                look.ink = PaletteRole::textMuted;
                look.hatch = PaletteRole::surfaceMuted;
                // Nothing to open, but what it draws is read out all the same.
                look.spoken = QStringLiteral("Bloqueado de ") + *block.fromHHMM + QStringLiteral(" a ") +
                              block.toHHMM.value_or(QString()) +
                              (block.reason.isEmpty() ? QString() : QStringLiteral(", ") + block.reason);
                break;
            }
            case AgendaGridItem::Kind::session: {
                const AgendaSession &session = sessions.at(item.source);
                look.first = session.start;
                look.title = session.clientName;
                if (session.status == AgendaStatus::reviewNote) {
                    look.third = QStringLiteral("Revisar nota");
                } else {
                    QStringList parts{session.modalityLabel};
                    if (session.recurrenceLabel)
                        parts.append(QStringLiteral("fija"));
                    if (session.sessionNumber)
                        parts.append(QStringLiteral("sesión ") + QString::number(*session.sessionNumber));
                    look.third = parts.join(QStringLiteral(" · "));
                }
                const AgendaSessionColors colors = agendaSessionColors(session.status);
                look.fill = colors.fill;
                look.ink = colors.text;
                look.spoken = look.first + QStringLiteral(", ") + session.clientName + QStringLiteral(", ") + look.third;
                action = [vm, session] { core::spawn(vm->openSession(session, true), "AgendaViewModel.openSession"); };
                break;
            }
            case AgendaGridItem::Kind::request: {
                const models::ReservationDto &request = requests.at(item.source);
                const QString name = request.ownerName().value_or(QString()).trimmed();
                look.first = formatClock(item.start);
                look.title = name.isEmpty() ? QStringLiteral("Paciente") : name;
                look.third = QStringLiteral("Solicitud pendiente");
                look.fill = PaletteRole::surface;
                look.ink = PaletteRole::text;
                look.dashed = PaletteRole::primary;
                look.spoken = QStringLiteral("Solicitud de ") + look.title;
                action = [vm, request] { core::spawn(vm->openRequest(request), "AgendaViewModel.openRequest"); };
                break;
            }
            }
            // Boxes are used in creation order, so a later item still lies
            // above an earlier one it overlaps.
            if (i == boxes.size())
                boxes.append(new BlockFrame(column));
            auto *box = static_cast<BlockFrame *>(boxes.at(i));
            box->present(look, action);
            box->setObjectName(item.kind == AgendaGridItem::Kind::session   ? QStringLiteral("agenda-grid-session")
                               : item.kind == AgendaGridItem::Kind::request ? QStringLiteral("agenda-grid-request")
                                                                            : QStringLiteral("agenda-grid-block"));
        }
        // Boxes this day does not need wait hidden and nameless for a busier one.
        for (qsizetype i = items.size(); i < boxes.size(); ++i) {
            boxes.at(i)->hide();
            boxes.at(i)->setObjectName(QString());
        }
        QList<QWidget *> &ends = _nightEndsByColumn[c];
        for (int i = 0; i < day.continuing.size(); ++i) {
            const AgendaSession &session = day.continuing.at(i);
            if (i == ends.size()) {
                ends.append(new NightEnd(this));
                ends.last()->setObjectName(QStringLiteral("agenda-grid-night-end"));
            }
            static_cast<NightEnd *>(ends.at(i))->present(session, [vm, session] {
                core::spawn(vm->openSession(session, true), "AgendaViewModel.openSession");
            });
            ends.at(i)->setProperty("date", date);
        }
        for (qsizetype i = day.continuing.size(); i < ends.size(); ++i)
            ends.at(i)->hide();
        _nightEndCounts.append(int(day.continuing.size()));
        column->setProperty("items", QVariant::fromValue(items.size()));
        _itemsByColumn.append(items);
        column->show();
    }
    if (!_nowLine)
        _nowLine = new NowLine(this);
    updateGeometry();
    setFixedHeight(gridHeight());
    place();
}

QWidget *AgendaTimeGrid::nowLine() const
{
    return _nowLine && !_nowLine->isHidden() ? _nowLine.data() : nullptr;
}

void AgendaTimeGrid::place()
{
    const int count = int(_columns.size());
    if (count == 0)
        return;
    const double columnWidth = double(width() - kGutter) / count;
    const int bodyTop = this->bodyTop();
    for (int i = 0; i < count; ++i) {
        const int x0 = kGutter + int(std::floor(i * columnWidth));
        const int x1 = kGutter + int(std::floor((i + 1) * columnWidth));
        _headers.at(i)->setGeometry(x0, 0, x1 - x0, kHeaderHeight);
        QWidget *column = _columns.at(i);
        column->setGeometry(x0, bodyTop, x1 - x0, _hourCount * kHourHeight);
        const QList<AgendaGridItem> &items = _itemsByColumn.at(i);
        const QList<QWidget *> &boxes = _boxesByColumn.at(i);
        for (int j = 0; j < items.size(); ++j) {
            const QRectF r = placement(items, j, column->width(), _firstHour, _hourCount);
            boxes.at(j)->setGeometry(r.toRect());
            boxes.at(j)->show();
        }
        const QList<QWidget *> &ends = _nightEndsByColumn.at(i);
        for (int j = 0; j < _nightEndCounts.value(i); ++j) {
            ends.at(j)->setGeometry(x0 + 4, kHeaderHeight + kNightEndGap + j * (NightEnd::kHeight + kNightEndGap),
                                    x1 - x0 - 8, NightEnd::kHeight);
            ends.at(j)->show();
        }
    }
    if (_nowLine) {
        bool shown = false;
        if (_viewModel) {
            const QDate today = _viewModel->today();
            const int now = _viewModel->currentMinutes();
            for (int i = 0; i < count; ++i) {
                if (_days.value(i) != today)
                    continue;
                if (now < _firstHour * 60 || now >= (_firstHour + _hourCount) * 60)
                    break;
                const QRect column = _columns.at(i)->geometry();
                const int top = bodyTop + int(std::round(yOf(now, _firstHour))) - 1;
                _nowLine->setGeometry(column.x() - 5, top - 4, column.width() + 5, 10);
                shown = true;
            }
        }
        _nowLine->setVisible(shown);
        _nowLine->raise();
    }
    _frame->setGeometry(rect());
    _frame->raise();
}

void AgendaTimeGrid::resizeEvent(QResizeEvent *)
{
    place();
}

QString AgendaTimeGrid::paintedText() const
{
    QStringList labels;
    for (int i = 0; i < _hourCount; ++i)
        labels.append(formatClock((_firstHour + i) * 60));
    return labels.join(QStringLiteral(", "));
}

void AgendaTimeGrid::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    QPainter painter(this);
    painter.fillRect(rect(), palette.surface);
    painter.fillRect(QRect(0, kHeaderHeight - 1, width(), 1), palette.border);
    const AppTextStyle label = AppTextStyles::caption().withWeight(700);
    const int bodyTop = this->bodyTop();
    if (_nightBand > 0) {
        // The band of the night before's ends: the page's tint under the
        // header, the days' left rules through it, so it reads as apart
        // from the hours.
        painter.fillRect(QRect(kGutter, kHeaderHeight, width() - kGutter, _nightBand), palette.background);
        for (QWidget *column : _columns)
            painter.fillRect(QRect(column->x(), kHeaderHeight, 1, _nightBand), palette.surfaceMuted);
        painter.fillRect(QRect(0, kHeaderHeight + _nightBand - 1, width(), 1), palette.border);
    }
    // The hour labels are measured when the hours change, not on each paint.
    if (_hourLabelsFirst != _firstHour || _hourLabels.size() != _hourCount) {
        _hourLabelsFirst = _firstHour;
        _hourLabels.clear();
        for (int i = 0; i < _hourCount; ++i) {
            const QString text = formatClock((_firstHour + i) * 60);
            _hourLabels.append({text, TextLine::advance(text, label)});
        }
    }
    for (int i = 0; i < _hourLabels.size(); ++i) {
        const auto &[text, w] = _hourLabels.at(i);
        TextLine::paintLine(painter, QPointF(kGutter - 10 - w, bodyTop + i * kHourHeight - 8), text, label,
                            palette.textMuted);
    }
}

AgendaTimeGridScroller::AgendaTimeGridScroller(AgendaViewModel *viewModel, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("agenda-time-grid-scroller"));
    _scroll = new QScrollArea(this);
    // Its arrow keys move the days sideways when they do not fit.
    _scroll->setAccessibleName(QStringLiteral("Días y horarios de la agenda"));
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _scroll->setWidgetResizable(true);
    _scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    _grid = new AgendaTimeGrid(viewModel);
    _scroll->setWidget(_grid);
    _scroll->viewport()->setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    fit();
}

void AgendaTimeGridScroller::sync()
{
    _grid->sync();
    fit();
}

void AgendaTimeGridScroller::fit()
{
    const bool sideways = width() < _grid->minimumGridWidth();
    const int h = _grid->gridHeight() + (sideways ? _scroll->horizontalScrollBar()->sizeHint().height() : 0);
    if (minimumHeight() != h || maximumHeight() != h)
        setFixedHeight(h);
    _grid->setMinimumWidth(_grid->minimumGridWidth());
    _scroll->setGeometry(0, 0, width(), h);
}

QSize AgendaTimeGridScroller::sizeHint() const
{
    return QSize(_grid->minimumGridWidth(), height());
}

QSize AgendaTimeGridScroller::minimumSizeHint() const
{
    return QSize(100, height());
}

void AgendaTimeGridScroller::resizeEvent(QResizeEvent *)
{
    fit();
}

#include "moc_agenda_time_grid.cpp"
