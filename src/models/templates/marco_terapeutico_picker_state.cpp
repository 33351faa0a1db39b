/*
 * Builds the options of the framework picker, tracks the choice and turns it into a result. The
 * choice is held as an approach number or an own framework's id, not as an index, and the current
 * option is found again by matching. An id takes precedence over an approach throughout, and
 * neither one means the profile default.
 */
#include "models/templates/marco_terapeutico_picker_state.h"

#include "models/templates/note_style_catalog.h"

namespace models {

bool MarcoTerapeuticoPickerOpcion::seleccionado(const std::optional<int> &enfoqueDado,
                                                const std::optional<QString> &marcoIdDado) const
{
    // The profile option matches only when nothing is chosen.
    if (perfil)
        return !enfoqueDado && !marcoIdDado;
    if (marcoId)
        return marcoIdDado && *marcoId == *marcoIdDado;
    // A given id rules out standard options even if an approach is also given.
    return !marcoIdDado && enfoqueDado && enfoque == enfoqueDado;
}

MarcoTerapeuticoPickerState::MarcoTerapeuticoPickerState(const MarcoTerapeuticoPickerRequest &request)
{
    // Appended unconditionally, so the list is never empty and index 0 is valid for actual().
    _opciones.append({QStringLiteral("Usar el de mi perfil"), QStringLiteral("El marco predeterminado de tu cuenta"),
                      std::nullopt, std::nullopt, true});
    for (const MarcoTerapeuticoDto &propio : request.marcos.propios())
        _opciones.append({propio.nombre(), propio.instrucciones().simplified(), std::nullopt, propio.id(), false});
    for (const MarcoEstandarDto &estandar : request.marcos.estandar())
        _opciones.append({estandar.nombre(), estandar.resumen(), estandar.enfoqueTerapeutico(), std::nullopt, false});
    _marcoId = request.marcoIdActual;
    // Dropping the approach when an id exists keeps at most one of the two set.
    _enfoque = request.marcoIdActual ? std::nullopt : request.enfoqueActual;
}

int MarcoTerapeuticoPickerState::actual() const
{
    for (int i = 0; i < _opciones.size(); ++i) {
        if (_opciones[i].seleccionado(_enfoque, _marcoId))
            return i;
    }
    // For example, a stored id no longer among the own frameworks matches no option: marcada() is
    // false for each, while the button and confirmar() use the profile default.
    return 0;
}

bool MarcoTerapeuticoPickerState::marcada(int opcion) const
{
    return opcion >= 0 && opcion < _opciones.size() && _opciones[opcion].seleccionado(_enfoque, _marcoId);
}

void MarcoTerapeuticoPickerState::elegir(int opcion)
{
    if (opcion < 0 || opcion >= _opciones.size())
        return;
    // Both values are replaced together. Choosing an own framework after approach 3 clears the 3,
    // because that option has no approach.
    _enfoque = _opciones[opcion].perfil ? std::nullopt : _opciones[opcion].enfoque;
    _marcoId = _opciones[opcion].marcoId;
}

QString MarcoTerapeuticoPickerState::etiquetaBoton() const
{
    return QStringLiteral("Usar ") + _opciones[actual()].titulo;
}

MarcoTerapeuticoPickerResult MarcoTerapeuticoPickerState::confirmar() const
{
    const MarcoTerapeuticoPickerOpcion &o = _opciones[actual()];
    MarcoTerapeuticoPickerResult result;
    result.enfoqueTerapeutico = o.perfil ? std::nullopt : o.enfoque;
    result.marcoTerapeuticoId = o.marcoId;
    return result;
}

QString etiquetaMarco(const std::optional<int> &enfoque, const std::optional<QString> &marcoId,
                      const MarcosTerapeuticosResumenDto &marcos)
{
    const QString perfil = QStringLiteral("Usar el de mi perfil");
    if (marcoId) {
        for (const MarcoTerapeuticoDto &propio : marcos.propios()) {
            if (propio.id() == *marcoId)
                return propio.nombre();
        }
        // An unknown id ends here and does not fall through to the approach.
        return QStringLiteral("Marco propio");
    }
    if (!enfoque)
        return perfil;
    for (const MarcoEstandarDto &estandar : marcos.estandar()) {
        if (estandar.enfoqueTerapeutico() == *enfoque)
            return estandar.nombre();
    }
    // Reached when the summary lacks the approach; the profile text is the last resort if the
    // catalog has no label either.
    return NoteStyleCatalog::enfoqueEtiqueta(*enfoque).value_or(perfil);
}

} // namespace models
