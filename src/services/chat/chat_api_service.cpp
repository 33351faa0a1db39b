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

QString segmentOf(const QString &id)
{
    return QString::fromLatin1(core::UrlHelpers::segment(id));
}

// "" for none, a text as it is, anything else in its text form.
QString _string(const core::Json &value)
{
    if (value.is_null())
        return QString();
    if (value.is_string())
        return QString::fromStdString(value.get_ref<const std::string &>());
    if (value.is_structured())
        return QString::fromUtf8(core::dumpJson(value));
    return core::jsonScalarText(value);
}

std::optional<QString> _optionalString(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

std::optional<QString> _optionalString(const core::Json &value)
{
    if (!value.is_string())
        return std::nullopt;
    return _optionalString(QString::fromStdString(value.get_ref<const std::string &>()));
}

std::optional<QString> textOrNone(const core::Json &value)
{
    if (!value.is_string())
        return std::nullopt;
    return QString::fromStdString(value.get_ref<const std::string &>());
}

// The number 1, or exactly `name`.
bool _enumIs(const core::Json &value, const char *name)
{
    if (value.is_number())
        return value.get<double>() == 1.0;
    return value.is_string() && value.get_ref<const std::string &>() == name;
}

bool isTrue(const core::Json &value)
{
    return value.is_boolean() && value.get<bool>();
}

core::Instant _date(const core::Json &value)
{
    if (const std::optional<core::Instant> parsed = parseChatDate(value))
        return *parsed;
    return ClinicTime::nowUtc();
}

// A number truncated toward zero; 0 for anything else or out of range.
int countOf(const core::Json &value)
{
    if (!value.is_number())
        return 0;
    const double number = value.get<double>();
    if (!std::isfinite(number) || number < double(std::numeric_limits<int>::min())
        || number > double(std::numeric_limits<int>::max()))
        return 0;
    return int(std::trunc(number));
}

} // namespace

std::optional<core::Instant> parseChatDate(const core::Json &value)
{
    if (!value.is_string() || value.get_ref<const std::string &>().empty())
        return std::nullopt;
    return ClinicTime::tryParseUtc(QString::fromStdString(value.get_ref<const std::string &>()));
}

ChatConversation conversationFromJson(const core::JsonReader &json)
{
    ChatConversation::Fields f;
    f.id = _string(json.value("id").toJson());
    f.reservationId = _string(json.value("reservationId").toJson());
    f.counterpartUserId = _string(json.value("counterpartUserId").toJson());
    f.counterpartName = _string(json.value("counterpartName").toJson());
    f.counterpartAvatarUrl = textOrNone(json.value("counterpartAvatarUrl").toJson());
    f.lastMessagePreview = textOrNone(json.value("lastMessagePreview").toJson());
    f.lastMessageAt = parseChatDate(json.value("lastMessageAt").toJson());
    f.counterpartLastSeenAt = parseChatDate(json.value("counterpartLastSeenAt").toJson());
    f.unreadCount = countOf(json.value("unreadCount").toJson());
    f.isReadOnly = isTrue(json.value("isReadOnly").toJson()) || _enumIs(json.value("status").toJson(), "ReadOnly");
    f.reservationStart = _date(json.value("reservationStart").toJson());
    f.reservationEnd = _date(json.value("reservationEnd").toJson());
    f.localName = _optionalString(json.value("localName").toJson());
    f.serviceName = _optionalString(json.value("serviceName").toJson());
    f.viewerIsProfessional = isTrue(json.value("viewerIsProfessional").toJson());
    f.counterpartOnline = isTrue(json.value("counterpartOnline").toJson());
    f.awaitingAttendanceConfirmation = isTrue(json.value("awaitingAttendanceConfirmation").toJson());
    return ChatConversation(std::move(f));
}

ChatMsg messageFromJson(const core::JsonReader &json)
{
    ChatMsg::Fields f;
    f.clientMessageId = _string(json.value("clientMessageId").toJson());
    if (f.clientMessageId == kNoClientId)
        f.clientMessageId.clear();
    f.serverId = _string(json.value("id").toJson());
    f.isSystem = _enumIs(json.value("type").toJson(), "System");
    f.conversationId = _string(json.value("conversationId").toJson());
    f.text = _string(json.value("text").toJson());
    f.senderUserId = _optionalString(_string(json.value("senderUserId").toJson()));
    const core::Json senderName = json.value("senderName").toJson();
    if (senderName.is_string())
        f.senderName = QString::fromStdString(senderName.get_ref<const std::string &>());
    else if (!senderName.is_null())
        f.senderName = _string(senderName);
    f.creationTime = _date(json.value("creationTime").toJson());
    f.seen = isTrue(json.value("seen").toJson());
    f.id = f.clientMessageId.isEmpty() ? f.serverId : f.clientMessageId;
    return ChatMsg(std::move(f));
}

void ignoreChatError(const std::exception_ptr &error)
{
    qCInfo(lcChatApi).noquote() << QStringLiteral("Chat request failed: ") + core::errorText(error);
}

QString newChatGuid(platform::SecureRandom &random)
{
    QByteArray bytes = random.bytes(16);
    bytes.resize(16);
    bytes[6] = char((uchar(bytes[6]) & 0x0F) | 0x40);
    bytes[8] = char((uchar(bytes[8]) & 0x3F) | 0x80);
    const QString hex = QString::fromLatin1(bytes.toHex());
    return hex.mid(0, 8) + QLatin1Char('-') + hex.mid(8, 4) + QLatin1Char('-') + hex.mid(12, 4) + QLatin1Char('-')
           + hex.mid(16, 4) + QLatin1Char('-') + hex.mid(20, 12);
}

QString newChatGuid()
{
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
    return _currentUserId ? _currentUserId() : std::nullopt;
}

core::Task<QList<ChatConversation>> ChatApiService::getConversations()
{
    const core::Json body = co_await _get(kChat + QStringLiteral("conversations"));
    QList<ChatConversation> out;
    for (const core::Json &item : _asList(body))
        out.append(conversationFromJson(core::JsonReader(item)));
    co_return out;
}

core::Task<QList<ChatMsg>> ChatApiService::getMessages(QString conversationId, std::optional<QString> before,
                                                       std::optional<QString> after)
{
    const QString path = kChat + segmentOf(conversationId) + QStringLiteral("/messages");
    core::UrlPairs query;
    if (before)
        query.append({QStringLiteral("before"), *before});
    if (after)
        query.append({QStringLiteral("after"), *after});
    query.append({QStringLiteral("limit"), QString::number(pageSize)});
    const core::Json body = co_await _get(path, query);
    QList<ChatMsg> out;
    for (const core::Json &item : _asList(body))
        out.append(messageFromJson(core::JsonReader(item)));
    co_return out;
}

core::Task<ChatMsg> ChatApiService::sendMessage(QString conversationId, QString text, QString clientMessageId)
{
    const QString path = kChat + segmentOf(conversationId) + QStringLiteral("/send-message");
    core::JsonWriter body;
    body.put("clientMessageId", clientMessageId).put("text", text);
    const core::Json answer = co_await _post(path, body.json());
    const core::Json map = _asMap(answer);
    co_return messageFromJson(core::JsonReader(map));
}

core::Task<> ChatApiService::markRead(QString conversationId, QString lastReadMessageId)
{
    const QString path = kChat + segmentOf(conversationId) + QStringLiteral("/mark-read");
    core::JsonWriter body;
    body.put("lastReadMessageId", lastReadMessageId);
    co_await _post(path, body.json());
}

core::Task<ChatConversation> ChatApiService::getOrCreateByReservation(QString reservationId)
{
    const QString path = kChat + QStringLiteral("conversation-by-reservation/") + segmentOf(reservationId);
    const core::Json answer = co_await _get(path);
    const core::Json map = _asMap(answer);
    co_return conversationFromJson(core::JsonReader(map));
}

core::Task<core::Json> ChatApiService::_get(QString path, core::UrlPairs query)
{
    std::exception_ptr failure;
    try {
        const core::HttpResponse response = co_await _api.client().get(path, query);
        core::Json body = response.body ? response.body->toJson() : core::Json();
        co_return body;
    } catch (const core::HttpFailure &) {
        failure = std::current_exception();
    }
    throw _wrap(failure);
}

core::Task<core::Json> ChatApiService::_post(QString path, core::Json body)
{
    std::exception_ptr failure;
    try {
        const core::HttpResponse response = co_await _api.client().post(path, body);
        core::Json answer = response.body ? response.body->toJson() : core::Json();
        co_return answer;
    } catch (const core::HttpFailure &) {
        failure = std::current_exception();
    }
    throw _wrap(failure);
}

ChatApiException ChatApiService::_wrap(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const core::HttpFailure &http) {
        std::optional<QString> code;
        std::optional<QString> message;
        std::optional<int> statusCode;
        if (http.response()) {
            statusCode = http.response()->status;
            const std::optional<core::Json> body =
                http.response()->body ? std::optional<core::Json>(http.response()->body->toJson()) : std::nullopt;
            if (body && body->is_object()) {
                const auto error = body->find("error");
                if (error != body->end() && error->is_object()) {
                    code = textOrNone(error->contains("code") ? (*error)["code"] : core::Json());
                    message = textOrNone(error->contains("message") ? (*error)["message"] : core::Json());
                }
            }
        }
        if (!message)
            message = ApiService::messageFrom(http);
        return ChatApiException(*message, code, statusCode);
    } catch (...) {
    }
    return ChatApiException(QStringLiteral("No se pudo completar la solicitud."), std::nullopt, std::nullopt);
}

QList<core::Json> ChatApiService::_asList(const core::Json &body)
{
    QList<core::Json> out;
    if (!body.is_array())
        return out;
    for (const core::Json &item : body) {
        if (item.is_object())
            out.append(item);
    }
    return out;
}

core::Json ChatApiService::_asMap(const core::Json &body)
{
    return body.is_object() ? body : core::Json::object();
}
