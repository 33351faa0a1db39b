#pragma once

#include "app_export.h"

#include <QString>

// Where the audio of a recording that is still to send waits: in its files on
// this computer, partly there and partly only in the program's memory (the
// disk stopped taking it mid-recording), or only in memory. Audio in memory
// is lost when Halvora closes, so every text that says where the audio is
// says which.
enum class AudioPlace {
    disk,
    partlyMemory,
    memory,
};

// The texts that say where the audio is, in one place so that the finish,
// its dialog and the recording page say the same.
class APP_EXPORT AudioPlaceTexts
{
public:
    // The finish's "Procesando audio" while minutes are still to send.
    static QString finishDescription(AudioPlace place);
    // The same dialog once nothing is left to do but wait (no background
    // offered); `fallback` where all of it is on this computer.
    static QString processingText(AudioPlace place, const QString &fallback);
    // The same dialog while there is no connection.
    static QString offlineText(AudioPlace place);
    // Where audio still to send waits, from whether some of it is in files
    // and some only in memory.
    static AudioPlace placeOf(bool someOnDisk, bool someInMemory);
    // What a pending recording's card adds while some of its audio to send
    // is only in memory; empty when all of it is on this computer.
    static QString pendingCardNote(AudioPlace place);
    // The recording page's line on what becomes of the audio. `onDisk` false:
    // the disk takes nothing and the recording goes on in memory.
    static QString privacyLine(bool onDisk);
    // What becomes of audio the disk would not take, said wherever a text
    // would otherwise promise it is on this computer: `whose` names it ("todo
    // su audio"), `before` is what must come first ("volver a ingresar").
    static QString notAllOnDisk(const QString &whose, const QString &before);
    // `whose` for `inMemory` of `recordings` recordings ("todo su audio",
    // "todo el audio de una de ellas").
    static QString whoseAudio(int recordings, int inMemory);
};
