/*
 * Turns the model's fields into the strings, lists and flags that the page shows; none of these
 * methods writes a field or keeps a result between calls. Two conditions steer most answers. A
 * version in _versionVista takes the place of the current _nota, and generacionTerminada() chooses
 * between the partial sections and the finished content. Labels are built from smaller ones, so a
 * change in templateName() or generadaElLabel() shows up in several lines of text.
 */
#include "ui/views/notes/session_note/session_note_view_model.h"

#include "ui/views/notes/session_note/session_note_rules.h"

#include "core/clock.h"
#include "core/dialog_service.h"
#include "core/http_failure.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "core/snackbar_service.h"
#include "models/shared/paciente_lista_dto.h"
#include "models/shared/transcripcion_dto.h"
#include "models/session/user_profile_dto.h"
#include "routing/navigator_state_extension.h"
#include "routing/route_arguments.h"
#include "services/notes/nota_generacion_watcher_service.h"
#include "services/notes/nota_hub_event.h"
#include "services/notes/nota_imagenes_service.h"
#include "services/notes/notas_hub_service.h"
#include "services/notes/secciones_sin_guardar_store.h"
#include "services/notes/sesiones_api_service.h"
#include "services/patients/pacientes_api_service.h"
#include "services/recording/tramo_upload_queue_service.h"
#include "services/session/api_service.h"
#include "services/session/auth_service.h"
#include "services/shell/current_route_service.h"
#include "services/shell/desktop_dialog_service.h"
#include "services/templates/marcos_terapeuticos_api_service.h"
#include "services/templates/plantillas_nota_api_service.h"
#include "text/cita_marking.h"
#include "text/note_markdown.h"
#include "text/reasoning_text.h"
#include "text/reference_grammar.h"
#include "time/clinic_time.h"
#include "time/date_labels.h"
#include "ui/dialogs/dialog_type.h"
#include "ui/dialogs/transcript_dialog_data.h"
#include "ui/widgets/notes/note_text_controller.h"

#include <QRegularExpression>

#include <algorithm>

// What the note page reads from its model: the generation steps and
// labels, the header lines, the sections on screen and the picker request.

// ---- Derived values ----------------------------------------------------------------------------

QString SessionNoteViewModel::styleName(int estiloNota)
{
    // A value outside 1 to 3, such as 0, reads as SOAP, so a caller gets a usable name for an
    // unknown style too.
    switch (estiloNota) {
    case 1:
        return QStringLiteral("DAP");
    case 2:
        return QStringLiteral("BIRP");
    case 3:
        return QStringLiteral("GIRP");
    default:
        return QStringLiteral("SOAP");
    }
}

int SessionNoteViewModel::pasoActual() const
{
    // The tests run from the last stage back to the first, so the furthest stage wins over the
    // earlier ones. A stage at 2 already moves on to the next step: analisis 2 with redaccion 0
    // gives 4, while analisis 1 gives 3. With nothing reported the answer is 1.
    const models::EtapasNotaDto &e = _etapas;
    if (e.revision() == 1 || e.revision() == 2 || e.redaccion() == 2)
        return 5;
    if (e.redaccion() == 1 || e.analisis() == 2)
        return 4;
    if (e.analisis() == 1 || e.correccion() == 2)
        return 3;
    if (e.correccion() == 1 || e.lectura() == 2)
        return 2;
    return 1;
}

QStringList SessionNoteViewModel::pasosGeneracion() const
{
    // pasoActual() stops at 5, so a finished generation uses 6, one past the last step, to give
    // all five their completed wording.
    const int actual = generacionTerminada() ? 6 : pasoActual();
    const QString t = templateName();
    const bool anterior = _etapas.hayNotaAnterior();
    // Each pair holds the wording in progress and then the completed one. The order must match the
    // numbers of pasoActual(), since the loop below compares by position.
    const QList<QPair<QString, QString>> textos = {
        {QStringLiteral("Leyendo la transcripción"), QStringLiteral("Transcripción consolidada")},
        {QStringLiteral("Revisando quién habla"), QStringLiteral("Hablantes identificados")},
        {QStringLiteral("Analizando temas y momentos"), QStringLiteral("Temas y momentos analizados")},
        {QStringLiteral("Redactando la nota ") + t, QStringLiteral("Nota ") + t + QStringLiteral(" redactada")},
        anterior ? qMakePair(QStringLiteral("Revisando con el historial"), QStringLiteral("Revisada con el historial"))
                 : qMakePair(QStringLiteral("Verificando la nota"), QStringLiteral("Nota verificada")),
    };
    QStringList result;
    // With actual at 3, the entries at i 0 and 1 take the completed text and the rest the first
    // one, including steps not reached yet.
    for (int i = 0; i < textos.size(); ++i)
        result.append(actual > i + 1 ? textos[i].second : textos[i].first);
    return result;
}

QString SessionNoteViewModel::pasoLabel() const
{
    // Does not look at generacionTerminada(), so callers decide when a step label still makes
    // sense. The wording for steps 4 and 5 partly differs from the list above and has to be edited
    // separately.
    switch (pasoActual()) {
    case 1:
        return QStringLiteral("Leyendo la transcripción");
    case 2:
        return QStringLiteral("Revisando quién habla");
    case 3:
        return QStringLiteral("Analizando temas y momentos");
    case 4:
        return QStringLiteral("Redactando la nota");
    default:
        return _etapas.hayNotaAnterior() ? QStringLiteral("Revisando coherencia con la sesión anterior")
                                         : QStringLiteral("Verificando la nota");
    }
}

int SessionNoteViewModel::thinkingSeconds() const
{
    // A running generation is measured against the clock and wins over a stored duration. Whole
    // seconds are cut off, so 1999 ms gives 1, and the floor of 0 covers a start time later than
    // now.
    if (_generacionDesdeMs)
        return int(std::max<qint64>(0, (nowMs() - *_generacionDesdeMs) / 1000));
    // A stored duration is rounded to the nearest second instead: 1499 ms gives 1 and 1500 ms
    // gives 2.
    if (_nota && _nota->duracionMs() > 0)
        return int(std::floor(_nota->duracionMs() / 1000.0 + 0.5));
    return 0;
}

bool SessionNoteViewModel::generacionTerminada() const
{
    // Transcription outranks the note's state: a note already final does not count as finished
    // while audio is still being transcribed.
    if (_transcribing)
        return false;
    return _nota && session_note::isFinal(_nota->estado());
}

std::optional<models::ContenidoNotaDto> SessionNoteViewModel::contenidoEnPantalla() const
{
    // A version without content gives no content here; the current note is not used in its place,
    // which would show text from another version.
    if (_versionVista)
        return _versionVista->contenido();
    if (_nota)
        return _nota->contenido();
    return std::nullopt;
}

QList<models::SeccionNotaDto> SessionNoteViewModel::seccionesPreview() const
{
    // Partial sections are used only until the generation ends. After that a note without content
    // gives an empty list, even if partial sections are still held.
    if (!generacionTerminada())
        return _seccionesParciales;
    const auto contenido = contenidoEnPantalla();
    return contenido ? contenido->secciones() : QList<models::SeccionNotaDto>();
}

bool SessionNoteViewModel::vistaPreviaVisible() const
{
    if (generacionTerminada())
        return true;
    // A section that has only its title or blanks does not open the preview; at least one body
    // needs visible text. An empty list gives false.
    return std::any_of(_seccionesParciales.cbegin(), _seccionesParciales.cend(),
                       [](const models::SeccionNotaDto &s) { return !s.cuerpo().trimmed().isEmpty(); });
}

QString SessionNoteViewModel::mensajeError() const
{
    // The error raised on this side comes first, then the one stored in the note, then a general
    // sentence, so the result has text in every case.
    if (const auto local = session_note::nonBlank(_errorLocal))
        return *local;
    if (_nota)
        if (const auto error = session_note::nonBlank(_nota->error()))
            return *error;
    return QStringLiteral("No salió la nota esta vez. Puedes intentarlo de nuevo.");
}

std::optional<QString> SessionNoteViewModel::correccionesLabel() const
{
    // Both counts must be known. A known zero is still shown, as in "0 correcciones aplicadas".
    if (!_correccionesAplicadas || !_correccionesSugeridas)
        return std::nullopt;
    return QString::number(*_correccionesAplicadas) + QStringLiteral(" correcciones aplicadas · ")
           + QString::number(*_correccionesSugeridas) + QStringLiteral(" solo sugeridas");
}

bool SessionNoteViewModel::sinAudio() const
{
    // The number of tramos has to be known and zero; while it is unknown the answer is false, so
    // canRegenerate() is not blocked by data that has not arrived. A recorded duration above zero
    // also gives false, even with zero tramos.
    return !_transcribing && _sesionId && _totalTramos && *_totalTramos == 0
           && (!_duracionGrabadaSeg || *_duracionGrabadaSeg == 0);
}

bool SessionNoteViewModel::canRegenerate() const
{
    if (_transcribing || !sesionDisponible())
        return false;
    // Keeps a second generation from starting over one in progress. Having no note passes this
    // test, so a first generation is allowed too.
    if (_nota && session_note::isGenerating(_nota->estado()))
        return false;
    return !sinAudio();
}

QList<ui::NoteSection> SessionNoteViewModel::sections() const
{
    QList<ui::NoteSection> result;
    // Reads finished or versioned content only; unlike seccionesPreview() it does not turn to the
    // partial sections.
    const auto contenido = contenidoEnPantalla();
    if (!contenido)
        return result;
    for (const models::SeccionNotaDto &s : contenido->secciones())
        result.append(ui::NoteSection{s.codigo(), s.titulo(), s.cuerpo()});
    return result;
}

QList<models::RazonamientoPasoDto> SessionNoteViewModel::pasosEnPantalla() const
{
    return _versionVista ? _versionVista->razonamientoPasos() : _razonamientoPasos;
}

QString SessionNoteViewModel::templateName() const
{
    // The template name describes the current note, so it is skipped while a version is on screen;
    // that version is named by its own style. A current note without a usable template name also
    // falls back to its style.
    if (!_versionVista)
        if (const auto nombre = session_note::nonBlank(_plantillaNombre))
            return *nombre;
    return styleName(_versionVista ? _versionVista->estiloNota() : _estiloNota);
}

QString SessionNoteViewModel::generadaLabelFor(const std::optional<QDateTime> &date)
{
    if (!date || !date->isValid())
        return QStringLiteral("Generada");
    return QStringLiteral("Generada el ") + session_note::fechaHora(*date);
}

QString SessionNoteViewModel::generadaElLabel() const
{
    std::optional<QDateTime> date;
    // A version with no generation date is dated by its creation. The current note has no such
    // second choice and then reads just "Generada".
    if (_versionVista)
        date = _versionVista->generadaEn() ? _versionVista->generadaEn() : _versionVista->creadaEn();
    else if (_nota)
        date = _nota->generadaEn();
    return generadaLabelFor(date);
}

QString SessionNoteViewModel::notaMetaLabel() const
{
    // The template is left out for a version because versionEnPantalla() already carries its
    // style.
    if (_versionVista)
        return generadaElLabel();
    return generadaElLabel() + QStringLiteral(" · Plantilla ") + templateName();
}

std::optional<QString> SessionNoteViewModel::versionEnPantalla() const
{
    if (!_versionVista)
        return std::nullopt;
    // Version 3 with style 1 reads "Versión 3 · DAP".
    return QStringLiteral("Versión ") + QString::number(_versionVista->numeroVersion()) + QStringLiteral(" · ")
           + styleName(_versionVista->estiloNota());
}

QString SessionNoteViewModel::tituloVisible() const
{
    if (!_versionVista)
        return _titulo;
    // The content is tested before its title is read, since a version may have none. A blank title
    // falls back to the current note's.
    if (_versionVista->contenido() && !_versionVista->contenido()->titulo().trimmed().isEmpty())
        return _versionVista->contenido()->titulo().trimmed();
    return _titulo;
}

QString SessionNoteViewModel::tituloEscritorio() const
{
    // The session number replaces the title only for the current note, so an older version keeps
    // the title it was saved with.
    if (!_versionVista && _numeroSesion)
        return QStringLiteral("Nota de la sesión ") + QString::number(*_numeroSesion);
    return tituloVisible();
}

QString SessionNoteViewModel::detalleEscritorio() const
{
    QStringList parts;
    if (!_resumenSesion.isEmpty())
        parts.append(_resumenSesion);
    // The version label takes the place of the template, so the style is not named twice. With no
    // session summary this is the only part and no separator appears.
    parts.append(versionEnPantalla().value_or(QStringLiteral("Plantilla ") + templateName()));
    return parts.join(QStringLiteral(" · "));
}

QString SessionNoteViewModel::subtitulo() const
{
    // Missing parts are left out before joining, which avoids stray separators; the template is
    // present in every case.
    QStringList parts;
    if (_pacienteNombre && !_pacienteNombre->isEmpty())
        parts.append(*_pacienteNombre);
    if (_numeroSesion)
        parts.append(QStringLiteral("Sesión ") + QString::number(*_numeroSesion));
    parts.append(QStringLiteral("Plantilla ") + templateName());
    return parts.join(QStringLiteral(" · "));
}

std::optional<QString> SessionNoteViewModel::fichaLabel() const
{
    if (!_pacienteId)
        return std::nullopt;
    const QString nombre = _pacienteNombre.value_or(QString()).trimmed();
    if (nombre.isEmpty())
        return QStringLiteral("Ficha del paciente");
    // The name was trimmed above, so the first piece of the split is a real word and not an empty
    // string. Only that first word goes into the label.
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    return QStringLiteral("Ficha de ") + nombre.split(spaces).first();
}

QList<models::TurnoDto> SessionNoteViewModel::turnosVisibles() const
{
    // The search is a plain substring test on lowered text: case is ignored, accents are not. A
    // query of blanks returns all the turns.
    const QString q = _transcriptQuery.trimmed().toLower();
    if (q.isEmpty())
        return _turnos;
    QList<models::TurnoDto> result;
    for (const models::TurnoDto &turno : _turnos)
        if (turno.texto().toLower().contains(q))
            result.append(turno);
    return result;
}

bool SessionNoteViewModel::transcriptSinResultados() const
{
    // The query must be normalised as in turnosVisibles(), or the message and the list could
    // disagree. A transcript that is empty or not loaded does not count as a search without
    // results.
    const QString q = _transcriptQuery.trimmed().toLower();
    if (q.isEmpty())
        return false;
    if (_showFullText)
        return !_textoCompleto.isEmpty() && !_textoCompleto.toLower().contains(q);
    return !_turnos.isEmpty() && turnosVisibles().isEmpty();
}

std::optional<int> SessionNoteViewModel::maxOrden() const
{
    if (_turnos.isEmpty())
        return std::nullopt;
    // Looks through all the turns instead of taking the last one, so it does not depend on their
    // order.
    int max = _turnos.first().orden();
    for (const models::TurnoDto &turno : _turnos)
        max = std::max(max, turno.orden());
    return max;
}

std::optional<models::NotaVersionDto> SessionNoteViewModel::versionActual() const
{
    if (!_nota)
        return std::nullopt;
    // Gives the current note the shape of a saved version. Style and approach come from the
    // model's own fields, not from _nota; whatever is not set here keeps the default of Fields.
    models::NotaVersionDto::Fields f;
    f.id = _nota->id();
    f.numeroVersion = _nota->numeroVersion();
    f.estado = _nota->estado();
    f.estiloNota = _estiloNota;
    f.enfoqueTerapeutico = _enfoqueTerapeutico;
    f.contenido = _nota->contenido();
    f.generadaEn = _nota->generadaEn();
    return models::NotaVersionDto(f);
}

models::PlantillaNotaPickerRequest SessionNoteViewModel::pickerRequest() const
{
    models::PlantillaNotaPickerRequest r;
    // This flag decides the whole request: with a note, the current choices are the note's and the
    // mode is regenerar; without one they are the patient's defaults and the mode is generar. The
    // patient's values are sent apart in both cases.
    const bool hayNota = _nota.has_value();
    r.plantillas = _plantillas;
    r.estiloActual = hayNota ? _estiloNota : _estiloPaciente;
    r.plantillaIdActual = hayNota ? _plantillaNotaId : _plantillaPacienteId;
    r.estiloPaciente = _estiloPaciente;
    r.plantillaIdPaciente = _plantillaPacienteId;
    r.nombrePaciente = _pacienteNombre;
    r.numeroSesion = _numeroSesion;
    r.siempreInicial = false;
    if (_nota && _nota->transcripcionIncompleta())
        r.aviso = QStringLiteral("La transcripción está incompleta. La nota puede omitir tramos.");
    r.marcos = _marcos;
    const std::optional<QString> marcoActual = hayNota ? _marcoTerapeuticoId : _marcoPacienteId;
    // The approach is filled in only when there is no marco id, so the two are not both sent as
    // the current choice.
    if (!marcoActual)
        r.enfoqueActual = hayNota ? _enfoqueTerapeutico : _enfoquePaciente;
    r.marcoIdActual = marcoActual;
    r.enfoquePaciente = _enfoquePaciente;
    r.marcoIdPaciente = _marcoPacienteId;
    r.modo = hayNota ? models::PlantillaNotaPickerModo::regenerar : models::PlantillaNotaPickerModo::generar;
    r.mostrarAlcance = true;
    return r;
}

QString SessionNoteViewModel::verLabel(const QList<int> &orders)
{
    QStringList numbers;
    // At most eight numbers are listed. Ten orders give the first eight and an ellipsis, while
    // exactly eight give no ellipsis.
    for (int i = 0; i < orders.size() && i < 8; ++i)
        numbers.append(QString::number(orders[i]));
    return QStringLiteral("ver ") + numbers.join(QLatin1Char(' ')) + (orders.size() > 8 ? QStringLiteral("…") : QString());
}

QString SessionNoteViewModel::textoConCita(const QString &texto, const QList<int> &orders)
{
    // The word boundary makes "(ver 3" and "(Ver 3" count as a citation but not "(verano".
    static const QRegularExpression cita(QStringLiteral("\\(ver\\b"), QRegularExpression::CaseInsensitiveOption);
    // Text that already cites turns is returned as it is, so calling this on its own result does
    // not add a second citation.
    if (orders.isEmpty() || texto.contains(cita))
        return texto;
    QStringList numbers;
    for (int orden : orders)
        numbers.append(QString::number(orden));
    // Orders 3 and 7 add " (ver 3, 7)" at the end, here without the limit of verLabel().
    return texto + QStringLiteral(" (ver ") + numbers.join(QStringLiteral(", ")) + QLatin1Char(')');
}
