#pragma once

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

struct DevPaciente;
struct DevTramo;

// The demo's notes and transcripts as they read for the patient they are
// about. Their lines are written about a woman; for a man, the words that
// carry the patient's gender take his. A note is written in the patient's
// own style and template, which is what the record shows and a generation
// uses.
namespace devnotes {

// The words and phrases of the demo's texts that describe the patient as a
// woman; a man's texts never hold one of them.
QStringList feminineWords();

QString inPatientsWords(const QString &text, const DevPaciente &paciente);
// Every text inside `value` (objects and arrays walked), in the patient's words.
nlohmann::ordered_json inPatientsWords(const nlohmann::ordered_json &value, const DevPaciente &paciente);

// What the transcriber heard in a tramo of the patient's session, in the
// patient's words: the live lines the recording shows and the transcript.
void tramoInPatientsWords(DevTramo &tramo, const DevPaciente &paciente);

// The demo's SOAP sections of the note's content rewritten as the sections
// of the note's own style ("estiloNota").
void writeInNoteStyle(nlohmann::ordered_json &nota);

// The note (NotaClinicaDto form) in the patient's note style and template,
// its sections those of the style, and in the patient's words.
void fitNoteToPatient(nlohmann::ordered_json &nota, const DevPaciente &paciente);

} // namespace devnotes
