/*
 * Wraps the day editor in a desktop dialog frame and owns the view model behind it. The form
 * redraws itself on changes, while refresh() here only switches the action of the confirm button.
 * Cancelling and closing both leave through goBack(), which writes nothing to the draft;
 * confirming goes through apply().
 */
#include "ui/views/availability/no_molestar_dia/no_molestar_dia_dialog.h"

#include "ui/views/availability/no_molestar_dia/no_molestar_dia_editor.h"
#include "ui/views/availability/no_molestar_dia/no_molestar_dia_view_model.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/desktop_dialog_frame.h"

#include <QVBoxLayout>

NoMolestarDiaDialog::NoMolestarDiaDialog(QWidget *parent)
    : QWidget(parent), _viewModel(new NoMolestarDiaViewModel(this))
{
    setObjectName(QStringLiteral("no-molestar-dia-dialog"));
    // Must run before the frame is built, because the title is read once below and the form takes
    // its first values in its own constructor.
    _viewModel->initialise();
    NoMolestarDiaViewModel *vm = _viewModel;
    auto *cancel = new AppButton(AppButton::Params{.label = QStringLiteral("Cancelar"),
                                                   .onPressed = [vm] { vm->goBack(); },
                                                   .variant = AppButtonVariant::secondary});
    cancel->setObjectName(QStringLiteral("dnd-day-cancel"));
    _done = new AppButton(AppButton::Params{.label = QStringLiteral("Listo")});
    _done->setObjectName(QStringLiteral("dnd-day-done"));
    const QString label = vm->dayLabel();
    auto *frame = new DesktopDialogFrame(DesktopDialogFrame::Params{
        .title = label.isEmpty() ? QStringLiteral("Día") : label,
        .subtitle = QStringLiteral("Franja en la que recibes avisos"),
        .body = new NoMolestarDiaEditor(vm),
        .actions = {cancel, _done},
        .width = kWidth,
        .onClose = [vm] { vm->goBack(); }});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);
    connect(vm, &NoMolestarDiaViewModel::changed, this, &NoMolestarDiaDialog::refresh);
    refresh();
}

NoMolestarDiaDialog::~NoMolestarDiaDialog()
{
    // Runs while the view model still exists: as a child of this widget it is deleted later, by
    // the base class destructor.
    _viewModel->dispose();
}

void NoMolestarDiaDialog::refresh()
{
    NoMolestarDiaViewModel *vm = _viewModel;
    AppButton::Params params = _done->params();
    // Without a valid day the button gets an empty function, so pressing it cannot reach apply().
    params.onPressed = vm->isValid() ? std::function<void()>([vm] { vm->apply(); }) : std::function<void()>();
    _done->setParams(std::move(params));
}

#include "moc_no_molestar_dia_dialog.cpp"
