/*
 * Checks the value objects that carry a screen's arguments: equality field by field, a hash that
 * agrees with it, a text form and shared defaults. The tests build small objects in place, compare
 * them directly or wrapped in a QVariant, and match toString() against literal text. Appointments
 * come from one helper with fixed times, so two of them differ by id alone. Nothing is kept
 * between tests, so they can run in any order.
 */
#include "routing/route_arguments.h"

#include <QSet>
#include <QTest>

using models::ModoSesion;
using models::ReservationDto;

namespace {
// The times are constants in UTC, 13:00 to 14:00, so two calls with the same id give equal
// appointments. The equality checks depend on this, because they build a new appointment on each
// side instead of sharing one.
ReservationDto reservation(const QString &id)
{
    ReservationDto::Fields fields;
    fields.id = id;
    fields.startDate = QDateTime(QDate(2025, 3, 10), QTime(13, 0), Qt::UTC);
    fields.endDate = fields.startDate.addSecs(3600);
    return ReservationDto(fields);
}
} // namespace

class TestRouteArguments : public QObject
{
    Q_OBJECT

private slots:
    void equalFieldsMakeEqualObjectsThatHashAlike()
    {
        const PatientDetailViewArguments a({.pacienteId = "p1", .seccionInicial = 2});
        const PatientDetailViewArguments b({.pacienteId = "p1", .seccionInicial = 2});
        const PatientDetailViewArguments otherSection({.pacienteId = "p1", .seccionInicial = 1});
        const PatientDetailViewArguments otherPatient({.pacienteId = "p2", .seccionInicial = 2});
        QVERIFY(a == b);
        QCOMPARE(a.hash(), b.hash());
        QVERIFY(!(a == otherSection));
        QVERIFY(!(a == otherPatient));
        // Equal hashes for unequal objects are allowed in general; this holds here because only
        // the section's share of the hash changes, from 2 to 1.
        QVERIFY(a.hash() != otherSection.hash());
        QVERIFY(!(a == PatientDetailViewArguments::defaults()));

        const SessionRecordingViewArguments withReservation({.reservation = reservation("r1"), .pacienteId = "p1"});
        QVERIFY(withReservation == SessionRecordingViewArguments({.reservation = reservation("r1"), .pacienteId = "p1"}));
        QCOMPARE(withReservation.hash(),
                 SessionRecordingViewArguments({.reservation = reservation("r1"), .pacienteId = "p1"}).hash());
        QVERIFY(!(withReservation == SessionRecordingViewArguments({.reservation = reservation("r2"), .pacienteId = "p1"})));
        // The left side leaves modo at its default, microfono, so archivo is the single
        // difference.
        QVERIFY(!(withReservation
                  == SessionRecordingViewArguments(
                      {.reservation = reservation("r1"), .pacienteId = "p1", .modo = ModoSesion::archivo})));

        // The key counts like every other field.
        QVERIFY(!(LoginViewArguments(QStringLiteral("login")) == LoginViewArguments()));
        QVERIFY(NotaGeneralViewArguments("p1", "Ana", "") == NotaGeneralViewArguments("p1", "Ana", ""));
        QVERIFY(!(NotaGeneralViewArguments("p1", "Ana", "") == NotaGeneralViewArguments("p1", "Ana", "nota")));

        // Three objects go in and two stay: b equals a and hashes alike, so the set drops it.
        QSet<PatientDetailViewArguments> set{a, b, otherSection};
        QCOMPARE(set.size(), 2);
    }

    void objectsOfDifferentScreensOrNoObjectAreNeverEqual()
    {
        QVERIFY(LoginViewArguments() == LoginViewArguments());
        QCOMPARE(LoginViewArguments().hash(), LoginViewArguments::defaults().hash());
        // As they travel to the page builder: inside a QVariant.
        const QVariant login = QVariant::fromValue(LoginViewArguments());
        // Both variants hold separately built objects, so they match through the type's own
        // comparison and not through shared storage.
        QVERIFY(login == QVariant::fromValue(LoginViewArguments()));
        QVERIFY(login != QVariant::fromValue(TodayViewArguments()));
        QVERIFY(login != QVariant());
        // Both sides hold the same patient id, which leaves the type as the only thing that can
        // tell them apart.
        QVERIFY(QVariant::fromValue(PatientDetailViewArguments({.pacienteId = "p1"}))
                != QVariant::fromValue(AskAiViewArguments({.pacienteId = "p1"})));
    }

    // Qt Test runs the function of the same name without _data once for each row added here, so a
    // new screen needs only a new row.
    void textFormNamesEveryFieldInOrder_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Numbers are quoted like text, and a field without a value prints as the quoted word
        // null.
        QTest::newRow("patient detail") << PatientDetailViewArguments({.pacienteId = "p1", .seccionInicial = 2}).toString()
                                        << R"({"key": "null", "pacienteId": "p1", "seccionInicial": "2"})";
        QTest::newRow("key alone") << LoginViewArguments().toString() << R"({"key": "null"})";
        QTest::newRow("key given") << TodayViewArguments(QStringLiteral("hoy")).toString() << R"({"key": "hoy"})";
        // The two raw strings are joined into one by the compiler. The first must end with a comma
        // and a space, or the expected text loses its separator.
        QTest::newRow("recording defaults")
            << SessionRecordingViewArguments::defaults().toString()
            << R"({"key": "null", "reservation": "null", "pacienteId": "null", "pacienteNombre": "null", )"
               R"("modo": "ModoSesion.microfono", "wavPath": "null", "procesarInmediato": "false"})";
        QTest::newRow("editor") << PlantillaNotaEditorViewArguments({.estiloEstandar = 3}).toString()
                                << R"({"key": "null", "plantillaId": "null", "estiloEstandar": "3"})";
        QTest::newRow("chat thread") << ChatThreadViewArguments({.conversationId = "c9"}).toString()
                                     << R"({"key": "null", "reservationId": "null", "conversationId": "c9"})";
        // An empty note is a value, so it prints as empty quotes and not as null.
        QTest::newRow("general note") << NotaGeneralViewArguments("p1", "Ana", "").toString()
                                      << R"({"key": "null", "pacienteId": "p1", "nombrePaciente": "Ana", "notaInicial": ""})";
        QTest::newRow("intake preview") << IntakeWelcomeViewArguments({.preview = true}).toString()
                                        << R"({"key": "null", "preview": "true"})";
    }

    void textFormNamesEveryFieldInOrder()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(text, expected);
    }

    void anAppointmentPrintsWithItsOwnTextForm()
    {
        const ReservationDto r1 = reservation("r1");
        // The appointment's text is put between the quotes as it is, so quotes inside it are not
        // escaped.
        QCOMPARE(SessionPrepViewArguments({.reservation = r1}).toString(),
                 QStringLiteral(R"({"key": "null", "reservation": ")") + r1.toString() + QStringLiteral(R"("})"));
    }

    void theHashIsTheExclusiveOrOfTheFields()
    {
        using route_arguments::fieldHash;
        using route_arguments::kAbsentHash;
        const PatientDetailViewArguments detail({.pacienteId = "p1", .seccionInicial = 2});
        // The key was left out and adds kAbsentHash; the id and the section add their own hashes.
        // With exclusive or, order does not matter and two equal terms cancel out: two absent
        // fields together add zero.
        QCOMPARE(detail.hash(), kAbsentHash ^ fieldHash(QStringLiteral("p1")) ^ fieldHash(2));
        QCOMPARE(LoginViewArguments().hash(), kAbsentHash);
        // Stable across runs: the text hash is not seeded per process.
        QCOMPARE(fieldHash(QStringLiteral("p1")), fieldHash(QStringLiteral("p1")));
        QVERIFY(fieldHash(true) != fieldHash(false));
    }

    void defaultsHoldTheDeclaredDefaults()
    {
        QCOMPARE(IntakeWelcomeViewArguments::defaults().preview(), false);
        QCOMPARE(PatientDetailViewArguments::defaults().seccionInicial(), 0);
        // These checks look for a missing value, which is different from an empty text or a zero
        // such as the section above.
        QVERIFY(!PatientDetailViewArguments::defaults().pacienteId());
        QVERIFY(!PlantillaNotaEditorViewArguments::defaults().estiloEstandar());
        QVERIFY(!BookingRequestViewArguments::defaults().reservation());
        QVERIFY(SessionRecordingViewArguments::defaults().modo() == ModoSesion::microfono);
        QVERIFY(!StartupViewArguments::defaults().key());
        // Comparing addresses shows that defaults() hands out one shared object instead of
        // building a new one for each call.
        QVERIFY(&TodayViewArguments::defaults() == &TodayViewArguments::defaults());
    }
};

// Needs no display, since it starts a QCoreApplication. The moc include has to follow the class
// because Q_OBJECT is used in a source file, not in a header.
QTEST_GUILESS_MAIN(TestRouteArguments)
#include "test_route_arguments.moc"
