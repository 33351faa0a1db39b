#pragma once

#include "app_export.h"
#include "core/dialog_service.h"

#include <QString>

// What the recording screen asks and tells the therapist in a dialog: the
// question when there is no audio to transcribe, the one before stopping, the
// microphone that sends nothing, closing the program mid-recording, the
// automatic close after 90 minutes, a recording kept in memory and a finished
// recording whose session the server no longer has.
class APP_EXPORT RecordingQuestions
{
public:
    // "Finalizar" with no audio, or too little to transcribe: "Descartar"
    // confirms, "Seguir intentando" keeps recording.
    static core::DialogRequest noAudio();
    // "Minimizar": stopping finishes the session, or, with 5 minutes or less,
    // throws it away (said before it happens when there is audio to lose).
    static core::DialogRequest minimize(bool discards, bool hasAudio);
    static QString discardText() { return QStringLiteral("La grabación dura 5 minutos o menos y se va a descartar."); }
    // The microphone sends nothing and its guard gave up. It opens on
    // "Reintentar", the answer that keeps the session going. Its advice
    // follows the cause: another program holding the microphone, or
    // (`microphoneFound` false) no microphone on this computer at all.
    static core::DialogRequest captureFailed(bool microphoneFound = true);
    // The main window is closing while audio could be lost.
    static core::DialogRequest closeApp();
    static core::DialogRequest autoClosed(const QString &patientName, int minutes);
    static core::DialogRequest keptAudio(const QString &text);
    // "Finalizar" of a recording whose session the server no longer has:
    // what happened, and where its audio waits to be discarded.
    // `audioOnDisk` false: some of its audio is only in memory.
    static core::DialogRequest sessionGone(const QString &patientName, bool audioOnDisk = true);
};
