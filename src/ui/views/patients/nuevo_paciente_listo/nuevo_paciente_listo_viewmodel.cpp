/*
 * Turns a newly added patient into the texts of the ready page and carries out its actions. The
 * texts are computed on each call from the patient given at construction. The actions go through
 * the navigation service, which may be absent, in which case they do nothing. Sending the link is
 * the one longer path: it fetches a slug, builds the address and opens the share sheet, checking
 * after the wait that the model and the page still exist.
 */
#include "ui/views/patients/nuevo_paciente_listo/nuevo_paciente_listo_viewmodel.h"

#include "config/app_config.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "core/snackbar_service.h"
#include "routing/navigator_state_extension.h"
#include "routing/routes.h"
#include "services/agenda/booking_api_service.h"
#include "text/initials.h"
#include "ui/widgets/patients/share_patient_invite_sheet.h"

#include <QPointer>

namespace {

// A service that isn't registered gives null instead of a failed lookup. The pointer refers to the
// locator's own object, so it must not be deleted here.
template<class T>
T *fromLocatorIfAny()
{
    return core::locator().isRegistered<T>() ? &core::locator().get<T>() : nullptr;
}

// Trimming first keeps a leading space from counting as the first letter: "  ana" gives "A".
QString inicial(const QString &text)
{
    const QString trimmed = text.trimmed();
    return ui::firstLetter(trimmed).toUpper();
}

// A page opened for its own sake: its closing value is of no use here.
core::Task<> abrir(core::Task<QVariant> pagina)
{
    // The task was taken by value, so this coroutine's frame keeps it alive until it finishes.
    co_await std::move(pagina);
}

} // namespace

NuevoPacienteListoViewModel::NuevoPacienteListoViewModel(models::PacienteListaDto paciente, QObject *parent)
    : NuevoPacienteListoViewModel(std::move(paciente), fromLocatorIfAny<core::NavigationService>(),
                                  fromLocatorIfAny<BookingApiService>(), parent)
{
}

NuevoPacienteListoViewModel::NuevoPacienteListoViewModel(models::PacienteListaDto paciente,
                                                         core::NavigationService *navigation,
                                                         BookingApiService *booking, QObject *parent)
    : core::BaseViewModel(parent), _paciente(std::move(paciente)), _navigation(navigation), _booking(booking)
{
}

// One missing name still leaves one letter; the question mark appears only when both are blank.
QString NuevoPacienteListoViewModel::iniciales() const
{
    const QString letras = inicial(_paciente.nombre()) + inicial(_paciente.apellido());
    return letras.isEmpty() ? QStringLiteral("?") : letras;
}

QString NuevoPacienteListoViewModel::titulo() const
{
    return _paciente.nombre() + QStringLiteral(" ya está en tu lista");
}

QString NuevoPacienteListoViewModel::bajada() const
{
    // A missing note and one made of blanks count alike as no note.
    const bool conNota = !_paciente.notaGeneral().value_or(QString()).trimmed().isEmpty();
    return QStringLiteral("Su próxima sesión será la número ") + QString::number(_paciente.proximaSesionNumero())
           + QStringLiteral(".")
           + (conNota ? QStringLiteral(" La nota general quedó al inicio de su línea de tiempo.")
                      : QStringLiteral(" Puedes completar la nota general desde su ficha."));
}

// The name plus at most one way of contact: the phone wins, the email is used only without a
// phone, and with neither the name stands alone without a separator.
QString NuevoPacienteListoViewModel::contacto() const
{
    QStringList pieces{_paciente.nombreCompleto()};
    const QString telefono = _paciente.telefono().value_or(QString()).trimmed();
    const QString email = _paciente.email().value_or(QString()).trimmed();
    if (!telefono.isEmpty())
        pieces.append(telefono);
    else if (!email.isEmpty())
        pieces.append(email);
    return pieces.join(QStringLiteral(" · "));
}

void NuevoPacienteListoViewModel::verFicha()
{
    if (!_navigation)
        return;
    core::spawn(abrir(NavigatorStateExtension(*_navigation).replaceWithPatientDetailView(_paciente.id(), 0)),
                "NuevoPacienteListo.verFicha");
}

// Opens the same view as verFicha; only the last argument differs, 2 instead of 0.
void NuevoPacienteListoViewModel::editarConfiguracion()
{
    if (!_navigation)
        return;
    core::spawn(abrir(NavigatorStateExtension(*_navigation).replaceWithPatientDetailView(_paciente.id(), 2)),
                "NuevoPacienteListo.editarConfiguracion");
}

void NuevoPacienteListoViewModel::editarNotaGeneral()
{
    if (!_navigation)
        return;
    // A missing note is passed as an empty string.
    core::spawn(abrir(NavigatorStateExtension(*_navigation)
                          .replaceWithNotaGeneralView(_paciente.id(), _paciente.nombre(),
                                                      _paciente.notaGeneral().value_or(QString()))),
                "NuevoPacienteListo.editarNotaGeneral");
}

void NuevoPacienteListoViewModel::agendar()
{
    if (_navigation)
        _navigation->clearStackAndShow(QString::fromLatin1(Routes::agendaView));
}

void NuevoPacienteListoViewModel::configurarSesionesFijas()
{
    if (!_navigation)
        return;
    core::spawn(abrir(NavigatorStateExtension(*_navigation).navigateToTurnoManualView()),
                "NuevoPacienteListo.configurarSesionesFijas");
}

// A handler that has been set replaces the notice on the page; the text never goes to both.
void NuevoPacienteListoViewModel::aviso(const QString &text)
{
    if (_snackbar) {
        _snackbar(text);
        return;
    }
    tellOnPage(text);
}

core::Task<> NuevoPacienteListoViewModel::enviarLink()
{
    if (!_navigation)
        co_return;
    // A guarded pointer, because the page may be closed during the request below.
    QPointer<QWidget> context(_navigation->currentPage());
    if (!context)
        co_return;
    const core::AliveToken::Guard alive = aliveGuard();
    QString slug;
    if (_booking) {
        try {
            const core::Json staff = co_await _booking->staffMe();
            if (!alive)
                co_return;
            // A reply that is no object, has no slug or holds something other than a string leaves
            // the slug empty, so it ends in the same notice as a failed request.
            const auto found = staff.is_object() ? staff.find("slug") : staff.end();
            if (staff.is_object() && found != staff.end() && found->is_string())
                slug = QString::fromStdString(found->get<std::string>()).trimmed();
        } catch (...) {
            slug.clear();
        }
        // Repeated because an exception skips the check inside the try, and the lines below use
        // members.
        if (!alive)
            co_return;
    }
    if (slug.isEmpty()) {
        aviso(QStringLiteral("No se pudo armar el link. Revisá tu perfil público."));
        co_return;
    }
    const QString link = AppConfig::patientInviteUrl(slug, _paciente.id());
    if (!context)
        co_return;
    // The sheet may call back after this model is gone; the guarded pointer then drops the text.
    QPointer<NuevoPacienteListoViewModel> self(this);
    std::function<void(const QString &)> feedback = [self](const QString &text) {
        if (self)
            self->aviso(text);
    };
    co_await showSharePatientInviteSheet(context, _paciente.nombre(), feedback, link);
}
