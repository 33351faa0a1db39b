/*
 * Counts whole seconds down on a repeating scheduler timer until confirming is allowed:
 * startCountdown arms the timer, and tick lowers the count, notifies listeners and stops the timer
 * at zero.
 */
#include "ui/views/recording/consent_warning/consent_warning_dialog_model.h"

#include "core/service_locator.h"

ConsentWarningDialogModel::ConsentWarningDialogModel(QObject *parent)
    : ConsentWarningDialogModel(core::locator().get<core::Scheduler>(), parent)
{
}

ConsentWarningDialogModel::ConsentWarningDialogModel(core::Scheduler &scheduler, QObject *parent)
    : core::BaseViewModel(parent), _scheduler(scheduler)
{
}

ConsentWarningDialogModel::~ConsentWarningDialogModel()
{
    // The timer's callback captures this, so it must not fire once the model is gone.
    _timer.cancel();
}

QString ConsentWarningDialogModel::confirmLabel() const
{
    if (_secondsLeft > 0)
        return QStringLiteral("Entendido, iniciar (") + QString::number(_secondsLeft) + QStringLiteral(" s)");
    return QStringLiteral("Entendido, iniciar sesión");
}

void ConsentWarningDialogModel::startCountdown()
{
    _timer.cancel();
    _secondsLeft = kCountdownSeconds;
    notifyListeners();
    _timer = _scheduler.every(kTickMs, [this] { tick(); });
}

void ConsentWarningDialogModel::tick()
{
    // Starting from 3, successive ticks show 2, 1 and 0; the third also cancels the timer.
    if (_secondsLeft > 1) {
        --_secondsLeft;
    } else {
        _secondsLeft = 0;
        _timer.cancel();
    }
    notifyListeners();
}

void ConsentWarningDialogModel::dispose()
{
    _timer.cancel();
    core::BaseViewModel::dispose();
}
