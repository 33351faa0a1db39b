/*
 * Builds the desktop dialog around a CopyDayChoices picker and sends its result out through
 * DesktopDialogService. Every chosenChanged signal runs refresh, which gives the copy button a
 * handler or takes it away, so the button follows the selection. "Cancelar" calls close on the
 * service with no value, while the copy button calls pop with the chosen dates wrapped in a
 * QVariant.
 */
#include "ui/views/availability/copy_day/copy_day_dialog.h"

#include "core/service_locator.h"
#include "services/shell/desktop_dialog_service.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/availability/copy_day_choices.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/desktop_dialog_frame.h"

#include <QVBoxLayout>

namespace {

// Gives null when no DesktopDialogService is registered; a press on either button then does
// nothing.
DesktopDialogService *dialogService()
{
    core::ServiceLocator &locator = core::locator();
    return locator.isRegistered<DesktopDialogService>() ? &locator.get<DesktopDialogService>() : nullptr;
}

} // namespace

CopyDayDialog::CopyDayDialog(const QString &dayLabel, QList<QDate> dates, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("copy-day-dialog"));
    _choices = new CopyDayChoices(std::move(dates));
    auto *cancel = new AppButton(AppButton::Params{.label = QStringLiteral("Cancelar"),
                                                   .onPressed =
                                                       [] {
                                                           if (DesktopDialogService *dialogs = dialogService())
                                                               dialogs->close();
                                                       },
                                                   .variant = AppButtonVariant::secondary,
                                                   .size = AppButtonSize::small});
    cancel->setObjectName(QStringLiteral("copy-day-cancel"));
    _copy = new AppButton(AppButton::Params{.label = QStringLiteral("Copiar horarios"),
                                            .icon = AppIcon(LucideIcons::copy),
                                            .size = AppButtonSize::small});
    _copy->setObjectName(QStringLiteral("copy-day-confirm"));
    auto *frame = new DesktopDialogFrame(DesktopDialogFrame::Params{
        .title = QStringLiteral("Copiar a otros días"),
        .subtitle = QStringLiteral("Los horarios del ") + dayLabel + QStringLiteral(" pasan a los días que elijas."),
        .eyebrow = QStringLiteral("Disponibilidad"),
        .body = _choices,
        .actions = {cancel, _copy},
        .width = 480});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);
    connect(_choices, &CopyDayChoices::chosenChanged, this, &CopyDayDialog::refresh);
    // Sets the first button state by hand, since the connection above only reacts to later
    // changes. It needs both _choices and _copy to be assigned already.
    refresh();
}

void CopyDayDialog::refresh()
{
    if (_choices->chosen().isEmpty()) {
        // With no day chosen the handler is emptied, so a press can't answer with an empty list.
        _copy->setOnPressed({});
        return;
    }
    // The handler keeps the picker, not its dates: they are read at the press, so the answer is
    // the selection as it stands then.
    CopyDayChoices *choices = _choices;
    _copy->setOnPressed([choices] {
        if (DesktopDialogService *dialogs = dialogService())
            dialogs->pop(QVariant::fromValue(choices->chosenInOrder()));
    });
}

#include "moc_copy_day_dialog.cpp"
