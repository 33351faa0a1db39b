/*
 * Keeps the selection, the unsaved-changes flag and the loading of a template list, while a
 * subclass supplies the data through _fetch, _idsPropios and _estandares. The embedded editor's
 * reports set or clear _cambiosSinGuardar, and each path that would drop edits (another selection,
 * leaving the page, going back to the list) checks that flag and asks first. After a save or a
 * delete the selection is set before the reload starts, because the reload keeps or replaces it
 * according to what is then listed.
 */
#include "ui/views/templates/template_list_view_model.h"
#include "core/discard_question.h"

#include "core/dialog_service.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "services/shell/current_route_service.h"

#include <QByteArray>
#include <QPointer>

TemplateListViewModel::TemplateListViewModel(Texts texts, QObject *parent)
    : core::BaseViewModel(parent),
      _navigation(core::locator().get<core::NavigationService>()),
      _dialogs(core::locator().isRegistered<core::DialogService>() ? &core::locator().get<core::DialogService>()
                                                                    : nullptr),
      _texts(std::move(texts))
{
    if (core::locator().isRegistered<CurrentRouteService>()) {
        QPointer<TemplateListViewModel> self(this);
        _removeLeaveGuard = core::locator().get<CurrentRouteService>().addLeaveGuard(this, [self]() -> core::Task<bool> {
            // The guard can be called when the list is already gone; leaving is then allowed. The
            // inner lambda captures nothing, so its coroutine does not depend on the temporary it
            // was started from.
            if (!self)
                return []() -> core::Task<bool> { co_return true; }();
            return self->_puedeSalir();
        });
    }
}

TemplateListViewModel::~TemplateListViewModel()
{
    if (_removeLeaveGuard)
        _removeLeaveGuard();
}

void TemplateListViewModel::dispose()
{
    if (_removeLeaveGuard) {
        _removeLeaveGuard();
        // Emptied so that the destructor does not remove the guard a second time.
        _removeLeaveGuard = {};
    }
    core::BaseViewModel::dispose();
}

bool TemplateListViewModel::cargando() const
{
    // A reload over a list that already has items does not count as loading, so those items can
    // stay on screen.
    return busy(contentKey()) && _idsPropios().isEmpty() && _estandares().isEmpty();
}

void TemplateListViewModel::load()
{
    // metaObject() is virtual, so the label carries the concrete class, for example
    // "PlantillasNotaViewModel.load".
    const QByteArray where = QByteArray(metaObject()->className()) + ".load";
    core::spawn(cargar(), where.constData());
}

core::Task<> TemplateListViewModel::cargar()
{
    core::Task<> work = _fetch();
    co_await runBusy(contentKey(), std::move(work));
}

// Keeps a selection that is still listed, else takes the first own item, the default standard one,
// the first standard one, or a new one, in that order. With own ids a and b and a selected c that
// is gone, a is chosen; with no own items and standards 1 and 2, 2 being the default, 2 is chosen.
void TemplateListViewModel::_asegurarSeleccion()
{
    const QList<QString> propios = _idsPropios();
    const QList<Estandar> estandares = _estandares();
    if (_eleccion) {
        // A new item is in neither list, so it must be let through here or a reload would replace
        // it.
        if (_eleccion->esNueva())
            return;
        if (_eleccion->propio) {
            if (propios.contains(*_eleccion->propio))
                return;
        } else if (_eleccion->estandar) {
            for (const Estandar &estandar : estandares)
                if (estandar.codigo == *_eleccion->estandar)
                    return;
        }
    }
    if (!propios.isEmpty()) {
        _eleccion = Eleccion{propios.first(), std::nullopt};
        return;
    }
    for (const Estandar &estandar : estandares) {
        if (estandar.predeterminado) {
            _eleccion = Eleccion{std::nullopt, estandar.codigo};
            return;
        }
    }
    if (!estandares.isEmpty()) {
        _eleccion = Eleccion{std::nullopt, estandares.first().codigo};
        return;
    }
    _eleccion = Eleccion{};
}

core::Task<> TemplateListViewModel::_seleccionar(Eleccion eleccion)
{
    // Choosing the current item again must not ask about its edits or drop them.
    if (_eleccion == eleccion)
        co_return;
    const auto alive = aliveGuard();
    if (_cambiosSinGuardar) {
        const bool descartar = co_await _descartarCambios(false);
        if (!alive || !descartar)
            co_return;
    }
    _eleccion = eleccion;
    _cambiosSinGuardar = false;
    notifyListeners();
}

core::Task<bool> TemplateListViewModel::_descartarCambios(bool alSalir)
{
    // With nobody to ask, the answer is no: the edits stay and the move is refused.
    if (!_dialogs)
        co_return false;
    core::DialogRequest request = core::DiscardQuestion::request(
        QStringLiteral("Descartar cambios"), alSalir ? _texts.descartarAlSalir : _texts.descartarAlCambiar);
    // A tap beside it does not close it.
    request.barrierDismissible = false;
    const std::optional<core::DialogResponse> answer = co_await askOnPage(*_dialogs, request);
    // A question closed without an answer counts as a no.
    co_return answer && answer->confirmed;
}

core::Task<bool> TemplateListViewModel::_puedeSalir()
{
    if (!_cambiosSinGuardar)
        co_return true;
    const auto alive = aliveGuard();
    const bool descartar = co_await _descartarCambios(true);
    if (!alive)
        co_return true;
    // Cleared once the user agrees, so a further check on the way out does not ask again.
    if (descartar)
        _cambiosSinGuardar = false;
    co_return descartar;
}

core::Task<> TemplateListViewModel::_abrirEditor(std::optional<QString> id, std::optional<int> estandar)
{
    const auto alive = aliveGuard();
    co_await _navegarAlEditor(id, estandar);
    if (!alive)
        co_return;
    // Runs whether or not the editor saved anything, since its result is not passed back here.
    co_await cargar();
}

core::Task<> TemplateListViewModel::crear()
{
    return _abrirEditor(std::nullopt, std::nullopt);
}

void TemplateListViewModel::goBack()
{
    // An edit not yet saved in the embedded editor asks before the page goes.
    if (core::locator().isRegistered<CurrentRouteService>())
        core::spawn(core::locator().get<CurrentRouteService>().leavePage(this), "TemplateListViewModel.goBack");
    else
        _navigation.backFrom(this);
}

bool TemplateListViewModel::puedeVolver() const
{
    return _navigation.canGoBack();
}

void TemplateListViewModel::alGuardar(const QString &id)
{
    _cambiosSinGuardar = false;
    // Chosen before the reload, so a newly created item is found by its id and stays selected; if
    // the list lacks it, the usual fallback applies.
    _eleccion = Eleccion{id, std::nullopt};
    load();
}

void TemplateListViewModel::alEliminar()
{
    _cambiosSinGuardar = false;
    // With no selection left, the reload picks one afresh instead of looking for the deleted id.
    _eleccion.reset();
    load();
}

void TemplateListViewModel::alCambiarEdicion(bool cambios)
{
    _cambiosSinGuardar = cambios;
}

void TemplateListViewModel::setEditorEmbebido(TemplateEditorViewModel *editor)
{
    _editorEmbebido = editor;
    if (!editor)
        return;
    // The editor keeps this callback and may outlive the list, hence the guarded pointer.
    QPointer<TemplateListViewModel> self(this);
    editor->setAlVolver([self] {
        if (self)
            core::spawn(self->_volverALista(), "TemplateListViewModel.volverALista");
    });
}

TemplateEditorViewModel *TemplateListViewModel::editorEnCompacto() const
{
    // The compact layout gets the editor only while it holds unsaved edits; otherwise null.
    return _cambiosSinGuardar ? _editorEmbebido.data() : nullptr;
}

void TemplateListViewModel::alCambiarDisposicion()
{
    if (_editorEmbebido)
        _editorEmbebido->refrescarCampos();
    notifyListeners();
}

core::Task<> TemplateListViewModel::_volverALista()
{
    const auto alive = aliveGuard();
    if (_cambiosSinGuardar) {
        const bool descartar = co_await _descartarCambios(true);
        if (!alive || !descartar)
            co_return;
    }
    _cambiosSinGuardar = false;
    // Flag and count are both updated before listeners run; from then on editorEnCompacto()
    // returns null. The selection itself is untouched.
    ++_generacionEditor;
    notifyListeners();
}

#include "moc_template_list_view_model.cpp"
