/*
 * Runs a booking request view model against an in-process test server and a real window, checking
 * the texts it builds, the HTTP requests it sends and the route it ends on. A test builds the
 * shared rig, arms faults on the server, loads the view model and then drives it. Calls that run
 * to their end go through runSync, while those that stop at a dialog are begun with start so the
 * test can click before waiting for done. The clock, the window and the recorded requests belong
 * to the backend inside the rig, so the rig must outlive the view models made from it. Expected
 * dates and times are relative to a pinned clock, not the machine's.
 */
#include "ui/views/agenda/booking_request/booking_request_view_model.h"

#include "dev_reply.h"
#include "services/intake_forms/formularios_admision_service.h"
#include "support/agenda_backend.h"
#include "core/bool_notifier.h"
#include "routing/navigator_state_extension.h"
#include "time/clinic_time.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using testing_support::AgendaBackend;
using testing_support::runSync;
using testing_support::spinUntil;
using Json = nlohmann::ordered_json;
using models::ReservationDto;

namespace {

// The pinned clock is kept in microseconds and the tests work in milliseconds, hence the division.
// Both requestAt and the relativeAgo rows count from this value.
constexpr qint64 kNowMs = testing_support::agendaPinnedMicros / 1000;
const QString kTomas = QStringLiteral("7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3c4001");
const QString kCamila = QStringLiteral("7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3c4002");
const QString kJulieta = QStringLiteral("7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3c4003");
// A prefix that needs a reservation id after it for one request's answers, or "*" to match those
// of whichever request is read.
const QByteArray kAnswers = "/api/app/respuesta-formulario-admision/by-reservation/";

// Builds the path of an answer to one request, such as /api/app/staff/<id>/accept. Tests use the
// same bytes to arm a fault and to count what was sent.
QByteArray staffPath(const QString &id, const char *action)
{
    return QByteArray("/api/app/staff/") + id.toUtf8() + "/" + action;
}

// Looks through all descendants and skips hidden widgets of the same name, since a closed or
// covered one may still be in the tree. Returns nullptr when none is visible; root itself is not
// considered.
QWidget *visibleNamed(QWidget *root, const QString &name)
{
    for (QWidget *candidate : root->findChildren<QWidget *>(name))
        if (candidate->isVisible())
            return candidate;
    return nullptr;
}

// The open plain dialog's title and description, once one shows.
struct ShownDialog {
    // Stays null when no dialog showed in time. The methods below look up their children through
    // it, so it must be set before they are called.
    QWidget *widget = nullptr;
    QString title() const { return widget->findChild<QLabel *>(QStringLiteral("dialog-title"))->text(); }
    QString description() const { return widget->findChild<QLabel *>(QStringLiteral("dialog-description"))->text(); }
    void confirm() const { widget->findChild<QPushButton *>(QStringLiteral("dialog-main"))->click(); }
    void cancel() const { widget->findChild<QPushButton *>(QStringLiteral("dialog-secondary"))->click(); }
};

// The predicate assigns and tests in one expression: each pass stores the widget found, and a
// non-null pointer ends the wait. On a timeout the returned dialog has a null widget.
ShownDialog waitForDialog(AgendaBackend &b)
{
    ShownDialog dialog;
    spinUntil([&] { return (dialog.widget = visibleNamed(b.window.get(), QStringLiteral("dialog-basic-content"))); });
    return dialog;
}

// Holds one backend per test, so faults, stored reservations and recorded requests do not carry
// over from one rig to the next.
struct Rig {
    explicit Rig(QSize size = QSize(420, 860)) : b(size)
    {
        // The locator is global and may still hold a service bound to an earlier rig's api. It is
        // replaced before the window shows, so whatever looks the service up from here on reaches
        // this rig's server.
        core::locator().replace<FormulariosAdmisionService>(new FormulariosAdmisionService(*b.api));
        b.show();
    }
    // Reads the pending list from the server, which itself adds to the recorded requests; a test
    // that counts those must take its count or clear them afterwards. An unknown id throws instead
    // of yielding an empty reservation that would mislead later checks.
    ReservationDto pending(const QString &id)
    {
        for (const ReservationDto &r : runSync(b.booking->getPendingRequests()))
            if (r.id() == id)
                return r;
        throw std::runtime_error("no such request");
    }
    AgendaBackend b;
};

// Makes a reservation that the server does not know. It starts two days after the pinned clock (2
// * 86,400,000 ms) and lasts 50 minutes.
ReservationDto requestAt(const QString &id, const QString &name, int status, double deposit)
{
    ReservationDto::Fields fields;
    fields.id = id;
    fields.ownerName = name;
    fields.status = models::ReservationStatus(status);
    fields.depositAmount = deposit;
    fields.startDate = QDateTime::fromMSecsSinceEpoch(kNowMs + 2 * 86'400'000LL, Qt::UTC);
    fields.endDate = fields.startDate.addSecs(50 * 60);
    return ReservationDto(fields);
}

// Every question gets the same tipo; what varies is whether an answer is required, which decides
// if a missing one still gets a row.
Json question(const char *id, const char *text, bool required)
{
    return Json{{"id", id}, {"pregunta", text}, {"tipo", 0}, {"obligatoria", required}};
}

// A missing text becomes JSON null, which is distinct from a blank string, and values defaults to
// an empty array. Multiple-choice answers pass nullopt and fill values instead.
Json answer(const char *id, std::optional<const char *> text, std::vector<std::string> values = {})
{
    Json one{{"preguntaId", id}, {"texto", text ? Json(*text) : Json(nullptr)}, {"valores", values}};
    return one;
}

} // namespace

// Qt Test calls each private slot as a test, and a slot ending in _data supplies the rows for the
// test of the same name. A new test must be a private slot to be run.
class TestBookingRequestViewModel : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init before each test and each data row, so the variable is set before a rig
    // builds its window.
    void init() { qputenv("HALVORA_NO_ANIMATIONS", "1"); }

    // Covers the three ways the list is filled: the whole pending list, a single given request,
    // and a single request later widened to the list around it.
    void listSingleAndAroundModes()
    {
        Rig rig;
        {
            BookingRequestViewModel vm;
            runSync(vm.load());
            // The list must hold at least the three seeded patients named at the top. The bound is
            // loose so that further seeded requests do not break the test.
            QVERIFY(vm.requests().size() >= 3);
            QCOMPARE(vm.index(), 0);
            QCOMPARE(vm.fullName(), vm.requests().first().ownerName().value_or(QStringLiteral("Paciente")));
            QVERIFY(!vm.isEmpty());
            QCOMPARE(vm.requestSummary(), QStringLiteral("Solicitud 1 de ") + QString::number(vm.requests().size()));
        }
        const ReservationDto camila = rig.pending(kCamila);
        {
            BookingRequestViewModel vm(camila);
            runSync(vm.load());
            QCOMPARE(vm.requests().size(), 1);
            QCOMPARE(vm.requestSummary(), QStringLiteral("Solicitud de turno pendiente"));
            QCOMPARE(vm.fullName(), QStringLiteral("Camila Núñez"));
            QCOMPARE(vm.firstName(), QStringLiteral("Camila"));
            QCOMPARE(vm.initials(), QStringLiteral("CN"));
            QCOMPARE(vm.modalityLine(), QStringLiteral("Presencial · 50 min"));
            runSync(vm.showAllPendingRequests());
            QVERIFY(vm.showAll());
            QVERIFY(vm.requests().size() >= 3);
            // Widening the list must keep the same request selected by id, wherever it lands in
            // the list. Keeping the old index 0 could put another patient under the user's finger.
            QCOMPARE(vm.requests().at(vm.index()).id(), kCamila);
            QCOMPARE(vm.currentReservation()->id(), kCamila);
            // Only once.
            const int reads = int(rig.b.server.requestsTo("/api/app/staff/pending-requests").size());
            runSync(vm.showAllPendingRequests());
            QCOMPARE(int(rig.b.server.requestsTo("/api/app/staff/pending-requests").size()), reads);
        }
        {
            // A reservation no longer pending goes first, before the pending list.
            const ReservationDto gone = requestAt(QStringLiteral("ya-no"), QStringLiteral("Otro Paciente"), 1, 0);
            BookingRequestViewModel vm(gone);
            runSync(vm.load());
            runSync(vm.showAllPendingRequests());
            QCOMPARE(vm.index(), 0);
            QCOMPARE(vm.requests().first().id(), QStringLiteral("ya-no"));
            // At least three pending requests plus the one placed in front of them.
            QVERIFY(vm.requests().size() >= 4);
            runSync(vm.selectIndex(2));
            QCOMPARE(vm.index(), 2);
            // An index past the end is ignored: the selection stays at 2 instead of being clamped
            // or cleared.
            runSync(vm.selectIndex(99));
            QCOMPARE(vm.index(), 2);
        }
    }

    // Of the staff profile the requests need only the clinic's zone: with a
    // zone read before, a profile that cannot be read leaves the requests
    // and their answers standing; with none ever read, their times cannot be
    // placed and the page fails, and loads once the server answers.
    void theRequestsStandWhenOnlyTheProfileFails_data()
    {
        QTest::addColumn<QString>("fault"); // "500", "unreadable", "dropped"
        QTest::addColumn<bool>("zoneRead");
        // Crosses three kinds of failure with both zone states, giving six rows.
        for (const char *fault : {"500", "unreadable", "dropped"})
            for (bool zoneRead : {true, false})
                QTest::newRow(qPrintable(QString::fromLatin1(fault) + (zoneRead ? QStringLiteral(", zone read before")
                                                                                : QStringLiteral(", zone never read"))))
                    << QString::fromLatin1(fault) << zoneRead;
    }

    void theRequestsStandWhenOnlyTheProfileFails()
    {
        QFETCH(QString, fault);
        QFETCH(bool, zoneRead);
        Rig rig;
        const ReservationDto camila = rig.pending(kCamila);
        // The remembered zone outlives a view model, so it has to be dropped explicitly, and
        // before load, for the "never read" rows.
        if (!zoneRead)
            ClinicTime::forgetTimeZoneRead();
        const QByteArray profile = "/api/app/staff/me";
        constexpr int times = 20; // whatever the client tries again
        if (fault == u"500")
            rig.b.server.faults().status(profile, 500, times);
        else if (fault == u"unreadable")
            rig.b.server.faults().answerNext(profile, DevReply::text(200, "{\"slug\": ", "application/json"), times);
        else
            rig.b.server.faults().drop(profile, times);
        BookingRequestViewModel vm(camila);
        runSync(vm.load());
        const QString content = QString::fromLatin1(BookingRequestViewModel::kContent);
        // The error is expected exactly when no zone was read; with a remembered zone the same
        // fault must leave the content without an error.
        QCOMPARE(vm.hasErrorFor(content), !zoneRead);
        if (!zoneRead) {
            QVERIFY(vm.pageLoadFailed());
            // The faults are armed for up to 20 answers, so the remaining ones must be cleared or
            // the reload would fail as well.
            rig.b.server.faults().clear();
            runSync(vm.reload());
            QVERIFY(!vm.hasErrorFor(content));
        }
        QCOMPARE(vm.currentReservation()->id(), kCamila);
        QCOMPARE(vm.fullName(), QStringLiteral("Camila Núñez"));
        // Its answer goes out as with the profile read.
        const QByteArray path = staffPath(kCamila, "accept");
        // Camila's request raises no deposit question, so accept can run to its end here without a
        // click on a dialog.
        runSync(vm.accept());
        QCOMPARE(rig.b.server.requestsTo(path).size(), 1);
        QCOMPARE(rig.b.navigation->currentRoute(), QStringLiteral("/agenda-view"));
    }

    // The therapist opens the requests page and leaves it before its
    // requests answer: each answer then arrives for a page that is gone and
    // must touch nothing of it (the sanitizer build reports any read of the
    // freed page).
    void closedWhileItsRequestsAreInFlight_data()
    {
        // The slow column is the path whose answer is held back; single opens the page for one
        // request instead of the whole list. A trailing "*" stands for any reservation id.
        QTest::addColumn<QByteArray>("slow");
        QTest::addColumn<bool>("single");
        QTest::newRow("the therapist's profile") << QByteArray("/api/app/staff/me") << false;
        QTest::newRow("the pending requests") << QByteArray("/api/app/staff/pending-requests") << false;
        QTest::newRow("the request's answers") << (kAnswers + "*") << false;
        QTest::newRow("the day's agenda") << QByteArray("/api/app/staff/agenda") << false;
        QTest::newRow("one request's answers") << (kAnswers + "*") << true;
        QTest::newRow("one request's day") << QByteArray("/api/app/staff/agenda") << true;
    }

    void closedWhileItsRequestsAreInFlight()
    {
        QFETCH(QByteArray, slow);
        QFETCH(bool, single);
        Rig rig;
        const std::optional<ReservationDto> camila = single ? std::optional(rig.pending(kCamila)) : std::nullopt;
        // The fault pattern keeps its "*", but recorded paths hold a real id, so the star is cut
        // off and the rest compared as a prefix.
        const QByteArray armed = slow.endsWith('*') ? slow.chopped(1) : slow;
        const auto reached = [&] {
            for (const DevRequest &request : rig.b.server.requests())
                if (request.path.startsWith(armed))
                    return true;
            return false;
        };
        // Starting the rig and reading Camila's request may already have used these paths. Without
        // clearing them, reached could be true before the page has asked for anything.
        rig.b.server.clearRequests();
        rig.b.server.faults().delay(slow, 400);
        NavigatorStateExtension routes(*rig.b.navigation);
        // Started and not run to the end, because the test has to leave the page while this task
        // is still open; done is awaited after back().
        auto page = testing_support::start(routes.navigateToBookingRequestView(camila));
        QVERIFY(spinUntil(reached));
        QCOMPARE(rig.b.navigation->currentRoute(), QStringLiteral("/booking-request-view"));
        rig.b.navigation->back();
        QVERIFY(spinUntil([&] { return page->done; }));
        // Qt frees objects passed to deleteLater when their DeferredDelete event is handled.
        // Handling it now makes sure the page is really gone before the 400 ms answer arrives;
        // otherwise the late answer could find it still alive and prove nothing.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(rig.b.window->findChildren<QWidget *>(QStringLiteral("booking-request-view")).isEmpty());
        // Every slow answer arrives, and whatever the page had started after it.
        QTest::qWait(700);
        QCOMPARE(rig.b.navigation->currentRoute(), QStringLiteral("/today-view"));
    }

    void acceptAsksAboutAnUnpaidDeposit_data()
    {
        // The amount has no decimals when whole and two otherwise, so 1500.5 reads $1500.50. Each
        // sentence starts with its own space because it is joined straight onto the one before;
        // with no amount it vanishes.
        QTest::addColumn<double>("deposit");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("whole") << 1500.0 << QStringLiteral(" La seña pendiente es $1500.");
        QTest::newRow("cents") << 1500.5 << QStringLiteral(" La seña pendiente es $1500.50.");
        QTest::newRow("none") << 0.0 << QString();
    }

    void acceptAsksAboutAnUnpaidDeposit()
    {
        QFETCH(double, deposit);
        QFETCH(QString, sentence);
        Rig rig;
        // Changes the deposit on a local copy; the server keeps its own. The row with 0 still
        // expects the dialog, so the question does not hinge on the amount being above zero.
        ReservationDto::Fields fields = rig.pending(kTomas).fields();
        fields.depositAmount = deposit;
        BookingRequestViewModel vm{ReservationDto(fields)};
        runSync(vm.load());
        const QByteArray path = staffPath(kTomas, "accept");

        // accept() waits for the dialog's answer, so it must be started and left pending while the
        // test clicks.
        auto first = testing_support::start(vm.accept());
        ShownDialog dialog = waitForDialog(rig.b);
        QVERIFY(dialog.widget);
        QCOMPARE(dialog.title(), QStringLiteral("Seña sin pagar"));
        QCOMPARE(dialog.description(), QStringLiteral("Tomás Silveira todavía no pagó la seña.") + sentence +
                                           QStringLiteral(" ¿Querés confirmar el turno de todas formas?"));
        dialog.cancel();
        QVERIFY(spinUntil([&] { return first->done; }));
        QVERIFY(rig.b.server.requestsTo(path).isEmpty());

        // The same view model is asked again, which also shows that cancelling leaves it ready for
        // another accept.
        auto second = testing_support::start(vm.accept());
        dialog = waitForDialog(rig.b);
        dialog.confirm();
        QVERIFY(spinUntil([&] { return second->done; }));
        QCOMPARE(rig.b.server.requestsTo(path).size(), 1);
        // Confirming the question is what adds waiveDeposit=true; the paid request further down
        // must be sent without it.
        QCOMPARE(rig.b.server.requestsTo(path).first().queryValue(QStringLiteral("waiveDeposit")),
                 std::optional<QString>(QStringLiteral("true")));
        QCOMPARE(rig.b.navigation->currentRoute(), QStringLiteral("/agenda-view"));
    }

    void acceptOfAPaidRequestAsksNothingAndAFailureIsShown()
    {
        Rig rig;
        BookingRequestViewModel vm{rig.pending(kCamila)};
        runSync(vm.load());
        const QByteArray path = staffPath(kCamila, "accept");
        rig.b.server.faults().answerNext(path, DevReply::error(409, QStringLiteral("El horario ya no está libre.")));
        auto sent = testing_support::start(vm.accept());
        ShownDialog dialog = waitForDialog(rig.b);
        // The first dialog to appear is already the failure, so no question came before the
        // request was sent.
        QCOMPARE(dialog.title(), QStringLiteral("No se pudo completar"));
        QCOMPARE(dialog.description(), QStringLiteral("El horario ya no está libre."));
        QVERIFY(!rig.b.server.requestsTo(path).first().queryValue(QStringLiteral("waiveDeposit")));
        // accept() finishes after the error dialog is closed, not when the server's refusal
        // arrives.
        dialog.confirm();
        QVERIFY(spinUntil([&] { return sent->done; }));
        // The view model was opened on a single request, yet after the failure it holds the
        // pending list.
        QVERIFY(vm.requests().size() >= 3);
        // The request that failed stays selected, ready for another try.
        QCOMPARE(vm.currentReservation()->id(), kCamila);
        QVERIFY(!vm.submitting());
    }

    // A failed reject is shown and the request stays listed.
    void aFailedRejectIsShownAndTheRequestStays()
    {
        Rig rig;
        BookingRequestViewModel vm{rig.pending(kJulieta)};
        runSync(vm.load());
        const QByteArray path = staffPath(kJulieta, "reject");
        rig.b.server.faults().answerNext(path, DevReply::error(500, QStringLiteral("No pudimos avisarle a la paciente.")));
        // A reason with text in it is sent without asking first, and its outer spaces are trimmed:
        // "  Sin lugar  " goes out as "Sin lugar".
        auto sent = testing_support::start(vm.reject(QStringLiteral("  Sin lugar  ")));
        ShownDialog dialog = waitForDialog(rig.b);
        QCOMPARE(dialog.title(), QStringLiteral("No se pudo completar"));
        QCOMPARE(dialog.description(), QStringLiteral("No pudimos avisarle a la paciente."));
        QCOMPARE(QString::fromStdString((*rig.b.server.requestsTo(path).first().json)["reason"].get<std::string>()),
                 QStringLiteral("Sin lugar"));
        dialog.confirm();
        QVERIFY(spinUntil([&] { return sent->done; }));
        bool listed = false;
        for (const ReservationDto &r : vm.requests())
            listed = listed || r.id() == kJulieta;
        QVERIFY(listed);
        QCOMPARE(rig.b.navigation->currentRoute(), QStringLiteral("/today-view"));
    }

    void aBlankReasonAsksFirstAndSendsTheAppsReason()
    {
        Rig rig;
        BookingRequestViewModel vm{rig.pending(kJulieta)};
        runSync(vm.load());
        const QByteArray path = staffPath(kJulieta, "reject");
        // Spaces alone count as no reason, just as the null string passed further down does; both
        // lead to the question.
        auto cancelled = testing_support::start(vm.reject(QStringLiteral("   ")));
        ShownDialog dialog = waitForDialog(rig.b);
        QCOMPARE(dialog.title(), QStringLiteral("Rechazar solicitud"));
        QCOMPARE(dialog.description(), QStringLiteral("Podés indicar un motivo opcional."));
        dialog.cancel();
        QVERIFY(spinUntil([&] { return cancelled->done; }));
        QVERIFY(rig.b.server.requestsTo(path).isEmpty());

        auto sent = testing_support::start(vm.reject(QString()));
        waitForDialog(rig.b).confirm();
        QVERIFY(spinUntil([&] { return sent->done; }));
        QCOMPARE(rig.b.server.requestsTo(path).size(), 1);
        QCOMPARE(QString::fromStdString((*rig.b.server.requestsTo(path).first().json)["reason"].get<std::string>()),
                 QStringLiteral("Rechazado desde la app"));
        // Once the reject has gone through, the request must be gone from the view model's own
        // list too.
        for (const ReservationDto &r : vm.requests())
            QVERIFY(r.id() != kJulieta);
    }

    // A move is asked first; two quick taps send one, and Cancelar sends none.
    void movingAsksOnceAndSendsOnce()
    {
        Rig rig;
        const ReservationDto julieta = rig.pending(kJulieta);
        BookingRequestViewModel vm{julieta};
        runSync(vm.load());
        const QByteArray path = staffPath(kJulieta, "reschedule");
        auto cancelled = testing_support::start(vm.proposeAnotherTime());
        ShownDialog dialog = waitForDialog(rig.b);
        QCOMPARE(dialog.title(), QStringLiteral("Proponer otro horario"));
        // The proposed time is exactly 24 hours after the current start, shown in the zone
        // ClinicTime uses.
        const core::CivilDateTime next = ClinicTime::show(julieta.startDate().addSecs(86'400));
        // The weekday is written out, so this depends on the seeded start: moved by a day, it must
        // fall on a Thursday.
        QVERIFY2(dialog.description().startsWith(QStringLiteral("La solicitud pasa al jueves ")), qPrintable(dialog.description()));
        QVERIFY(dialog.description().endsWith(QStringLiteral(" a las ") + next.time().toString(QStringLiteral("HH:mm")) +
                                              QStringLiteral(". ¿Querés moverla?")));
        dialog.cancel();
        QVERIFY(spinUntil([&] { return cancelled->done; }));
        QVERIFY(rig.b.server.requestsTo(path).isEmpty());

        auto first = testing_support::start(vm.proposeAnotherTime());
        auto second = testing_support::start(vm.proposeAnotherTime());
        // The second call ends by itself while the first is still asking, without a click.
        // askingMove() staying true shows that it did not close or take over the first question.
        QVERIFY(spinUntil([&] { return second->done; }));
        QVERIFY(vm.askingMove());
        waitForDialog(rig.b).confirm();
        QVERIFY(spinUntil([&] { return first->done; }));
        QCOMPARE(rig.b.server.requestsTo(path).size(), 1);
        const Json body = *rig.b.server.requestsTo(path).first().json;
        // Compares the whole body as text, so an extra key or another time format fails the test,
        // not just a wrong instant.
        QCOMPARE(QString::fromStdString(body.dump()),
                 QStringLiteral("{\"newStartUtc\":\"%1\"}")
                     .arg(core::Instant::fromQDateTime(julieta.startDate().addSecs(86'400)).toIsoString()));
        QCOMPARE(rig.b.navigation->currentRoute(), QStringLiteral("/agenda-view"));
    }

    // "Sigue libre en tu agenda" only after the day was read and nothing overlaps.
    void stillFreeOnlyWhenChecked()
    {
        Rig rig;
        const ReservationDto julieta = rig.pending(kJulieta);
        {
            BookingRequestViewModel vm{julieta};
            runSync(vm.load());
            // The slot's state is waited for because the day's agenda may arrive after load() has
            // returned.
            QVERIFY(spinUntil([&] { return vm.slotStillFree(); }));
        }
        DevReservation busy;
        busy.professionalId = QString::fromLatin1(devdemo::professionalId);
        busy.clientName = QStringLiteral("Ocupa El Lugar");
        // The other visit starts 20 minutes before Julieta's and lasts 50, so it runs 30 minutes
        // into hers: for a 15:00 start it would take 14:40 to 15:30.
        busy.startUtcMs = julieta.startDate().toMSecsSinceEpoch() - 20 * 60'000;
        busy.minutes = 50;
        busy.status = 2;
        rig.b.server.store().addReservation(busy);
        {
            BookingRequestViewModel vm{julieta};
            runSync(vm.load());
            // Waits until the day has been read, so that the false below comes from the overlap
            // and not from an agenda still on its way.
            QVERIFY(spinUntil([&] { return !vm.dayAgenda().isEmpty(); }));
            QVERIFY(!vm.slotStillFree());
        }
        {
            rig.b.server.faults().status("/api/app/staff/agenda", 500);
            BookingRequestViewModel vm{rig.pending(kCamila)};
            runSync(vm.load());
            // The predicate never holds, so this simply lets 200 ms of events pass. A failed read
            // gives no positive sign to wait for, and the slot must not turn free in that time.
            spinUntil([] { return false; }, 200);
            QVERIFY(!vm.slotStillFree());
        }
    }

    void answerRows()
    {
        models::RespuestaFormularioDto::Fields fields;
        // One record holds the cases for turning questions into rows: a text to trim, an optional
        // question left unanswered, a list of values, a required question with no answer, a blank
        // answer, a question without an id and an id answered twice.
        const Json record{
            {"id", "r"},
            {"formularioId", "f"},
            {"formularioNombre", "  "},
            {"pacienteId", ""},
            {"reservationId", "x"},
            {"preguntas",
             Json::array({question("1", "Motivo", true), question("2", "Antes", false), question("3", "Temas", false),
                          question("4", "Fecha de nacimiento", true), question("5", "Espacios", true),
                          Json{{"pregunta", "Sin id"}, {"tipo", 0}, {"obligatoria", true}}, question("6", "Repetida", false)})},
            {"respuestas",
             Json::array({answer("1", " Ansiedad "), answer("3", std::nullopt, {"Vínculos", " Duelo"}),
                          answer("5", "   "), answer("6", "primera"), answer("6", "segunda")})}};
        const auto dto = models::RespuestaFormularioDto::fromJson(record);
        const QList<IntakeAnswerRow> rows = BookingRequestViewModel::rowsFrom(dto);
        // Rows keep the order of the questions. "Antes" is optional and unanswered, so it is left
        // out, as is the question without an id, though required. Required questions with a
        // missing or blank answer show a dash. Values are joined with ", " untrimmed, hence the
        // two spaces before "Duelo", and the last of two answers to one id wins.
        const QList<IntakeAnswerRow> expected{{"Motivo", "Ansiedad"},
                                              {"Temas", "Vínculos,  Duelo"},
                                              {"Fecha de nacimiento", "—"},
                                              {"Espacios", "—"},
                                              {"Repetida", "segunda"}};
        QCOMPARE(rows, expected);
        QVERIFY(BookingRequestViewModel::rowsFrom(std::nullopt).isEmpty());
    }

    void answersOfTheSelectedRequest()
    {
        Rig rig;
        Json six{{"id", "r6"},
                 {"formularioId", "f"},
                 {"formularioNombre", "Primera consulta"},
                 {"pacienteId", ""},
                 {"reservationId", kTomas.toStdString()},
                 {"creationTime", "2026-03-10T13:20:00Z"},
                 {"preguntas",
                  Json::array({question("1", "Motivo", true), question("2", "Salud y seguridad", true),
                               question("3", "Temas", false), question("4", "Medicación", false),
                               question("5", "Horario", false), question("6", "Contacto", true)})},
                 {"respuestas", Json::array({answer("1", "Ansiedad"), answer("2", "Sin riesgos"),
                                             answer("3", std::nullopt, {"Vínculos", "Duelo"}), answer("4", "Ninguna"),
                                             answer("5", "Tarde")})}};
        // Must be armed before load(), which reads the selected request's answers.
        rig.b.server.faults().answerNext(kAnswers + kTomas.toUtf8(), DevReply::json(six));
        BookingRequestViewModel vm{rig.pending(kTomas)};
        runSync(vm.load());
        // Five questions are answered and the sixth, "Contacto", is required, so it still gets a
        // row with a dash.
        QCOMPARE(vm.answerRows().size(), 6);
        QCOMPARE(vm.answerRows().last(), (IntakeAnswerRow{"Contacto", "—"}));
        QVERIFY(vm.hasSafetyFlags());
        // The preview stops at three rows, so 6 - 3 = 3 are counted as hidden. The toggle label
        // names the total of 6, not the hidden 3.
        QCOMPARE(vm.intakePreview().size(), 3);
        QCOMPARE(vm.intakeHiddenCount(), 3);
        QVERIFY(vm.canExpandIntake());
        QCOMPARE(vm.intakeCountLabel(), QStringLiteral("6 respuestas"));
        QCOMPARE(vm.intakeToggleLabel(), QStringLiteral("Ver las 6 respuestas"));
        vm.toggleIntake();
        QCOMPARE(vm.intakeToggleLabel(), QStringLiteral("Ver menos"));
        QCOMPARE(vm.formularioNombre(), QStringLiteral("Primera consulta"));
        // "enviado ayer" is creationTime measured against the pinned clock, so moving either one
        // can change this text.
        QCOMPARE(vm.intakeSubtitle(), QStringLiteral("Primera consulta · enviado ayer"));

        // Another request whose answers cannot be read shows none of these.
        runSync(vm.showAllPendingRequests());
        rig.b.server.faults().status(kAnswers + kCamila.toUtf8(), 500);
        // The position is looked up by id because the order of the pending list is not fixed by
        // this test.
        int camila = -1;
        for (int i = 0; i < vm.requests().size(); ++i)
            if (vm.requests().at(i).id() == kCamila)
                camila = i;
        QVERIFY(camila >= 0);
        // Selecting may or may not throw when the answers fail to load; either is accepted, since
        // what matters is the state left behind.
        try {
            runSync(vm.selectIndex(camila));
        } catch (...) {
        }
        // Tomás's answers must be gone even though Camila's never came, or one patient's intake
        // would show under another's name. The form name falls back to its general title.
        QVERIFY(!vm.answers());
        QVERIFY(vm.answerRows().isEmpty());
        QVERIFY(!vm.hasSafetyFlags());
        QCOMPARE(vm.intakeCountLabel(), QStringLiteral("0 respuestas"));
        QCOMPARE(vm.formularioNombre(), QStringLiteral("Formulario de admisión"));
    }

    // The rows sit near the limits between wordings. Units are cut down, not rounded: 23 h 59 min
    // gives 23 h, and 49 h gives 2 days. An instant in the future reads like one that has just
    // passed.
    void relativeAgo_data()
    {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("expected");
        QTest::newRow("30 s") << qint64(30) << QStringLiteral("hace instantes");
        QTest::newRow("future") << qint64(-600) << QStringLiteral("hace instantes");
        QTest::newRow("59 min") << qint64(59 * 60) << QStringLiteral("hace 59 min");
        QTest::newRow("23 h 59 min") << qint64(23 * 3600 + 59 * 60) << QStringLiteral("hace 23 h");
        QTest::newRow("30 h") << qint64(30 * 3600) << QStringLiteral("ayer");
        QTest::newRow("49 h") << qint64(49 * 3600) << QStringLiteral("hace 2 días");
    }

    void relativeAgo()
    {
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, expected);
        AgendaBackend b;
        // relativeAgo is given no current time, so the expected texts hold only while the clock it
        // reads stands at kNowMs. A negative secondsAgo lands after it: -600 is ten minutes ahead.
        const QDateTime instant = QDateTime::fromMSecsSinceEpoch(kNowMs - secondsAgo * 1000, Qt::UTC);
        QCOMPARE(BookingRequestViewModel::relativeAgo(instant), expected);
    }

    void textsOfTheListAndTheZonePreference()
    {
        Rig rig;
        ReservationDto::Fields fields;
        fields.id = QStringLiteral("x");
        // Wednesday 11 March, 17:00 in Montevideo.
        fields.startDate = QDateTime(QDate(2026, 3, 11), QTime(20, 0), Qt::UTC);
        fields.endDate = fields.startDate.addSecs(50 * 60);
        // The lower-case start, the double space and the extra words are deliberate inputs.
        // Initials take the first two words in upper case, M and D, with no empty word from the
        // double space, while firstName keeps the case as typed.
        fields.ownerName = QStringLiteral("maría  de la Paz");
        const ReservationDto request(fields);
        QCOMPARE(BookingRequestViewModel::slotLineOf(request), QStringLiteral("Mié 11 · 17:00 · Presencial"));
        QCOMPARE(BookingRequestViewModel::initialsOf(request), QStringLiteral("MD"));
        QCOMPARE(BookingRequestViewModel::initialsOf(ReservationDto()), QStringLiteral("—"));

        BookingRequestViewModel vm{request};
        runSync(vm.load());
        QCOMPARE(vm.slotLine(), QStringLiteral("Miércoles 11 de marzo · 17:00 a 17:50"));
        QCOMPARE(vm.firstName(), QStringLiteral("maría"));
        // Madrid is at UTC+1 on 11 March, before summer time starts, so 20:00 UTC reads 21:00
        // there. The view model is not reloaded: its texts must follow the preference at the next
        // call.
        rig.b.deviceZone.setZone("Europe/Madrid");
        ClinicTime::preferDeviceLocal().setValue(true);
        QCOMPARE(vm.slotLine(), QStringLiteral("Miércoles 11 de marzo · 21:00 a 21:50"));
        QVERIFY(vm.shortSlotLine().endsWith(QStringLiteral(" · 21:00")));
        // The preference lives outside the view model, so switching it back checks the return to
        // clinic time and keeps it from leaking into later tests.
        ClinicTime::preferDeviceLocal().setValue(false);
        QCOMPARE(vm.slotLine(), QStringLiteral("Miércoles 11 de marzo · 17:00 a 17:50"));
    }
};

// Supplies main() with a Qt application object and runs the class. The moc include after it is
// needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestBookingRequestViewModel)
#include "test_booking_request_view_model.moc"
