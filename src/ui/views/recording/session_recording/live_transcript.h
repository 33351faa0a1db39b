#pragma once

#include "app_export.h"
#include "models/shared/turno_dto.h"
#include "ui/views/recording/session_recording/live_minute.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

struct TramoUpload;

// The live transcript while recording: one row per tramo (its time range and
// how far the server's transcription got), the turns to show, and where the
// "transcribing" bubble stands.
class APP_EXPORT LiveTranscript
{
public:
    const QList<LiveMinute> &rows() const { return _rows; }
    // Increases with every change of the rows (screens rebuild the transcript
    // only when it moved).
    quint64 revision() const { return _revision; }

    // Rows for the tramos of a file processed at once, before any is queued.
    // `audioMs`: the length of the whole audio, when known (a file), so the
    // last tramo counts only what is left of it before it is even queued.
    void addPlanned(const std::vector<int> &indices, qint64 tramoMs, std::optional<qint64> audioMs = std::nullopt);
    // The tramo of `indice` was written and queued: its row reads "procesando".
    void markQueued(int indice, qint64 tramoMs);
    // Takes the server's answers the queue holds; true when a row changed.
    bool applyAnswers(const QList<TramoUpload> &items);

    // Rows the server transcribed (or found silent); a failed row is no progress.
    int transcribedCount() const;
    // The minutes of the session the rows carry (a row of a file processed at
    // once carries ten), and of them: transcribed, given up by the queue, and
    // failed by the server. Every count of minutes the screens show.
    int totalMinutes() const;
    int transcribedMinutes() const;
    int unsentMinutes() const;
    int untranscribedMinutes() const;
    // "N de M minutos enviados y transcritos", in minutes of audio.
    QString minutesSentLabel() const;
    // How the minutes stand, for the mark in front of the label: a check only
    // when every minute so far is transcribed.
    enum class Progress { allTranscribed, waiting, failed };
    Progress progress() const;
    QString miniStatusDetail(bool paused) const;
    std::optional<LiveMinute> transcribingMinute() const;

    // Where the recording stands, for the bubble of the minute being transcribed.
    struct Position {
        bool procesarInmediato = false;
        bool capturing = false;
        qint64 elapsedMs = 0;
        std::optional<qint64> fileDurationMs;
    };
    std::optional<int> bubbleIndex(const Position &at) const;
    // The minute the audio source stands in (the one being heard while it
    // runs), or none when nothing is captured.
    std::optional<int> capturedMinute(const Position &at) const;
    double bubbleProgress(const Position &at) const;
    std::optional<QString> bubbleLabel(const Position &at) const;

    // The turns of every row in session time, numbered from 1: as the
    // session's transcript shows them once the note is written.
    QList<models::TurnoDto> turnos(qint64 tramoMs) const;

    // "02:00-03:00" for index 2 of 60,000 ms; minutes are not wrapped at 60.
    static QString rangeLabel(int indice, qint64 tramoMs);

private:
    bool applyQueueState(const TramoUpload &item);
    int minutesOf(const LiveMinute &row) const;
    template<typename Pred>
    int minutesWhere(Pred pred) const;

    QList<LiveMinute> _rows;
    // The minutes each row carries, by index: the tramo's length once its
    // window is known, until then a whole tramo.
    QHash<int, int> _minutes;
    quint64 _revision = 0;
};
