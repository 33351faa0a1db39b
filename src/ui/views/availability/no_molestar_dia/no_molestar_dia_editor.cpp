/*
 * Builds the form for one day and replaces it whole whenever the view model reports a change.
 * Toggles and time fields pass their input to the view model and are created again with the values
 * it holds, so state that must survive a change belongs there and not in these widgets. Which
 * fields appear follows from two flags: silence hides all the times, and the break start shows
 * only when there is a break.
 */
#include "ui/views/availability/no_molestar_dia/no_molestar_dia_editor.h"

#include "ui/views/availability/no_molestar_dia/no_molestar_dia_view_model.h"
#include "ui/widgets/account/settings_toggle_row.h"
#include "ui/widgets/availability/app_time_field.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

NoMolestarDiaEditor::NoMolestarDiaEditor(NoMolestarDiaViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _viewModel(viewModel)
{
    setObjectName(QStringLiteral("no-molestar-dia-editor"));
    _layout = new QVBoxLayout(this);
    _layout->setContentsMargins(0, 0, 0, 0);
    connect(viewModel, &NoMolestarDiaViewModel::changed, this, &NoMolestarDiaEditor::refresh);
    // The view model may have notified before this form existed, so the first content is built
    // directly.
    refresh();
}

void NoMolestarDiaEditor::refresh()
{
    NoMolestarDiaViewModel *vm = _viewModel;
    // The new content is completed off the layout before the old one is removed, and has no parent
    // until it is added at the end.
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(new SettingsToggleRow(SettingsToggleRow::Params{
        .title = QStringLiteral("Silencio todo el día"),
        .value = vm->silent(),
        .onChanged = [vm](bool value) { vm->setSilent(value); },
        .switchKey = QStringLiteral("dnd-day-silent"),
        .padding = QMargins(0, 0, 0, 0)}));
    // Silence leaves the form with its first toggle alone; the hidden times are kept in the view
    // model and return when it is turned off.
    if (!vm->silent()) {
        auto *times = new QWidget;
        auto *timesLayout = new QHBoxLayout(times);
        timesLayout->setContentsMargins(0, 0, 0, 0);
        timesLayout->setSpacing(12);
        auto *opens = new AppTimeField(AppTimeField::Params{.label = QStringLiteral("Desde"),
                                                            .value = vm->opensAt(),
                                                            .onChanged = [vm](int v) { vm->setOpensAt(v); }});
        opens->setObjectName(QStringLiteral("dnd-day-opens"));
        auto *closes = new AppTimeField(AppTimeField::Params{.label = QStringLiteral("Hasta"),
                                                             .value = vm->closesAt(),
                                                             .onChanged = [vm](int v) { vm->setClosesAt(v); }});
        closes->setObjectName(QStringLiteral("dnd-day-closes"));
        // Equal stretch factors give both fields the same share of the width.
        timesLayout->addWidget(opens, 1);
        timesLayout->addWidget(closes, 1);
        column->addWidget(times);
        column->addWidget(new SettingsToggleRow(SettingsToggleRow::Params{
            .title = QStringLiteral("Corte al mediodía"),
            .value = vm->hasBreak(),
            .onChanged = [vm](bool value) { vm->setBreak(value); },
            .switchKey = QStringLiteral("dnd-day-break"),
            .padding = QMargins(0, 4, 0, 0)}));
        // There is no field for the end of the break, since the view model derives it from the
        // start and a stored length.
        if (vm->hasBreak()) {
            auto *start = new AppTimeField(AppTimeField::Params{.label = QStringLiteral("Empieza el corte"),
                                                                .value = vm->breakStart(),
                                                                .onChanged = [vm](int v) { vm->setBreakStart(v); }});
            start->setObjectName(QStringLiteral("dnd-day-break-start"));
            column->addWidget(start);
        }
    }
    // Runs from the coalesced notification, never inside a handler of the old widgets.
    delete _content;
    // On the first run the old pointer is null and deleting it does nothing. Later, deleting the
    // old widget also takes it out of the layout, so only the new content remains.
    _content = content;
    _layout->addWidget(content);
}

#include "moc_no_molestar_dia_editor.cpp"
