#include "ui/views/patient_side/intake_schedule/intake_schedule_view.h"
#include "text/whole_brackets.h"

#include "core/async.h"
#include "core/focus_keeper.h"
#include "core/instant.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/patient_side/intake_schedule/intake_schedule_desktop.h"
#include "ui/views/patient_side/intake_schedule/intake_schedule_view_model.h"
#include "ui/widgets/agenda/booking_zone_notice.h"
#include "ui/widgets/agenda/month_calendar.h"
#include "ui/widgets/agenda/time_slot_card.h"
#include "ui/widgets/common/app_avatar.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_screen.h"
#include "ui/widgets/common/app_skeleton.h"
#include "ui/widgets/common/load_failed_notice.h"
#include "ui/widgets/common/app_top_bar.h"
#include "ui/widgets/common/desktop_field_grid.h"
#include "ui/widgets/common/layout_host.h"
#include "ui/widgets/common/section_header.h"
#include "ui/widgets/common/select_chip.h"
#include "ui/widgets/common/sticky_bottom_bar.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/common/failure_line.h"
#include "ui/widgets/common/wrap_row.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QTimer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Day cells keep a finger's size on a wide compact window, so the day's
// times stay in sight below the month.
constexpr int kMaxDayCell = 48;

// The compact page: top bar, title, chips, the calendar and the day's slots,
// and the request bar at the bottom.
class IntakeScheduleCompact : public QWidget
{
public:
    explicit IntakeScheduleCompact(IntakeScheduleViewModel *vm) : _vm(vm)
    {
        setObjectName(QStringLiteral("intake-schedule-compact"));
        _step = new TextLine(QString(), AppTextStyles::overline(), PaletteRole::textMuted);
        _step->setUpperCase(true);
        _step->setObjectName(QStringLiteral("intake-schedule-step"));
        auto *top = new AppTopBar(AppTopBar::Params{.onLeading = [vm] { vm->goBack(); },
                                                    .leadingIcon = AppIcon(LucideIcons::chevronLeft),
                                                    .leadingLabel = QStringLiteral("Volver"),
                                                    .trailing = _step});
        auto *title = new TextLine(QStringLiteral("Elige tu horario"), AppTextStyles::displayMd());
        title->setHeading(true);

        _avatar = new AppAvatar(AppAvatar::Params{.initials = QString(), .size = 28});
        // Chips that show the request's values; none of them is ever chosen.
        _therapistChip = new SelectChip(SelectChip::Params{.leading = _avatar, .choosable = false});
        _therapistChip->setObjectName(QStringLiteral("intake-schedule-therapist"));
        _modalityChip = new SelectChip(SelectChip::Params{.onTap = [vm] { vm->changeModality(); }, .choosable = false});
        _modalityChip->setObjectName(QStringLiteral("intake-schedule-modality"));
        auto *duration = new SelectChip(SelectChip::Params{.label = vm->durationLabel(), .choosable = false});
        auto *chips = new WrapRow(WrapRow::Params{.items = {_therapistChip, _modalityChip, duration}, .spacing = 8, .runSpacing = 8});
        _top = top;
        _chips = chips;

        _choice = new QWidget;
        _choiceColumn = new QVBoxLayout(_choice);
        _choiceColumn->setContentsMargins(0, 0, 0, 0);
        _choiceColumn->setSpacing(16);
        _calendar = new MonthCalendar(MonthCalendar::Params{.month = vm->month(), .maxCellSide = kMaxDayCell});
        _calendar->setObjectName(QStringLiteral("intake-schedule-calendar"));
        _calendar->setAccessibleName(QStringLiteral("Elige el día"));
        _choiceColumn->addWidget(_calendar);
        _zone = new BookingZoneNotice(BookingZoneNotice::Params{.showSummary = false});
        _choiceColumn->addWidget(_zone);
        _header = new SectionHeader(SectionHeader::Params{});
        _choiceColumn->addWidget(_header);
        _skeleton = new AppSkeleton(AppSkeleton::Params{.child = _choice});

        _gridHolder = new QWidget;
        _gridLayout = new QVBoxLayout(_gridHolder);
        _gridLayout->setContentsMargins(0, 0, 0, 0);
        _choiceColumn->addWidget(_gridHolder);

        // The request bar.
        auto *caption = new TextLine(QStringLiteral("Tu solicitud"), AppTextStyles::overline(), PaletteRole::textMuted);
        caption->setUpperCase(true);
        _summary = new TextLine(QString(), AppTextStyles::titleSm());
        _summary->setObjectName(QStringLiteral("intake-schedule-summary"));
        // One line each, so the bar keeps its height whatever is chosen.
        _summary->setMaxLines(1);
        _summary->setElide(true);
        _withWhom = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::textMuted);
        _withWhom->setMaxLines(1);
        _withWhom->setElide(true);
        // The therapist's and the patient's time, shown once a time is
        // chosen; on a narrow window each may take two lines, never cut.
        for (TextLine **line : {&_therapistTime, &_localTime})
            *line = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::textMuted);
        _therapistTime->setObjectName(QStringLiteral("intake-schedule-therapist-time"));
        _localTime->setObjectName(QStringLiteral("intake-schedule-local-time"));
        auto *texts = new QWidget;
        auto *textsColumn = new QVBoxLayout(texts);
        textsColumn->setContentsMargins(0, 0, 0, 0);
        textsColumn->setSpacing(2);
        textsColumn->addWidget(caption);
        textsColumn->addWidget(_summary);
        textsColumn->addWidget(_withWhom);
        // The two times of another zone follow what is asked for, under
        // "con …".
        auto *zoneTimes = new QWidget;
        zoneTimes->setObjectName(QStringLiteral("intake-schedule-zone-lines"));
        auto *zoneColumn = new QVBoxLayout(zoneTimes);
        zoneColumn->setContentsMargins(0, 2, 0, 0);
        zoneColumn->setSpacing(2);
        zoneColumn->addWidget(_therapistTime);
        zoneColumn->addWidget(_localTime);
        _zoneTimes = zoneTimes;
        textsColumn->addWidget(zoneTimes);

        _submit = new AppButton(AppButton::Params{.label = QStringLiteral("Pedir turno")});
        _submit->setObjectName(QStringLiteral("intake-schedule-submit"));
        // Its own width always: the texts beside it give way, not the button.
        _submit->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        auto *row = new QWidget;
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(12);
        rowLayout->addWidget(texts, 1);
        // The button keeps to the foot of the texts: the bar grows upwards
        // from the window's edge when the two times come in, and the button
        // stays under the pointer.
        rowLayout->addWidget(_submit, 0, Qt::AlignBottom);
        _error = new FailureLine(IntakeScheduleViewModel::unconfirmedText(), AppTextStyles::meta());
        _error->setObjectName(QStringLiteral("intake-schedule-error"));
        _note = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::textMuted);
        auto *bar = new StickyBottomBar(StickyBottomBar::Params{.children = {row, _error, _note}});
        _bar = bar;

        // Nothing read (the therapist, the free days): the failure with
        // "Reintentar" in place of the chips and the calendar.
        auto *failure = new LoadFailedNotice(vm, {.name = QStringLiteral("intake-schedule-load-error"),
                                                  .message = QStringLiteral("No se pudieron cargar los horarios.")});
        failure->withhold(chips);
        failure->withhold(_skeleton);
        auto *screen = new AppScreen(
            AppScreen::Params{.children = {top, title, chips, failure, _skeleton}, .bottomBar = bar});
        _screen = screen;
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(screen);
        screen->scrollArea()->viewport()->installEventFilter(this);
        connect(vm, &IntakeScheduleViewModel::changed, this, [this] { refresh(); });
        refresh();
    }

protected:
    // The request bar grows from the window's bottom edge when a time is
    // chosen (the two times of another zone come in), and the page above it
    // gets shorter: the chosen card that showed whole keeps showing whole
    // above the bar, the page scrolling by what the bar took.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize && watched == _screen->scrollArea()->viewport()) {
            const auto *resize = static_cast<QResizeEvent *>(event);
            if (TimeSlotCard *card = chosenCard()) {
                const QRect place(card->mapTo(_screen->scrollArea()->viewport(), QPoint(0, 0)), card->size());
                const bool wasWhole = place.top() >= 0 && place.bottom() < resize->oldSize().height();
                // The scroll range follows the viewport only after this
                // event: scroll once it has, or the page stops short.
                if (wasWhole && place.bottom() >= resize->size().height())
                    QTimer::singleShot(0, this, [this] { keepChosenCardInSight(); });
            }
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    TimeSlotCard *chosenCard() const
    {
        for (TimeSlotCard *card : std::as_const(_cards))
            if (card->params().selected && card->isVisible())
                return card;
        return nullptr;
    }

    // Scrolls the page, when the chosen card does not show whole, until it
    // does clear of the bar's shadow; a card already whole stays where it is,
    // under the pointer that chose it.
    void keepChosenCardInSight()
    {
        TimeSlotCard *card = chosenCard();
        if (!card || !isVisible())
            return;
        QWidget *viewport = _screen->scrollArea()->viewport();
        const QRect place(card->mapTo(viewport, QPoint(0, 0)), card->size());
        if (!viewport->rect().contains(place))
            _screen->scrollArea()->ensureWidgetVisible(card, 0, StickyBottomBar::shadowReach());
    }

    void refresh()
    {
        IntakeScheduleViewModel *vm = _vm;
        const bool loading = vm->busy(IntakeScheduleViewModel::slotsKey());
        const bool sending = vm->busy(IntakeScheduleViewModel::submitKey());
        _step->setText(QStringLiteral("Paso ") + QString::number(vm->currentStep()) + QStringLiteral(" de ")
                       + QString::number(vm->totalSteps()));
        _avatar->setParams(AppAvatar::Params{.initials = vm->therapistInitials(), .size = 28});
        _therapistChip->setParams(SelectChip::Params{
            .label = vm->therapistName(),
            .onTap = vm->showIntakeProgress() ? std::function<void()>([vm] { vm->changeTherapist(); }) : std::function<void()>(),
            .leading = _avatar,
            .choosable = false});
        _modalityChip->setParams(
            SelectChip::Params{.label = vm->modality(), .onTap = [vm] { vm->changeModality(); }, .choosable = false});

        MonthCalendar::Params calendar;
        calendar.month = vm->month();
        calendar.enabledDays = vm->freeDays();
        calendar.selectedDay = vm->selectedDay();
        calendar.onSelect = [vm](int day) { vm->selectDay(day); };
        if (vm->isCurrentMonth())
            calendar.todayDay = vm->today();
        // The arrows move between months as on the desktop.
        if (vm->canShowPreviousMonth())
            calendar.onPrevious = [vm] { vm->showPreviousMonth(); };
        calendar.onNext = [vm] { vm->showNextMonth(); };
        calendar.maxCellSide = kMaxDayCell;
        _calendar->setParams(calendar);

        _zone->setVisible(vm->deviceZoneDiffers());
        _header->setParams(SectionHeader::Params{
            .title = vm->slotsTitle(),
            .chip = StatusChip::Params{.label = vm->durationLabel(), .tone = StatusChipTone::primary}});
        _skeleton->setLoading(loading);

        // The cards stay when only the choice among them changed, so the
        // focus stays on the card just chosen by keyboard.
        const QStringList shown = IntakeScheduleView::slotsKey(vm, loading);
        if (!loading && !shown.isEmpty() && shown == _builtSlots) {
            const QList<models::TimeSlotDto> offered = vm->daySlots();
            for (qsizetype i = 0; i < _cards.size() && i < offered.size(); ++i) {
                TimeSlotCard::Params params = _cards[i]->params();
                params.selected = vm->selectedSlot() == offered[i];
                _cards[i]->setParams(params);
            }
        } else {
            _builtSlots = shown;
            buildCards(loading);
        }

        _summary->setText(vm->requestSummary().value_or(QStringLiteral("Elige un horario")));
        _withWhom->setText(QStringLiteral("con ") + vm->therapistFirstName() + QStringLiteral(" · ") + vm->modality().toLower());
        // Until a time is chosen, and without a zone difference, the lines
        // take no room at all.
        const bool zoneLines = vm->deviceZoneDiffers() && vm->selectedSlot();
        _zoneTimes->setVisible(zoneLines);
        // A time just chosen shows whole above the bar: a card half under
        // the bar is brought up when it is chosen, and one that shows whole
        // stays so while the bar grows (eventFilter).
        if (vm->selectedSlot() && vm->selectedSlot() != _sightedSlot)
            keepChosenCardInSight();
        _sightedSlot = vm->selectedSlot();
        // Each bracket wraps whole, as on the desktop.
        _therapistTime->setText(zoneLines ? ui::keepBracketsWhole(*vm->requestSummaryTherapist()) : QString());
        _localTime->setText(zoneLines ? ui::keepBracketsWhole(*vm->requestSummaryLocal()) : QString());
        _submit->setLabel(vm->ctaLabel());
        _submit->setOnPressed(vm->selectedSlot() && !sending
                                  ? std::function<void()>([vm] {
                                        core::spawn(vm->requestAppointment(), "IntakeScheduleViewModel.requestAppointment");
                                    })
                                  : std::function<void()>());
        _error->setFailure(vm->submitError());
        _note->setText(vm->therapistFirstName() + QStringLiteral(" confirma el turno. No se cobra nada ahora."));
        // The day's times are built after the request bar below them: Tab
        // still reads the page as the desktop one does, from the month to
        // the days, the times and then "Pedir turno", never from a time
        // chosen back to the top bar.
        core::FocusKeeper::orderParts({_top, _chips, _calendar, _zone, _gridHolder, _bar});
    }

    void buildCards(bool loading)
    {
        IntakeScheduleViewModel *vm = _vm;
        while (QLayoutItem *item = _gridLayout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        _cards.clear();
        QList<QWidget *> cards;
        if (loading) {
            for (const auto &[start, end] : IntakeScheduleView::placeholderSlots())
                cards << new TimeSlotCard(TimeSlotCard::Params{.start = start, .end = end});
        } else {
            for (const models::TimeSlotDto &slot : vm->daySlots()) {
                auto *card = new TimeSlotCard(TimeSlotCard::Params{
                    .start = IntakeScheduleViewModel::shownTime(slot.fromDate()),
                    .end = IntakeScheduleViewModel::shownTime(slot.toDate()),
                    .selected = vm->selectedSlot() == slot,
                    .onTap = [vm, slot] { vm->selectSlot(slot); }});
                card->setObjectName(QStringLiteral("intake-slot"));
                cards << card;
                _cards << card;
            }
        }
        if (!cards.isEmpty()) {
            auto *grid = new DesktopFieldGrid(DesktopFieldGrid::Params{
                .children = cards, .columns = 2, .columnGap = 10, .rowGap = 10, .minWidth = 0});
            _gridLayout->addWidget(grid);
        }
    }

    IntakeScheduleViewModel *_vm;
    QWidget *_top = nullptr;
    QWidget *_chips = nullptr;
    QWidget *_bar = nullptr;
    TextLine *_step;
    AppAvatar *_avatar;
    SelectChip *_therapistChip;
    SelectChip *_modalityChip;
    QWidget *_choice;
    QVBoxLayout *_choiceColumn;
    MonthCalendar *_calendar;
    BookingZoneNotice *_zone;
    SectionHeader *_header;
    AppSkeleton *_skeleton;
    QWidget *_gridHolder;
    QVBoxLayout *_gridLayout;
    QStringList _builtSlots;
    QList<TimeSlotCard *> _cards;
    TextLine *_summary;
    TextLine *_withWhom;
    QWidget *_zoneTimes;
    AppScreen *_screen = nullptr;
    std::optional<models::TimeSlotDto> _sightedSlot;
    TextLine *_therapistTime;
    TextLine *_localTime;
    AppButton *_submit;
    FailureLine *_error;
    TextLine *_note;
};

} // namespace

IntakeScheduleView::IntakeScheduleView(IntakeScheduleViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _viewModel(viewModel ? viewModel : new IntakeScheduleViewModel)
{
    setObjectName(QStringLiteral("intake-schedule-view"));
    _viewModel->setParent(this);
    IntakeScheduleViewModel *vm = _viewModel;
    _host = new LayoutHost([vm] { return new IntakeScheduleCompact(vm); },
                           [vm] { return new IntakeScheduleDesktop(vm); }, LayoutHost::Rule::windowWidth, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_host);
}

IntakeScheduleView::~IntakeScheduleView()
{
    _viewModel->dispose();
}

QList<QPair<QString, QString>> IntakeScheduleView::placeholderSlots()
{
    return {{QStringLiteral("09:00"), QStringLiteral("09:50")},
            {QStringLiteral("11:00"), QStringLiteral("11:50")},
            {QStringLiteral("15:00"), QStringLiteral("15:50")},
            {QStringLiteral("17:00"), QStringLiteral("17:50")}};
}

QStringList IntakeScheduleView::slotsKey(const IntakeScheduleViewModel *viewModel, bool loading)
{
    if (loading)
        return {QStringLiteral("loading")};
    QStringList key;
    for (const models::TimeSlotDto &slot : viewModel->daySlots())
        key << slot.fromDate().toString(Qt::ISODate) + QLatin1Char(' ')
                   + IntakeScheduleViewModel::shownTime(slot.fromDate()) + QLatin1Char('-')
                   + IntakeScheduleViewModel::shownTime(slot.toDate());
    return key;
}

void IntakeScheduleView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_loaded)
        return;
    _loaded = true;
    core::spawn(_viewModel->load(), "IntakeScheduleViewModel.load");
}
