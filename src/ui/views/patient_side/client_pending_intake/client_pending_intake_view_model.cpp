/*
 * Turns the shared booking flow into the texts of a patient's intake page and launches the pages
 * it leads to. The text getters keep no copy of their own: they read the flow when called, so
 * whoever shows them has to ask again after a change notification. load() runs _fetch() as busy
 * work, and _fetch() fills gaps in the flow from the portal. Pages and the profile sheet run as
 * spawned coroutines, so completeForm() and selectTab() don't wait for what they open to close.
 */
#include "ui/views/patient_side/client_pending_intake/client_pending_intake_view_model.h"

#include "core/dialog_service.h"
#include "core/bottom_sheet_service.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "routing/navigator_state_extension.h"
#include "services/agenda/booking_api_service.h"
#include "services/patient_side/booking_flow_service.h"
#include "services/session/auth_service.h"
#include "ui/views/patient_side/client_home/client_profile_sheet.h"

#include <algorithm>

namespace {

// Drops the QVariant a page yields, which gives core::spawn a Task<>. The task is taken by value
// so that this coroutine's frame owns it for as long as it is awaited.
core::Task<> untilThePageCloses(core::Task<QVariant> page)
{
    co_await std::move(page);
}

} // namespace

// The services are bound as references once, here, so they have to be registered with the locator
// before a view model is built.
ClientPendingIntakeViewModel::ClientPendingIntakeViewModel(QObject *parent)
    : core::BaseViewModel(parent),
      _navigation(core::locator().get<core::NavigationService>()),
      _booking(core::locator().get<BookingApiService>()),
      _flow(core::locator().get<BookingFlowService>()),
      _auth(core::locator().get<AuthService>())
{
}

QString ClientPendingIntakeViewModel::greetingName() const
{
    return _flow.patientFirstName();
}

QString ClientPendingIntakeViewModel::therapistName() const
{
    if (!_flow.professional)
        return QStringLiteral("Terapeuta");
    if (_flow.professional->displayName())
        return *_flow.professional->displayName();
    if (!_flow.professional->name().isEmpty())
        return _flow.professional->name();
    return QStringLiteral("Terapeuta");
}

QString ClientPendingIntakeViewModel::therapistFirstName() const
{
    return _flow.therapistFirstName();
}

QString ClientPendingIntakeViewModel::therapistInitials() const
{
    return _flow.therapistInitials();
}

// Trimming serves only to detect a blank value: "   " gives "Consulta", while a specialty with
// stray spaces around it is returned with them.
QString ClientPendingIntakeViewModel::specialty() const
{
    if (_flow.professional && _flow.professional->specialty() && !_flow.professional->specialty()->trimmed().isEmpty())
        return *_flow.professional->specialty();
    return QStringLiteral("Consulta");
}

QString ClientPendingIntakeViewModel::explanation() const
{
    return therapistFirstName()
           + QStringLiteral(" solicitó que completes el formulario de admisión. Podrás agendar tu primera consulta como "
                            "parte de este mismo proceso.");
}

// 8 stands in until the form is known. A loaded form without questions gives 0, not 8.
int ClientPendingIntakeViewModel::questionCount() const
{
    return _flow.form ? int(_flow.form->preguntas().size()) : 8;
}

int ClientPendingIntakeViewModel::minutes() const
{
    return std::clamp(questionCount(), 5, 15);
}

QString ClientPendingIntakeViewModel::step1Subtitle() const
{
    return QStringLiteral("Unas %1 preguntas, unos %2 minutos").arg(questionCount()).arg(minutes());
}

QString ClientPendingIntakeViewModel::step2Subtitle() const
{
    return QStringLiteral("De la agenda de ") + therapistFirstName() + QStringLiteral(", en el mismo paso");
}

QString ClientPendingIntakeViewModel::step3Title() const
{
    return therapistFirstName() + QStringLiteral(" confirma tu turno");
}

QString ClientPendingIntakeViewModel::privacyText() const
{
    return QStringLiteral("Tus respuestas solo las ve ") + therapistFirstName()
           + QStringLiteral(". Nada de lo que escribas se comparte sin tu permiso.");
}

QString ClientPendingIntakeViewModel::formName() const
{
    return _flow.form ? _flow.form->nombre() : QStringLiteral("Formulario de admisión");
}

QString ClientPendingIntakeViewModel::profileTitle() const
{
    return client_profile_sheet::title(_flow);
}

QString ClientPendingIntakeViewModel::profileDescription() const
{
    return client_profile_sheet::description(_flow);
}

// A view that shows this load has to ask busy() for contentKey(), the key the work runs under.
core::Task<> ClientPendingIntakeViewModel::load()
{
    const QString key = contentKey();
    core::Task<> work = _fetch();
    co_await runBusy(key, std::move(work));
}

core::Task<> ClientPendingIntakeViewModel::_fetch()
{
    // Taken before the first await because the view model may be destroyed while the coroutine is
    // suspended. After resuming, the guard must be checked before any member is touched.
    const core::AliveToken::Guard alive = aliveGuard();
    co_await _flow.learnIntakeDraftLifetime();
    if (!alive)
        co_return;
    // Told at this point so that what the flow has just learned can show without waiting for the
    // portal request, which may not happen at all.
    notifyListeners();
    if (_flow.professional && _flow.form)
        co_return;
    // Nothing after this await uses the object, so no second guard check is needed. Code added
    // below it would need one.
    co_await _flow.loadPatientPortal(&_booking);
}

QString ClientPendingIntakeViewModel::keepingNote() const
{
    return _flow.intakeDraftKeepingText(QStringLiteral("Se guarda solo: puedes dejarlo y seguir después"));
}

// The flow comes from the locator and is shared, so marks left by an earlier booking would still
// be set here. They are cleared before navigating, so that the intake pages start without them.
void ClientPendingIntakeViewModel::completeForm()
{
    // What follows is a first intake: neither a reschedule nor another booking.
    _flow.bookingAnother = false;
    _flow.rescheduleTarget.reset();
    NavigatorStateExtension navigator(_navigation);
    core::spawn(untilThePageCloses(navigator.navigateToIntakeWelcomeView()), "ClientPendingIntakeViewModel.completeForm");
}

// The switch has no default, so a compiler with switch warnings enabled points here when a tab is
// added to ClientTab.
void ClientPendingIntakeViewModel::selectTab(ClientTab tab)
{
    NavigatorStateExtension navigator(_navigation);
    switch (tab) {
    case ClientTab::home:
        // This page already stands in the home tab, so there is nowhere to go.
        return;
    case ClientTab::sessions:
        core::spawn(untilThePageCloses(navigator.navigateToClientSessionsView()), "ClientPendingIntakeViewModel.selectTab");
        return;
    case ClientTab::chat:
        core::spawn(untilThePageCloses(navigator.navigateToChatView()), "ClientPendingIntakeViewModel.selectTab");
        return;
    case ClientTab::profile:
        core::spawn(openProfile(), "ClientPendingIntakeViewModel.openProfile");
        return;
    }
}

core::Task<> ClientPendingIntakeViewModel::openProfile()
{
    core::SheetRequest request = client_profile_sheet::request(_flow);
    // The sheet service is looked up when the sheet opens.
    core::BottomSheetService &sheets = core::locator().get<core::BottomSheetService>();
    core::DialogService &dialogs = core::locator().get<core::DialogService>();
    // Taking the address of a reference member gives the service itself, not a part of this
    // object, so these pointers do not depend on the view model's lifetime.
    core::Task<> opening = client_profile_sheet::open(&sheets, &dialogs, &_auth, &_navigation, std::move(request));
    co_await std::move(opening);
}

void ClientPendingIntakeViewModel::openNotifications()
{
    // The header's bell has no destination yet.
}

#include "moc_client_pending_intake_view_model.cpp"
