#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

class DevStore;

// One tramo as the stand-in received it (the audio itself is not kept).
struct DevTramo
{
    int indice = 0;
    qint64 audioInicioMs = 0;
    qint64 audioFinMs = 0;
    bool tieneVoz = false;
    int tramoSegundos = 0;
    QByteArray sha256;
    qsizetype audioBytes = 0;
    QString fileName;
    int estado = 1; // 1 processing, 2 transcribed, 3 silence, 4 failed
    // What the transcriber heard (estado 2 only): the text and its turns
    // (TurnoDto form).
    std::optional<QString> texto;
    nlohmann::ordered_json turnos = nlohmann::ordered_json::array();
};

// A recorded session of the stand-in back-end, with its tramos, transcript and note.
struct DevSesion
{
    QString id;
    QString terapeutaId;
    std::optional<QString> reservationId;
    std::optional<QString> pacienteId;
    QString pacienteNombre;
    std::optional<QString> titulo;
    std::optional<QString> resumen;
    QStringList hitos;
    bool esPrueba = false;
    bool esArchivo = false;
    int estadoTranscripcion = 0;
    qint64 creadaMs = 0;
    std::optional<qint64> iniciadaMs;
    std::optional<qint64> finalizadaMs;
    std::optional<int> duracionGrabadaSeg;
    std::optional<int> totalTramos;
    std::optional<int> numeroSesion;
    bool cerradaAutomaticamente = false;
    bool avisoCierreVisto = false;
    QMap<int, DevTramo> tramos;
    // A scripted transcript (TranscripcionDto form); otherwise one is built
    // from the tramos.
    std::optional<nlohmann::ordered_json> transcripcion;
    // The note (NotaClinicaDto form) and its earlier versions.
    std::optional<nlohmann::ordered_json> nota;
    QList<nlohmann::ordered_json> versiones;
    // Counts the paced note generations played for the session; a step of an
    // earlier run is dropped once a later one started.
    int notaGeneracionRun = 0;
};

// The sessions, transcripts and notes of the stand-in back-end, in memory.
// Lookups hand out pointers that stay valid until the next add or remove.
class DevSessions
{
public:
    using Json = nlohmann::ordered_json;

    // Adds a session; an empty id is filled with a new one.
    DevSesion &add(DevSesion sesion);
    DevSesion *find(const QString &id);
    const DevSesion *find(const QString &id) const;
    bool remove(const QString &id);
    // The server's own close of a recording left open too long: the recording
    // ends now and the session waits in "cierres-automaticos-pendientes" until
    // its notice is marked seen. False for an unknown session.
    bool closeAutomatically(const QString &id, qint64 nowMs);
    // The server closes a recording still open 90 minutes after it began.
    static constexpr qint64 kOpenRecordingLimitMs = 90 * 60'000LL;
    // Closes, at their 90th minute, the recordings begun that long before
    // `nowMs` and still open; each still owes its end (totals and the last
    // tramos) from the computer that recorded it.
    void closeOverdue(qint64 nowMs);
    // Read in place: walking it copies nothing.
    const QList<DevSesion> &all() const { return _sesiones; }
    void clear() { _sesiones.clear(); }

    // Puts a note on a session, creating the session (for `terapeutaId`) when
    // there is none, so hub scripts and polls see the same note.
    void setNota(const QString &sesionId, const Json &nota, const QString &terapeutaId);

    // After finalizar-grabacion, the demo note is written into the session's
    // hub room one message every this many milliseconds; 0 (the default in
    // tests) plays nothing.
    int notaGeneracionPasoMs = 0;
    // The segment plan iniciar-grabacion answers.
    int tramoSegundos = 60;
    int solapamientoSegundos = 5;
    // When set, tramo uploads answer this status (with the tramo's record).
    std::optional<int> forcedTramoStatus;
    // The next `times` tramo uploads answer 200 with their record in `estado`
    // (1 still processing, 4 failed) and are not kept, as a transcriber that
    // lost them: the same tramo may be sent again.
    void answerTramosWith(int estado, int times = 1);
    std::optional<int> takeScriptedTramoEstado();
    // A 409 for a tramo already held carries its record under "Tramo"
    // instead of "tramo".
    bool conflictUnderCapitalKey = false;
    // The demo therapist's three recordings whose audio the application is
    // still to upload (see "Pending uploads demo" in README.md). Tramo uploads
    // of the first are held unanswered, those of the second answer 500, those
    // of the third are taken as usual.
    static constexpr const char *demoRecordingIds[3] = {"5e551017-de00-4000-8000-00000000d001",
                                                        "5e551017-de00-4000-8000-00000000d002",
                                                        "5e551017-de00-4000-8000-00000000d003"};
    void seedDemoRecordings(const DevStore &practice, const QString &terapeutaId, qint64 nowMs);

    // What the demo transcriber makes of a tramo: estado 2 with a Spanish text
    // and two to four turns inside its window (or `turnCount` when above 0)
    // when it holds voice, else estado 3 without text.
    static void transcribe(DevTramo &tramo, int turnCount = 0);
    // Turns the transcriber gives each tramo with voice; 0 keeps its two to
    // four. A long, talkative session for the benchmarks.
    int turnosPorTramo = 0;

    // Wire forms. Times are written as the back-end writes them: UTC without
    // a zone suffix (the application's normaliser appends the "Z").
    static QString wireTime(qint64 utcMs);
    static Json sesionJson(const DevSesion &sesion);
    static Json tramoJson(const DevTramo &tramo);
    static Json transcripcionJson(const DevSesion &sesion);

private:
    QList<DevSesion> _sesiones;
    QList<int> _scriptedTramoEstados;
};
