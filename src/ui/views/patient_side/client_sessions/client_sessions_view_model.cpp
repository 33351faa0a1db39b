/*
 * Loads a patient's appointments into two lists and turns single records into the Spanish texts a
 * row shows. load() runs _fetch() under the content key and loadFailed() reads that same key, so
 * the two must go on sharing it. The date and time texts convert the record's UTC times to the
 * display clock first. Tab choices leave through the navigation service.
 */
#include "ui/views/patient_side/client_sessions/client_sessions_view_model.h"

#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "models/patient_side/mis_sesiones_dto.h"
#include "routing/navigator_state_extension.h"
#include "routing/routes.h"
#include "services/patient_side/mis_sesion_api_service.h"
#include "time/clinic_time.h"
#include "time/date_labels.h"

namespace {

// Takes the task by value so that this coroutine's frame holds it until it ends, and drops the
// QVariant it yields.
core::Task<> untilThePageCloses(core::Task<QVariant> page)
{
    co_await std::move(page);
}

} // namespace

ClientSessionsViewModel::ClientSessionsViewModel(QObject *parent)
    : core::BaseViewModel(parent),
      _api(core::locator().get<MisSesionApiService>()),
      _navigation(core::locator().get<core::NavigationService>())
{
}

bool ClientSessionsViewModel::loadFailed() const
{
    // An error left by the last attempt doesn't count while a new one is running.
    return hasErrorFor(contentKey()) && !busy(contentKey());
}

QString ClientSessionsViewModel::weekdayShort(const models::MisSesionHorarioDto &session)
{
    static const char *const names[] = {"Lun", "Mar", "Mié", "Jue", "Vie", "Sáb", "Dom"};
    const int weekday = ClinicTime::show(session.inicioUtc()).weekday();
    // Days count from 1 for Monday, so 3 reads names[2], "Mié"; a number outside 1 to 7 gives an
    // empty string.
    return weekday >= 1 && weekday <= 7 ? QString::fromUtf8(names[weekday - 1]) : QString();
}

QString ClientSessionsViewModel::dayOfMonth(const models::MisSesionHorarioDto &session)
{
    return QString::number(ClinicTime::show(session.inicioUtc()).date().day());
}

QString ClientSessionsViewModel::timeText(const models::MisSesionHorarioDto &session)
{
    return date_labels::clockTime(ClinicTime::show(session.inicioUtc())) + QStringLiteral(" a ")
           + date_labels::clockTime(ClinicTime::show(session.finUtc()));
}

QString ClientSessionsViewModel::detail(const models::MisSesionHorarioDto &session)
{
    const QString modality = session.isOnline() ? QStringLiteral("Online") : QStringLiteral("Presencial");
    const QString therapist = session.terapeutaPrimerNombre();
    return therapist.isEmpty() ? modality : modality + QStringLiteral(" · con ") + therapist;
}

QString ClientSessionsViewModel::statusLabel(const models::MisSesionHorarioDto &session)
{
    return session.isConfirmed() ? QStringLiteral("Confirmada") : QStringLiteral("Por confirmar");
}

core::Task<> ClientSessionsViewModel::load()
{
    const QString key = contentKey();
    core::Task<> work = _fetch();
    co_await runBusy(key, std::move(work));
}

core::Task<> ClientSessionsViewModel::_fetch()
{
    // Taken before the wait, because the view model may be gone when the list arrives; members are
    // touched only once it has been checked. If getList() throws, both assignments are skipped and
    // the earlier lists stay.
    const core::AliveToken::Guard alive = aliveGuard();
    const models::MisSesionesDto list = co_await _api.getList();
    if (!alive)
        co_return;
    _upcoming = list.proximas();
    _past = list.pasadas();
    notifyListeners();
}

void ClientSessionsViewModel::selectTab(ClientTab tab)
{
    switch (tab) {
    case ClientTab::home:
    case ClientTab::profile:
        _navigation.clearStackAndShow(QString::fromLatin1(Routes::clientHomeView));
        return;
    // The sessions page is the one this model serves, so the stack is left as it is.
    case ClientTab::sessions:
        return;
    case ClientTab::chat: {
        NavigatorStateExtension navigator(_navigation);
        core::spawn(untilThePageCloses(navigator.navigateToChatView()), "ClientSessionsViewModel.selectTab");
        return;
    }
    }
}

#include "moc_client_sessions_view_model.cpp"
