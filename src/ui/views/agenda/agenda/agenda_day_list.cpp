/*
 * Turns one day's sessions into a column of row widgets and keeps them current. setParams stores
 * the day, picks between the rows, the placeholder, the empty text and the failure notice, then
 * has rebuildRows ask agendaRows for the row list and make a widget for each. Widgets are replaced
 * when a text signature of the rows differs from the last one. The moment now is either a row of
 * its own or a marker laid over a session's row, and _nowLine points at whichever exists.
 * Scrolling to it is queued until the new rows have been laid out, and needs setScrollArea to have
 * been called.
 */
#include "ui/views/agenda/agenda/agenda_day_list.h"

#include "core/motion.h"
#include "time/spanish_dates.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/agenda/recurrence_pill.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/app_skeleton.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/status_chip.h"
#include "ui/widgets/common/text_line.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Shared by the time column, the gap's indent and the marker's dot. Cards start at 60 (52 plus the
// row spacing of 8), which is also where the marker's line starts, so a change here moves all of
// them together.
constexpr int kTimeColumn = 52;

// The now marker: the time in the time column, a dot and a thin line.
class NowMarker : public QWidget
{
public:
    explicit NowMarker(const QString &label, QWidget *parent = nullptr) : QWidget(parent), _label(label)
    {
        setObjectName(QStringLiteral("agenda-now-line"));
        setAccessibleName(QStringLiteral("Ahora ") + label);
        // Over a session the marker lies on top of the card, so clicks have to pass through it to
        // open the session.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedHeight(18);
        // Has to be set before the first paint: a marker that is a row of its own gets no
        // setLabelShown call, and without the property paintEvent would leave its time out.
        setProperty("labelShown", true);
    }

    static AppTextStyle labelStyle() { return AppTextStyles::caption().withWeight(700); }

    // Where the time is drawn, in the marker's coordinates.
    QRect labelRect() const
    {
        // Rounded up so the rectangle covers the whole text, since placeLabel tests it for
        // overlaps. It centres the line as paintEvent does: with a height of 18 and a line of 16
        // the top is 1.
        const AppTextStyle style = labelStyle();
        const int lineHeight = int(std::ceil(style.lineHeight()));
        return QRect(0, (height() - lineHeight) / 2, int(std::ceil(TextLine::advance(_label, style))), lineHeight);
    }

    // Across a session's row the time is left out where it would be drawn
    // over the row's own hours ("12:30" over "12:50"): the dot and the line
    // still mark the moment, and the marker still says it to a reader.
    void setLabelShown(bool shown)
    {
        // placeLabel runs after each layout request and resize, so an unchanged answer returns
        // here without another repaint.
        if (property("labelShown").toBool() == shown)
            return;
        setProperty("labelShown", shown);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QColor colour = AppPalette::current().record;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppTextStyle style = labelStyle();
        if (property("labelShown").toBool())
            TextLine::paintLine(painter, QPointF(0, (height() - style.lineHeight()) / 2), _label, style, colour);
        // With the fixed height of 18, y is 9: the dot covers x 52 to 60 and the line runs from 60
        // to the right edge, between 8.25 and 9.75.
        const double y = height() / 2.0;
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(QPointF(kTimeColumn + 4, y), 4, 4);
        painter.fillRect(QRectF(kTimeColumn + 8, y - 0.75, width() - kTimeColumn - 8, 1.5), colour);
    }

private:
    QString _label;
};

// Builds the start and end hours of a session's row. The object name matters beyond styling:
// RowWithNow::placeLabel finds the column by it. The top margin of 12 equals the card's top
// padding, which puts the start hour level with the client's name.
QWidget *timeColumn(const AgendaSession &session)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("agenda-row-times"));
    box->setFixedWidth(kTimeColumn);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(0);
    auto *start = new TextLine(session.start, AppTextStyles::body().withWeight(700), PaletteRole::text);
    start->setObjectName(QStringLiteral("agenda-row-start"));
    column->addWidget(start);
    auto *end = new TextLine(session.end, AppTextStyles::meta(), PaletteRole::textMuted);
    end->setObjectName(QStringLiteral("agenda-row-end"));
    column->addWidget(end);
    column->addStretch(1);
    return box;
}

// Picks the chip's text, icon and tone from the session's status. Only an upcoming session looks
// at isOnline as well, so a next one reads "Próxima" whether it is online or not.
StatusChip::Params statusOf(const AgendaSession &session)
{
    switch (session.status) {
    case AgendaStatus::noteReady:
        return {QStringLiteral("Nota"), AppIcon(LucideIcons::fileText), StatusChipTone::neutral};
    case AgendaStatus::reviewNote:
        return {QStringLiteral("Revisar"), AppIcon(LucideIcons::sparkles), StatusChipTone::ai};
    case AgendaStatus::next:
        return {QStringLiteral("Próxima"), AppIcon(), StatusChipTone::primary};
    case AgendaStatus::upcoming:
        if (session.isOnline)
            return {QStringLiteral("Online"), AppIcon(LucideIcons::video), StatusChipTone::neutral};
        return {QStringLiteral("Presencial"), AppIcon(), StatusChipTone::neutral};
    }
    // Reached only by a value outside the cases above. The switch has no default, so a compiler
    // can warn when a new status is left out.
    return {};
}

// A row that may carry the now line laid across it, at the elapsed part of
// what it shows.
class RowWithNow : public QWidget
{
public:
    QWidget *marker() const { return _marker; }

protected:
    // Creates the marker when the row has a progress, and leaves it null otherwise. Subclasses
    // call it from their constructor, because the marker is in no layout and gets its place from
    // the resizeEvent that follows.
    void carryNow(const AgendaRow &row, const QString &nowLabel)
    {
        if (row.progress) {
            // Kept within 0 to 1 so that the marker's centre falls inside the row whatever
            // progress comes in.
            _progress = std::clamp(*row.progress, 0.0, 1.0);
            _marker = new NowMarker(nowLabel, this);
        }
    }

    void resizeEvent(QResizeEvent *) override
    {
        if (_marker) {
            // Centres the marker on the elapsed part and keeps it whole inside the row. In a row
            // 80 high, progress 0.5 gives 40 - 9 = 31, while progress 1 gives 71, cut to 62. The
            // inner max keeps the upper bound from going below 0 in a row shorter than the marker,
            // which std::clamp does not allow.
            const int y = int(std::round(_progress * height())) - _marker->height() / 2;
            _marker->setGeometry(0, std::clamp(y, 0, std::max(0, height() - _marker->height())), width(),
                                 _marker->height());
            // The marker is a sibling of the card and the time column, so it is raised to be drawn
            // over them.
            _marker->raise();
            placeLabel();
        }
    }

    // Waits for the next turn of the event loop before testing the label, because at this point
    // the hours may still have their old positions. The row is the timer's context object, so
    // deleting the row also drops the pending call.
    bool event(QEvent *event) override
    {
        // The row's hours settle in their column after the row's own size.
        if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show)
            QTimer::singleShot(0, this, [self = QPointer<RowWithNow>(this)] {
                if (self)
                    self->placeLabel();
            });
        return QWidget::event(event);
    }

private:
    // The marker's time clear of every hour, icon or line the row's time
    // column shows.
    void placeLabel()
    {
        if (!_marker)
            return;
        // Moves the label's rectangle into the row's coordinates, the same ones the hours are
        // mapped to below.
        const QRect label = _marker->labelRect().translated(_marker->pos());
        bool clear = true;
        // Looks at visible widgets without child widgets. A container inside the column would span
        // the space around its contents and report an overlap where nothing is drawn. The marker
        // is outside these columns, so it is not tested against itself.
        for (QWidget *times : findChildren<QWidget *>(QStringLiteral("agenda-row-times")))
            for (QWidget *shown : times->findChildren<QWidget *>())
                if (shown->isVisibleTo(this) && shown->findChildren<QWidget *>().isEmpty()
                    && QRect(shown->mapTo(this, QPoint(0, 0)), shown->size()).intersects(label))
                    clear = false;
        // Where the time is drawn, for whoever checks the marker's room.
        _marker->setProperty("labelRect", _marker->labelRect());
        _marker->setLabelShown(clear);
    }

    double _progress = 0;
    // Owned by the row through Qt's parent link, and null when the row does not hold now.
    NowMarker *_marker = nullptr;
};

// A session entry: the time column beside a card with the name, modality,
// recurrence pill and status chip; a past one at 50 %; the one holding now
// carries the now line across it at its progress.
class SessionEntry : public RowWithNow
{
public:
    // Requires row.session to be set, as it is dereferenced unchecked. The widget is made without
    // a parent and gets one when rebuildRows adds it to the layout.
    SessionEntry(const AgendaRow &row, const QString &nowLabel, std::function<void()> onOpen)
    {
        const AgendaSession &session = *row.session;
        setObjectName(QStringLiteral("agenda-row"));
        setProperty("isPast", row.isPast);
        auto *line = new QHBoxLayout(this);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        line->addWidget(timeColumn(session));
        auto *texts = new QWidget;
        auto *textColumn = new QVBoxLayout(texts);
        textColumn->setContentsMargins(0, 0, 0, 0);
        textColumn->setSpacing(2);
        auto *name = new TextLine(session.clientName, AppTextStyles::bodyMd().withWeight(600), PaletteRole::text);
        name->setObjectName(QStringLiteral("agenda-row-name"));
        // One elided line, so a long name is cut and does not make the row taller.
        name->setMaxLines(1);
        name->setElide(true);
        textColumn->addWidget(name);
        auto *metaLine = new TextLine(session.modalityLabel, AppTextStyles::meta(), PaletteRole::textMuted);
        metaLine->setObjectName(QStringLiteral("agenda-row-meta"));
        textColumn->addWidget(metaLine);
        if (session.recurrenceLabel) {
            auto *pillLine = new QHBoxLayout;
            pillLine->setContentsMargins(0, 4, 0, 0);
            pillLine->addWidget(new RecurrencePill(*session.recurrenceLabel));
            pillLine->addStretch(1);
            textColumn->addLayout(pillLine);
        }
        auto *inner = new QWidget;
        auto *innerRow = new QHBoxLayout(inner);
        innerRow->setContentsMargins(0, 0, 0, 0);
        innerRow->setSpacing(10);
        // The texts take the spare width and the chip keeps its own, so the name is what gives way
        // in a narrow window.
        innerRow->addWidget(texts, 1);
        auto *chip = new StatusChip(statusOf(session));
        chip->setObjectName(QStringLiteral("agenda-row-status"));
        innerRow->addWidget(chip, 0, Qt::AlignTop);
        AppCard::Params card;
        card.child = inner;
        card.padding = QMargins(14, 12, 14, 12);
        // May be an empty function: rebuildRows passes one for a session that has no reservation
        // to open.
        card.onTap = std::move(onOpen);
        auto *cardWidget = new AppCard(card);
        cardWidget->setObjectName(QStringLiteral("agenda-row-card"));
        cardWidget->setAccessibleName(session.start + QStringLiteral(", ") + session.clientName);
        line->addWidget(cardWidget, 1);
        if (row.isPast) {
            // The effect covers the row with all its children, so hours and card fade together.
            // setGraphicsEffect hands its ownership to the row.
            auto *fade = new QGraphicsOpacityEffect(this);
            fade->setOpacity(0.5);
            setGraphicsEffect(fade);
        }
        carryNow(row, nowLabel);
    }
};

// The end, after midnight, of the night before's session, where the day
// begins: one small line beside a moon in the time column ("Hasta las 00:30
// · Ana López", under it the day and hour it began), without the card, the
// status or the hour of a session of the day. It opens that session.
class NightEndRow : public RowWithNow
{
public:
    // Also requires row.session. The date and start belong to the evening before, while the end
    // falls on the day being shown.
    NightEndRow(const AgendaRow &row, const QString &nowLabel, std::function<void()> onOpen)
    {
        const AgendaSession &session = *row.session;
        setObjectName(QStringLiteral("agenda-night-end"));
        setProperty("isPast", row.isPast);
        setProperty("continued", true);
        auto *line = new QHBoxLayout(this);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        auto *moon = new QWidget;
        // Takes the name of the hours' column so that placeLabel finds the moon and leaves out the
        // marker's time where both would overlap.
        moon->setObjectName(QStringLiteral("agenda-row-times"));
        moon->setFixedWidth(kTimeColumn);
        auto *moonColumn = new QVBoxLayout(moon);
        moonColumn->setContentsMargins(0, 8, 0, 0);
        moonColumn->addWidget(new IconGlyph(AppIcon(LucideIcons::moon), 16, ThemeColor(PaletteRole::textMuted)), 0,
                              Qt::AlignTop | Qt::AlignLeft);
        line->addWidget(moon);
        auto *texts = new QWidget;
        auto *textColumn = new QVBoxLayout(texts);
        textColumn->setContentsMargins(0, 0, 0, 0);
        textColumn->setSpacing(0);
        auto *until = new TextLine(QStringLiteral("Hasta las ") + session.end + QStringLiteral(" · ") + session.clientName,
                                   AppTextStyles::meta().withWeight(600), PaletteRole::textMuted);
        until->setObjectName(QStringLiteral("agenda-night-end-text"));
        until->setMaxLines(1);
        until->setElide(true);
        textColumn->addWidget(until);
        // Names the day the session began, not the day on screen, for example "Sesión del viernes,
        // desde las 23:30". The weekday is lowercased because it stands inside the sentence.
        textColumn->addWidget(new TextLine(QStringLiteral("Sesión del ")
                                               + spanish_dates::weekdayName(session.date.dayOfWeek()).toLower()
                                               + QStringLiteral(", desde las ") + session.start,
                                           AppTextStyles::meta(), PaletteRole::textMuted));
        AppCard::Params card;
        card.child = texts;
        card.padding = QMargins(12, 6, 12, 6);
        card.radius = 10;
        card.backgroundColor = ThemeColor(PaletteRole::background, 0.0);
        card.onTap = std::move(onOpen);
        auto *cardWidget = new AppCard(card);
        cardWidget->setObjectName(QStringLiteral("agenda-night-end-card"));
        cardWidget->setAccessibleName(nightEndSpoken(session));
        line->addWidget(cardWidget, 1);
        carryNow(row, nowLabel);
    }
};

// Shows a stretch of free time as a dashed card. The left margin of 60 stands in for the time
// column and its spacing, which lines the card up with those of the sessions. No onTap is set, so
// the row has nothing to open.
QWidget *gapRow(const QString &label)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("agenda-gap"));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(kTimeColumn + 8, 0, 0, 0);
    auto *text = new TextLine(label, AppTextStyles::meta().withWeight(600), PaletteRole::textMuted);
    text->setObjectName(QStringLiteral("agenda-gap-label"));
    AppCard::Params card;
    card.child = text;
    card.dashed = true;
    card.backgroundColor = ThemeColor(PaletteRole::background, 0.0);
    card.padding = QMargins(14, 10, 14, 10);
    line->addWidget(new AppCard(card));
    return row;
}

} // namespace

// Adding header and failed to the layout makes this widget their parent, so both must be non-null
// and the caller no longer owns them. The rows' box sits inside the skeleton, so hiding or loading
// the skeleton acts on all rows at once. Visibility is settled by the first setParams.
AgendaDayList::AgendaDayList(QWidget *header, QWidget *failed, QWidget *parent)
    : QWidget(parent), _header(header), _failed(failed)
{
    setObjectName(QStringLiteral("agenda-day-list"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(_header);
    column->addWidget(_failed);
    _rowsBox = new QWidget;
    _rowsLayout = new QVBoxLayout(_rowsBox);
    _rowsLayout->setContentsMargins(0, 0, 0, 0);
    _rowsLayout->setSpacing(10);
    AppSkeleton::Params skeleton;
    skeleton.child = _rowsBox;
    _skeleton = new AppSkeleton(skeleton);
    column->addWidget(_skeleton);
    _empty = new TextLine(QStringLiteral("No hay sesiones este día."), AppTextStyles::meta(), PaletteRole::textMuted);
    _empty->setObjectName(QStringLiteral("agenda-empty"));
    column->addWidget(_empty);
}

void AgendaDayList::setParams(Params params)
{
    _params = std::move(params);
    // A reload that failed keeps the day it had read, where it stood: the
    // bar over the page says so, the notice of a first load keeps out.
    _failed->setVisible(_params.failedAlone);
    _skeleton->setVisible(!_params.failedAlone);
    // The member is declared as a plain QWidget, and the cast holds because the constructor
    // creates an AppSkeleton.
    static_cast<AppSkeleton *>(_skeleton)->setLoading(_params.skeleton);
    // The night before's end is no session of this day: a day with nothing
    // else still says it has none, as its count does.
    _empty->setVisible(!_params.failedAlone && _params.sessions.isEmpty());
    // Runs before the scroll is scheduled, since it decides which widget _nowLine points at.
    rebuildRows();
    // Scrolls when now appears, not each time it moves. A first call with the skeleton gives no
    // now; the next, with 750 minutes, schedules a scroll; one with 751 does not, which leaves the
    // user's own scrolling alone. Showing a day without now and coming back scrolls again.
    const bool hasNow = _params.nowMinutes.has_value() && !_params.skeleton;
    if (hasNow && ((_hadSkeleton && !_params.skeleton) || !_hadNow))
        scheduleScrollToNow();
    // These two describe the previous call to the test above, so they are updated after it.
    _hadNow = hasNow;
    _hadSkeleton = _params.skeleton;
}

void AgendaDayList::rebuildRows()
{
    // While the placeholder shows there is no now, so neither a marker nor a label is made.
    const std::optional<int> now = _params.skeleton ? std::nullopt : _params.nowMinutes;
    const QList<AgendaRow> rows = agendaRows(_params.sessions, now, _params.continuing);
    const QString nowLabel = now ? formatClock(*now) : QString();
    // The label leads the signature, so each new minute on a day with now rebuilds the rows and
    // moves the marker.
    QString signature = nowLabel + QLatin1Char('|');
    for (const AgendaRow &row : rows) {
        // Progress enters with three decimals, so 0.33331 and 0.33334 count as the same place. A
        // further field that a row draws has to be joined here too, or a change in it alone would
        // leave the old widget standing.
        signature += QString::number(int(row.kind)) + row.gapLabel + (row.isPast ? QStringLiteral("p") : QString())
                     + (row.continued ? QStringLiteral("<") : QString())
                     + (row.progress ? QString::number(*row.progress, 'f', 3) : QString());
        if (row.session)
            signature += row.session->start + row.session->end + row.session->clientName
                         + QString::number(int(row.session->status)) + row.session->recurrenceLabel.value_or(QString())
                         + row.session->modalityLabel + row.session->date.toString(Qt::ISODate);
        signature += QLatin1Char(';');
    }
    // Equal signatures keep the existing widgets, and with them _nowLine and the state the widgets
    // hold.
    if (signature == _signature)
        return;
    _signature = signature;
    // The widgets are deleted at once and leave the layout by themselves. The list must be cleared
    // right after, as it still holds their old addresses.
    qDeleteAll(_rows);
    _rows.clear();
    _nowLine = nullptr;
    for (const AgendaRow &row : rows) {
        QWidget *widget = nullptr;
        switch (row.kind) {
        case AgendaRowKind::now:
            widget = new NowMarker(nowLabel);
            _nowLine = widget;
            break;
        case AgendaRowKind::gap:
            widget = gapRow(row.gapLabel);
            break;
        case AgendaRowKind::appointment: {
            // Copied because the tap handler outlives the local list of rows.
            const AgendaSession session = *row.session;
            const auto open = _params.onOpen;
            std::function<void()> tap;
            // Without a handler or a reservation, tap stays empty and the card gets no action.
            if (open && session.reservation)
                tap = [open, session] { open(session); };
            // The two classes are siblings, so one branch is cast to their base to give the
            // conditional a common type.
            RowWithNow *entry = row.continued ? static_cast<RowWithNow *>(new NightEndRow(row, nowLabel, tap))
                                              : new SessionEntry(row, nowLabel, tap);
            if (entry->marker())
                _nowLine = entry->marker();
            widget = entry;
            break;
        }
        }
        _rowsLayout->addWidget(widget);
        _rows.append(widget);
    }
}

// Queues one scroll for the next turn of the event loop, when the fresh rows have positions.
// Further requests before then join the pending one.
void AgendaDayList::scheduleScrollToNow()
{
    if (_scrollPending)
        return;
    _scrollPending = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before scrolling, so that a request made from here on can queue again.
        _scrollPending = false;
        scrollToNow();
    });
}

void AgendaDayList::scrollToNow()
{
    // Nothing to do without a scroll area or a now line, or while the rows are hidden by a failure
    // that stands alone.
    if (!_scroll || !_nowLine || !_nowLine->isVisibleTo(this))
        return;
    QWidget *content = _scroll->widget();
    if (!content)
        return;
    const int y = _nowLine->mapTo(content, QPoint(0, 0)).y();
    QScrollBar *bar = _scroll->verticalScrollBar();
    const int target = std::clamp(y - int(_scroll->viewport()->height() * 0.35), bar->minimum(), bar->maximum());
    // Stored before any movement, so it is the destination and not where the bar stands during the
    // animation.
    _lastScrollTarget = target;
    const int duration = core::Motion::duration(350);
    // A duration of zero or less means no animation, so the bar jumps straight to its target.
    if (duration <= 0) {
        bar->setValue(target);
        return;
    }
    // No start value is set, so the animation begins at the bar's current position. It belongs to
    // the bar and deletes itself when it stops.
    auto *animation = new QPropertyAnimation(bar, "value", bar);
    animation->setDuration(duration);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setEndValue(target);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

#include "moc_agenda_day_list.cpp"
