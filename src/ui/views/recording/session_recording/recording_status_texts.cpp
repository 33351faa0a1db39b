/*
 * Works out the wording of the recording screen from plain values: status line, header, file name,
 * clock, minute row and storage notices. The functions keep no state and touch no widget, so the
 * same input gives the same text. Where several conditions can hold at once they are tested in
 * order of priority and the first match returns, so the place of a new state in the chain matters
 * as much as its words.
 */
#include "ui/views/recording/session_recording/recording_status_texts.h"

#include <QStringList>

#include <algorithm>

namespace {

// Pads but never cuts: 5 gives "05" and 123 stays "123".
QString twoDigits(qint64 value)
{
    return QString::number(value).rightJustified(2, QLatin1Char('0'));
}

} // namespace

// Microphone trouble outranks even pausing and finishing: a paused session whose health is
// `recovering` reads "Reconectando micrófono". A file source skips that check, since its audio
// does not come from the microphone.
QString RecordingStatusTexts::liveStatus(const Status &status)
{
    if (!status.archivo) {
        switch (status.health) {
        case CaptureHealth::starting:
            return QStringLiteral("Iniciando micrófono");
        case CaptureHealth::recovering:
            return QStringLiteral("Reconectando micrófono");
        case CaptureHealth::failed:
            return QStringLiteral("Sin audio");
        default:
            break;
        }
    }
    // Capture has stopped (a finish, paused or not, or an end the server
    // made): the screen no longer says it records or waits.
    if (status.finishing)
        return QStringLiteral("Finalizando");
    if (status.paused)
        return QStringLiteral("En pausa");
    // Tested before `archivo`, so a file with both flags set reads "Procesando" rather than
    // "Reproduciendo".
    if (status.procesarInmediato)
        return QStringLiteral("Procesando");
    if (status.archivo)
        return QStringLiteral("Reproduciendo");
    // Nothing reaches the disk: a crash now would lose the audio.
    if (status.storeFailed)
        return QStringLiteral("Grabando en memoria");
    return QStringLiteral("Grabando");
}

// Follows liveStatus in capitals, except for a live recording without trouble, which reads
// "TRANSCRIBIENDO" instead of "GRABANDO".
QString RecordingStatusTexts::recordingStatus(const Status &status)
{
    // Has to list the same health values as the switch in liveStatus; one left out here would read
    // "TRANSCRIBIENDO" during that trouble.
    const bool micTrouble = status.health == CaptureHealth::starting || status.health == CaptureHealth::recovering ||
                            status.health == CaptureHealth::failed;
    if (!status.archivo && !status.procesarInmediato && !status.paused && !status.finishing && !status.storeFailed &&
        !micTrouble)
        return QStringLiteral("TRANSCRIBIENDO");
    return liveStatus(status).toUpper();
}

QString RecordingStatusTexts::modality(bool archivo, const std::optional<models::ReservationDto> &reservation)
{
    if (archivo)
        return QStringLiteral("Archivo");
    // A therapist on a video call must not read "Presencial".
    if (reservation && reservation->isOnline())
        return QStringLiteral("Online");
    return QStringLiteral("Presencial");
}

// Joins the session's origin, the note style if known, and the modality. The origin is the first
// that applies: number 4 with "DAP" and "Online" gives "Sesión 4 · DAP · Online", even with a
// reservation; with nothing known it is "Sesión de prueba".
QString RecordingStatusTexts::eyebrow(std::optional<int> numeroSesion, bool hasReservation, bool hasPacienteId,
                                      const std::optional<QString> &noteStyleLabel, const QString &modality)
{
    QStringList parts;
    if (numeroSesion)
        parts << QStringLiteral("Sesión ") + QString::number(*numeroSesion);
    else if (hasReservation)
        parts << QStringLiteral("Turno confirmado");
    else if (hasPacienteId)
        parts << QStringLiteral("Sesión manual");
    else
        parts << QStringLiteral("Sesión de prueba");
    if (noteStyleLabel)
        parts << *noteStyleLabel;
    parts << modality;
    return parts.join(QStringLiteral(" · "));
}

QString RecordingStatusTexts::captureMode(bool captureSystemAudio)
{
    return captureSystemAudio ? QStringLiteral("Micrófono + audio de videollamada") : QStringLiteral("Solo micrófono");
}

QString RecordingStatusTexts::fileLabel(const std::optional<QString> &wavPath)
{
    const QString path = wavPath.value_or(QString());
    // Looks for both separators, so a Windows path is also cut on other systems. lastIndexOf gives
    // -1 when there is none, and cut + 1 = 0 then keeps the whole text.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    const QString name = path.mid(cut + 1);
    // A missing path, or one ending in a separator, leaves no name and gets the default.
    return name.isEmpty() ? QStringLiteral("audio.wav") : name;
}

// Drops the part below a second and counts negative times as zero. 3,725,900 ms is 3725 s: 1 hour,
// 62 % 60 = 2 minutes and 5 seconds, so "1:02:05". Under an hour the hours are left out: 59,999 ms
// gives "00:59".
QString RecordingStatusTexts::formatClock(qint64 ms)
{
    const qint64 totalSeconds = std::max<qint64>(ms, 0) / 1000;
    const qint64 hours = totalSeconds / 3600;
    const qint64 minutes = (totalSeconds / 60) % 60;
    const qint64 seconds = totalSeconds % 60;
    const QString tail = twoDigits(minutes) + QLatin1Char(':') + twoDigits(seconds);
    return hours > 0 ? QString::number(hours) + QLatin1Char(':') + tail : tail;
}

// Decides in three steps: what is wrong with the source, then what keeps the minute from being
// sent, then the plain text. The source matters only for the minute being heard, since trouble now
// says nothing about audio already captured. Minute 7 with hearing false, `paused`, `offline` and
// compact wording gives "Minuto 7 · sin conexión".
QString RecordingStatusTexts::bubbleText(int minute, bool hearing, Deafness deafness, Unsent unsent, Wording wording)
{
    const QString number = QString::number(minute);
    // The minute the source stands in, while nothing comes from it: the row
    // never says it is listening.
    if (hearing) {
        switch (deafness) {
        case Deafness::micFailed:
            return QStringLiteral("Minuto ") + number + QStringLiteral(" sin audio: el micrófono no está enviando audio");
        case Deafness::micRecovering:
            return QStringLiteral("Minuto ") + number + QStringLiteral(": reconectando el micrófono");
        case Deafness::micStarting:
            return QStringLiteral("Minuto ") + number + QStringLiteral(": iniciando el micrófono");
        case Deafness::paused:
            return QStringLiteral("Minuto ") + number + QStringLiteral(" en pausa: el micrófono no está grabando");
        case Deafness::none:
            break;
        }
    }
    const bool compact = wording == Wording::compact;
    // Nothing is transcribed while the minutes cannot reach the server: the
    // row says what waits, and for what.
    if (unsent == Unsent::gone) {
        if (compact)
            return (hearing ? QStringLiteral("Escuchando minuto ") : QStringLiteral("Minuto ")) + number +
                   QStringLiteral(" · sin enviar: la sesión ya no está");
        return (hearing ? QStringLiteral("Escuchando el minuto ") : QStringLiteral("El minuto ")) + number +
               QStringLiteral(" · no se transcribe: la sesión ya no está en el servidor");
    }
    if (unsent != Unsent::none) {
        // `gone` has returned above, so every reason left other than `offline` shares the general
        // wording.
        const bool offline = unsent == Unsent::offline;
        if (compact)
            return (hearing ? QStringLiteral("Escuchando minuto ") : QStringLiteral("Minuto ")) + number +
                   (offline ? QStringLiteral(" · sin conexión") : QStringLiteral(" · sin enviar"));
        return (hearing ? QStringLiteral("Escuchando el minuto ") : QStringLiteral("El minuto ")) + number +
               (offline ? QStringLiteral(" · se transcribe cuando vuelva la conexión")
                        : QStringLiteral(" · se transcribe cuando se pueda enviar"));
    }
    if (hearing)
        return (compact ? QStringLiteral("Escuchando y Transcribiendo minuto ")
                        : QStringLiteral("Escuchando y transcribiendo el minuto ")) +
               number;
    return (compact ? QStringLiteral("Transcribiendo minuto ") : QStringLiteral("Transcribiendo el minuto ")) + number;
}

// Returns empty text while the store works, which RecordingNotice::setContent takes as hiding the
// notice. Otherwise the cause is followed by advice for the latest stage reached: closing goes
// before finishing, and finishing before paused, so a paused session being finished gets the
// finishing advice.
QString RecordingStatusTexts::storeNotice(bool storeFailed, bool finishing, bool paused, bool closing)
{
    if (!storeFailed)
        return QString();
    const QString cause = QStringLiteral("No se puede guardar el audio en esta compu: el disco está lleno o no "
                                         "permite escribir. ");
    // The 20 seconds are fixed in the text, so they have to change together with the wait applied
    // on closing.
    if (closing)
        return cause + QStringLiteral("Halvora se cierra cuando termine de enviar el audio que está en su memoria, "
                                      "en 20 segundos como mucho.");
    if (finishing)
        return cause + QStringLiteral("El audio de la sesión está en la memoria de Halvora y los minutos se envían "
                                      "igual. No cierres Halvora hasta que terminen de enviarse, y liberá espacio "
                                      "en el disco.");
    if (paused)
        return cause + QStringLiteral("El audio grabado está en la memoria de Halvora y los minutos se envían "
                                      "igual. No cierres Halvora hasta finalizar la sesión, y liberá espacio en el "
                                      "disco.");
    return cause + QStringLiteral("La grabación sigue en la memoria de Halvora y los minutos se envían igual. No "
                                  "cierres Halvora hasta finalizar la sesión, y liberá espacio en el disco.");
}

// The first sentence is left open after the bracket, and each ending completes it, so `text` must
// not gain a full stop. With 600,000 ms recorded and 240,000 on disk it speaks of 10:00 of audio,
// 04:00 of it on disk. Audio in memory is lost when the program closes, hence the warning while
// minutes are unsent.
QString RecordingStatusTexts::keptAudio(qint64 recordedMs, qint64 onDiskMs, bool allSent)
{
    QString text = QStringLiteral("El disco de esta compu no dejó guardar toda la grabación, así que Halvora la "
                                  "guardó en memoria. Se conservaron los ") +
                   formatClock(recordedMs) + QStringLiteral(" de audio de la sesión (") + formatClock(onDiskMs) +
                   QStringLiteral(" en el disco, el resto en memoria)");
    if (allSent)
        return text + QStringLiteral(" y se enviaron completos.");
    return text + QStringLiteral(". Todavía quedan minutos por enviar: no cierres Halvora hasta que terminen.");
}
