/*
 * Builds the entries of a patient's timeline and decides which rows a filter shows. The item
 * builders turn sessions, the general note and the intake into TimelineItem values, and withUpload
 * lays the state of a running upload over a session's item. desktopRows then flattens the items,
 * giving each session's milestones rows of their own, and dateLabel gives the date text at display
 * time. The functions return new values and leave their inputs untouched.
 */
#include "ui/views/patients/patient_detail/patient_timeline.h"

#include "text/note_markdown.h"
#include "time/clinic_time.h"
#include "time/date_labels.h"
#include "ui/views/patients/patient_detail/patient_record_labels.h"

using models::TimelineFiltro;
using models::TimelineItem;
using models::TimelineItemKind;

namespace patient_timeline {

namespace {

// Indexed by month minus one, as QDate counts months from 1. The names must stay plain ASCII or
// Latin-1, because they are read with fromLatin1.
const char *const kShortMonths[] = {"ene", "feb", "mar", "abr", "may", "jun",
                                    "jul", "ago", "sep", "oct", "nov", "dic"};

// Gives an empty string both for a missing text and for one of spaces only, so callers need a
// single isEmpty test.
QString trimmedOr(const std::optional<QString> &text)
{
    return text ? text->trimmed() : QString();
}

// Needs a valid date, since the month is used as an index: 5 March gives "5 mar".
QString dayShortMonth(QDate date)
{
    return QStringLiteral("%1 %2").arg(date.day()).arg(QString::fromLatin1(kShortMonths[date.month() - 1]));
}

// The upload's short and long texts, by its state.
std::pair<QString, QString> uploadTexts(const models::PendingSessionUpload &upload)
{
    // Counted in minutes of audio, as the pending-uploads card and the
    // uploading dialog count the same recording.
    const QString tramos =
        QStringLiteral("%1 de %2 minutos").arg(upload.shownMinutesSent()).arg(upload.shownMinutesTotal());
    switch (upload.status) {
    case models::PendingUploadStatus::enCola:
        return {QStringLiteral("En cola"), QStringLiteral("Audio en cola (%1).").arg(tramos)};
    case models::PendingUploadStatus::subiendo:
        return {QStringLiteral("Procesando audio"), QStringLiteral("Procesando audio (%1)…").arg(tramos)};
    case models::PendingUploadStatus::finalizando:
        return {QStringLiteral("Finalizando"), QStringLiteral("Finalizando procesamiento (%1)…").arg(tramos)};
    case models::PendingUploadStatus::sinConexion:
        return {QStringLiteral("Sin conexión"),
                QStringLiteral("Procesamiento en pausa sin conexión (%1).").arg(tramos)};
    case models::PendingUploadStatus::error:
        return {QStringLiteral("Error al procesar"), QStringLiteral("Error al procesar audio (%1).").arg(tramos)};
    case models::PendingUploadStatus::listo:
        return {QStringLiteral("Listo"), QStringLiteral("Audio listo (%1).").arg(tramos)};
    }
    // Reached only by a status value outside the listed cases, which then reads as queued. The
    // switch has no default, so compilers can warn when a new status is added without its texts.
    return {QStringLiteral("En cola"), QStringLiteral("Audio en cola (%1).").arg(tramos)};
}

} // namespace

// The note flags come from the caller and are copied as given; the rest is derived from the
// session. A summary, when there is one, takes the place of the transcription state in the body.
TimelineItem sessionItem(const models::SesionDto &sesion, bool hasNote, bool readyForReview)
{
    TimelineItem item;
    // The start of the recording is preferred and its end is the fallback. With neither, item.date
    // stays unset and the fixed label "Sesión" is what dateLabel returns later.
    if (sesion.grabacionIniciadaEn())
        item.date = ClinicTime::wall(*sesion.grabacionIniciadaEn());
    else if (sesion.grabacionFinalizadaEn())
        item.date = ClinicTime::wall(*sesion.grabacionFinalizadaEn());
    item.dateLabel = item.date ? date_labels::shortDate(*item.date) : QStringLiteral("Sesión");
    const QString titulo = trimmedOr(sesion.titulo());
    item.title = titulo.isEmpty() ? QStringLiteral("Sesión") : titulo;
    const QString resumen = trimmedOr(sesion.resumen());
    if (!resumen.isEmpty()) {
        item.body = resumen;
    } else {
        // The default covers every code outside 1 to 4, so an unknown state reads as a recording
        // in progress.
        switch (models::codeOf(sesion.estadoTranscripcion())) {
        case 1:
            item.body = QStringLiteral("Transcribiendo.");
            break;
        case 2:
            item.body = QStringLiteral("Consolidando la transcripción.");
            break;
        case 3:
            item.body = QStringLiteral("Transcripción completa.");
            break;
        case 4:
            item.body = QStringLiteral("Transcripción con tramos faltantes.");
            break;
        default:
            item.body = QStringLiteral("Grabación en curso.");
        }
    }
    item.sesionId = sesion.id();
    item.kind = TimelineItemKind::session;
    item.hitos = sesion.hitos();
    item.hasNote = hasNote;
    item.readyForReview = readyForReview;
    item.sessionNumber = sesion.numeroSesion();
    return item;
}

// Stands for a session known only by its id. The date is left unset, so dateLabel returns "Hoy"
// without a clock time, and uploadLabel stays empty until withUpload finds the matching upload.
TimelineItem pendingSessionItem(const QString &sesionId)
{
    TimelineItem item;
    item.dateLabel = QStringLiteral("Hoy");
    item.title = QStringLiteral("Sesión");
    item.body = QStringLiteral("Audio pendiente…");
    item.sesionId = sesionId;
    item.kind = TimelineItemKind::session;
    item.uploading = true;
    return item;
}

TimelineItem generalNoteItem(const std::optional<QDate> &enTerapiaDesde, int sesionesPrevias, const QString &notaGeneral,
                             const QString &nombre)
{
    TimelineItem item;
    QStringList parts;
    // Both parts are optional: March 2021 with 3 earlier sessions gives "Desde mar 2021 · 3
    // sesiones antes de la app". A count of zero or less adds nothing, and with no parts the label
    // is "Inicio".
    if (enTerapiaDesde)
        parts.append(QStringLiteral("Desde %1 %2")
                         .arg(QString::fromLatin1(kShortMonths[enTerapiaDesde->month() - 1]))
                         .arg(enTerapiaDesde->year()));
    if (sesionesPrevias == 1)
        parts.append(QStringLiteral("1 sesión antes de la app"));
    else if (sesionesPrevias > 1)
        parts.append(QStringLiteral("%1 sesiones antes de la app").arg(sesionesPrevias));
    item.dateLabel = parts.isEmpty() ? QStringLiteral("Inicio") : parts.join(QStringLiteral(" · "));
    item.title = QStringLiteral("Nota general");
    item.kind = TimelineItemKind::generalNote;
    // This flag marks the body as an invitation to write instead of the patient's note;
    // desktopRows uses it to keep the invitation out of the notes filter.
    item.placeholder = notaGeneral.isEmpty();
    if (item.placeholder)
        item.body = QStringLiteral("Escribe lo que ya sabes de ")
                    + (nombre.isEmpty() ? QStringLiteral("este paciente") : nombre)
                    + QStringLiteral(": motivo de consulta, antecedentes, acuerdos.");
    else
        item.body = ui::markdownPlano(notaGeneral);
    return item;
}

TimelineItem withUpload(const TimelineItem &item, const std::optional<models::PendingSessionUpload> &upload)
{
    // Only session items can carry an upload. Milestone rows hold a sesionId too, so the kind has
    // to be checked as well as the id.
    if (!item.sesionId || item.kind != TimelineItemKind::session)
        return item;
    if (upload && upload->sesionId == *item.sesionId) {
        const auto [label, body] = uploadTexts(*upload);
        TimelineItem copy = item;
        copy.uploading = true;
        copy.uploadLabel = label;
        copy.body = body;
        return copy;
    }
    // No upload matches this session any more, so the uploading mark and label are taken off. The
    // body is left as the item carried it, so the overlay belongs on the base item and not on an
    // earlier result of this function.
    if (item.uploading) {
        TimelineItem copy = item;
        copy.uploading = false;
        copy.uploadLabel.reset();
        return copy;
    }
    return item;
}

std::optional<TimelineItem> admissionItem(const std::optional<models::RespuestaFormularioDto> &respuesta)
{
    if (!respuesta)
        return std::nullopt;
    TimelineItem item;
    if (respuesta->creationTime())
        item.date = ClinicTime::wall(*respuesta->creationTime());
    item.dateLabel = item.date ? date_labels::dayMonth(*item.date) : QString();
    item.title = QStringLiteral("Admisión");
    // The body previews the first question that has an answer, in the order of the questions.
    // Skipped ones are recognised by the dash that formatRespuesta returns, so the two texts must
    // stay identical. If nothing was answered, the body stays empty.
    for (const models::PreguntaAdmision &pregunta : respuesta->preguntas()) {
        const QString text = patient_record_labels::formatRespuesta(*respuesta, pregunta);
        if (text != QStringLiteral("—")) {
            item.body = text;
            break;
        }
    }
    item.kind = TimelineItemKind::admission;
    return item;
}

QList<TimelineItem> desktopRows(const QList<TimelineItem> &timeline, TimelineFiltro filtro,
                                const std::optional<TimelineItem> &admission)
{
    QList<TimelineItem> rows;
    // A starting estimate of one extra row per item, plus one for the admission; the list still
    // grows if sessions have more milestones.
    rows.reserve(timeline.size() * 2 + 1);
    for (const TimelineItem &item : timeline) {
        switch (item.kind) {
        case TimelineItemKind::session: {
            // A note not read yet, or that could not be read, may be there:
            // the notes keep its row, which says so.
            const bool mayHaveNote = item.hasNote || item.noteLoading || item.noteUnread;
            if (filtro == TimelineFiltro::todo || (filtro == TimelineFiltro::notas && mayHaveNote))
                rows.append(item);
            // Leaves the switch, not the loop: the notes filter shows no milestones, and the next
            // item follows.
            if (filtro == TimelineFiltro::notas)
                break;
            // Milestones have no date of their own and take the session's, in short form; an
            // undated session passes on its label instead.
            const QString rowDate = item.date ? dayShortMonth(item.date->date()) : item.dateLabel;
            for (const QString &hito : item.hitos) {
                const QString title = hito.trimmed();
                if (title.isEmpty())
                    continue;
                // Starts from an empty item instead of a copy of the session, so the row does not
                // inherit the session's body, note flags or upload state. The session id and
                // number are kept to link the row to its session.
                TimelineItem row;
                row.dateLabel = rowDate;
                row.title = title;
                row.sesionId = item.sesionId;
                row.sessionNumber = item.sessionNumber;
                row.date = item.date;
                row.kind = TimelineItemKind::milestone;
                rows.append(row);
            }
            break;
        }
        case TimelineItemKind::milestone:
            if (filtro != TimelineFiltro::notas)
                rows.append(item);
            break;
        case TimelineItemKind::admission:
            if (filtro == TimelineFiltro::todo)
                rows.append(item);
            break;
        case TimelineItemKind::generalNote:
            if (filtro == TimelineFiltro::todo || (filtro == TimelineFiltro::notas && !item.placeholder))
                rows.append(item);
            break;
        }
    }
    // The admission always closes the list, whatever its date, and appears only in the unfiltered
    // view.
    if (filtro == TimelineFiltro::todo && admission)
        rows.append(*admission);
    return rows;
}

// Worked out on each call, because "today" moves on while the item stays the same. An undated item
// keeps the label it was built with.
QString dateLabel(const TimelineItem &item)
{
    if (!item.date)
        return item.dateLabel;
    // Both sides are on the clinic's clock: the item dates come from ClinicTime::wall, so
    // comparing with the device's local day could disagree around midnight. A session of today at
    // 15:30 shows its time, while on the next day it shows its day and month.
    if (item.date->date() == ClinicTime::now().date())
        return QStringLiteral("Hoy · ") + date_labels::clockTime(*item.date);
    return date_labels::dayMonth(*item.date);
}

} // namespace patient_timeline
