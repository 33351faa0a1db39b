/*
 * Keeps the rows of the live transcript in step with the upload queue and derives from them the
 * counts, labels, bubble and turns that screens show. Rows enter through addPlanned() or
 * markQueued(), each with its minutes stored under the same index; applyAnswers() then updates
 * them from the server's answer or, lacking one, from the queue's own state. It changes only rows
 * that exist, so an item without a row is passed over. A changed row is replaced as a whole and
 * the revision goes up, while the reading methods work everything out anew from the rows.
 */
#include "ui/views/recording/session_recording/live_transcript.h"

#include "audio/tramo_plan.h"
#include "services/recording/tramo_minutes.h"
#include "services/recording/tramo_upload.h"

#include <algorithm>

namespace {

// LiveMinute's isDone() and isTranscribed() compare against these exact words, so both places must
// change together. Any state without a case reads as "pendiente".
QString estadoText(models::EstadoTramo estado)
{
    switch (estado) {
    case models::EstadoTramo::procesando:
        return QStringLiteral("procesando");
    case models::EstadoTramo::transcripto:
        return QStringLiteral("transcripto");
    case models::EstadoTramo::silencio:
        return QStringLiteral("silencio");
    case models::EstadoTramo::fallido:
        return QStringLiteral("fallido");
    default:
        return QStringLiteral("pendiente");
    }
}

QString twoDigits(qint64 value)
{
    // Pads but does not cut: 5 gives "05" and 100 stays "100".
    return QString::number(value).rightJustified(2, QLatin1Char('0'));
}

} // namespace

QString LiveTranscript::rangeLabel(int indice, qint64 tramoMs)
{
    const auto part = [](qint64 ms) {
        const qint64 seconds = ms / 1000;
        return twoDigits(seconds / 60) + QLatin1Char(':') + twoDigits(seconds % 60);
    };
    // The end is the start of the next index: index 6 of 600,000 ms runs from 3600 to 4200
    // seconds, "60:00-70:00".
    return part(qint64(indice) * tramoMs) + QLatin1Char('-') + part(qint64(indice + 1) * tramoMs);
}

// Appends without looking for an existing row, so each index must be planned once and before
// markQueued(), which does replace.
void LiveTranscript::addPlanned(const std::vector<int> &indices, qint64 tramoMs, std::optional<qint64> audioMs)
{
    const int tramoSegundos = int(tramoMs / 1000);
    for (int indice : indices) {
        LiveMinute row;
        row.indice = indice;
        row.rango = rangeLabel(indice, tramoMs);
        row.estado = QStringLiteral("pendiente");
        _rows.append(row);
        _minutes.insert(indice, audioMs ? tramo_minutes::of(indice, *audioMs, tramoSegundos)
                                        : tramo_minutes::nominal(tramoSegundos));
    }
    ++_revision;
}

void LiveTranscript::markQueued(int indice, qint64 tramoMs)
{
    LiveMinute row;
    row.indice = indice;
    row.rango = rangeLabel(indice, tramoMs);
    row.estado = QStringLiteral("procesando");
    bool replaced = false;
    for (LiveMinute &existing : _rows) {
        if (existing.indice == indice) {
            // The planned range is kept; text, turns and the given-up mark of the old row are
            // dropped, as the tramo starts over.
            row.rango = existing.rango;
            existing = row;
            replaced = true;
            break;
        }
    }
    if (!replaced)
        _rows.append(row);
    // A count already known stays, such as that of a short last tramo from addPlanned(); a whole
    // tramo is assumed only for a new index.
    if (!_minutes.contains(indice))
        _minutes.insert(indice, tramo_minutes::nominal(int(tramoMs / 1000)));
    ++_revision;
}

bool LiveTranscript::applyAnswers(const QList<TramoUpload> &items)
{
    bool changedRows = false;
    for (const TramoUpload &item : items) {
        // The tramo's window tells how many minutes its row carries.
        if (_minutes.contains(item.indice))
            _minutes.insert(item.indice, tramo_minutes::of(item.indice, item.audioFinMs, item.tramoSegundos));
        if (!item.tramo) {
            // The call stands on the left of the "or" so that it runs even when an earlier item
            // already changed a row.
            changedRows = applyQueueState(item) || changedRows;
            continue;
        }
        for (LiveMinute &row : _rows) {
            if (row.indice != item.indice)
                continue;
            const QString estado = estadoText(item.tramo->estado());
            const std::optional<QString> texto = item.tramo->texto();
            // Turns are compared by number only. An equal answer leaves the row alone, so polling
            // the same items again does not raise the revision.
            if (row.estado == estado && row.texto == texto && row.turnos.size() == item.tramo->turnos().size())
                break;
            // Built from scratch, so sinEnviar falls back to false: the server has answered for
            // this tramo.
            LiveMinute updated;
            updated.indice = row.indice;
            updated.rango = row.rango;
            updated.estado = estado;
            updated.texto = texto;
            updated.turnos = item.tramo->turnos();
            updated.audioInicioMs = item.audioInicioMs;
            row = updated;
            changedRows = true;
            break;
        }
    }
    if (changedRows)
        ++_revision;
    return changedRows;
}

bool LiveTranscript::applyQueueState(const TramoUpload &item)
{
    // Without the server's answer only the queue knows: a tramo it gave up
    // shows as failed, and goes back to "procesando" when it is tried again.
    const bool givenUp = item.state == TramoQueueState::fallido;
    for (LiveMinute &row : _rows) {
        if (row.indice != item.indice)
            continue;
        // Only a switch of the given-up mark changes the row. A planned row thus stays "pendiente"
        // here until it is queued or answered.
        if (givenUp == row.sinEnviar)
            return false;
        LiveMinute updated;
        updated.indice = row.indice;
        updated.rango = row.rango;
        updated.estado = givenUp ? QStringLiteral("fallido") : QStringLiteral("procesando");
        updated.sinEnviar = givenUp;
        row = updated;
        return true;
    }
    return false;
}

int LiveTranscript::transcribedCount() const
{
    return int(
        std::count_if(_rows.cbegin(), _rows.cend(), [](const LiveMinute &row) { return row.isTranscribed(); }));
}

int LiveTranscript::minutesOf(const LiveMinute &row) const
{
    return _minutes.value(row.indice, 1);
}

// Shared by the four counts, so they weigh rows alike: with rows of 10, 10 and 3 minutes, the last
// one failed by the server, the total is 23, transcribed 20 and untranscribed 3.
template<typename Pred>
int LiveTranscript::minutesWhere(Pred pred) const
{
    int minutes = 0;
    for (const LiveMinute &row : _rows)
        if (pred(row))
            minutes += minutesOf(row);
    return minutes;
}

int LiveTranscript::totalMinutes() const
{
    return minutesWhere([](const LiveMinute &) { return true; });
}

int LiveTranscript::transcribedMinutes() const
{
    return minutesWhere([](const LiveMinute &row) { return row.isTranscribed(); });
}

int LiveTranscript::unsentMinutes() const
{
    return minutesWhere([](const LiveMinute &row) { return row.sinEnviar; });
}

int LiveTranscript::untranscribedMinutes() const
{
    // Rows the queue gave up also read "fallido"; leaving them out keeps a minute from being
    // counted under both endings of the label.
    return minutesWhere(
        [](const LiveMinute &row) { return row.estado == QLatin1String("fallido") && !row.sinEnviar; });
}

QString LiveTranscript::minutesSentLabel() const
{
    QString label = QString::number(transcribedMinutes()) + QStringLiteral(" de ") + QString::number(totalMinutes()) +
                    QStringLiteral(" minutos enviados y transcritos");
    if (const int unsent = unsentMinutes(); unsent > 0)
        label += QStringLiteral(" · ") + QString::number(unsent) + QStringLiteral(" sin enviar");
    if (const int untranscribed = untranscribedMinutes(); untranscribed > 0)
        label += QStringLiteral(" · ") + QString::number(untranscribed) + QStringLiteral(" sin transcribir");
    return label;
}

LiveTranscript::Progress LiveTranscript::progress() const
{
    // Tested first, so one failed row outweighs others still waiting. With no rows both tests are
    // false and the result is allTranscribed.
    if (std::any_of(_rows.cbegin(), _rows.cend(),
                    [](const LiveMinute &row) { return row.estado == QLatin1String("fallido"); }))
        return Progress::failed;
    if (std::any_of(_rows.cbegin(), _rows.cend(), [](const LiveMinute &row) { return !row.isTranscribed(); }))
        return Progress::waiting;
    return Progress::allTranscribed;
}

QString LiveTranscript::miniStatusDetail(bool paused) const
{
    if (paused)
        return QStringLiteral("El micrófono no está grabando");
    return QStringLiteral("Audio cifrado · ") + QString::number(transcribedMinutes()) + QStringLiteral(" de ") +
           QString::number(totalMinutes()) + QStringLiteral(" min enviados");
}

std::optional<LiveMinute> LiveTranscript::transcribingMinute() const
{
    // First in the order the rows were added, not by lowest index.
    for (const LiveMinute &row : _rows)
        if (!row.isDone())
            return row;
    return std::nullopt;
}

// The minute being captured takes the bubble even while earlier rows wait, and also before it has
// a row. Once its row is done, or nothing is captured, the bubble goes to the first unfinished
// row, if there is one.
std::optional<int> LiveTranscript::bubbleIndex(const Position &at) const
{
    const std::optional<LiveMinute> first = transcribingMinute();
    const std::optional<int> firstIndex = first ? std::optional<int>(first->indice) : std::nullopt;
    if (const std::optional<int> minute = capturedMinute(at)) {
        for (const LiveMinute &row : _rows)
            if (row.indice == *minute && row.isDone())
                return firstIndex;
        return minute;
    }
    return firstIndex;
}

std::optional<int> LiveTranscript::capturedMinute(const Position &at) const
{
    if (at.procesarInmediato || !at.capturing)
        return std::nullopt;
    qint64 minute = at.elapsedMs / 60'000;
    // Holds the end of a file inside its last minute: at 120,000 ms of a 120,000 ms file, 2 is
    // lowered to 119,999 / 60,000 = 1.
    if (at.fileDurationMs)
        minute = std::min(minute, (*at.fileDurationMs - 1) / 60'000);
    return int(minute);
}

double LiveTranscript::bubbleProgress(const Position &at) const
{
    const std::optional<int> bubble = bubbleIndex(at);
    if (!bubble)
        return 0;
    if (!at.capturing)
        return 1;
    // Minute 2 at 150,000 ms gives 0.5. The clamp matters when the bubble stands on an earlier
    // row, whose minute has long passed: it shows full.
    return std::clamp(double(at.elapsedMs - qint64(*bubble) * 60'000) / 60'000.0, 0.0, 1.0);
}

std::optional<QString> LiveTranscript::bubbleLabel(const Position &at) const
{
    if (!at.procesarInmediato)
        return std::nullopt;
    const std::optional<int> bubble = bubbleIndex(at);
    if (!bubble)
        return std::nullopt;
    for (const LiveMinute &row : _rows)
        if (row.indice == *bubble)
            return row.rango;
    return rangeLabel(*bubble, TramoPlan::kImmediateNominalMs);
}

QList<models::TurnoDto> LiveTranscript::turnos(qint64 tramoMs) const
{
    // The same turn reads the same in the note: its time counts from the
    // start of the session (a tramo's turns from where its audio starts,
    // overlap included), and turns are numbered from 1, as the session's
    // transcript numbers them and as references cite them.
    QList<models::TurnoDto> turnos;
    int orden = 0;
    for (const LiveMinute &row : _rows) {
        if (!row.turnos.isEmpty()) {
            for (const models::TurnoDto &turno : row.turnos) {
                models::TurnoDto::Fields fields = turno.fields();
                fields.orden = ++orden;
                // A turn at 7,000 ms in a tramo whose audio starts at 55,000 ms lands at 62,000 ms
                // of the session.
                fields.inicioMs += row.audioInicioMs;
                fields.finMs += row.audioInicioMs;
                turnos.append(models::TurnoDto(fields));
            }
        } else if (row.texto && !row.texto->trimmed().isEmpty()) {
            // Text without turns becomes a single turn, so it still shows. With no times to go by,
            // it starts and ends at the tramo's nominal start, and its speaker is named after the
            // row's index.
            models::TurnoDto::Fields fields;
            fields.orden = ++orden;
            fields.rolCorregido = false;
            fields.hablante = QStringLiteral("minuto-") + QString::number(row.indice);
            fields.inicioMs = qint64(row.indice) * tramoMs;
            fields.finMs = fields.inicioMs;
            fields.texto = row.texto->trimmed();
            turnos.append(models::TurnoDto(fields));
        }
    }
    return turnos;
}
