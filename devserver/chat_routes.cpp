// The chat: one conversation per therapist and patient, message pages, sends and read
// marks over REST, and the chat hub with rooms per conversation, typing,
// read receipts and presence. Test controls post as the other participant and
// change a conversation's flags, so a person running the program sees live
// messages arrive.
#include "chat_hub.h"
#include "dev_chat.h"
#include "dev_hub.h"
#include "dev_routes.h"
#include "dev_text.h"
#include "dev_server.h"


#include <algorithm>

namespace devchat {

using Json = nlohmann::ordered_json;

// The id goes in as given, with no case folding, so senders and the connected handler must spell a
// user id the same way or the event misses its group.
QString userGroup(const QString &userId)
{
    return QStringLiteral("user:") + userId;
}

// Lower-casing makes "AB12" and "ab12" name the same group, "chat:ab12", so a connection can leave
// with a different spelling from the one it joined with.
QString conversationGroup(const QString &conversationId)
{
    return QStringLiteral("chat:") + conversationId.toLower();
}

// Called again wherever the hub is needed instead of keeping a pointer. This relies on addHub
// giving back the same hub for the same path: registerChatRoutes hangs the methods and signal
// handlers on it, and postMessage and announceConversation send through it.
DevHub &chatHub(DevServer &server)
{
    return server.addHub(QString::fromLatin1(hubPath));
}



namespace {

// Gives nothing for a body that is not an object, a missing key or a value that is not a string,
// but an empty string comes back as present. The "/dev/chat/{id}/post" route depends on that
// difference, since an explicit "" there asks for a system message.
std::optional<QString> textOf(const Json &body, const char *key)
{
    // The contains test must precede body[key]: on a const Json, operator[] with a missing key is
    // undefined behaviour, not a null value.
    if (!body.is_object() || !body.contains(key) || !body[key].is_string())
        return std::nullopt;
    return QString::fromStdString(body[key].get<std::string>());
}

// Participants only: anybody else gets the 404 an unknown conversation gets.
std::optional<DevChatConversation> participantConversation(DevServer &server, const DevRequest &request,
                                                           const DevUser &user)
{
    // An empty result covers both a stranger and an unknown id, and the routes turn it into
    // notFound() without telling the two apart.
    const QString id = request.pathParams.value(QStringLiteral("id"));
    if (!server.chat().isParticipant(id, user.id))
        return std::nullopt;
    return server.chat().conversation(id);
}

// Shared by the routes so that the reply for a hidden conversation is word for word the one for a
// missing conversation.
DevReply notFound()
{
    return DevReply::error(404, QStringLiteral("No se encontró la conversación."));
}

// The reservation when the viewer takes part in it: the patient whose
// appointment it is, or the therapist whose agenda holds it (a request being
// answered, an appointment of the agenda).
std::optional<DevReservation> ownReservation(DevServer &server, const DevUser &user, const QString &reservationId)
{
    const std::optional<DevReservation> reservation = server.store().reservationById(reservationId);
    if (!reservation)
        return std::nullopt;
    // The empty-id guard keeps a user without an id from matching a reservation that has no
    // patient user.
    if (!user.id.isEmpty() && reservation->patientUserId == user.id)
        return reservation;
    // A reservation names its therapist by professional id, not by user id, so the professional
    // has to be looked up before the two can be compared.
    const std::optional<DevProfessional> professional = server.store().professionalById(reservation->professionalId);
    // A professional may have no user account; the empty check stops that blank from matching a
    // blank caller id.
    if (professional && !professional->userId.isEmpty() && professional->userId == user.id)
        return reservation;
    return std::nullopt;
}

} // namespace

// Builds the message, stores it, then sends it to both sides, and returns the stored form. It
// checks neither participation nor the read-only state, text length or repeated client ids: the
// send-message route does that before calling, while the test control skips most of it on purpose
// of being able to post as somebody else.
DevChatMessage postMessage(DevServer &server, const DevChatConversation &conversation, const QString &senderUserId,
                           const QString &text, const QString &clientMessageId)
{
    DevChatMessage message;
    message.conversationId = conversation.id;
    message.clientMessageId = clientMessageId;
    message.senderUserId = senderUserId;
    // A system message has no user to name, so it carries the conversation's localName as its
    // sender.
    message.senderName = senderUserId.isEmpty() ? conversation.localName : server.chat().nameOf(senderUserId, server.store());
    message.text = text;
    message.creationMs = server.nowUtcMs();
    message.system = senderUserId.isEmpty();
    // Two messages in one millisecond still keep their order.
    const QList<DevChatMessage> earlier = server.chat().messagesOf(conversation.id);
    // The last stored message is taken as the newest. With that one at 1000 and the clock at 1000,
    // the new message gets 1001; if the clock reads 990, it still gets 1001. Times in a
    // conversation therefore strictly increase.
    if (!earlier.isEmpty() && earlier.last().creationMs >= message.creationMs)
        message.creationMs = earlier.last().creationMs + 1;
    // The returned message replaces the local one because no id was set above; what is sent and
    // returned from here on must be the stored version.
    message = server.chat().addMessage(message);
    DevHub &hub = chatHub(server);
    // The sender is notified as well, so their other connections show the message. The JSON is
    // built separately for each recipient because messageJson depends on who is looking.
    for (const QString &userId : {conversation.professionalUserId, conversation.patientUserId})
        hub.sendToGroup(userGroup(userId), QStringLiteral("MessageCreated"),
                        Json::array({server.chat().messageJson(message, userId)}));
    return message;
}

// Sends the conversation exactly as passed in and stores nothing, so callers update the chat or
// fetch the conversation again first.
void announceConversation(DevServer &server, const DevChatConversation &conversation)
{
    DevHub &hub = chatHub(server);
    for (const QString &userId : {conversation.professionalUserId, conversation.patientUserId})
        hub.sendToGroup(userGroup(userId), QStringLiteral("ConversationUpdated"),
                        Json::array({server.chat().conversationJson(conversation, userId, server.store(),
                                                                    server.nowUtcMs())}));
}

} // namespace devchat

using devchat::Json;

// The handlers keep references to the server and the hub, so both must outlive the registered
// routes, methods and connections.
void registerChatRoutes(DevServer &server)
{
    server.routeWithBearer("GET", QStringLiteral("/api/app/chat/conversations"),
                           [&server](const DevRequest &, const DevUser &user) {
                               QList<DevChatConversation> mine = server.chat().conversationsOf(user.id);
                               // Starting from an explicit array makes a user without
                               // conversations get [] and not null.
                               Json list = Json::array();
                               QList<Json> items;
                               for (const DevChatConversation &c : mine)
                                   items.append(server.chat().conversationJson(c, user.id, server.store(),
                                                                               server.nowUtcMs()));
                               // Newest activity first. The times are compared as text, which
                               // matches time order as long as they share one ISO format. A
                               // conversation without messages has a non-string time, counts as ""
                               // and lands at the end; the stable sort keeps ties in their earlier
                               // order. The key itself must be present in each item, even as null,
                               // since these are const lookups.
                               std::stable_sort(items.begin(), items.end(), [](const Json &a, const Json &b) {
                                   const std::string at = a["lastMessageAt"].is_string() ? a["lastMessageAt"].get<std::string>() : "";
                                   const std::string bt = b["lastMessageAt"].is_string() ? b["lastMessageAt"].get<std::string>() : "";
                                   return at > bt;
                               });
                               for (const Json &item : items)
                                   list.push_back(item);
                               return DevReply::json(list);
                           });

    // Pages are oldest first: the newest `limit` without a cursor, the
    // `limit` before "before", the first `limit` after "after".
    server.routeWithBearer("GET", QStringLiteral("/api/app/chat/{id}/messages"),
                           [&server](const DevRequest &request, const DevUser &user) {
                               const std::optional<DevChatConversation> c = devchat::participantConversation(server, request, user);
                               if (!c)
                                   return devchat::notFound();
                               // A missing limit means 30. Text that is not a number converts to 0
                               // and is raised to 1, as is a negative value; 500 is cut to 200.
                               const int limit = qBound(1, request.queryValue(QStringLiteral("limit")).value_or(QStringLiteral("30")).toInt(), 200);
                               const QList<DevChatMessage> all = server.chat().messagesOf(c->id);
                               // The page is the half-open index range [from, to), starting as the
                               // whole conversation and narrowed by the cursors below.
                               qsizetype from = 0;
                               qsizetype to = all.size();
                               const auto indexOf = [&all](const QString &id) -> qsizetype {
                                   for (qsizetype i = 0; i < all.size(); ++i)
                                       if (all[i].id.compare(id, Qt::CaseInsensitive) == 0)
                                           return i;
                                   return -1;
                               };
                               if (const auto before = request.queryValue(QStringLiteral("before"))) {
                                   const qsizetype at = indexOf(*before);
                                   // The cursor message itself is left out, since `to` is
                                   // exclusive. An unknown id sets `to` to 0 and so gives an empty
                                   // page, not the newest one.
                                   to = at < 0 ? 0 : at;
                               }
                               if (const auto after = request.queryValue(QStringLiteral("after"))) {
                                   const qsizetype at = indexOf(*after);
                                   // Starts just past the cursor; an unknown id makes from equal
                                   // to, hence an empty page. With ten messages, limit 3 and the
                                   // cursor at index 4, from is 5 and to becomes min(10, 8) = 8,
                                   // giving indexes 5 to 7. If "before" is given too, its `to`
                                   // remains the upper bound.
                                   from = at < 0 ? to : at + 1;
                                   to = std::min(to, from + limit);
                               } else {
                                   // Counts back from the end of the range. With ten messages and
                                   // limit 3, no cursor gives indexes 7 to 9, and "before" at
                                   // index 2 gives max(0, -1) = 0, so only indexes 0 and 1.
                                   from = std::max<qsizetype>(0, to - limit);
                               }
                               Json list = Json::array();
                               for (qsizetype i = from; i < to; ++i)
                                   list.push_back(server.chat().messageJson(all[i], user.id));
                               return DevReply::json(list);
                           });

    server.routeWithBearer("POST", QStringLiteral("/api/app/chat/{id}/send-message"),
                           [&server](const DevRequest &request, const DevUser &user) {
                               const std::optional<DevChatConversation> c = devchat::participantConversation(server, request, user);
                               if (!c)
                                   return devchat::notFound();
                               // A request without JSON becomes a null value, which textOf treats
                               // like a missing field, so it ends in the empty-message error
                               // below.
                               const Json body = request.json.value_or(Json());
                               // Trimming comes before the empty and length checks, so a message
                               // of spaces is refused and surrounding blanks do not count towards
                               // the limit.
                               const QString text = devchat::textOf(body, "text").value_or(QString()).trimmed();
                               const QString clientId = devchat::textOf(body, "clientMessageId").value_or(QString());
                               // Tested before the text, so a closed conversation answers with its
                               // own error code even when the message is also empty or too long.
                               if (server.chat().isReadOnly(*c, server.store(), server.nowUtcMs()))
                                   return DevReply::error(400, QStringLiteral("Esta conversación es de solo lectura."), {},
                                                          QStringLiteral("Chat:ConversationReadOnly"));
                               if (text.isEmpty())
                                   return DevReply::error(400, QStringLiteral("El mensaje está vacío."));
                               // Exactly 2000 passes and 2001 is refused. The count comes from
                               // wholeCharacters and not from QString::size(), which counts UTF-16
                               // units and would charge two for a character outside the basic
                               // plane.
                               if (devtext::wholeCharacters(text) > 2000)
                                   return DevReply::error(400, QStringLiteral("El mensaje es demasiado largo."));
                               // A send repeated with the same client id stores nothing new.
                               if (const auto stored = server.chat().messageByClientId(c->id, user.id, clientId))
                                   return DevReply::json(server.chat().messageJson(*stored, user.id));
                               // The hub event goes out before this reply is built, so the
                               // sender's own connections may hear of the message before the
                               // request is answered.
                               const DevChatMessage message = devchat::postMessage(server, *c, user.id, text, clientId);
                               return DevReply::json(server.chat().messageJson(message, user.id));
                           });

    server.routeWithBearer("POST", QStringLiteral("/api/app/chat/{id}/mark-read"),
                           [&server](const DevRequest &request, const DevUser &user) {
                               const std::optional<DevChatConversation> c = devchat::participantConversation(server, request, user);
                               if (!c)
                                   return devchat::notFound();
                               const QString lastRead =
                                   devchat::textOf(request.json.value_or(Json()), "lastReadMessageId").value_or(QString());
                               // The id must belong to this conversation, compared without regard
                               // to case. A missing field becomes "" and fails here, and a
                               // conversation with no messages refuses every id.
                               bool known = false;
                               for (const DevChatMessage &m : server.chat().messagesOf(c->id))
                                   known = known || m.id.compare(lastRead, Qt::CaseInsensitive) == 0;
                               if (!known)
                                   return DevReply::error(400, QStringLiteral("El mensaje no es de esta conversación."));
                               server.chat().markRead(c->id, user.id, lastRead);
                               DevHub &hub = devchat::chatHub(server);
                               // Hub arguments are positional: conversation, reader, last message
                               // read. One array serves both recipients, as nothing in it depends
                               // on the viewer. The message id keeps the spelling the client sent.
                               const Json arguments = Json::array({c->id.toStdString(), user.id.toStdString(), lastRead.toStdString()});
                               // The reader is included so that their other connections learn of
                               // the new mark too.
                               for (const QString &userId : {c->professionalUserId, c->patientUserId})
                                   hub.sendToGroup(devchat::userGroup(userId), QStringLiteral("ReadStateUpdated"), arguments);
                               return DevReply::empty(204);
                           });

    // This GET can change state. It tries the conversation tied to the reservation, then the one
    // the pair already has, and only then creates one. Access is checked against the conversation
    // in the first case and against the reservation in the other two.
    server.routeWithBearer("GET", QStringLiteral("/api/app/chat/conversation-by-reservation/{id}"),
                           [&server](const DevRequest &request, const DevUser &user) {
                               const QString reservationId = request.pathParams.value(QStringLiteral("id"));
                               if (const auto c = server.chat().byReservation(reservationId)) {
                                   if (!server.chat().isParticipant(c->id, user.id))
                                       return devchat::notFound();
                                   // The conversation is fetched again by id after this call, for
                                   // the event and for the reply, so both show what is stored
                                   // after a possible change of appointment and not the earlier
                                   // `c`.
                                   if (server.chat().followNextAppointment(c->id, server.store(), server.nowUtcMs()))
                                       devchat::announceConversation(server, *server.chat().conversation(c->id));
                                   return DevReply::json(server.chat().conversationJson(
                                       *server.chat().conversation(c->id), user.id, server.store(), server.nowUtcMs()));
                               }
                               // No conversation is tied to this reservation yet, so the right to
                               // open one comes from the reservation itself. A stranger and an
                               // unknown id get the same 404.
                               const std::optional<DevReservation> appointment =
                                   devchat::ownReservation(server, user, reservationId);
                               if (!appointment)
                                   return DevReply::error(404, QStringLiteral("No se encontró la reserva."));
                               // This can be empty for a patient: ownReservation accepts the
                               // patient before it looks the professional up. That is why the user
                               // id falls back to an empty string both here and in the new
                               // conversation.
                               const std::optional<DevProfessional> professional =
                                   server.store().professionalById(appointment->professionalId);
                               // One conversation per therapist and patient: another
                               // appointment of theirs opens the one they already have,
                               // which belongs to their next appointment.
                               if (const auto pair = server.chat().between(professional ? professional->userId : QString(),
                                                                           appointment->patientUserId)) {
                                   // Unlike the call above, this one also passes the requested
                                   // reservation. The other side is told only when the call
                                   // reports a change.
                                   if (server.chat().followNextAppointment(pair->id, server.store(), server.nowUtcMs(),
                                                                           reservationId))
                                       devchat::announceConversation(server, *server.chat().conversation(pair->id));
                                   return DevReply::json(server.chat().conversationJson(
                                       *server.chat().conversation(pair->id), user.id, server.store(), server.nowUtcMs()));
                               }
                               DevChatConversation created;
                               created.reservationId = reservationId;
                               created.patientUserId = appointment->patientUserId;
                               created.professionalUserId = professional ? professional->userId : QString();
                               created.reservationStartMs = appointment->startUtcMs;
                               created.reservationEndMs = appointment->endUtcMs();
                               // This name is also what postMessage shows as the sender of system
                               // messages.
                               created.localName = QStringLiteral("Consultorio Pocitos");
                               created.serviceName = QStringLiteral("Psicoterapia individual");
                               // The result replaces the local value because no id was set on it;
                               // the reply needs the stored conversation. Creating it sends no hub
                               // event, so only the caller learns of it here.
                               created = server.chat().add(created);
                               return DevReply::json(server.chat().conversationJson(created, user.id, server.store(), server.nowUtcMs()));
                           });

    // ---- The hub ------------------------------------------------------------------
    DevHub &hub = devchat::chatHub(server);
    // Arguments arrive as a positional array. A missing or non-string id is turned into "" and
    // goes through the same participant check as a real one, so malformed calls need no separate
    // error.
    hub.addMethod(QStringLiteral("JoinConversation"), [&server](DevHub &h, const DevHub::Caller &caller, const Json &arguments) {
        const QString id = arguments.is_array() && !arguments.empty() && arguments[0].is_string()
                               ? QString::fromStdString(arguments[0].get<std::string>()) : QString();
        if (!server.chat().isParticipant(id, caller.userId))
            return DevHub::Result::fail(QStringLiteral("No participás de esta conversación."));
        // Membership belongs to the connection, not the user: a second window has to join for
        // itself. The message, typing and read events in this code go to user groups, so they
        // reach a participant's connections without joining.
        h.addToGroup(caller.connectionId, devchat::conversationGroup(id));
        return DevHub::Result::ok();
    });
    // Needs no participant check, since it can only take the caller's own connection out of a
    // group.
    hub.addMethod(QStringLiteral("LeaveConversation"), [](DevHub &h, const DevHub::Caller &caller, const Json &arguments) {
        const QString id = arguments.is_array() && !arguments.empty() && arguments[0].is_string()
                               ? QString::fromStdString(arguments[0].get<std::string>()) : QString();
        h.removeFromGroup(caller.connectionId, devchat::conversationGroup(id));
        return DevHub::Result::ok();
    });
    hub.addMethod(QStringLiteral("SetTyping"), [&server](DevHub &h, const DevHub::Caller &caller, const Json &arguments) {
        const QString id = arguments.is_array() && !arguments.empty() && arguments[0].is_string()
                               ? QString::fromStdString(arguments[0].get<std::string>()) : QString();
        // Typing is true only for a real boolean true in second place; [id] alone or [id, "true"]
        // counts as having stopped.
        const bool typing = arguments.is_array() && arguments.size() > 1 && arguments[1].is_boolean() && arguments[1].get<bool>();
        const std::optional<DevChatConversation> c = server.chat().conversation(id);
        if (!c || !server.chat().isParticipant(id, caller.userId))
            return DevHub::Result::fail(QStringLiteral("No participás de esta conversación."));
        // Only the other participant is told, on each of their connections; nothing is stored, so
        // a client connecting later does not learn of it.
        const QString other = server.chat().counterpartOf(*c, caller.userId);
        h.sendToGroup(devchat::userGroup(other), QStringLiteral("Typing"),
                      Json::array({c->id.toStdString(), caller.userId.toStdString(), typing}));
        return DevHub::Result::ok();
    });
    // The steps depend on their order: the connection joins its user group, is remembered, and
    // only then counted.
    QObject::connect(&hub, &DevHub::connected, &server, [&server, &hub](const QString &connectionId) {
        // A connection without a user joins no group and is not remembered, so it has no effect on
        // presence.
        const QString userId = hub.userIdOf(connectionId);
        if (userId.isEmpty())
            return;
        hub.addToGroup(connectionId, devchat::userGroup(userId));
        // The disconnect handler gets its user id back from this record, so a connection left out
        // here would never be counted down there.
        server.chat().rememberConnection(connectionId, userId);
        server.chat().setOnline(userId, true, server.nowUtcMs());
        // The count already includes this connection. The first window gives 1 and is announced; a
        // second gives 2 and stays quiet, as the user was online before.
        if (server.chat().connectionCount(userId) == 1)
            hub.sendToAll(QStringLiteral("PresenceChanged"), Json::array({userId.toStdString(), true}));
    });
    QObject::connect(&hub, &DevHub::disconnected, &server, [&server, &hub](const QString &connectionId) {
        // Forgetting the connection both yields its user and lowers the count, so it must come
        // before the count is read below.
        const QString userId = server.chat().forgetConnection(connectionId);
        if (userId.isEmpty())
            return;
        server.chat().setOnline(userId, false, server.nowUtcMs());
        // Zero means the last connection has gone: closing one of two windows leaves 1 and
        // announces nothing. The offline event carries a third argument, the current time, which
        // the online event lacks.
        if (server.chat().connectionCount(userId) == 0)
            hub.sendToAll(QStringLiteral("PresenceChanged"),
                          Json::array({userId.toStdString(), false,
                                       DevChat::isoOf(server.nowUtcMs()).toStdString()}));
    });
    registerHubControlRoutes(server, QString::fromLatin1(devchat::hubName), hub);

    // Test controls: the other participant writes, and a conversation's flags change.
    server.routeWithBearer("POST", QStringLiteral("/dev/chat/{id}/post"),
                           [&server](const DevRequest &request, const DevUser &user) {
                               // Looks the conversation up directly and not through
                               // participantConversation, so a signed-in user who takes no part in
                               // it can drive the test.
                               const std::optional<DevChatConversation> c = server.chat().conversation(request.pathParams.value(QStringLiteral("id")));
                               if (!c)
                                   return devchat::notFound();
                               const Json body = request.json.value_or(Json());
                               const QString text = devchat::textOf(body, "text").value_or(QString()).trimmed();
                               if (text.isEmpty())
                                   return DevReply::error(400, QStringLiteral("El mensaje está vacío."));
                               // As the named sender ("" for a system message), else as
                               // the other side of the caller (the patient for strangers).
                               QString sender = server.chat().counterpartOf(*c, user.id);
                               // A caller outside the conversation has no counterpart, and leaving
                               // the sender empty would turn the post into a system message.
                               if (sender.isEmpty())
                                   sender = c->patientUserId;
                               // A present "" replaces the default and yields a system message; a
                               // missing or non-string value keeps the sender chosen above.
                               if (const auto named = devchat::textOf(body, "senderUserId"))
                                   sender = *named;
                               const DevChatMessage message = devchat::postMessage(
                                   server, *c, sender, text, devchat::textOf(body, "clientMessageId").value_or(QString()));
                               // Rendered as the sender sees it, not as the caller does.
                               return DevReply::json(server.chat().messageJson(message, sender));
                           });
    server.routeWithBearer("POST", QStringLiteral("/dev/chat/{id}/flags"),
                           [&server](const DevRequest &request, const DevUser &) {
                               // Deliberately not const: the flags are set on this local value and
                               // take effect only with the update below.
                               std::optional<DevChatConversation> c = server.chat().conversation(request.pathParams.value(QStringLiteral("id")));
                               if (!c)
                                   return devchat::notFound();
                               const Json body = request.json.value_or(Json());
                               // A flag changes only when it is present as a real boolean.
                               // {"readOnly": true} leaves awaitingConfirmation alone, and a text
                               // "true" is ignored.
                               if (body.is_object() && body.contains("readOnly") && body["readOnly"].is_boolean())
                                   c->readOnly = body["readOnly"].get<bool>();
                               if (body.is_object() && body.contains("awaitingConfirmation") && body["awaitingConfirmation"].is_boolean())
                                   c->awaitingConfirmation = body["awaitingConfirmation"].get<bool>();
                               // Stored before it is announced, so a client that reloads on the
                               // event finds the new flags. A body with no flags still triggers
                               // the event.
                               server.chat().update(*c);
                               devchat::announceConversation(server, *c);
                               return DevReply::empty(204);
                           });
    // A burst of "MessageCreated" for throughput measurements: ?count=N to
    // every connection of the user, each a new message of the conversation.
    server.routeWithBearer("POST", QStringLiteral("/dev/chat/{id}/burst"),
                           [&server](const DevRequest &request, const DevUser &user) {
                               const std::optional<DevChatConversation> c = server.chat().conversation(request.pathParams.value(QStringLiteral("id")));
                               if (!c)
                                   return devchat::notFound();
                               // A missing count sends one; zero, negative or unreadable text
                               // sends none, and a million is the ceiling.
                               const int count = qBound(0, request.queryValue(QStringLiteral("count")).value_or(QStringLiteral("1")).toInt(), 1000000);
                               const QString sender = server.chat().counterpartOf(*c, user.id);
                               DevHub &h = devchat::chatHub(server);
                               const qint64 start = server.nowUtcMs();
                               for (int i = 0; i < count; ++i) {
                                   // These messages are built and sent without being stored, so
                                   // they do not show up in the message pages.
                                   DevChatMessage m;
                                   // The index fills the last group, padded to twelve digits: 42
                                   // becomes 000000000042. Ids are unique within a burst but start
                                   // again from zero in the next one.
                                   m.id = QStringLiteral("b0000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'));
                                   m.conversationId = c->id;
                                   m.senderUserId = sender;
                                   m.senderName = QStringLiteral("Ráfaga");
                                   m.text = QStringLiteral("Mensaje %1").arg(i);
                                   // Adding the index to one starting time gives each message its
                                   // own increasing time without reading the clock again.
                                   m.creationMs = start + i;
                                   // Only the caller's group receives the burst, though the
                                   // messages name the counterpart as sender.
                                   h.sendToGroup(devchat::userGroup(user.id), QStringLiteral("MessageCreated"),
                                                 Json::array({server.chat().messageJson(m, user.id)}));
                               }
                               return DevReply::empty(204);
                           });
}
