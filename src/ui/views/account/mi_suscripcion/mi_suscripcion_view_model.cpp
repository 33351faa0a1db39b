/*
 * Keeps the last credits record fetched and turns it into the labels the page shows; without one
 * the getters give default figures, an empty list or no value. load, refresh and reload fetch the
 * same record and share _loadSeq, so that a reply counts only while its number still passes.
 * watchWhileOpen starts a poll that calls refresh and follows the app's state, and dispose ends
 * both. openMiPlan requests an access code, opens its address in the browser and loads again.
 */
#include "ui/views/account/mi_suscripcion/mi_suscripcion_view_model.h"

#include "core/app_lifecycle.h"
#include "core/app_time.h"
#include "core/external_address.h"
#include "core/http_failure.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "core/snackbar_service.h"
#include "platform/url_launcher.h"
#include "services/account/creditos_api_service.h"
#include "services/account/cuenta_api_service.h"
#include "time/clinic_time.h"
#include "ui/common/creditos_format.h"

#include <QDateTime>

#include <cmath>

using models::MisCreditosDto;

namespace {

core::AppLifecycle *lifecycleFromLocator()
{
    // Null when no lifecycle is registered; watchWhileOpen then polls without following the app's
    // state.
    return core::locator().isRegistered<core::AppLifecycle>() ? &core::locator().get<core::AppLifecycle>() : nullptr;
}


// A clinic wall-clock reading as a plain local date-time with the same fields,
// which is what the calendar-day comparison of the consumptions reads.
QDateTime fieldsOf(const core::CivilDateTime &wall)
{
    return QDateTime(wall.date(), wall.time());
}

} // namespace

MiSuscripcionViewModel::MiSuscripcionViewModel(core::Scheduler *scheduler, core::AppLifecycle *lifecycle,
                                               QObject *parent)
    : core::BaseViewModel(parent),
      _scheduler(scheduler ? *scheduler : core::appScheduler()),
      _lifecycle(lifecycle ? lifecycle : lifecycleFromLocator())
{
}

MiSuscripcionViewModel::~MiSuscripcionViewModel()
{
    // Repeats what dispose does, for an object destroyed without it: the timer's callback holds a
    // plain this.
    _pollTimer.cancel();
    QObject::disconnect(_lifecycleListener);
}

QString MiSuscripcionViewModel::saldoLabel() const
{
    return CreditosFormat::creditos(_record ? _record->saldo() : 0.0);
}

QString MiSuscripcionViewModel::sesionesLabel() const
{
    const double saldo = _record ? _record->saldo() : 0.0;
    const int minutos = _record ? _record->minutosSesion() : 60;
    // Whole sessions only: 2.5 credits are 150 minutes, so sessions of 60 give 2 and sessions of
    // 50 give 3. A balance or length of zero or less gives 0, which also avoids the division by
    // zero.
    const qint64 n = saldo > 0 && minutos > 0 ? qint64(std::floor(saldo * 60.0 / minutos)) : 0;
    return QStringLiteral("≈ ") + QString::number(n) + QLatin1Char(' ')
           + (n == 1 ? QStringLiteral("sesión") : QStringLiteral("sesiones")) + QStringLiteral(" de ")
           + QString::number(minutos) + QStringLiteral(" min");
}

QString MiSuscripcionViewModel::consumidosLabel() const
{
    return CreditosFormat::creditos(_record ? _record->consumidos() : 0.0);
}

QString MiSuscripcionViewModel::totalLabel() const
{
    return QStringLiteral("de ") + CreditosFormat::creditos(_record ? _record->totalCargado() : 0.0)
           + QStringLiteral(" créditos");
}

QString MiSuscripcionViewModel::avisoLabel() const
{
    // Without a record the threshold comes from a default-built DTO, so the fallback figure is
    // kept in one place.
    return CreditosFormat::creditos(_record ? _record->avisoSaldoBajo() : MisCreditosDto().avisoSaldoBajo());
}

int MiSuscripcionViewModel::porcentajeConsumido() const
{
    return _record ? CreditosFormat::porcentajeConsumido(_record->consumidos(), _record->totalCargado()) : 0;
}

std::optional<QString> MiSuscripcionViewModel::semanasRestantes() const
{
    if (!_record)
        return std::nullopt;
    return CreditosFormat::semanas(_record->creditosPorSemana(), _record->saldo());
}

bool MiSuscripcionViewModel::ritmoEnMeses() const
{
    return _record && CreditosFormat::ritmoEnMeses(_record->creditosPorSemana(), _record->saldo());
}

QList<ConsumoItem> MiSuscripcionViewModel::consumos() const
{
    QList<ConsumoItem> items;
    if (!_record)
        return items;
    // Read once before the loop, so all rows are compared with the same moment even if midnight
    // passes meanwhile.
    const QDateTime ahora = fieldsOf(ClinicTime::now());
    for (const models::ConsumoCreditosDto &consumo : _record->ultimosConsumos()) {
        ConsumoItem item;
        item.iniciales = CreditosFormat::iniciales(consumo.pacienteNombre());
        item.nombre = consumo.pacienteNombre();
        const QString duracion = CreditosFormat::duracion(consumo.minutos());
        // Both dates pass through clinic time, so the relative day follows the clinic's calendar
        // and not the device's. Without a date only the duration is shown.
        item.detalle = consumo.fecha()
                           ? CreditosFormat::diaRelativo(fieldsOf(ClinicTime::wall(*consumo.fecha())), ahora)
                                 + QStringLiteral(" · ") + duracion
                           : duracion;
        // The sign is written here and the amount made positive, so a charge of 0.5 and one of
        // -0.5 read the same.
        item.monto = QStringLiteral("−") + CreditosFormat::creditos(std::abs(consumo.creditos()));
        items.append(item);
    }
    return items;
}

core::Task<> MiSuscripcionViewModel::load()
{
    // Taken before the request starts, so each load or refresh has its own number and an overtaken
    // reply can be told apart.
    const int sequence = ++_loadSeq;
    const QString key = loadKey();
    co_await runBusy(key, _load(sequence));
}

core::Task<> MiSuscripcionViewModel::_load(int sequence)
{
    const core::AliveToken::Guard alive = aliveGuard();
    try {
        MisCreditosDto record = co_await core::locator().get<CreditosApiService>().getMios();
        // alive is tested first because guardPasses is a member call, and the object may have been
        // destroyed during the wait.
        if (!alive || !guardPasses(sequence))
            co_return;
        _record = std::move(record);
        notifyListeners();
    } catch (...) {
        if (!alive || !guardPasses(sequence))
            co_return;
        // The page says so, with "Reintentar", until a load succeeds; once,
        // not again in a snackbar.
        setErrorFor(loadKey(), std::current_exception());
    }
}

core::Task<> MiSuscripcionViewModel::refresh()
{
    co_await _refresh(false);
}

core::Task<> MiSuscripcionViewModel::reload()
{
    co_await _refresh(true);
}

core::Task<> MiSuscripcionViewModel::_refresh(bool asked)
{
    // A refresh during a load would take a newer number and make the load's own reply count as
    // overtaken.
    if (isDisposed() || busy(loadKey()))
        co_return;
    const int sequence = ++_loadSeq;
    const core::AliveToken::Guard alive = aliveGuard();
    try {
        MisCreditosDto record = co_await core::locator().get<CreditosApiService>().getMios();
        if (!alive || !guardPasses(sequence))
            co_return;
        // Cleared before the comparison: a retry that brings back an identical record returns
        // early below, and the failure notice would otherwise stay.
        clearErrorFor(loadKey());
        // The poll brings the same record most of the time: nothing to redraw.
        if (_record && *_record == record)
            co_return;
        _record = std::move(record);
        notifyListeners();
    } catch (...) {
        // The poll's failure is silent: the next tick tries again. One the
        // therapist asked for (F5, "Reintentar") is answered: the page says
        // it failed, beside what it showed.
        if (asked && alive && guardPasses(sequence) && !core::isCancelledFailure(std::current_exception()))
            setErrorFor(loadKey(), std::current_exception());
    }
}

void MiSuscripcionViewModel::watchWhileOpen()
{
    if (isDisposed())
        return;
    // Dropping the earlier connection first means repeated calls leave one listener, not several.
    QObject::disconnect(_lifecycleListener);
    if (_lifecycle)
        _lifecycleListener = connect(_lifecycle, &core::AppLifecycle::stateChanged, this,
                                     [this](core::AppLifecycleState state) { didChangeAppLifecycleState(state); });
    armPoll();
}

void MiSuscripcionViewModel::armPoll()
{
    // Any running timer is cancelled first, so arming twice still leaves a single poll.
    _pollTimer.cancel();
    if (isDisposed())
        return;
    _pollTimer = _scheduler.every(kPollMs, [this] { core::spawn(refresh(), "MiSuscripcionViewModel.refresh"); });
}

void MiSuscripcionViewModel::stopPoll()
{
    _pollTimer.cancel();
}

void MiSuscripcionViewModel::didChangeAppLifecycleState(core::AppLifecycleState state)
{
    switch (state) {
    case core::AppLifecycleState::Resumed:
        // Coming back restarts the interval and also refreshes now, since the balance may have
        // changed while polling was stopped.
        armPoll();
        core::spawn(refresh(), "MiSuscripcionViewModel.refresh");
        break;
    // Leaves the poll as it is, running or stopped.
    case core::AppLifecycleState::Inactive:
        break;
    case core::AppLifecycleState::Hidden:
    case core::AppLifecycleState::Paused:
    case core::AppLifecycleState::Detached:
        stopPoll();
        break;
    }
}

core::Task<> MiSuscripcionViewModel::openMiPlan()
{
    // A second press while the code is being requested is dropped, so one opening asks for one
    // code.
    if (busy(openPlanKey()))
        co_return;
    co_await _openMiPlan();
}

core::Task<> MiSuscripcionViewModel::_openMiPlan()
{
    const core::AliveToken::Guard alive = aliveGuard();
    try {
        setBusyFor(openPlanKey(), true);
        std::optional<models::CodigoAccesoWebDto> codigo;
        // The inner try exists to clear the busy mark when the request fails; the rethrow leaves
        // the message to the outer handler.
        try {
            codigo = co_await core::locator().get<CuentaApiService>().crearCodigoAccesoWeb();
        } catch (...) {
            if (alive)
                setBusyFor(openPlanKey(), false);
            throw;
        }
        if (!alive)
            co_return;
        // Cleared as soon as the code has arrived, so the button works again whatever happens to
        // the address below.
        setBusyFor(openPlanKey(), false);
        // The page carries a one-time code: never logged. Only web addresses
        // are opened, whatever the reply names.
        const std::optional<QUrl> address = core::ExternalAddress::parseWeb(codigo->url());
        if (!address) {
            tellOnPage(QStringLiteral("No se pudo abrir el enlace"));
            co_return;
        }
        if (!core::locator().get<platform::UrlLauncher>().openExternal(*address)) {
            tellOnPage(QStringLiteral("No se pudo abrir el navegador"));
            co_return;
        }
        // Reached only when the browser was opened. _load handles its own request failures, so
        // those show as the page's load error and not as the message below.
        co_await load();
    } catch (...) {
        if (alive)
            tellOnPage(QStringLiteral("No se pudo abrir Mis créditos"));
    }
}

void MiSuscripcionViewModel::goBack()
{
    core::locator().get<core::NavigationService>().backFrom(this);
}

bool MiSuscripcionViewModel::canGoBack() const
{
    return core::locator().get<core::NavigationService>().canGoBack();
}

void MiSuscripcionViewModel::dispose()
{
    // A second call does nothing. The poll and the listener are ended before the base class is
    // disposed, so neither can start work on a disposed view model.
    if (isDisposed())
        return;
    stopPoll();
    QObject::disconnect(_lifecycleListener);
    _lifecycleListener = {};
    core::BaseViewModel::dispose();
}

#include "moc_mi_suscripcion_view_model.cpp"
