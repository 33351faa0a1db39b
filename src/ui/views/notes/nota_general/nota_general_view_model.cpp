/*
 * Runs the edit, save and leave flow of a patient's general note. The text lives in the controller
 * of _editing, and _notaBase is its Markdown as it was on opening; the difference between the two
 * decides whether leaving asks first. guardar, cerrar and pedirSalir close the page themselves
 * through backFrom, while _puedeSalir only answers the route's leave guard. They share _closed,
 * which is set before backFrom so that the page is closed once.
 */
#include "ui/views/notes/nota_general/nota_general_view_model.h"

#include "core/navigation_service.h"
#include "core/page_hold.h"
#include "core/service_locator.h"
#include "core/snackbar_service.h"
#include "services/patients/pacientes_api_service.h"
#include "services/session/api_service.h"
#include "services/shell/current_route_service.h"
#include "text/note_markdown.h"
#include "ui/widgets/notes/note_text_controller.h"

#include <QPointer>

NotaGeneralViewModel::NotaGeneralViewModel(QString pacienteId, QString notaInicial, QObject *parent)
    : NotaGeneralViewModel(std::move(pacienteId), std::move(notaInicial), NotaGeneralEditing::fromLocator(), parent)
{
}

// _editing receives *this while _notaBase, _errorMessage and _closed are still uninitialised,
// because members are built in the order the class declares them.
NotaGeneralViewModel::NotaGeneralViewModel(QString pacienteId, QString notaInicial,
                                           NotaGeneralEditing::Services services, QObject *parent)
    : core::BaseViewModel(parent), _pacienteId(std::move(pacienteId)), _services(services),
      _editing(new NotaGeneralEditing(*this, services, this))
{
    _editing->prepararNota(notaInicial.trimmed());
    // Taken after the round trip through the editor, so a note written
    // differently from what the editor writes does not count as changed.
    _notaBase = ui::deltaToMarkdown(_editing->notaController()->delta());
    if (core::locator().isRegistered<CurrentRouteService>()) {
        QPointer<NotaGeneralViewModel> self(this);
        // The guard is a plain function returning a task, so its capture is not needed once it has
        // returned; the inner coroutine captures nothing.
        core::locator().get<CurrentRouteService>().addLeaveGuard(this, [self]() -> core::Task<bool> {
            if (!self)
                return []() -> core::Task<bool> { co_return true; }();
            return self->_puedeSalir();
        });
    }
}

NotaGeneralViewModel::~NotaGeneralViewModel() = default;

bool NotaGeneralViewModel::cambio()
{
    // Compared as Markdown, so an edit that was undone by hand counts as no change.
    return ui::deltaToMarkdown(_editing->notaController()->delta()) != _notaBase;
}

void NotaGeneralViewModel::notaSnackbar(const QString &message)
{
    tellOnPage(message);
}

core::Task<> NotaGeneralViewModel::guardar()
{
    if (guardando() || isDisposed())
        co_return;
    const core::AliveToken::Guard alive = aliveGuard();
    // Dictation is stopped before the text is read below, so what it adds while stopping is saved
    // too. After an await, alive must be checked before touching any member.
    if (_editing->dictando()) {
        co_await _editing->alternarDictado();
        if (!alive)
            co_return;
    }
    _errorMessage.reset();
    notifyListeners();
    const QString key = guardarKey();
    const QString markdown = ui::deltaToMarkdown(_editing->notaController()->delta());
    // While the save is out the page stays, uncovered: its answer closes it.
    core::PageHold hold(this);
    core::Task<> work = runGuardar(markdown);
    co_await runBusy(key, std::move(work));
    if (!alive)
        co_return;
    // The failure is taken from the key's error slot and cleared there, as this method reports it
    // through _errorMessage.
    if (hasErrorFor(guardarKey())) {
        const std::exception_ptr failure = exceptionFor(guardarKey());
        clearErrorFor(guardarKey());
        bool guardada = false;
        if (ApiService::isUnknownOutcome(failure)) {
            // No answer: it may be saved. The patient's record tells.
            guardada = co_await _guardadaEnElServidor(markdown);
            if (!alive)
                co_return;
        }
        // If the reply was lost but the record already holds this same Markdown, the page closes
        // as after a normal save; otherwise it stays open with the error.
        if (!guardada) {
            hold.release();
            _errorMessage = ApiService::isUnknownOutcome(failure)
                                ? errorSinRespuesta(ApiService::unknownOutcomeCause(failure))
                                : QStringLiteral("No se pudo guardar la nota. Intenta de nuevo.");
            notifyListeners();
            co_return;
        }
    }
    hold.release();
    // A save that ends after the page was left closes nothing else.
    if (_closed || isDisposed())
        co_return;
    _closed = true;
    core::locator().get<core::NavigationService>().backFrom(this, QVariant(true));
}

core::Task<> NotaGeneralViewModel::runGuardar(QString markdown)
{
    if (!_services.pacientes)
        throw std::runtime_error("PacientesApiService is not registered");
    co_await _services.pacientes->guardarNotaGeneral(_pacienteId, markdown);
}

core::Task<bool> NotaGeneralViewModel::_guardadaEnElServidor(QString markdown)
{
    bool guardada = false;
    try {
        const models::PacienteListaDto paciente = co_await _services.pacientes->get(_pacienteId);
        // A record without a note matches an empty Markdown. A failed read leaves the result
        // false.
        guardada = paciente.notaGeneral().value_or(QString()) == markdown;
    } catch (...) {
        // Not read either: still not known.
    }
    co_return guardada;
}

void NotaGeneralViewModel::cerrar()
{
    if (_closed)
        return;
    _closed = true;
    core::locator().get<core::NavigationService>().backFrom(this, QVariant(false));
}

core::Task<> NotaGeneralViewModel::pedirSalir()
{
    // While a save is out this does nothing, since guardar closes the page when it succeeds.
    if (_closed || guardando())
        co_return;
    if (!cambio()) {
        _closed = true;
        core::locator().get<core::NavigationService>().backFrom(this);
        co_return;
    }
    const core::AliveToken::Guard alive = aliveGuard();
    const bool descartar = co_await _preguntarDescartar();
    // cerrar tests _closed again, as the page may have been closed while the question was open.
    if (alive && descartar)
        cerrar();
}

core::Task<bool> NotaGeneralViewModel::_puedeSalir()
{
    if (_closed || !cambio() || guardando())
        co_return true;
    const bool descartar = co_await _preguntarDescartar();
    co_return descartar;
}

core::Task<bool> NotaGeneralViewModel::_preguntarDescartar()
{
    return CurrentRouteService::askToDiscard(
        QStringLiteral("Lo que escribiste en la nota general no se va a guardar."));
}

void NotaGeneralViewModel::dispose()
{
    if (isDisposed())
        return;
    // Set first, so a save that resumes later does not navigate.
    _closed = true;
    _editing->disposeNotaGeneral();
    core::BaseViewModel::dispose();
}
