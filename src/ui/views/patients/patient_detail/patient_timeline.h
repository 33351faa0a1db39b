#pragma once

#include "app_export.h"
#include "models/patients/timeline_item.h"
#include "models/recording/pending_session_upload.h"
#include "models/shared/respuesta_formulario_dto.h"
#include "models/shared/sesion_dto.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

// The rows of a patient's timeline, built from what the record holds: its
// sessions (with the upload state of those whose audio is still on its way),
// the general note, the latest intake, and the desktop's list of them under a
// filter.
namespace patient_timeline {

// A recorded session: its clinic date, title, summary (else where its
// transcription stands), milestones and note state.
APP_EXPORT models::TimelineItem sessionItem(const models::SesionDto &sesion, bool hasNote, bool readyForReview);
// A session that is still uploading and that the server does not list yet.
APP_EXPORT models::TimelineItem pendingSessionItem(const QString &sesionId);
// The general note, last of the timeline; an invitation to write it while it is empty.
APP_EXPORT models::TimelineItem generalNoteItem(const std::optional<QDate> &enTerapiaDesde, int sesionesPrevias,
                                                const QString &notaGeneral, const QString &nombre);
// A session's row with the upload `upload` shows on it (when it is this
// session's), or without the marks of one that has finished.
APP_EXPORT models::TimelineItem withUpload(const models::TimelineItem &item,
                                           const std::optional<models::PendingSessionUpload> &upload);
// The latest intake's row: its date and its first answered question.
APP_EXPORT std::optional<models::TimelineItem> admissionItem(const std::optional<models::RespuestaFormularioDto> &respuesta);
// The desktop timeline under `filtro`: sessions with their milestones as rows
// of their own, the general note, and the intake last.
APP_EXPORT QList<models::TimelineItem> desktopRows(const QList<models::TimelineItem> &timeline,
                                                   models::TimelineFiltro filtro,
                                                   const std::optional<models::TimelineItem> &admission);
// "Hoy · 10:30" for today's rows, else the day and month; the row's own label without a date.
APP_EXPORT QString dateLabel(const models::TimelineItem &item);

} // namespace patient_timeline
