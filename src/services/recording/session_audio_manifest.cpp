/*
 * Turns the description of a recording into JSON text and back, and finds, replaces and orders its
 * tramos. Reading goes from fromJson() through typed helpers that take a null value as absent and
 * throw Unreadable for a wrong type; fromJson() catches that and returns none. toJson() leaves out
 * empty optional values, which the reader takes as absent again. The key names are spelled out
 * once for each direction and have to agree.
 */
#include "services/recording/session_audio_manifest.h"

#include "core/json.h"

#include <algorithm>
#include <limits>

namespace {

using Json = core::Json;
using core::JsonValue;

// Thrown inside the reader only: the manifest is unreadable.
struct Unreadable {
};

// Read straight from the parsed document, without an owned copy: a recovery
// reads the manifest of every stored session, each with up to a hundred tramos.
std::optional<JsonValue> field(const JsonValue &object, std::string_view key)
{
    // A JSON null counts as no value, so the helpers below have a single absent case to handle.
    const JsonValue value = object.member(key);
    if (value.is_null())
        return std::nullopt;
    return value;
}

std::optional<QString> optionalString(const JsonValue &object, std::string_view key)
{
    const std::optional<JsonValue> value = field(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        throw Unreadable{};
    return value->text();
}

// The fallback covers an absent value alone. A 1 or "true" in place of a boolean makes the
// manifest unreadable and is not converted.
bool boolOr(const JsonValue &object, std::string_view key, bool fallback)
{
    const std::optional<JsonValue> value = field(object, key);
    if (!value)
        return fallback;
    if (!value->is_boolean())
        throw Unreadable{};
    return value->boolean();
}

std::optional<qint64> optionalInteger(const JsonValue &object, std::string_view key, qint64 min, qint64 max)
{
    const std::optional<JsonValue> value = field(object, key);
    if (!value)
        return std::nullopt;
    // Unsigned values are compared before the cast, so 18446744073709551615 is refused and does
    // not wrap to -1. The test against min is left out here because both callers pass a negative
    // one; negative numbers take the branch below.
    if (value->is_number_unsigned()) {
        const std::uint64_t v = value->unsignedInteger();
        if (v > std::uint64_t(max))
            throw Unreadable{};
        return qint64(v);
    }
    if (!value->is_number_integer())
        throw Unreadable{};
    const std::int64_t v = value->integer();
    if (v < min || v > max)
        throw Unreadable{};
    return v;
}

std::optional<int> optionalInt(const JsonValue &object, std::string_view key)
{
    // The int limits are applied before narrowing: 3000000000 is above 2147483647 and makes the
    // manifest unreadable, where a bare cast would give a different number.
    const auto v = optionalInteger(object, key, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    return v ? std::optional<int>(int(*v)) : std::nullopt;
}

std::optional<qint64> optionalInt64(const JsonValue &object, std::string_view key)
{
    return optionalInteger(object, key, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
}

// Any text other than the four names reads as `pendiente`.
TramoQueueState stateOf(const JsonValue &object)
{
    const std::optional<JsonValue> value = field(object, "state");
    if (!value)
        return TramoQueueState::pendiente;
    if (!value->is_string())
        throw Unreadable{};
    const std::string_view name = value->utf8();
    if (name == "subiendo")
        return TramoQueueState::subiendo;
    if (name == "enviado")
        return TramoQueueState::enviado;
    if (name == "fallido")
        return TramoQueueState::fallido;
    // An unknown name therefore counts as undelivered in hasPendingChunks().
    return TramoQueueState::pendiente;
}

// Only indice is required. An object holding just "indice": 3 becomes a tramo with window 0 to 0,
// voice, 60 seconds, pendiente and no attempts. An Unreadable thrown here passes through
// fromJson()'s loop, so one bad tramo rejects the whole manifest.
SessionAudioChunk readChunk(const JsonValue &object)
{
    SessionAudioChunk chunk;
    const auto indice = optionalInt(object, "indice");
    if (!indice)
        throw Unreadable{};
    chunk.indice = *indice;
    chunk.audioInicioMs = optionalInt64(object, "audioInicioMs").value_or(0);
    chunk.audioFinMs = optionalInt64(object, "audioFinMs").value_or(0);
    chunk.tieneVoz = boolOr(object, "tieneVoz", true);
    chunk.tramoSegundos = optionalInt(object, "tramoSegundos").value_or(60);
    chunk.state = stateOf(object);
    chunk.attempts = optionalInt(object, "attempts").value_or(0);
    return chunk;
}

// Overload resolution prefers this plain function to the template below for QString values, which
// need converting to UTF-8 first.
void putOptional(Json &object, const char *key, const std::optional<QString> &value)
{
    if (value)
        object[key] = value->toStdString();
}

template<typename T>
void putOptional(Json &object, const char *key, const std::optional<T> &value)
{
    if (value)
        object[key] = *value;
}

} // namespace

// A tramo that is subiendo or fallido counts as pending too; an empty list gives false.
bool SessionAudioManifest::hasPendingChunks() const
{
    return std::any_of(chunks.begin(), chunks.end(),
                       [](const SessionAudioChunk &c) { return c.state != TramoQueueState::enviado; });
}

// The pointer leads into chunks and holds until that list is changed, so copy what you need before
// calling upsertChunk().
const SessionAudioChunk *SessionAudioManifest::chunk(int indice) const
{
    for (const SessionAudioChunk &c : chunks)
        if (c.indice == indice)
            return &c;
    return nullptr;
}

void SessionAudioManifest::upsertChunk(const SessionAudioChunk &newChunk)
{
    for (SessionAudioChunk &c : chunks) {
        if (c.indice == newChunk.indice) {
            // The whole entry is replaced, state and attempts included. A caller that wants to
            // keep those has to copy them into newChunk first.
            c = newChunk;
            return;
        }
    }
    chunks.append(newChunk);
    // Adding 2 to 0, 1, 3 gives 0, 1, 3, 2 after the append and 0, 1, 2, 3 after the sort.
    std::stable_sort(chunks.begin(), chunks.end(),
                     [](const SessionAudioChunk &a, const SessionAudioChunk &b) { return a.indice < b.indice; });
}

std::optional<SessionAudioManifest> SessionAudioManifest::fromJson(const QByteArray &text)
{
    const std::optional<core::JsonDocument> parsed = core::parseJsonDocument(text);
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    // The values read below look into the parsed document, so parsed has to outlive them.
    const JsonValue json = parsed->root();
    try {
        SessionAudioManifest m;
        const auto sesionId = optionalString(json, "sesionId");
        // The one required key at this level. Its presence is tested, not its content, so an empty
        // text passes here.
        if (!sesionId)
            return std::nullopt;
        m.sesionId = *sesionId;
        m.ownerUserId = optionalString(json, "ownerUserId");
        // An empty owner is turned into none, so that the store's claimOwner() can still fill it
        // in.
        if (m.ownerUserId && m.ownerUserId->isEmpty())
            m.ownerUserId.reset();
        m.pacienteId = optionalString(json, "pacienteId");
        m.pacienteNombre = optionalString(json, "pacienteNombre");
        m.reservationId = optionalString(json, "reservationId");
        m.esPrueba = boolOr(json, "esPrueba", false);
        m.esArchivo = boolOr(json, "esArchivo", false);
        m.procesarInmediato = boolOr(json, "procesarInmediato", false);
        m.startedAtMs = optionalInt64(json, "startedAtMs");
        m.recordedBytes = optionalInt64(json, "recordedBytes").value_or(0);
        m.finalized = boolOr(json, "finalized", false);
        m.totalTramos = optionalInt(json, "totalTramos");
        m.duracionGrabadaSeg = optionalInt(json, "duracionGrabadaSeg");
        m.autoClosed = boolOr(json, "autoClosed", false);
        m.serverFinalized = boolOr(json, "serverFinalized", false);
        // A value that is not an array leaves the list empty, and elements that are not objects
        // are skipped. An object with a bad field still fails the whole manifest.
        if (const std::optional<JsonValue> chunks = field(json, "chunks"); chunks && chunks->is_array()) {
            m.chunks.reserve(qsizetype(chunks->size()));
            for (const JsonValue element : chunks->elements())
                if (element.is_object())
                    m.chunks.append(readChunk(element));
        }
        return m;
    } catch (const Unreadable &) {
        return std::nullopt;
    }
}

QByteArray SessionAudioManifest::toJson() const
{
    Json json = Json::object();
    json["sesionId"] = sesionId.toStdString();
    putOptional(json, "ownerUserId", ownerUserId);
    putOptional(json, "pacienteId", pacienteId);
    putOptional(json, "pacienteNombre", pacienteNombre);
    putOptional(json, "reservationId", reservationId);
    json["esPrueba"] = esPrueba;
    json["esArchivo"] = esArchivo;
    json["procesarInmediato"] = procesarInmediato;
    putOptional(json, "startedAtMs", startedAtMs);
    json["recordedBytes"] = recordedBytes;
    json["finalized"] = finalized;
    putOptional(json, "totalTramos", totalTramos);
    putOptional(json, "duracionGrabadaSeg", duracionGrabadaSeg);
    json["autoClosed"] = autoClosed;
    json["serverFinalized"] = serverFinalized;
    Json list = Json::array();
    for (const SessionAudioChunk &c : chunks) {
        Json item = Json::object();
        item["indice"] = c.indice;
        item["audioInicioMs"] = c.audioInicioMs;
        item["audioFinMs"] = c.audioFinMs;
        item["tieneVoz"] = c.tieneVoz;
        item["tramoSegundos"] = c.tramoSegundos;
        // The name has to be one that stateOf() knows, or the tramo reads back as pendiente.
        item["state"] = tramoQueueStateName(c.state).toStdString();
        item["attempts"] = c.attempts;
        list.push_back(std::move(item));
    }
    json["chunks"] = std::move(list);
    return QByteArray::fromStdString(json.dump(2));
}
