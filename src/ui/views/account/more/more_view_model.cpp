/*
 * Loads and keeps what the account hub shows, and carries out its actions. A load reads profile,
 * directory record, credits, public profile, pending requests and forms one after another; a part
 * that fails keeps its last good value, and a profile failure is thrown only at the end. Each part
 * read on its own stores its state, notifies and answers whether it worked, so _fetch and the
 * retry methods share the same code. After waiting on a service the methods check an alive guard
 * before they touch members again, because the page can close in between.
 */
#include "ui/views/account/more/more_view_model.h"

#include "config/app_config.h"
#include "core/dialog_service.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "core/snackbar_service.h"
#include "platform/clipboard.h"
#include "routing/navigator_state_extension.h"
#include "services/account/colleague_invite_service.h"
#include "services/account/creditos_api_service.h"
#include "services/agenda/booking_api_service.h"
#include "services/agenda/staff_agenda_service.h"
#include "services/intake_forms/formularios_admision_service.h"
#include "services/patient_side/booking_flow_service.h"
#include "services/recording/session_audio_store.h"
#include "services/recording/tramo_upload_queue_service.h"
#include "services/session/api_service.h"
#include "services/session/auth_service.h"
#include "services/session/sign_out_flow.h"
#include "services/shell/current_route_service.h"
#include "text/initials.h"
#include "ui/common/creditos_format.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>
#include <QPointer>
#include <QUrl>

#include <cmath>

#ifndef HALVORA_BUILD_NUMBER
// The value must be a string literal, since loadVersion passes it to QStringLiteral.
#define HALVORA_BUILD_NUMBER ""
#endif

namespace {

// Waits for the page's result and drops it, which leaves a task without a value to hand to
// core::spawn. The task is taken by value so that it lives in this coroutine until the page
// answers.
core::Task<> awaitPage(core::Task<QVariant> page)
{
    co_await std::move(page);
}

// The present parts, trimmed, the empty ones left out, joined by one space.
QString joinedName(const std::optional<QString> &name, const std::optional<QString> &surname)
{
    QStringList parts;
    // " Ana " with "Ruiz" gives "Ana Ruiz"; with a surname of blanks only it gives "Ana", without
    // a trailing space.
    for (const std::optional<QString> &part : {name, surname})
        if (part && !part->trimmed().isEmpty())
            parts << part->trimmed();
    return parts.join(QLatin1Char(' '));
}

// A text member of the staff profile, trimmed; empty when absent or not a text.
QString staffText(const core::Json &staff, const char *key)
{
    // Absent, null or wrongly typed values all end as an empty text, so a caller cannot tell them
    // apart and needs no check of its own.
    if (!staff.is_object())
        return {};
    const auto it = staff.find(key);
    if (it == staff.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>()).trimmed();
}


} // namespace

MoreViewModel::MoreViewModel(QObject *parent) : core::BaseViewModel(parent)
{
}

// Version "2.1" with build "40" gives "2.1 (40)", and "2.1" alone without a build. Without a
// version the result is empty whatever the build says, and the compact page then leaves the line
// out.
QString MoreViewModel::versionTextOf(const QString &version, const QString &buildNumber)
{
    if (version.isEmpty())
        return {};
    if (buildNumber.isEmpty())
        return version;
    return version + QStringLiteral(" (") + buildNumber + QLatin1Char(')');
}

// The page's skeleton follows contentKey, which runBusy holds for the length of the fetch. The
// retries of single parts use other keys, so they leave the skeleton alone.
core::Task<> MoreViewModel::load()
{
    const QString key = contentKey();
    co_await runBusy(key, _fetch());
}

core::Task<> MoreViewModel::refresh()
{
    co_await load();
}

// Needs no service, so it works even when the load fails.
void MoreViewModel::loadVersion()
{
    _versionText = versionTextOf(QCoreApplication::applicationVersion(), QStringLiteral(HALVORA_BUILD_NUMBER));
    notifyListeners();
}

// The order matters: the profile must be stored before _readRecord works out the name, and the
// record must be read before it is decided whether the public profile is asked for at all.
core::Task<> MoreViewModel::_fetch()
{
    const core::AliveToken::Guard alive = aliveGuard();
    AuthService &auth = core::locator().get<AuthService>();

    // 1. Who is signed in. Without the profile the page shows no one, and
    // says so; the link, the balance and the rest do not depend on it.
    std::optional<models::UserProfileDto> profile;
    // Kept and not thrown at once, so that a missing profile does not stop the reads after it.
    // Both later exits of a finished load throw it on to runBusy.
    std::exception_ptr profileFailure;
    try {
        profile = co_await auth.myProfile();
    } catch (...) {
        profileFailure = std::current_exception();
    }
    if (!alive)
        co_return;
    // On a failure the fields keep the values of the last good load, and _profileKnown stays true
    // once it was set.
    if (profile) {
        _profile = profile;
        _profileKnown = true;
        _email = profile->email().value_or(QString());
        _photoUrl = auth.photoUrl();
    }

    // 2-3. The therapist's own record in the directory, walked page by page
    // (a practice beyond the first page is still found). Only the specialty,
    // and the name when the profile has none, depend on it.
    const bool recordRead = co_await _readRecord();
    if (!alive)
        co_return;

    notifyListeners();

    // 5. The balance; without it the hub still loads.
    co_await _readCredits();
    if (!alive)
        co_return;

    // 6. The public profile, the requests waiting and the intake forms. A
    // directory that answered without her record leaves them as they were; one
    // that could not be read decides nothing.
    if (recordRead && !_own) {
        // The read worked and found no record of hers. The count and the badge are reset and the
        // band shows no read failure, while _slug and _formularios are not touched. The load ends
        // here, without asking for the public profile, the requests or the forms.
        _pendingRequests = 0;
        _verified = false;
        _staffUnread = false;
        notifyListeners();
        if (profileFailure)
            std::rethrow_exception(profileFailure);
        co_return;
    }
    // The answer is not needed here: _readStaff has already set its own flag, and the load goes on
    // either way.
    co_await _readStaff();
    if (!alive)
        co_return;

    // Only their count depends on the pending requests: failing, they leave
    // the hub standing and the count as it was.
    try {
        const QList<models::ReservationDto> pending =
            co_await core::locator().get<StaffAgendaService>().loadPendingRequests();
        if (!alive)
            co_return;
        _pendingRequests = int(pending.size());
    } catch (...) {
        // The object can also go away while a call is failing, so the catch asks too before the
        // next read uses this object.
        if (!alive)
            co_return;
    }

    try {
        const QList<models::FormularioAdmision> forms = co_await core::locator().get<FormulariosAdmisionService>().list();
        if (!alive)
            co_return;
        _formularios = forms;
    } catch (...) {
        // The forms read before stay: none read is not "no forms".
        if (!alive)
            co_return;
    }
    notifyListeners();
    if (profileFailure)
        std::rethrow_exception(profileFailure);
}

// Works out name and specialty from the stored profile and record. Without a profile it changes
// nothing, even if the record was read, which is why _fetch stores the profile first. After one
// good read _recordRead stays true, so a later failure goes on using the older record.
void MoreViewModel::_applyWho()
{
    if (!_profile)
        return;
    _displayName = displayNameOf(*_profile, _recordRead ? _own : std::nullopt);
    if (_recordRead)
        _specialty = _own ? _own->specialty().value_or(QString()) : QString();
    else
        _specialty.clear();
}

// The result tells about this one read, _recordUnread about all of them. After a good load, a
// failed reload answers false but leaves _recordUnread false and the old record in place. An
// answer without a record counts as read and clears _own.
core::Task<bool> MoreViewModel::_readRecord()
{
    const core::AliveToken::Guard alive = aliveGuard();
    std::optional<models::ProfessionalDto> own;
    bool read = true;
    try {
        own = co_await core::locator().get<BookingApiService>().getCurrentProfessional();
    } catch (...) {
        read = false;
    }
    if (!alive)
        co_return false;
    if (read) {
        _own = own;
        _recordRead = true;
    }
    _recordUnread = !_recordRead;
    _applyWho();
    notifyListeners();
    co_return read;
}

// Replaces slug, badge and slot duration together from one answer; a failed read leaves all three
// as they were. _staffUnread turns true only while no read has ever worked.
core::Task<bool> MoreViewModel::_readStaff()
{
    const core::AliveToken::Guard alive = aliveGuard();
    std::optional<core::Json> staff;
    try {
        staff = co_await core::locator().get<BookingApiService>().staffMe();
    } catch (...) {
        staff.reset();
    }
    if (!alive)
        co_return false;
    if (staff) {
        _staffRead = true;
        _slug = staffText(*staff, "slug");
        // Each check guards the next, so the conversion runs only on a real boolean. A missing
        // member, or the text "true", counts as not verified.
        _verified = staff->is_object() && staff->contains("isVerified") && (*staff)["isVerified"].is_boolean()
                    && (*staff)["isVerified"].get<bool>();
        // Cleared first, so that an answer without a usable duration does not leave the one from
        // an earlier answer.
        _slotDuration.reset();
        if (staff->is_object() && staff->contains("slotDurationMinutes")
            && (*staff)["slotDurationMinutes"].is_number()) {
            const double minutes = (*staff)["slotDurationMinutes"].get<double>();
            // Only finite values above 0 and below a million are taken, which also keeps the cast
            // within the range of int. The fraction is cut off, not rounded: 45.9 becomes 45.
            if (std::isfinite(minutes) && minutes > 0 && minutes < 1e6)
                _slotDuration = int(std::trunc(minutes));
        }
    }
    _staffUnread = !_staffRead;
    notifyListeners();
    co_return staff.has_value();
}

// Balance and percentage come from the same answer and change together. As with the other parts, a
// failed read after a good one keeps the old figures and answers false.
core::Task<bool> MoreViewModel::_readCredits()
{
    const core::AliveToken::Guard alive = aliveGuard();
    std::optional<models::MisCreditosDto> creditos;
    try {
        creditos = co_await core::locator().get<CreditosApiService>().getMios();
    } catch (...) {
        creditos.reset();
    }
    if (!alive)
        co_return false;
    if (creditos) {
        _creditsRead = true;
        _creditBalance = creditos->saldo();
        _consumedPercentage = CreditosFormat::porcentajeConsumido(creditos->consumidos(), creditos->totalCargado());
    }
    // A balance never read is not 0: the card says it could not be read.
    _creditsUnread = !_creditsRead;
    notifyListeners();
    co_return creditos.has_value();
}

// Key and text are taken by value because the retry methods return this task without awaiting it:
// their temporaries are gone while the read is still waiting. The method pointer picks which part
// is read again.
core::Task<> MoreViewModel::_retryPart(QString key, ReadPart read, QString failedAgain)
{
    // One retry of a part at a time; its read starts only once that is known.
    if (busy(key))
        co_return;
    const core::AliveToken::Guard alive = aliveGuard();
    setBusyFor(key, true);
    notifyListeners();
    core::Task<bool> reading = (this->*read)();
    // The reads catch their own service failures and answer false, so the busy flag below is
    // cleared on that road too. A failure thrown from here would leave the button waiting for
    // good.
    const bool readNow = co_await std::move(reading);
    if (!alive)
        co_return;
    setBusyFor(key, false);
    notifyListeners();
    // A success needs no message, since the read has already notified and the part itself replaces
    // the failure line.
    if (!readNow)
        tellOnPage(failedAgain);
}

core::Task<> MoreViewModel::retryRecord()
{
    return _retryPart(recordKey(), &MoreViewModel::_readRecord,
                      QStringLiteral("Todavía no se pudieron cargar tus datos profesionales."));
}

core::Task<> MoreViewModel::retryStaff()
{
    return _retryPart(staffKey(), &MoreViewModel::_readStaff, QStringLiteral("Todavía no se pudo cargar tu perfil público."));
}

core::Task<> MoreViewModel::retryCredits()
{
    return _retryPart(creditsKey(), &MoreViewModel::_readCredits,
                      QStringLiteral("Todavía no se pudieron cargar tus créditos."));
}

// First name and surname from the profile win, then the name in the directory record, then the
// user name. A profile with only a surname "Ruiz" already gives "Ruiz", and the record is not
// asked.
QString MoreViewModel::displayNameOf(const models::UserProfileDto &profile,
                                     const std::optional<models::ProfessionalDto> &own)
{
    QString name = joinedName(profile.name(), profile.surname());
    if (name.isEmpty() && own)
        name = own->displayName().value_or(own->name()).trimmed();
    if (name.isEmpty())
        name = profile.userName().value_or(QString());
    return name;
}

QString MoreViewModel::initials() const
{
    return initialsOf(_displayName);
}

// A name that yields no initials gets a dash, so the avatar is not left blank.
QString MoreViewModel::initialsOf(const QString &displayName)
{
    const QString result = ui::initialsOf(displayName);
    return result.isEmpty() ? QStringLiteral("—") : result;
}

// The short form for reading, not for opening: scheme, port and path of the base are dropped and
// only host, slash and slug remain. copyLink uses admissionUrl instead.
QString MoreViewModel::admissionLink() const
{
    if (!hasAdmissionLink())
        return QString();
    const QString base = AppConfig::intakeBaseUrlNormalized();
    const QUrl url(base);
    QString host = url.isValid() ? url.host() : QString();
    // QUrl takes a base without a scheme for a path and reports no host. Then the base itself
    // serves as the host, less a leading http or https in any letter case.
    if (host.isEmpty()) {
        host = base;
        host.remove(QRegularExpression(QStringLiteral("^https?://"), QRegularExpression::CaseInsensitiveOption));
    }
    return host + QLatin1Char('/') + _slug;
}

QString MoreViewModel::admissionUrl() const
{
    if (!hasAdmissionLink())
        return QString();
    return AppConfig::intakeSlugUrl(_slug);
}

QString MoreViewModel::requestStatus() const
{
    return requestStatusOf(_pendingRequests);
}

// 0 gives only "Recibiendo solicitudes", 1 adds "1 pendiente", and 3 adds "3 pendientes".
QString MoreViewModel::requestStatusOf(int pending)
{
    if (pending == 0)
        return QStringLiteral("Recibiendo solicitudes");
    return QStringLiteral("Recibiendo solicitudes · ") + QString::number(pending)
           + (pending == 1 ? QStringLiteral(" pendiente") : QStringLiteral(" pendientes"));
}

std::optional<QString> MoreViewModel::pendingRequestsLabel() const
{
    return pendingRequestsLabelOf(_pendingRequests);
}

// No value at all for 0, so the caller can leave the label out rather than show a zero.
std::optional<QString> MoreViewModel::pendingRequestsLabelOf(int pending)
{
    if (pending == 0)
        return std::nullopt;
    if (pending == 1)
        return QStringLiteral("1 solicitud pendiente");
    return QString::number(pending) + QStringLiteral(" solicitudes pendientes");
}

// The first form that is on the link and has a name that is not blank decides, so the order of the
// list matters.
std::optional<QString> MoreViewModel::defaultFormularioNombre() const
{
    for (const models::FormularioAdmision &form : _formularios)
        if (form.enLink() && !form.nombre().trimmed().isEmpty())
            return form.nombre().trimmed();
    return std::nullopt;
}

QString MoreViewModel::saldoCreditosLabel() const
{
    return CreditosFormat::creditos(_creditBalance);
}

void MoreViewModel::copyLink()
{
    // Without this check an empty text would replace what the user has on the clipboard, and the
    // message would still say that a link was copied.
    if (!hasAdmissionLink())
        return;
    core::locator().get<Clipboard>().setText(admissionUrl());
    tellOnPage(QStringLiteral("Link copiado"));
}

// Reads the forms only when none are held, for a tap that comes before the load got that far or
// after its read failed. A failure is not reported; callers look at the list, and must check their
// own guard first. An account without forms asks again each time.
core::Task<> MoreViewModel::_ensureFormularios()
{
    if (!_formularios.isEmpty())
        co_return;
    const core::AliveToken::Guard alive = aliveGuard();
    try {
        const QList<models::FormularioAdmision> forms = co_await core::locator().get<FormulariosAdmisionService>().list();
        if (alive)
            _formularios = forms;
    } catch (...) {
        // The list stays as it was.
    }
}

core::Task<> MoreViewModel::shareOrCopyIntakeForm()
{
    if (!hasAdmissionLink())
        co_return;
    const core::AliveToken::Guard alive = aliveGuard();
    co_await _ensureFormularios();
    if (!alive)
        co_return;
    // With no form to choose from, or no view to open the sheet, sharing falls back to copying the
    // plain link.
    if (_formularios.isEmpty() || !_intakeLinkSharer) {
        copyLink();
        co_return;
    }
    // A copy, because a reload may replace _formularios while the sheet is open.
    const QList<models::FormularioAdmision> forms = _formularios;
    const QPointer<const MoreViewModel> self(this);
    // The sheet may report after the page has closed, so the message is sent only if the view
    // model still exists.
    const std::function<void(const QString &)> onCopied = [self](const QString &text) {
        if (self)
            self->tellOnPage(text);
    };
    co_await _intakeLinkSharer(forms, onCopied);
}

core::Task<> MoreViewModel::previewIntake()
{
    const core::AliveToken::Guard alive = aliveGuard();
    co_await _ensureFormularios();
    if (!alive)
        co_return;
    if (_formularios.isEmpty()) {
        tellOnPage(QStringLiteral("Creá un formulario de admisión para ver la vista previa."));
        co_return;
    }
    if (!_previewFormChooser)
        co_return;
    const QList<models::FormularioAdmision> forms = _formularios;
    const std::optional<models::FormularioAdmision> chosen = co_await _previewFormChooser(forms);
    // Stops here when no form was picked, before anything in the shared booking flow is changed.
    if (!alive || !chosen)
        co_return;
    BookingFlowService &flow = core::locator().get<BookingFlowService>();
    // The flow service is shared, so what an earlier run left goes first. Clearing after the
    // assignments could undo them.
    flow.clearSessionState();
    flow.formId = chosen->id();
    flow.form = *chosen;
    if (!_slug.isEmpty())
        flow.slug = _slug;
    flow.answers.clear();
    NavigatorStateExtension navigation(core::locator().get<core::NavigationService>());
    // Spawned, not awaited, so this action ends while the preview page is still open.
    core::spawn(awaitPage(navigation.navigateToIntakeWelcomeView(true)), "MoreViewModel.previewIntake");
}

core::Task<> MoreViewModel::shareColleagueInvite()
{
    // The optional always holds a value here, an empty text when no slug is known.
    const std::optional<QString> slug = _slug;
    co_await core::locator().get<ColleagueInviteService>().compartir(slug);
}

core::Task<> MoreViewModel::logout()
{
    // The pages are asked first, as on every road of the sign-out.
    co_await SignOutFlow::signOut(core::locator().get<core::DialogService>());
}

QString MoreViewModel::signOutQuestionText(int pendingRecordings, bool keyForThisRunOnly)
{
    return SignOutFlow::questionText(pendingRecordings, keyForThisRunOnly);
}

// Asks first, then deletes. The busy flag is raised only after the confirmation, so the link stays
// active while the question is open.
core::Task<> MoreViewModel::deleteAccount()
{
    const QString key = deleteAccountKey();
    if (busy(key))
        co_return;
    const core::AliveToken::Guard alive = aliveGuard();
    core::DialogRequest request;
    request.title = QStringLiteral("Eliminar cuenta");
    request.description = QStringLiteral(
        "Se eliminarán permanentemente tus pacientes, sesiones y notas clínicas. Esta acción no se puede deshacer.");
    request.mainButtonTitle = QStringLiteral("Eliminar");
    request.secondaryButtonTitle = QStringLiteral("Cancelar");
    const std::optional<core::DialogResponse> answer =
        co_await askOnPage(core::locator().get<core::DialogService>(), request);
    // Busy is asked a second time because another tap may have confirmed its own question while
    // this one was open. A dismissed dialog gives no answer and counts as a refusal.
    if (!alive || !answer || !answer->confirmed || busy(key))
        co_return;
    core::NavigationService &navigation = core::locator().get<core::NavigationService>();
    setBusyFor(key, true);
    notifyListeners();
    bool deleted = false;
    std::exception_ptr failure;
    try {
        deleted = co_await core::locator().get<AuthService>().deleteAccount();
    } catch (...) {
        failure = std::current_exception();
    }
    if (alive) {
        setBusyFor(key, false);
        notifyListeners();
    }
    if (failure) {
        // After a deletion that got no answer, a server that no longer takes
        // this session (its renewal refused, the session ended) says that the
        // account is gone.
        const bool goneBefore = _deletionNotKnown && !core::locator().get<AuthService>().heldRefreshToken();
        _deletionNotKnown = ApiService::isUnknownOutcome(failure);
        tellOnPage(goneBefore ? deletedBeforeText() : deleteAccountFailedText(failure));
        co_return;
    }
    // The account is gone: nothing a page asks can keep it.
    if (deleted)
        navigation.clearStackAndShow(QStringLiteral("/login-view"), {}, core::Leaving::decided);
}

QString MoreViewModel::deleteAccountFailedText(const std::exception_ptr &failure)
{
    return ApiService::changeFailureText(
        failure, QStringLiteral("No se pudo eliminar la cuenta. Intentá de nuevo."),
        QStringLiteral("se eliminó la cuenta"),
        QStringLiteral("Si querés eliminarla, intentá de nuevo: si ya se eliminó, el próximo intento o tu próximo "
                       "ingreso te lo va a decir."));
}

// This and the methods below return nothing and take no arguments, which lets the settings rows
// hold them as method pointers. Each spawns its navigation, so the caller does not wait for the
// page to close.
void MoreViewModel::openGeneral()
{
    NavigatorStateExtension navigation(core::locator().get<core::NavigationService>());
    core::spawn(awaitPage(navigation.navigateToGeneralSettingsView()), "MoreViewModel.openGeneral");
}

void MoreViewModel::openPlantillas()
{
    NavigatorStateExtension navigation(core::locator().get<core::NavigationService>());
    core::spawn(awaitPage(navigation.navigateToPlantillasNotaView()), "MoreViewModel.openPlantillas");
}

void MoreViewModel::openMarcos()
{
    NavigatorStateExtension navigation(core::locator().get<core::NavigationService>());
    core::spawn(awaitPage(navigation.navigateToMarcosTerapeuticosView()), "MoreViewModel.openMarcos");
}

void MoreViewModel::openFormularios()
{
    NavigatorStateExtension navigation(core::locator().get<core::NavigationService>());
    core::spawn(awaitPage(navigation.navigateToFormulariosAdmisionView()), "MoreViewModel.openFormularios");
}

// The "Agenda" row leads to the availability page.
void MoreViewModel::openAgenda()
{
    NavigatorStateExtension navigation(core::locator().get<core::NavigationService>());
    core::spawn(awaitPage(navigation.navigateToDisponibilidadView()), "MoreViewModel.openAgenda");
}

void MoreViewModel::openConfiguraciones()
{
    NavigatorStateExtension navigation(core::locator().get<core::NavigationService>());
    core::spawn(awaitPage(navigation.navigateToConfiguracionesView()), "MoreViewModel.openConfiguraciones");
}

void MoreViewModel::openNotifications()
{
    NavigatorStateExtension navigation(core::locator().get<core::NavigationService>());
    core::spawn(awaitPage(navigation.navigateToNotificacionesView()), "MoreViewModel.openNotifications");
}

// Reached from the credits card, which calls it directly and not through the settings rows.
void MoreViewModel::openMiSuscripcion()
{
    NavigatorStateExtension navigation(core::locator().get<core::NavigationService>());
    core::spawn(awaitPage(navigation.navigateToMiSuscripcionView()), "MoreViewModel.openMiSuscripcion");
}

void MoreViewModel::openInvitarColegas()
{
    NavigatorStateExtension navigation(core::locator().get<core::NavigationService>());
    core::spawn(awaitPage(navigation.navigateToInvitarColegasView()), "MoreViewModel.openInvitarColegas");
}

void MoreViewModel::openComunidad()
{
    NavigatorStateExtension navigation(core::locator().get<core::NavigationService>());
    core::spawn(awaitPage(navigation.navigateToComunidadView()), "MoreViewModel.openComunidad");
}
