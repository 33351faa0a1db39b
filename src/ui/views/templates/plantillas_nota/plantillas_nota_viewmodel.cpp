#include "ui/views/templates/plantillas_nota/plantillas_nota_viewmodel.h"

#include "core/dialog_service.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "routing/navigator_state_extension.h"
#include "services/shell/current_route_service.h"
#include "services/templates/plantillas_nota_api_service.h"

#include <QHashFunctions>

const PlantillaSeleccion &PlantillaSeleccion::nueva()
{
    static const PlantillaSeleccion value;
    return value;
}

QString PlantillaSeleccion::toString() const
{
    if (!propia && !estandar)
        return QStringLiteral("nueva");
    if (!propia)
        return QStringLiteral("estandar:") + QString::number(*estandar);
    return QStringLiteral("propia:") + *propia;
}

std::size_t qHash(const PlantillaSeleccion &seleccion, std::size_t seed) noexcept
{
    return qHashMulti(seed, seleccion.propia.value_or(QString()), seleccion.propia.has_value(),
                      seleccion.estandar.value_or(-1), seleccion.estandar.has_value());
}

PlantillasNotaViewModel::PlantillasNotaViewModel(QObject *parent)
    : core::BaseViewModel(parent),
      _api(core::locator().get<PlantillasNotaApiService>()),
      _navigation(core::locator().get<core::NavigationService>()),
      _dialogs(core::locator().isRegistered<core::DialogService>() ? &core::locator().get<core::DialogService>()
                                                                    : nullptr)
{
    if (core::locator().isRegistered<CurrentRouteService>()) {
        QPointer<PlantillasNotaViewModel> self(this);
        _removeLeaveGuard = core::locator().get<CurrentRouteService>().addLeaveGuard([self]() -> core::Task<bool> {
            if (!self)
                return []() -> core::Task<bool> { co_return true; }();
            return self->_puedeSalir();
        });
    }
}

PlantillasNotaViewModel::~PlantillasNotaViewModel()
{
    if (_removeLeaveGuard)
        _removeLeaveGuard();
}

void PlantillasNotaViewModel::dispose()
{
    if (_removeLeaveGuard) {
        _removeLeaveGuard();
        _removeLeaveGuard = {};
    }
    core::BaseViewModel::dispose();
}

bool PlantillasNotaViewModel::cargando() const
{
    return busy(contentKey()) && _resumen.propias().isEmpty() && _resumen.estandar().isEmpty();
}

void PlantillasNotaViewModel::load()
{
    core::spawn(cargar(), "PlantillasNotaViewModel.load");
}

core::Task<> PlantillasNotaViewModel::cargar()
{
    core::Task<> work = _fetch();
    co_await runBusy(contentKey(), std::move(work));
}

core::Task<> PlantillasNotaViewModel::_fetch()
{
    const auto alive = aliveGuard();
    models::PlantillasNotaResumenDto resumen = co_await _api.list();
    if (!alive)
        co_return;
    _resumen = std::move(resumen);
    _asegurarSeleccion();
}

void PlantillasNotaViewModel::_asegurarSeleccion()
{
    if (_seleccion) {
        if (_seleccion->esNueva())
            return;
        if (_seleccion->propia) {
            for (const models::PlantillaNotaDto &propia : _resumen.propias())
                if (propia.id() == *_seleccion->propia)
                    return;
        } else if (_seleccion->estandar) {
            for (const models::PlantillaEstandarDto &estandar : _resumen.estandar())
                if (estandar.estiloNota() == *_seleccion->estandar)
                    return;
        }
    }
    if (!_resumen.propias().isEmpty()) {
        _seleccion = PlantillaSeleccion{_resumen.propias().first().id(), std::nullopt};
        return;
    }
    for (const models::PlantillaEstandarDto &estandar : _resumen.estandar()) {
        if (estandar.predeterminada()) {
            _seleccion = PlantillaSeleccion{std::nullopt, estandar.estiloNota()};
            return;
        }
    }
    if (!_resumen.estandar().isEmpty()) {
        _seleccion = PlantillaSeleccion{std::nullopt, _resumen.estandar().first().estiloNota()};
        return;
    }
    _seleccion = PlantillaSeleccion::nueva();
}

core::Task<> PlantillasNotaViewModel::seleccionar(PlantillaSeleccion seleccion)
{
    if (_seleccion == seleccion)
        co_return;
    const auto alive = aliveGuard();
    if (_cambiosSinGuardar) {
        const bool descartar = co_await _descartarCambios(false);
        if (!alive || !descartar)
            co_return;
    }
    _seleccion = seleccion;
    _cambiosSinGuardar = false;
    notifyListeners();
}

core::Task<> PlantillasNotaViewModel::seleccionarNueva()
{
    return seleccionar(PlantillaSeleccion::nueva());
}

core::Task<> PlantillasNotaViewModel::seleccionarPropia(QString id)
{
    return seleccionar(PlantillaSeleccion{id, std::nullopt});
}

core::Task<> PlantillasNotaViewModel::seleccionarEstandar(int estilo)
{
    return seleccionar(PlantillaSeleccion{std::nullopt, estilo});
}

core::Task<bool> PlantillasNotaViewModel::_descartarCambios(bool alSalir)
{
    if (!_dialogs)
        co_return false;
    core::DialogRequest request;
    request.title = QStringLiteral("Descartar cambios");
    request.description = alSalir
        ? QStringLiteral("Tienes cambios sin guardar en esta plantilla. Si sales, se pierden.")
        : QStringLiteral("Tienes cambios sin guardar en esta plantilla. Si cambias de plantilla, se pierden.");
    request.mainButtonTitle = QStringLiteral("Descartar");
    request.secondaryButtonTitle = QStringLiteral("Seguir editando");
    request.barrierDismissible = false;
    const std::optional<core::DialogResponse> answer = co_await _dialogs->showDialog(request);
    co_return answer && answer->confirmed;
}

core::Task<bool> PlantillasNotaViewModel::_puedeSalir()
{
    if (!_cambiosSinGuardar)
        co_return true;
    const auto alive = aliveGuard();
    const bool descartar = co_await _descartarCambios(true);
    if (!alive)
        co_return true;
    if (descartar)
        _cambiosSinGuardar = false;
    co_return descartar;
}

core::Task<> PlantillasNotaViewModel::_abrirEditor(std::optional<QString> id, std::optional<int> estilo)
{
    const auto alive = aliveGuard();
    NavigatorStateExtension routes(_navigation);
    co_await routes.navigateToPlantillaNotaEditorView(id, estilo);
    if (!alive)
        co_return;
    co_await cargar();
}

core::Task<> PlantillasNotaViewModel::openPropia(QString id)
{
    return _abrirEditor(id, std::nullopt);
}

core::Task<> PlantillasNotaViewModel::openEstandar(int estilo)
{
    return _abrirEditor(std::nullopt, estilo);
}

core::Task<> PlantillasNotaViewModel::crear()
{
    return _abrirEditor(std::nullopt, std::nullopt);
}

void PlantillasNotaViewModel::goBack()
{
    _navigation.back();
}

bool PlantillasNotaViewModel::puedeVolver() const
{
    return _navigation.canGoBack();
}

void PlantillasNotaViewModel::alGuardar(const QString &id)
{
    _cambiosSinGuardar = false;
    _seleccion = PlantillaSeleccion{id, std::nullopt};
    load();
}

void PlantillasNotaViewModel::alEliminar()
{
    _cambiosSinGuardar = false;
    _seleccion.reset();
    load();
}

void PlantillasNotaViewModel::alCambiarPredeterminada()
{
    load();
}

void PlantillasNotaViewModel::alCambiarEdicion(bool cambios)
{
    _cambiosSinGuardar = cambios;
}

#include "moc_plantillas_nota_viewmodel.cpp"
