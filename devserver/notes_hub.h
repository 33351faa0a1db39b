#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <nlohmann/json.hpp>

class DevServer;
class DevHub;
class DevSessions;
class DevStore;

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

// The demo practice's notes: the latest past session of the demo therapist
// gets a draft worth reading, the earlier ones approved notes with two earlier
// versions; a failed note and a session without audio are added. Each seeded
// session gets a transcript whose turns the notes cite.
void seedDemoNotes(DevSessions &sessions, const DevStore &store, qint64 nowUtcMs);
// The demo session's transcript (TranscripcionDto form, 28 turns) that the
// demo notes cite, in transcription state `estado`.
nlohmann::ordered_json demoTranscript(int estado);
// The stages of a generation run that has just begun: reading in progress,
// nothing done yet.
nlohmann::ordered_json firstStage(const std::string &iniciadaEn, bool hayNotaAnterior);
// Reasoning steps (RazonamientoPasoDto form) as the one text a note keeps in
// "razonamiento": each step's headline and detail on a line; null for none.
nlohmann::ordered_json reasoningTextOf(const nlohmann::ordered_json &pasos);
// The demo draft's content (ContenidoNotaDto form) and a whole note around it.
nlohmann::ordered_json demoDraftContent();
nlohmann::ordered_json demoNote(const QString &sesionId, int estado, const nlohmann::ordered_json &contenido,
                                const std::string &generadaEn, const QString &otherSesionId);
// What the hub sends while the demo note is written, in order: state 1,
// stages, corrections, seven reasoning steps, the sections one by one, state
// 2, NotaLista with suggestions pending and NotaLista with them.
QList<QPair<QString, nlohmann::ordered_json>> pacedGeneration(const QString &sesionId,
                                                              const nlohmann::ordered_json &nota,
                                                              const std::string &iniciadaEn);
// Plays pacedGeneration into the session's room, one message every `stepMs`
// milliseconds of real time, storing each state on the session first.
// The note takes the template of the session's patient, when it has one.
void playPacedGeneration(DevServer &server, const QString &sesionId, int stepMs);
// The first writing of a note for a transcribed session that has none (what
// "Generar nota" asks for): the note of its own transcript, in its patient's
// style, template and words unless `asked` (the regeneration body) chooses
// others. Played like a generation when `stepMs` is above 0, else stored
// finished at once; gives the note as stored.
nlohmann::ordered_json writeFirstNote(DevServer &server, const QString &sesionId, const nlohmann::ordered_json &asked,
                                      int stepMs);
// The same for a regeneration: a fresh run from its first stage, ending in a
// draft of the next version with the style, template and framework the
// regeneration asked for (already stored on the session's note).
void playPacedRegeneration(DevServer &server, const QString &sesionId, int stepMs);

} // namespace devnotes
