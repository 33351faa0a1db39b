#pragma once

#include <QByteArray>
#include <QString>

class DevServer;
class DevHub;

// The dictation hub of the stand-in back-end: "Iniciar", "Audio" (Base64
// PCM, 24 kHz mono 16-bit) and "Detener". About every second of audio it
// sends "DictadoParcial"; after "Detener" it sends "DictadoListo" with a
// sentence that names how many seconds were dictated.
namespace devdictado {

inline constexpr char hubPath[] = "/signalr-hubs/dictado-nota";
inline constexpr char hubName[] = "dictado-nota";
inline constexpr int bytesPerSecond = 48000;

// How the next "Detener" ends (switch "/dev/hubs/dictado-nota/final?modo=...").
enum class Final {
    texto,        // "DictadoListo" with the sentence
    ninguno,      // nothing at all: the client waits in vain
    error,        // "DictadoError" with a message
    errorSinTexto, // "DictadoError" without arguments
    cortar,       // the connection drops instead of answering
};

DevHub &dictadoHub(DevServer &server);
void setFinal(DevServer &server, Final final);
// Every audio byte the hub received for the connection's current dictation.
QByteArray audioOf(DevServer &server, const QString &connectionId);
// "Dicté 2 segundos de audio." and so on.
QString textoFinal(qint64 bytes);

} // namespace devdictado
