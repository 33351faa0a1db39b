/*
 * Lays out the do-not-disturb settings in one column: the main switch, the choice of schedule, a
 * summary of the week, the exceptions and a timeline of one day. The constructor builds the title
 * bar, the save bar and the screen once, and refresh() runs again on each change the view model
 * reports. It updates the save button and error line in place and replaces everything in between
 * with new widgets. User actions go to the view model through callbacks, so what the controls show
 * is read back from it on the next refresh.
 */
#include "ui/views/availability/no_molestar/no_molestar_compact.h"

#include "core/async.h"
#include "ui/theme/app_icon.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/availability/no_molestar/dnd_mode_choice.h"
#include "ui/views/availability/no_molestar/no_molestar_view_model.h"
#include "ui/widgets/availability/dnd_day_timeline.h"
#include "ui/widgets/availability/dnd_weekday_pills.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/app_screen.h"
#include "ui/widgets/common/app_switch.h"
#include "ui/widgets/common/collapsing_title_bar.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/part_failure.h"
#include "ui/widgets/common/sticky_bottom_bar.h"
#include "ui/widgets/common/text_line.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

using models::WeekDaySchedule;

namespace {

// The layout makes box the parent of each child, so the children live and die with it. The box has
// no parent until the caller places it.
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

// Shortens the many labels below. The result has no parent yet and has to be put into a row,
// column or screen.
TextLine *text(const QString &value, const AppTextStyle &style, PaletteRole role = PaletteRole::text)
{
    return new TextLine(value, style, role);
}

// A one-pixel line in the border colour.
class Divider : public QWidget
{
public:
    // Only the height is fixed; the width follows the column the line stands in.
    Divider() { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The palette is read while painting, not stored, so a repaint uses the theme in force at
        // that moment.
        painter.fillRect(rect(), AppPalette::current().border);
    }
};

// A 12 x 12 legend sample: the primary square of the hours that are received,
// or the muted circle of silence.
class LegendMark : public QWidget
{
public:
    explicit LegendMark(bool receives) : _receives(receives) { setFixedSize(12, 12); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &palette = AppPalette::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (_receives) {
            // Without a pen the fill alone makes the shape, so the square takes up the full 12 x
            // 12.
            painter.setPen(Qt::NoPen);
            painter.setBrush(palette.primary);
            painter.drawRoundedRect(rect(), 3, 3);
        } else {
            painter.setPen(QPen(palette.textMuted, 1));
            painter.setBrush(palette.surfaceMuted);
            // The outline is one pixel wide and centred on its path; the inset of 0.5 keeps it
            // inside the 12 x 12 area.
            painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        }
    }

private:
    bool _receives;
};

// With stretchEnd the spare width collects after the last child, so the children stay together at
// the start. Without it the children share that width according to their size policies.
QWidget *row(QList<QWidget *> children, int spacing, bool stretchEnd = false)
{
    auto *box = new QWidget;
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget *child : children)
        layout->addWidget(child);
    if (stretchEnd)
        layout->addStretch(1);
    return box;
}

// The title also serves as the label of the switch, which has no visible text of its own here. The
// key becomes the object name of the switch, not of the row.
QWidget *switchRow(const QString &title, const QString &subtitle, bool value, std::function<void(bool)> onChanged,
                   const QString &key)
{
    auto *texts = column({text(title, AppTextStyles::titleSm()), text(subtitle, AppTextStyles::meta(), PaletteRole::textMuted)}, 2);
    // The texts take the spare width, so switches in rows below each other line up at the far
    // edge.
    texts->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *toggle = new AppSwitch(AppSwitch::Params{.value = value, .onChanged = std::move(onChanged), .label = title});
    toggle->setObjectName(key);
    return row({texts, toggle}, 12);
}

} // namespace

// The view model is used at once and is neither checked for null nor given a new parent. The
// caller has to pass a valid one that lives as long as this widget, because the callbacks keep the
// plain pointer.
NoMolestarCompact::NoMolestarCompact(NoMolestarViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _viewModel(viewModel)
{
    setObjectName(QStringLiteral("no-molestar-compact"));
    NoMolestarViewModel *vm = _viewModel;
    // Created without an action; the refresh() at the end of the constructor gives it one.
    _save = new AppButton(AppButton::Params{.label = QStringLiteral("Guardar"),
                                            .icon = AppIcon(LucideIcons::check),
                                            .fullWidth = true});
    _save->setObjectName(QStringLiteral("dnd-save"));
    _error = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::danger);
    _error->setObjectName(QStringLiteral("dnd-save-error"));
    _error->hide();
    // The error line stands in the bar above the button, so a failed save is reported next to the
    // control that started it, wherever the page is scrolled.
    _bar = new StickyBottomBar(StickyBottomBar::Params{.children = {_error, _save}});
    auto *titleBar = new CollapsingTitleBar(
        CollapsingTitleBar::Params{.title = QStringLiteral("Horario de No Molestar"),
                                   .subtitle = QStringLiteral("Silencia los avisos cuando no estás atendiendo"),
                                   .onBack = [vm] { vm->goBack(); }});
    _screen = new AppScreen(AppScreen::Params{.bottomBar = _bar, .titleBar = titleBar});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_screen);
    connect(vm, &NoMolestarViewModel::changed, this, &NoMolestarCompact::refresh);
    // The signal only reports later changes, so the first content has to be built by hand.
    refresh();
}

void NoMolestarCompact::refresh()
{
    NoMolestarViewModel *vm = _viewModel;
    // The reference is used only during this call. The callbacks below capture vm and no
    // preference, so they do not depend on it staying valid.
    const models::NotificationPreferences &p = vm->current();
    const bool busy = vm->isBusy();

    // Starts from the button's own parameters, which keeps the icon and the full width while label
    // and action change.
    AppButton::Params saveParams = _save->params();
    saveParams.label = busy ? QStringLiteral("Guardando...") : QStringLiteral("Guardar");
    // While busy the action is empty, so a second press cannot start another save on top of the
    // running one.
    saveParams.onPressed = busy ? std::function<void()>() : [vm] { core::spawn(vm->save(), "NoMolestarViewModel.save"); };
    _save->setParams(std::move(saveParams));
    _error->setText(vm->saveError().value_or(QString()));
    // A hidden widget takes no room in a layout, so the bar shrinks back to the button when there
    // is no error.
    _error->setVisible(vm->saveError().has_value());

    // Do-not-disturb on or off.
    auto *tile = new AppCard(AppCard::Params{.child = new IconGlyph(AppIcon(LucideIcons::bellOff), 20, PaletteRole::primary),
                                             .padding = QMargins(10, 10, 10, 10),
                                             .radius = 12,
                                             .backgroundColor = ThemeColor(PaletteRole::primarySoft),
                                             .borderColor = ThemeColor(PaletteRole::primarySoft)});
    // The 20 pixel icon with 10 of padding on each side makes exactly 40, and the fixed size stops
    // the row from stretching the tile.
    tile->setFixedSize(40, 40);
    auto *enabledTexts = column({text(QStringLiteral("Activar No Molestar"), AppTextStyles::titleSm()),
                                 text(vm->modeSubtitle(), AppTextStyles::meta(), PaletteRole::textMuted)},
                                2);
    // Expands so that the icon tile and the switch stay at the two ends of the row.
    enabledTexts->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *enabled = new AppSwitch(AppSwitch::Params{.value = p.dndEnabled(),
                                                    .onChanged = [vm](bool value) { vm->setEnabled(value); },
                                                    .label = QStringLiteral("Activar No Molestar")});
    enabled->setObjectName(QStringLiteral("dnd-enabled"));
    // The sections that follow are built whether the switch is on or off, so the schedule can be
    // viewed and changed before it is turned on.
    QList<QWidget *> children{new AppCard(AppCard::Params{.child = row({tile, enabledTexts, enabled}, 12)})};

    // Which schedule.
    auto *when = text(QStringLiteral("¿Cuándo quieres recibirlos?"), AppTextStyles::titleSm());
    when->setHeading(true);
    // Without a professional there are no working hours to follow, so the choice gets no action,
    // which DndModeChoice shows as faded and untappable. The mark still follows the stored mode,
    // so a choice can be selected and disabled together.
    auto *working = new DndModeChoice(DndModeChoice::Params{
        .title = QStringLiteral("Usar mi horario de atención"),
        .description = QStringLiteral("Recibes avisos solo mientras atiendes. Fuera de ese horario, silencio."),
        .selected = p.dndMode() == DndMode::workingHours,
        .onTap = vm->hasProfessional() ? std::function<void()>([vm] { vm->setMode(DndMode::workingHours); })
                                       : std::function<void()>()});
    working->setObjectName(QStringLiteral("dnd-working-hours"));
    // Has an action in every case, so a schedule can be chosen even when the working hours cannot.
    auto *custom = new DndModeChoice(DndModeChoice::Params{
        .title = QStringLiteral("Horario personalizado"),
        .description = QStringLiteral("Elige en qué franja y qué días no quieres que te molesten."),
        .selected = p.dndMode() == DndMode::custom,
        .onTap = [vm] { vm->setMode(DndMode::custom); }});
    custom->setObjectName(QStringLiteral("dnd-custom"));
    // The custom choice is already built but is added only later, which leaves room for the
    // failure notice right under the working hours.
    children << when << working;
    // The working hours that could not be read say so under their choice.
    if (vm->workingHoursUnread() || vm->readingWorkingHours())
        children << partFailure(QStringLiteral("No se pudo cargar tu horario de atención."),
                                [vm] { core::spawn(vm->retryWorkingHours(), "NoMolestarViewModel.retryWorkingHours"); },
                                vm->readingWorkingHours(), QStringLiteral("dnd-working-hours-unread"), false);
    children << custom;

    // The week in groups of equal days.
    auto *edit = new AppButton(AppButton::Params{.label = QStringLiteral("Editar horario"),
                                                 .onPressed = [vm] {
                                                     core::spawn(vm->editSchedule(), "NoMolestarViewModel.editSchedule");
                                                 },
                                                 .variant = AppButtonVariant::text,
                                                 .size = AppButtonSize::small});
    edit->setObjectName(QStringLiteral("dnd-edit-schedule"));
    auto *overline = text(QStringLiteral("RECIBES AVISOS"), AppTextStyles::overline(), PaletteRole::textMuted);
    // Takes the spare width, which moves the edit button to the end of the line.
    overline->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    QList<QWidget *> weekRows{row({overline, edit}, 8)};
    const QList<ScheduleSummaryGroup> groups = vm->groups();
    for (int i = 0; i < groups.size(); ++i) {
        // A line goes between groups, not above the first: three groups get two lines.
        if (i > 0)
            weekRows << new Divider;
        auto *days = text(groups.at(i).daysLabel, AppTextStyles::label());
        // A fixed width makes the hours of all groups start at the same place, 92 + 8 = 100 from
        // the left, however long the day names are.
        days->setFixedWidth(92);
        auto *hours = text(groups.at(i).hoursText, AppTextStyles::meta(), PaletteRole::textMuted);
        hours->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        QWidget *line = row({days, hours}, 8);
        // Every group row has the same name, so a search by it finds the whole set and not one
        // particular group.
        line->setObjectName(QStringLiteral("dnd-group"));
        weekRows << line;
    }
    // The note holds only for the schedule taken from the working hours; a custom one does not
    // follow the agenda.
    if (p.dndMode() == DndMode::workingHours)
        weekRows << text(QStringLiteral("Se actualiza solo cuando cambias tu agenda o bloqueas un día."),
                         AppTextStyles::meta(), PaletteRole::textMuted);
    auto *weekCard = new AppCard(AppCard::Params{.child = column(weekRows, 10)});
    weekCard->setObjectName(QStringLiteral("dnd-week-card"));
    children << weekCard;

    // What may sound anyway.
    children << text(QStringLiteral("PUEDEN SONAR IGUAL"), AppTextStyles::overline(), PaletteRole::textMuted);
    // Each switch writes its own exception through the view model, and neither depends on which
    // schedule is selected above.
    children << new AppCard(AppCard::Params{
        .child = column({switchRow(QStringLiteral("Recordatorio de sesión"),
                                   QStringLiteral("Si tienes una sesión fuera de tu horario habitual"),
                                   p.dndAllowSessionReminder(), [vm](bool value) { vm->setAllowReminder(value); },
                                   QStringLiteral("dnd-allow-reminder")),
                         new Divider,
                         switchRow(QStringLiteral("Nuevas solicitudes"),
                                   QStringLiteral("Para responder rápido a pacientes nuevos"), p.dndAllowNewRequests(),
                                   [vm](bool value) { vm->setAllowRequests(value); },
                                   QStringLiteral("dnd-allow-requests"))},
                        12)});

    // One day on the timeline.
    auto *dayHeader = text(vm->selectedDayHeader(), AppTextStyles::titleSm());
    dayHeader->setObjectName(QStringLiteral("dnd-day-header"));
    dayHeader->setHeading(true);
    // May be empty when there is no schedule for the selected day. The timeline then gets an empty
    // list of ranges, the same as for a day without hours.
    const std::optional<WeekDaySchedule> day = vm->selectedDay();
    auto *timeline = new DndDayTimeline(day ? day->ranges() : QList<models::TimeRange>());
    auto *summary = text(vm->selectedSummary(), AppTextStyles::body());
    summary->setObjectName(QStringLiteral("dnd-day-summary"));
    // The marks repeat the two states of the timeline, received and silent. The stretch at the end
    // keeps each mark beside its own word instead of spreading the four parts over the width.
    QWidget *legend = row({new LegendMark(true), text(QStringLiteral("Recibes"), AppTextStyles::caption(), PaletteRole::textMuted),
                           new LegendMark(false),
                           text(QStringLiteral("En silencio"), AppTextStyles::caption(), PaletteRole::textMuted)},
                          6, true);
    // Header, pills, timeline and summary all come from the view model's selected day, so they
    // have to be rebuilt together to match.
    children << dayHeader
             << new DndWeekdayPills(vm->selectedWeekday(), [vm](int weekday) { vm->selectWeekday(weekday); },
                                    QStringLiteral("dnd"))
             << timeline << summary << legend;

    // A copy of the current parameters keeps the title bar and the save bar from the constructor;
    // only the column between them is replaced.
    AppScreen::Params params = _screen->params();
    params.children = children;
    _screen->setParams(std::move(params));
}

#include "moc_no_molestar_compact.cpp"
