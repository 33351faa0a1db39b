/*
 * Builds the form for one weekday's hours and sends each edit to the view model. The constructor
 * creates the save button, its bar and the screen once; refresh() then builds the rows anew and
 * hands them to the screen each time the view model emits changed. The edit callbacks call a
 * setter, the setter notifies, and that leads back into refresh(), so the form's values live in
 * the view model and not in the widgets. Loading starts on the first show rather than in the
 * constructor.
 */
#include "ui/views/availability/editar_dia/editar_dia_view.h"

#include "core/async.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/availability/editar_dia/editar_dia_view_model.h"
#include "ui/widgets/availability/app_time_field.h"
#include "ui/widgets/availability/check_row.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/app_screen.h"
#include "ui/widgets/common/app_switch.h"
#include "ui/widgets/common/app_top_bar.h"
#include "ui/widgets/common/sticky_bottom_bar.h"
#include "ui/widgets/common/text_line.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// The name goes on the switch and not on the row, so a lookup by object name finds the control
// itself. The text expands, which pushes the switch to the far edge.
QWidget *switchRow(const QString &label, bool value, std::function<void(bool)> onChanged, const QString &name)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *text = new TextLine(label, AppTextStyles::bodyLg().withWeight(600));
    text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *toggle = new AppSwitch(AppSwitch::Params{.value = value, .onChanged = std::move(onChanged), .label = label});
    toggle->setObjectName(name);
    layout->addWidget(text);
    layout->addWidget(toggle);
    return row;
}

// Adding a child to the layout makes box its parent, so the returned widget owns the whole list.
// The box itself has no parent until the caller places it.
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

EditarDiaView::EditarDiaView(EditarDiaViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _viewModel(viewModel ? viewModel : new EditarDiaViewModel)
{
    setObjectName(QStringLiteral("editar-dia-view"));
    // Takes ownership in both cases, of the passed view model as well as of the one created here,
    // so a caller must not delete what it passed in.
    _viewModel->setParent(this);
    EditarDiaViewModel *vm = _viewModel;
    _save = new AppButton(AppButton::Params{.label = QStringLiteral("Guardar"),
                                            .icon = AppIcon(LucideIcons::check),
                                            .fullWidth = true});
    _save->setObjectName(QStringLiteral("editar-dia-save"));
    _screen = new AppScreen(
        AppScreen::Params{.bottomBar = new StickyBottomBar(StickyBottomBar::Params{.children = {_save}})});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_screen);
    connect(vm, &EditarDiaViewModel::changed, this, &EditarDiaView::refresh);
    // Fills the form from the values the view model has now, so the page has content before the
    // load started in showEvent() ends.
    refresh();
}

EditarDiaView::~EditarDiaView()
{
    // The view model is a child object, which Qt deletes only after this body has run, so
    // dispose() still reaches a live object.
    _viewModel->dispose();
}

void EditarDiaView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget gets a show event each time it is shown again. Running initialise() a second time
    // would replace unsaved edits with the stored day and clear the chosen copy targets.
    if (_initialised)
        return;
    _initialised = true;
    core::spawn(_viewModel->initialise(), "EditarDiaViewModel.initialise");
}

void EditarDiaView::refresh()
{
    EditarDiaViewModel *vm = _viewModel;
    // The button survives the rebuilds, so its action has to be set in both branches. The empty
    // callback removes the one left by an earlier refresh, and a press then starts nothing while
    // the form is invalid or busy.
    if (vm->canSave() && !vm->isBusy())
        _save->setOnPressed([vm] { core::spawn(vm->save(), "EditarDiaViewModel.save"); });
    else
        _save->setOnPressed({});

    auto *topBar = new AppTopBar(AppTopBar::Params{.onLeading =
                                                       [] {
                                                           auto &navigation = core::locator().get<core::NavigationService>();
                                                           // Checked at the moment of the press; with no page
                                                           // to go back to, the press does nothing.
                                                           if (navigation.canGoBack())
                                                               navigation.back();
                                                       },
                                                   .leadingIcon = AppIcon(LucideIcons::chevronLeft),
                                                   .leadingLabel = QStringLiteral("Volver"),
                                                   .showLeadingLabel = true});
    auto *title = new TextLine(vm->label(), AppTextStyles::displayMd());
    title->setHeading(true);
    QList<QWidget *> children{topBar, title,
                              switchRow(QStringLiteral("Atiendo este día"), vm->enabled(),
                                        [vm](bool value) { vm->toggleEnabled(value); },
                                        QStringLiteral("editar-dia-enabled"))};
    // A day that is switched off shows neither times nor copy targets. The view model keeps their
    // values, so switching the day on again before leaving brings them back.
    if (vm->enabled()) {
        auto *opens = new AppTimeField(AppTimeField::Params{.label = QStringLiteral("Apertura"),
                                                            .value = vm->opensAt(),
                                                            .onChanged = [vm](int v) { vm->setOpensAt(v); }});
        opens->setObjectName(QStringLiteral("editar-dia-opens"));
        // closeError() compares both ends of the day, but its message is given to the closing
        // field alone. Changing either time can therefore make it appear or vanish here.
        auto *closes = new AppTimeField(AppTimeField::Params{.label = QStringLiteral("Cierre"),
                                                             .value = vm->closesAt(),
                                                             .onChanged = [vm](int v) { vm->setClosesAt(v); },
                                                             .error = vm->closeError()});
        closes->setObjectName(QStringLiteral("editar-dia-closes"));
        QList<QWidget *> hours{opens, closes,
                               switchRow(QStringLiteral("Descanso al mediodía"), vm->hasBreak(),
                                         [vm](bool value) { vm->setHasBreak(value); },
                                         QStringLiteral("editar-dia-break"))};
        if (vm->hasBreak()) {
            auto *start = new AppTimeField(AppTimeField::Params{.label = QStringLiteral("Inicio descanso"),
                                                                .value = vm->breakStart(),
                                                                .onChanged = [vm](int v) { vm->setBreakStart(v); },
                                                                .error = vm->breakError()});
            start->setObjectName(QStringLiteral("editar-dia-break-start"));
            auto *choices = new QWidget;
            auto *grid = new QGridLayout(choices);
            grid->setContentsMargins(0, 0, 0, 0);
            grid->setSpacing(8);
            // A copy, so that a length added below does not end up in the list shared by all
            // callers. A stored break from 13:00 to 13:50 gives 15, 30, 45, 60, 90, 120 and then
            // 50.
            QList<int> options = EditarDiaViewModel::breakChoices();
            if (!options.contains(vm->breakMinutes()))
                options << vm->breakMinutes(); // a stored break of another length stays choosable
            for (int i = 0; i < options.size(); ++i) {
                // A local for each pass, captured by value: the button's callback runs long after
                // the loop has ended.
                const int minutes = options.at(i);
                const bool on = minutes == vm->breakMinutes();
                auto *option = new AppButton(AppButton::Params{
                    .label = QString::number(minutes) + QStringLiteral(" min"),
                    .onPressed = [vm, minutes] { vm->setBreakMinutes(minutes); },
                    .variant = on ? AppButtonVariant::primary : AppButtonVariant::secondary,
                    .size = AppButtonSize::small,
                    .fullWidth = true});
                option->setObjectName(QStringLiteral("editar-dia-break-%1").arg(minutes));
                // Repeats for assistive technology what the primary variant shows by colour.
                option->setAccessibleChecked(on);
                // Three buttons to a row: index 5 lands in row 1, column 2, and an added seventh
                // option, index 6, starts row 2.
                grid->addWidget(option, i / 3, i % 3);
            }
            // Appended to the same list as the opening and closing fields, so the break controls
            // share their card and spacing.
            hours << start << new TextLine(QStringLiteral("Duración descanso"), AppTextStyles::titleSm()) << choices;
        }
        children << new AppCard(AppCard::Params{.child = column(hours, 16)});
        auto *overline = new TextLine(QStringLiteral("COPIAR A"), AppTextStyles::overline(), PaletteRole::textMuted);
        auto *targets = new QWidget;
        auto *targetsLayout = new QVBoxLayout(targets);
        targetsLayout->setContentsMargins(0, 0, 0, 0);
        targetsLayout->setSpacing(2);
        // Day 1 is the one being edited and the source of the copy, so the rows start at 2.
        // toggleCopyTarget() accepts the same range.
        for (int weekday = 2; weekday <= 7; ++weekday) {
            auto *row = new CheckRow(models::WeekDaySchedule::labelFor(weekday), vm->copyTargets().contains(weekday),
                                     [vm, weekday] { vm->toggleCopyTarget(weekday); });
            row->setObjectName(QStringLiteral("editar-dia-copy-%1").arg(weekday));
            targetsLayout->addWidget(row);
        }
        children << overline << new AppCard(AppCard::Params{.child = targets});
    }
    // Starts from the screen's current parameters so that the bottom bar set in the constructor,
    // with the save button in it, is kept; only the rows are replaced.
    AppScreen::Params params = _screen->params();
    params.children = children;
    _screen->setParams(std::move(params));
}

#include "moc_editar_dia_view.cpp"
