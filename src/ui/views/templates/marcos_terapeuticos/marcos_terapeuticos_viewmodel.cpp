/*
 * Feeds the list logic of TemplateListViewModel with therapeutic frameworks. _fetch reads one
 * summary into _resumen, and the overrides _idsPropios and _estandares answer from that copy. The
 * public select and open methods turn an id or an approach index into the pair of optionals that
 * the base class works with, where neither set means a new framework.
 */
#include "ui/views/templates/marcos_terapeuticos/marcos_terapeuticos_viewmodel.h"

#include "text/text_limit.h"

#include "core/service_locator.h"
#include "routing/navigator_state_extension.h"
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
    // Past the first test at least one optional is set, so without an own id the index must exist
    // and can be read. If both were set, the own id would win.
    if (!propio)
        return QStringLiteral("estandar:") + QString::number(*estandar);
    return QStringLiteral("propio:") + *propio;
}

std::size_t qHash(const MarcoSeleccion &seleccion, std::size_t seed) noexcept
{
    // The has_value flags go in beside the fallbacks, so an absent id and an empty one, or no
    // index and -1, feed different input to the hash, in step with operator==.
    return qHashMulti(seed, seleccion.propio.value_or(QString()), seleccion.propio.has_value(),
                      seleccion.estandar.value_or(-1), seleccion.estandar.has_value());
}

MarcosTerapeuticosViewModel::MarcosTerapeuticosViewModel(QObject *parent)
    : TemplateListViewModel({.descartarAlSalir = QStringLiteral("Tienes cambios sin guardar en este marco. Si sales, se pierden."),
                             .descartarAlCambiar = QStringLiteral("Tienes cambios sin guardar en este marco. Si cambias de marco, se pierden.")},
                            parent),
      _api(core::locator().get<MarcosTerapeuticosApiService>())
{
}

std::optional<MarcoSeleccion> MarcosTerapeuticosViewModel::seleccion() const
{
    // No choice at all gives nullopt, which differs from a MarcoSeleccion with both parts empty:
    // that one means "new" was chosen.
    const std::optional<Eleccion> &eleccion = _eleccionActual();
    if (!eleccion)
        return std::nullopt;
    return MarcoSeleccion{eleccion->propio, eleccion->estandar};
}

QString MarcosTerapeuticosViewModel::resumenDe(const QString &instrucciones)
{
    const QString linea = instrucciones.simplified();
    if (linea.size() > 48)
        return ui::firstWholeCharacters(linea, 45) + QStringLiteral("…");
    return linea;
}

core::Task<> MarcosTerapeuticosViewModel::_fetch()
{
    // The view model may be destroyed during the await, so the answer waits in a local and no
    // member is touched until alive has been checked.
    const auto alive = aliveGuard();
    models::MarcosTerapeuticosResumenDto resumen = co_await _api.list();
    if (!alive)
        co_return;
    _resumen = std::move(resumen);
    // Comes after the store because _idsPropios and _estandares read _resumen.
    _asegurarSeleccion();
}

QList<QString> MarcosTerapeuticosViewModel::_idsPropios() const
{
    QList<QString> ids;
    for (const models::MarcoTerapeuticoDto &propio : _resumen.propios())
        ids.append(propio.id());
    return ids;
}

QList<TemplateListViewModel::Estandar> MarcosTerapeuticosViewModel::_estandares() const
{
    QList<Estandar> estandares;
    for (const models::MarcoEstandarDto &estandar : _resumen.estandar())
        estandares.append({.codigo = estandar.enfoqueTerapeutico(), .predeterminado = estandar.predeterminado()});
    return estandares;
}

core::Task<> MarcosTerapeuticosViewModel::seleccionar(MarcoSeleccion seleccion)
{
    return _seleccionar(Eleccion{seleccion.propio, seleccion.estandar});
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

core::Task<> MarcosTerapeuticosViewModel::_navegarAlEditor(std::optional<QString> id, std::optional<int> enfoque)
{
    // Awaited here instead of returned, so that routes lives in the coroutine frame until the
    // navigation ends.
    NavigatorStateExtension routes(_navigation);
    co_await routes.navigateToMarcoTerapeuticoEditorView(id, enfoque);
}

core::Task<> MarcosTerapeuticosViewModel::openPropio(QString id)
{
    return _abrirEditor(id, std::nullopt);
}

core::Task<> MarcosTerapeuticosViewModel::openEstandar(int enfoque)
{
    return _abrirEditor(std::nullopt, enfoque);
}

void MarcosTerapeuticosViewModel::alCambiarPredeterminado()
{
    load();
}

#include "moc_marcos_terapeuticos_viewmodel.cpp"
