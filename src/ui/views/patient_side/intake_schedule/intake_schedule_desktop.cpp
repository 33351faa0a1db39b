/*
 * Shows the wide layout on which a patient picks a day and a time and asks for the appointment.
 * The constructor creates the lasting widgets once, then connects the view model's changed signal
 * to refresh(), which copies the current state into them. Taps go the other way, into the view
 * model, and their effect comes back through the next refresh(). The time options are the
 * exception to building once: refresh() empties their column and calls buildSlotOptions() when
 * _builtSlots no longer fits the day. ThreeCards measures and places the cards with cardRects(),
 * which depends on nothing but its arguments.
 */
#include "ui/views/patient_side/intake_schedule/intake_schedule_desktop.h"
#include "text/whole_brackets.h"

#include "ui/views/patient_side/intake_schedule/intake_calendar_card.h"

#include "core/async.h"
#include "core/focus_keeper.h"
#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/views/patient_side/intake_schedule/intake_schedule_view.h"
#include "ui/views/patient_side/intake_schedule/intake_schedule_view_model.h"
#include "ui/widgets/agenda/booking_zone_notice.h"
#include "ui/widgets/common/app_avatar.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/app_skeleton.h"
#include "ui/widgets/common/load_failed_notice.h"
#include "ui/widgets/common/responsive_box.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/patient_side/client_card_title.h"
#include "ui/widgets/patient_side/client_desktop_eyebrow.h"
#include "ui/widgets/patient_side/client_desktop_page.h"
#include "ui/widgets/patient_side/client_desktop_title.h"
#include "ui/widgets/patient_side/client_person_row.h"
#include "ui/widgets/patient_side/patient_desktop_brand_bar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// One slot of the day: a round mark (a thick ring when chosen), the start in
// large type, "a " and the end below it, and "Seleccionado" or "Disponible".
class SlotOption final : public TapSurface
{
public:
    // An empty onTap is allowed: the base is told to stay inert without an action, which the
    // loading placeholders rely on. setSelected() runs after both times are stored because it
    // builds the accessible name from them.
    SlotOption(QString start, QString end, bool selected, std::function<void()> onTap)
        : TapSurface(WithoutAction::inert), _start(std::move(start)), _end(std::move(end))
    {
        setObjectName(QStringLiteral("intake-slot-option"));
        setAction(std::move(onTap));
        setAccessibleRole(QAccessible::RadioButton);
        setSelected(selected);
        setFixedHeight(64);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // Keeps the painted mark, the checked state and the spoken name in step, so a choice can move
    // without building the option again. A free slot from 09:00 to 09:50 is read out as "09:00 a
    // 09:50, disponible".
    void setSelected(bool selected)
    {
        _selected = selected;
        setAccessibleChecked(selected);
        setAccessibleName(_start + QStringLiteral(" a ") + _end + QStringLiteral(", ")
                          + (selected ? QStringLiteral("seleccionado") : QStringLiteral("disponible")));
        update();
    }

    QSize sizeHint() const override { return {220, 64}; }
    QSize minimumSizeHint() const override { return {180, 64}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppPalette &palette = AppPalette::current();
        // Half a pixel inside the widget, so that a pen 1 wide, which is drawn centred on its
        // path, fills one row of pixels at the edge and is not cut in half by it.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(box, 12, 12);
        painter.setPen(QPen(_selected ? palette.primary : palette.border, _selected ? 1.5 : 1));
        painter.setBrush(_selected ? palette.primarySoft : palette.surface);
        painter.drawPath(shape);
        paintStateLayer(painter, shape, palette.text);
        const QPointF centre(26, height() / 2.0);
        // The brush still holds the card's fill; left in place, it would paint a disc over the
        // state layer inside the mark.
        painter.setBrush(Qt::NoBrush);
        // The stroke is centred on the radius of 8. With a pen of 5 the ring runs from 5.5 to 10.5
        // and leaves a hole in the middle; with 1.5 it is a thin circle from 7.25 to 8.75. The
        // ring's right edge is at most 26 + 10.5 = 36.5, clear of the text at 48.
        painter.setPen(QPen(_selected ? palette.primary : palette.borderStrong, _selected ? 5 : 1.5));
        painter.drawEllipse(centre, 8, 8);
        const AppTextStyle big = AppTextStyles::display(20, 24);
        const AppTextStyle small = AppDesktopText::meta();
        TextLine::paintLine(painter, QPointF(48, 10), _start, big, palette.text);
        TextLine::paintLine(painter, QPointF(48, 10 + big.lineHeight()), QStringLiteral("a ") + _end, small,
                            palette.textMuted);
        const QString state = _selected ? QStringLiteral("Seleccionado") : QStringLiteral("Disponible");
        const AppTextStyle stateStyle = AppDesktopText::metaStrong();
        // Right-aligned by measuring the word first, since "Seleccionado" and "Disponible" differ
        // in width: the text ends 16 before the right edge in both states.
        TextLine::paintLine(painter,
                            QPointF(width() - 16 - TextLine::advance(state, stateStyle),
                                    (height() - stateStyle.lineHeight()) / 2.0),
                            state, stateStyle, _selected ? palette.primary : palette.textMuted);
        paintFocusRing(painter, shape);
    }

private:
    QString _start;
    QString _end;
    bool _selected = false;
};

// The three cards by width.
class ThreeCards final : public ResponsiveBox
{
public:
    ThreeCards(QWidget *calendar, QWidget *dayCard, QWidget *summary) : _cards{calendar, dayCard, summary}
    {
        for (QWidget *card : {calendar, dayCard, summary})
            card->setParent(this);
    }

protected:
    // Serves both to measure and to place: the height is worked out the same way in both cases,
    // and the cards move only when apply is true.
    int arrange(int width, bool apply) const override
    {
        // Heights are asked at the widths the cards get.
        const QList<QRect> probe = IntakeScheduleDesktop::cardRects(width, 0, 0, 0);
        // The widths from cardRects() depend on the total width alone, so the probe made with zero
        // heights already has the final ones. This second call adds the heights measured at those
        // widths.
        const QList<QRect> rects = IntakeScheduleDesktop::cardRects(width, heightOf(_cards[0], probe[0].width()),
                                                                    heightOf(_cards[1], probe[1].width()),
                                                                    heightOf(_cards[2], probe[2].width()));
        int bottom = 0;
        for (int i = 0; i < 3; ++i) {
            if (apply)
                place(_cards[i], rects[i]);
            // QRect::bottom() is top + height - 1, hence the + 1. In a row with heights 400, 300
            // and 350 the result is 400; with the third card below the other two it is 400 + 20 +
            // 350 = 770.
            bottom = qMax(bottom, rects[i].bottom() + 1);
        }
        return bottom;
    }
    // At 1056 cardRects() gives a row of 372, 332 and 312 with two gaps of 20.
    int preferredWidth() const override { return 1056; }

private:
    QPointer<QWidget> _cards[3];
};

// Stacks the children from top to bottom in list order. The layout makes them children of the
// returned box, which has no parent yet, so the caller has to put it into a layout or a card.
QWidget *column(QList<QWidget *> children, int spacing)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget *child : children)
        layout->addWidget(child);
    return box;
}

} // namespace

// Heights pass through unchanged and only move what lies below them: cards side by side are
// aligned at the top and not stretched to match. The widths and the gaps add up to the full width
// in each of the three arrangements.
QList<QRect> IntakeScheduleDesktop::cardRects(int width, int calendarHeight, int slotsHeight, int summaryHeight)
{
    if (width >= kRowFrom) {
        // The width above 960 is shared in thirds, and the last card takes what the division
        // leaves over. At 960 the cards are 340, 300 and 280; at 961 extra is still 0 and the
        // third becomes 281.
        const int extra = (width - kRowFrom) / 3;
        const int w0 = 340 + extra;
        const int w1 = 300 + extra;
        const int w2 = width - w0 - w1 - 2 * kGap;
        return {QRect(0, 0, w0, calendarHeight), QRect(w0 + kGap, 0, w1, slotsHeight),
                QRect(w0 + w1 + 2 * kGap, 0, w2, summaryHeight)};
    }
    if (width >= kPairFrom) {
        const int available = width - kGap;
        // Splits the pair 34 to 30. At 660 there are 640 to share, giving 340 and 300. Multiplying
        // before dividing matters: 34 / 64 on its own would be 0 in integers. The second card is
        // the remainder, so no pixel is lost to rounding.
        const int w0 = available * 34 / 64;
        const int w1 = available - w0;
        // The summary goes below the taller of the two cards, so neither can run into it.
        const int rowHeight = qMax(calendarHeight, slotsHeight);
        return {QRect(0, 0, w0, calendarHeight), QRect(w0 + kGap, 0, w1, slotsHeight),
                QRect(0, rowHeight + kGap, width, summaryHeight)};
    }
    // Each card starts after the heights and gaps above it: with heights 400 and 300 the second is
    // at 420 and the third at 740.
    return {QRect(0, 0, width, calendarHeight), QRect(0, calendarHeight + kGap, width, slotsHeight),
            QRect(0, calendarHeight + slotsHeight + 2 * kGap, width, summaryHeight)};
}

// Texts that depend on the view model start empty and are filled by the refresh() at the end,
// which touches nearly all the fields and so must come after they have been created. The view
// model is used here but not owned, and has to be alive whenever a handler runs.
IntakeScheduleDesktop::IntakeScheduleDesktop(IntakeScheduleViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _vm(viewModel)
{
    setObjectName(QStringLiteral("intake-schedule-desktop"));
    IntakeScheduleViewModel *vm = viewModel;
    auto *bar = new PatientDesktopBrandBar([vm] { vm->goBack(); });
    _bar = bar;

    auto *title = new ClientDesktopTitle(QStringLiteral("Elige tu horario"), QString(), 32);
    _subtitle = new TextLine(QString(), AppDesktopText::body(), PaletteRole::textMuted);
    _subtitle->setObjectName(QStringLiteral("intake-schedule-step"));
    auto *titleBlock = column({title, _subtitle}, 6);
    _zone = new BookingZoneNotice(BookingZoneNotice::Params{.showSummary = false});

    // Calendar card.
    _calendar = new IntakeCalendarCard;
    auto *calendarCard = new AppCard(AppCard::Params{.child = _calendar, .padding = QMargins(20, 20, 20, 20)});
    calendarCard->setObjectName(QStringLiteral("intake-schedule-calendar-card"));
    calendarCard->setAccessibleName(QStringLiteral("Elige el día"));

    // Slots card.
    _dayTitle = new ClientCardTitle(QString());
    _sessions = new TextLine(QString(), AppDesktopText::meta(), PaletteRole::textMuted);
    auto *slotsHeader = new QWidget;
    auto *slotsHeaderRow = new QHBoxLayout(slotsHeader);
    slotsHeaderRow->setContentsMargins(0, 0, 0, 0);
    slotsHeaderRow->addWidget(_dayTitle, 1);
    slotsHeaderRow->addWidget(_sessions, 0, Qt::AlignVCenter);
    // This holder stays for the life of the page while the options inside it come and go, so it
    // can stand for the times in the Tab order set by refresh().
    auto *slotsList = new QWidget;
    _slotsList = slotsList;
    _slotsColumn = new QVBoxLayout(slotsList);
    _slotsColumn->setContentsMargins(0, 0, 0, 0);
    _slotsColumn->setSpacing(10);
    auto *slotsCard = new AppCard(AppCard::Params{.child = column({slotsHeader, slotsList}, 16),
                                                  .padding = QMargins(20, 20, 20, 20)});
    slotsCard->setObjectName(QStringLiteral("intake-schedule-slots-card"));

    // Summary card.
    _therapist = new ClientPersonRow(ClientPersonRow::Params{.avatarSize = 48});
    auto *divider = new QWidget;
    divider->setFixedHeight(1);
    divider->setAttribute(Qt::WA_StyledBackground);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(AppPalette::current().border.name()));
    _summary = new TextLine(QString(), AppDesktopText::title());
    _summary->setObjectName(QStringLiteral("intake-schedule-summary"));
    _withWhom = new TextLine(QString(), AppDesktopText::meta(), PaletteRole::textMuted);
    _zoneLines = new TextLine(QString(), AppDesktopText::meta(), PaletteRole::textMuted);
    _zoneLines->setObjectName(QStringLiteral("intake-schedule-zone-times"));
    _submit = new AppButton(AppButton::Params{.label = QStringLiteral("Pedir turno"), .fullWidth = true});
    _submit->setObjectName(QStringLiteral("intake-schedule-submit"));
    _error = new TextLine(QString(), AppDesktopText::meta(), PaletteRole::danger);
    _error->setObjectName(QStringLiteral("intake-schedule-error"));
    _note = new TextLine(QString(), AppDesktopText::meta(), PaletteRole::textMuted);
    auto *summaryCard = new AppCard(AppCard::Params{
        .child = column({_therapist, divider, new ClientDesktopEyebrow(QStringLiteral("Tu solicitud")), _summary, _withWhom,
                         _zoneLines, _submit, _error, _note},
                        12),
        .padding = QMargins(20, 20, 20, 20)});
    summaryCard->setObjectName(QStringLiteral("intake-schedule-summary-card"));

    // ThreeCards becomes the parent of the three cards and gives them their geometry; no Qt layout
    // manages them.
    auto *cards = new ThreeCards(calendarCard, slotsCard, summaryCard);
    // Nothing read (the therapist, the free days): the failure with
    // "Reintentar" in place of the three cards.
    auto *failure = new LoadFailedNotice(vm, {.name = QStringLiteral("intake-schedule-load-error"),
                                              .message = QStringLiteral("No se pudieron cargar los horarios."),
                                              .desktop = true});
    failure->withhold(cards);
    auto *page = new ClientDesktopPage(
        ClientDesktopPage::Params{.header = bar, .children = {titleBlock, _zone, failure, cards}});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
    // With this as the context object, Qt drops the connection when the page is destroyed, so
    // refresh() cannot be called on a page that is gone.
    connect(vm, &IntakeScheduleViewModel::changed, this, [this] { refresh(); });
    refresh();
}

// Only appends to the column, so the caller must have emptied it first. It adds either the
// placeholders under a skeleton, one line of text for a day without times, or one option per slot
// in the order of daySlots(), which refresh() later relies on to match options by position.
void IntakeScheduleDesktop::buildSlotOptions(bool loading)
{
    IntakeScheduleViewModel *vm = _vm;
    if (loading) {
        auto *placeholders = new QWidget;
        auto *placeholderColumn = new QVBoxLayout(placeholders);
        placeholderColumn->setContentsMargins(0, 0, 0, 0);
        placeholderColumn->setSpacing(10);
        for (const auto &[start, end] : IntakeScheduleView::placeholderSlots()) {
            // Inert stand-ins while the day loads, not options to choose.
            auto *placeholder = new SlotOption(start, end, false, {});
            placeholder->setObjectName(QStringLiteral("intake-slot-placeholder"));
            placeholderColumn->addWidget(placeholder);
        }
        _slotsColumn->addWidget(new AppSkeleton(AppSkeleton::Params{.loading = true, .child = placeholders}));
    } else if (vm->daySlots().isEmpty() && !vm->pageLoadFailed()) {
        // Reached only when the page did load. After a failed load with no slots the last branch
        // runs instead and its loop adds nothing, so the page does not claim that the day is full.
        auto *none = new TextLine(QStringLiteral("No hay horarios disponibles este día."), AppDesktopText::body(),
                                  PaletteRole::textMuted);
        none->setObjectName(QStringLiteral("intake-schedule-no-slots"));
        _slotsColumn->addWidget(none);
    } else {
        // The tap handler captures its slot by value, so it stays usable after the list being
        // looped over is gone.
        for (const models::TimeSlotDto &slot : vm->daySlots())
            _slotsColumn->addWidget(new SlotOption(IntakeScheduleViewModel::shownTime(slot.fromDate()),
                                                   IntakeScheduleViewModel::shownTime(slot.toDate()),
                                                   vm->selectedSlot() == slot, [vm, slot] { vm->selectSlot(slot); }));
    }
}

// Can run any number of times: it reads the state afresh and sets each part from it, so no caller
// has to say what changed.
void IntakeScheduleDesktop::refresh()
{
    IntakeScheduleViewModel *vm = _vm;
    const bool loading = vm->busy(IntakeScheduleViewModel::slotsKey());
    const bool sending = vm->busy(IntakeScheduleViewModel::submitKey());
    _subtitle->setVisible(vm->showIntakeProgress());
    _subtitle->setText(QStringLiteral("Paso 4 de 4"));
    _zone->setVisible(vm->deviceZoneDiffers());

    IntakeCalendarCard::Params calendar;
    calendar.month = vm->month();
    calendar.title = vm->monthTitle();
    calendar.freeDays = vm->freeDays();
    calendar.selectedDay = vm->selectedDay();
    calendar.onSelect = [vm](int day) { vm->selectDay(day); };
    // Left at its default in other months, so that no day there is marked as today.
    if (vm->isCurrentMonth())
        calendar.todayDay = vm->today();
    calendar.canShowPrevious = vm->canShowPreviousMonth();
    calendar.onPrevious = [vm] { vm->showPreviousMonth(); };
    calendar.onNext = [vm] { vm->showNextMonth(); };
    _calendar->setParams(calendar);

    _dayTitle->setText(vm->selectedDayTitle());
    _sessions->setText(QStringLiteral("Sesiones de ") + vm->durationLabel());
    // The options stay when only the choice among them changed, so the focus
    // stays on the option just chosen by keyboard.
    const QStringList shown = IntakeScheduleView::slotsKey(vm, loading);
    // An empty key never counts as unchanged. _builtSlots starts out empty, so the first refresh
    // would otherwise skip building, and a day without times has the same empty key as a failed
    // load although they show different things. Moving the choice from 09:00 to 11:00 leaves the
    // key equal and only updates the marks.
    if (!loading && !shown.isEmpty() && shown == _builtSlots) {
        // Equal keys mean the same times in the same order, so option i belongs to slot i.
        const QList<models::TimeSlotDto> offered = vm->daySlots();
        for (int i = 0; i < _slotsColumn->count() && i < offered.size(); ++i)
            if (auto *option = dynamic_cast<SlotOption *>(_slotsColumn->itemAt(i)->widget()))
                option->setSelected(vm->selectedSlot() == offered[i]);
    } else {
        _builtSlots = shown;
        // takeAt() hands over the layout item without deleting it or its widget, so both are
        // deleted here. It returns null once the column is empty, which ends the loop.
        while (QLayoutItem *item = _slotsColumn->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        buildSlotOptions(loading);
    }

    _therapist->avatar()->setParams(AppAvatar::Params{.initials = vm->therapistInitials(), .size = 48});
    _therapist->name()->setText(vm->therapistName());
    _therapist->subtitle()->setText(vm->modality() + QStringLiteral(" · ") + vm->durationLabel());
    _summary->setText(vm->requestSummary().value_or(QStringLiteral("Elige un horario")));
    _withWhom->setText(QStringLiteral("con ") + vm->therapistFirstName() + QStringLiteral(" · ") + vm->modality().toLower());
    // In another zone the two times keep their room before a time is chosen,
    // held by the day's first time, so choosing one does not push the button
    // down from under the pointer. While a day loads the room stays as it was.
    const bool zoneDiffers = vm->deviceZoneDiffers();
    const std::optional<models::TimeSlotDto> chosen = vm->selectedSlot();
    // sizePolicy() returns a copy, so the changed policy has to be set back. With differing zones
    // and no choice the line is hidden but keeps its room; in the same zone it is hidden and takes
    // none.
    QSizePolicy zonePolicy = _zoneLines->sizePolicy();
    zonePolicy.setRetainSizeWhenHidden(zoneDiffers);
    _zoneLines->setSizePolicy(zonePolicy);
    _zoneLines->setVisible(zoneDiffers && chosen);
    // The chosen time if there is one, else the day's first, else nothing. With nothing to measure
    // the old text is left alone, and its height with it.
    const std::optional<models::TimeSlotDto> measured =
        chosen ? chosen : (vm->daySlots().isEmpty() ? std::nullopt : std::optional(vm->daySlots().first()));
    if (zoneDiffers && measured)
        _zoneLines->setText(ui::keepBracketsWhole(IntakeScheduleViewModel::therapistTimeOf(*measured) + QLatin1Char('\n')
                                              + IntakeScheduleViewModel::localTimeOf(*measured)));
    _submit->setLabel(vm->ctaLabel());
    // Without a chosen time, or while a request is being sent, the button gets an empty action, so
    // a second press cannot start another request.
    _submit->setOnPressed(vm->selectedSlot() && !sending
                              ? std::function<void()>([vm] {
                                    // The outcome is not handled here: refresh() reads it from the
                                    // view model, through the busy state and submitError().
                                    core::spawn(vm->requestAppointment(), "IntakeScheduleViewModel.requestAppointment");
                                })
                              : std::function<void()>());
    _error->setVisible(vm->submitError().has_value());
    _error->setText(vm->submitError().value_or(QString()));
    _note->setText(vm->therapistFirstName() + QStringLiteral(" confirma el turno. No se cobra nada ahora."));
    // The days and times are built after the button below them: Tab still
    // goes from the month to the days, the times and then "Pedir turno".
    core::FocusKeeper::orderParts({_bar, _zone, _calendar, _slotsList, _submit});
}
