#include "ui/views/availability/bloqueos/bloqueos_view.h"

#include "core/async.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/availability/bloqueos/bloqueos_view_model.h"
#include "ui/widgets/agenda/app_month_calendar.h"
#include "ui/widgets/availability/app_time_field.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/app_screen.h"
#include "ui/widgets/common/app_skeleton.h"
#include "ui/widgets/common/app_top_bar.h"
#include "ui/widgets/common/desktop_columns.h"
#include "ui/widgets/common/desktop_page.h"
#include "ui/widgets/common/desktop_page_header.h"
#include "ui/widgets/common/desktop_text_field.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/layout_host.h"
#include "ui/widgets/common/load_failed_notice.h"
#include "ui/widgets/common/model_state_layout.h"
#include "ui/widgets/common/reload_key.h"
#include "ui/widgets/common/segmented_tabs.h"
#include "ui/widgets/common/sticky_bottom_bar.h"
#include "ui/widgets/common/text_line.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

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

void replaceChildren(QWidget *slot, QList<QWidget *> children)
{
    QLayout *layout = slot->layout();
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (QWidget *child : children)
        layout->addWidget(child);
}

AppMonthCalendar::Params calendarParams(BloqueosViewModel *vm)
{
    return AppMonthCalendar::Params{.month = vm->visibleMonth(),
                                    .today = vm->today(),
                                    .availability = [](QDate) { return professional_calendar::DayAvailability::available; },
                                    .onSelect = [vm](QDate date) { vm->selectDay(date); },
                                    .onPrevious = [vm] { vm->previousMonth(); },
                                    .onNext = [vm] { vm->nextMonth(); },
                                    .canGoPrevious = true,
                                    .canGoNext = true,
                                    .range = vm->range()};
}

// The month, made once for each layout and given the model's state on each
// change: the day the keyboard is on stays the same control, so the focus
// stays on it when a day or a range is chosen and across the month's turns.
AppMonthCalendar *calendar(BloqueosViewModel *vm)
{
    auto *month = new AppMonthCalendar(calendarParams(vm));
    month->setObjectName(QStringLiteral("bloqueos-calendar"));
    return month;
}

// The save, whether or not the coming appointments could be read: a block cancels none of them.
QList<QWidget *> saveButton(BloqueosViewModel *vm, bool small)
{
    auto *save = new AppButton(AppButton::Params{
        .label = QStringLiteral("Guardar bloqueo"),
        .onPressed = vm->canSave() ? std::function<void()>([vm] { core::spawn(vm->save(), "BloqueosViewModel.save"); })
                                   : std::function<void()>(),
        .size = small ? AppButtonSize::small : AppButtonSize::regular,
        .fullWidth = !small});
    save->setObjectName(QStringLiteral("bloqueos-save"));
    // What it saves depends on nothing the page reads (the failed-load checks read this).
    save->setProperty("needsNothingRead", true);
    return {save};
}

// The failure of the coming appointments' load, with "Reintentar"; while
// none was ever read it says what the block does not know.
LoadFailedNotice *loadFailure(BloqueosViewModel *vm, bool desktop)
{
    return new LoadFailedNotice(vm, {.name = QStringLiteral("bloqueos-load-error"),
                                     .message = vm->loaded() ? QStringLiteral("No se pudieron cargar tus turnos.")
                                                : QStringLiteral("No se pudieron revisar tus turnos en estas fechas. "
                                                                 "Podés guardar el bloqueo igual."),
                                     .desktop = desktop});
}

// The details of both layouts, in a card, then the appointments note.
QWidget *details(BloqueosViewModel *vm, QWidget *reasonField, bool desktop)
{
    auto *label = new TextLine(vm->rangeLabel(), AppTextStyles::title());
    label->setObjectName(QStringLiteral("bloqueos-range"));
    auto *segments = new SegmentedTabs(SegmentedTabs::Params{
        .labels = {QStringLiteral("Día completo"), QStringLiteral("Parcial")},
        .selectedIndex = vm->fullDay() ? 0 : 1,
        .onChanged = [vm](int index) { vm->setScope(index == 0); },
        .keys = {QStringLiteral("bloqueos-full-day"), QStringLiteral("bloqueos-partial")}});
    segments->setObjectName(QStringLiteral("bloqueos-scope"));
    QList<QWidget *> parts{label, segments};
    if (!vm->fullDay()) {
        auto *from = new AppTimeField(AppTimeField::Params{.label = QStringLiteral("Desde"),
                                                           .value = vm->fromMinutes(),
                                                           .onChanged = [vm](int v) { vm->setFromMinutes(v); }});
        from->setObjectName(QStringLiteral("bloqueos-from"));
        auto *to = new AppTimeField(AppTimeField::Params{.label = QStringLiteral("Hasta"),
                                                         .value = vm->toMinutes(),
                                                         .onChanged = [vm](int v) { vm->setToMinutes(v); },
                                                         .error = vm->timeError()});
        to->setObjectName(QStringLiteral("bloqueos-to"));
        parts << from << to;
    }
    parts << new TextLine(QStringLiteral("Motivo (opcional)"), AppTextStyles::titleSm()) << reasonField;
    QList<QWidget *> below{new AppCard(AppCard::Params{.child = column(parts, 14)})};

    // The coming appointments that could not be read: on the desktop the
    // failure goes where their count goes (the compact page shows it in its
    // bottom bar, in sight); a failed reload keeps the count that was read.
    if (desktop && vm->pageLoadFailed())
        below << loadFailure(vm, true);
    if (!vm->failureStandsAlone() && (!vm->loaded() || vm->appointmentsInRangeCount() > 0)) {
        const int count = vm->loaded() ? vm->appointmentsInRangeCount() : 2;
        auto *note = new TextLine(QString(), AppTextStyles::body(), PaletteRole::text);
        note->setRuns({TextLine::Run{QStringLiteral("Tenés "), AppTextStyles::body(), PaletteRole::text},
                       TextLine::Run{count == 1 ? QStringLiteral("1 turno") : QStringLiteral("%1 turnos").arg(count),
                                     AppTextStyles::body().withWeight(700), PaletteRole::text},
                       TextLine::Run{QStringLiteral(" en estas fechas. Siguen agendados hasta que los canceles."),
                                     AppTextStyles::body(), PaletteRole::text}});
        note->setObjectName(QStringLiteral("bloqueos-warning"));
        // The warning sign is the icon font's, drawn like every other icon
        // (a text glyph comes from whatever font has it, in its colours).
        auto *warning = new QWidget;
        auto *warningRow = new QHBoxLayout(warning);
        warningRow->setContentsMargins(0, 0, 0, 0);
        warningRow->setSpacing(10);
        warningRow->addWidget(new IconGlyph(AppIcon(LucideIcons::alertTriangle), 18, ThemeColor(PaletteRole::warning)), 0,
                              Qt::AlignTop);
        warningRow->addWidget(note, 1);
        auto *box = new AppCard(AppCard::Params{.child = warning,
                                                .backgroundColor = ThemeColor(PaletteRole::warningSoft),
                                                .borderColor = ThemeColor(PaletteRole::warningSoft)});
        below << new AppSkeleton(AppSkeleton::Params{.loading = !vm->loaded(), .child = box});
    }
    return column(below, 12);
}

// The reason field keeps its text and focus across rebuilds, so it is made once.
DesktopTextField *reasonField(BloqueosViewModel *vm)
{
    auto *field = new DesktopTextField(DesktopTextField::Params{
        .initialValue = vm->reason(),
        .onChanged = [vm](const QString &text) { vm->setReason(text); },
        .semanticLabel = QStringLiteral("Motivo (opcional)")});
    field->setObjectName(QStringLiteral("bloqueos-reason"));
    return field;
}

class BloqueosCompact : public QWidget, public ModelStateLayout
{
public:
    explicit BloqueosCompact(BloqueosViewModel *vm) : _vm(vm)
    {
        setObjectName(QStringLiteral("bloqueos-compact"));
        auto *topBar = new AppTopBar(AppTopBar::Params{.onLeading = [vm] { vm->close(); },
                                                       .leadingIcon = AppIcon(LucideIcons::chevronLeft),
                                                       .leadingLabel = QStringLiteral("Volver"),
                                                       .showLeadingLabel = true});
        auto *title = new TextLine(QStringLiteral("Nuevo bloqueo"), AppTextStyles::displayMd());
        title->setHeading(true);
        _header = column({topBar, title}, 8);
        _reason = reasonField(vm);
        _reason->setParent(this);
        _calendar = calendar(vm);
        _saveSlot = column({}, 12);
        _screen = new AppScreen(
            AppScreen::Params{.bottomBar = new StickyBottomBar(StickyBottomBar::Params{.children = {_saveSlot}})});
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(_screen);
        QObject::connect(vm, &BloqueosViewModel::changed, this, [this] { refresh(); });
        refresh();
    }

    void showModelState() override { _reason->setText(_vm->reason()); }

private:
    void refresh()
    {
        _reason->setParent(this); // kept out of the rebuilt details
        // The bottom bar is always in sight: a failure of the first read
        // goes there, above the save. A reload that failed shows its bar at
        // the foot of the page's scrolling area instead, above the bottom
        // bar and clear of «Guardar bloqueo».
        const bool reloadFailed = _vm->reloadFailed();
        QList<QWidget *> bar;
        if (_vm->pageLoadFailed() && !reloadFailed)
            bar << loadFailure(_vm, false);
        replaceChildren(_saveSlot, bar + saveButton(_vm, false));
        AppScreen::Params params = _screen->params();
        _calendar->setParams(calendarParams(_vm));
        params.children = {_header, _calendar, details(_vm, _reason, false)};
        if (reloadFailed)
            params.children << loadFailure(_vm, false);
        _screen->setParams(std::move(params));
        _reason->show();
    }

    BloqueosViewModel *_vm;
    AppScreen *_screen;
    QWidget *_header;
    QWidget *_saveSlot;
    AppMonthCalendar *_calendar;
    DesktopTextField *_reason;
};

class BloqueosDesktop : public QWidget, public ModelStateLayout
{
public:
    explicit BloqueosDesktop(BloqueosViewModel *vm) : _vm(vm)
    {
        setObjectName(QStringLiteral("bloqueos-desktop"));
        _saveSlot = column({}, 0);
        auto *header = new DesktopPageHeader(DesktopPageHeader::Params{
            .title = QStringLiteral("Nuevo bloqueo"),
            .breadcrumbs = {DesktopBreadcrumb{QStringLiteral("Días libres"), [vm] { vm->close(); }},
                            DesktopBreadcrumb{QStringLiteral("Nuevo bloqueo"), {}}},
            .actions = {_saveSlot}});
        _reason = reasonField(vm);
        _reason->setParent(this);
        _calendar = calendar(vm);
        _calendarSlot = column({_calendar}, 0);
        _detailsSlot = column({}, 0);
        auto *columns = new DesktopColumns(DesktopColumns::Params{
            // The calendar draws its own card; a second one around it showed a frame in a frame.
            .first = _calendarSlot,
            .second = _detailsSlot,
            .firstMinWidth = 380,
            .secondMinWidth = 320,
            .gap = 24});
        auto *page = new DesktopPage(DesktopPage::Params{.header = header, .children = {columns}, .maxWidth = 1040});
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(page);
        QObject::connect(vm, &BloqueosViewModel::changed, this, [this] { refresh(); });
        refresh();
    }

    void showModelState() override { _reason->setText(_vm->reason()); }

private:
    void refresh()
    {
        _reason->setParent(this);
        replaceChildren(_saveSlot, saveButton(_vm, true));
        _calendar->setParams(calendarParams(_vm));
        replaceChildren(_detailsSlot, {details(_vm, _reason, true)});
        _reason->show();
    }

    BloqueosViewModel *_vm;
    QWidget *_saveSlot;
    QWidget *_calendarSlot;
    AppMonthCalendar *_calendar;
    QWidget *_detailsSlot;
    DesktopTextField *_reason;
};

} // namespace

BloqueosView::BloqueosView(BloqueosViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _viewModel(viewModel ? viewModel : new BloqueosViewModel)
{
    setObjectName(QStringLiteral("bloqueos-view"));
    _viewModel->setParent(this);
    bindReloadKey(this, _viewModel);
    BloqueosViewModel *vm = _viewModel;
    _host = new LayoutHost([vm] { return new BloqueosCompact(vm); }, [vm] { return new BloqueosDesktop(vm); },
                           LayoutHost::Rule::shellSidebar, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_host);
}

BloqueosView::~BloqueosView()
{
    _viewModel->dispose();
}

void BloqueosView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_initialised)
        return;
    _initialised = true;
    core::spawn(_viewModel->initialise(), "BloqueosViewModel.initialise");
}
#include "moc_bloqueos_view.cpp"
