#include "models/recording/audio_place.h"

QString AudioPlaceTexts::notAllOnDisk(const QString &whose, const QString &before)
{
    return QStringLiteral("El disco de esta compu no aceptó ") + whose +
           QStringLiteral(": lo que no guardó está solo en la memoria de Halvora y se pierde si cerrás Halvora antes "
                          "de ") +
           before + QLatin1Char('.');
}

QString AudioPlaceTexts::whoseAudio(int recordings, int inMemory)
{
    if (recordings <= 1 || inMemory >= recordings)
        return QStringLiteral("todo su audio");
    if (inMemory == 1)
        return QStringLiteral("todo el audio de una de ellas");
    return QStringLiteral("todo el audio de ") + QString::number(inMemory) + QStringLiteral(" de ellas");
}

QString AudioPlaceTexts::finishDescription(AudioPlace place)
{
    switch (place) {
    case AudioPlace::disk:
        break;
    case AudioPlace::partlyMemory:
        return QStringLiteral("Parte del audio que falta enviar está guardada en esta compu y parte está solo en la "
                              "memoria de Halvora, porque el disco no la aceptó. Podés seguir en segundo plano, pero "
                              "no cierres Halvora hasta que termine de enviarse.");
    case AudioPlace::memory:
        return QStringLiteral("El audio que falta enviar está solo en la memoria de Halvora, porque el disco no lo "
                              "aceptó. Podés seguir en segundo plano, pero no cierres Halvora hasta que termine de "
                              "enviarse.");
    }
    return QStringLiteral("El audio ya está guardado en esta compu. Podés seguir en segundo plano mientras se procesa.");
}

QString AudioPlaceTexts::processingText(AudioPlace place, const QString &fallback)
{
    switch (place) {
    case AudioPlace::disk:
        break;
    case AudioPlace::partlyMemory:
        return QStringLiteral("El audio se está procesando. Parte de lo que falta enviar está solo en la memoria de "
                              "Halvora: no cierres Halvora hasta que termine de enviarse.");
    case AudioPlace::memory:
        return QStringLiteral("El audio se está procesando. Lo que falta enviar está solo en la memoria de Halvora: "
                              "no cierres Halvora hasta que termine de enviarse.");
    }
    return fallback;
}

QString AudioPlaceTexts::offlineText(AudioPlace place)
{
    switch (place) {
    case AudioPlace::disk:
        break;
    case AudioPlace::partlyMemory:
        return QStringLiteral("No hay conexión a internet. Parte del audio que falta enviar está guardada en esta "
                              "compu y parte está solo en la memoria de Halvora: no cierres Halvora. El procesamiento "
                              "sigue solo cuando vuelva la red.");
    case AudioPlace::memory:
        return QStringLiteral("No hay conexión a internet. El audio que falta enviar está solo en la memoria de "
                              "Halvora: no cierres Halvora. El procesamiento sigue solo cuando vuelva la red.");
    }
    return QStringLiteral("No hay conexión a internet. El audio ya está guardado en esta compu; el procesamiento "
                          "sigue solo cuando vuelva la red.");
}

AudioPlace AudioPlaceTexts::placeOf(bool someOnDisk, bool someInMemory)
{
    if (!someInMemory)
        return AudioPlace::disk;
    return someOnDisk ? AudioPlace::partlyMemory : AudioPlace::memory;
}

QString AudioPlaceTexts::pendingCardNote(AudioPlace place)
{
    switch (place) {
    case AudioPlace::disk:
        break;
    case AudioPlace::partlyMemory:
        return QStringLiteral("Parte del audio que falta enviar está solo en la memoria de Halvora, porque el disco no "
                              "la aceptó: no cierres Halvora hasta que termine de enviarse.");
    case AudioPlace::memory:
        return QStringLiteral("El audio que falta enviar está solo en la memoria de Halvora, porque el disco no lo "
                              "aceptó: no cierres Halvora hasta que termine de enviarse.");
    }
    return {};
}

QString AudioPlaceTexts::privacyLine(bool onDisk)
{
    return onDisk ? QStringLiteral("El audio se cifra en esta compu y se borra apenas se transcribe.")
                  : QStringLiteral("El audio queda solo en la memoria de Halvora y se borra apenas se transcribe.");
}
