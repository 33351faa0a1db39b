#pragma once

#include "app_export.h"
#include "audio/capture_health.h"
#include "models/shared/reservation_dto.h"

#include <QString>

#include <optional>

// What the recording screen says about where a recording stands: the status
// words, the header's eyebrow and modality, the file's name, the clock, the
// line of the minute being transcribed and the notices of a recording kept
// in memory. Only words: the recording's state comes in, text goes out.
class APP_EXPORT RecordingStatusTexts
{
public:
    // How the recording stands, for the status words.
    struct Status {
        bool archivo = false;
        bool procesarInmediato = false;
        bool paused = false;
        bool finishing = false;
        bool storeFailed = false;
        CaptureHealth health = CaptureHealth::idle;
    };
    // The sentence form of the desktop and mini layouts.
    static QString liveStatus(const Status &status);
    // The compact layout's upper-case words: a plain recording reads
    // "TRANSCRIBIENDO" (unless it only lives in memory).
    static QString recordingStatus(const Status &status);

    // How the session takes place: "Archivo" for a file, else the booking's
    // own modality; a session without a booking is taken as in person.
    static QString modality(bool archivo, const std::optional<models::ReservationDto> &reservation);
    // "Sesión 6 · SOAP · Online": the session's number (else its kind), the
    // patient's note style once known, and the modality.
    static QString eyebrow(std::optional<int> numeroSesion, bool hasReservation, bool hasPacienteId,
                           const std::optional<QString> &noteStyleLabel, const QString &modality);
    static QString captureMode(bool captureSystemAudio);
    // The last part of the file's path, or "audio.wav".
    static QString fileLabel(const std::optional<QString> &wavPath);
    // "mm:ss", or "h:mm:ss" from one hour on.
    static QString formatClock(qint64 ms);

    // The line of the minute being transcribed. `hearing`: the minute is the
    // one the audio source stands in now. The compact page words it
    // "Escuchando y Transcribiendo minuto N", the desktop "… transcribiendo el
    // minuto N".
    enum class Wording { compact, desktop };
    // What keeps the minute the source stands in from being heard.
    enum class Deafness { none, paused, micStarting, micRecovering, micFailed };
    // What keeps the minutes from the server.
    // What keeps the minutes from the server: no connection, a refusal, or a
    // session the server no longer has (they are never transcribed).
    enum class Unsent { none, offline, refused, gone };
    static QString bubbleText(int minute, bool hearing, Deafness deafness, Unsent unsent, Wording wording);

    // The notice of a recording the disk would not take; empty while it does.
    // `closing`: the window closes once the audio in memory is sent, or the
    // wait for it runs out.
    static QString storeNotice(bool storeFailed, bool finishing, bool paused, bool closing = false);
    // What the therapist is told after finishing a recording kept in memory.
    static QString keptAudio(qint64 recordedMs, qint64 onDiskMs, bool allSent);
};
