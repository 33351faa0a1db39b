/*
 * Sends the chat's REST requests and turns answers and hub payloads into conversation and message
 * records. A public call builds its path from encoded ids, goes through _get or _post, and hands
 * the answer to the readers. The readers are templates or overload pairs, so that borrowed and
 * owned JSON follow the same rules. HTTP failures are caught in _get and _post: a cancelled one
 * goes on unchanged, and another leaves as a ChatApiException built by _wrap.
 */
#include "services/chat/chat_api_service.h"

#include "core/http_failure.h"
#include "core/url_helpers.h"
#include "platform/secure_random.h"
#include "services/session/api_service.h"
#include "time/clinic_time.h"

#include <QLoggingCategory>

#include <cmath>
#include <limits>

Q_LOGGING_CATEGORY(lcChatApi, "halvora.chat")

using models::ChatConversation;
using models::ChatMsg;

namespace {

const QString kChat = QStringLiteral("/api/app/chat/");
const QString kNoClientId = QStringLiteral("00000000-0000-0000-0000-000000000000");

// A refused id throws here, while the path is being built, so no request has started and the
// HttpFailure handling of _get and _post is not involved.
QString segmentOf(const QString &id)
{
    return QString::fromLatin1(core::UrlHelpers::segment(id));
}

// The answers are read from the parsed document; error bodies are kept as
// owned values. The helpers below take either.
QString textOf(const core::Json &value)
{
    // get_ref throws for a value that is not a string, so callers check is_string first.
    return QString::fromStdString(value.get_ref<const std::string &>());
}

QString textOf(const core::JsonValue &value)
{
    return value.text();
}

QByteArray dumpOf(const core::Json &value)
{
    return core::dumpJson(value);
}

QByteArray dumpOf(const core::JsonValue &value)
{
    return value.dump();
}

// "" for none, a text as it is, anything else in its text form.
template <class V>
QString _string(const V &value)
{
    if (value.is_null())
        return QString();
    if (value.is_string())
        return textOf(value);
    // An object or array is kept as its JSON text, so a value of an unexpected kind does not make
    // the whole record fail.
    if (value.is_structured())
        return QString::fromUtf8(dumpOf(value));
    return core::jsonScalarText(value);
}

std::optional<QString> _optionalString(const QString &text)
{
    // Blank counts as none: "  Ana " gives "Ana" and "   " gives no value.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

std::optional<QString> _optionalString(const core::JsonValue &value)
{
    // Stricter than _string: the number 12 gives none here, not "12".
    if (!value.is_string())
        return std::nullopt;
    return _optionalString(value.text());
}

// Unlike _optionalString, the text is not trimmed, and "" stays a present, empty value.
template <class V>
std::optional<QString> textOrNone(const V &value)
{
    if (!value.is_string())
        return std::nullopt;
    return textOf(value);
}

// The number 1, or exactly `name`.
bool _enumIs(const core::JsonValue &value, const char *name)
{
    // Both 1 and 1.0 match, 2 does not. The text "1" fails too, since a text has to equal the
    // name, letter case included.
    if (value.is_number())
        return value.real() == 1.0;
    return value.is_string() && value.utf8() == name;
}

bool _enumIs(const core::Json &value, const char *name)
{
    if (value.is_number())
        return value.get<double>() == 1.0;
    return value.is_string() && value.get_ref<const std::string &>() == name;
}

bool isTrue(const core::JsonValue &value)
{
    // Nothing is converted: the text "true" and the number 1 both read as false.
    return value.is_boolean() && value.boolean();
}

bool isTrue(const core::Json &value)
{
    return value.is_boolean() && value.get<bool>();
}

// A hub message's object, read member by member like a parsed answer.
class OwnedObject
{
public:
    // Borrows the object, which must outlive this reader.
    explicit OwnedObject(const core::Json &object) : _object(object) {}
    const core::Json &value(const char *key) const
    {
        // A missing key yields this shared null, so a reference can be returned in both cases and
        // missing reads the same as null.
        static const core::Json none;
        const auto found = _object.find(key);
        return found == _object.end() ? none : *found;
    }

private:
    const core::Json &_object;
};

template <class V>
std::optional<core::Instant> chatDate(const V &value)
{
    if (!value.is_string())
        return std::nullopt;
    // Empty and unreadable texts both end as none; the caller decides whether that needs a
    // substitute.
    const QString text = textOf(value);
    if (text.isEmpty())
        return std::nullopt;
    return ClinicTime::tryParseUtc(text);
}

// For fields that must hold a date. The substitute is the moment of reading, so the same record
// read twice can get two different times.
template <class V>
core::Instant _date(const V &value)
{
    if (const std::optional<core::Instant> parsed = chatDate(value))
        return *parsed;
    return ClinicTime::nowUtc();
}

// A number truncated toward zero; 0 for anything else or out of range.
int countOf(const core::JsonValue &value)
{
    if (!value.is_number())
        return 0;
    const double number = value.real();
    // Checked before the cast, because converting a double that does not fit into an int is
    // undefined. 2.9 gives 2, -2.9 gives -2 and 3000000000 gives 0.
    if (!std::isfinite(number) || number < double(std::numeric_limits<int>::min())
        || number > double(std::numeric_limits<int>::max()))
        return 0;
    return int(std::trunc(number));
}

} // namespace

std::optional<core::Instant> parseChatDate(const core::Json &value)
{
    return chatDate(value);
}

ChatConversation conversationFromJson(const core::JsonReader &json)
{
    ChatConversation::Fields f;
    f.id = _string(json.value("id"));
    f.reservationId = _string(json.value("reservationId"));
    f.counterpartUserId = _string(json.value("counterpartUserId"));
    f.counterpartName = _string(json.value("counterpartName"));
    f.counterpartAvatarUrl = textOrNone(json.value("counterpartAvatarUrl"));
    f.lastMessagePreview = textOrNone(json.value("lastMessagePreview"));
    f.lastMessageAt = chatDate(json.value("lastMessageAt"));
    f.counterpartLastSeenAt = chatDate(json.value("counterpartLastSeenAt"));
    f.unreadCount = countOf(json.value("unreadCount"));
    // Either sign is enough: the flag itself, or a status of 1 or "ReadOnly".
    f.isReadOnly = isTrue(json.value("isReadOnly")) || _enumIs(json.value("status"), "ReadOnly");
    // Unlike lastMessageAt, which may stay empty, the start and end fall back to the current time.
    f.reservationStart = _date(json.value("reservationStart"));
    f.reservationEnd = _date(json.value("reservationEnd"));
    f.localName = _optionalString(json.value("localName"));
    f.serviceName = _optionalString(json.value("serviceName"));
    f.viewerIsProfessional = isTrue(json.value("viewerIsProfessional"));
    f.counterpartOnline = isTrue(json.value("counterpartOnline"));
    f.awaitingAttendanceConfirmation = isTrue(json.value("awaitingAttendanceConfirmation"));
    return ChatConversation(std::move(f));
}

namespace {

// Messages come from answers and from hub events alike.
template <class Reader>
ChatMsg readMessage(const Reader &json)
{
    ChatMsg::Fields f;
    f.clientMessageId = _string(json.value("clientMessageId"));
    // Without this, messages carrying the zero GUID would all get that same value as their id
    // below.
    if (f.clientMessageId == kNoClientId)
        f.clientMessageId.clear();
    f.serverId = _string(json.value("id"));
    f.isSystem = _enumIs(json.value("type"), "System");
    f.conversationId = _string(json.value("conversationId"));
    f.text = _string(json.value("text"));
    // Goes through _string first, so a numeric id survives: 42 becomes "42", while a missing or
    // blank one becomes none.
    f.senderUserId = _optionalString(_string(json.value("senderUserId")));
    // A const reference suits both readers: a returned temporary lives as long as the name, and a
    // returned reference is not copied. A null leaves the field at its default.
    const auto &senderName = json.value("senderName");
    if (senderName.is_string())
        f.senderName = textOf(senderName);
    else if (!senderName.is_null())
        f.senderName = _string(senderName);
    f.creationTime = _date(json.value("creationTime"));
    f.seen = isTrue(json.value("seen"));
    // The client id wins when there is one: "c1" with server id "s9" gives "c1", and without "c1"
    // the id is "s9".
    f.id = f.clientMessageId.isEmpty() ? f.serverId : f.clientMessageId;
    return ChatMsg(std::move(f));
}

} // namespace

ChatMsg messageFromJson(const core::JsonReader &json)
{
    return readMessage(json);
}

ChatMsg messageFromJson(const core::Json &object)
{
    // find on a non-object simply finds nothing, so without this check an array would pass as a
    // message made of defaults.
    if (!object.is_object())
        return readMessage(core::JsonReader(object)); // throws as any reader of a non-object does
    return readMessage(OwnedObject(object));
}

void ignoreChatError(const std::exception_ptr &error)
{
    qCInfo(lcChatApi).noquote() << QStringLiteral("Chat request failed: ") + core::errorText(error);
}

QString newChatGuid(platform::SecureRandom &random)
{
    QByteArray bytes = random.bytes(16);
    // Holds the length at 16, so that indexes 6 and 8 exist and the hex text has the 32 digits
    // sliced below.
    bytes.resize(16);
    // The high four bits become the version, 4: 0xB7 turns into 0x47.
    bytes[6] = char((uchar(bytes[6]) & 0x0F) | 0x40);
    // The top two bits become the variant, binary 10: 0xF3 turns into 0xB3, so this group starts
    // with 8, 9, a or b.
    bytes[8] = char((uchar(bytes[8]) & 0x3F) | 0x80);
    const QString hex = QString::fromLatin1(bytes.toHex());
    return hex.mid(0, 8) + QLatin1Char('-') + hex.mid(8, 4) + QLatin1Char('-') + hex.mid(12, 4) + QLatin1Char('-')
           + hex.mid(16, 4) + QLatin1Char('-') + hex.mid(20, 12);
}

QString newChatGuid()
{
    // Made on the first call and shared by later ones; C++ guarantees that its initialization runs
    // once, even across threads.
    static platform::SystemSecureRandom random;
    return newChatGuid(random);
}

// ---- ChatApiService -------------------------------------------------------------

ChatApiService::ChatApiService(ApiService &api, UserIdSource currentUserId)
    : _api(api), _currentUserId(std::move(currentUserId))
{
}

std::optional<QString> ChatApiService::currentUserId() const
{
    // Calling an empty std::function throws, so a missing source is answered as no user.
    return _currentUserId ? _currentUserId() : std::nullopt;
}

core::Task<QList<ChatConversation>> ChatApiService::getConversations()
{
    // Has to stay in a local: the items listed below borrow from this document.
    const core::JsonDocument body = co_await _get(kChat + QStringLiteral("conversations"));
    QList<ChatConversation> out;
    for (const core::JsonValue &item : _objectsOf(body))
        out.append(conversationFromJson(core::JsonReader(item)));
    co_return out;
}

core::Task<QList<ChatMsg>> ChatApiService::getMessages(QString conversationId, std::optional<QString> before,
                                                       std::optional<QString> after)
{
    const QString path = kChat + segmentOf(conversationId) + QStringLiteral("/messages");
    core::UrlPairs query;
    // The cursors are independent and are sent when given; the limit goes with each request.
    if (before)
        query.append({QStringLiteral("before"), *before});
    if (after)
        query.append({QStringLiteral("after"), *after});
    query.append({QStringLiteral("limit"), QString::number(pageSize)});
    const core::JsonDocument body = co_await _get(path, query);
    QList<ChatMsg> out;
    for (const core::JsonValue &item : _objectsOf(body))
        out.append(messageFromJson(core::JsonReader(item)));
    co_return out;
}

core::Task<ChatMsg> ChatApiService::sendMessage(QString conversationId, QString text, QString clientMessageId)
{
    const QString path = kChat + segmentOf(conversationId) + QStringLiteral("/send-message");
    core::JsonWriter body;
    body.put("clientMessageId", clientMessageId).put("text", text);
    const core::Json answer = co_await _post(path, body.json());
    // An answer that is no object becomes {}, so the caller gets a message of defaults instead of
    // a reader error. The local keeps the object in place while it is read.
    const core::Json map = _asMap(answer);
    co_return messageFromJson(core::JsonReader(map));
}

core::Task<> ChatApiService::markRead(QString conversationId, QString lastReadMessageId)
{
    const QString path = kChat + segmentOf(conversationId) + QStringLiteral("/mark-read");
    core::JsonWriter body;
    body.put("lastReadMessageId", lastReadMessageId);
    // The answer is dropped; what matters to the caller is whether this throws.
    co_await _post(path, body.json());
}

core::Task<ChatConversation> ChatApiService::getOrCreateByReservation(QString reservationId)
{
    const QString path = kChat + QStringLiteral("conversation-by-reservation/") + segmentOf(reservationId);
    const core::JsonDocument answer = co_await _get(path);
    const core::JsonDocument map = answer.is_object() ? answer : core::JsonDocument(core::Json::object());
    co_return conversationFromJson(core::JsonReader(map));
}

core::Task<core::JsonDocument> ChatApiService::_get(QString path, core::UrlPairs query)
{
    // Holds an HttpFailure until it is sorted below. Other exceptions are not caught and reach the
    // caller unwrapped.
    std::exception_ptr failure;
    try {
        const core::HttpResponse response = co_await _api.client().get(path, query);
        core::JsonDocument body = response.body.value_or(core::JsonDocument());
        co_return body;
    } catch (const core::HttpFailure &) {
        failure = std::current_exception();
    }
    // A request of an account that signed out is no chat error: it ends as it came.
    if (core::isCancelledFailure(failure))
        std::rethrow_exception(failure);
    throw _wrap(failure);
}

core::Task<core::Json> ChatApiService::_post(QString path, core::Json body)
{
    std::exception_ptr failure;
    try {
        const core::HttpResponse response = co_await _api.client().post(path, body);
        // Copied into an owned value, where _get hands on the parsed document; no body gives null,
        // which _asMap later turns into {}.
        core::Json answer = response.body ? response.body->toJson() : core::Json();
        co_return answer;
    } catch (const core::HttpFailure &) {
        failure = std::current_exception();
    }
    // A request of an account that signed out is no chat error: it ends as it came.
    if (core::isCancelledFailure(failure))
        std::rethrow_exception(failure);
    throw _wrap(failure);
}

ChatApiException ChatApiService::_wrap(const std::exception_ptr &failure)
{
    try {
        // Rethrown to recover its type and to make it the current exception again: the
        // std::nested_exception base captures the current one when the result is built inside the
        // handler.
        std::rethrow_exception(failure);
    } catch (const core::HttpFailure &http) {
        std::optional<QString> code;
        std::optional<QString> message;
        std::optional<int> statusCode;
        // Without a response the status stays none, which is how a request that got no answer can
        // be told apart.
        if (http.response()) {
            statusCode = http.response()->status;
            const std::optional<core::Json> body =
                http.response()->body ? std::optional<core::Json>(http.response()->body->toJson()) : std::nullopt;
            if (body && body->is_object()) {
                const auto error = body->find("error");
                if (error != body->end() && error->is_object()) {
                    // Tested with contains first, since operator[] on a const object needs the key
                    // to exist. {"error":{"code":"X"}} gives code "X" and no message.
                    code = textOrNone(error->contains("code") ? (*error)["code"] : core::Json());
                    message = textOrNone(error->contains("message") ? (*error)["message"] : core::Json());
                }
            }
        }
        // The server's own message comes first; the application's text fills in when the error
        // body has none.
        if (!message)
            message = ApiService::messageFrom(http);
        return ChatApiException(*message, code, statusCode);
    } catch (...) {
    }
    return ChatApiException(QStringLiteral("No se pudo completar la solicitud."), std::nullopt, std::nullopt);
}

QList<core::JsonValue> ChatApiService::_objectsOf(const core::JsonDocument &body)
{
    QList<core::JsonValue> out;
    // An answer of another shape counts as an empty list, not as an error.
    if (!body.is_array())
        return out;
    out.reserve(qsizetype(body.root().size()));
    for (const core::JsonValue item : body.root().elements()) {
        if (item.is_object())
            out.append(item);
    }
    return out;
}

core::Json ChatApiService::_asMap(const core::Json &body)
{
    return body.is_object() ? body : core::Json::object();
}
