/*
 * Holds the chat between a professional and patients: conversations, their messages, read markers
 * and who is connected. Messages sit in one list and point to their conversation by id, while each
 * conversation carries the reservation it is about and the last message each participant has read.
 * Lookups hand out copies, so a change reaches the stored conversation through update, markRead or
 * one of the follow methods. Unread counts, the read-only state and the seen flag are worked out
 * from the markers, the store and the current time whenever JSON is built. The demo data comes
 * from seed, which must run before the methods that adjust Martín's conversation.
 */
#include "dev_chat.h"

#include "dev_store.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>

namespace {

// The demo practice's clinic clock.
qint64 clinicMs(qint64 nowMs, int dayOffset, int hour, int minute)
{
    // "Today" is the clinic's date: at 01:00 UTC it is still the evening before in Montevideo.
    // Days are added to the calendar date, so the wall-clock hour stays as asked.
    const QTimeZone zone("America/Montevideo");
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(nowMs, zone);
    const QDateTime at(now.date().addDays(dayOffset), QTime(hour, minute), zone);
    return at.toMSecsSinceEpoch();
}

QString fullName(const DevUser &user)
{
    // Trimming removes the joining space when either part of the name is empty.
    return (user.name + QLatin1Char(' ') + user.surname).trimmed();
}

} // namespace

QString DevChat::isoOf(qint64 ms)
{
    // Unlike the agenda's wire format, this one keeps milliseconds and ends in Z.
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

void DevChat::clear()
{
    // seed and addMessage append without looking for existing ids, so laying the demo out again
    // without this step would leave duplicates. Presence is dropped too, and connection counts
    // start again from zero.
    _conversations.clear();
    _messages.clear();
    _online.clear();
    _lastSeen.clear();
    _names.clear();
    _connections.clear();
}

// Lays out four conversations, with most message times relative to nowMs so they look recent
// whenever the server starts. Messages are appended as they are made, whereas each conversation is
// appended last, once its read markers are filled in, because the list keeps its own copy.
void DevChat::seed(DevStore &store, qint64 nowMs)
{
    // The start of a practice session a conversation is about: as the
    // agenda has it, or (a store laid out without the sessions counted from
    // today) the given day and hour.
    const auto startOf = [&store, nowMs](const char *reservationId, int dayOffset, int hour, int minute) {
        // Taking the store's time keeps the chat header in step with the agenda; the offset and
        // hour serve only when the reservation is not there.
        if (const std::optional<DevReservation> stored = store.reservationById(QString::fromLatin1(reservationId)))
            return stored->startUtcMs;
        return clinicMs(nowMs, dayOffset, hour, minute);
    };
    const QString lucia = QString::fromLatin1(devdemo::therapistId);
    const QString martin = QString::fromLatin1(devdemo::patientId);
    const QString place = QStringLiteral("Consultorio Pocitos");
    const QString service = QStringLiteral("Psicoterapia individual");
    constexpr qint64 minute = 60'000;
    constexpr qint64 hour = 60 * minute;
    constexpr qint64 day = 24 * hour;

    // Appends one message and returns a copy so that its id can serve as a read marker. An empty
    // sender makes it a system message, shown under the name of the place.
    const auto message = [this](const QString &conversationId, const QString &id, const QString &sender,
                                const QString &name, const QString &text, qint64 at) {
        DevChatMessage m;
        m.id = id;
        m.conversationId = conversationId;
        // Swaps the first four characters of the id for another prefix. Ids of different
        // conversations can yield the same client id, which does no harm because messageByClientId
        // also matches conversation and sender.
        m.clientMessageId = sender.isEmpty() ? QString() : QStringLiteral("c1e0") + id.mid(4);
        m.senderUserId = sender;
        m.senderName = name;
        m.text = text;
        m.creationMs = at;
        m.system = sender.isEmpty();
        _messages.append(m);
        return m;
    };

    // Lucía and Martín: the appointment the day after tomorrow, agreed over
    // the last two days.
    DevChatConversation withMartin;
    withMartin.id = QStringLiteral("d3c2a1b0-7e6f-4a5b-9c8d-1e2f3a4b0001");
    withMartin.reservationId = QStringLiteral("7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3b7101");
    withMartin.professionalUserId = lucia;
    withMartin.patientUserId = martin;
    // This time is provisional: followPatientsNextAppointment later moves the conversation to the
    // appointment the store holds.
    withMartin.reservationStartMs = clinicMs(nowMs, 2, 14, 0);
    withMartin.reservationEndMs = withMartin.reservationStartMs + 50 * minute;
    withMartin.localName = place;
    withMartin.serviceName = service;
    const QString m1 = withMartin.id;
    const QString luciaName = QStringLiteral("Lucía Fernández");
    const QString martinName = QStringLiteral("Martín Pereira");
    // Times rise from 29 hours ago to 2 hours 38 minutes ago. messagesOf sorts by time, so a
    // message moved here changes its place in the chat and possibly the unread counts.
    message(m1, QStringLiteral("a1000000-0000-4000-8000-000000000001"), {}, place,
            QStringLiteral("Turno solicitado para el jueves a las 14:00."), nowMs - day - 5 * hour);
    message(m1, QStringLiteral("a1000000-0000-4000-8000-000000000002"), martin, martinName,
            QStringLiteral("Hola Lucía, ¿cómo estás? Te escribo por el turno de esta semana."),
            nowMs - day - 4 * hour - 48 * minute);
    message(m1, QStringLiteral("a1000000-0000-4000-8000-000000000003"), lucia, luciaName,
            QStringLiteral("Hola Martín, bien, gracias. Sí, decime."), nowMs - day - 4 * hour - 30 * minute);
    message(m1, QStringLiteral("a1000000-0000-4000-8000-000000000004"), martin, martinName,
            QStringLiteral("¿Podríamos pasarlo a la tarde? A la mañana entro a trabajar temprano."),
            nowMs - day - 4 * hour - 26 * minute);
    message(m1, QStringLiteral("a1000000-0000-4000-8000-000000000005"), lucia, luciaName,
            QStringLiteral("Sí, te lo dejo a las 14:00. ¿Te sirve?"), nowMs - day - 3 * hour - 58 * minute);
    message(m1, QStringLiteral("a1000000-0000-4000-8000-000000000006"), martin, martinName,
            QStringLiteral("Perfecto, me sirve. Gracias."), nowMs - 3 * hour);
    const DevChatMessage seenByMartin = message(m1, QStringLiteral("a1000000-0000-4000-8000-000000000007"), lucia,
                                                luciaName,
                                                QStringLiteral("Genial. Cualquier cosa me escribís por acá."),
                                                nowMs - 2 * hour - 40 * minute);
    const DevChatMessage last = message(m1, QStringLiteral("a1000000-0000-4000-8000-000000000008"), martin,
                                        martinName, QStringLiteral("Dale, nos vemos el jueves."),
                                        nowMs - 2 * hour - 38 * minute);
    // Neither side has anything unread: Lucía has read up to the end, and the one message after
    // Martín's marker is his own.
    withMartin.lastReadBy.insert(lucia, last.id);
    withMartin.lastReadBy.insert(martin, seenByMartin.id);
    _conversations.append(withMartin);

    // Ana: tomorrow morning, two messages Lucía has not read.
    const QString ana = QString::fromLatin1(devdemo::anaUserId);
    // The names table is what nameOf falls back to when the store has no user with this id.
    _names.insert(ana, QStringLiteral("Ana Gómez"));
    DevChatConversation withAna;
    withAna.id = QStringLiteral("d3c2a1b0-7e6f-4a5b-9c8d-1e2f3a4b0002");
    withAna.reservationId = QString::fromLatin1(devdemo::anaReservationId);
    withAna.professionalUserId = lucia;
    withAna.patientUserId = ana;
    withAna.reservationStartMs = startOf(devdemo::anaReservationId, 1, 10, 0);
    withAna.reservationEndMs = withAna.reservationStartMs + 50 * minute;
    withAna.localName = place;
    withAna.serviceName = service;
    const DevChatMessage anaRead = message(withAna.id, QStringLiteral("a2000000-0000-4000-8000-000000000001"), lucia,
                                           luciaName, QStringLiteral("Hola Ana, te confirmo el turno de mañana."),
                                           nowMs - 6 * hour);
    message(withAna.id, QStringLiteral("a2000000-0000-4000-8000-000000000002"), ana, QStringLiteral("Ana Gómez"),
            QStringLiteral("¡Gracias! Una consulta: ¿la sesión es presencial?"), nowMs - 50 * minute);
    message(withAna.id, QStringLiteral("a2000000-0000-4000-8000-000000000003"), ana, QStringLiteral("Ana Gómez"),
            QStringLiteral("Lo digo porque ese día estoy por el Centro."), nowMs - 48 * minute);
    // Ana's marker may stay on the first message, since the later two are hers and a participant's
    // own messages do not count as unread.
    withAna.lastReadBy.insert(lucia, anaRead.id);
    withAna.lastReadBy.insert(ana, anaRead.id);
    _conversations.append(withAna);

    // Federico: a new appointment waiting for him to confirm attendance.
    const QString federico = QString::fromLatin1(devdemo::federicoUserId);
    _names.insert(federico, QStringLiteral("Federico Rossi"));
    DevChatConversation withFederico;
    withFederico.id = QStringLiteral("d3c2a1b0-7e6f-4a5b-9c8d-1e2f3a4b0003");
    withFederico.reservationId = QString::fromLatin1(devdemo::federicoReservationId);
    withFederico.professionalUserId = lucia;
    withFederico.patientUserId = federico;
    withFederico.reservationStartMs = startOf(devdemo::federicoReservationId, 3, 18, 30);
    withFederico.reservationEndMs = withFederico.reservationStartMs + 50 * minute;
    withFederico.localName = place;
    withFederico.serviceName = QStringLiteral("Primera consulta");
    withFederico.awaitingConfirmation = true;
    message(withFederico.id, QStringLiteral("a3000000-0000-4000-8000-000000000001"), {}, place,
            QStringLiteral("Reserva creada. Falta que Federico confirme su asistencia."), nowMs - 20 * hour);
    message(withFederico.id, QStringLiteral("a3000000-0000-4000-8000-000000000002"), federico,
            QStringLiteral("Federico Rossi"), QStringLiteral("Buenas, ¿hay que llevar algo a la primera sesión?"),
            nowMs - 25 * minute);
    // Lucía's marker is on the system message, so Federico's question is unread for her. He has no
    // marker at all, so the system message counts as unread for him.
    withFederico.lastReadBy.insert(lucia, QStringLiteral("a3000000-0000-4000-8000-000000000001"));
    _conversations.append(withFederico);

    // Carolina: last week's session, closed.
    const QString carolina = QString::fromLatin1(devdemo::carolinaUserId);
    _names.insert(carolina, QStringLiteral("Carolina Méndez"));
    DevChatConversation withCarolina;
    withCarolina.id = QStringLiteral("d3c2a1b0-7e6f-4a5b-9c8d-1e2f3a4b0004");
    withCarolina.reservationId = QString::fromLatin1(devdemo::carolinaReservationId);
    withCarolina.professionalUserId = lucia;
    withCarolina.patientUserId = carolina;
    withCarolina.reservationStartMs = startOf(devdemo::carolinaReservationId, -6, 16, 0);
    withCarolina.reservationEndMs = withCarolina.reservationStartMs + 50 * minute;
    withCarolina.localName = place;
    withCarolina.serviceName = service;
    // The flag closes the conversation whatever its times say; isReadOnly checks it before the end
    // of the session.
    withCarolina.readOnly = true;
    // These times hang on the session's start rather than on now, so the talk about arriving late
    // stays just before the session.
    message(withCarolina.id, QStringLiteral("a4000000-0000-4000-8000-000000000001"), carolina,
            QStringLiteral("Carolina Méndez"), QStringLiteral("Llego cinco minutos tarde, perdón."),
            withCarolina.reservationStartMs - 10 * minute);
    const DevChatMessage carolinaLast = message(withCarolina.id, QStringLiteral("a4000000-0000-4000-8000-000000000002"),
                                                lucia, luciaName, QStringLiteral("No hay problema, te espero."),
                                                withCarolina.reservationStartMs - 8 * minute);
    withCarolina.lastReadBy.insert(lucia, carolinaLast.id);
    withCarolina.lastReadBy.insert(carolina, carolinaLast.id);
    _conversations.append(withCarolina);
}

QList<DevChatConversation> DevChat::conversationsOf(const QString &userId) const
{
    QList<DevChatConversation> out;
    for (const DevChatConversation &c : _conversations) {
        // Patients without an account leave patientUserId empty; without the first test an empty
        // user id would match all of their conversations.
        if (!userId.isEmpty() && (c.professionalUserId == userId || c.patientUserId == userId))
            out.append(c);
    }
    return out;
}

std::optional<DevChatConversation> DevChat::conversation(const QString &id) const
{
    for (const DevChatConversation &c : _conversations) {
        // Ids are compared without regard to case, so one that a client sends in capitals still
        // finds its conversation.
        if (c.id.compare(id, Qt::CaseInsensitive) == 0)
            return c;
    }
    return std::nullopt;
}

std::optional<DevChatConversation> DevChat::byReservation(const QString &reservationId) const
{
    // Two passes, so a conversation now about this reservation wins over one that merely was about
    // it earlier, wherever they stand in the list.
    for (const DevChatConversation &c : _conversations) {
        if (c.reservationId == reservationId)
            return c;
    }
    for (const DevChatConversation &c : _conversations) {
        if (c.earlierReservationIds.contains(reservationId))
            return c;
    }
    return std::nullopt;
}

DevChatConversation DevChat::add(DevChatConversation conversation)
{
    if (conversation.id.isEmpty())
        conversation.id = DevStore::newId();
    _conversations.append(conversation);
    // The returned copy carries the generated id, which the caller's own object does not have.
    return conversation;
}

bool DevChat::update(const DevChatConversation &conversation)
{
    for (DevChatConversation &stored : _conversations) {
        if (stored.id == conversation.id) {
            // Replaces the whole record, read markers included. Pass a freshly fetched copy with
            // its changes, or markers set in between are overwritten by older ones.
            stored = conversation;
            return true;
        }
    }
    return false;
}

bool DevChat::isParticipant(const QString &conversationId, const QString &userId) const
{
    const std::optional<DevChatConversation> c = conversation(conversationId);
    // The empty id is refused here as in conversationsOf, so an anonymous caller does not pass for
    // a patient without an account.
    return c && !userId.isEmpty() && (c->professionalUserId == userId || c->patientUserId == userId);
}

QString DevChat::counterpartOf(const DevChatConversation &conversation, const QString &userId) const
{
    if (conversation.professionalUserId == userId)
        return conversation.patientUserId;
    if (conversation.patientUserId == userId)
        return conversation.professionalUserId;
    // A user outside the conversation gets an empty id rather than one of the two participants.
    return QString();
}

QList<DevChatMessage> DevChat::messagesOf(const QString &conversationId) const
{
    QList<DevChatMessage> out;
    for (const DevChatMessage &m : _messages) {
        if (m.conversationId.compare(conversationId, Qt::CaseInsensitive) == 0)
            out.append(m);
    }
    // The stable sort keeps messages of the same millisecond in the order they were added.
    std::stable_sort(out.begin(), out.end(),
                     [](const DevChatMessage &a, const DevChatMessage &b) { return a.creationMs < b.creationMs; });
    return out;
}

DevChatMessage DevChat::addMessage(DevChatMessage message)
{
    // An id set by the caller is kept, which lets seeded messages be found again by their fixed
    // ids.
    if (message.id.isEmpty())
        message.id = DevStore::newId();
    _messages.append(message);
    return message;
}

std::optional<DevChatMessage> DevChat::messageByClientId(const QString &conversationId, const QString &senderUserId,
                                                         const QString &clientMessageId) const
{
    // System messages carry an empty client id, so an empty search must not match anything.
    if (clientMessageId.isEmpty())
        return std::nullopt;
    // Recognises a message that a client sends again: the same client id counts as the same
    // message only within one conversation and from one sender.
    for (const DevChatMessage &m : _messages) {
        if (m.conversationId == conversationId && m.senderUserId == senderUserId
            && m.clientMessageId.compare(clientMessageId, Qt::CaseInsensitive) == 0)
            return m;
    }
    return std::nullopt;
}

void DevChat::markRead(const QString &conversationId, const QString &userId, const QString &messageId)
{
    for (DevChatConversation &c : _conversations) {
        // The marker is replaced by whatever id is given, without comparing times, so an older id
        // makes later messages unread again.
        if (c.id == conversationId)
            c.lastReadBy.insert(userId, messageId);
    }
}

int DevChat::unreadFor(const DevChatConversation &conversation, const QString &userId) const
{
    const QList<DevChatMessage> messages = messagesOf(conversation.id);
    const QString lastRead = conversation.lastReadBy.value(userId);
    // With no marker, or one that names no message of this conversation, the limit stays below all
    // real times and everything from the others is unread.
    qint64 readUntil = -1;
    for (const DevChatMessage &m : messages) {
        if (m.id == lastRead)
            readUntil = m.creationMs;
    }
    int unread = 0;
    for (const DevChatMessage &m : messages) {
        // System messages have an empty sender, so they count as unread for both sides. A message
        // of the same millisecond as the marker counts as read.
        if (m.senderUserId != userId && m.creationMs > readUntil)
            ++unread;
    }
    return unread;
}

bool DevChat::isReadOnly(const DevChatConversation &conversation, const DevStore &store, qint64 nowMs) const
{
    // The chat closes at the exact end of the session. The end comes from current, so a
    // reservation moved in the store reopens or closes it without an update here.
    return conversation.readOnly || nowMs >= current(conversation, store).reservationEndMs;
}

std::optional<DevChatConversation> DevChat::between(const QString &professionalUserId,
                                                    const QString &patientUserId) const
{
    // An empty id would otherwise pair the professional with the first patient who has no account.
    if (professionalUserId.isEmpty() || patientUserId.isEmpty())
        return std::nullopt;
    for (const DevChatConversation &c : _conversations)
        if (c.professionalUserId == professionalUserId && c.patientUserId == patientUserId)
            return c;
    return std::nullopt;
}

DevChatConversation DevChat::current(const DevChatConversation &conversation, const DevStore &store) const
{
    // Works on a copy: the caller sees the store's times while the saved conversation keeps its
    // own, which also serve when the reservation is gone from the store.
    DevChatConversation now = conversation;
    if (const std::optional<DevReservation> reservation = store.reservationById(conversation.reservationId)) {
        now.reservationStartMs = reservation->startUtcMs;
        now.reservationEndMs = reservation->endUtcMs();
    }
    return now;
}

// Points the conversation at the pair's earliest appointment that has not ended. It returns true
// only if the reservation changed; an unknown conversation, no candidate or the same reservation
// leaves it alone.
bool DevChat::followNextAppointment(const QString &conversationId, const DevStore &store, qint64 nowMs,
                                    const QString &fallbackReservationId)
{
    std::optional<DevChatConversation> c = conversation(conversationId);
    if (!c)
        return false;
    std::optional<DevReservation> next;
    for (const DevReservation &appointment : store.appointmentsOf(c->patientUserId)) {
        const std::optional<DevProfessional> professional = store.professionalById(appointment.professionalId);
        // Appointments with other professionals, those in status 3 or 5 and those already over are
        // passed by. Since the end is what is tested, a session in progress still qualifies.
        if (!professional || professional->userId != c->professionalUserId || appointment.status == 3
            || appointment.status == 5 || appointment.endUtcMs() <= nowMs)
            continue;
        if (!next || appointment.startUtcMs < next->startUtcMs)
            next = appointment;
    }
    // The fallback is taken as it is, without the checks on pair, status or end that the loop
    // applies.
    if (!next && !fallbackReservationId.isEmpty())
        next = store.reservationById(fallbackReservationId);
    if (!next || next->id == c->reservationId)
        return false;
    // The old id has to be recorded before it is overwritten, so that byReservation still finds
    // this conversation from an earlier appointment.
    if (!c->reservationId.isEmpty() && !c->earlierReservationIds.contains(c->reservationId))
        c->earlierReservationIds.append(c->reservationId);
    c->reservationId = next->id;
    c->reservationStartMs = next->startUtcMs;
    c->reservationEndMs = next->endUtcMs();
    return update(*c);
}

// Describes the conversation from the viewer's side: counterpart, unread count and presence all
// depend on viewerUserId. Times come from the current copy, so a reservation moved in the store
// shows its new hour.
DevChat::Json DevChat::conversationJson(const DevChatConversation &conversation, const QString &viewerUserId,
                                        const DevStore &store, qint64 nowMs) const
{
    const QString counterpart = counterpartOf(conversation, viewerUserId);
    const DevChatConversation now = current(conversation, store);
    QString counterpartName = nameOf(counterpart, store);
    // A patient booked by hand may have no account yet: the therapist still
    // sees the name the reservation was made under.
    if (counterpartName.isEmpty() && conversation.professionalUserId == viewerUserId)
        if (const std::optional<DevReservation> reservation = store.reservationById(conversation.reservationId))
            counterpartName = reservation->clientName;
    const QList<DevChatMessage> messages = messagesOf(conversation.id);

    Json json = Json::object();
    json["id"] = conversation.id.toStdString();
    json["reservationId"] = conversation.reservationId.toStdString();
    json["counterpartUserId"] = counterpart.toStdString();
    json["counterpartName"] = counterpartName.toStdString();
    json["counterpartAvatarUrl"] = nullptr;
    // A default JSON value is null, so a conversation without messages sends null for both the
    // preview and its time. The last element is the newest because messagesOf sorts.
    json["lastMessagePreview"] = messages.isEmpty() ? Json() : Json(messages.last().text.toStdString());
    json["lastMessageAt"] = messages.isEmpty() ? Json() : Json(isoOf(messages.last().creationMs).toStdString());
    json["unreadCount"] = unreadFor(conversation, viewerUserId);
    // Computed once so that isReadOnly and status cannot disagree.
    const bool readOnly = isReadOnly(conversation, store, nowMs);
    json["isReadOnly"] = readOnly;
    json["status"] = readOnly ? 1 : 0;
    json["reservationStart"] = isoOf(now.reservationStartMs).toStdString();
    json["reservationEnd"] = isoOf(now.reservationEndMs).toStdString();
    json["localName"] = conversation.localName.toStdString();
    json["serviceName"] = conversation.serviceName.toStdString();
    json["viewerIsProfessional"] = conversation.professionalUserId == viewerUserId;
    json["counterpartOnline"] = isOnline(counterpart);
    const std::optional<qint64> seen = lastSeenMs(counterpart);
    // Null until the counterpart has disconnected at least once.
    json["counterpartLastSeenAt"] = seen ? Json(isoOf(*seen).toStdString()) : Json();
    json["awaitingAttendanceConfirmation"] = conversation.awaitingConfirmation;
    return json;
}

DevChat::Json DevChat::messageJson(const DevChatMessage &message, const QString &viewerUserId) const
{
    bool seen = false;
    if (const std::optional<DevChatConversation> c = conversation(message.conversationId)) {
        // Only the viewer's own messages can be marked as seen; those from the other side always
        // report false.
        if (message.senderUserId == viewerUserId && !viewerUserId.isEmpty()) {
            const QString other = counterpartOf(*c, viewerUserId);
            const QString lastRead = c->lastReadBy.value(other);
            for (const DevChatMessage &m : messagesOf(c->id)) {
                // The marker names one message but covers the earlier ones: if the other person
                // last read a message from 10:05, one sent at 10:00 is seen and one sent at 10:06
                // is not.
                if (m.id == lastRead)
                    seen = message.creationMs <= m.creationMs;
            }
        }
    }
    Json json = Json::object();
    json["id"] = message.id.toStdString();
    json["conversationId"] = message.conversationId.toStdString();
    json["clientMessageId"] = message.clientMessageId.isEmpty() ? std::string("00000000-0000-0000-0000-000000000000")
                                                                : message.clientMessageId.toStdString();
    // System messages have no sender and send null here, while senderName still carries a name to
    // show.
    json["senderUserId"] = message.senderUserId.isEmpty() ? Json() : Json(message.senderUserId.toStdString());
    json["senderName"] = message.senderName.toStdString();
    json["text"] = message.text.toStdString();
    json["creationTime"] = isoOf(message.creationMs).toStdString();
    json["type"] = message.system ? 1 : 0;
    json["seen"] = seen;
    return json;
}

QString DevChat::nameOf(const QString &userId, const DevStore &store) const
{
    if (const std::optional<DevUser> user = store.userById(userId))
        return fullName(*user);
    // An unknown id gives an empty name, which conversationJson relies on to try the reservation's
    // client name.
    return _names.value(userId);
}

void DevChat::setOnline(const QString &userId, bool online, qint64 nowMs)
{
    // Counts open connections, not a yes or no: with two open, closing one leaves the user online.
    // The floor of zero stops a surplus disconnect from cancelling out the next connect.
    const int count = std::max(0, _online.value(userId, 0) + (online ? 1 : -1));
    _online.insert(userId, count);
    // The time is stamped only when the last connection closes.
    if (!online && count == 0)
        _lastSeen.insert(userId, nowMs);
}

std::optional<qint64> DevChat::lastSeenMs(const QString &userId) const
{
    const auto found = _lastSeen.constFind(userId);
    if (found == _lastSeen.constEnd())
        return std::nullopt;
    // The value is kept after the user connects again, so read it together with the online state.
    return *found;
}

namespace {

// Must stay equal to the id that seed gives Martín's conversation; the methods below do nothing
// useful if the two drift apart.
const QString martinsConversation = QStringLiteral("d3c2a1b0-7e6f-4a5b-9c8d-1e2f3a4b0001");

QString weekdayOf(qint64 ms)
{
    // Monday comes first, matching Qt's weekday numbers less one. The accented names are UTF-8
    // bytes and need fromUtf8 to be read properly.
    static const char *const names[] = {"lunes", "martes", "miércoles", "jueves", "viernes", "sábado", "domingo"};
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone("America/Montevideo"));
    return QString::fromUtf8(names[at.date().dayOfWeek() - 1]);
}

QString clockOf(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone("America/Montevideo")).toString(QStringLiteral("HH:mm"));
}

} // namespace

void DevChat::followPatientsNextAppointment(const DevStore &store, qint64 nowMs)
{
    // His next appointment that has not ended, as every conversation follows
    // its pair's: in the hour after a session the portal still shows that
    // session as the next, but a conversation kept on it would be read-only
    // while later sessions are booked, and neither of them could write.
    followNextAppointment(martinsConversation, store, nowMs);
    // Fetched again after the move, since followNextAppointment changes the stored record. Its
    // result is not needed: the texts are rewritten even when the reservation stayed the same.
    const std::optional<DevChatConversation> withMartin = conversation(martinsConversation);
    if (!withMartin)
        return;
    // Without a stored reservation there is no day or hour to name, so the seeded texts are left
    // as they are.
    const std::optional<DevReservation> next = store.reservationById(withMartin->reservationId);
    if (!next)
        return;
    const QString day = weekdayOf(next->startUtcMs);
    const QString time = clockOf(next->startUtcMs);
    // Replacements keyed by seeded message id. The seeded lines speak of a Thursday at 14:00 and
    // of moving to the afternoon, which would contradict an appointment on another day or hour.
    const QHash<QString, QString> texts = {
        {QStringLiteral("a1000000-0000-4000-8000-000000000001"),
         QStringLiteral("Turno solicitado para el %1 a las %2.").arg(day, time)},
        {QStringLiteral("a1000000-0000-4000-8000-000000000004"),
         QStringLiteral("¿Seguimos con el mismo horario? Esta semana entro a trabajar más tarde.")},
        {QStringLiteral("a1000000-0000-4000-8000-000000000005"),
         QStringLiteral("Sí, te espero el %1 a las %2. ¿Te sirve?").arg(day, time)},
        {QStringLiteral("a1000000-0000-4000-8000-000000000008"), QStringLiteral("Dale, nos vemos el %1.").arg(day)},
    };
    // Edits the stored messages in place; their times and ids stay, so order, read markers and
    // unread counts are unaffected.
    for (DevChatMessage &message : _messages)
        if (message.conversationId == martinsConversation && texts.contains(message.id))
            message.text = texts.value(message.id);
}

// Saves the store's times into the conversations themselves, where current only lends them to a
// copy. Each conversation stays on its reservation, and one whose reservation is not in the store
// keeps its times.
void DevChat::followPractice(const DevStore &store)
{
    for (DevChatConversation &conversation : _conversations) {
        const std::optional<DevReservation> stored = store.reservationById(conversation.reservationId);
        if (!stored)
            continue;
        conversation.reservationStartMs = stored->startUtcMs;
        conversation.reservationEndMs = stored->endUtcMs();
    }
}

// Adds one message from Lucía after Martín's read marker. Call it once per seed, because the fixed
// id is not checked for duplicates.
void DevChat::seedUnreadForPatient(qint64 nowMs)
{
    const QString conversationId = martinsConversation;
    const std::optional<DevChatConversation> withMartin = conversation(conversationId);
    if (!withMartin)
        return;
    DevChatMessage m;
    m.id = QStringLiteral("a1000000-0000-4000-8000-000000000009");
    m.conversationId = conversationId;
    m.clientMessageId = QStringLiteral("c1e00000-0000-4000-8000-000000000009");
    m.senderUserId = QString::fromLatin1(devdemo::therapistId);
    m.senderName = QStringLiteral("Lucía Fernández");
    // The weekday comes from the start saved in the conversation, so the conversation should
    // already have been moved to its next appointment.
    m.text = QStringLiteral("Martín, te dejé el formulario de seguimiento para antes del %1. ¡Gracias!")
                 .arg(weekdayOf(withMartin->reservationStartMs));
    // Twenty-five minutes ago is later than the seeded messages, the last of which is 2 hours 38
    // minutes old, so with the same nowMs this one comes last and counts as unread.
    m.creationMs = nowMs - 25 * 60'000;
    addMessage(m);
}
