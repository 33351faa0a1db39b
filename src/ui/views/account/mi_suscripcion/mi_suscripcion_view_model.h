#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/base_view_model.h"
#include "core/scheduler.h"
#include "models/account/mis_creditos_dto.h"
#include "ui/views/account/mi_suscripcion/consumo_item.h"

#include <QList>
#include <QMetaObject>
#include <QString>

#include <optional>

namespace core {
class AppLifecycle;
enum class AppLifecycleState;
} // namespace core

// "Mis créditos": the therapist's balance, its use, the runway at the current
// pace and the latest consumptions. Credits are bought on a web page opened in
// the browser, so while the screen is open (and the program in the
// foreground) the balance is reloaded every 10 seconds and at once when the
// therapist comes back. A sequence number keeps a slow reply from replacing a
// newer one.
class APP_EXPORT MiSuscripcionViewModel : public core::BaseViewModel
{
    Q_OBJECT

public:
    static QString loadKey() { return QStringLiteral("load"); }
    static QString openPlanKey() { return QStringLiteral("openPlan"); }
    static constexpr qint64 kPollMs = 10'000;

    // Services from the locator; `scheduler` and `lifecycle` when given.
    explicit MiSuscripcionViewModel(core::Scheduler *scheduler = nullptr, core::AppLifecycle *lifecycle = nullptr,
                                    QObject *parent = nullptr);
    ~MiSuscripcionViewModel() override;

    const std::optional<models::MisCreditosDto> &record() const { return _record; }
    int loadSequence() const { return _loadSeq; }
    bool isPolling() const { return _pollTimer.isActive(); }

    QString saldoLabel() const;
    QString sesionesLabel() const;
    QString consumidosLabel() const;
    QString totalLabel() const;
    QString avisoLabel() const;
    int porcentajeConsumido() const;
    std::optional<QString> semanasRestantes() const;
    bool ritmoEnMeses() const;
    QList<ConsumoItem> consumos() const;

    // With the loading state; a failure shows "No se pudieron cargar tus créditos".
    core::Task<> load();
    // Silent; stands aside while a load runs.
    core::Task<> refresh();
    QString pageLoadKey() const override { return loadKey(); }
    // The balance was read once: a later failure keeps it beside the notice.
    bool pageContentKnown() const override { return _record.has_value(); }
    // As `refresh`, but asked for: a failure shows on the page.
    core::Task<> reload() override;
    // Follows the program's lifecycle and arms the 10-second poll.
    void watchWhileOpen();
    void didChangeAppLifecycleState(core::AppLifecycleState state);
    // Opens the signed-in checkout page in the browser.
    core::Task<> openMiPlan();
    void goBack();
    bool canGoBack() const;
    void dispose() override;

private:
    core::Task<> _refresh(bool asked);
    void armPoll();
    void stopPoll();
    core::Task<> _load(int sequence);
    core::Task<> _openMiPlan();
    bool guardPasses(int sequence) const { return !isDisposed() && sequence == _loadSeq; }

    core::Scheduler &_scheduler;
    core::AppLifecycle *_lifecycle;
    QMetaObject::Connection _lifecycleListener;
    std::optional<models::MisCreditosDto> _record;
    int _loadSeq = 0;
    core::TimerHandle _pollTimer;
};
