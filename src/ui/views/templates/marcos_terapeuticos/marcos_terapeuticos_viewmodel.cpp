#include "ui/views/templates/marcos_terapeuticos/marcos_terapeuticos_viewmodel.h"

#include "core/dialog_service.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "routing/navigator_state_extension.h"
#include "services/shell/current_route_service.h"
#include "services/templates/marcos_terapeuticos_api_service.h"

#include <QHashFunctions>

const MarcoSeleccion &MarcoSeleccion::nuevo()
{
    static const MarcoSeleccion value;
    return value;
}

QString MarcoSeleccion::toString() const
{
    if (!propio && !estandar)
        return QStringLiteral("nuevo");
    if (!propio)
        return QStringLiteral("estandar:") + QString::number(*estandar);
    return QStringLiteral("propio:") + *propio;
}

std::size_t qHash(const MarcoSeleccion &seleccion, std::size_t seed) noexcept
{
    return qHashMulti(seed, seleccion.propio.value_or(QString()), seleccion.propio.has_value(),
                      seleccion.estandar.value_or(-1), seleccion.estandar.has_value());
}

MarcosTerapeuticosViewModel::MarcosTerapeuticosViewModel(QObject *parent)
    : core::BaseViewModel(parent),
      _api(core::locator().get<MarcosTerapeuticosApiService>()),
      _navigation(core::locator().get<core::NavigationService>()),
      _dialogs(core::locator().isRegistered<core::DialogService>() ? &core::locator().get<core::DialogService>()
                                                                    : nullptr)
{
    if (core::locator().isRegistered<CurrentRouteService>()) {
        QPointer<MarcosTerapeuticosViewModel> self(this);
        _removeLeaveGuard = core::locator().get<CurrentRouteService>().addLeaveGuard([self]() -> core::Task<bool> {
            if (!self)
                return []() -> core::Task<bool> { co_return true; }();
            return self->_puedeSalir();
        });
    }
}

MarcosTerapeuticosViewModel::~MarcosTerapeuticosViewModel()
{
    if (_removeLeaveGuard)
        _removeLeaveGuard();
}

void MarcosTerapeuticosViewModel::dispose()
{
    if (_removeLeaveGuard) {
        _removeLeaveGuard();
        _removeLeaveGuard = {};
    }
    core::BaseViewModel::dispose();
}

QString MarcosTerapeuticosViewModel::resumenDe(const QString &instrucciones)
{
    const QString linea = instrucciones.simplified();
    if (linea.size() > 48)
        return linea.left(45) + QStringLiteral("…");
    return linea;
}

bool MarcosTerapeuticosViewModel::cargando() const
{
    return busy(contentKey()) && _resumen.propios().isEmpty() && _resumen.estandar().isEmpty();
}

void MarcosTerapeuticosViewModel::load()
{
    core::spawn(cargar(), "MarcosTerapeuticosViewModel.load");
}

core::Task<> MarcosTerapeuticosViewModel::cargar()
{
    core::Task<> work = _fetch();
    co_await runBusy(contentKey(), std::move(work));
}

core::Task<> MarcosTerapeuticosViewModel::_fetch()
{
    const auto alive = aliveGuard();
    models::MarcosTerapeuticosResumenDto resumen = co_await _api.list();
    if (!alive)
        co_return;
    _resumen = std::move(resumen);
    _asegurarSeleccion();
}

void MarcosTerapeuticosViewModel::_asegurarSeleccion()
{
    if (_seleccion) {
        if (_seleccion->esNuevo())
            return;
        if (_seleccion->propio) {
            for (const models::MarcoTerapeuticoDto &propio : _resumen.propios())
                if (propio.id() == *_seleccion->propio)
                    return;
        } else if (_seleccion->estandar) {
            for (const models::MarcoEstandarDto &estandar : _resumen.estandar())
                if (estandar.enfoqueTerapeutico() == *_seleccion->estandar)
                    return;
        }
    }
    if (!_resumen.propios().isEmpty()) {
        _seleccion = MarcoSeleccion{_resumen.propios().first().id(), std::nullopt};
        return;
    }
    for (const models::MarcoEstandarDto &estandar : _resumen.estandar()) {
        if (estandar.predeterminado()) {
            _seleccion = MarcoSeleccion{std::nullopt, estandar.enfoqueTerapeutico()};
            return;
        }
    }
    if (!_resumen.estandar().isEmpty()) {
        _seleccion = MarcoSeleccion{std::nullopt, _resumen.estandar().first().enfoqueTerapeutico()};
        return;
    }
    _seleccion = MarcoSeleccion::nuevo();
}

core::Task<> MarcosTerapeuticosViewModel::seleccionar(MarcoSeleccion seleccion)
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

core::Task<> MarcosTerapeuticosViewModel::seleccionarNuevo()
{
    return seleccionar(MarcoSeleccion::nuevo());
}

core::Task<> MarcosTerapeuticosViewModel::seleccionarPropio(QString id)
{
    return seleccionar(MarcoSeleccion{id, std::nullopt});
}

core::Task<> MarcosTerapeuticosViewModel::seleccionarEstandar(int enfoque)
{
    return seleccionar(MarcoSeleccion{std::nullopt, enfoque});
}

core::Task<bool> MarcosTerapeuticosViewModel::_descartarCambios(bool alSalir)
{
    if (!_dialogs)
        co_return false;
    core::DialogRequest request;
    request.title = QStringLiteral("Descartar cambios");
    request.description = alSalir
        ? QStringLiteral("Tienes cambios sin guardar en este marco. Si sales, se pierden.")
        : QStringLiteral("Tienes cambios sin guardar en este marco. Si cambias de marco, se pierden.");
    request.mainButtonTitle = QStringLiteral("Descartar");
    request.secondaryButtonTitle = QStringLiteral("Seguir editando");
    request.barrierDismissible = false;
    const std::optional<core::DialogResponse> answer = co_await _dialogs->showDialog(request);
    co_return answer && answer->confirmed;
}

core::Task<bool> MarcosTerapeuticosViewModel::_puedeSalir()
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

core::Task<> MarcosTerapeuticosViewModel::_abrirEditor(std::optional<QString> id, std::optional<int> enfoque)
{
    const auto alive = aliveGuard();
    NavigatorStateExtension routes(_navigation);
    co_await routes.navigateToMarcoTerapeuticoEditorView(id, enfoque);
    if (!alive)
        co_return;
    co_await cargar();
}

core::Task<> MarcosTerapeuticosViewModel::openPropio(QString id)
{
    return _abrirEditor(id, std::nullopt);
}

core::Task<> MarcosTerapeuticosViewModel::openEstandar(int enfoque)
{
    return _abrirEditor(std::nullopt, enfoque);
}

core::Task<> MarcosTerapeuticosViewModel::crear()
{
    return _abrirEditor(std::nullopt, std::nullopt);
}

void MarcosTerapeuticosViewModel::goBack()
{
    _navigation.back();
}

bool MarcosTerapeuticosViewModel::puedeVolver() const
{
    return _navigation.canGoBack();
}

void MarcosTerapeuticosViewModel::alGuardar(const QString &id)
{
    _cambiosSinGuardar = false;
    _seleccion = MarcoSeleccion{id, std::nullopt};
    load();
}

void MarcosTerapeuticosViewModel::alEliminar()
{
    _cambiosSinGuardar = false;
    _seleccion.reset();
    load();
}

void MarcosTerapeuticosViewModel::alCambiarPredeterminado()
{
    load();
}

void MarcosTerapeuticosViewModel::alCambiarEdicion(bool cambios)
{
    _cambiosSinGuardar = cambios;
}

#include "moc_marcos_terapeuticos_viewmodel.cpp"
