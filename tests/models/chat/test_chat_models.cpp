/*
 * Checks how chat messages and conversations are read from JSON, and what labels and state a
 * conversation gives at a known moment. The readers are lenient: the odd values tried here fall
 * back to a default or are converted, and none makes the read fail. The labels depend on the
 * global ClinicTime, so init gives it a device zone, a clinic zone and a fake clock before a test
 * runs, and cleanup resets it afterwards. Wall times become instants through the clinic zone in
 * force at that moment, so the zone has to be set before a reservation is built.
 */
#include "core/json.h"
#include "fakes/fake_device_zone.h"
#include "fakes/fake_scheduler.h"
#include "models/chat/chat_conversation.h"
#include "models/chat/chat_msg.h"
#include "services/chat/chat_api_service.h"
#include "time/clinic_time.h"

#include <QTest>

#include <memory>

// Lets the type be used in test data columns, which hold their values as meta types. The macro has
// to stand outside any namespace.
Q_DECLARE_METATYPE(core::CivilDateTime)

using core::CivilDateTime;
using core::Instant;
using models::ChatConversation;
using models::ChatMsg;

namespace {

// For literals known to parse: the optional is dereferenced without a check.
core::Json json(const char *text)
{
    return *core::parseJson(QByteArray(text));
}

// A wall time that belongs to no zone yet. It becomes an instant in wallInstant or setClinicNow.
CivilDateTime civil(int y, int m, int d, int h = 0, int min = 0)
{
    return CivilDateTime(QDate(y, m, d), h, min);
}

ChatConversation readConversation(const char *text)
{
    // The value stays in a local so that it lives as long as the reader made from it.
    const core::Json value = json(text);
    return conversationFromJson(core::JsonReader(value));
}

ChatMsg readMessage(const char *text)
{
    const core::Json value = json(text);
    return messageFromJson(core::JsonReader(value));
}

} // namespace

class TestChatModels : public QObject
{
    Q_OBJECT

private:
    // Owned here, while ClinicTime is handed a plain pointer, so it has to live for as long as
    // ClinicTime may ask it for the time.
    std::unique_ptr<FakeScheduler> _clock;
    // Kolkata is eight and a half hours ahead of Montevideo, so a label made in the device's zone
    // instead of the clinic's would show another hour and often another day.
    FakeDeviceZone _deviceZone{"Asia/Kolkata"};

    // The clinic's wall clock at `clinicNow` in `zone`.
    void setClinicNow(const QString &zone, const CivilDateTime &clinicNow)
    {
        // The zone goes first because instantFromWall reads the wall time in it. 10:00 on 12 March
        // is 13:00 UTC in Montevideo but 09:00 UTC in Madrid, so the other order would start the
        // clock at the wrong instant.
        ClinicTime::setTimeZoneId(zone);
        _clock = std::make_unique<FakeScheduler>(ClinicTime::instantFromWall(clinicNow).micros());
        ClinicTime::setClock(_clock.get());
    }

    Instant wallInstant(const CivilDateTime &clinicWall) { return ClinicTime::instantFromWall(clinicWall); }

    ChatConversation withReservation(const CivilDateTime &start, const CivilDateTime &end, bool professional = true)
    {
        ChatConversation::Fields f;
        f.id = QStringLiteral("c1");
        f.counterpartName = QStringLiteral("Ana Gómez");
        f.reservationStart = wallInstant(start);
        f.reservationEnd = wallInstant(end);
        f.viewerIsProfessional = professional;
        return ChatConversation(f);
    }

private slots:
    void init()
    {
        // Clears what an earlier test left before the zones and the clock are set. Qt Test calls
        // init and cleanup around each data row as well, so rows don't share a clock.
        ClinicTime::resetForTests();
        ClinicTime::setDeviceZone(&_deviceZone);
        // Wednesday 12 March 2025, 10:00 in Montevideo.
        setClinicNow(QStringLiteral("America/Montevideo"), civil(2025, 3, 12, 10));
    }

    void cleanup() { ClinicTime::resetForTests(); }

    void messagesReadLeniently_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("serverId");
        QTest::addColumn<QString>("clientMessageId");
        QTest::addColumn<bool>("isSystem");
        QTest::addColumn<QString>("sender"); // "<none>" for none
        QTest::addColumn<bool>("seen");
        QTest::newRow("all-zero client id counts as none")
            << QByteArray(R"({"id":"s1","clientMessageId":"00000000-0000-0000-0000-000000000000","senderUserId":"u1","text":"Hola","creationTime":"2025-03-12T12:00:00Z"})")
            << "s1" << "s1" << "" << false << "u1" << false;
        // With a client id present, id() gives that one and the server's id stays apart in
        // serverId(). Without one, both give the server's id.
        QTest::newRow("client id is the local identity")
            << QByteArray(R"({"id":"s2","clientMessageId":"c2","senderUserId":"u1","seen":true})")
            << "c2" << "s2" << "c2" << false << "u1" << true;
        // The number 1 and the exact text "System" mark a system message, and the comparison minds
        // upper and lower case. These items carry no sender, so none is expected.
        QTest::newRow("type 1 is a system message") << QByteArray(R"({"id":"s3","type":1})") << "s3" << "s3" << ""
                                                   << true << "<none>" << false;
        QTest::newRow("type System is a system message") << QByteArray(R"({"id":"s4","type":"System"})") << "s4"
                                                        << "s4" << "" << true << "<none>" << false;
        QTest::newRow("type system in lower case is not") << QByteArray(R"({"id":"s5","type":"system"})") << "s5"
                                                         << "s5" << "" << false << "<none>" << false;
        // Numbers are taken as text for ids, but a text is not taken as a boolean: "true" leaves
        // seen at false and the message still reads.
        QTest::newRow("numeric sender and id become digits")
            << QByteArray(R"({"id":42,"senderUserId":1234,"seen":"true"})") << "42" << "42" << "" << false << "1234"
            << false;
        QTest::newRow("blank sender is none") << QByteArray(R"({"id":"s6","senderUserId":"   "})") << "s6" << "s6"
                                             << "" << false << "<none>" << false;
    }

    void messagesReadLeniently()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, id);
        QFETCH(QString, serverId);
        QFETCH(QString, clientMessageId);
        QFETCH(bool, isSystem);
        QFETCH(QString, sender);
        QFETCH(bool, seen);
        const core::Json value = *core::parseJson(body);
        const ChatMsg message = messageFromJson(core::JsonReader(value));
        QCOMPARE(message.id(), id);
        QCOMPARE(message.serverId(), serverId);
        QCOMPARE(message.clientMessageId(), clientMessageId);
        QCOMPARE(message.isSystem(), isSystem);
        // The mark keeps a missing sender apart from one that is present but empty.
        QCOMPARE(message.senderUserId().value_or(QStringLiteral("<none>")), sender);
        QCOMPARE(message.seen(), seen);
        QVERIFY(!message.sending() && !message.failed());
    }

    void aMessageWithoutTimeIsStampedNow()
    {
        // The comparison can be exact because the fake clock stands still between the read and the
        // check.
        const ChatMsg message = readMessage(R"({"id":"s1","creationTime":""})");
        QCOMPARE(message.creationTime(), ClinicTime::nowUtc());
        // A time without a zone is taken as UTC, not as clinic time, which would make it 15:00
        // UTC.
        const ChatMsg zoneless = readMessage(R"({"id":"s1","creationTime":"2025-03-12T12:00:00"})");
        QCOMPARE(zoneless.creationTime(), Instant::fromQDateTime(QDateTime(QDate(2025, 3, 12), QTime(12, 0), Qt::UTC)));
    }

    void senderNameKeepsTextAsItIs()
    {
        // Spaces stay, unlike in the sender's id, where a blank text counts as none. An empty name
        // is still a name; a missing key gives none.
        QCOMPARE(readMessage(R"({"senderName":"  Lucía "})").senderName(), std::optional<QString>(QStringLiteral("  Lucía ")));
        QCOMPARE(readMessage(R"({"senderName":""})").senderName(), std::optional<QString>(QString()));
        QVERIFY(!readMessage(R"({})").senderName());
        QCOMPARE(readMessage(R"({"senderName":7})").senderName(), std::optional<QString>(QStringLiteral("7")));
    }

    void conversationsRead_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<int>("unread");
        QTest::newRow("status 1") << QByteArray(R"({"id":"c","status":1})") << true << 0;
        QTest::newRow("status ReadOnly") << QByteArray(R"({"id":"c","status":"ReadOnly"})") << true << 0;
        QTest::newRow("status readonly") << QByteArray(R"({"id":"c","status":"readonly"})") << false << 0;
        // A real count is cut down to its whole part, 3.9 to 3.
        QTest::newRow("flag") << QByteArray(R"({"id":"c","isReadOnly":true,"unreadCount":3.9})") << true << 3;
        // Texts are not converted: "true" does not set the flag and "4" leaves the count at 0,
        // both without an error.
        QTest::newRow("flag as text") << QByteArray(R"({"id":"c","isReadOnly":"true","unreadCount":"4"})") << false << 0;
    }

    void conversationsRead()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, readOnly);
        QFETCH(int, unread);
        const core::Json value = *core::parseJson(body);
        const ChatConversation conversation = conversationFromJson(core::JsonReader(value));
        QCOMPARE(conversation.isReadOnly(), readOnly);
        QCOMPARE(conversation.unreadCount(), unread);
    }

    void aConversationWithoutReservationTimesIsReadOnlyAfterwards()
    {
        // The missing times fall back to the moment of reading, so one microsecond later the
        // conversation is already read-only. The blank localName counts as none, and serviceName
        // loses its outer spaces.
        const ChatConversation conversation =
            readConversation(R"({"id":"c","counterpartName":"Ana","localName":"  ","serviceName":" Terapia "})");
        QCOMPARE(conversation.reservationStart(), ClinicTime::nowUtc());
        QVERIFY(conversation.readOnlyAt(ClinicTime::nowUtc().addMicros(1)));
        QVERIFY(!conversation.localName());
        QCOMPARE(*conversation.serviceName(), QStringLiteral("Terapia"));
    }

    void initials_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initials");
        // The initials come from the first two words, so the third gives nothing, and runs of
        // spaces don't count as empty words.
        QTest::newRow("extra spaces") << "  maría   josé  pérez " << "MJ";
        QTest::newRow("parenthesis first") << "(Ana) López" << "AL";
        QTest::newRow("empty") << "" << "?";
        QTest::newRow("digits") << "123 456" << "?";
        // A word without letters is passed over, and the search goes on to the next one.
        QTest::newRow("digits then a word") << "42 Ñandú" << "Ñ";
    }

    void initials()
    {
        QFETCH(QString, name);
        QFETCH(QString, initials);
        ChatConversation::Fields f;
        f.counterpartName = name;
        QCOMPARE(ChatConversation(f).initials(), initials);
    }

    void titlesFollowTheViewer()
    {
        ChatConversation::Fields f;
        f.counterpartName = QStringLiteral("Lucía Fernández");
        f.reservationStart = wallInstant(civil(2025, 3, 12, 14, 5));
        f.reservationEnd = wallInstant(civil(2025, 3, 12, 14, 55));
        // A viewer who isn't the professional sees the counterpart's name, followed by the place
        // once there is one. The professional sees the day and hour instead.
        QCOMPARE(ChatConversation(f).listTitle(), QStringLiteral("Lucía Fernández"));
        f.localName = QStringLiteral("Consultorio Pocitos");
        QCOMPARE(ChatConversation(f).listTitle(), QStringLiteral("Lucía Fernández - Consultorio Pocitos"));
        f.viewerIsProfessional = true;
        QCOMPARE(ChatConversation(f).listTitle(), QStringLiteral("Hoy · 14:05"));
        // The end stays on the 12th, so the labels below have to come from the start alone.
        f.reservationStart = wallInstant(civil(2025, 3, 13, 9, 0));
        QCOMPARE(ChatConversation(f).appointmentLabel(), QStringLiteral("Jueves 13 · 09:00"));
        QCOMPARE(ChatConversation(f).reservationMonthShort(), QStringLiteral("MAR"));
        QCOMPARE(ChatConversation(f).reservationDay(), 13);
        QCOMPARE(ChatConversation(f).reservationLongDate(), QStringLiteral("Jueves 13 de marzo"));
    }

    void timeLabelIsTheClockTodayAndTheDayBefore()
    {
        ChatConversation::Fields f;
        // With no last message there is no time to show, and the label is empty.
        QCOMPARE(ChatConversation(f).timeLabel(), QString());
        f.lastMessageAt = wallInstant(civil(2025, 3, 12, 8, 7));
        QCOMPARE(ChatConversation(f).timeLabel(), QStringLiteral("08:07"));
        // Only ten hours and ten minutes before now, but on an earlier calendar day, so the date
        // is shown and not the clock.
        f.lastMessageAt = wallInstant(civil(2025, 3, 11, 23, 50));
        QCOMPARE(ChatConversation(f).timeLabel(), QStringLiteral("11 mar"));
    }

    void readOnlyExactlyAtTheEnd()
    {
        // The end is exclusive: one microsecond before it the reservation is still in progress,
        // and at the end itself the conversation is read-only. No moment is both or neither around
        // that edge.
        const ChatConversation conversation = withReservation(civil(2025, 3, 12, 9), civil(2025, 3, 12, 10));
        const Instant end = conversation.reservationEnd();
        QVERIFY(conversation.readOnlyAt(end));
        QVERIFY(!conversation.readOnlyAt(end.addMicros(-1)));
        QVERIFY(conversation.inProgressAt(end.addMicros(-1)));
        QVERIFY(!conversation.inProgressAt(end));
        QCOMPARE(conversation.reservationTimeRange(), QStringLiteral("09:00 – 10:00"));
    }

    void relativeLabels_data()
    {
        // The rows hold wall times and not instants because Qt Test runs a data function before
        // init, when this test's zone isn't set yet.
        QTest::addColumn<CivilDateTime>("start");
        QTest::addColumn<QString>("label"); // "" for none
        // With the 50 minutes added below this ends at 10:20, so the clinic's 10:00 falls inside
        // it.
        QTest::newRow("in progress") << civil(2025, 3, 12, 9, 30) << "En curso";
        // A day already gone is not counted backwards; it gives the same label as today.
        QTest::newRow("ended yesterday") << civil(2025, 3, 11, 9) << "Hoy";
        QTest::newRow("later today") << civil(2025, 3, 12, 23, 59) << "Hoy";
        // Just over fourteen hours ahead, yet tomorrow, since the date decides.
        QTest::newRow("tomorrow just after midnight") << civil(2025, 3, 13, 0, 1) << "Mañana";
        // From the 12th to the 18th is six days, the last count with a label. The 19th is seven
        // days away and gives none.
        QTest::newRow("in six days") << civil(2025, 3, 18, 8) << "En 6 días";
        QTest::newRow("in a week") << civil(2025, 3, 19, 8) << "";
        QTest::newRow("in eight days") << civil(2025, 3, 20, 8) << "";
    }

    void relativeLabels()
    {
        QFETCH(CivilDateTime, start);
        QFETCH(QString, label);
        const ChatConversation conversation = withReservation(start, start.addSecs(50 * 60));
        const std::optional<QString> shown = conversation.reservationRelativeLabel(
            start == civil(2025, 3, 12, 9, 30) ? wallInstant(civil(2025, 3, 12, 10)) : ClinicTime::nowUtc());
        QCOMPARE(shown.value_or(QString()), label);
    }

    // Across the 23-hour day of 30 March 2025 in Madrid, calendar days count.
    void relativeLabelsCountCalendarDaysAcrossDaylightSaving_data()
    {
        QTest::addColumn<CivilDateTime>("now");
        QTest::addColumn<CivilDateTime>("start");
        QTest::addColumn<QString>("label");
        // Only 22 hours and 55 minutes pass, because the clock skips an hour that night, but the
        // date moves on by one.
        QTest::newRow("short day, tomorrow") << civil(2025, 3, 30, 0, 10) << civil(2025, 3, 31, 0, 5) << "Mañana";
        // Exactly 24 hours pass here, which counted in hours would be one day. The dates are two
        // apart.
        QTest::newRow("over the short day") << civil(2025, 3, 29, 23, 30) << civil(2025, 3, 31, 0, 30) << "En 2 días";
        // Forty minutes apart, on either side of midnight.
        QTest::newRow("long day in October") << civil(2025, 10, 26, 23, 30) << civil(2025, 10, 27, 0, 10) << "Mañana";
    }

    void relativeLabelsCountCalendarDaysAcrossDaylightSaving()
    {
        QFETCH(CivilDateTime, now);
        QFETCH(CivilDateTime, start);
        QFETCH(QString, label);
        // Replaces the zone and clock from init. It must come before withReservation, which turns
        // wall times into instants in the current zone.
        setClinicNow(QStringLiteral("Europe/Madrid"), now);
        const ChatConversation conversation = withReservation(start, start.addSecs(50 * 60));
        QCOMPARE(conversation.reservationRelativeLabel(ClinicTime::nowUtc()).value_or(QString()), label);
    }

    void copyWithKeepsWhatIsNotGiven()
    {
        ChatConversation::Fields f;
        f.id = QStringLiteral("c1");
        f.unreadCount = 4;
        f.counterpartLastSeenAt = Instant::fromMillis(1000);
        const ChatConversation original(f);
        // A field left unset in Changes keeps its old value, as unreadCount shows with its 4.
        // Clearing therefore needs a flag of its own, and the flag wins over the new time given
        // along with it.
        ChatConversation::Changes changes;
        changes.counterpartOnline = true;
        changes.counterpartLastSeenAt = Instant::fromMillis(2000);
        changes.clearLastSeen = true;
        const ChatConversation copy = original.copyWith(changes);
        QVERIFY(!copy.counterpartLastSeenAt());
        QVERIFY(copy.counterpartOnline());
        QCOMPARE(copy.unreadCount(), 4);
        QCOMPARE(copy.id(), QStringLiteral("c1"));
        // The original is untouched by the copy.
        QCOMPARE(*original.counterpartLastSeenAt(), Instant::fromMillis(1000));

        ChatMsg::Changes sent;
        sent.sending = false;
        sent.id = QStringLiteral("local");
        // Replacing the id leaves the server's id in place, so hasServerId stays true for a
        // message shown under a local id.
        const ChatMsg message = readMessage(R"({"id":"s1","text":"Hola"})").copyWith(sent);
        QCOMPARE(message.id(), QStringLiteral("local"));
        QCOMPARE(message.text(), QStringLiteral("Hola"));
        QVERIFY(message.hasServerId());
    }
};

// The test works without a GUI, since the models give plain texts and values.
QTEST_GUILESS_MAIN(TestChatModels)
#include "test_chat_models.moc"
