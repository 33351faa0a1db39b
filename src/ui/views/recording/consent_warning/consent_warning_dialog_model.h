#pragma once

#include "app_export.h"
#include "core/base_view_model.h"
#include "core/scheduler.h"

// The consent reminder's countdown: the confirm button unlocks only after
// three seconds, so the therapist reads the reminder before going on.
class APP_EXPORT ConsentWarningDialogModel : public core::BaseViewModel
{
    Q_OBJECT

public:
    static constexpr int kCountdownSeconds = 3;
    static constexpr qint64 kTickMs = 1000;

    // The locator's scheduler.
    explicit ConsentWarningDialogModel(QObject *parent = nullptr);
    explicit ConsentWarningDialogModel(core::Scheduler &scheduler, QObject *parent = nullptr);
    ~ConsentWarningDialogModel() override;

    int secondsLeft() const { return _secondsLeft; }
    bool canConfirm() const { return _secondsLeft <= 0; }
    // "Entendido, iniciar (3 s)" while counting, "Entendido, iniciar sesión" at 0.
    QString confirmLabel() const;

    // Starts (or starts again) the three-second countdown.
    void startCountdown();
    void dispose() override;

private:
    void tick();

    core::Scheduler &_scheduler;
    core::TimerHandle _timer;
    int _secondsLeft = kCountdownSeconds;
};
