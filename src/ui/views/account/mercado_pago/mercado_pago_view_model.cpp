/*
 * Keeps the state of a professional's Mercado Pago link and runs the requests that change it.
 * load() finds the professional's id and then reads the link; connect() and disconnect() need that
 * id, so they depend on an earlier load. Connecting opens a browser page and sets a flag, and the
 * next Resumed event uses that flag to load again. Each coroutine takes an alive guard before it
 * waits and checks it before touching members afterwards, since the page can close during a
 * request. Results reach the widgets through notifyListeners().
 */
#include "ui/views/account/mercado_pago/mercado_pago_view_model.h"

#include "core/app_lifecycle.h"
#include "core/dialog_service.h"
#include "core/external_address.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "platform/url_launcher.h"
#include "services/agenda/booking_api_service.h"
#include "services/session/api_service.h"
#include "time/clinic_time.h"

using models::MpLinkStatus;

namespace {

// Gives null when no lifecycle is registered. load() then skips the listener, and coming back from
// the browser does not reload the link by itself.
core::AppLifecycle *lifecycleFromLocator()
{
    return core::locator().isRegistered<core::AppLifecycle>() ? &core::locator().get<core::AppLifecycle>() : nullptr;
}

const QString kStartFailed = QStringLiteral("No se pudo iniciar la vinculación.");
// After a change whose answer never came, when the link could not be read either.
const QString kLookAgain = QStringLiteral("Volvé a abrir esta pantalla para ver cómo quedó.");

} // namespace

MercadoPagoViewModel::MercadoPagoViewModel(core::AppLifecycle *lifecycle, QObject *parent)
    : core::BaseViewModel(parent), _lifecycle(lifecycle ? lifecycle : lifecycleFromLocator())
{
}

MercadoPagoViewModel::~MercadoPagoViewModel()
{
    QObject::disconnect(_lifecycleListener);
}

// The instant is turned into the clinic's wall time before the date is taken, because the day can
// differ. For a clinic three hours behind UTC, an access ending on 6 March at 01:00 UTC shows
// 05/03.
std::optional<QString> MercadoPagoViewModel::vencimientoLabel() const
{
    if (!_link.accessExpiresAt())
        return std::nullopt;
    const QDate date = ClinicTime::wall(*_link.accessExpiresAt()).date();
    return QStringLiteral("Vence el ") + date.toString(QStringLiteral("dd/MM/yyyy"));
}

// Revoked is tested first, so a link that is also near its end shows the message that asks for
// action.
std::optional<QString> MercadoPagoViewModel::warning() const
{
    if (_link.isRevoked())
        return QStringLiteral("La conexión se perdió. Volvé a conectar para no perder cobros.");
    if (_link.isExpiringSoon())
        return QStringLiteral("La conexión está por vencer. Se renueva sola; si falla, volvé a conectar.");
    return std::nullopt;
}

bool MercadoPagoViewModel::canDisconnect() const
{
    return !_link.isBusinessAccount() && (_link.isLinked() || _link.isRevoked());
}

// The second condition keeps the switch usable when the business account is on but its link is
// lost; without it, it could not be turned off.
bool MercadoPagoViewModel::businessSwitchEnabled() const
{
    return !isBusy() && (_link.isLinked() || _link.isBusinessAccount());
}

// Also notifies, so callers that were busy clear the busy flag first; the widgets then see the
// error and the idle state together.
void MercadoPagoViewModel::setError(const QString &text)
{
    _errorText = text;
    notifyListeners();
}

// Runs on opening, after coming back from the browser and after a disconnect. When a read fails,
// the link from before is kept and only the error text changes.
core::Task<> MercadoPagoViewModel::load()
{
    _errorText.reset();
    // load() runs more than once, so the old listener is dropped before a new one is made;
    // otherwise they would add up. The QObject:: prefix is needed here and below because this
    // class has its own connect() and disconnect(), which hide the inherited ones.
    QObject::disconnect(_lifecycleListener);
    if (_lifecycle)
        _lifecycleListener = QObject::connect(_lifecycle, &core::AppLifecycle::stateChanged, this,
                                              [this](core::AppLifecycleState state) { didChangeAppLifecycleState(state); });
    const core::AliveToken::Guard alive = aliveGuard();
    BookingApiService &booking = core::locator().get<BookingApiService>();
    try {
        setBusy(true);
        notifyListeners();
        core::Json staff;
        try {
            staff = co_await booking.staffMe();
        } catch (...) {
            // Clears the busy flag for a failed staff request, then passes the exception to the
            // outer handler, which sets the error text.
            if (alive)
                setBusy(false);
            throw;
        }
        if (!alive)
            co_return;
        setBusy(false);
        std::optional<QString> id;
        // A missing or null id means there is no professional, which is not an error. An id of
        // another kind, such as the number 12, throws and ends as a load error.
        if (staff.is_object() && staff.contains("professionalId") && !staff["professionalId"].is_null()) {
            if (!staff["professionalId"].is_string())
                throw core::JsonTypeError::wrongKind(QStringLiteral("professionalId"), QStringLiteral("text"),
                                                     staff["professionalId"]);
            id = QString::fromStdString(staff["professionalId"].get<std::string>());
        }
        _professionalId = id;
        // Without an id there is no link to ask for, so the state goes back to an empty link with
        // no error. A later connect() then stops with its own message.
        if (!id || id->isEmpty()) {
            _link = MpLinkStatus();
            notifyListeners();
            co_return;
        }
        const std::optional<QString> query = id;
        const core::Json reply = co_await booking.getMpLinkStatus(query);
        if (!alive)
            co_return;
        _link = MpLinkStatus::fromJson(reply);
    } catch (...) {
        if (!alive)
            co_return;
        _errorText = QStringLiteral("No se pudo cargar Mercado Pago.");
    }
    notifyListeners();
}

core::Task<> MercadoPagoViewModel::connect()
{
    _errorText.reset();
    if (!_professionalId || _professionalId->isEmpty()) {
        setError(kStartFailed);
        co_return;
    }
    co_await _connect(*_professionalId);
}

// Takes the id by value so that the coroutine holds its own copy; the member may be replaced by a
// load() while this one waits.
core::Task<> MercadoPagoViewModel::_connect(QString professionalId)
{
    const core::AliveToken::Guard alive = aliveGuard();
    setBusy(true);
    notifyListeners();
    QString address;
    try {
        const core::Json reply = co_await core::locator().get<BookingApiService>().startMpLink(professionalId);
        if (!alive)
            co_return;
        // A missing or non-text address leaves the string empty, as does one made only of spaces
        // after trimming. All of these end in the same error below.
        if (reply.is_object() && reply.contains("authorizationUrl") && reply["authorizationUrl"].is_string())
            address = QString::fromStdString(reply["authorizationUrl"].get<std::string>()).trimmed();
    } catch (...) {
        if (!alive)
            co_return;
        setBusy(false);
        setError(kStartFailed);
        co_return;
    }
    setBusy(false);
    if (address.isEmpty()) {
        setError(kStartFailed);
        co_return;
    }
    // The page is the server's choice: only a web address is opened, and it
    // is never logged (it carries the link's state code).
    const std::optional<QUrl> page = core::ExternalAddress::parseWeb(address);
    if (!page) {
        setError(kStartFailed);
        co_return;
    }
    if (!core::locator().get<platform::UrlLauncher>().openExternal(*page)) {
        setError(QStringLiteral("No se pudo abrir Mercado Pago."));
        co_return;
    }
    // Set only once the browser has opened, so a failed attempt does not cause a reload on the
    // next Resumed event.
    _waitingForReturn = true;
    notifyListeners();
}

// Reloads once for each trip to the browser. The flag is cleared before load() starts, so a second
// Resumed event does nothing until connect() opens the page again.
void MercadoPagoViewModel::didChangeAppLifecycleState(core::AppLifecycleState state)
{
    if (state != core::AppLifecycleState::Resumed || !_waitingForReturn || isDisposed())
        return;
    _waitingForReturn = false;
    core::spawn(load(), "MercadoPagoViewModel.load");
}

// Asks first, then sends the request. It ends in one of three ways: success loads the link again,
// a clear failure shows a message, and an unknown outcome is settled by reading the link.
core::Task<> MercadoPagoViewModel::disconnect()
{
    const core::AliveToken::Guard alive = aliveGuard();
    core::DialogRequest request;
    request.title = QStringLiteral("Desconectar Mercado Pago");
    request.description = QStringLiteral("Los cobros online dejan de acreditarse en esa cuenta.");
    request.mainButtonTitle = QStringLiteral("Desconectar");
    request.secondaryButtonTitle = QStringLiteral("Cancelar");
    const std::optional<core::DialogResponse> answer = co_await askOnPage(core::locator().get<core::DialogService>(), request);
    if (!alive)
        co_return;
    // A dialog that gave no answer counts as a cancel, and nothing has changed yet at this point.
    if (!answer || !answer->confirmed || !_professionalId)
        co_return;
    _errorText.reset();
    setBusy(true);
    notifyListeners();
    const QString id = *_professionalId;
    // The exception is kept for later because C++ does not allow co_await inside a catch block,
    // and the unknown outcome has to wait for another request.
    std::exception_ptr failure;
    try {
        co_await core::locator().get<BookingApiService>().disconnectMpLink(id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    if (failure && ApiService::isUnknownOutcome(failure)) {
        // No answer: the server may have unlinked it. The link as it is now tells.
        const QString causa = ApiService::unknownOutcomeCause(failure);
        const std::optional<MpLinkStatus> now = co_await _releerVinculo(id);
        if (!alive)
            co_return;
        setBusy(false);
        if (!now) {
            setError(QStringLiteral("No sabemos si se desconectó la cuenta: %1. %2").arg(causa, kLookAgain));
            co_return;
        }
        _link = *now;
        // Still linked or revoked means the request had no effect, so the user is told to try
        // again. Otherwise the account is gone and the missing answer is not reported.
        if (_link.isLinked() || _link.isRevoked())
            setError(QStringLiteral("El pedido de desconectar quedó sin respuesta (%1) y la cuenta sigue conectada. "
                                    "Intentá de nuevo.")
                         .arg(causa));
        else
            notifyListeners();
        co_return;
    }
    setBusy(false);
    if (failure) {
        // The message is chosen from the link held here, not from the server's reply.
        setError(_link.isBusinessAccount()
                     ? QStringLiteral("Desactivá el cobro en la cuenta del consultorio antes de desconectar.")
                     : QStringLiteral("No se pudo desconectar la cuenta."));
        co_return;
    }
    co_await load();
}

// Turning the switch on needs a linked account, turning it off does not. The reply is itself the
// new link status, so no load() follows.
core::Task<> MercadoPagoViewModel::setBusinessAccount(bool wanted)
{
    if (!_link.canChangeCollectionMode())
        co_return;
    if (wanted && !_link.isLinked()) {
        setError(QStringLiteral("Conectá tu cuenta de Mercado Pago antes de cobrar los turnos de todos los "
                                "profesionales en ella."));
        co_return;
    }
    const core::AliveToken::Guard alive = aliveGuard();
    _errorText.reset();
    setBusy(true);
    notifyListeners();
    std::exception_ptr failure;
    try {
        const core::Json reply = co_await core::locator().get<BookingApiService>().setMpCollectionMode(wanted);
        if (!alive)
            co_return;
        _link = MpLinkStatus::fromJson(reply);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    // Reading the link again needs the professional's id. Without one, an unknown outcome gets the
    // plain failure message below.
    if (failure && ApiService::isUnknownOutcome(failure) && _professionalId) {
        // No answer: the server may have switched it. The link as it is now tells.
        const QString causa = ApiService::unknownOutcomeCause(failure);
        const QString id = *_professionalId;
        const std::optional<MpLinkStatus> now = co_await _releerVinculo(id);
        if (!alive)
            co_return;
        if (!now) {
            _errorText = QStringLiteral("No sabemos si se %1 el cobro en la cuenta del consultorio: %2. %3")
                             .arg(wanted ? QStringLiteral("activó") : QStringLiteral("desactivó"), causa, kLookAgain);
        } else {
            _link = *now;
            // The error is set only when the link differs from what was asked. If turning on got
            // no answer but the link now says on, the text stays empty and the change counts as
            // done.
            if (_link.isBusinessAccount() != wanted)
                _errorText = QStringLiteral("El pedido quedó sin respuesta (%1) y el cobro en la cuenta del consultorio "
                                            "sigue %2. Intentá de nuevo.")
                                 .arg(causa, wanted ? QStringLiteral("desactivado") : QStringLiteral("activado"));
        }
    } else if (failure) {
        _errorText = wanted ? QStringLiteral("No se pudo activar el cobro en la cuenta del consultorio.")
                            : QStringLiteral("No se pudo desactivar el cobro en la cuenta del consultorio.");
    }
    setBusy(false);
    notifyListeners();
}

// A failed request and an unreadable reply both give an empty result. It touches no members, so it
// takes no guard; callers check theirs after waiting.
core::Task<std::optional<MpLinkStatus>> MercadoPagoViewModel::_releerVinculo(QString professionalId)
{
    std::optional<MpLinkStatus> link;
    try {
        const std::optional<QString> query = professionalId;
        const core::Json reply = co_await core::locator().get<BookingApiService>().getMpLinkStatus(query);
        link = MpLinkStatus::fromJson(reply);
    } catch (...) {
        // Not read either: what the change did is still not known.
    }
    co_return link;
}

void MercadoPagoViewModel::goBack()
{
    core::locator().get<core::NavigationService>().backFrom(this);
}

bool MercadoPagoViewModel::canGoBack() const
{
    return core::locator().get<core::NavigationService>().canGoBack();
}

void MercadoPagoViewModel::dispose()
{
    // Stops lifecycle events before the base class is disposed. The handle is then emptied, so the
    // destructor's own disconnect has nothing left to do.
    QObject::disconnect(_lifecycleListener);
    _lifecycleListener = {};
    core::BaseViewModel::dispose();
}

#include "moc_mercado_pago_view_model.cpp"
