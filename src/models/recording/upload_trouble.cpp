/*
 * Builds the Spanish sentences that tell the therapist why audio is not reaching the server. Three
 * independent functions switch on the same trouble: a full notice, a short line and a banner. They
 * keep no state, so the caller passes in the trouble and where the audio is. The first two answer
 * with an empty string for troubles they do not tell, while the banner has a text for no trouble
 * too. A new trouble needs a decision in all three switches.
 */
#include "models/recording/upload_trouble.h"

#include "models/recording/audio_place.h"

// Joins three pieces: what went wrong, what happens to the audio, and what comes next. The middle
// piece depends on both flags, the outer ones on the trouble.
QString UploadTroubleTexts::recordingNotice(UploadTrouble trouble, bool audioOnDisk, bool recording)
{
    // Has no closing punctuation because the endings below start with a colon. For offline, with
    // audio on disk and recording true, the result is "Sin conexión con Halvora. La grabación
    // sigue y el audio queda guardado en esta compu: se envía solo cuando vuelva la conexión."
    QString kept;
    if (recording)
        kept = audioOnDisk ? QStringLiteral("La grabación sigue y el audio queda guardado en esta compu")
                           : QStringLiteral("La grabación sigue en la memoria de Halvora (no cierres Halvora)");
    else
        kept = audioOnDisk ? QStringLiteral("El audio de la sesión queda guardado en esta compu")
                           : QStringLiteral("El audio de la sesión está en la memoria de Halvora (no cierres Halvora)");
    switch (trouble) {
    case UploadTrouble::offline:
        return QStringLiteral("Sin conexión con Halvora. ") + kept +
               QStringLiteral(": se envía solo cuando vuelva la conexión.");
    case UploadTrouble::refused:
        return QStringLiteral("El servidor de Halvora no está aceptando el audio. ") + kept +
               QStringLiteral(": Halvora lo reintenta solo, o tocá Reintentar.");
    case UploadTrouble::failed:
        return QStringLiteral("Hay minutos sin enviar. ") + kept +
               QStringLiteral(": Halvora los reintenta solo, o tocá Reintentar.");
    // Leaves out the shared middle piece, since its endings promise a later send and this audio
    // will not be sent. The place of the audio still picks the last sentence.
    case UploadTrouble::sessionGone:
        return QStringLiteral("Esta sesión ya no existe en el servidor de Halvora (se borró la sesión o su paciente), "
                              "así que su audio no se puede procesar. ") +
               (audioOnDisk ? QStringLiteral("El audio queda guardado en esta compu hasta que lo descartes en las "
                                             "sesiones pendientes.")
                            : QStringLiteral("El audio está solo en la memoria de Halvora."));
    case UploadTrouble::diskRefused:
    case UploadTrouble::audioLost:
    case UploadTrouble::unreadable:
    case UploadTrouble::keyOutOfReach:
    case UploadTrouble::none:
        // Troubles of stored recordings are told on Hoy and the pending page.
        break;
    }
    // An empty string means there is no notice to show for this trouble.
    return QString();
}

// The place of the audio changes the offline line alone, where it decides between saying the audio
// stays here and asking to keep Halvora open. The other lines are the same for both places.
QString UploadTroubleTexts::miniDetail(UploadTrouble trouble, bool audioOnDisk)
{
    // The switch has no default, so a compiler that checks enum switches can point out a trouble
    // added to the enum but not handled here.
    switch (trouble) {
    case UploadTrouble::offline:
        return audioOnDisk ? QStringLiteral("Sin conexión · el audio queda en esta compu")
                           : QStringLiteral("Sin conexión · no cierres Halvora");
    case UploadTrouble::refused:
        return QStringLiteral("El servidor rechaza el audio · se reintenta");
    case UploadTrouble::failed:
        return QStringLiteral("Minutos sin enviar · se reintentan");
    case UploadTrouble::sessionGone:
        return QStringLiteral("La sesión ya no está en el servidor");
    case UploadTrouble::diskRefused:
    case UploadTrouble::audioLost:
    case UploadTrouble::unreadable:
    case UploadTrouble::keyOutOfReach:
    case UploadTrouble::none:
        break;
    }
    // Troubles of stored recordings, and no trouble at all, leave the line empty.
    return QString();
}

// Prepares the sentence about audio held in memory first, then picks the banner. That sentence is
// both a text to append and, by being empty or not, the switch between two wordings of the first
// three troubles.
QString UploadTroubleTexts::todayBanner(UploadTrouble trouble, int inMemory)
{
    // Audio the disk would not take is not on this computer: said as such,
    // in place of the promise that it is kept here.
    const QString memory = inMemory <= 0
        ? QString()
        : QLatin1Char(' ') + AudioPlaceTexts::notAllOnDisk(inMemory == 1 ? QStringLiteral("todo el audio de una sesión")
                                                                         : QStringLiteral("todo el audio de ") +
                                                                               QString::number(inMemory) +
                                                                               QStringLiteral(" sesiones"),
                                                           QStringLiteral("que se envíe"));
    switch (trouble) {
    case UploadTrouble::offline:
        if (!memory.isEmpty())
            return QStringLiteral("Sin conexión con Halvora. El audio de las sesiones se envía solo cuando vuelva la "
                                  "conexión.") + memory;
        return QStringLiteral("Sin conexión con Halvora. El audio de las sesiones está guardado en esta compu y se "
                              "envía solo cuando vuelva la conexión.");
    case UploadTrouble::refused:
        if (!memory.isEmpty())
            return QStringLiteral("El servidor de Halvora no está aceptando el audio de las sesiones: Halvora lo "
                                  "reintenta, o abrí las sesiones pendientes y tocá Reintentar.") + memory;
        return QStringLiteral("El servidor de Halvora no está aceptando el audio de las sesiones. Está guardado en "
                              "esta compu: Halvora lo reintenta, o abrí las sesiones pendientes y tocá Reintentar.");
    case UploadTrouble::failed:
        if (!memory.isEmpty())
            return QStringLiteral("Hay sesiones con audio sin enviar: abrí las sesiones pendientes y tocá "
                                  "Reintentar.") + memory;
        return QStringLiteral("Hay sesiones con audio sin enviar. Está guardado en esta compu: abrí las sesiones "
                              "pendientes y tocá Reintentar.");
    case UploadTrouble::diskRefused:
        // Only what is known: the audio on the disk is kept. Whether audio that
        // lived in memory only was lost is learnt once the session can be sent.
        return QStringLiteral("El disco de esta compu está lleno o no deja escribir, y Halvora no puede preparar el "
                              "audio guardado de una sesión para enviarlo. El audio guardado sigue en esta compu: "
                              "liberá espacio y tocá Reintentar en las sesiones pendientes.");
    case UploadTrouble::audioLost:
        return QStringLiteral("Halvora se cerró mientras grababa una sesión en memoria y se perdió parte de su "
                              "audio. Abrí las sesiones pendientes para ver cuánto.");
    case UploadTrouble::unreadable:
        return QStringLiteral("Hay una grabación guardada en esta compu que no se puede abrir. Abrí las sesiones "
                              "pendientes para verla.");
    case UploadTrouble::sessionGone:
        return QStringLiteral("Hay una grabación cuya sesión ya no existe en el servidor de Halvora, así que no se "
                              "puede procesar. Su audio sigue guardado en esta compu: abrí las sesiones pendientes "
                              "para verla.");
    case UploadTrouble::keyOutOfReach:
        return QStringLiteral("El llavero del sistema está bloqueado o no respondió, y Halvora no puede abrir el audio "
                              "guardado de una sesión. Sigue guardado en esta compu: desbloqueá el llavero y volvé a "
                              "abrir Halvora para enviarlo.");
    // Leaves the switch instead of returning, so that having no trouble ends in the slow
    // connection text below.
    case UploadTrouble::none:
        break;
    }
    // Needs no check of the memory sentence: when it is empty, appending it changes nothing, and
    // this text makes no promise about where the audio is.
    return QStringLiteral("La conexión está lenta. Las sesiones pueden tardar un rato en procesarse.") + memory;
}
