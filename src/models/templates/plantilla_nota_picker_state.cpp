/*
 * Turns a picker request into options and framework chips, then tracks what is selected until the
 * result is built. The constructor does all the list building; later calls change only the
 * selection, the scope answer, the instructions and the deep flag. A selection is a pair, either a
 * style or approach code or an own id, and an id takes precedence over a code. Marks are worked
 * out from the request, not from the current selection, so they stay in place while the user taps.
 * Nothing here reports changes, so a view has to read the state again after each call.
 */
#include "models/templates/plantilla_nota_picker_state.h"

#include "models/templates/note_style_catalog.h"

namespace models {

namespace {

// Blank parts are dropped before joining, so no doubled separators appear: "Datos", " ", "Plan"
// gives "Datos · Plan".
QString joinedNonBlank(const QStringList &parts)
{
    QStringList kept;
    for (const QString &part : parts) {
        const QString trimmed = part.trimmed();
        if (!trimmed.isEmpty())
            kept.append(trimmed);
    }
    return kept.join(QStringLiteral(" · "));
}

// The section titles of a standard template, or its style's fixed line.
QString detalleEstandar(const PlantillaEstandarDto &estandar)
{
    QStringList titulos;
    for (const SeccionPlantillaDto &seccion : estandar.secciones())
        titulos.append(seccion.titulo());
    const QString detalle = joinedNonBlank(titulos);
    if (!detalle.isEmpty())
        return detalle;
    // The fallback line is chosen by the exact name, not by estiloNota; a name other than these
    // three gets SOAP's sections.
    const QString &nombre = estandar.nombre();
    if (nombre == QLatin1String("DAP"))
        return NoteStyleCatalog::estiloSecciones(NoteStyleCatalog::kDap);
    if (nombre == QLatin1String("BIRP"))
        return NoteStyleCatalog::estiloSecciones(NoteStyleCatalog::kBirp);
    if (nombre == QLatin1String("GIRP"))
        return NoteStyleCatalog::estiloSecciones(NoteStyleCatalog::kGirp);
    return NoteStyleCatalog::estiloSecciones(NoteStyleCatalog::kSoap);
}

// Never returns an empty list: without standards from the summary it makes four from the catalog.
// The constructor relies on this when it takes the first entry.
QList<PlantillaEstandarDto> estandaresDe(const PlantillasNotaResumenDto &plantillas)
{
    if (!plantillas.estandar().isEmpty())
        return plantillas.estandar();
    QList<PlantillaEstandarDto> builtIn;
    for (int estilo : NoteStyleCatalog::estilos()) {
        PlantillaEstandarDto::Fields f;
        f.estiloNota = estilo;
        f.nombre = NoteStyleCatalog::estiloNombre(estilo);
        // These have no sections, so their detail text comes from the fixed style line and their
        // section count is 0.
        builtIn.append(PlantillaEstandarDto(std::move(f)));
    }
    return builtIn;
}

// The same framework: the chip's own id equals `marcoId`, or the chip is a
// standard one while `marcoId` is absent and its approach equals `enfoque`.
bool mismoMarco(const PlantillaNotaPickerMarcoOpcion &chip, const std::optional<int> &enfoque,
                const std::optional<QString> &marcoId)
{
    // An own framework is matched by id alone; `enfoque` plays no part.
    if (chip.marcoId)
        return marcoId && *chip.marcoId == *marcoId;
    return !marcoId && enfoque && chip.enfoque == enfoque;
}

} // namespace

// An option with an id matches only that id. A standard option matches by style, and only while no
// id is given: style 0 together with id "a1" does not select SOAP.
bool PlantillaNotaPickerOpcion::seleccionado(const std::optional<int> &estiloDado,
                                             const std::optional<QString> &plantillaIdDado) const
{
    if (plantillaId)
        return plantillaIdDado && *plantillaId == *plantillaIdDado;
    return !plantillaIdDado && estiloDado && estilo == estiloDado;
}

PlantillaNotaPickerState::PlantillaNotaPickerState(PlantillaNotaPickerRequest request)
    : _request(std::move(request))
{
    // Options: the first standard, the own templates, the other standards.
    const QList<PlantillaEstandarDto> estandares = estandaresDe(_request.plantillas);
    // Calls esDelPaciente, which reads _request, so the request must already be stored; the
    // initializer list sees to that.
    auto opcionEstandar = [this](const PlantillaEstandarDto &e) {
        PlantillaNotaPickerOpcion o;
        o.nombre = e.nombre();
        o.detalle = detalleEstandar(e);
        o.estilo = e.estiloNota();
        o.delPaciente = esDelPaciente(o.estilo, std::nullopt);
        if (e.nombre() == QLatin1String("SOAP"))
            o.key = QStringLiteral("note-style-soap");
        else if (e.nombre() == QLatin1String("DAP"))
            o.key = QStringLiteral("note-style-dap");
        o.secciones = int(e.secciones().size());
        return o;
    };
    _opciones.append(opcionEstandar(estandares.first()));
    for (const PlantillaNotaDto &propia : _request.plantillas.propias()) {
        PlantillaNotaPickerOpcion o;
        o.nombre = propia.nombre();
        QStringList nombres;
        for (const SeccionPlantillaNotaDto &seccion : propia.secciones())
            nombres.append(seccion.nombre());
        o.detalle = joinedNonBlank(nombres);
        // When no section has a usable name, the template's usage hint stands in, and the detail
        // may still end up empty.
        if (o.detalle.isEmpty())
            o.detalle = propia.cuandoUsarla().value_or(QString()).trimmed();
        o.plantillaId = propia.id();
        o.delPaciente = esDelPaciente(std::nullopt, o.plantillaId);
        o.secciones = int(propia.secciones().size());
        _opciones.append(o);
    }
    // Starts at 1 because the first standard was already placed ahead of the own templates.
    for (qsizetype i = 1; i < estandares.size(); ++i)
        _opciones.append(opcionEstandar(estandares[i]));

    // Chips: "Integrativo" first when the summary lacks approach 0, the
    // standards, then the own frameworks.
    if (_request.marcos) {
        const MarcosTerapeuticosResumenDto &marcos = *_request.marcos;
        bool hayIntegrativo = false;
        for (const MarcoEstandarDto &e : marcos.estandar())
            hayIntegrativo = hayIntegrativo || e.enfoqueTerapeutico() == NoteStyleCatalog::kIntegrativo;
        // Looks for approach 0 by code, not by name, so a standard with code 0 and another label
        // prevents the extra chip.
        if (!hayIntegrativo)
            _marcos.append({QStringLiteral("Integrativo"), NoteStyleCatalog::kIntegrativo, std::nullopt});
        for (const MarcoEstandarDto &e : marcos.estandar())
            _marcos.append({e.nombre(), e.enfoqueTerapeutico(), std::nullopt});
        for (const MarcoTerapeuticoDto &propio : marcos.propios())
            _marcos.append({propio.nombre(), std::nullopt, propio.id()});
    }

    // Initial state.
    _siempre = _request.siempreInicial || !_request.mostrarAlcance;
    _plantillaId = _request.plantillaIdActual;
    // A given template id leaves the style empty, keeping the pair to one side.
    _estilo = _request.plantillaIdActual ? std::nullopt : std::optional<int>(_request.estiloActual);
    _enfoque = _request.enfoqueActual;
    _marcoId = _request.marcoIdActual;
    bool alguna = false;
    for (const PlantillaNotaPickerOpcion &o : _opciones)
        alguna = alguna || o.seleccionado(_estilo, _plantillaId);
    // If the request names a template that is not among the options, say an id absent from the own
    // templates, the first option is selected instead. The framework pair has no such fallback and
    // may match no chip.
    if (!alguna) {
        _estilo = _opciones.first().estilo;
        _plantillaId = _opciones.first().plantillaId;
    }
}

// Unlike seleccionado, this treats an empty patient id as absent. With id "" and estiloPaciente 1,
// the standard option of style 1 is the patient's; with id "a1", only the own template "a1" is.
bool PlantillaNotaPickerState::esDelPaciente(const std::optional<int> &estilo,
                                             const std::optional<QString> &plantillaId) const
{
    const std::optional<QString> &delPaciente = _request.plantillaIdPaciente;
    if (delPaciente && !delPaciente->isEmpty())
        return plantillaId && *plantillaId == *delPaciente;
    return !plantillaId && estilo && *estilo == _request.estiloPaciente;
}

// The earliest match wins, so of two standards sharing a style the first is reported even after
// the second was chosen.
int PlantillaNotaPickerState::seleccionada() const
{
    for (int i = 0; i < _opciones.size(); ++i) {
        if (_opciones[i].seleccionado(_estilo, _plantillaId))
            return i;
    }
    return _opciones.isEmpty() ? -1 : 0;
}

void PlantillaNotaPickerState::elegir(int opcion)
{
    if (opcion < 0 || opcion >= _opciones.size())
        return;
    // Both halves are replaced together; a leftover id would keep a standard option from matching.
    _estilo = _opciones[opcion].estilo;
    _plantillaId = _opciones[opcion].plantillaId;
}

bool PlantillaNotaPickerState::muestraMarcos() const
{
    // Chips are built whenever a summary exists, even in perfil mode; this only decides whether
    // they are shown.
    return _request.modo != PlantillaNotaPickerModo::perfil && _request.marcos.has_value();
}

bool PlantillaNotaPickerState::marcoSeleccionado(int chip) const
{
    if (chip < 0 || chip >= _marcos.size())
        return false;
    return mismoMarco(_marcos[chip], _enfoque, _marcoId);
}

void PlantillaNotaPickerState::elegirMarco(int chip)
{
    if (chip < 0 || chip >= _marcos.size())
        return;
    const PlantillaNotaPickerMarcoOpcion &c = _marcos[chip];
    _marcoId = c.marcoId;
    // Choosing an own framework clears the approach and choosing a standard one clears the id, so
    // at most one is set after a tap. Tapping the selected chip again does not deselect it.
    _enfoque = c.marcoId ? std::nullopt : c.enfoque;
}

QString PlantillaNotaPickerState::marcaDe(int opcion) const
{
    if (opcion < 0 || opcion >= _opciones.size())
        return {};
    const PlantillaNotaPickerOpcion &o = _opciones[opcion];
    if (_request.modo == PlantillaNotaPickerModo::regenerar) {
        // Same id-over-style rule as in the constructor, but applied to the request's values, so
        // "Actual" marks the note's template and not the latest tap.
        const std::optional<int> estiloActual =
            _request.plantillaIdActual ? std::nullopt : std::optional<int>(_request.estiloActual);
        return o.seleccionado(estiloActual, _request.plantillaIdActual) ? QStringLiteral("Actual") : QString();
    }
    const std::optional<QString> nombre = this->nombre();
    // Without a usable patient name there is no mark, even on the patient's own option.
    return (o.delPaciente && nombre) ? QStringLiteral("De ") + *nombre : QString();
}

QString PlantillaNotaPickerState::sufijoMarco(int chip) const
{
    if (chip < 0 || chip >= _marcos.size())
        return {};
    const PlantillaNotaPickerMarcoOpcion &c = _marcos[chip];
    if (_request.modo == PlantillaNotaPickerModo::regenerar)
        return mismoMarco(c, _request.enfoqueActual, _request.marcoIdActual) ? QStringLiteral("actual") : QString();
    if (_request.modo == PlantillaNotaPickerModo::generar) {
        const std::optional<QString> nombre = this->nombre();
        // A patient's framework id hides the approach, so only the chip with that id can get the
        // suffix.
        const std::optional<int> enfoque =
            _request.marcoIdPaciente ? std::nullopt : _request.enfoquePaciente;
        if (nombre && mismoMarco(c, enfoque, _request.marcoIdPaciente))
            return QStringLiteral("de ") + *nombre;
    }
    // Reached in perfil mode, and in generar mode when the name is missing or the chip is not the
    // patient's.
    return {};
}

bool PlantillaNotaPickerState::muestraAlcance() const
{
    return _request.mostrarAlcance && _request.modo != PlantillaNotaPickerModo::regenerar;
}

// Reads the state without changing it, so it can be called repeatedly. The framework pair is
// passed on even in perfil mode, where chips are hidden.
PlantillaNotaPickerResult PlantillaNotaPickerState::confirmar() const
{
    PlantillaNotaPickerResult result;
    const int i = seleccionada();
    if (i >= 0) {
        result.estiloNota = _opciones[i].estilo;
        result.plantillaNotaId = _opciones[i].plantillaId;
    }
    result.marcoTerapeuticoId = _marcoId;
    result.enfoqueTerapeutico = _enfoque;
    const bool regenerar = _request.modo == PlantillaNotaPickerModo::regenerar;
    // Rewriting a note never carries a lasting choice; the override matters because _siempre
    // starts as true when the scope question is off.
    result.siempre = regenerar ? false : _siempre;
    const QString indicaciones = _indicaciones.trimmed();
    // Instructions of only white space are left out, and in other modes typed text is ignored, as
    // is the deep flag below.
    if (regenerar && !indicaciones.isEmpty())
        result.indicaciones = indicaciones;
    result.profundo = regenerar && _profundo;
    return result;
}

} // namespace models
