/*
 * Turns recording records into the texts, icons, tones and flags that a pending upload card shows.
 * Sessions that are still on their way to the server go through from, which derives nearly
 * everything from the upload's status by way of the small static helpers. Recordings held up for
 * another reason go through the other factories, which share storedRecordingCard and then add
 * their own explanation and the buttons that apply. The functions keep no state, so a card can be
 * derived again on every rebuild.
 */
#include "ui/views/recording/pending_uploads/pending_upload_card_vm.h"
#include "text/spanish_count.h"
#include "models/recording/audio_place.h"

#include "text/initials.h"
#include "time/clinic_time.h"
#include "time/date_labels.h"
#include "ui/theme/lucide_icons.h"

#include <QStringList>

#include <algorithm>

using models::PendingUploadStatus;

// Keeps a copy of the upload in the card, because the view uses its sesionId to find the widget
// and the buttons hand the upload back to their callbacks. Discarding stays off here; the
// factories for stored recordings turn it on where it applies.
PendingUploadCardVm PendingUploadCardVm::from(const models::PendingSessionUpload &upload)
{
    PendingUploadCardVm card;
    card.upload = upload;
    card.initials = initialsOf(upload.pacienteNombre);
    card.statusLabel = statusLabelOf(upload.status);
    card.tone = toneOf(upload.status);
    card.icon = iconOf(upload.status);
    card.when = whenOf(upload.startedAt);
    card.duration = durationOf(upload.duracionGrabadaSeg);
    // Minutes of audio, as the recording page and its finish count them.
    const int sent = upload.shownMinutesSent();
    // The label and the bar use the same two counts, so they agree: 3 of 12 minutes reads "3 de 12
    // minutos procesados" and fills the bar to 0.25.
    const int total = upload.shownMinutesTotal();
    card.progressLabel =
        QString::number(sent) + QStringLiteral(" de ") + QString::number(total) + QStringLiteral(" minutos procesados");
    // While finalising, progress stays empty and the bar is indeterminate. For the other statuses
    // a total of zero gives 0.0, which avoids dividing zero by zero.
    if (upload.status != PendingUploadStatus::finalizando)
        card.progress = total > 0 ? double(sent) / double(total) : 0.0;
    // The status hint comes first and the note about audio in memory is appended after a space. A
    // status without a hint, such as subiendo, shows the note alone.
    card.hint = hintOf(upload.status);
    // Audio the disk did not take is lost if Halvora closes: the card says so
    // whatever else it says.
    if (const QString memory = AudioPlaceTexts::pendingCardNote(upload.audioPlace); !memory.isEmpty())
        card.hint = card.hint ? *card.hint + QLatin1Char(' ') + memory : memory;
    card.canRetry = canRetryOf(upload.status);
    return card;
}

namespace {

// A stored recording that waits for the therapist rather than the server: the
// card has no progress, only what happened and what to do.
PendingUploadCardVm storedRecordingCard(const QString &sesionId, const QString &pacienteNombre,
                                        const std::optional<core::Instant> &startedAt, std::optional<int> seconds,
                                        const QString &statusLabel, AppIcon icon)
{
    // Fills what the stored recording cards have in common and leaves hint, canRetry and
    // canDiscard at their defaults. A caller that sets neither flag gets a card with no buttons.
    PendingUploadCardVm card;
    card.upload.sesionId = sesionId;
    card.upload.pacienteNombre = pacienteNombre;
    card.upload.startedAt = startedAt;
    card.upload.duracionGrabadaSeg = seconds;
    // The status is error, but the label, tone and icon are set directly instead of being derived
    // from it. canRetryOf is not consulted either, so a retry button appears only if the caller
    // asks for one.
    card.upload.status = models::PendingUploadStatus::error;
    card.initials = PendingUploadCardVm::initialsOf(pacienteNombre);
    card.statusLabel = statusLabel;
    card.tone = StatusChipTone::warn;
    card.icon = std::move(icon);
    card.when = PendingUploadCardVm::whenOf(startedAt);
    card.duration = PendingUploadCardVm::durationOf(seconds);
    card.showProgress = false;
    return card;
}

} // namespace

// Covers audio that can no longer be opened, so the card offers discarding and no retry. The hint
// tells damaged audio apart from audio whose key is gone.
PendingUploadCardVm PendingUploadCardVm::fromUnreadable(const models::UnreadableRecording &recording)
{
    PendingUploadCardVm card =
        storedRecordingCard(recording.sesionId, recording.pacienteNombre, recording.startedAt,
                            recording.duracionGrabadaSeg, QStringLiteral("No se puede abrir"), AppIcon(LucideIcons::fileLock));
    // otherKey is tested first because noKeyring matters only when the key is the problem. With
    // otherKey false the damage text is used whatever noKeyring says.
    if (!recording.otherKey)
        card.hint = QStringLiteral("El audio guardado de esta sesión está dañado y no se puede abrir ni procesar. "
                                   "Podés descartarla.");
    else if (recording.noKeyring)
        card.hint = QStringLiteral("Halvora se cerró antes de subir este audio y esta compu no tenía un llavero del "
                                   "sistema donde guardar la clave que lo protege. Sin esa clave la grabación no se "
                                   "puede abrir ni procesar. Podés descartarla.");
    else
        // Sealed in a run that could not keep its key in the keyring.
        card.hint = QStringLiteral("Halvora se cerró antes de subir este audio, y en ese momento el llavero del sistema "
                                   "no estaba disponible para guardar la clave que lo protege: la clave solo existía "
                                   "mientras Halvora estaba abierto. Sin esa clave la grabación no se puede abrir ni "
                                   "procesar. Podés descartarla.");
    card.canDiscard = true;
    return card;
}

PendingUploadCardVm PendingUploadCardVm::fromAwaitingKey(const models::RecordingAwaitingKey &recording)
{
    PendingUploadCardVm card =
        storedRecordingCard(recording.sesionId, recording.pacienteNombre, recording.startedAt,
                            recording.duracionGrabadaSeg, QStringLiteral("Esperando el llavero"),
                            AppIcon(LucideIcons::fileLock));
    // Nothing to retry or discard here: the key comes back with the keyring.
    card.hint = QStringLiteral("El llavero del sistema está bloqueado o no respondió cuando se abrió Halvora, así que "
                               "no puede abrir el audio guardado de esta sesión. Sigue guardado en esta compu y no se "
                               "envió nada: desbloqueá el llavero y volvé a abrir Halvora para enviarlo.");
    // Both flags are still false, so the card is purely informative, and the hint tells the user
    // to unlock the keyring and open the program again.
    return card;
}

// A full or unwritable disk can be put right by the user, so this is the stored recording card
// that offers a retry. It does not offer to discard, since the saved audio is still usable.
PendingUploadCardVm PendingUploadCardVm::fromBlocked(const models::BlockedRecording &recording)
{
    PendingUploadCardVm card =
        storedRecordingCard(recording.sesionId, recording.pacienteNombre, recording.startedAt,
                            recording.duracionGrabadaSeg, QStringLiteral("Disco lleno"), AppIcon(LucideIcons::hardDrive));
    card.hint = QStringLiteral("Halvora se cerró antes de terminar esta sesión y el disco de esta compu está lleno o "
                               "no deja escribir, así que no puede preparar el audio guardado para enviarlo. No se "
                               "perdió nada de lo guardado: liberá espacio en el disco y tocá Reintentar.");
    card.canRetry = true;
    return card;
}

// Tells the user which part of a session survived. The kept seconds serve twice, as the card's
// duration and in the hint, while the lost seconds appear in the hint alone.
PendingUploadCardVm PendingUploadCardVm::fromLostAudio(const models::LostAudioNotice &notice)
{
    PendingUploadCardVm card =
        storedRecordingCard(notice.sesionId, notice.pacienteNombre, notice.startedAt, notice.keptSeg,
                            QStringLiteral("Audio perdido"), AppIcon(LucideIcons::audioLinesOff));
    // With keptSeg 125 and lostSeg 40 the two sentences speak of "Los 2 min 5 s de audio" and "Los
    // 40 s grabados después".
    card.hint = QStringLiteral("Halvora se cerró mientras grababa esta sesión en memoria, porque el disco estaba "
                               "lleno. Los ") +
        lengthOf(notice.keptSeg) +
        QStringLiteral(" de audio que quedaron guardados o enviados se procesan para la nota. Los ") +
        lengthOf(notice.lostSeg) +
        QStringLiteral(" grabados después estaban solo en la memoria de Halvora y se perdieron.");
    card.canDiscard = true;
    // The new wording also makes the card swap the bin for a check mark. The press still runs the
    // discard callback, so acknowledging the notice and discarding a recording take the same
    // route.
    card.discardLabel = QStringLiteral("Entendido");
    return card;
}

// The session no longer exists on the server, so the card leaves canRetry false and offers
// discarding; the hint says that the audio stays on this computer until then.
PendingUploadCardVm PendingUploadCardVm::fromSessionGone(const models::SessionGoneRecording &recording)
{
    PendingUploadCardVm card =
        storedRecordingCard(recording.sesionId, recording.pacienteNombre, recording.startedAt,
                            recording.duracionGrabadaSeg, QStringLiteral("Sesión borrada"),
                            AppIcon(LucideIcons::serverOff));
    // Retrying cannot help; keeping or discarding the audio is the choice left.
    card.hint = QStringLiteral("El servidor de Halvora ya no tiene esta sesión: se borró la sesión o su paciente, o el "
                               "servidor perdió sus datos. Por eso este audio ya no se puede procesar ni convertir en "
                               "nota. Sigue guardado en esta compu hasta que lo descartes.");
    card.canDiscard = true;
    return card;
}

QString PendingUploadCardVm::lengthOf(int seconds)
{
    // Negative lengths count as zero and give "0 s". Otherwise 45 gives "45 s", 120 gives "2 min"
    // with the zero seconds left out, and 125 gives "2 min 5 s".
    const int minutes = std::max(seconds, 0) / 60;
    const int rest = std::max(seconds, 0) % 60;
    if (minutes == 0)
        return QString::number(rest) + QStringLiteral(" s");
    if (rest == 0)
        return QString::number(minutes) + QStringLiteral(" min");
    return QString::number(minutes) + QStringLiteral(" min ") + QString::number(rest) + QStringLiteral(" s");
}

QString PendingUploadCardVm::initialsOf(const QString &name)
{
    return ui::initialsOf(name);
}

// The switch has no default, which lets a compiler warn when a new status is not handled. The
// return after it covers values outside the enum, with an empty label.
QString PendingUploadCardVm::statusLabelOf(PendingUploadStatus status)
{
    switch (status) {
    case PendingUploadStatus::enCola: return QStringLiteral("En cola");
    case PendingUploadStatus::subiendo: return QStringLiteral("Procesando");
    case PendingUploadStatus::finalizando: return QStringLiteral("Finalizando");
    case PendingUploadStatus::sinConexion: return QStringLiteral("Sin conexión");
    case PendingUploadStatus::error: return QStringLiteral("Error");
    case PendingUploadStatus::listo: return QStringLiteral("Listo");
    }
    return {};
}

// The tone decides more than the chip: the card also takes its bar colour from it, and warn adds
// the amber border and the warning style of the hint.
StatusChipTone PendingUploadCardVm::toneOf(PendingUploadStatus status)
{
    switch (status) {
    case PendingUploadStatus::enCola: return StatusChipTone::neutral;
    case PendingUploadStatus::subiendo: return StatusChipTone::primary;
    case PendingUploadStatus::finalizando: return StatusChipTone::ai;
    case PendingUploadStatus::sinConexion: return StatusChipTone::warn;
    case PendingUploadStatus::error: return StatusChipTone::warn;
    case PendingUploadStatus::listo: return StatusChipTone::primary;
    }
    return StatusChipTone::neutral;
}

AppIcon PendingUploadCardVm::iconOf(PendingUploadStatus status)
{
    switch (status) {
    case PendingUploadStatus::enCola: return AppIcon(LucideIcons::clock);
    case PendingUploadStatus::subiendo: return AppIcon(LucideIcons::cloudUpload);
    case PendingUploadStatus::finalizando: return AppIcon(LucideIcons::sparkles);
    case PendingUploadStatus::sinConexion: return AppIcon(LucideIcons::wifiOff);
    case PendingUploadStatus::error: return AppIcon(LucideIcons::circleAlert);
    case PendingUploadStatus::listo: return AppIcon(LucideIcons::circleCheck);
    }
    return {};
}

std::optional<QString> PendingUploadCardVm::hintOf(PendingUploadStatus status)
{
    switch (status) {
    case PendingUploadStatus::enCola: return QStringLiteral("Esperando turno para procesar.");
    case PendingUploadStatus::finalizando: return QStringLiteral("Audio completo. Preparando la nota de la sesión.");
    case PendingUploadStatus::sinConexion:
        return QStringLiteral("Sin internet. El procesamiento sigue solo cuando vuelva la red.");
    case PendingUploadStatus::error: return QStringLiteral("No se pudo procesar. Reintentá.");
    // These two need no explanation, so the card hides the hint box unless from adds the note
    // about audio in memory.
    case PendingUploadStatus::subiendo:
    case PendingUploadStatus::listo: return std::nullopt;
    }
    return std::nullopt;
}

// A queued session can be retried as well as a failed or offline one. Sessions being processed,
// finalised or already done cannot.
bool PendingUploadCardVm::canRetryOf(PendingUploadStatus status)
{
    return status == PendingUploadStatus::enCola || status == PendingUploadStatus::sinConexion ||
        status == PendingUploadStatus::error;
}

QString PendingUploadCardVm::whenOf(const std::optional<core::Instant> &startedAt)
{
    // A record may lack its start time; a fixed text then takes the place of the date.
    if (!startedAt)
        return QStringLiteral("Sesión pendiente");
    const core::CivilDateTime wall = ClinicTime::wall(*startedAt);
    // Hour and minute are padded to two digits, so 9:05 reads "09:05". The arg calls bind to the
    // "%1:%2" literal alone, before the pieces are joined, so the date text is never searched for
    // placeholders.
    return date_labels::shortDate(wall) + QStringLiteral(" · ") + QStringLiteral("%1:%2")
                                                                      .arg(wall.hour(), 2, 10, QLatin1Char('0'))
                                                                      .arg(wall.minute(), 2, 10, QLatin1Char('0'));
}

// An empty result makes the card show the start time without a duration.
std::optional<QString> PendingUploadCardVm::durationOf(const std::optional<int> &duracionGrabadaSeg)
{
    return spanish_count::recordedMinutes(duracionGrabadaSeg);
}
