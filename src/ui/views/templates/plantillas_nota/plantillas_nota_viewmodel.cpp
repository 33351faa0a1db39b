/*
 * Feeds the note templates into the shared template list. A load stores the service's summary in
 * _resumen, and the base class reads it back as plain ids and style codes to decide what stays
 * selected. Selections are converted between PlantillaSeleccion, used by callers, and the base's
 * Eleccion, so the question about unsaved edits stays in the base. Opening an editor page also
 * passes through the base, which calls back into _navegarAlEditor and then loads again.
 */
#include "ui/views/templates/plantillas_nota/plantillas_nota_viewmodel.h"

#include "core/service_locator.h"
#include "routing/navigator_state_extension.h"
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
    // An id wins over a style: if both were set, only the id would appear in the text.
    return QStringLiteral("propia:") + *propia;
}

std::size_t qHash(const PlantillaSeleccion &seleccion, std::size_t seed) noexcept
{
    // The has_value flags are hashed too, so no style and a style of -1, which both give -1 here,
    // still differ in what is hashed.
    return qHashMulti(seed, seleccion.propia.value_or(QString()), seleccion.propia.has_value(),
                      seleccion.estandar.value_or(-1), seleccion.estandar.has_value());
}

PlantillasNotaViewModel::PlantillasNotaViewModel(QObject *parent)
    : TemplateListViewModel({.descartarAlSalir = QStringLiteral("Tienes cambios sin guardar en esta plantilla. Si sales, se pierden."),
                             .descartarAlCambiar = QStringLiteral("Tienes cambios sin guardar en esta plantilla. Si cambias de plantilla, se pierden.")},
                            parent),
      _api(core::locator().get<PlantillasNotaApiService>())
{
}

std::optional<PlantillaSeleccion> PlantillasNotaViewModel::seleccion() const
{
    const std::optional<Eleccion> &eleccion = _eleccionActual();
    // Nothing chosen yet is not the same as a new template, which is a value with both fields
    // empty.
    if (!eleccion)
        return std::nullopt;
    return PlantillaSeleccion{eleccion->propio, eleccion->estandar};
}

core::Task<> PlantillasNotaViewModel::_fetch()
{
    const auto alive = aliveGuard();
    // If this throws, the earlier summary and selection stay as they were.
    models::PlantillasNotaResumenDto resumen = co_await _api.list();
    if (!alive)
        co_return;
    _resumen = std::move(resumen);
    _asegurarSeleccion();
}

QList<QString> PlantillasNotaViewModel::_idsPropios() const
{
    QList<QString> ids;
    for (const models::PlantillaNotaDto &propia : _resumen.propias())
        ids.append(propia.id());
    return ids;
}

QList<TemplateListViewModel::Estandar> PlantillasNotaViewModel::_estandares() const
{
    QList<Estandar> estandares;
    for (const models::PlantillaEstandarDto &estandar : _resumen.estandar())
        estandares.append({.codigo = estandar.estiloNota(), .predeterminado = estandar.predeterminada()});
    return estandares;
}

core::Task<> PlantillasNotaViewModel::seleccionar(PlantillaSeleccion seleccion)
{
    return _seleccionar(Eleccion{seleccion.propia, seleccion.estandar});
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

core::Task<> PlantillasNotaViewModel::_navegarAlEditor(std::optional<QString> id, std::optional<int> estilo)
{
    NavigatorStateExtension routes(_navigation);
    // With both arguments empty, as crear() passes them, the editor is asked for a new template.
    co_await routes.navigateToPlantillaNotaEditorView(id, estilo);
}

core::Task<> PlantillasNotaViewModel::openPropia(QString id)
{
    return _abrirEditor(id, std::nullopt);
}

core::Task<> PlantillasNotaViewModel::openEstandar(int estilo)
{
    return _abrirEditor(std::nullopt, estilo);
}

void PlantillasNotaViewModel::alCambiarPredeterminada()
{
    // The default mark is part of the summary, so it is read again; the selection stays if it is
    // still listed.
    load();
}

#include "moc_plantillas_nota_viewmodel.cpp"
