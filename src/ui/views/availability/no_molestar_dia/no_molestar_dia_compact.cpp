/*
 * Shows the day editor in its compact form and keeps it in step with the view model. The
 * constructor builds the parts that stay, namely the title bar, the bottom button and the screen
 * around them, and refresh() fills in what depends on state. User input goes straight to the view
 * model's setters, and its changed signal leads back to refresh(), which builds the form anew from
 * the values held there. No copy of the edited day is kept in this class.
 */
#include "ui/views/availability/no_molestar_dia/no_molestar_dia_compact.h"

#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/views/availability/no_molestar_dia/no_molestar_dia_view_model.h"
#include "ui/widgets/availability/app_time_field.h"
#include "ui/widgets/availability/dnd_weekday_pills.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/app_screen.h"
#include "ui/widgets/common/app_switch.h"
#include "ui/widgets/common/collapsing_title_bar.h"
#include "ui/widgets/common/sticky_bottom_bar.h"
#include "ui/widgets/common/text_line.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// The label takes the spare width, which pushes the switch to the far end of the row. The key
// becomes the switch's object name, so it can be found by that name. The row is returned without a
// parent, and the caller has to place it in one.
QWidget *switchRow(const QString &label, bool value, std::function<void(bool)> onChanged, const QString &key)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *text = new TextLine(label, AppTextStyles::titleSm());
    text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *toggle = new AppSwitch(AppSwitch::Params{.value = value, .onChanged = std::move(onChanged), .label = label});
    toggle->setObjectName(key);
    layout->addWidget(text, 1, Qt::AlignVCenter);
    layout->addWidget(toggle);
    return row;
}

// The label is empty when the working copy has no entry for the weekday; the title then falls back
// to a general word.
QString titleOf(const NoMolestarDiaViewModel &vm)
{
    const QString label = vm.dayLabel();
    return label.isEmpty() ? QStringLiteral("Día") : label;
}

} // namespace

NoMolestarDiaCompact::NoMolestarDiaCompact(NoMolestarDiaViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _viewModel(viewModel)
{
    setObjectName(QStringLiteral("no-molestar-dia-compact"));
    // With a local copy the lambdas capture the view model instead of this, so the callbacks
    // depend only on the view model being alive.
    NoMolestarDiaViewModel *vm = _viewModel;
    _done = new AppButton(AppButton::Params{.label = QStringLiteral("Listo"), .fullWidth = true});
    _done->setObjectName(QStringLiteral("dnd-day-done"));
    _titleBar = new CollapsingTitleBar(CollapsingTitleBar::Params{.title = titleOf(*vm),
                                                                  .subtitle = QStringLiteral("Franja en la que recibes avisos"),
                                                                  .onBack = [vm] { vm->goBack(); }});
    _screen = new AppScreen(AppScreen::Params{.bottomBar = new StickyBottomBar(StickyBottomBar::Params{.children = {_done}}),
                                              .titleBar = _titleBar});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_screen);
    connect(vm, &NoMolestarDiaViewModel::changed, this, &NoMolestarDiaCompact::refresh);
    // Has to come last: it reads the params of the title bar, the button and the screen, so all
    // three must exist.
    refresh();
}

void NoMolestarDiaCompact::refresh()
{
    NoMolestarDiaViewModel *vm = _viewModel;
    // The title is set again on each change because the weekday pills below can switch the day
    // while the screen is open.
    CollapsingTitleBar::Params title = _titleBar->params();
    title.title = titleOf(*vm);
    _titleBar->setParams(std::move(title));
    AppButton::Params done = _done->params();
    // An empty function leaves the button without an action while the hours are invalid. The other
    // params are copied from the button, so its label and width stay as built.
    done.onPressed = vm->isValid() ? std::function<void()>([vm] { vm->apply(); }) : std::function<void()>();
    _done->setParams(std::move(done));

    QList<QWidget *> children{
        new DndWeekdayPills(vm->weekday(), [vm](int weekday) { vm->selectWeekday(weekday); }, QStringLiteral("dnd-dia")),
        new AppCard(AppCard::Params{.child = switchRow(QStringLiteral("Silencio todo el día"), vm->silent(),
                                                       [vm](bool value) { vm->setSilent(value); },
                                                       QStringLiteral("dnd-day-silent"))})};
    // A silent day gets no hours card at all. The times remain in the view model, so turning
    // silence off brings them back.
    if (!vm->silent()) {
        auto *hours = new QWidget;
        auto *column = new QVBoxLayout(hours);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(16);
        auto *opens = new AppTimeField(AppTimeField::Params{.label = QStringLiteral("Desde"),
                                                            .value = vm->opensAt(),
                                                            .onChanged = [vm](int v) { vm->setOpensAt(v); }});
        opens->setObjectName(QStringLiteral("dnd-day-opens"));
        auto *closes = new AppTimeField(AppTimeField::Params{.label = QStringLiteral("Hasta"),
                                                             .value = vm->closesAt(),
                                                             .onChanged = [vm](int v) { vm->setClosesAt(v); }});
        closes->setObjectName(QStringLiteral("dnd-day-closes"));
        column->addWidget(opens);
        column->addWidget(closes);
        column->addWidget(switchRow(QStringLiteral("Corte al mediodía"), vm->hasBreak(),
                                    [vm](bool value) { vm->setBreak(value); }, QStringLiteral("dnd-day-break")));
        // Only the start of the break can be edited here; its length stays in the view model and
        // moves along with the start.
        if (vm->hasBreak()) {
            auto *start = new AppTimeField(AppTimeField::Params{.label = QStringLiteral("Empieza el corte"),
                                                                .value = vm->breakStart(),
                                                                .onChanged = [vm](int v) { vm->setBreakStart(v); }});
            start->setObjectName(QStringLiteral("dnd-day-break-start"));
            column->addWidget(start);
        }
        children << new AppCard(AppCard::Params{.child = hours});
    }
    // Starting from the current params keeps the title bar and the bottom bar, and only the
    // children are replaced.
    AppScreen::Params params = _screen->params();
    params.children = children;
    _screen->setParams(std::move(params));
}

#include "moc_no_molestar_dia_compact.cpp"
