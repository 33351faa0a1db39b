/*
 * Holds the state behind the intake form list and carries out its actions. A load fetches the
 * forms, settles which one is selected and then notifies the layouts. The embedded editor reports
 * unsaved changes through a flag, and both changing the selection and leaving the page ask before
 * those edits are dropped. Coroutines that touch members after a wait take an alive guard before
 * it and check it afterwards, because the page can close in between.
 */
#include "ui/views/intake_forms/formularios_admision/formularios_admision_view_model.h"

#include "config/app_config.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "core/snackbar_service.h"
#include "models/intake_forms/formulario_meta.h"
#include "platform/clipboard.h"
#include "routing/navigator_state_extension.h"
#include "services/agenda/booking_api_service.h"
#include "services/intake_forms/formularios_admision_service.h"
#include "services/shell/current_route_service.h"
#include "ui/views/intake_forms/descartar_cambios_formulario.h"

#include <QPointer>

namespace {

// Gives the leave guard a task to return once the view model is gone.
core::Task<bool> allowLeaving()
{
    co_return true;
}

} // namespace

FormulariosAdmisionViewModel::FormulariosAdmisionViewModel(QObject *parent)
    : core::BaseViewModel(parent), _service(core::locator().get<FormulariosAdmisionService>()),
      _booking(core::locator().get<BookingApiService>())
{
    if (core::locator().isRegistered<CurrentRouteService>()) {
        QPointer<FormulariosAdmisionViewModel> self(this);
        // Each call makes its own coroutine; the guard object only holds a pointer.
        _removeLeaveGuard = core::locator().get<CurrentRouteService>().addLeaveGuard(this, [self]() -> core::Task<bool> {
            // A guard that outlives its view model answers yes, so it cannot hold up navigation.
            return self ? self->_puedeSalir() : allowLeaving();
        });
    }
}

FormulariosAdmisionViewModel::~FormulariosAdmisionViewModel()
{
    // Does nothing after dispose, which empties the function; it covers a view model destroyed
    // without being disposed.
    if (_removeLeaveGuard) {
        _removeLeaveGuard();
        _removeLeaveGuard = {};
    }
}

void FormulariosAdmisionViewModel::dispose()
{
    if (_removeLeaveGuard) {
        _removeLeaveGuard();
        _removeLeaveGuard = {};
    }
    core::BaseViewModel::dispose();
}

QString FormulariosAdmisionViewModel::meta(const models::FormularioAdmision &formulario) const
{
    return formularioMeta(formulario);
}

core::Task<> FormulariosAdmisionViewModel::load()
{
    // Only load marks this key as busy. Callers that use _fetch directly refresh the list without
    // the loading state.
    const QString key = contentKey();
    core::Task<> work = _fetch();
    co_await runBusy(key, std::move(work));
}

core::Task<> FormulariosAdmisionViewModel::_fetch()
{
    const core::AliveToken::Guard alive = aliveGuard();
    // If this throws, the members below are untouched and the previous list stays.
    const QList<models::FormularioAdmision> formularios = co_await _service.list();
    if (!alive)
        co_return;
    // Stored before the second request, so a failure there cannot lose the forms or the selection.
    _formularios = formularios;
    _cargado = true;
    _asegurarSeleccion();
    // Refreshes the clinic's time zone; the reply is not used here.
    try {
        // A failure here is swallowed and does not make the load fail.
        co_await _booking.staffMe();
    } catch (...) {
    }
    if (alive)
        notifyListeners();
}

// Keeps a new, still unsaved form selected, and keeps a selected form that is still listed.
// Otherwise it takes the form in the link, then the first one, then a new form. With A, B (in the
// link) and C listed and a deleted D selected, B is chosen.
void FormulariosAdmisionViewModel::_asegurarSeleccion()
{
    if (_seleccion && !_seleccion->id)
        return;
    if (_seleccion)
        for (const auto &form : _formularios)
            if (form.id() == *_seleccion->id)
                return;
    for (const auto &form : _formularios)
        if (form.enLink()) {
            _seleccion = FormularioSeleccion{form.id()};
            return;
        }
    _seleccion = _formularios.isEmpty() ? FormularioSeleccion::nuevo() : FormularioSeleccion{_formularios.first().id()};
}

core::Task<> FormulariosAdmisionViewModel::seleccionar(FormularioSeleccion seleccion)
{
    // Choosing the current selection again must not ask about its unsaved edits.
    if (_seleccion == seleccion)
        co_return;
    if (_editorConCambios) {
        const core::AliveToken::Guard alive = aliveGuard();
        const bool descartar = co_await _descartarCambios(false);
        if (!alive || !descartar)
            co_return;
    }
    _seleccion = seleccion;
    // The flag belonged to the editor being replaced; left set, the next change of selection would
    // ask about edits already discarded.
    _editorConCambios = false;
    notifyListeners();
}

core::Task<> FormulariosAdmisionViewModel::seleccionarFormulario(models::FormularioAdmision formulario)
{
    // Named first: a temporary inside a co_await is destroyed twice by GCC 12.
    const FormularioSeleccion seleccion{formulario.id()};
    co_await seleccionar(seleccion);
}

core::Task<> FormulariosAdmisionViewModel::seleccionarNuevo()
{
    const FormularioSeleccion seleccion = FormularioSeleccion::nuevo();
    co_await seleccionar(seleccion);
}

core::Task<bool> FormulariosAdmisionViewModel::_descartarCambios(bool alSalir)
{
    return preguntarDescartarCambiosFormulario(*this, alSalir);
}

// Answers the leave guard: true lets the page go. Clearing the flag after a yes keeps later checks
// from asking again about edits already given up.
core::Task<bool> FormulariosAdmisionViewModel::_puedeSalir()
{
    if (!_editorConCambios)
        co_return true;
    const core::AliveToken::Guard alive = aliveGuard();
    const bool descartar = co_await _descartarCambios(true);
    if (alive && descartar)
        _editorConCambios = false;
    co_return descartar;
}

core::Task<> FormulariosAdmisionViewModel::usarEnLink(models::FormularioAdmision formulario)
{
    if (formulario.enLink())
        co_return;
    const core::AliveToken::Guard alive = aliveGuard();
    if (formulario.esInfantojuvenil()) {
        // Without a confirmer a children's form is never put in the link, since nobody could be
        // asked.
        if (!_kidFormConfirmer)
            co_return;
        // The copy lives in the coroutine's frame, so the callable lasts through the wait even if
        // the member is replaced or destroyed.
        const KidFormConfirmer confirmer = _kidFormConfirmer;
        const bool seguir = co_await confirmer(formulario);
        if (!alive || !seguir)
            co_return;
    }
    const QString id = formulario.id();
    co_await _service.setEnLink(id);
    if (!alive)
        co_return;
    // The mark also leaves the form that had it, so the whole list is read again instead of
    // changing one entry.
    co_await _fetch();
    if (alive)
        notifyListeners();
}

void FormulariosAdmisionViewModel::copiarLinkFormulario(const models::FormularioAdmision &formulario)
{
    core::locator().get<Clipboard>().setText(AppConfig::intakeFormUrl(formulario.id()));
    avisar(QStringLiteral("Link del formulario copiado"));
}

core::Task<> FormulariosAdmisionViewModel::abrir(models::FormularioAdmision formulario)
{
    const std::optional<QString> id = formulario.id();
    co_await _abrirEditor(id);
}

core::Task<> FormulariosAdmisionViewModel::crear()
{
    // An empty id tells the editor page to start a new form.
    const std::optional<QString> nuevo;
    co_await _abrirEditor(nuevo);
}

core::Task<> FormulariosAdmisionViewModel::_abrirEditor(std::optional<QString> formularioId)
{
    const core::AliveToken::Guard alive = aliveGuard();
    NavigatorStateExtension navigation(core::locator().get<core::NavigationService>());
    co_await navigation.navigateToFormularioAdmisionEditorView(formularioId);
    // Whatever the page's outcome, the list is read again.
    if (alive)
        co_await load();
}

// Uses the same check as the constructor: without the route service no leave guard was added, so
// the page goes straight back.
void FormulariosAdmisionViewModel::goBack()
{
    // Edits not yet saved in the embedded editor ask before the page goes.
    if (core::locator().isRegistered<CurrentRouteService>())
        core::spawn(core::locator().get<CurrentRouteService>().leavePage(this), "FormulariosAdmisionViewModel.goBack");
    else
        core::locator().get<core::NavigationService>().backFrom(this);
}

void FormulariosAdmisionViewModel::avisar(const QString &text)
{
    tellOnPage(text, QString(), 2000);
}

void FormulariosAdmisionViewModel::alGuardar(const QString &id)
{
    _editorConCambios = false;
    // Set before the reload, because a new form's selection has no id and would otherwise be kept
    // as new after saving.
    _seleccion = FormularioSeleccion{id};
    core::spawn(load(), "FormulariosAdmisionViewModel.alGuardar");
}

void FormulariosAdmisionViewModel::alEliminar()
{
    _editorConCambios = false;
    // With nothing selected, the reload picks a form as it does on the first load.
    _seleccion.reset();
    notifyListeners();
    core::spawn(load(), "FormulariosAdmisionViewModel.alEliminar");
}

#include "moc_formularios_admision_view_model.cpp"
