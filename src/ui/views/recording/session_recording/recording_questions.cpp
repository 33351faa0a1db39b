/*
 * Builds the dialog requests of the recording screen, filling in titles, texts, buttons and flags.
 * Nothing is shown and no state is kept here: the caller presents the request and acts on the
 * answer. Questions that throw audio away go through the shared discard question, and the others
 * are put together field by field. The purely informative ones set just a main button title.
 */
#include "ui/views/recording/session_recording/recording_questions.h"

#include "core/discard_question.h"
#include "models/recording/audio_place.h"

namespace {

// A customData key is plain text, so a misspelling would compile and the flag would be missed;
// hence one constant for it.
const QString kDanger = QStringLiteral("mainButtonDanger");

} // namespace

core::DialogRequest RecordingQuestions::noAudio()
{
    return core::DiscardQuestion::request(
        QStringLiteral("No se grabó audio en esta sesión"),
        QStringLiteral("No hay audio para transcribir. Podés descartar la sesión o seguir intentando."),
        QStringLiteral("Seguir intentando"));
}

// The discard question needs both flags. A short recording without audio, minimize(true, false),
// gets the plain stop question, as there is nothing to lose.
core::DialogRequest RecordingQuestions::minimize(bool discards, bool hasAudio)
{
    // Throwing the recording away is asked as every discard is.
    if (discards && hasAudio)
        return core::DiscardQuestion::request(QStringLiteral("Minimizar"), discardText(), QStringLiteral("Seguir"));
    core::DialogRequest request;
    request.title = QStringLiteral("Minimizar");
    request.description = QStringLiteral("Se detiene la grabación.");
    request.mainButtonTitle = QStringLiteral("Detener");
    request.secondaryButtonTitle = QStringLiteral("Seguir");
    request.customData.insert(kDanger, true);
    request.barrierDismissible = true;
    return request;
}

core::DialogRequest RecordingQuestions::captureFailed(bool microphoneFound)
{
    core::DialogRequest request;
    request.title = QStringLiteral("El micrófono no está enviando audio");
    // Closing other programs cannot help a computer without a microphone.
    request.description = microphoneFound
        ? QStringLiteral("Cerrá otras apps que usen el micrófono y reintentá.")
        : QStringLiteral("No se encontró ningún micrófono en esta compu. Conectá uno (o unos auriculares con "
                         "micrófono) y reintentá.");
    request.mainButtonTitle = QStringLiteral("Reintentar");
    request.secondaryButtonTitle = QStringLiteral("Minimizar");
    // "Minimizar" stops the recording: Enter pressed out of habit retries.
    request.customData.insert(QStringLiteral("mainButtonFocused"), true);
    // Has to be answered with one of the buttons, unlike the minimize and close questions, which
    // may be dismissed.
    request.barrierDismissible = false;
    return request;
}

core::DialogRequest RecordingQuestions::closeApp()
{
    core::DialogRequest request;
    request.title = QStringLiteral("¿Cerrar Halvora?");
    request.description =
        QStringLiteral("Hay una grabación o minutos pendientes de subir. Si cerrás ahora podés perder audio.");
    // Here the main button is the one that ends things, the reverse of captureFailed, where it
    // keeps the session going; callers must not treat the two answers alike.
    request.mainButtonTitle = QStringLiteral("Cerrar");
    request.secondaryButtonTitle = QStringLiteral("Seguir");
    request.barrierDismissible = true;
    return request;
}

core::DialogRequest RecordingQuestions::autoClosed(const QString &patientName, int minutes)
{
    core::DialogRequest request;
    request.title = QStringLiteral("Sesión cerrada automáticamente");
    // `minutes` is printed as given, so it has to be the limit that was really applied. The name
    // is joined with + rather than arg(), so a name containing "%1" stays as typed.
    request.description = QStringLiteral("La sesión con ") + patientName + QStringLiteral(" se cerró a los ") +
                          QString::number(minutes) +
                          QStringLiteral(" minutos porque no se finalizó a tiempo. Esto evita seguir consumiendo "
                                         "créditos.");
    request.mainButtonTitle = QStringLiteral("Entendido");
    return request;
}

core::DialogRequest RecordingQuestions::keptAudio(const QString &text)
{
    core::DialogRequest request;
    request.title = QStringLiteral("El audio quedó en memoria");
    // Shown as it comes, so the caller passes complete sentences.
    request.description = text;
    request.mainButtonTitle = QStringLiteral("Entendido");
    return request;
}

core::DialogRequest RecordingQuestions::sessionGone(const QString &patientName, bool audioOnDisk)
{
    core::DialogRequest request;
    request.title = QStringLiteral("La sesión ya no está en el servidor");
    // The parentheses around the conditional are needed: + binds tighter than ?:, so without them
    // the joined text would become the condition. The ending for audio partly in memory takes two
    // lower-case fragments without a full stop, to fit inside a longer sentence.
    request.description = QStringLiteral("La sesión con ") + patientName +
                          QStringLiteral(" ya no existe en el servidor de Halvora (se borró la sesión o su paciente), "
                                         "así que no se puede procesar ni generar su nota. ") +
                          (audioOnDisk ? QStringLiteral("Su audio quedó guardado en esta compu: lo podés descartar en "
                                                        "las sesiones pendientes.")
                                       : AudioPlaceTexts::notAllOnDisk(QStringLiteral("todo su audio"),
                                                                       QStringLiteral("descartarlo en las sesiones "
                                                                                      "pendientes")));
    request.mainButtonTitle = QStringLiteral("Entendido");
    return request;
}
