#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <nlohmann/json.hpp>

class DevServer;
class DevHub;

// The clinical notes hub of the stand-in back-end: session rooms that follow a
// note being written, consult rooms that follow the AI assistant's answers.
namespace devnotes {

inline constexpr char hubPath[] = "/signalr-hubs/notas-clinicas";
// The name used in the test-control routes ("/dev/hubs/notas-clinicas/...").
inline constexpr char hubName[] = "notas-clinicas";

QString sessionGroup(const QString &sesionId);
QString consultGroup(const QString &pacienteId);

// A finished note as the generation ends with it (estado 3).
nlohmann::ordered_json sampleNote(const QString &sesionId);

// What the hub sends to a session's room while a note is written, in order:
// EstadoNota, EtapasNota, RazonamientoPaso, NotaParcial, CorreccionesListas,
// NotaLista.
QList<QPair<QString, nlohmann::ordered_json>> generationSequence(const QString &sesionId,
                                                                 const nlohmann::ordered_json &nota);

// Sends the whole generation to the session's room at once.
void scriptNoteGeneration(DevServer &server, const QString &sesionId);
// Sends EstadoNota 5 and NotaError with `mensaje` to the session's room.
void scriptNoteFailure(DevServer &server, const QString &sesionId, const QString &mensaje);

DevHub &notesHub(DevServer &server);

} // namespace devnotes
