/*
 * Runs a patients view model against an in-process fake server and checks what it asks for, what
 * it shows and which labels it builds. Data reaches the model along two paths: the patient list,
 * loaded directly or through the search box, and the agenda, whose bookings add next sessions and
 * the week filter. Tests first seed the server's store or queue a fault, then run a load and
 * compare the model's state with the requests the server recorded. The debounce runs on a clock
 * the test advances by hand, while answers arrive through the real event loop, so advancing time
 * is followed by spinning until the answer is in. Label tests that need no server call static
 * functions with fixed dates or hand-built patients.
 */
#include "ui/views/patients/patients/patients_viewmodel.h"

#include "support/patients_backend.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/common/text_link.h"

#include <QApplication>
#include <QTest>

using models::PacienteListaDto;
using testing_support::PatientsBackend;
using testing_support::runSync;
using testing_support::spinUntil;

namespace {

constexpr qint64 kHour = 3'600'000;

// Builds a patient in memory, without the server. The defaults are set before edit runs, so a test
// can override them and name just the fields it is about. Optional fields such as the last session
// date stay unset unless edit fills them.
PacienteListaDto patient(std::function<void(PacienteListaDto::Fields &)> edit)
{
    PacienteListaDto::Fields fields;
    fields.id = QStringLiteral("p-1");
    fields.nombre = QStringLiteral("Ana");
    fields.nombreCompleto = QStringLiteral("Ana Sosa");
    fields.cantidadSesiones = 3;
    edit(fields);
    return PacienteListaDto(fields);
}

// A patient of the demo practice with nothing booked, and a reservation of
// theirs `days` after the clinic's today at `hour`:00.
QString bookedPatient(PatientsBackend &b, const QString &nombre, int days, int hour, int sessionsBefore = 2)
{
    DevPaciente paciente;
    paciente.professionalId = QString::fromLatin1(devdemo::professionalId);
    paciente.nombre = nombre;
    paciente.apellido = QStringLiteral("Prueba");
    paciente.sesionesPrevias = sessionsBefore;
    // The stored copy replaces the local one because the reservation below and the caller both
    // need the id it carries.
    paciente = b.server.store().addPaciente(paciente);
    const QDate today = ClinicTime::now().date();
    DevReservation reservation;
    reservation.professionalId = paciente.professionalId;
    reservation.pacienteId = paciente.id;
    reservation.clientName = paciente.nombreCompleto();
    // The hour is wall time at the clinic, turned into a UTC instant whatever zone the computer is
    // in. With today at 11 March, days 2 and hour 11 give 13 March 11:00 in Montevideo, stored as
    // 14:00 UTC.
    reservation.startUtcMs =
        ClinicTime::instantFromWall(core::CivilDateTime(today.addDays(days), hour)).toQDateTimeUtc().toMSecsSinceEpoch();
    b.server.store().addReservation(reservation);
    return paciente.id;
}

// Searches just the patients the model has loaded, so load() must have finished first. Throwing
// makes a missing patient stop the test, where an empty record would lead to a misleading label
// comparison.
PacienteListaDto byId(const PatientsViewModel &model, const QString &id)
{
    for (const PacienteListaDto &p : model.pacientes())
        if (p.id() == id)
            return p;
    throw std::runtime_error("patient not loaded");
}

// The shown one: a closed dialog may linger until its deferred deletion.
template<class T>
T *inOverlay(PatientsBackend &b, const char *name)
{
    // Deferred deletions are normally carried out by the event loop; delivering them here removes
    // closed dialogs before the search. The visibility check below covers those that are hidden
    // but not yet deleted. A null result means nothing is shown yet, which callers use as a
    // condition to wait on.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (T *widget : b.root->findChildren<T *>(QString::fromLatin1(name)))
        if (widget->isVisible())
            return widget;
    return nullptr;
}

} // namespace

// Qt Test calls each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. A test that needs a server builds its own, so seeded patients, faults and
// recorded requests do not carry over. The backend is declared before the model so that the model
// is destroyed first.
class TestPatientsViewModel : public QObject
{
    Q_OBJECT

private slots:
    // Each edit restarts a 300 ms wait. The pauses of 120, 120 and 299 ms add up to 539 ms after
    // the first edit, yet nothing may be sent, since no single pause reached 300. One more
    // millisecond completes the last wait.
    void typingSendsOneRequestForTheLastText()
    {
        PatientsBackend b;
        std::unique_ptr<PatientsViewModel> model(b.makeViewModel());
        b.server.clearRequests();
        model->setFilter(QStringLiteral("p"));
        b.time.advance(120);
        model->setFilter(QStringLiteral("pe"));
        b.time.advance(120);
        model->setFilter(QStringLiteral("per "));
        b.time.advance(299);
        QVERIFY(b.server.requestsTo("/api/app/pacientes").isEmpty());
        b.time.advance(1);
        QVERIFY(spinUntil([&] { return !model->isBusy() && model->loadSeq() == 1; }));
        QCOMPARE(b.server.requestsTo("/api/app/pacientes").size(), 1);
        // The text was set as "per " with a trailing space; the query carries it trimmed.
        QCOMPARE(b.server.requests().last().rawQuery, QByteArray("MaxResultCount=100&Filter=per"));
        QCOMPARE(model->pacientes().size(), 1);
        QCOMPARE(model->pacientes().first().nombreCompleto(), QStringLiteral("Martín Pereira"));
    }

    // Two searches overlap and the older one answers first. Its answer must be dropped whole: no
    // patients, no total, and no clearing of the busy flag, which by then belongs to the newer
    // search.
    void aLateEarlierAnswerChangesNothingNotEvenBusy()
    {
        PatientsBackend b;
        std::unique_ptr<PatientsViewModel> model(b.makeViewModel());
        b.server.faults().delay("/api/app/pacientes", 400);
        model->setFilter(QStringLiteral("a"));
        b.time.advance(300);
        // The first request must have reached the server before the next fault is set, so that it
        // takes the delay and the second one takes the hold.
        QVERIFY(spinUntil([&] { return b.server.requestsTo("/api/app/pacientes").size() == 1; }));
        b.server.faults().hold("/api/app/pacientes");
        model->setFilter(QStringLiteral("sosa"));
        b.time.advance(300);
        QVERIFY(spinUntil([&] { return b.server.requestsTo("/api/app/pacientes").size() == 2; }));
        // The first answer arrives while the second is still out.
        spinUntil([] { return false; }, 700);
        QVERIFY(model->pacientes().isEmpty());
        QCOMPARE(model->total(), 0);
        QVERIFY(model->isBusy());
        // The sequence number counts loads started, not answers accepted: it is 2 although neither
        // answer has been shown.
        QCOMPARE(model->loadSeq(), 2);

        // A newer search answers; only its answer counts.
        model->setFilter(QStringLiteral("sosa"));
        b.time.advance(300);
        QVERIFY(spinUntil([&] { return !model->isBusy(); }));
        QCOMPARE(model->pacientes().size(), 1);
        QCOMPARE(model->pacientes().first().nombreCompleto(), QStringLiteral("Ana Sosa"));
    }

    // Follows the total through a full page, an empty answer, a failure and a wrong count. Each
    // fault affects one request, so the load after it gets the store's real answer again without
    // any reset.
    void totalsAndFailures()
    {
        PatientsBackend b;
        std::unique_ptr<PatientsViewModel> model(b.makeViewModel());
        b.server.store().seedCaseload(223); // the demo practice's 27 patients and 223 more
        runSync(model->load());
        // One request brings at most 100 patients, while the total and the count for the
        // unfiltered view speak of all 250.
        QCOMPARE(model->pacientes().size(), 100);
        QCOMPARE(model->total(), 250);
        QCOMPARE(model->countFor(PatientsFilter::todos), 250);
        b.server.faults().answerNext("/api/app/pacientes",
                                     DevReply::json(nlohmann::ordered_json{{"totalCount", 0}, {"items", nlohmann::ordered_json::array()}}));
        runSync(model->load());
        QCOMPARE(model->total(), 0);
        const QList<PacienteListaDto> before = model->pacientes();
        b.server.faults().status("/api/app/pacientes", 500);
        runSync(model->load());
        // A failed load sets the error and ends the busy state but leaves the list as it was; the
        // next good load clears the error.
        QVERIFY(model->hasError());
        QCOMPARE(model->pacientes(), before);
        QVERIFY(!model->isBusy());
        runSync(model->load());
        QVERIFY(!model->hasError());
        QCOMPARE(model->total(), 250);
        // 3 items counted although the server said 0.
        nlohmann::ordered_json three = nlohmann::ordered_json::array();
        // The answer is built from real patients so that the items can be read back. Dumping and
        // parsing again turns each one into the ordered JSON type the reply uses.
        for (int i = 0; i < 3; ++i)
            three.push_back(nlohmann::ordered_json::parse(model->pacientes().at(i).toJson().dump()));
        b.server.faults().answerNext("/api/app/pacientes", DevReply::json(nlohmann::ordered_json{{"totalCount", 0}, {"items", three}}));
        runSync(model->load());
        QCOMPARE(model->total(), 3);
    }

    // A list answered past the size the program reads at once (55 MB) is no
    // answer that could not be read: the page says the list is too large and
    // that a search brings fewer patients; the patients shown stay.
    void aListTooLargeToReadSaysSo()
    {
        PatientsBackend b;
        std::unique_ptr<PatientsViewModel> model(b.makeViewModel());
        runSync(model->load());
        const QList<PacienteListaDto> before = model->pacientes();
        QVERIFY(!before.isEmpty());
        // Spaces between brackets are still valid JSON for an empty array. The size is therefore
        // the one thing wrong with this answer, and a syntax error cannot be what makes the load
        // fail.
        QByteArray huge(55 * 1024 * 1024, ' ');
        huge[0] = '[';
        huge[huge.size() - 1] = ']';
        b.server.faults().answerNext("/api/app/pacientes", DevReply::text(200, huge, "application/json"));
        runSync(model->load());
        QVERIFY(model->pageLoadFailed());
        QCOMPARE(model->pageLoadError(), PatientsViewModel::tooLargeText());
        QCOMPARE(model->pacientes(), before);
        // Another failure reads as before.
        b.server.faults().status("/api/app/pacientes", 500);
        runSync(model->load());
        QVERIFY(model->pageLoadFailed());
        QVERIFY(model->pageLoadError() != PatientsViewModel::tooLargeText());
    }

    // The week filter depends on the agenda, so it is offered only once the agenda has loaded. A
    // failed agenda load leaves the two filters that the patient list alone can serve, and a later
    // load can still succeed.
    void theAgendaOffersTheWeeksFilter()
    {
        PatientsBackend b;
        std::unique_ptr<PatientsViewModel> model(b.makeViewModel());
        runSync(model->load());
        QCOMPARE(model->filtrosDisponibles(), QList<PatientsFilter>({PatientsFilter::todos, PatientsFilter::sinCuenta}));
        b.server.faults().status("/api/app/staff/agenda", 500);
        runSync(model->loadAgenda());
        QVERIFY(!model->agendaCargada());
        QCOMPARE(model->filtrosDisponibles().size(), 2);
        runSync(model->loadAgenda());
        QVERIFY(model->agendaCargada());
        QCOMPARE(model->filtrosDisponibles(),
                 QList<PatientsFilter>({PatientsFilter::todos, PatientsFilter::estaSemana, PatientsFilter::sinCuenta}));
        const QDateTime from = QDateTime::fromString(b.server.requestsTo("/api/app/staff/agenda").last().queryValue("from").value(), Qt::ISODate);
        const QDateTime to = QDateTime::fromString(b.server.requestsTo("/api/app/staff/agenda").last().queryValue("to").value(), Qt::ISODate);
        // 60 days of 86,400 seconds make 5,184,000.
        QCOMPARE(from.secsTo(to), qint64(5'184'000));
        // The range starts at the clinic's midnight and not at the current time, so sessions from
        // earlier today are part of the answer.
        QCOMPARE(ClinicTime::wall(from).date(), ClinicTime::now().date());
        QCOMPARE(ClinicTime::wall(from).time(), QTime(0, 0));

        // The seeded practice: Valentina and Joaquín today, a first consultation among them.
        model->setFiltro(PatientsFilter::estaSemana);
        // Without a count above zero the loop below could pass by having nothing to check.
        QVERIFY(model->countFor(PatientsFilter::estaSemana) > 0);
        for (const PacienteListaDto &p : model->visiblePatients())
            QVERIFY(model->conSesionEstaSemana().contains(p.id()));
        model->setFiltro(PatientsFilter::sinCuenta);
        for (const PacienteListaDto &p : model->visiblePatients())
            QVERIFY(!p.tieneCuenta());
        // The number shown for a filter must agree with the rows it leaves visible.
        QCOMPARE(model->countFor(PatientsFilter::sinCuenta), int(model->visiblePatients().size()));
    }

    // The day offsets sit on either side of the week's end. From Sunday 15 March, day 0 is still
    // in the week and day 1, Monday 16, is not. From Monday 16, day 6 is Sunday 22 and day 7 is
    // Monday 23.
    void theWeekEndsOnTheComingMonday_data()
    {
        QTest::addColumn<qint64>("startMicros");
        QTest::addColumn<int>("inWeekDays");
        QTest::addColumn<int>("outOfWeekDays");
        // 2026-03-15 (Sunday) and 2026-03-16 (Monday), 11:00 in Montevideo.
        QTest::newRow("Sunday") << 1'773'583'200'000'000LL << 0 << 1;
        QTest::newRow("Monday") << 1'773'669'600'000'000LL << 6 << 7;
    }

    void theWeekEndsOnTheComingMonday()
    {
        QFETCH(qint64, startMicros);
        QFETCH(int, inWeekDays);
        QFETCH(int, outOfWeekDays);
        PatientsBackend b(startMicros);
        const QString inWeek = bookedPatient(b, QStringLiteral("Dentro"), inWeekDays, 18);
        // The early hour rules out a rolling window of seven times 24 hours. In the Monday row it
        // is 11:00 now and this booking is at 09:00 seven days on, which is only 6 days and 22
        // hours away, yet it belongs to the next week.
        const QString outOfWeek = bookedPatient(b, QStringLiteral("Fuera"), outOfWeekDays, 9);
        std::unique_ptr<PatientsViewModel> model(b.makeViewModel());
        runSync(model->loadAgenda());
        // Both bookings count as next sessions; the week's end limits only the week filter's set.
        QVERIFY(model->proximas().contains(inWeek));
        QVERIFY(model->proximas().contains(outOfWeek));
        QVERIFY(model->conSesionEstaSemana().contains(inWeek));
        QVERIFY(!model->conSesionEstaSemana().contains(outOfWeek));
    }

    // A session that has begun but not ended still counts as the next one, so the comparison with
    // the current time cannot rest on its start alone.
    void aSessionUnderWayIsTodaysNextOne()
    {
        PatientsBackend b;
        // 09:30 to 10:20 while it is 10:00.
        const QString id = bookedPatient(b, QStringLiteral("Ahora"), 0, 9);
        DevReservation reservation;
        for (const DevReservation &r : b.server.store().reservations())
            if (r.pacienteId == id)
                reservation = r;
        // Bookings are made on the full hour, so the start is moved from 09:00 to 09:30 in the
        // store before the agenda is read.
        reservation.startUtcMs += 30 * 60'000;
        b.server.store().updateReservation(reservation);
        std::unique_ptr<PatientsViewModel> model(b.makeViewModel());
        // The two loads fill different halves: the first brings the patient's record, the second
        // the bookings that the label is drawn from.
        runSync(model->load());
        runSync(model->loadAgenda());
        const PacienteListaDto ahora = byId(*model, id);
        QVERIFY(model->tieneSesionHoy(ahora));
        QCOMPARE(model->proximaSesionLabel(ahora), QStringLiteral("Hoy 09:30 · presencial"));
    }

    // The wording depends on how far off the session is. One day ahead reads as tomorrow, two days
    // ahead gives weekday and day, and seven days ahead adds the month, as a weekday alone would
    // be ambiguous there.
    void nextSessionLabels()
    {
        // Wednesday 11 March 2026, 10:00 in Montevideo.
        PatientsBackend b;
        const QString tomorrow = bookedPatient(b, QStringLiteral("Manana"), 1, 15);
        const QString friday = bookedPatient(b, QStringLiteral("Viernes"), 2, 11);
        const QString nextWeek = bookedPatient(b, QStringLiteral("Semana"), 7, 17);
        // With no earlier sessions the label announces a first consultation. That wording takes
        // the place of the ordinary one, puts tomorrow in lower case and leaves out how the
        // session is held.
        const QString first = bookedPatient(b, QStringLiteral("Primera"), 1, 9, 0);
        std::unique_ptr<PatientsViewModel> model(b.makeViewModel());
        runSync(model->load());
        runSync(model->loadAgenda());
        QCOMPARE(model->proximaSesionLabel(byId(*model, tomorrow)), QStringLiteral("Mañana · 15:00 · presencial"));
        QCOMPARE(model->proximaSesionLabel(byId(*model, friday)), QStringLiteral("Vie 13 · 11:00 · presencial"));
        QCOMPARE(model->proximaSesionLabel(byId(*model, nextWeek)), QStringLiteral("Mié 18 mar · 17:00 · presencial"));
        QCOMPARE(model->proximaSesionLabel(byId(*model, first)), QStringLiteral("Primera consulta · mañana · 09:00"));
        QVERIFY(!model->tieneSesionHoy(byId(*model, tomorrow)));
    }

    // Runs again with the computer in Europe/Madrid: 29 March 2026 lasts 23
    // hours there, and tomorrow must still read as tomorrow.
    void tomorrowAcrossADaylightSavingChange()
    {
        // 29 March 2026, 12:00 in Montevideo (15:00 UTC).
        PatientsBackend b(1'774'796'400'000'000LL);
        const QString id = bookedPatient(b, QStringLiteral("Domingo"), 1, 10);
        std::unique_ptr<PatientsViewModel> model(b.makeViewModel());
        runSync(model->load());
        runSync(model->loadAgenda());
        QCOMPARE(model->proximaSesionLabel(byId(*model, id)), QStringLiteral("Mañana · 10:00 · presencial"));
    }

    // The rows stand at the edges of each wording. From 7 to 34 days the label gives whole weeks,
    // rounded down: 13 / 7 is 1 and 34 / 7 is 4. From 35 days it gives the date, and 35 days
    // before 11 March is 4 February.
    void lastSessionBuckets_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("label");
        QTest::newRow("0") << 0 << "Última sesión hoy";
        QTest::newRow("1") << 1 << "Última sesión ayer";
        QTest::newRow("2") << 2 << "Última sesión hace 2 días";
        QTest::newRow("6") << 6 << "Última sesión hace 6 días";
        QTest::newRow("7") << 7 << "Última sesión hace 1 semana";
        QTest::newRow("13") << 13 << "Última sesión hace 1 semana";
        QTest::newRow("14") << 14 << "Última sesión hace 2 semanas";
        QTest::newRow("34") << 34 << "Última sesión hace 4 semanas";
        QTest::newRow("35") << 35 << "Última sesión · Mié 4 feb";
    }

    void lastSessionBuckets()
    {
        QFETCH(int, days);
        QFETCH(QString, label);
        // A fixed day, passed in as an argument, keeps the result independent of any clock.
        const QDate today(2026, 3, 11);
        QCOMPARE(PatientsViewModel::ultimaSesionLabel(today.addDays(-days), today), label);
    }

    // With no booking known for the patient, the label falls back to the last session on record.
    void lastSessionFromTheRecord()
    {
        PatientsBackend b;
        std::unique_ptr<PatientsViewModel> model(b.makeViewModel());
        // The record still has a session count of 3 from the defaults. The label goes by the
        // missing date, not by that count.
        const PacienteListaDto never = patient([](auto &) {});
        QCOMPARE(model->proximaSesionLabel(never), QStringLiteral("Sin sesiones"));
        // Ten days ago at 22:30 in Montevideo is already the next UTC day.
        const PacienteListaDto tenDays = patient([](auto &f) {
            // 01:30 UTC on 2 March is 22:30 on 1 March at the clinic. Counted from 11 March that
            // is 10 days, and 10 / 7 gives one week.
            f.ultimaSesionEn = QDateTime(QDate(2026, 3, 2), QTime(1, 30), QTimeZone::utc());
        });
        QCOMPARE(model->proximaSesionLabel(tenDays), QStringLiteral("Última sesión hace 1 semana"));
    }

    // An empty template or framework and an approach of -1 mean that the field is left unset,
    // which differs from a value that is set but unknown.
    void noteLabels_data()
    {
        QTest::addColumn<int>("estilo");
        QTest::addColumn<QString>("plantilla");
        QTest::addColumn<QString>("marco");
        QTest::addColumn<int>("enfoque");
        QTest::addColumn<QString>("label");
        QTest::newRow("SOAP alone") << 0 << "" << "" << -1 << "SOAP";
        QTest::newRow("TCC") << 0 << "" << "" << 1 << "SOAP · TCC";
        // An approach outside the known values reads as the profile's own, while an unknown style,
        // 9 further down, falls back to SOAP.
        QTest::newRow("unknown approach") << 0 << "" << "" << 7 << "SOAP · Usar el de mi perfil";
        QTest::newRow("DAP integrativo") << 1 << "" << "" << 0 << "DAP · Integrativo";
        QTest::newRow("BIRP sistémico") << 2 << "" << "" << 4 << "BIRP · Sistémico";
        QTest::newRow("GIRP humanista") << 3 << "" << "" << 5 << "GIRP · Humanista";
        QTest::newRow("unknown style") << 9 << "" << "" << 2 << "SOAP · Psicodinámico";
        // Own names win over the built-in ones and are trimmed: the template replaces the style
        // DAP, and the framework replaces approach 3, which would otherwise read ACT.
        QTest::newRow("own template and framework") << 1 << " Nota breve " << " Mentalización " << 3
                                                    << "Nota breve · Mentalización";
        // A template of spaces alone is set but empty once trimmed, so the style's name is used
        // after all.
        QTest::newRow("blank template") << 3 << "  " << "" << 3 << "GIRP · ACT";
    }

    void noteLabels()
    {
        QFETCH(int, estilo);
        QFETCH(QString, plantilla);
        QFETCH(QString, marco);
        QFETCH(int, enfoque);
        QFETCH(QString, label);
        const PacienteListaDto p = patient([&](auto &f) {
            f.estiloNota = models::EstiloNota(estilo);
            // Leaving the field untouched keeps it unset, so the rows also cover records that lack
            // it.
            if (!plantilla.isEmpty())
                f.plantillaNombre = plantilla;
            if (!marco.isEmpty())
                f.marcoNombre = marco;
            if (enfoque >= 0)
                f.enfoqueTerapeutico = models::EnfoqueTerapeutico(enfoque);
        });
        QCOMPARE(PatientsViewModel::notasLabel(p), label);
        // The note style is the label's part before the first separator. A label without a
        // separator, such as "SOAP", is taken whole.
        QCOMPARE(PatientsViewModel::noteStyle(p), label.section(QStringLiteral(" · "), 0, 0));
    }

    // Sending a link goes through a confirmation dialog, then the slug, then the opener. The
    // opener here only records its requests, so the test can see what would be opened and how
    // often.
    void enviarLinkAsksFirstAndKeepsTheSlug()
    {
        PatientsBackend b;
        b.open(QSize(420, 800), false);
        std::unique_ptr<PatientsViewModel> model(b.makeViewModel());
        QList<PatientsViewModel::InviteRequest> opened;
        model->setInviteOpener([&opened](PatientsViewModel::InviteRequest request) -> core::Task<> {
            opened.append(request);
            co_return;
        });
        runSync(model->load());
        const PacienteListaDto ana = byId(*model, QStringLiteral("7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3c1002"));
        b.server.clearRequests();

        // Cancelled: nothing is read, nothing opens.
        auto cancelled = testing_support::start(model->enviarLink(ana));
        QVERIFY(spinUntil([&] { return inOverlay<QWidget>(b, "invite-link-info-dialog"); }));
        auto *description = inOverlay<TextLine>(b, "invite-link-info-description");
        QVERIFY(description->text().startsWith(QStringLiteral("Este es un link personal para enviarle a Ana.")));
        inOverlay<TextLink>(b, "invite-link-info-cancel")->tap();
        QVERIFY(spinUntil([&] { return cancelled->done; }));
        // The call may finish before the dialog has gone. Waiting for it to disappear keeps the
        // next round from finding and tapping the old one.
        QVERIFY(spinUntil([&] { return !inOverlay<QWidget>(b, "invite-link-info-dialog"); }));
        QVERIFY(opened.isEmpty());
        QVERIFY(b.server.requestsTo("/api/app/staff/me").isEmpty());

        // Confirmed: the slug is read once and kept.
        for (int time = 0; time < 2; ++time) {
            auto sent = testing_support::start(model->enviarLink(ana));
            QVERIFY(spinUntil([&] { return inOverlay<AppButton>(b, "invite-link-info-confirm"); }));
            inOverlay<AppButton>(b, "invite-link-info-confirm")->tap();
            QVERIFY(spinUntil([&] { return sent->done; }));
            QVERIFY(spinUntil([&] { return !inOverlay<QWidget>(b, "invite-link-info-dialog"); }));
        }
        QCOMPARE(opened.size(), 2);
        // Two confirmed sends but one profile request: the second send used the slug kept from the
        // first.
        QCOMPARE(b.server.requestsTo("/api/app/staff/me").size(), 1);
        // The link ends in the slug and then the patient's id, so it points to one patient of one
        // professional.
        QVERIFY(opened[0].link.endsWith(QStringLiteral("/p/") + *model->slug() + QStringLiteral("/") + ana.id()));
        QCOMPARE(opened[0].nombre, QStringLiteral("Ana"));
        QCOMPARE(opened[0].nombreCompleto, std::optional<QString>(QStringLiteral("Ana Sosa")));
        QCOMPARE(opened[0].telefono, std::optional<QString>(QStringLiteral("+598 99 214 873")));
        // The request carries a callback for the opened view to report back with; what it is given
        // appears as a snackbar.
        opened[0].feedback(QStringLiteral("Link copiado"));
        QCOMPARE(b.snackbars, QStringList{QStringLiteral("Link copiado")});

        // The desktop table skips the dialog.
        runSync(model->enviarLink(ana, true));
        QCOMPARE(opened.size(), 3);
    }

    // Only a slug that was really obtained is kept. An answer without one and a failed request
    // both end in the same message, and each attempt asks the server again.
    void enviarLinkWithoutASlugAsksAgainEachTime()
    {
        PatientsBackend b;
        b.open(QSize(420, 800), false);
        std::unique_ptr<PatientsViewModel> model(b.makeViewModel());
        int opened = 0;
        model->setInviteOpener([&opened](PatientsViewModel::InviteRequest) -> core::Task<> {
            ++opened;
            co_return;
        });
        runSync(model->load());
        const PacienteListaDto someone = model->pacientes().first();
        // The faults are used in the order they are queued: the first attempt gets a valid profile
        // with no slug in it, the second gets status 500.
        b.server.faults().answerNext("/api/app/staff/me", DevReply::json(nlohmann::ordered_json{{"name", "Lucía"}}));
        b.server.faults().status("/api/app/staff/me", 500);
        for (int time = 0; time < 2; ++time)
            runSync(model->enviarLink(someone, true));
        // Without a slug there is no link to show, so the opener must not be called at all.
        QCOMPARE(opened, 0);
        QCOMPARE(b.server.requestsTo("/api/app/staff/me").size(), 2);
        const QString text = QStringLiteral("No se pudo armar el link. Revisá tu perfil público.");
        QCOMPARE(b.snackbars, QStringList({text, text}));
    }
};

// Supplies main() with the application object that the widget tests need. The include after it
// brings in the moc output, which a Q_OBJECT class defined in a .cpp file requires.
QTEST_MAIN(TestPatientsViewModel)
#include "test_patients_viewmodel.moc"
