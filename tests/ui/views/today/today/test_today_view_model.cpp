// The home screen's view model against the stand-in back-end: the day's
// loading, its failures, the auto-close notices and the consent gate.
#include "core/app_lifecycle.h"
#include "models/recording/upload_trouble.h"
#include "routing/route_arguments.h"
#include "support/today_rig.h"
#include "support/upload_rig.h"
#include "ui/views/today/today/today_view_model.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

using models::TodaySession;
using models::TodaySessionStatus;
using testing_support::runSync;
using testing_support::spinUntil;
using testing_support::start;
using testing_support::TodayRig;

namespace {

const QByteArray kReservations = "/api/app/reservation";
const QByteArray kPending = "/api/app/staff/pending-requests";
const QByteArray kSesiones = "/api/app/sesiones";

std::optional<TodaySession> firstWith(const QList<TodaySession> &rows, TodaySessionStatus status)
{
    for (const TodaySession &row : rows)
        if (row.status == status)
            return row;
    return std::nullopt;
}

} // namespace

class TestTodayViewModel : public QObject
{
    Q_OBJECT

private slots:
    void theDayLoadsOnTheClinicCalendar()
    {
        TodayRig rig;
        TodayViewModel vm;
        runSync(vm.load());
        QVERIFY2(!vm.hasErrorFor(TodayViewModel::contentKey()), qPrintable(vm.errorFor(TodayViewModel::contentKey())));
        QVERIFY(!vm.busy(TodayViewModel::contentKey()));
        QVERIFY(!vm.greetingName().isEmpty());
        QVERIFY(vm.greetingName() != QStringLiteral("Nombre del terapeuta"));
        QVERIFY(!vm.dateLabel().isEmpty());

        // The clinic's day (Montevideo, UTC−3) asked as UTC instants.
        const QList<DevRequest> days = rig.gets(kReservations);
        QVERIFY(!days.isEmpty());
        QCOMPARE(days.last().queryValue(QStringLiteral("DateFrom")).value_or(QString()).left(19),
                 QStringLiteral("2026-03-11T03:00:00"));
        QCOMPARE(days.last().queryValue(QStringLiteral("DateTo")).value_or(QString()).left(19),
                 QStringLiteral("2026-03-12T03:00:00"));
        const QList<DevRequest> sesiones = rig.gets(kSesiones);
        QVERIFY(!sesiones.isEmpty());
        QCOMPARE(sesiones.last().queryValue(QStringLiteral("Desde")).value_or(QString()).left(19),
                 QStringLiteral("2026-03-04T03:00:00"));

        // The seeded day: sessions in start order, the first still ahead is next.
        QVERIFY(!vm.sessions().isEmpty());
        for (qsizetype i = 1; i < vm.sessions().size(); ++i)
            QVERIFY(*vm.sessions().at(i - 1).start <= *vm.sessions().at(i).start);
        QVERIFY(vm.nextSession());
        QCOMPARE(vm.nextSession(), firstWith(vm.sessions(), TodaySessionStatus::next));
        QVERIFY(vm.nextPatient());
        QVERIFY(vm.sessionNumber());
        QCOMPARE(*vm.sessionNumber(), vm.nextPatient()->cantidadSesiones() + 1);
        QVERIFY(!vm.requests().isEmpty());
        QVERIFY(vm.notesToReview().size() <= TodayViewModel::maxDraftLookups);
    }

    void theThreeDayRequestsAreInFlightTogether()
    {
        TodayRig rig;
        TodayViewModel vm;
        rig.faults().hold(kPending);
        rig.faults().hold(kReservations);
        rig.faults().hold(kSesiones);
        const auto loading = start(vm.load());
        QVERIFY(spinUntil([&] { return rig.server().heldCount() == 3; }));
        QVERIFY(vm.busy(TodayViewModel::contentKey()));
        // While the day loads, the sample content stands in.
        QCOMPARE(vm.visibleSessions().size(), 3);
        QCOMPARE(vm.dayTitle(), QStringLiteral("Sesiones de hoy"));
        QCOMPARE(vm.daySubtitle(), QStringLiteral("1 de 3 hechas · termina a las 15:50"));
        QCOMPARE(vm.visibleRequests().size(), 2);
        QCOMPARE(vm.nextSessionDetail().left(13), QStringLiteral("11:00 – 11:50"));
        rig.server().releaseHeld();
        QVERIFY(spinUntil([&] { return loading->done; }));
        QVERIFY(!loading->error);
        QVERIFY(!vm.hasErrorFor(TodayViewModel::contentKey()));
        QVERIFY(!vm.sessions().isEmpty());
    }

    void aFailedDayShowsOnlyItsErrorAndSideFailuresDoNot()
    {
        TodayRig rig;
        TodayViewModel vm;
        rig.faults().status(kReservations, 500);
        runSync(vm.load());
        QVERIFY(vm.hasErrorFor(TodayViewModel::contentKey()));
        QVERIFY(!vm.busy(TodayViewModel::contentKey()));
        QVERIFY(vm.sessions().isEmpty());
        // A refresh that works clears it.
        runSync(vm.refresh());
        QVERIFY(!vm.hasErrorFor(TodayViewModel::contentKey()));
        QVERIFY(!vm.sessions().isEmpty());
        const int percent = vm.creditsUsedPercent();
        const QString balance = vm.creditsBalanceLabel();

        // Credits and availability failing leave the day loaded, the
        // credits as they were and the closed-agenda banner hidden.
        rig.faults().status("/api/app/creditos/mios", 500);
        rig.faults().status("/api/app/staff/availability", 500);
        runSync(vm.refresh());
        QVERIFY(!vm.hasErrorFor(TodayViewModel::contentKey()));
        QCOMPARE(vm.creditsUsedPercent(), percent);
        QCOMPARE(vm.creditsBalanceLabel(), balance);
        QVERIFY(!vm.showNoAvailabilityBanner());
    }

    // A draft whose note the server could not give (an error, an answer
    // that is no note, a gateway failing without words) is not known to be missing: the
    // day's load fails and says so, a refresh keeps what the day showed, and
    // the session is never called ready nor left out of the notes to review.
    // Once the note answers, the draft is back among them.
    void aNoteThatCannotBeReadIsNeverCalledReady_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("refresh");
        for (const char *fault : {"500", "502 without words", "unreadable"})
            for (const bool refresh : {false, true})
                QTest::addRow("%s, %s", fault, refresh ? "refresh" : "first load") << QString::fromLatin1(fault) << refresh;
    }

    void aNoteThatCannotBeReadIsNeverCalledReady()
    {
        QFETCH(QString, fault);
        QFETCH(bool, refresh);
        TodayRig rig;
        // The practice's draft, as a day that loads finds it.
        QString draftId;
        {
            TodayViewModel day;
            runSync(day.load());
            QVERIFY(!day.hasErrorFor(TodayViewModel::contentKey()));
            QVERIFY(!day.notesToReview().isEmpty());
            draftId = day.notesToReview().first().sesionId;
        }
        const auto listed = [&draftId](const TodayViewModel &vm) {
            for (const models::TodayNoteToReview &note : vm.notesToReview())
                if (note.sesionId == draftId)
                    return true;
            return false;
        };
        TodayViewModel vm;
        if (refresh) {
            runSync(vm.load());
            QVERIFY(listed(vm));
        }
        const QByteArray nota = "/api/app/nota-clinica/" + draftId.toUtf8();
        if (fault == QLatin1String("500"))
            rig.faults().status(nota, 500);
        else if (fault == QLatin1String("unreadable"))
            rig.faults().answerNext(nota, DevReply::text(200, "{\"estado\": ", "application/json"));
        else
            rig.faults().answerNext(nota, DevReply::text(502, "<html><body>Bad Gateway</body></html>", "text/html"));
        runSync(refresh ? vm.refresh() : vm.load());
        QVERIFY(vm.hasErrorFor(TodayViewModel::contentKey()));
        QVERIFY(vm.pageLoadFailed());
        // A refresh keeps what the day showed; a first load shows nothing it did not read.
        QCOMPARE(listed(vm), refresh);
        QCOMPARE(vm.sessions().isEmpty(), !refresh);
        for (const TodaySession &row : vm.sessions())
            if (row.sesionId == draftId)
                QCOMPARE(row.status, TodaySessionStatus::reviewNote);

        runSync(vm.refresh());
        QVERIFY(!vm.hasErrorFor(TodayViewModel::contentKey()));
        QVERIFY(listed(vm));
    }

    // A busy week: ten recordings newer than the one of a session of the
    // day. That row's note is read too, so it says "Revisar" for a draft;
    // when it cannot be read the day fails rather than call it ready.
    void aRowBeyondTheNewestRecordingsIsNeverCalledReadyUnread_data()
    {
        QTest::addColumn<QString>("fault");
        for (const char *fault : {"none", "500", "502 without words", "unreadable"})
            QTest::newRow(fault) << QString::fromLatin1(fault);
    }

    void aRowBeyondTheNewestRecordingsIsNeverCalledReadyUnread()
    {
        QFETCH(QString, fault);
        TodayRig rig;
        QString reservationId;
        QString draftId;
        {
            TodayViewModel day;
            runSync(day.load());
            QVERIFY(!day.hasErrorFor(TodayViewModel::contentKey()));
            for (const TodaySession &row : day.sessions())
                if (row.reservation && !row.sesionId && reservationId.isEmpty())
                    reservationId = row.reservation->id();
            QVERIFY(!day.notesToReview().isEmpty());
            draftId = day.notesToReview().first().sesionId;
        }
        QVERIFY2(!reservationId.isEmpty(), "the demo day has a row without a recording");
        DevSessions &sessions = rig.server().sessions();
        const DevSesion *draft = sessions.find(draftId);
        QVERIFY(draft && draft->nota);
        const qint64 now = rig.time().nowUtcMs();
        // The row's recording, six days back, its note a draft.
        DevSesion old = *draft;
        old.id.clear();
        old.reservationId = reservationId;
        old.iniciadaMs = now - 6 * 86'400'000LL;
        old.finalizadaMs = *old.iniciadaMs + 50 * 60'000LL;
        old.creadaMs = *old.iniciadaMs;
        old.estadoTranscripcion = 3;
        old.esPrueba = false;
        old.cerradaAutomaticamente = false;
        old.avisoCierreVisto = true;
        const QString oldId = sessions.add(old).id;
        // Ten newer transcribed recordings of no row of the day, without notes.
        for (int i = 0; i < TodayViewModel::maxDraftLookups; ++i) {
            DevSesion newer = old;
            newer.id.clear();
            newer.reservationId.reset();
            newer.nota.reset();
            newer.iniciadaMs = now - 3 * 3'600'000LL - i * 60'000LL;
            newer.finalizadaMs = *newer.iniciadaMs + 30 * 60'000LL;
            newer.creadaMs = *newer.iniciadaMs;
            sessions.add(newer);
        }
        const QByteArray nota = "/api/app/nota-clinica/" + oldId.toUtf8();
        if (fault == QLatin1String("500"))
            rig.faults().status(nota, 500);
        else if (fault == QLatin1String("unreadable"))
            rig.faults().answerNext(nota, DevReply::text(200, "{\"estado\": ", "application/json"));
        else if (fault != QLatin1String("none"))
            rig.faults().answerNext(nota, DevReply::text(502, "<html><body>Bad Gateway</body></html>", "text/html"));

        TodayViewModel vm;
        runSync(vm.load());
        QCOMPARE(rig.gets(nota).size(), 1);
        if (fault != QLatin1String("none")) {
            QVERIFY(vm.pageLoadFailed());
            QVERIFY(vm.sessions().isEmpty());
            return;
        }
        QVERIFY2(!vm.hasErrorFor(TodayViewModel::contentKey()), qPrintable(vm.errorFor(TodayViewModel::contentKey())));
        std::optional<TodaySession> row;
        for (const TodaySession &one : vm.sessions())
            if (one.reservation && one.reservation->id() == reservationId)
                row = one;
        QVERIFY(row);
        QCOMPARE(row->sesionId, std::optional<QString>(oldId));
        QCOMPARE(row->status, TodaySessionStatus::reviewNote);
        // The notes to review keep the newest ones.
        QVERIFY(vm.notesToReview().size() <= TodayViewModel::maxDraftLookups);
    }

    // A session removed between the day's list and its note's look-up (404)
    // has no note to review: the day loads without it.
    void aSessionGoneMeanwhileHasNoNoteToReview()
    {
        TodayRig rig;
        TodayViewModel vm;
        runSync(vm.load());
        QVERIFY(!vm.notesToReview().isEmpty());
        const QString draftId = vm.notesToReview().first().sesionId;
        rig.faults().status("/api/app/nota-clinica/" + draftId.toUtf8(), 404);
        runSync(vm.refresh());
        QVERIFY(!vm.hasErrorFor(TodayViewModel::contentKey()));
        for (const models::TodayNoteToReview &note : vm.notesToReview())
            QVERIFY(note.sesionId != draftId);
    }

    void autoCloseNoticesComeOneAfterTheOther()
    {
        TodayRig rig;
        const QList<DevSesion> all = rig.server().sessions().all();
        QVERIFY(all.size() >= 2);
        DevSesion *blank = rig.server().sessions().find(all.at(0).id);
        blank->pacienteNombre = QStringLiteral("  ");
        QVERIFY(rig.server().sessions().closeAutomatically(all.at(0).id, rig.time().nowUtcMs()));
        QVERIFY(rig.server().sessions().closeAutomatically(all.at(1).id, rig.time().nowUtcMs()));
        const QByteArray firstSeen = "/api/app/sesiones/" + all.at(0).id.toUtf8() + "/marcar-aviso-cierre-visto";
        const QByteArray secondSeen = "/api/app/sesiones/" + all.at(1).id.toUtf8() + "/marcar-aviso-cierre-visto";

        TodayViewModel vm;
        const auto notices = start(vm.mostrarCierresAutomaticosPendientes());
        QVERIFY(spinUntil([&] { return rig.openDialog(QStringLiteral("dialog-basic-content")) != nullptr; }));
        QVERIFY(vm.noticesRunning());
        // A second run while the first shows its dialogs returns at once.
        runSync(vm.mostrarCierresAutomaticosPendientes());
        QWidget *dialog = rig.openDialog(QStringLiteral("dialog-basic-content"));
        bool mentionsBlankAsPatient = false;
        for (QLabel *label : dialog->findChildren<QLabel *>())
            mentionsBlankAsPatient |= label->text().contains(QStringLiteral("La sesión con el paciente se cerró a los 90 minutos"));
        QVERIFY(mentionsBlankAsPatient);
        // Not marked while its dialog is open.
        QTest::qWait(50);
        QCOMPARE(rig.server().requestsTo(firstSeen).size(), 0);
        QVERIFY(rig.confirmBasicDialog());
        QVERIFY(spinUntil([&] { return rig.server().requestsTo(firstSeen).size() == 1; }));
        QVERIFY(spinUntil([&] { return rig.openDialog(QStringLiteral("dialog-basic-content")) != nullptr; }));
        QCOMPARE(rig.server().requestsTo(secondSeen).size(), 0);
        QVERIFY(rig.confirmBasicDialog());
        QVERIFY(spinUntil([&] { return notices->done; }));
        QCOMPARE(rig.server().requestsTo(secondSeen).size(), 1);
        QVERIFY(!vm.noticesRunning());
        // Both seen: the next run shows nothing.
        runSync(vm.mostrarCierresAutomaticosPendientes());
        QCOMPARE(rig.openDialog(QStringLiteral("dialog-basic-content")), nullptr);
    }

    void aRejectedAccountIsRoutedOnceOnResume()
    {
        TodayRig rig(TodayRig::kWednesdayMorningMs, devdemo::rejectedTherapistEmail);
        auto *lifecycle = new core::AppLifecycle;
        core::locator().replace<core::AppLifecycle>(lifecycle);
        TodayViewModel vm;
        const QByteArray status = "/api/app/account-setup/status";
        const int before = int(rig.gets(status).size());
        lifecycle->setState(core::AppLifecycleState::Paused);
        lifecycle->setState(core::AppLifecycleState::Resumed);
        QTRY_VERIFY(vm.routedAway());
        QTRY_VERIFY(int(rig.gets(status).size()) > before);
        QTRY_VERIFY(rig.topPath() != QStringLiteral("page:/today-view") && !rig.topPath().isEmpty());
        const QString routedTo = rig.topPath();
        // Later resumes do nothing at all.
        const int afterRouting = int(rig.gets(status).size());
        const int noticesAsked = int(rig.gets("/api/app/sesiones/cierres-automaticos-pendientes").size());
        lifecycle->setState(core::AppLifecycleState::Paused);
        lifecycle->setState(core::AppLifecycleState::Resumed);
        QTest::qWait(100);
        QCOMPARE(int(rig.gets(status).size()), afterRouting);
        QCOMPARE(int(rig.gets("/api/app/sesiones/cierres-automaticos-pendientes").size()), noticesAsked);
        QCOMPARE(rig.topPath(), routedTo);
    }

    void anApprovedTherapistsResumeShowsTheNotices()
    {
        TodayRig rig;
        auto *lifecycle = new core::AppLifecycle;
        core::locator().replace<core::AppLifecycle>(lifecycle);
        TodayViewModel vm;
        const QByteArray notices = "/api/app/sesiones/cierres-automaticos-pendientes";
        const int before = int(rig.gets(notices).size());
        lifecycle->setState(core::AppLifecycleState::Paused);
        lifecycle->setState(core::AppLifecycleState::Resumed);
        QTRY_COMPARE(int(rig.gets(notices).size()), before + 1);
        QVERIFY(!vm.routedAway());
    }

    void theUploadsBannerFollowsTheQueueWithoutAReload()
    {
        testing_support::UploadRig rig;
        TodayViewModel::Services services;
        services.uploadQueue = rig.queue.get();
        TodayViewModel vm(services);
        int notified = 0;
        connect(&vm, &core::BaseViewModel::changed, &vm, [&notified] { ++notified; });
        QVERIFY(!vm.showPendingUploadsBanner());
        const int requestsBefore = int(rig.server.requestsTo("/api/app/reservation").size());

        // A session whose audio is still on its way: the banner appears.
        const QString first = rig.newSesion();
        rig.begin(first);
        rig.server.faults().hold(QStringLiteral("/api/app/sesiones/%1/tramo/*").arg(first).toUtf8(), 10);
        rig.queue->bind(first, QStringLiteral("p-ana"), QStringLiteral("Ana"));
        rig.queue->enqueue(rig.writeTramo(first, 0));
        const QString second = rig.newSesion(QStringLiteral("Bruno"));
        rig.queue->bind(second, QStringLiteral("p-bruno"), QStringLiteral("Bruno"));
        QTRY_VERIFY(notified > 0);
        QCOMPARE(vm.pendingUploadsCount(), 1);
        QVERIFY(vm.showPendingUploadsBanner());
        QCOMPARE(vm.pendingUploadsBannerCountLabel(), QStringLiteral("1 sesión pendiente de procesar"));
        QCOMPARE(int(rig.server.requestsTo("/api/app/reservation").size()), requestsBefore);
        rig.server.faults().clear();
        rig.server.dropHeld();
    }

    // A recording a full disk and a crash left behind is on Hoy while it waits
    // for room, named for what it is; once sent, the audio it lost is told
    // there until the therapist has read it.
    void theUploadsBannerTellsOfARecordingLeftOnAFullDisk()
    {
        testing_support::UploadRig rig;
        const QString id = rig.memoryRecordingCutByACrash();
        TodayViewModel::Services services;
        services.uploadQueue = rig.queue.get();
        TodayViewModel vm(services);
        QVERIFY(rig.finish(rig.queue->recoverPendingSessions()));
        QCOMPARE(vm.pendingUploadsCount(), 1);
        QVERIFY(vm.showPendingUploadsBanner());
        QCOMPARE(vm.pendingUploadsBannerText(), UploadTroubleTexts::todayBanner(UploadTrouble::diskRefused));
        QCOMPARE(vm.pendingUploadsBannerCountLabel(), QStringLiteral("1 sesión pendiente de procesar"));

        rig.freeTheDisk();
        QVERIFY(rig.finish(rig.queue->recoverPendingSessions()));
        QVERIFY(rig.drive([&] { return rig.queue->pendingSessions().isEmpty() && !rig.queue->lostAudio().isEmpty(); }));
        QCOMPARE(rig.finishesOf(id).size(), 1);
        QCOMPARE(vm.pendingUploadsCount(), 1);
        QCOMPARE(vm.pendingUploadsBannerText(), UploadTroubleTexts::todayBanner(UploadTrouble::audioLost));
        // Finished: not pending any more, only its lost audio is told.
        QCOMPARE(vm.pendingUploadsBannerCountLabel(), QStringLiteral("1 sesión con audio perdido"));
        rig.queue->dismissLostAudio(id);
        QCOMPARE(vm.pendingUploadsCount(), 0);
        QVERIFY(!vm.showPendingUploadsBanner());
    }

    void sessionMetaNamesModalitySeriesAndTheNextNumber()
    {
        // 10:00 in Montevideo; rows at 08:00, 11:00, 12:00, 13:00 and 14:00.
        const core::Instant now = core::Instant::fromMillis(TodayRig::kWednesdayMorningMs);
        struct Row {
            const char *name;
            int hour;
            int modality;
            models::RecurrenceCadence cadence;
            QString meta;
        };
        const QList<Row> rows{
            {"in person, once, done", 8, 0, models::RecurrenceCadence::once, QStringLiteral("Presencial")},
            {"online, once, next", 11, 1, models::RecurrenceCadence::once, QStringLiteral("Online")},
            {"in person, weekly", 12, 0, models::RecurrenceCadence::weekly, QStringLiteral("Presencial · fija")},
            {"online, every two weeks", 13, 1, models::RecurrenceCadence::everyTwoWeeks, QStringLiteral("Online · fija")},
            {"unknown modality, monthly", 14, 7, models::RecurrenceCadence::monthly, QStringLiteral("Presencial · fija")},
        };
        QList<models::ReservationDto> day;
        for (const Row &row : rows) {
            models::ReservationDto::Fields f;
            f.id = QString::fromLatin1(row.name);
            f.startDate = QDateTime(QDate(2026, 3, 11), QTime(row.hour + 3, 0), QTimeZone::utc());
            f.endDate = f.startDate.addSecs(50 * 60);
            f.status = models::ReservationStatus::confirmed;
            f.ownerName = QString::fromLatin1(row.name);
            f.modality = models::Modality(row.modality);
            f.recurrenceCadence = row.cadence;
            f.seriesWeekday = 3;
            day.append(models::ReservationDto(f));
        }
        TodayViewModel bare{TodayViewModel::Services{}};
        bare.applyDay(day, {}, {}, now);
        QCOMPARE(bare.sessions().size(), rows.size());
        for (const TodaySession &session : bare.sessions()) {
            const auto row = std::find_if(rows.begin(), rows.end(), [&session](const Row &r) {
                return session.patientName == QString::fromLatin1(r.name);
            });
            QVERIFY(row != rows.end());
            QVERIFY2(bare.sessionMeta(session) == row->meta,
                     qPrintable(session.patientName + QStringLiteral(": ") + bare.sessionMeta(session)));
        }

        // With the next patient loaded, only the next session carries its number.
        TodayRig rig;
        TodayViewModel vm;
        runSync(vm.load());
        QVERIFY(vm.nextSession());
        QVERIFY(vm.sessionNumber());
        const QString number = QStringLiteral("sesión ") + QString::number(*vm.sessionNumber());
        for (const TodaySession &session : vm.sessions()) {
            const QString meta = vm.sessionMeta(session);
            const bool isNext = session == *vm.nextSession();
            QVERIFY2(meta.contains(number) == isNext, qPrintable(meta));
            QVERIFY2(meta.startsWith(session.online ? QStringLiteral("Online") : QStringLiteral("Presencial")), qPrintable(meta));
            QVERIFY2(meta.endsWith(QStringLiteral(" · fija")) == session.recurrenceLabel.has_value(), qPrintable(meta));
        }
    }

    void theConsentGateComesBeforeTheRecording()
    {
        TodayRig rig;
        QList<QPair<QString, QVariant>> opened;
        rig.app.pages = [&opened](const QString &path, const QVariant &arguments) -> QWidget * {
            opened.append({path, arguments});
            return nullptr;
        };
        TodayViewModel vm;
        runSync(vm.load());
        QVERIFY(vm.nextSession());
        const QString pacienteId = vm.nextSession()->pacienteId.value_or(QString());
        QVERIFY(!pacienteId.isEmpty());
        std::optional<DevPaciente> stored = rig.server().store().pacienteById(pacienteId);
        QVERIFY(stored);
        stored->consentimientoNotas = false;
        QVERIFY(rig.server().store().updatePaciente(*stored));
        runSync(vm.refresh());
        QVERIFY(vm.nextPatient());
        QVERIFY(!vm.nextPatient()->consentimientoNotas());
        const QByteArray patientPath = "/api/app/pacientes/" + pacienteId.toUtf8();
        const auto consentCalls = [&rig, patientPath] {
            int calls = 0;
            for (const DevRequest &request : rig.server().requestsTo(patientPath))
                calls += request.method == "PUT" && request.json && request.json->value("consentimientoNotas", false);
            return calls;
        };

        // Cancelled: nothing recorded, nothing opened.
        auto cancelled = start(vm.startSession());
        QVERIFY(rig.answerConsent(false));
        QVERIFY(spinUntil([&] { return cancelled->done; }));
        QVERIFY(opened.isEmpty());
        QCOMPARE(consentCalls(), 0);

        // Confirmed: the consent is recorded once and the recording opens
        // for this appointment and patient.
        auto confirmed = start(vm.startSession());
        QVERIFY(rig.answerConsent(true));
        QVERIFY(spinUntil([&] { return !opened.isEmpty(); }));
        QCOMPARE(opened.last().first, QStringLiteral("/session-recording-view"));
        const auto *arguments = routeArgumentsIn<SessionRecordingViewArguments>(opened.last().second);
        QVERIFY(arguments);
        QVERIFY(arguments->modo() == models::ModoSesion::microfono);
        QCOMPARE(arguments->pacienteId(), std::optional<QString>(pacienteId));
        QCOMPARE(arguments->pacienteNombre(), std::optional<QString>(vm.nextPatientName()));
        QCOMPARE(arguments->reservation(), vm.nextSession()->reservation);
        QCOMPARE(consentCalls(), 1);
        QVERIFY(vm.nextPatient()->consentimientoNotas());

        // The next start asks nothing more.
        rig.app.navigation->clearStackAndShow(QStringLiteral("/today-view"));
        opened.clear();
        auto again = start(vm.startSession());
        QVERIFY(spinUntil([&] { return !opened.isEmpty(); }));
        QCOMPARE(rig.openDialog(QStringLiteral("consent-warning-dialog")), nullptr);
        QCOMPARE(opened.last().first, QStringLiteral("/session-recording-view"));
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestTodayViewModel test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_today_view_model.moc"
