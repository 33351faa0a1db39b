/*
 * Puts together the compact agenda page: a header with a week strip or a month calendar, banners
 * and the day's title, then the session list, inside a screen with a floating button and the
 * bottom navigation. The constructor builds the widgets, and sync() fills them from the view model
 * on each change signal; in week mode it hands over to syncWeek(), which replaces the day buttons
 * only for a different week. User actions call the view model, mostly as spawned tasks, and their
 * effect comes back through the same signal.
 */
#include "ui/views/agenda/agenda/agenda_compact.h"
#include "text/spanish_count.h"

#include "core/async.h"
#include "core/focus_keeper.h"
#include "core/motion.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/agenda/agenda/agenda_day_list.h"
#include "ui/views/agenda/agenda/agenda_view_model.h"
#include "ui/widgets/agenda/app_month_calendar.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_screen.h"
#include "ui/widgets/common/load_failed_notice.h"
#include "ui/widgets/common/notice_banner.h"
#include "ui/widgets/common/part_failure.h"
#include "ui/widgets/common/section_header.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/shell/app_bottom_nav.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Starts on Monday to match QDate::dayOfWeek() minus one: Sunday is 7 there and index 6 here.
const QStringList kWeekdays = {QStringLiteral("Lun"), QStringLiteral("Mar"), QStringLiteral("Mié"),
                               QStringLiteral("Jue"), QStringLiteral("Vie"), QStringLiteral("Sáb"),
                               QStringLiteral("Dom")};
// Indexed by QDate::month() minus one, so March, month 3, is at index 2.
const QStringList kMonths = {QStringLiteral("Ene"), QStringLiteral("Feb"), QStringLiteral("Mar"),
                             QStringLiteral("Abr"), QStringLiteral("May"), QStringLiteral("Jun"),
                             QStringLiteral("Jul"), QStringLiteral("Ago"), QStringLiteral("Sep"),
                             QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dic")};
// Shared by the day buttons, the row that holds them and the scroll area around it; the three have
// to agree or the days are cut off.
constexpr int kDayHeight = 78;

// A rounded pill with an icon and a label: outlined, or filled with primary.
class Pill : public TapSurface
{
public:
    // The label is painted and not held by a child widget, so it is also set as the accessible
    // name; otherwise a screen reader would find no text here.
    Pill(AppIcon icon, const QString &label, bool filled, std::function<void()> onTap)
        : TapSurface(WithoutAction::inert), _icon(icon), _label(label), _filled(filled)
    {
        setAccessibleName(label);
        setAction(std::move(onTap));
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        // Left margin 12, icon 16, gap 6, text, right margin 14. The first three add up to 34, the
        // x at which paintEvent() starts the text, so both places change together. A label 50.3
        // wide gives 98.3, rounded up to 99 so that the text is not cut.
        return QSize(int(std::ceil(12 + 16 + 6 + TextLine::advance(_label, AppTextStyles::label()) + 14)), 34);
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &palette = AppPalette::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // Half a pixel of inset puts the one-pixel outline on pixel centres and keeps it inside
        // the widget. At the hinted height of 34 the box is 33 high and the corner radius 16.5,
        // which makes the ends half circles.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        shape.addRoundedRect(box, box.height() / 2, box.height() / 2);
        const QColor ink = _filled ? palette.onPrimary : palette.text;
        if (_filled) {
            painter.fillPath(shape, palette.primary);
        } else {
            painter.fillPath(shape, palette.surface);
            painter.setPen(QPen(palette.border, 1));
            painter.drawPath(shape);
        }
        // Painted over the background but under the icon and the label, so hover and press tint
        // the pill without dulling its text. The focus ring comes last, on top of everything.
        paintStateLayer(painter, shape, ink);
        _icon.paint(painter, QRectF(12, (height() - 16) / 2.0, 16, 16), 16, ink);
        TextLine::paintLine(painter, QPointF(34, (height() - AppTextStyles::label().lineHeight()) / 2), _label,
                            AppTextStyles::label(), ink);
        paintFocusRing(painter, shape);
    }

private:
    AppIcon _icon;
    QString _label;
    bool _filled;
};

// One day of the week strip.
class WeekDayButton : public TapSurface
{
public:
    // The date is fixed for the button's life; another week gets new buttons, not new dates.
    WeekDayButton(QDate date, std::function<void()> onTap) : TapSurface(WithoutAction::inert), _date(date)
    {
        setObjectName(QStringLiteral("agenda-week-day"));
        // Lets code outside this file read the date, since the class itself is not visible there.
        setProperty("date", date);
        setFixedSize(AgendaCompact::kDayWidth, kDayHeight);
        setAccessibleName(kWeekdays.at(date.dayOfWeek() - 1) + QLatin1Char(' ') + QString::number(date.day()));
        setAction(std::move(onTap));
    }

    void setState(bool selected, bool today, bool hasSessions)
    {
        // sync() runs on each notification, so unchanged days return here without a repaint. The
        // fields start as false, which is also how a plain day without sessions looks, so such a
        // day needs no first update.
        if (selected == _selected && today == _today && hasSessions == _has)
            return;
        _selected = selected;
        _today = today;
        _has = hasSessions;
        setAccessibleChecked(selected);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &palette = AppPalette::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The inset of 0.75 below is half of 1.5, the thickest outline, so today's border stays
        // inside the widget. A selected day is only filled and never uses the width.
        const double border = _selected ? 0 : (_today ? 1.5 : 1);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 16, 16);
        if (_selected) {
            painter.fillPath(shape, palette.primary);
        } else {
            painter.fillPath(shape, palette.surface);
            painter.setPen(QPen(_today ? palette.primary : palette.border, border));
            painter.drawPath(shape);
        }
        paintStateLayer(painter, shape, _selected ? palette.onPrimary : palette.text);
        QColor weekdayColour = _selected ? palette.onPrimary : palette.textMuted;
        // The weekday is the quiet line of the button; on the primary fill it is dimmed by opacity
        // because the muted text colour is meant for the plain surface.
        if (_selected)
            weekdayColour.setAlphaF(0.8);
        // Centres a line horizontally by its measured width; y is the top of the line. The three
        // lines start at 8, 24 and 48, and the dot's centre lies at 78 - 8 = 70, below them.
        const auto centred = [&](const QString &text, const AppTextStyle &style, double y, const QColor &colour) {
            const double w = TextLine::advance(text, style);
            TextLine::paintLine(painter, QPointF((width() - w) / 2, y), text, style, colour);
        };
        centred(kWeekdays.at(_date.dayOfWeek() - 1), AppTextStyles::caption(), 8, weekdayColour);
        centred(QString::number(_date.day()), AppTextStyles::title().withWeight(700), 24,
                _selected ? palette.onPrimary : palette.text);
        // Today shows "Hoy" in place of the month. Being selected wins over being today in the
        // colour, since primary text would vanish on the primary fill.
        centred(_today ? QStringLiteral("Hoy") : kMonths.at(_date.month() - 1), AppTextStyles::caption(), 48,
                _selected ? palette.onPrimary : _today ? palette.primary : palette.textMuted);
        if (_has) {
            // Without this the dot would also be outlined with whatever pen the painter last had.
            painter.setPen(Qt::NoPen);
            painter.setBrush(_selected ? palette.onPrimary : palette.primary);
            painter.drawEllipse(QPointF(width() / 2.0, height() - 8), 2.5, 2.5);
        }
        paintFocusRing(painter, shape);
    }

private:
    QDate _date;
    bool _selected = false;
    bool _today = false;
    bool _has = false;
};

// The calendar that comes in when the mode changes fades in over 280 ms.
void fadeIn(QWidget *widget)
{
    const int duration = core::Motion::duration(280);
    // With motion turned off the widget gets no effect at all and is simply there.
    if (duration <= 0)
        return;
    auto *effect = new QGraphicsOpacityEffect(widget);
    // Set before the animation starts, so that the widget is not painted once at full opacity
    // first.
    effect->setOpacity(0);
    widget->setGraphicsEffect(effect);
    auto *animation = new QPropertyAnimation(effect, "opacity", widget);
    animation->setDuration(duration);
    animation->setEasingCurve(QEasingCurve::InOutCubic);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    // Removes and deletes the effect when the fade is over. Left in place, it would keep sending
    // each repaint of the calendar through an offscreen image.
    QObject::connect(animation, &QPropertyAnimation::finished, widget, [widget] { widget->setGraphicsEffect(nullptr); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

AgendaCompact::AgendaCompact(AgendaViewModel *viewModel, QWidget *parent) : QWidget(parent), _viewModel(viewModel)
{
    setObjectName(QStringLiteral("agenda-compact"));
    // The handlers below capture this plain pointer, so the view model has to live as long as they
    // can be called.
    AgendaViewModel *vm = viewModel;
    // Built first because the day list takes the header in its constructor. The header is thus
    // handed to the list and not added to the screen separately.
    QWidget *header = buildHeader();
    _dayList = new AgendaDayList(header, new LoadFailedNotice(vm, {.name = QStringLiteral("agenda-load-failed"),
                                                                   .message = QStringLiteral(
                                                                       "No se pudo cargar la agenda.")}));

    AppButton::Params fab;
    fab.label = QStringLiteral("Agendar");
    fab.icon = AppIcon(LucideIcons::calendarPlus);
    fab.onPressed = [vm] { core::spawn(vm->openManualReservation(), "AgendaViewModel.openManualReservation"); };
    auto *fabButton = new AppButton(fab);
    fabButton->setObjectName(QStringLiteral("agenda-manual-fab"));
    fabButton->setToolTip(QStringLiteral("Agendar"));

    AppBottomNav::Params nav;
    nav.onTap = [vm](AppTab tab) { core::spawn(vm->onTabSelected(tab), "AgendaViewModel.onTabSelected"); };
    AppScreen::Params screen;
    screen.children = {_dayList};
    screen.topPadding = 24;
    screen.floatingButton = fabButton;
    screen.bottomNavigation = new AppBottomNav(nav);
    // Returned and not spawned like the other actions, so the screen gets hold of the refresh
    // itself.
    screen.onRefresh = [vm] { return vm->refresh(); };
    _screen = new AppScreen(screen);
    // Only possible now: the scroll area belongs to the screen, and the screen needs the list as
    // its child first.
    _dayList->setScrollArea(_screen->scrollArea());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_screen);
    connect(vm, &core::BaseViewModel::changed, this, &AgendaCompact::sync);
    // Fills the page for the first time. It comes after everything else because sync() reaches
    // into the widgets made here and in buildHeader().
    sync();
}

// Creates the header without a parent and stores the parts that sync() updates. The week strip and
// the month calendar are both built here; sync() decides which one shows, so changing the mode
// creates neither anew.
QWidget *AgendaCompact::buildHeader()
{
    AgendaViewModel *vm = _viewModel;
    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("agenda-header"));
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    _monthLabel = new TextLine(QString(), AppTextStyles::overline(), PaletteRole::textMuted);
    _monthLabel->setObjectName(QStringLiteral("agenda-month-label"));
    _monthLabel->setUpperCase(true);
    _monthLabel->setMaxLines(1);
    _monthLabel->setElide(true);
    titles->addWidget(_monthLabel);
    auto *title = new TextLine(QStringLiteral("Agenda"), AppTextStyles::displayMd(), PaletteRole::text);
    title->setHeading(true);
    titles->addWidget(title);
    _monthPill = new Pill(AppIcon(LucideIcons::calendarDays), QStringLiteral("Ver Mes"), false,
                          [vm] { core::spawn(vm->showMonthView(), "AgendaViewModel.showMonthView"); });
    _monthPill->setObjectName(QStringLiteral("agenda-month-mode"));
    titles->addSpacing(6);
    titles->addWidget(_monthPill, 0, Qt::AlignLeft);
    top->addLayout(titles, 1);
    auto *hours = new Pill(AppIcon(LucideIcons::clock), QStringLiteral("Mis horarios"), true,
                           [vm] { core::spawn(vm->openAvailability(), "AgendaViewModel.openAvailability"); });
    hours->setObjectName(QStringLiteral("agenda-hours"));
    top->addWidget(hours, 0, Qt::AlignTop);
    column->addLayout(top);

    // Holds both calendars in one column without spacing. A hidden widget takes no room in a
    // layout, so the visible one stands alone.
    auto *modes = new QWidget;
    auto *modesColumn = new QVBoxLayout(modes);
    modesColumn->setContentsMargins(0, 0, 0, 0);
    modesColumn->setSpacing(0);
    _weekScroll = new QScrollArea;
    _weekScroll->setObjectName(QStringLiteral("agenda-week-strip"));
    // Tab goes to the days, not to the strip that holds them.
    _weekScroll->setFocusPolicy(Qt::NoFocus);
    _weekScroll->setFrameShape(QFrame::NoFrame);
    _weekScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _weekScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _weekScroll->setFixedHeight(kDayHeight);
    _weekScroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    _weekRow = new QWidget;
    _weekRow->setAutoFillBackground(false);
    // The scroll area does not resize its widget by default, so the row keeps the fixed size that
    // syncWeek() gives it and can be wider than the viewport. That size has to be set by hand
    // because the buttons are placed with move() and no layout.
    _weekScroll->setWidget(_weekRow);
    _weekScroll->viewport()->setAutoFillBackground(false);
    modesColumn->addWidget(_weekScroll);
    _weekMode = _weekScroll;

    auto *monthBox = new QWidget;
    auto *monthColumn = new QVBoxLayout(monthBox);
    monthColumn->setContentsMargins(0, 0, 0, 0);
    monthColumn->setSpacing(4);
    AppMonthCalendar::Params month;
    // Just enough to construct the calendar; the selection, availability and handlers arrive with
    // sync() when the month mode is shown.
    month.month = vm->visibleMonth();
    month.today = vm->today();
    _month = new AppMonthCalendar(month);
    monthColumn->addWidget(_month);
    // An empty place under the calendar that sync() fills when the availability could not be read,
    // so the message appears beside what it concerns.
    _availabilitySlot = partFailureSlot(QStringLiteral("agenda-availability-unread"));
    monthColumn->addWidget(_availabilitySlot);
    AppButton::Params back;
    back.label = QStringLiteral("Volver a la semana");
    back.icon = AppIcon(LucideIcons::calendarRange);
    back.variant = AppButtonVariant::text;
    back.onPressed = [vm] { core::spawn(vm->showWeekView(), "AgendaViewModel.showWeekView"); };
    auto *backButton = new AppButton(back);
    backButton->setObjectName(QStringLiteral("agenda-week-mode"));
    monthColumn->addWidget(backButton, 0, Qt::AlignLeft);
    // Pressed, either one hands the focus to the other, which takes its place.
    core::FocusKeeper::pairSwitch(_monthPill, backButton);
    modesColumn->addWidget(monthBox);
    _monthMode = monthBox;
    column->addWidget(modes);

    NoticeBanner::Params fresh;
    fresh.message = QStringLiteral("Hay turnos nuevos. Tocá para actualizar.");
    fresh.icon = AppIcon(LucideIcons::bellRing);
    fresh.tone = NoticeBannerTone::warn;
    fresh.onTap = [vm] { core::spawn(vm->applyNewReservationsBanner(), "AgendaViewModel.applyNewReservationsBanner"); };
    _newBanner = new NoticeBanner(fresh);
    _newBanner->setObjectName(QStringLiteral("agenda-new-banner"));
    column->addWidget(_newBanner);
    // Has no message yet; sync() sets the text and shows the banner only while requests are
    // pending.
    NoticeBanner::Params requests;
    requests.icon = AppIcon(LucideIcons::bellRing);
    requests.tone = NoticeBannerTone::warn;
    requests.onTap = [vm] { core::spawn(vm->openRequests(), "AgendaViewModel.openRequests"); };
    _requestsBanner = new NoticeBanner(requests);
    _requestsBanner->setObjectName(QStringLiteral("agenda-requests-banner"));
    column->addWidget(_requestsBanner);

    _section = new SectionHeader(SectionHeader::Params{});
    _section->setObjectName(QStringLiteral("agenda-day-header"));
    column->addWidget(_section);
    return header;
}

// Brings the whole page in line with the view model. It runs on each change signal, whatever
// changed, so the costlier parts guard themselves against needless work.
void AgendaCompact::sync()
{
    if (!_viewModel)
        return;
    AgendaViewModel *vm = _viewModel;
    _monthLabel->setText(vm->monthLabel());
    const bool month = vm->calendarMode() == AgendaCalendarMode::month;
    _monthPill->setVisible(!month);
    _weekMode->setVisible(!month);
    _monthMode->setVisible(month);
    // Empty on the first run, so opening the page does not fade. Later only a real change of mode
    // does: from week to month the month box fades in, while a notification within the same mode
    // leaves both alone.
    if (_shownMonth && *_shownMonth != month)
        fadeIn(month ? _monthMode : _weekMode);
    _shownMonth = month;
    if (month) {
        // Built from scratch each time, so each setting the calendar needs has to be listed here.
        // While the month shows, the week strip is left as it was; syncWeek() catches up when the
        // week returns.
        AppMonthCalendar::Params params;
        params.month = vm->visibleMonth();
        params.selected = vm->selectedDate();
        params.today = vm->today();
        params.availability = [vm](QDate date) { return vm->availabilityOf(date); };
        params.onSelect = [vm](QDate date) { vm->selectDate(date); };
        params.onPrevious = [vm] { core::spawn(vm->showPreviousMonth(), "AgendaViewModel.showPreviousMonth"); };
        params.onNext = [vm] { core::spawn(vm->showNextMonth(), "AgendaViewModel.showNextMonth"); };
        params.canGoPrevious = vm->canGoPreviousMonth();
        params.canGoNext = vm->canGoNextMonth();
        params.showLegend = true;
        params.hasPartialBlock = [vm](QDate date) { return vm->hasPartialBlock(date); };
        _month->setParams(params);
    } else {
        syncWeek();
    }
    // Only the month calendar shows what the availability decides.
    const bool unread = month && (vm->availabilityUnread() || vm->monthAvailabilityUnread());
    // Called on every run, with an empty text when nothing failed or the week is shown, so that an
    // earlier message does not stay behind.
    showPartFailure(
        _availabilitySlot, unread ? AgendaViewModel::availabilityUnreadText() : QString(),
        [vm] { core::spawn(vm->retryAvailability(), "AgendaViewModel.retryAvailability"); },
        vm->retryingAvailability(), QStringLiteral("agenda-availability-unread"), false);
    _newBanner->setVisible(vm->showNewReservationsBanner());
    // Starts from the banner's current parameters to keep its icon, tone and tap handler; only the
    // message changes.
    NoticeBanner::Params requests = _requestsBanner->params();
    requests.message = vm->pendingRequestsLabel();
    _requestsBanner->setParams(requests);
    _requestsBanner->setVisible(vm->pendingRequestCount() > 0);
    // Starts empty on purpose: when the count is left out below, the one from an earlier day
    // disappears as well.
    SectionHeader::Params section;
    section.title = vm->dayTitle();
    // A day that never loaded has no count to tell.
    if (!vm->failureStandsAlone())
        section.trailingText = spanish_count::sesiones(vm->sessionCount());
    _section->setParams(section);

    AgendaDayList::Params list;
    list.sessions = vm->visibleSessions();
    list.continuing = vm->visibleContinuing();
    list.nowMinutes = vm->nowMinutes();
    list.skeleton = vm->showSkeleton();
    list.failedAlone = vm->failureStandsAlone();
    list.onOpen = [vm](const AgendaSession &session) {
        core::spawn(vm->openSession(session, false), "AgendaViewModel.openSession");
    };
    _dayList->setParams(list);
}

// Updates the week strip in three steps: new buttons if the week is a different one, then the
// state of each button, then a scroll if the selection moved. The remembered count, first date and
// selection are what the next call compares against.
void AgendaCompact::syncWeek()
{
    AgendaViewModel *vm = _viewModel;
    const QList<AgendaDay> days = vm->week();
    const QDate first = days.isEmpty() ? QDate() : days.first().date;
    // First date and count together stand for the week. While they stay the same the buttons are
    // kept, so choosing another day of the same week does not cost them their focus or hover
    // state.
    if (days.size() != _weekCount || first != _weekFirst) {
        qDeleteAll(_weekButtons);
        // The pointers are dead after qDeleteAll(), so the list has to be emptied before the new
        // buttons go in.
        _weekButtons.clear();
        for (int i = 0; i < days.size(); ++i) {
            const QDate date = days.at(i).date;
            // Captures the date and not the index, so the tap means this day whatever week()
            // returns by then.
            auto *button = new WeekDayButton(date, [vm, date] { vm->selectDate(date); });
            button->setParent(_weekRow);
            button->move(i * kDayPitch, 0);
            // A child added to a parent that is already visible stays hidden until it is shown
            // explicitly.
            button->show();
            _weekButtons.append(button);
        }
        // Each day takes one pitch, but no gap follows the last: seven days need seven pitches
        // less one gap. With no days the result would be negative, which max() turns into zero.
        _weekRow->setFixedSize(std::max(0, int(days.size()) * kDayPitch - (kDayPitch - kDayWidth)), kDayHeight);
    }
    const QDate today = vm->today();
    // The cast holds because this method alone fills the list, with WeekDayButton objects.
    // Indexing by day works since a change in the count has just led to a rebuild above.
    for (int i = 0; i < days.size(); ++i)
        static_cast<WeekDayButton *>(_weekButtons.at(i))
            ->setState(days.at(i).date == vm->selectedDate(), days.at(i).date == today, days.at(i).hasSessions);
    // Has to be computed before the remembered values are overwritten below; afterwards it would
    // always be false.
    const bool moved = vm->selectedDate() != _weekSelected || days.size() != _weekCount;
    _weekCount = int(days.size());
    _weekFirst = first;
    _weekSelected = vm->selectedDate();
    // Scrolls only when the selection or the number of days changed, so other notifications do not
    // undo the user's own scrolling. The call waits for the next turn of the event loop, when the
    // layout can have given the scroll bar its new range, and is dropped if the page is destroyed
    // first.
    if (moved)
        QTimer::singleShot(0, this, [this] { scrollWeekToSelection(); });
}

// Moves the strip so that the selected day stands at its left edge, as far as the range allows. It
// runs later than syncWeek(), so it checks the view model and looks up the selection again instead
// of relying on values from then.
void AgendaCompact::scrollWeekToSelection()
{
    if (!_viewModel || _weekButtons.isEmpty())
        return;
    const QList<AgendaDay> days = _viewModel->week();
    int index = -1;
    for (int i = 0; i < days.size(); ++i)
        if (days.at(i).date == _viewModel->selectedDate())
            index = i;
    // The selected day may lie outside the week shown; the strip then stays where it is.
    if (index < 0)
        return;
    QScrollBar *bar = _weekScroll->horizontalScrollBar();
    // The last days cannot reach the left edge. If the pitch were 60 and the maximum 140, index 1
    // would give 60, while index 5 would give 300 and stop at 140.
    const int target = std::clamp(index * kDayPitch, 0, bar->maximum());
    _weekTarget = target;
    const int duration = core::Motion::duration(220);
    // Without motion the strip jumps to the target directly.
    if (duration <= 0) {
        bar->setValue(target);
        return;
    }
    auto *animation = new QPropertyAnimation(bar, "value", bar);
    animation->setDuration(duration);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    // No start value is set, so the animation begins at the bar's current position, wherever the
    // user left it.
    animation->setEndValue(target);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

#include "moc_agenda_compact.cpp"
