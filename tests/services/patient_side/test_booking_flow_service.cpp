/*
 * Checks the state that takes a patient from an opened link to a booking: what is read out of an
 * address, how appointments, answers and chat lines are held, which typed answers survive on disk,
 * and what a portal load fills in. The plain rules run on a BookingFlowService with nothing but a
 * fake clock. The draft and portal tests use SignedInApp, which joins a development server,
 * sign-in, storage and the flow. There a test signs in, sets a slug or form id if it needs one,
 * loads the portal and then reads the flow's public fields. Clearing the session state plays the
 * part of a program restart.
 */
#include "services/patient_side/booking_flow_service.h"

#include "services/agenda/booking_api_service.h"
#include "services/patient_side/intake_draft_store.h"
#include "support/run_sync.h"
#include "support/signed_in_app.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using testing_support::runSync;
using testing_support::SignedInApp;

namespace {
// A data row records the type of each value streamed into it, and that type must match the column.
// A bare std::nullopt is not a std::optional<QString>, so rows use this function instead.
std::optional<QString> none()
{
    return std::nullopt;
}

// The stand-in's patient whose intake is not sent, on Lucía's link, with the
// answers kept in `folder`.
void openPendingIntake(SignedInApp &backend, const QTemporaryDir &folder, const char *email)
{
    // The draft store is replaced before the sign-in and the load, so that they already work with
    // this folder. The callback holds backend by reference, so the store can be asked for its
    // storage just as long as that SignedInApp is alive.
    core::locator().replace<IntakeDraftStore>(new IntakeDraftStore(
        IntakeDraftStore::Options{folder.path(), [&backend]() -> SecureStore * { return &backend.storage; }}));
    backend.signIn(QString::fromLatin1(email));
    // Clearing also empties the slug, so the slug has to be set after it and before the load that
    // uses it.
    backend.flow().clearSessionState();
    backend.flow().slug = QString::fromLatin1(devdemo::professionalSlug);
    runSync(backend.flow().loadPatientPortal(&backend.booking()));
}

// Counts the draft files in the folder. Tests take 1 as the sign that a draft has been written and
// 0 as the sign that none is left.
int keptDrafts(const QTemporaryDir &folder)
{
    return int(QDir(folder.path()).entryList({QStringLiteral("*.draft")}, QDir::Files).size());
}

// Sets the question id and the text and leaves the remaining fields at their defaults. The same
// helper makes the typed answer and the expected one, so both compare equal after the way through
// the file.
models::RespuestaPreguntaDto answer(const QString &key, const QString &text)
{
    models::RespuestaPreguntaDto::Fields fields;
    fields.preguntaId = key;
    fields.texto = text;
    return models::RespuestaPreguntaDto(fields);
}
} // namespace

class TestBookingFlowService : public QObject
{
    Q_OBJECT

private slots:
    // The first group lists addresses that name a form or a therapist, in the query, in the path
    // or inside the fragment. The second lists addresses that must be left alone, mostly because a
    // word is reserved or the number of path segments does not fit.
    void whichAddressesCarryAnIntakeTarget_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("carries");
        // The links the product builds.
        QTest::newRow("intake link") << "https://app.halvora.com/?formId=F1" << true;
        QTest::newRow("intake link, old key") << "https://app.halvora.com/?formularioId=F1" << true;
        QTest::newRow("therapist page") << "https://app.halvora.com/lucia-fernandez" << true;
        // A leading "app" segment is skipped before the rest is read, and the row with APP below
        // shows that its case does not matter.
        QTest::newRow("therapist page under app") << "https://app.halvora.com/app/lucia-fernandez" << true;
        QTest::newRow("intake path") << "https://app.halvora.com/intake/F1" << true;
        QTest::newRow("intake path under app") << "https://app.halvora.com/APP/intake/F1" << true;
        QTest::newRow("query slug") << "https://app.halvora.com/?slug=mi-consultorio" << true;
        // The query here sits behind the #, where QUrl counts it as part of the fragment, so the
        // fragment has to be split and read separately.
        QTest::newRow("fragment query slug") << "https://app.halvora.com/#/?slug=mi-consultorio" << true;
        QTest::newRow("fragment query form") << "https://app.halvora.com/#/login?formId=F1" << true;
        QTest::newRow("fragment slug") << "https://app.halvora.com/#/mi-consultorio" << true;
        QTest::newRow("halvora address") << "halvora:?formId=F1" << true;
        // Nothing to capture.
        QTest::newRow("bare address") << "https://app.halvora.com/" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("empty form id") << "https://app.halvora.com/?formId=" << false;
        // A formId that is present decides, even when it is empty. The old key is not looked at,
        // so F1 is not found and the address carries nothing.
        QTest::newRow("empty form id wins over the old key") << "https://app.halvora.com/?formId=&formularioId=F1"
                                                             << false;
        // The word app names the application itself and not a therapist, whatever its case, so it
        // does not count as a slug.
        QTest::newRow("slug app") << "https://app.halvora.com/?slug=App" << false;
        QTest::newRow("empty slug") << "https://app.halvora.com/?slug=" << false;
        // Reserved page names are matched without regard to case. Otherwise Login would pass for a
        // therapist's page.
        QTest::newRow("reserved page") << "https://app.halvora.com/Login" << false;
        QTest::newRow("app alone") << "https://app.halvora.com/app/" << false;
        QTest::newRow("intake without form") << "https://app.halvora.com/intake" << false;
        // With a capital letter the first segment is not the intake path, and two segments are too
        // many for a slug, so neither reading applies.
        QTest::newRow("Intake is case-sensitive") << "https://app.halvora.com/Intake/F1" << false;
        QTest::newRow("patient invitation") << "https://app.halvora.com/p/lucia/1234" << false;
        QTest::newRow("screen in fragment") << "https://app.halvora.com/#/today-view" << false;
        QTest::newRow("reserved in fragment") << "https://app.halvora.com/#/agenda" << false;
        QTest::newRow("two fragment pieces") << "https://app.halvora.com/#/a/b" << false;
        // This path has three segments, home, ana and Halvora, and so it is no slug. A path with a
        // single segment does count as one, as the last row shows.
        QTest::newRow("a working folder") << QUrl::fromLocalFile("/home/ana/Halvora").toString() << false;
        // Why a working folder is never read as a launch address: a folder one
        // level down looks like a therapist's page.
        QTest::newRow("a folder one level down") << QUrl::fromLocalFile("/opt").toString() << true;
    }

    void whichAddressesCarryAnIntakeTarget()
    {
        QFETCH(QString, address);
        QFETCH(bool, carries);
        QCOMPARE(BookingFlowService::uriCarriesIntakeTarget(QUrl(address)), carries);
    }

    // Each row gives the form id and slug before the capture and after it. For the form id an
    // absent value and an empty one are different results, which is why its columns are optionals.
    void captureTakesWhatTheAddressNames_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<std::optional<QString>>("formIdBefore");
        QTest::addColumn<QString>("slugBefore");
        QTest::addColumn<std::optional<QString>>("formId");
        QTest::addColumn<QString>("slug");
        // Reads the literals as UTF-8 and gives the exact column type, as none() does for the
        // absent value.
        const auto some = [](const char *text) { return std::optional<QString>(QString::fromUtf8(text)); };
        QTest::newRow("form id") << "https://app.halvora.com/?formId=F1" << none() << "" << some("F1") << "";
        QTest::newRow("old key") << "https://app.halvora.com/?formularioId=F1" << none() << "" << some("F1") << "";
        QTest::newRow("fragment query slug") << "https://app.halvora.com/#/?slug=mi-consultorio" << none() << ""
                                             << none() << "mi-consultorio";
        // Reserved names ignore case, but the slug itself is stored as it was written.
        QTest::newRow("path slug keeps its case") << "https://app.halvora.com/Lucia-Fernandez" << none() << ""
                                                  << none() << "Lucia-Fernandez";
        QTest::newRow("path form id") << "https://app.halvora.com/app/intake/F9" << none() << "" << some("F9") << "";
        QTest::newRow("query form id wins over the path")
            << "https://app.halvora.com/intake/F9?formId=F1" << none() << "" << some("F1") << "";
        // The empty value from the query replaces F0 and also keeps F9 in the path from being
        // used. The result is an optional that holds an empty string, not an absent one.
        QTest::newRow("an empty query form id still wins")
            << "https://app.halvora.com/intake/F9?formId=" << some("F0") << "" << some("") << "";
        // The address does name a slug, so "old" is replaced, but since APP is not a therapist the
        // new value is empty. In the next row nothing is named and "old" stays.
        QTest::newRow("slug app is stored empty") << "https://app.halvora.com/?slug=APP" << none() << "old" << none()
                                                  << "";
        QTest::newRow("unnamed values stay") << "https://app.halvora.com/" << some("F0") << "old" << some("F0")
                                             << "old";
        QTest::newRow("slug and form id") << "https://app.halvora.com/?slug=lucia&formId=F1" << none() << ""
                                          << some("F1") << "lucia";
        // The values are decoded as form data: the plus becomes a space and %C3%B1 becomes ñ. QUrl
        // leaves a plus as it is, so this takes a step of its own.
        QTest::newRow("form-encoded values") << "https://app.halvora.com/?slug=mi+consultorio%C3%B1" << none() << ""
                                             << none() << "mi consultorioñ";
        QTest::newRow("fragment slug") << "https://app.halvora.com/#/lucia" << none() << "" << none() << "lucia";
    }

    void captureTakesWhatTheAddressNames()
    {
        QFETCH(QString, address);
        QFETCH(std::optional<QString>, formIdBefore);
        QFETCH(QString, slugBefore);
        QFETCH(std::optional<QString>, formId);
        QFETCH(QString, slug);
        FakeScheduler clock;
        BookingFlowService flow(clock);
        // The earlier values are put in place before the capture, so a row can show which of them
        // are overwritten and which remain.
        flow.formId = formIdBefore;
        flow.slug = slugBefore;
        runSync(flow.captureInitialUri(QUrl(address)));
        QCOMPARE(flow.formId, formId);
        QCOMPARE(flow.slug, slug);
    }

    // The chosen modality is the one value here that outlives a clear. The rest belongs to one
    // patient or one link and must not reach the next.
    void clearingForgetsEverythingButTheModality()
    {
        FakeScheduler clock;
        BookingFlowService flow(clock);
        QCOMPARE(flow.modality, QStringLiteral("Presencial"));
        QVERIFY(!flow.hasIntakeTarget());
        flow.formId = QStringLiteral("F1");
        flow.slug = QStringLiteral("lucia");
        flow.patientName = QStringLiteral("Ana");
        flow.patientEmail = QStringLiteral("ana@example.com");
        flow.hasCompletedIntake = true;
        flow.modality = QStringLiteral("Online");
        flow.bookingAnother = true;
        // Puts lines into the chat, so that the check for an empty chat after the clear means
        // something.
        flow.ensurePrototypeChatSeeded();
        QVERIFY(flow.hasIntakeTarget());

        flow.clearSessionState();
        QVERIFY(!flow.hasIntakeTarget());
        QVERIFY(!flow.formId && flow.slug.isEmpty() && flow.patientName.isEmpty() && !flow.patientEmail);
        QVERIFY(!flow.hasCompletedIntake && !flow.bookingAnother && flow.chatMessages.isEmpty());
        QCOMPARE(flow.modality, QStringLiteral("Online"));

        // An empty form id is no target.
        flow.formId = QString();
        // The optional holds a value at this point, so a check for its mere presence would wrongly
        // report a target. The content has to be looked at as well.
        QVERIFY(!flow.hasIntakeTarget());
    }

    // Rows write an appointment as "id@hour". A held id is taken out and put back where its new
    // start belongs, so a@9 replaced by a@16 moves from the front to between b@15 and c@17.
    void upsertKeepsOneAppointmentPerIdSortedByStart_data()
    {
        QTest::addColumn<QStringList>("held");   // "id@hour" of the held appointments, in order
        QTest::addColumn<QString>("incoming");  // "id@hour"
        QTest::addColumn<QStringList>("after");
        QTest::newRow("a new id is added and sorted in")
            << QStringList{"a@9", "b@15"} << "c@11" << QStringList{"a@9", "c@11", "b@15"};
        QTest::newRow("a held id is replaced where the start puts it")
            << QStringList{"a@9", "b@15", "c@17"} << "a@16" << QStringList{"b@15", "a@16", "c@17"};
        QTest::newRow("replaced in place") << QStringList{"a@9", "b@15"} << "b@15" << QStringList{"a@9", "b@15"};
        QTest::newRow("into an empty list") << QStringList{} << "a@10" << QStringList{"a@10"};
        // The server may answer without an id: such an appointment matches
        // nothing, not even another one without an id.
        QTest::newRow("no id never replaces another without one")
            << QStringList{"@9", "b@15"} << "@11" << QStringList{"@9", "@11", "b@15"};
    }

    void upsertKeepsOneAppointmentPerIdSortedByStart()
    {
        QFETCH(QStringList, held);
        QFETCH(QString, incoming);
        QFETCH(QStringList, after);
        // Splits the code at the @, so "@9" gives an empty id and the hour 9. All appointments
        // share one fixed day in UTC, which leaves the hour alone to decide the order.
        const auto make = [](const QString &code) {
            const QStringList parts = code.split(QLatin1Char('@'));
            models::ReservationDto::Fields fields;
            fields.id = parts[0];
            fields.startDate = QDateTime(QDate(2026, 3, 2), QTime(parts[1].toInt(), 0), Qt::UTC);
            fields.endDate = fields.startDate.addSecs(50 * 60);
            return models::ReservationDto(fields);
        };
        // Turns the list back into the codes of the rows, in list order, so one comparison covers
        // both the ids and the sorting.
        const auto codes = [](const QList<models::ReservationDto> &list) {
            QStringList out;
            for (const auto &r : list)
                out << r.id() + QLatin1Char('@') + QString::number(r.startDate().time().hour());
            return out;
        };
        FakeScheduler clock;
        BookingFlowService flow(clock);
        for (const QString &code : held)
            flow.reservations.append(make(code));
        flow.upsertPatientReservation(make(incoming));
        QCOMPARE(codes(flow.reservations), after);
        // The appointment just put in becomes the current one, even when later ones follow it, as
        // c@11 before b@15.
        QCOMPARE(flow.currentReservation, std::optional(make(incoming)));
    }

    // The display name goes before the plain name. The initials come from the first two words and
    // are put in upper case, so "lucía fernández ruiz" gives LF and a single word gives one
    // letter.
    void therapistNamesAndInitials_data()
    {
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("initials");
        QTest::newRow("three words") << "lucía fernández ruiz" << "" << "lucía" << "LF";
        QTest::newRow("name when no display name") << "" << "Tomás Acosta" << "Tomás" << "TA";
        QTest::newRow("one word") << "Lucía" << "" << "Lucía" << "L";
        QTest::newRow("extra spaces") << "  Ana   Gómez " << "" << "" << "AG";
        // With nobody known the text falls back to the word Terapeuta and its first letter.
        QTest::newRow("nothing") << "" << "" << "Terapeuta" << "T";
    }

    void therapistNamesAndInitials()
    {
        QFETCH(QString, displayName);
        QFETCH(QString, name);
        QFETCH(QString, first);
        QFETCH(QString, initials);
        FakeScheduler clock;
        BookingFlowService flow(clock);
        // When both names are empty the professional stays unset, so the last row tests a flow
        // without a therapist and not a therapist without a name.
        if (!displayName.isEmpty() || !name.isEmpty()) {
            models::ProfessionalDto::Fields fields;
            fields.name = name;
            // Leaves the display name absent when the row has none, so the fallback to the plain
            // name is tested with a missing value.
            if (!displayName.isEmpty())
                fields.displayName = displayName;
            flow.professional = models::ProfessionalDto(fields);
        }
        QCOMPARE(flow.therapistFirstName(), first);
        QCOMPARE(flow.therapistInitials(), initials);
    }

    void answersAndLocalChatLines()
    {
        FakeScheduler clock;
        BookingFlowService flow(clock);
        // Hides the helper of the same name inside this test and takes plain literals.
        const auto answer = [](const char *id, const char *text) {
            return models::RespuestaPreguntaDto({QString::fromUtf8(id), QString::fromUtf8(text), {}});
        };
        flow.answers.append({QStringLiteral("q2"), answer("q2", "dos")});
        flow.answers.append({QStringLiteral("q1"), answer("q1", "uno")});
        QList<models::RespuestaPreguntaDto> list = flow.answersList();
        QCOMPARE(list.size(), 2);
        // q2 was added first and comes first, so the answers keep the order in which they were
        // added and are not sorted by key.
        QCOMPARE(list[0].preguntaId(), QStringLiteral("q2"));
        list.clear();
        QCOMPARE(flow.answers.size(), 2); // a copy, not the map itself
        flow.clearAnswers();
        QVERIFY(flow.answersList().isEmpty());

        // Text that is blank after trimming adds no line to the chat.
        flow.sendChatMessage(QStringLiteral("   \t "));
        QVERIFY(flow.chatMessages.isEmpty());
        flow.sendChatMessage(QStringLiteral("  ¿Puedo pasar el turno al jueves? "));
        QCOMPARE(flow.chatMessages.size(), 1);
        QCOMPARE(flow.chatMessages[0].text(), QStringLiteral("¿Puedo pasar el turno al jueves?"));
        QVERIFY(flow.chatMessages[0].fromPatient() && !flow.chatMessages[0].isNotice());
        // The time of a line comes from the scheduler passed in, not from the system clock, so it
        // can be compared exactly.
        QCOMPARE(flow.chatMessages[0].sentAt(), QDateTime::fromMSecsSinceEpoch(clock.nowUtcMs()));
        // Seeding only fills an empty chat.
        flow.ensurePrototypeChatSeeded();
        QCOMPARE(flow.chatMessages.size(), 1);
    }

    // What the patient typed into the intake comes back in the next run of
    // the program: for the same account and the same form, and only when
    // nothing was typed in this run yet.
    void keptIntakeAnswersComeBackWhereTheyBelong_data()
    {
        // The text picks the branch taken further down. "same" matches none of them, so that row
        // just loads the portal again.
        QTest::addColumn<QString>("nextRun");
        QTest::addColumn<bool>("comesBack");
        QTest::newRow("same account, same form") << QStringLiteral("same") << true;
        QTest::newRow("the therapist replaced the form") << QStringLiteral("other form") << false;
        QTest::newRow("another account signed in") << QStringLiteral("other account") << false;
        QTest::newRow("typed again in this run") << QStringLiteral("typed") << false;
    }

    void keptIntakeAnswersComeBackWhereTheyBelong()
    {
        QFETCH(QString, nextRun);
        QFETCH(bool, comesBack);
        SignedInApp backend;
        QTemporaryDir folder;
        openPendingIntake(backend, folder, devdemo::pendingIntakePatientEmail);
        BookingFlowService &flow = backend.flow();
        QVERIFY(flow.form);
        // Takes a question id from the form that was really loaded, so the kept answer belongs to
        // that form.
        const QString key = flow.form->preguntas().first().id().value_or(QString());
        flow.patientName = QStringLiteral("Camila");
        flow.patientEmail = QStringLiteral("camila@correo.uy");
        flow.modality = QStringLiteral("Online");
        flow.answers = {{key, answer(key, QStringLiteral("Duermo poco."))}};
        flow.keepIntakeDraft();
        // keepIntakeDraft is not awaited, so the file may appear later. Waiting for it here makes
        // sure that the draft is on disk before the state is cleared.
        QVERIFY(testing_support::spinUntil([&] { return keptDrafts(folder) == 1; }));

        // The program closed; the next run starts from nothing.
        flow.clearSessionState();
        // The clear has emptied the slug, and the portal of this patient names no therapist by
        // itself, so the link is set again before the load to get a form. What then differs from
        // the first run is the account.
        if (nextRun == QStringLiteral("other account")) {
            backend.signIn(QString::fromLatin1(devdemo::unassignedPatientEmail));
            flow.slug = QString::fromLatin1(devdemo::professionalSlug);
        }
        runSync(flow.loadPatientPortal(&backend.booking()));
        QVERIFY(flow.form);
        // Changes the form's id and nothing else. The questions stay the same, so the id alone
        // must be enough to keep the old answers out.
        if (nextRun == QStringLiteral("other form")) {
            models::FormularioAdmision::Fields replaced = flow.form->fields();
            replaced.id = QStringLiteral("3c1f0e2d-0000-4000-8000-000000000001");
            flow.form = models::FormularioAdmision(replaced);
        }
        // A name typed in this run is newer than the draft of the last one, so the restore must
        // leave it in place.
        if (nextRun == QStringLiteral("typed")) {
            flow.patientName = QStringLiteral("Cami");
            flow.keepIntakeDraft();
        }
        // Taken after the load and the changes above, because the portal may have filled in a name
        // of its own. A refused restore has to leave exactly this value.
        const QString before = flow.patientName;
        const bool restored = runSync(flow.restoreIntakeDraft());
        QCOMPARE(restored, comesBack);
        if (comesBack) {
            QCOMPARE(flow.patientName, QStringLiteral("Camila"));
            QCOMPARE(flow.patientEmail, std::optional<QString>(QStringLiteral("camila@correo.uy")));
            QCOMPARE(flow.modality, QStringLiteral("Online"));
            // Compares the whole list, so a restored answer must carry the same question id and
            // text and must be the single one.
            QCOMPARE(flow.answersList(), QList<models::RespuestaPreguntaDto>{answer(key, QStringLiteral("Duermo poco."))});
            // Taken back once: a second look changes nothing typed since.
            flow.patientName = QStringLiteral("Camila Ibarra");
            QVERIFY(!runSync(flow.restoreIntakeDraft()));
            QCOMPARE(flow.patientName, QStringLiteral("Camila Ibarra"));
        } else {
            QCOMPARE(flow.patientName, before);
            QVERIFY(flow.answers.isEmpty() || nextRun == QStringLiteral("typed"));
        }
    }

    // Signing out leaves nothing of the account's answers on this computer;
    // an intake the server has as sent leaves nothing to keep either.
    void keptIntakeAnswersGoWithSignOutOrOnceSent_data()
    {
        // There are two ways to lose the draft, and both must end with an empty folder.
        QTest::addColumn<bool>("signOut");
        QTest::newRow("signed out") << true;
        QTest::newRow("the portal has it sent") << false;
    }

    void keptIntakeAnswersGoWithSignOutOrOnceSent()
    {
        QFETCH(bool, signOut);
        SignedInApp backend;
        QTemporaryDir folder;
        openPendingIntake(backend, folder, devdemo::pendingIntakePatientEmail);
        BookingFlowService &flow = backend.flow();
        flow.patientName = QStringLiteral("Camila");
        // No question has been answered yet. A typed name alone is enough for a draft to be
        // written.
        flow.keepIntakeDraft();
        QVERIFY(testing_support::spinUntil([&] { return keptDrafts(folder) == 1; }));
        if (signOut) {
            runSync(backend.auth().logout());
        } else {
            // Sent from another device: the portal now says so.
            std::optional<DevPatientCare> care = backend.server.store().careOf(*backend.auth().userId());
            QVERIFY(care);
            care->intakeCompleted = true;
            // careOf gave a copy, so the changed record has to be written back before the server
            // reports the intake as completed.
            backend.server.store().setCare(*care);
            runSync(flow.loadPatientPortal(&backend.booking()));
            QVERIFY(flow.hasCompletedIntake);
        }
        // There is no waiting here, unlike after keepIntakeDraft: the file must already be gone
        // when the logout or the portal load has finished.
        QCOMPARE(keptDrafts(folder), 0);
    }

    // The intake pages promise that the answers are kept only where they
    // are: signed in, on a computer with a keyring.
    void whetherTypedAnswersOutliveTheWindow_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("keyring");
        QTest::addColumn<bool>("outlives");
        QTest::addColumn<QString>("said");
        // The page passes in this promise and gets it back unchanged when it holds. In the other
        // two rows a sentence that fits the reason takes its place.
        const QString promise = QStringLiteral("Se guarda automáticamente");
        QTest::newRow("signed in, keyring") << true << true << true << promise;
        QTest::newRow("signed in, no keyring")
            << true << false << false
            << QStringLiteral("Esta computadora no puede guardar tus respuestas de forma segura: se conservan solo "
                              "mientras la ventana esté abierta.");
        // The keyring is there, but without an account there is nobody to keep the answers for.
        // The text therefore says nothing about the computer.
        QTest::newRow("nobody signed in")
            << false << true << false
            << QStringLiteral("Tus respuestas se conservan solo mientras la ventana esté abierta.");
    }

    void whetherTypedAnswersOutliveTheWindow()
    {
        QFETCH(bool, signedIn);
        QFETCH(bool, keyring);
        QFETCH(bool, outlives);
        QFETCH(QString, said);
        SignedInApp backend;
        QTemporaryDir folder;
        // A null storage pointer is how the store learns that the computer has no keyring. The
        // flag is captured by value and backend by reference, so the store must not be used after
        // this test's SignedInApp is gone.
        core::locator().replace<IntakeDraftStore>(new IntakeDraftStore(IntakeDraftStore::Options{
            folder.path(), [&backend, keyring]() -> SecureStore * { return keyring ? &backend.storage : nullptr; }}));
        if (signedIn)
            backend.signIn(QString::fromLatin1(devdemo::pendingIntakePatientEmail));
        BookingFlowService &flow = backend.flow();
        // Has to finish before the two calls below, which answer at once from what it has found
        // out.
        runSync(flow.learnIntakeDraftLifetime());
        QCOMPARE(flow.intakeDraftOutlivesTheWindow(), outlives);
        QCOMPARE(flow.intakeDraftKeepingText(QStringLiteral("Se guarda automáticamente")), said);
    }

    void thePortalOfAPatientWithATherapist()
    {
        SignedInApp backend;
        backend.signIn(devdemo::patientEmail);
        BookingApiService &booking = backend.booking();
        BookingFlowService &flow = backend.flow();
        // A name from before the load, there to show that the portal's own name replaces it.
        flow.patientName = QStringLiteral("Prefill");

        runSync(flow.loadPatientPortal(&booking));
        QVERIFY(flow.professional);
        QCOMPARE(flow.professional->id(), QString::fromLatin1(devdemo::professionalId));
        QCOMPARE(flow.slug, QString::fromLatin1(devdemo::professionalSlug));
        QVERIFY(flow.form);
        QCOMPARE(flow.patientName, QStringLiteral("Martín"));
        QCOMPARE(flow.patientSurname, QStringLiteral("Pereira"));
        QVERIFY(flow.hasCompletedIntake);
        // Martín's weekly sessions of the demo practice.
        QCOMPARE(flow.reservations.size(),
                 backend.server.store().appointmentsOf(QString::fromLatin1(devdemo::patientId)).size());
        // Two empty lists would also have equal sizes, so this makes sure that the comparison
        // above was made with real appointments.
        QVERIFY(flow.reservations.size() >= 4);
        // The load picks the last entry of the list as the current appointment.
        QCOMPARE(flow.currentReservation, std::optional(flow.reservations.last()));
        // The portal already named the therapist, so the second request, which looks up the link's
        // target, is not made.
        QVERIFY(backend.server.requestsTo("/api/app/public-booking/intake-context").isEmpty());
        // The portal request names no target when the flow holds none.
        QCOMPARE(backend.server.requestsTo("/api/app/public-booking/patient-portal").last().rawQuery, QByteArray());

        // The load fills the empty chat with two lines: a greeting with the patient's first name
        // and a notice with the therapist's.
        QCOMPARE(flow.chatMessages.size(), 2);
        QCOMPARE(flow.chatMessages[0].text(),
                 QStringLiteral("Hola Martín, gracias por completar el formulario. Cuando elijas un horario te confirmo por acá."));
        QCOMPARE(flow.chatMessages[1].text(), QStringLiteral("Este chat es para coordinar turnos con Lucía."));
        QVERIFY(!flow.chatMessages[0].isNotice() && flow.chatMessages[1].isNotice());
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(backend.time.nowUtcMs());
        // The two lines are dated 20 and 19 minutes before the present, so the greeting stands
        // first. The difference is exact because the time comes from the app's own clock.
        QCOMPARE(flow.chatMessages[0].sentAt().secsTo(now), 20 * 60);
        QCOMPARE(flow.chatMessages[1].sentAt().secsTo(now), 19 * 60);

        // A second load keeps the chat as it is.
        flow.chatMessages.removeLast();
        // One line was removed beforehand so that a second seeding would show: the chat would hold
        // two lines again instead of one.
        runSync(flow.loadPatientPortal(&booking));
        QCOMPARE(flow.chatMessages.size(), 1);
    }

    // Loads the portal twice for a patient without a therapist, first with no target and then with
    // a form id. What the second load learns can then come just from the link.
    void withoutATherapistTheIntakeLinkNamesOne()
    {
        SignedInApp backend;
        backend.signIn(devdemo::unassignedPatientEmail);
        BookingApiService &booking = backend.booking();
        BookingFlowService &flow = backend.flow();

        // No target: nothing more is asked.
        runSync(flow.loadPatientPortal(&booking));
        QVERIFY(!flow.professional);
        QVERIFY(backend.server.requestsTo("/api/app/public-booking/intake-context").isEmpty());
        QVERIFY(flow.chatMessages.isEmpty());

        flow.formId = QString::fromLatin1(devdemo::intakeFormId);
        runSync(flow.loadPatientPortal(&booking));
        QVERIFY(flow.professional);
        // The link held a form id alone. The slug is filled in from the therapist that the intake
        // context returned.
        QCOMPARE(flow.slug, QString::fromLatin1(devdemo::professionalSlug));
        QCOMPARE(flow.form->id(), QString::fromLatin1(devdemo::intakeFormId));
        QVERIFY(!flow.hasCompletedIntake);
        const auto requests = backend.server.requestsTo("/api/app/public-booking/intake-context");
        // One request over both loads, so the first one, without a target, did not ask.
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().rawQuery, "formId=" + QByteArray(devdemo::intakeFormId));
        // The chat is seeded once a therapist is known. After the first load it was still empty.
        QCOMPARE(flow.chatMessages.size(), 2);
    }

    // The intake context was answered and knows neither value, so both are removed. This differs
    // from a context that could not be read, after which the link is kept.
    void aTargetNobodyKnowsIsDropped()
    {
        SignedInApp backend;
        backend.signIn(devdemo::unassignedPatientEmail);
        BookingApiService &booking = backend.booking();
        BookingFlowService &flow = backend.flow();
        flow.formId = QStringLiteral("no-such-form");
        flow.slug = QStringLiteral("nadie");
        runSync(flow.loadPatientPortal(&booking));
        QVERIFY(!flow.professional);
        QVERIFY(!flow.formId);
        QCOMPARE(flow.slug, QString());
        // The portal request was sent while both values were still held. It names the slug before
        // the form id.
        QCOMPARE(backend.server.requestsTo("/api/app/public-booking/patient-portal").last().rawQuery,
                 QByteArray("slug=nadie&formId=no-such-form"));
    }

    void aFailedPortalFallsBackToTheLinkAndNeverFails()
    {
        SignedInApp backend;
        backend.signIn(devdemo::patientEmail);
        BookingApiService &booking = backend.booking();
        BookingFlowService &flow = backend.flow();
        // The server fails both (a refused session would end it instead, and
        // nothing more is asked for an account whose session ended).
        backend.server.faults().status("/api/app/public-booking/patient-portal", 500);
        // Each of these failures is used up by one request. That is why the second load at the end
        // succeeds without anything being reset.
        backend.server.faults().status("/api/app/public-booking/intake-context", 500);

        flow.slug = QStringLiteral("lucia-fernandez");
        // runSync would pass on an exception, so getting past this line already shows that the
        // load does not throw. It reports its failures through the flow instead.
        runSync(flow.loadPatientPortal(&booking));
        // Both the portal and the intake context were refused.
        QCOMPARE(backend.server.requestsTo("/api/app/public-booking/intake-context").size(), 1);
        QVERIFY(!flow.professional);
        // A context that could not be read says nothing of the link: it stays
        // for the next load, and the failures say why nothing is known.
        QCOMPARE(flow.slug, QStringLiteral("lucia-fernandez"));
        QVERIFY(flow.portalLoadFailure());
        QVERIFY(flow.intakeLinkLoadFailure());
        // When both requests have failed, the general failure is the portal's and not the link's.
        QCOMPARE(flow.patientLoadFailure(), flow.portalLoadFailure());

        // Once both answer, the link is read and nothing is left failed.
        runSync(flow.loadPatientPortal(&booking));
        QVERIFY(flow.professional);
        // A good load also clears the failures of the one before it.
        QVERIFY(!flow.patientLoadFailure());
    }

    // The portal is read, the link's context is not: the link stays, and the
    // failure is the link's.
    void aLinkWhoseContextCannotBeReadIsKept()
    {
        SignedInApp backend;
        backend.signIn(devdemo::unassignedPatientEmail);
        BookingFlowService &flow = backend.flow();
        // Fails the second request alone. The portal answers normally but has no therapist for
        // this patient, which is what makes the load go on to the link.
        backend.server.faults().status("/api/app/public-booking/intake-context", 500);
        flow.formId = QString::fromLatin1(devdemo::intakeFormId);
        runSync(flow.loadPatientPortal(&backend.booking()));
        QVERIFY(!flow.professional);
        QCOMPARE(flow.formId, std::optional<QString>(QString::fromLatin1(devdemo::intakeFormId)));
        QVERIFY(!flow.portalLoadFailure());
        QVERIFY(flow.intakeLinkLoadFailure());
        // The portal has no failure to report here, so the general one falls through to the
        // link's.
        QCOMPARE(flow.patientLoadFailure(), flow.intakeLinkLoadFailure());
    }
};

// Unlike the guiless variant, this main creates a GUI or widgets application when the matching Qt
// module is linked.
QTEST_MAIN(TestBookingFlowService)
#include "test_booking_flow_service.moc"
