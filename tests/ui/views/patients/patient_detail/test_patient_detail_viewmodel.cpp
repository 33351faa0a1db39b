// The patient record's view model against the stand-in back-end: the load and
// its failures, the upload overlay, saving, the consent gate and the labels.

#include "support/patient_record_rig.h"

#include "dev_reply.h"
#include "ui/views/patients/patient_detail/timeline_plan.h"

#include "core/navigation_service.h"
#include "routing/route_arguments.h"
#include "time/date_labels.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using models::PendingUploadStatus;
using models::TimelineFiltro;
using models::TimelineItem;
using models::TimelineItemKind;
using namespace date_labels;
using namespace testing_support;

namespace {

// A body that is not a JSON object comes back as an empty object, so a value looked up in it is
// empty rather than an error.
QJsonObject jsonOf(const QByteArray &body)
{
    return QJsonDocument::fromJson(body).object();
}

// One letter per row, in the rows' own order, so a whole timeline can be compared at once. The
// letters are S, M and A, and a row of any kind outside those three counts as G.
QStringList kindsOf(const QList<TimelineItem> &rows)
{
    QStringList kinds;
    for (const TimelineItem &row : rows)
        kinds.append(row.kind == TimelineItemKind::session     ? QStringLiteral("S")
                     : row.kind == TimelineItemKind::milestone ? QStringLiteral("M")
                     : row.kind == TimelineItemKind::admission ? QStringLiteral("A")
                                                               : QStringLiteral("G"));
    return kinds;
}

// The id is made from the start alone: two reservations that start at the same millisecond share
// an id, whoever the patient is. Tests that tell reservations apart by id must give them different
// starts.
models::ReservationDto reservation(const QString &pacienteId, const QDateTime &start, int minutes = 50)
{
    models::ReservationDto::Fields f;
    f.id = QStringLiteral("r-") + QString::number(start.toMSecsSinceEpoch());
    f.pacienteId = pacienteId;
    f.startDate = start;
    // The minutes are widened before the multiplication so that it is done in 64 bits. With the
    // default 50, the end falls 3000 seconds after the start.
    f.endDate = start.addSecs(qint64(minutes) * 60);
    return models::ReservationDto(f);
}

// The side panel closing at once with `answer`.
core::Task<std::optional<QVariant>> answerPanel(QWidget *panel, std::optional<QVariant> answer)
{
    // The builder in the fixed-sessions test makes its widget without a parent, so this coroutine
    // takes ownership of the panel and deletes it before giving the answer.
    delete panel;
    co_return answer;
}

} // namespace

// Qt Test runs each private slot as a test and first calls the slot of the same name ending in
// _data, if there is one, to fill its rows. The class has no members: a test that needs a back-end
// builds its own PatientRecordRig, so patients, faults and request counts do not pass from one
// test or row to the next.
class TestPatientDetailViewModel : public QObject
{
    Q_OBJECT

private slots:
    void loadsSessionsNotesAndAGeneralNoteLast();
    void aNoteThatCannotBeReadSaysSoOnItsRow_data();
    void aNoteThatCannotBeReadSaysSoOnItsRow();
    void aSlowNoteKeepsOnlyItsRowWaiting();
    void aPartOfTheRecordFailingSaysSoAlone_data();
    void aPartOfTheRecordFailingSaysSoAlone();
    void aFailedPatientRequestsNothingMore();
    void aPatientThatIsGoneOpensNothing();
    void aFailedTemplateListSkipsFrameworks();
    void pendingSessionsGoInFrontInReverseQueueOrder();
    void uploadOverlayAcrossTheSixStatesAndAfterTheQueueDropsIt_data();
    void uploadOverlayAcrossTheSixStatesAndAfterTheQueueDropsIt();
    void desktopTimelinePerFilter();
    void timelineFechaLabel();
    void initialSectionIsClamped_data();
    void initialSectionIsClamped();
    void persistBodies_data();
    void persistBodies();
    void saveSendsTheBodyAndAppliesTheAnswer();
    void aFailedSaveKeepsTheEdits_data();
    void aFailedSaveKeepsTheEdits();
    void priceField_data();
    void priceField();
    void aTemplateChosenOnlyForThisSessionSendsNothing();
    void consentGate();
    void labels();
    void intakeTexts();
    void agenda();
    void sesionesFijasPanelClosedWithoutSavingDoesNotReload();
    void unsavedDataAreEveryValueChanged_data();
    void unsavedDataAreEveryValueChanged();
};

void TestPatientDetailViewModel::loadsSessionsNotesAndAGeneralNoteLast()
{
    PatientRecordRig rig;
    const QString id = rig.newPatient(QStringLiteral("Elena Ruiz"));
    // The third argument is the session's age, so the larger number is the older session: 48
    // against 2 is what puts `second` ahead of `first` in the timeline below.
    const QString first = rig.addSession(id, 1, 48, QStringLiteral("Primera charla."), {QStringLiteral("Familia")}).id;
    const QString second = rig.addSession(id, 2, 2).id;
    // The number is the note's state. The checks below tie 4 to a note that is finished and 3 to
    // one that is ready for review.
    rig.addNote(first, 4);
    rig.addNote(second, 3);
    auto *model = rig.model(id);
    QSignalSpy notified(model, &core::BaseViewModel::changed);
    runSync(model->load());
    QVERIFY(!model->pageLoadFailed());
    QCOMPARE(model->nombreCompleto(), QStringLiteral("Elena Ruiz"));
    QCOMPARE(model->nombreValue(), std::optional<QString>(QStringLiteral("Elena")));
    const QList<TimelineItem> &timeline = model->timeline();
    // Newest first, as the sessions come.
    QCOMPARE(kindsOf(timeline), (QStringList{"S", "S", "G"}));
    QCOMPARE(timeline.at(0).sesionId, std::optional<QString>(second));
    // The second session was added without a summary, so its row tells the state of its transcript
    // instead. The first row's text is the summary it was given.
    QCOMPARE(timeline.at(0).body, QStringLiteral("Transcripción con tramos faltantes."));
    QVERIFY(timeline.at(0).hasNote && timeline.at(0).readyForReview);
    QCOMPARE(timeline.at(1).body, QStringLiteral("Primera charla."));
    QVERIFY(timeline.at(1).hasNote && !timeline.at(1).readyForReview);
    // No general note has been written, so its row is a placeholder. The text uses the first name
    // alone, \"Elena\" out of \"Elena Ruiz\".
    QVERIFY(timeline.at(2).placeholder);
    QCOMPARE(timeline.at(2).body,
             QStringLiteral("Escribe lo que ya sabes de Elena: motivo de consulta, antecedentes, acuerdos."));
    QCOMPARE(timeline.at(2).dateLabel, QStringLiteral("Inicio"));
    // One request per note, every one of them.
    QCOMPARE(rig.count("GET", "/api/app/nota-clinica/"), 2);
    QVERIFY(!model->showBones());
    // The signal may come only once the event loop runs again after the load, so the test waits
    // for it instead of reading the count at once.
    QVERIFY(spinUntil([&] { return notified.count() > 0; }));
}

// One approved note among three that the server does not give (an error,
// its answer cut short, a gateway without words, the connection dropped), on
// the first load and on a refresh: the record loads, that row alone says its
// note could not be read (never "Notas pendientes"), stays under the notes
// filter, and its retry reads that note alone: failing again it says so,
// working it shows the note.
void TestPatientDetailViewModel::aNoteThatCannotBeReadSaysSoOnItsRow_data()
{
    // Four faults, each on a first load and on a refresh, make eight rows. The row name is built
    // from both values, so a failure tells which pair broke.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("refresh");
    for (const char *fault : {"500", "cut", "502 without words", "dropped"})
        for (const bool refresh : {false, true})
            QTest::addRow("%s, %s", fault, refresh ? "refresh" : "first load") << QString::fromLatin1(fault) << refresh;
}

void TestPatientDetailViewModel::aNoteThatCannotBeReadSaysSoOnItsRow()
{
    QFETCH(QString, fault);
    QFETCH(bool, refresh);
    PatientRecordRig rig;
    const QString id = rig.newPatient();
    const QString a = rig.addSession(id, 1, 30).id;
    const QString b = rig.addSession(id, 2, 20).id;
    const QString c = rig.addSession(id, 3, 10).id;
    // All three notes are in the same state, so any difference between the rows afterwards comes
    // from the fault on b's note and not from the data.
    for (const QString &s : {a, b, c})
        rig.addNote(s, 4);
    const QByteArray nota = QByteArray("/api/app/nota-clinica/") + b.toUtf8();
    // The faults stay armed after the load has used some of them. The first retry further down
    // counts on that: it must fail again, and only faults().clear() lets the second one through.
    const auto fail = [&] {
        constexpr int times = 20; // whatever the client tries again
        // The four faults fail at different points: a 500 by its status, the cut answer only when
        // its JSON is parsed (its status is 200), the dropped connection without any answer, and
        // the 502 with an HTML body that holds no message to show.
        if (fault == u"500")
            rig.faults().status(nota, 500, times);
        else if (fault == u"cut")
            rig.faults().answerNext(nota, DevReply::text(200, "{\"id\": \"n\", \"estado\": 4, \"conten", "application/json"),
                                    times);
        else if (fault == u"dropped")
            rig.faults().drop(nota, times);
        else
            rig.faults().answerNext(nota, DevReply::text(502, "<html><body>Bad Gateway</body></html>", "text/html"),
                                    times);
    };
    auto *model = rig.model(id);
    // For a refresh the first load runs before the faults are set, so the note has already been
    // read once when the second reading fails. The row must then turn to unread and not keep the
    // earlier note.
    if (refresh)
        runSync(model->load());
    fail();
    runSync(refresh ? model->refresh() : model->load());
    QVERIFY(!model->pageLoadFailed());
    QVERIFY(!model->notesLoading());
    // Three sessions and the general-note row: the failed note takes no row away.
    QCOMPARE(model->timeline().size(), 4);
    // The timeline is read again on each call, so the same lambda sees the rows before, during and
    // after a retry. A row with an empty optional id equals no QString and is passed over; an id
    // without a row gives a default item.
    const auto rowOf = [&](const QString &sesionId) {
        for (const TimelineItem &item : model->timeline())
            if (item.sesionId == sesionId)
                return item;
        return TimelineItem();
    };
    QVERIFY(rowOf(a).hasNote && !rowOf(a).noteUnread);
    QVERIFY(rowOf(c).hasNote && !rowOf(c).noteUnread);
    QVERIFY(rowOf(b).noteUnread);
    QVERIFY(!rowOf(b).noteLoading);
    QVERIFY(!rowOf(b).hasNote);
    // The tag is optional. A row whose note could not be read has one, and the same row has none
    // after the retry that works.
    QCOMPARE(patient_record::paneCardTag(rowOf(b))->first, QStringLiteral("No se pudo leer la nota"));
    // The notes filter keeps it: its note may well be there.
    model->setTimelineFiltro(TimelineFiltro::notas);
    bool underNotes = false;
    for (const TimelineItem &row : model->desktopTimeline())
        underNotes = underNotes || row.sesionId == b;
    QVERIFY(underNotes);

    // Its retry asks for that note alone.
    const int sessionsRead = rig.count("GET", "/api/app/sesiones");
    const int notesRead = rig.count("GET", "/api/app/nota-clinica/");
    // Started without waiting, so that the row can be seen in its loading state. runSync would
    // return only after that state had passed.
    auto again = start(model->retryNote(b));
    QVERIFY(rowOf(b).noteLoading);
    QVERIFY(spinUntil([&] { return again->done; }));
    QVERIFY(rowOf(b).noteUnread);
    // The newest message is the last in the list. value() gives an empty string for an index out
    // of range, so an empty list fails the comparison instead of crashing the test.
    QCOMPARE(rig.snackbars.value(rig.snackbars.size() - 1), QStringLiteral("Todavía no se pudo leer la nota."));
    rig.faults().clear();
    runSync(model->retryNote(b));
    QVERIFY(!rowOf(b).noteUnread && !rowOf(b).noteLoading);
    QVERIFY(rowOf(b).hasNote);
    QCOMPARE(patient_record::paneCardTag(rowOf(b)), std::nullopt);
    QCOMPARE(rig.count("GET", "/api/app/sesiones"), sessionsRead);
    QVERIFY(rig.count("GET", "/api/app/nota-clinica/") > notesRead);
}

// A note that takes its time: the record, its other sessions' notes, its
// templates and intake show while that row alone says its note is on its
// way (the notes' own busy state), and it fills in when it arrives.
void TestPatientDetailViewModel::aSlowNoteKeepsOnlyItsRowWaiting()
{
    PatientRecordRig rig;
    const QString id = rig.newPatient(QStringLiteral("Elena Ruiz"));
    const QString a = rig.addSession(id, 1, 30).id;
    const QString b = rig.addSession(id, 2, 20).id;
    rig.addNote(a, 4);
    rig.addNote(b, 3);
    // The server keeps back the answer to b's note until releaseHeld(), which makes the state in
    // between last as long as the checks need it.
    rig.faults().hold(QByteArray("/api/app/nota-clinica/") + b.toUtf8());
    auto *model = rig.model(id);
    auto loading = start(model->load());
    // Both conditions are needed: the held request shows that b's note has been asked for, and the
    // content key no longer being busy shows that the rest of the record has been read.
    QVERIFY(spinUntil([&] { return rig.server().heldCount() == 1 && !model->busy(PatientDetailViewModel::contentKey); }));
    // The two notes may be answered in any order, so a's row is waited for on its own before its
    // flags are checked.
    QVERIFY(spinUntil([&] {
        for (const TimelineItem &item : model->timeline())
            if (item.sesionId == a && item.noteLoading)
                return false;
        return true;
    }));
    // The load's task is not done until the last note is in, though the record already shows. What
    // the page draws therefore has to follow showBones() and notesLoading(), not the end of
    // load().
    QVERIFY(!loading->done);
    QVERIFY(!model->showBones());
    QVERIFY(!model->pageLoadFailed());
    QCOMPARE(model->nombreCompleto(), QStringLiteral("Elena Ruiz"));
    QVERIFY(model->notesLoading());
    for (const TimelineItem &item : model->timeline()) {
        if (item.sesionId == a)
            QVERIFY(item.hasNote && !item.noteLoading);
        if (item.sesionId == b) {
            // The three flags tell waiting, read and failed apart. A slow note must set the first
            // alone, or the row would offer a retry for a request still on its way.
            QVERIFY(item.noteLoading && !item.hasNote && !item.noteUnread);
            QCOMPARE(patient_record::paneCardTag(item)->first, QStringLiteral("Leyendo nota"));
        }
    }
    rig.server().releaseHeld();
    QVERIFY(spinUntil([&] { return loading->done; }));
    QVERIFY(!model->notesLoading());
    // b's note was added in state 3, so once it arrives the row has a note and is also ready for
    // review.
    for (const TimelineItem &item : model->timeline())
        if (item.sesionId == b)
            QVERIFY(item.hasNote && item.readyForReview && !item.noteLoading);
}

// The record's other parts read on their own, each failing by an error, an
// unreadable answer or a dropped connection: the intake answers (never "no
// intake": the section says they could not be read) and the coming
// appointments (the fixed-sessions card says so and opens no change to a
// series it does not know), the note templates and the frameworks (the
// configuration says which could not be read). The record and its notes
// stand; each part's own retry reads it alone.
void TestPatientDetailViewModel::aPartOfTheRecordFailingSaysSoAlone_data()
{
    // Four parts with three faults each make twelve rows. Every row breaks a single part, so the
    // checks on the other parts show that its failure does not spread.
    QTest::addColumn<QString>("part");
    QTest::addColumn<QString>("fault");
    for (const char *part : {"intake", "agenda", "templates", "frameworks"})
        for (const char *fault : {"500", "unreadable", "dropped"})
            QTest::addRow("%s, %s", part, fault) << QString::fromLatin1(part) << QString::fromLatin1(fault);
}

void TestPatientDetailViewModel::aPartOfTheRecordFailingSaysSoAlone()
{
    QFETCH(QString, part);
    QFETCH(QString, fault);
    PatientRecordRig rig;
    const QString id = rig.newPatient(QStringLiteral("Elena Ruiz"));
    const QString s1 = rig.addSession(id, 1, 30).id;
    rig.addNote(s1, 4);
    // The intake path ends in a wildcard because its request goes on below it, with by-paciente/.
    // The other three are matched as they stand.
    const QByteArray path = part == u"intake"      ? QByteArray("/api/app/respuesta-formulario-admision/*")
                            : part == u"agenda"    ? QByteArray("/api/app/staff/agenda")
                            : part == u"templates" ? QByteArray("/api/app/plantillas-nota")
                                                   : QByteArray("/api/app/marcos-terapeuticos");
    constexpr int times = 20; // whatever the client tries again
    if (fault == u"500")
        rig.faults().status(path, 500, times);
    else if (fault == u"unreadable")
        rig.faults().answerNext(path, DevReply::text(200, "[{\"id\": ", "application/json"), times);
    else
        rig.faults().drop(path, times);
    int panels = 0;
    auto *model = rig.model(id);
    // The builder only counts its calls and gives no widget. The count must still be zero after
    // openSesionesFijas() on an agenda that could not be read.
    model->setSesionesFijasBuilder([&panels](const PatientDetailViewModel::SesionesFijasRequest &) {
        ++panels;
        return static_cast<QWidget *>(nullptr);
    });
    // The agenda has a call of its own, made here for every row, so that agendaUnread() being
    // false for the intake, templates and frameworks rows means it was read and not just left
    // unasked.
    runSync(model->load());
    runSync(model->loadAgendaPaciente());
    QVERIFY(!model->pageLoadFailed());
    QCOMPARE(model->nombreCompleto(), QStringLiteral("Elena Ruiz"));
    // The only session stands first, and its note must have been read whichever part failed.
    QVERIFY(model->timeline().first().hasNote);
    const bool templates = part == u"templates";
    const bool frameworks = part == u"frameworks";
    // The frameworks are read after the templates: never read, they are
    // not known either.
    QCOMPARE(model->plantillasUnread(), templates);
    QCOMPARE(model->marcosUnread(), templates || frameworks);
    // One message covers both lists. The templates row leaves both flags set and names both lists;
    // the frameworks row leaves only marcosUnread() set and names the frameworks alone.
    if (templates || frameworks) {
        QCOMPARE(model->plantillasFailure(),
                 templates ? QStringLiteral("No se pudieron leer tus plantillas de nota ni tus marcos terapéuticos.")
                           : QStringLiteral("No se pudieron leer tus marcos terapéuticos."));
        QVERIFY(!model->admisionUnread());
        QVERIFY(!model->agendaUnread());
        // The faults were armed for 20 requests and would outlast the load, so they are cleared
        // before the retry. One retryPlantillas() then makes both lists known.
        rig.faults().clear();
        runSync(model->retryPlantillas());
        QVERIFY(!model->plantillasUnread());
        QVERIFY(!model->marcosUnread());
        QVERIFY(model->plantillasFailure().isEmpty());
        return;
    }
    // Intake and agenda are checked against each other: the one that failed says so and the other
    // does not. Each has its own retry, and neither needs a new load().
    if (part == u"intake") {
        QVERIFY(model->admisionUnread());
        QVERIFY(!model->agendaUnread());
        rig.faults().clear();
        runSync(model->retryAdmision());
        QVERIFY(!model->admisionUnread());
        return;
    }
    // Only the agenda rows get this far. Unread and loaded are separate flags, so an agenda that
    // failed is not taken for one that was read and found empty.
    QVERIFY(model->agendaUnread());
    QVERIFY(!model->agendaCargada());
    QVERIFY(!model->admisionUnread());
    // Opening the panel on an agenda that was not read must not reach the builder: it would offer
    // to change a series the model does not know.
    runSync(model->openSesionesFijas());
    QCOMPARE(panels, 0);
    rig.faults().clear();
    runSync(model->loadAgendaPaciente());
    QVERIFY(!model->agendaUnread());
    QVERIFY(model->agendaCargada());
}

void TestPatientDetailViewModel::aFailedPatientRequestsNothingMore()
{
    PatientRecordRig rig;
    const QString id = rig.newPatient();
    // Cleared after the set-up so that the zeros below speak only of what load() sends.
    rig.server().clearRequests();
    // The path holds the patient's id, so only the patient's own request fails. The fault is used
    // up by the first load, which is why the second one works without faults().clear().
    rig.faults().status(QByteArray("/api/app/pacientes/") + id.toUtf8(), 500);
    auto *model = rig.model(id);
    runSync(model->load());
    QVERIFY(model->pageLoadFailed());
    QVERIFY(model->recordUnreadable());
    // A failed load is no failed save: the form's "No se pudo guardar" stays away.
    QVERIFY(!model->hasError());
    QVERIFY(model->timeline().isEmpty());
    QVERIFY(model->nombreCompleto().isEmpty());
    // The patient is read first and the rest waits for it. Zero requests for sessions, templates,
    // frameworks and intake shows that load() stops there and does not gather more failures.
    QCOMPARE(rig.count("GET", "/api/app/sesiones"), 0);
    QCOMPARE(rig.count("GET", "/api/app/plantillas-nota"), 0);
    QCOMPARE(rig.count("GET", "/api/app/marcos-terapeuticos"), 0);
    QCOMPARE(rig.count("GET", "/api/app/respuesta-formulario-admision"), 0);
    // The next load that works clears the error.
    runSync(model->load());
    QVERIFY(!model->pageLoadFailed());
    QVERIFY(!model->nombreCompleto().isEmpty());
}

// A patient deleted elsewhere: the page knows why it has no record, and the
// record's doors stay shut (no consent asked for on a record never read, no
// recording, nothing sent).
void TestPatientDetailViewModel::aPatientThatIsGoneOpensNothing()
{
    PatientRecordRig rig;
    QStringList opened;
    // Each path the app tries to open is noted and no page is built, which is enough to tell that
    // the recording was never opened.
    rig.app.pages = [&](const QString &path, const QVariant &) -> QWidget * {
        opened.append(path);
        return nullptr;
    };
    // The server knows no patient by this id any more (deleted from another copy).
    const QString id = QStringLiteral("3f2a9c4e-0000-4000-8000-00000000dead");
    // Checks the starting point: if the store did know this id, the load would work and the test
    // would prove nothing about a missing patient.
    QVERIFY(!rig.server().store().pacienteById(id));
    auto *model = rig.model(id);
    runSync(model->load());
    QVERIFY(model->pageLoadFailed());
    QVERIFY(model->recordUnreadable());
    // The exception is kept under the page's load key, and its message names the reason, where a
    // plain failure flag could not tell a missing patient from a broken connection.
    QCOMPARE(ApiService::messageFrom(model->exceptionFor(model->pageLoadKey())), QStringLiteral("No encontramos ese paciente."));

    rig.server().clearRequests();
    // The answer is set to yes so that a dialog, if one were opened, would go on to record the
    // consent and start. An empty consentRequests then proves that the question was never put, not
    // that it was declined.
    rig.consentAnswer = true;
    runSync(model->startSession());
    QVERIFY(rig.consentRequests.isEmpty());
    QVERIFY(rig.snackbars.isEmpty());
    QCOMPARE(rig.count("PUT", "/api/app/pacientes/"), 0);
    QCOMPARE(rig.count("POST", "/api/app/pacientes/"), 0);
    QVERIFY(!opened.contains(QStringLiteral("/session-recording-view")));
}

void TestPatientDetailViewModel::aFailedTemplateListSkipsFrameworks()
{
    PatientRecordRig rig;
    const QString id = rig.newPatient();
    rig.server().clearRequests();
    rig.faults().status("/api/app/plantillas-nota", 500);
    // The fault hits the template list alone. The patient, the sessions and the intake answers are
    // read as usual, so the page itself does not count as failed.
    auto *model = rig.model(id);
    runSync(model->load());
    QVERIFY(!model->pageLoadFailed());
    QCOMPARE(rig.count("GET", "/api/app/plantillas-nota"), 1);
    QCOMPARE(rig.count("GET", "/api/app/marcos-terapeuticos"), 0);
    // With neither list read, both still offer a default choice, so the configuration always has
    // something to show here.
    QCOMPARE(model->plantillas().predeterminada(), QStringLiteral("Soap"));
    QCOMPARE(model->marcos().predeterminado(), QStringLiteral("Integrativo"));
    // The intake answers are still asked for.
    QCOMPARE(rig.count("GET", "/api/app/respuesta-formulario-admision/by-paciente/"), 1);
}

void TestPatientDetailViewModel::pendingSessionsGoInFrontInReverseQueueOrder()
{
    PatientRecordRig rig;
    const QString id = rig.newPatient();
    const QString listed = rig.addSession(id, 1, 5).id;
    // Each of this patient's uploads that has no row yet is put in front of the rows, in queue
    // order, so the later one ends up first: q1 goes in, then q2 ahead of it. The upload of
    // someone else is left out, and `listed` already has its row. That gives q2, q1, listed and
    // the general note: four rows.
    rig.uploads.queue = {pendingUpload(QStringLiteral("q1"), id, PendingUploadStatus::enCola),
                         pendingUpload(QStringLiteral("otro"), QStringLiteral("someone-else"), PendingUploadStatus::enCola),
                         pendingUpload(listed, id, PendingUploadStatus::subiendo),
                         pendingUpload(QStringLiteral("q2"), id, PendingUploadStatus::error)};
    auto *model = rig.model(id);
    runSync(model->load());
    const QList<TimelineItem> &timeline = model->timeline();
    QCOMPARE(timeline.size(), 4);
    QCOMPARE(timeline.at(0).sesionId, std::optional<QString>(QStringLiteral("q2")));
    QCOMPARE(timeline.at(1).sesionId, std::optional<QString>(QStringLiteral("q1")));
    // A session that is still only in the queue is labelled \"Hoy\".
    QCOMPARE(timeline.at(1).dateLabel, QStringLiteral("Hoy"));
    QCOMPARE(timeline.at(1).uploadLabel, std::optional<QString>(QStringLiteral("En cola")));
    QCOMPARE(timeline.at(0).uploadLabel, std::optional<QString>(QStringLiteral("Error al procesar")));
    // The listed session shows its upload, not its transcript state.
    QCOMPARE(timeline.at(2).sesionId, std::optional<QString>(listed));
    // The minutes are the ones pendingUpload() fills in when the call gives none.
    QCOMPARE(timeline.at(2).body, QStringLiteral("Procesando audio (1 de 3 minutos)…"));
}

void TestPatientDetailViewModel::uploadOverlayAcrossTheSixStatesAndAfterTheQueueDropsIt_data()
{
    // The numbers are cast to PendingUploadStatus in the test, so they follow the order of that
    // enum. A value added in its middle would shift the rows after it away from their names.
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("body");
    QTest::newRow("enCola") << 0 << "En cola" << "Audio en cola (2 de 5 minutos).";
    QTest::newRow("subiendo") << 1 << "Procesando audio" << "Procesando audio (2 de 5 minutos)…";
    QTest::newRow("finalizando") << 2 << "Finalizando" << "Finalizando procesamiento (2 de 5 minutos)…";
    QTest::newRow("sinConexion") << 3 << "Sin conexión" << "Procesamiento en pausa sin conexión (2 de 5 minutos).";
    QTest::newRow("error") << 4 << "Error al procesar" << "Error al procesar audio (2 de 5 minutos).";
    QTest::newRow("listo") << 5 << "Listo" << "Audio listo (2 de 5 minutos).";
}

void TestPatientDetailViewModel::uploadOverlayAcrossTheSixStatesAndAfterTheQueueDropsIt()
{
    QFETCH(int, status);
    QFETCH(QString, label);
    QFETCH(QString, body);
    PatientRecordRig rig;
    const QString id = rig.newPatient();
    const QString sesion = rig.addSession(id, 1, 5, QStringLiteral("Resumen.")).id;
    auto *model = rig.model(id);
    runSync(model->load());
    // The session starts with its own summary as text and no upload, so the changes below come
    // from the queue alone.
    QCOMPARE(model->timeline().at(0).uploading, false);
    // set() reaches the model at once: the row changes without another load. The pending-sessions
    // test fills the queue before the load instead.
    rig.uploads.set({pendingUpload(sesion, id, PendingUploadStatus(status), 2, 5)});
    QCOMPARE(model->timeline().at(0).uploading, true);
    QCOMPARE(model->timeline().at(0).uploadLabel, std::optional<QString>(label));
    QCOMPARE(model->timeline().at(0).body, body);
    // The general-note row is left alone.
    QCOMPARE(model->timeline().at(1).uploading, false);
    // An empty queue takes off the flag and the label. The row's text was replaced by the upload's
    // and the summary \"Resumen.\" is not put back here.
    rig.uploads.set({});
    QCOMPARE(model->timeline().at(0).uploading, false);
    QCOMPARE(model->timeline().at(0).uploadLabel, std::nullopt);
    // The last upload text stays until the next load.
    QCOMPARE(model->timeline().at(0).body, body);
}

void TestPatientDetailViewModel::desktopTimelinePerFilter()
{
    PatientRecordRig rig;
    const QString id = rig.newPatient();
    // The milestone made of blanks gets no row: three are given and two are shown. The ages 72, 48
    // and 24 make session 3 the newest and this one the oldest.
    const QString a = rig.addSession(id, 1, 72, QString(), {QStringLiteral("Uno"), QStringLiteral("  "), QStringLiteral("Dos")}).id;
    rig.addSession(id, 2, 48);
    rig.addSession(id, 3, 24, QString(), {QStringLiteral("Tres")});
    rig.addNote(a, 4);
    rig.addIntake(id);
    auto *model = rig.model(id);
    runSync(model->load());
    const struct {
        TimelineFiltro filtro;
        QStringList kinds;
    } cases[] = {
        // Newest first: the session with "Tres", the one without milestones,
        // then the first with "Uno" and "Dos".
        {TimelineFiltro::todo, {"S", "M", "S", "S", "M", "M", "G", "A"}},
        {TimelineFiltro::hitos, {"M", "M", "M"}},
        // The general note is not written: only the session with a note.
        {TimelineFiltro::notas, {"S"}},
    };
    // The same model goes through the filters one after another, so each list is also worked out
    // after a different filter had been set.
    for (const auto &c : cases) {
        model->setTimelineFiltro(c.filtro);
        QCOMPARE(kindsOf(model->desktopTimeline()), c.kinds);
    }
    model->setTimelineFiltro(TimelineFiltro::hitos);
    // Sessions run newest first, but the milestones of one session keep the order they were given
    // in: \"Tres\" from session 3, then \"Uno\" before \"Dos\" from session 1.
    const QList<TimelineItem> hitos = model->desktopTimeline();
    QCOMPARE(hitos.at(0).title, QStringLiteral("Tres"));
    QCOMPARE(hitos.at(1).title, QStringLiteral("Uno"));
    QCOMPARE(hitos.at(2).title, QStringLiteral("Dos"));
    // A milestone row carries the id and number of its session, so it can lead back to it, and has
    // no body of its own.
    QCOMPARE(hitos.at(1).sesionId, std::optional<QString>(a));
    QCOMPARE(hitos.at(1).sessionNumber, std::optional<int>(1));
    QVERIFY(hitos.at(1).body.isEmpty());
    model->setTimelineFiltro(TimelineFiltro::todo);
    // The intake row closes the unfiltered list, after the general note, and shows the answer that
    // rig.addIntake() stored.
    const TimelineItem admision = model->desktopTimeline().last();
    QCOMPARE(admision.title, QStringLiteral("Admisión"));
    QCOMPARE(admision.body, QStringLiteral("Duermo poco."));
}

void TestPatientDetailViewModel::timelineFechaLabel()
{
    PatientRecordRig rig;
    const core::CivilDateTime now = ClinicTime::now();
    // Three cases in turn: without a date the item's own label stands; today gives \"Hoy\" with
    // the time, padded to 09:05; any other day gives day and month without a time.
    TimelineItem item;
    item.dateLabel = QStringLiteral("Sesión");
    QCOMPARE(PatientDetailViewModel::timelineFechaLabel(item), QStringLiteral("Sesión"));
    item.date = core::CivilDateTime(now.date(), 9, 5);
    QCOMPARE(PatientDetailViewModel::timelineFechaLabel(item), QStringLiteral("Hoy · 09:05"));
    // The days are counted from the clinic's today and not written out, so the expected label
    // holds on whatever day the test runs.
    item.date = core::CivilDateTime(now.date().addDays(-3), 9, 5);
    QCOMPARE(PatientDetailViewModel::timelineFechaLabel(item), dayMonth(now.date().addDays(-3)));
}

void TestPatientDetailViewModel::initialSectionIsClamped_data()
{
    // The section is kept within 0 to 2: -1 rises to 0, 1 stays, and 5 and 7 both drop to 2.
    QTest::addColumn<int>("initial");
    QTest::addColumn<int>("seccion");
    QTest::newRow("-1") << -1 << 0;
    QTest::newRow("1") << 1 << 1;
    QTest::newRow("5") << 5 << 2;
    QTest::newRow("7") << 7 << 2;
}

void TestPatientDetailViewModel::initialSectionIsClamped()
{
    QFETCH(int, initial);
    QFETCH(int, seccion);
    PatientRecordRig rig;
    // The model is never loaded, so the clamping has to be done without a record.
    auto *model = rig.model(QStringLiteral("x"), initial);
    QCOMPARE(model->seccion(), seccion);
}

void TestPatientDetailViewModel::persistBodies_data()
{
    // The expected bodies show the rules: a surname is sent even when empty, a phone of blanks is
    // left out, and each limpiar flag is true only when nothing of its kind is chosen. In the
    // first row no template and no framework are picked, so both flags are true.
    QTest::addColumn<QString>("telefono");
    QTest::addColumn<QString>("apellido");
    QTest::addColumn<QString>("plantilla");
    QTest::addColumn<QString>("marco");
    QTest::addColumn<int>("enfoque");
    QTest::addColumn<QString>("expected");
    // enfoque -1: none.
    QTest::newRow("style, no framework, blank phone")
        << "   " << "" << "" << "" << -1
        << R"({"nombre":"Elena","apellido":"","estiloNota":2,"limpiarPlantilla":true,"limpiarEnfoque":true})";
    // An own template takes the place of the style, so estiloNota is missing although style 2 was
    // selected. An own framework likewise wins over approach 3, which is not sent either.
    QTest::newRow("own template and framework")
        << " 099 " << "Ruiz" << "p1" << "m1" << 3
        << R"({"nombre":"Elena","apellido":"Ruiz","telefono":"099","plantillaNotaId":"p1","limpiarPlantilla":false,"marcoTerapeuticoId":"m1","limpiarEnfoque":false})";
    // Without an own framework the standard approach 4 is sent by its number and limpiarEnfoque is
    // false. The style goes with limpiarPlantilla true, as no own template is chosen.
    QTest::newRow("standard approach")
        << "" << "Ruiz" << "" << "" << 4
        << R"({"nombre":"Elena","apellido":"Ruiz","estiloNota":2,"limpiarPlantilla":true,"enfoqueTerapeutico":4,"limpiarEnfoque":false})";
}

void TestPatientDetailViewModel::persistBodies()
{
    QFETCH(QString, telefono);
    QFETCH(QString, apellido);
    QFETCH(QString, plantilla);
    QFETCH(QString, marco);
    QFETCH(int, enfoque);
    QFETCH(QString, expected);
    PatientRecordRig rig;
    auto *model = rig.model(QStringLiteral("x"));
    // The style is chosen in every row and before the template. In the row with p1 this shows that
    // the template chosen later replaces it in the body.
    model->selectEstilo(2);
    if (!plantilla.isEmpty())
        model->selectPlantilla(plantilla);
    model->selectMarco(enfoque >= 0 ? std::optional<int>(enfoque) : std::nullopt,
                       marco.isEmpty() ? std::nullopt : std::optional<QString>(marco));
    model->setTelefono(telefono);
    // The body is parsed back into an object so that the order of the keys does not matter. The
    // whole object is compared: a key too many fails just like one missing, which is why the
    // reminders key is taken out first.
    QJsonObject body = QJsonDocument::fromJson(
                           QByteArray::fromStdString(PacientesApiService::updateBody(model->updateFor(QStringLiteral("Elena"), apellido)).dump()))
                           .object();
    // Not part of these cases.
    body.remove(QStringLiteral("whatsAppRecordatoriosOptOut"));
    QCOMPARE(body, QJsonDocument::fromJson(expected.toUtf8()).object());
}

void TestPatientDetailViewModel::saveSendsTheBodyAndAppliesTheAnswer()
{
    PatientRecordRig rig;
    const QString id = rig.newPatient(QStringLiteral("Elena Ruiz"));
    auto *model = rig.model(id);
    runSync(model->load());
    // The values are typed with blanks round them to show what happens to each: name and e-mail
    // are sent trimmed, the empty surname is sent as empty, and the phone of blanks is not sent at
    // all.
    model->setNombreValue(QStringLiteral("  Elena María "));
    model->setApellidoValue(QString());
    model->setTelefono(QStringLiteral("   "));
    model->setEmail(QStringLiteral(" elena@correo.uy "));
    model->setPrecioTexto(QStringLiteral("2.500"));
    runSync(model->save());
    QVERIFY(!model->hasError());
    const QJsonObject body = jsonOf(rig.lastBody("PUT", "/api/app/pacientes/"));
    QCOMPARE(body.value(QStringLiteral("nombre")).toString(), QStringLiteral("Elena María"));
    // The key itself is checked first, because value() of a missing key also reads as an empty
    // string and the next line alone could not tell the two apart.
    QVERIFY(body.contains(QStringLiteral("apellido")));
    QCOMPARE(body.value(QStringLiteral("apellido")).toString(), QString());
    QVERIFY(!body.contains(QStringLiteral("telefono")));
    QCOMPARE(body.value(QStringLiteral("email")).toString(), QStringLiteral("elena@correo.uy"));
    // The point groups thousands, so \"2.500\" is two thousand five hundred and not two and a
    // half.
    QCOMPARE(body.value(QStringLiteral("precioSesion")).toDouble(), 2500.0);
    // With an empty surname the full name is the first name alone, with no blank left at its end.
    QCOMPARE(model->nombreCompleto(), QStringLiteral("Elena María"));
    QCOMPARE(model->precioSesion(), std::optional<double>(2500.0));

    // A name of blanks sends nothing.
    const int puts = rig.count("PUT", "/api/app/pacientes/");
    model->setNombreValue(QStringLiteral("   "));
    runSync(model->save());
    QCOMPARE(model->validationMessage(), QStringLiteral("El nombre no puede estar vacío."));
    QCOMPARE(rig.count("PUT", "/api/app/pacientes/"), puts);
}

// A save refused (500 at once) failed; one answered after the client's
// time-out (kept) or whose connection closed once it was read (not kept) is
// not known. The form keeps what was typed either way, and saving again
// leaves the patient on the server as typed.
void TestPatientDetailViewModel::aFailedSaveKeepsTheEdits_data()
{
    // The row name and the fault differ for two rows: \"late\" uses the delay and \"cut\" the
    // drop. The first message states a failure; the other two say that the outcome is not known,
    // because the server may already have kept the data.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");
    const QString next = QStringLiteral("Lo que escribiste sigue acá; «Guardar» lo envía otra vez tal cual.");
    QTest::newRow("500") << "500" << QStringLiteral("No se pudo guardar. Intentá de nuevo.");
    QTest::newRow("late") << "delay"
                          << QStringLiteral("No sabemos si se guardaron los datos del paciente: el servidor no "
                                            "respondió a tiempo. ")
                                 + next;
    QTest::newRow("cut") << "drop"
                         << QStringLiteral("No sabemos si se guardaron los datos del paciente: se cortó la conexión "
                                           "antes de que el servidor respondiera. ")
                                + next;
}

void TestPatientDetailViewModel::aFailedSaveKeepsTheEdits()
{
    QFETCH(QString, fault);
    PatientRecordRig rig;
    const QString id = rig.newPatient(QStringLiteral("Elena Ruiz"));
    auto *model = rig.model(id);
    runSync(model->load());
    model->setNombreValue(QStringLiteral("Elenita"));
    model->setEmail(QStringLiteral("e@correo.uy"));
    // The patient is read and saved under the same path, so the fault is armed only after the
    // load. Set earlier, it would be spent on the reading.
    const QByteArray path = QByteArray("/api/app/pacientes/") + id.toUtf8();
    if (fault == QLatin1String("500"))
        rig.faults().status(path, 500);
    else if (fault == QLatin1String("delay"))
        rig.faults().delay(path, 3'600'000);
    else
        rig.faults().drop(path);
    // Waiting for the PUT to reach the server comes before moving the clock. Otherwise the client
    // could time out on a request the server never received, which is another case than the late
    // answer.
    const int before = rig.count("PUT", "/api/app/pacientes/");
    auto saving = start(model->save());
    QVERIFY(spinUntil([&] { return rig.count("PUT", "/api/app/pacientes/") == before + 1; }));
    // The clock is moved by hand, with a short wait at each step so that the client's timers and
    // sockets get their turn. At most 70 steps of 1000 make 70,000, far below the delay of
    // 3,600,000, so it is the client's time-out that ends the save and not the late answer.
    for (int i = 0; i < 70 && !saving->done; ++i) {
        QTest::qWait(1);
        rig.app.backend.time.advance(1000);
    }
    QVERIFY(spinUntil([&] { return saving->done; }));
    QVERIFY(model->hasError());
    // QTEST compares with the \"message\" column of the current row, so the text needs no QFETCH.
    QTEST(model->saveErrorText(), "message");
    QVERIFY(!model->pageLoadFailed());
    // The submit key must be free again after each kind of failure, or the form could not be sent
    // a second time.
    QVERIFY(!model->busy(PatientDetailViewModel::submitKey));
    QCOMPARE(model->nombreValue(), std::optional<QString>(QStringLiteral("Elenita")));
    QCOMPARE(model->email(), QStringLiteral("e@correo.uy"));
    // The full name is the one from the record and the field holds what was typed. They differ
    // until a save is answered: \"Elena Ruiz\" against \"Elenita\".
    QCOMPARE(model->nombreCompleto(), QStringLiteral("Elena Ruiz"));

    // The fault was used up by the first save, so the same form is sent again as it stands and
    // goes through.
    runSync(model->save());
    QVERIFY(!model->hasError());
    QCOMPARE(model->nombreCompleto(), QStringLiteral("Elenita Ruiz"));
    // A second model reads the patient from the server, so the values compared are the stored ones
    // and not what the first model still held.
    auto *reread = rig.model(id);
    runSync(reread->load());
    QCOMPARE(reread->nombreCompleto(), QStringLiteral("Elenita Ruiz"));
    QCOMPARE(reread->email(), QStringLiteral("e@correo.uy"));
}

void TestPatientDetailViewModel::priceField_data()
{
    // A price of -1 stands for a save that goes through without a price in its body. In the rows
    // that are not sent the price is not looked at.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<double>("price");
    QTest::addColumn<QString>("message");
    QTest::newRow("grouped thousands") << "2.500" << true << 2500.0 << "";
    QTest::newRow("decimal comma") << "1.234,50" << true << 1234.5 << "";
    QTest::newRow("letters") << "dos mil" << false << 0.0 << "Revisá el precio.";
    QTest::newRow("two commas") << "1,2,3" << false << 0.0 << "Revisá el precio.";
    QTest::newRow("empty sends no price") << "  " << true << -1.0 << "";
}

void TestPatientDetailViewModel::priceField()
{
    QFETCH(QString, typed);
    QFETCH(bool, sent);
    QFETCH(double, price);
    QFETCH(QString, message);
    PatientRecordRig rig;
    const QString id = rig.newPatient(QStringLiteral("Elena Ruiz"));
    auto *model = rig.model(id);
    runSync(model->load());
    const int puts = rig.count("PUT", "/api/app/pacientes/");
    model->setPrecioTexto(typed);
    runSync(model->save());
    QCOMPARE(model->validationMessage(), message);
    // One PUT more when the text is a price or empty, none when it cannot be read. Compared with
    // the count from before, so requests made earlier do not matter.
    QCOMPARE(rig.count("PUT", "/api/app/pacientes/"), puts + (sent ? 1 : 0));
    if (sent) {
        const QJsonObject body = jsonOf(rig.lastBody("PUT", "/api/app/pacientes/"));
        if (price < 0)
            QVERIFY(!body.contains(QStringLiteral("precioSesion")));
        else
            QCOMPARE(body.value(QStringLiteral("precioSesion")).toDouble(), price);
    }
    // How the field starts, in the same notation.
    QCOMPARE(PatientDetailViewModel::precioTexto(2000.0), QStringLiteral("2.000"));
    // A whole amount has no decimals and any other has two, with the comma: 2000 gives 2.000 and
    // 2000.25 gives 2.000,25. No price gives an empty field, which the \"empty\" row shows can be
    // saved.
    QCOMPARE(PatientDetailViewModel::precioTexto(2000.25), QStringLiteral("2.000,25"));
    QCOMPARE(PatientDetailViewModel::precioTexto(std::nullopt), QString());
}

void TestPatientDetailViewModel::aTemplateChosenOnlyForThisSessionSendsNothing()
{
    PatientRecordRig rig;
    const QString id = rig.newPatient(QStringLiteral("Elena Ruiz"));
    auto *model = rig.model(id);
    runSync(model->load());
    const int puts = rig.count("PUT", "/api/app/pacientes/");
    const int estilo = model->estiloNota();
    // The last argument says whether the choice is kept for the patient. With false neither the
    // patient's style nor the server changes, so the session's choice cannot end up in a later
    // save of the form.
    runSync(model->aplicarPlantilla(3, std::nullopt, false));
    QCOMPARE(model->estiloNota(), estilo);
    QCOMPARE(rig.count("PUT", "/api/app/pacientes/"), puts);
    // With "siempre" the choice is saved at once.
    runSync(model->aplicarPlantilla(3, std::nullopt, true));
    QCOMPARE(rig.count("PUT", "/api/app/pacientes/"), puts + 1);
    QCOMPARE(jsonOf(rig.lastBody("PUT", "/api/app/pacientes/")).value(QStringLiteral("estiloNota")).toInt(), 3);
    // A chosen framework waits for the next save.
    model->selectMarco(5, std::nullopt);
    QCOMPARE(rig.count("PUT", "/api/app/pacientes/"), puts + 1);
}

void TestPatientDetailViewModel::consentGate()
{
    PatientRecordRig rig;
    QStringList opened;
    QVariantList openedArguments;
    // Path and arguments are added together, so the last entry of one list belongs to the last of
    // the other.
    rig.app.pages = [&](const QString &path, const QVariant &arguments) -> QWidget * {
        opened.append(path);
        openedArguments.append(arguments);
        return nullptr;
    };
    const QString id = rig.newPatient(QStringLiteral("Elena Ruiz"));
    // The stored patient is copied, changed and written back before the model loads, so the model
    // reads it as having no consent. Both the flag and its time are removed so that they agree.
    DevPaciente stored = *rig.server().store().pacienteById(id);
    stored.consentimientoNotas = false;
    stored.consentimientoNotasEnMs.reset();
    rig.server().store().updatePaciente(stored);
    const QString patientPath = QStringLiteral("/api/app/pacientes/") + id;

    auto *model = rig.model(id);
    runSync(model->load());
    QVERIFY(!model->consentimientoNotas());

    // Cancelled: no request, no recording.
    rig.consentAnswer = false;
    // The PUTs are counted under this patient's own path, and the count is taken again before each
    // step that compares it.
    int puts = rig.count("PUT", patientPath.toUtf8());
    runSync(model->startSession());
    QCOMPARE(rig.consentRequests.size(), 1);
    QCOMPARE(rig.consentRequests.first().title, QStringLiteral("Consentimiento pendiente"));
    // The dialog cannot be closed by a click outside it, so the consent is either given or refused
    // by a button.
    QVERIFY(!rig.consentRequests.first().barrierDismissible);
    QCOMPARE(rig.count("PUT", patientPath.toUtf8()), puts);
    QVERIFY(!opened.contains(QStringLiteral("/session-recording-view")));

    // Confirmed but the consent is not recorded: told so, nothing starts.
    rig.consentAnswer = true;
    rig.faults().status(patientPath.toUtf8(), 500);
    // The consent must be stored before it counts: after the failed PUT the model still says there
    // is none, so the next start asks again.
    runSync(model->startSession());
    QCOMPARE(rig.snackbars, QStringList{QStringLiteral("No se pudo registrar el consentimiento. Intentá de nuevo.")});
    QVERIFY(!model->consentimientoNotas());
    QVERIFY(!opened.contains(QStringLiteral("/session-recording-view")));

    // Confirmed: the consent is recorded, then the recording opens with today's reservation.
    const QDateTime laterToday = QDateTime::fromMSecsSinceEpoch(rig.app.backend.time.nowUtcMs(), Qt::UTC).addSecs(600);
    // The reservation starts 600 seconds, ten minutes, after the rig's clock. reservaDeHoy() is
    // read before the start, so the recording's arguments are compared with what the model held at
    // that moment.
    model->applyAgenda({reservation(id, laterToday)});
    const std::optional<models::ReservationDto> hoy = model->reservaDeHoy();
    puts = rig.count("PUT", patientPath.toUtf8());
    // startSession() does not end until the recording page is left, so it is started without
    // waiting. runSync would wait here for a page that nobody closes; back() below lets the task
    // finish.
    auto started = start(model->startSession());
    QVERIFY(spinUntil([&] { return opened.contains(QStringLiteral("/session-recording-view")); }));
    QCOMPARE(rig.count("PUT", patientPath.toUtf8()), puts + 1);
    QVERIFY(jsonOf(rig.lastBody("PUT", patientPath.toUtf8())).value(QStringLiteral("consentimientoNotas")).toBool());
    QVERIFY(model->consentimientoNotas());
    const auto arguments = openedArguments.last().value<SessionRecordingViewArguments>();
    QCOMPARE(arguments.pacienteId(), std::optional<QString>(id));
    QCOMPARE(arguments.pacienteNombre(), std::optional<QString>(QStringLiteral("Elena Ruiz")));
    // Checked before the comparison, because two empty optionals would also be equal.
    QVERIFY(hoy.has_value());
    QCOMPARE(arguments.reservation(), hoy);
    rig.app.navigation->back();
    QVERIFY(spinUntil([&] { return started->done; }));

    // Consent recorded: the gate no longer asks.
    const qsizetype asked = rig.consentRequests.size();
    // The path is already in the list from the first time, so the wait is for its second entry and
    // not just for its presence.
    auto again = start(model->startSession());
    QVERIFY(spinUntil([&] { return opened.count(QStringLiteral("/session-recording-view")) == 2; }));
    QCOMPARE(rig.consentRequests.size(), asked);
    rig.app.navigation->back();
    QVERIFY(spinUntil([&] { return again->done; }));
}

void TestPatientDetailViewModel::labels()
{
    PatientRecordRig rig;
    const QString id = rig.newPatient(QStringLiteral("Elena Ruiz"));
    DevPaciente stored = *rig.server().store().pacienteById(id);
    // Written straight into the store before the load, so the labels are built from values read
    // from the server. The own template's name is removed so that the style gives the label: style
    // 1 reads \"DAP\", approach 2 \"Psicodinámico\" and modality 1 \"online\".
    stored.duracionSesionMinutos = 50;
    stored.precioSesion = 12500;
    stored.modalidadHabitual = 1;
    stored.estiloNota = 1;
    stored.plantillaNombre.reset();
    stored.enfoqueTerapeutico = 2;
    stored.consentimientoNotas = false;
    rig.server().store().updatePaciente(stored);
    auto *model = rig.model(id);
    runSync(model->load());
    QCOMPARE(model->sesionLabel(), QStringLiteral("50 min · $ 12.500 · online"));
    QCOMPARE(model->notasConIaLabel(), QStringLiteral("DAP · marco Psicodinámico"));
    QCOMPARE(model->consentimientoLabel(), QStringLiteral("Grabación y notas con Halvora · pendiente"));
    QCOMPARE(model->iaResumen(), QStringLiteral("Responde con lo que hay en su ficha y te cita de dónde lo saca."));
    QVERIFY(!model->hasRecap());
    QVERIFY(model->ultimosEventos().isEmpty());

    // Decimals are shown when the amount is not whole, and always two of them. 999.999 is not
    // whole, so it keeps its decimals even though rounding carries it up to 1.000,00, while 12500
    // has none.
    const struct {
        double value;
        const char *text;
    } prices[] = {{12500, "12.500"}, {1234.5, "1.234,50"}, {0.25, "0,25"}, {1000000, "1.000.000"}, {999.999, "1.000,00"}};
    for (const auto &p : prices)
        QCOMPARE(PatientDetailViewModel::precio(p.value), QString::fromUtf8(p.text));

    // Nothing to say: "—".
    QCOMPARE(PatientDetailViewModel::sesionLabelFor(0, 0.0, std::nullopt), QStringLiteral("—"));
    QCOMPARE(PatientDetailViewModel::sesionLabelFor(std::nullopt, std::nullopt, std::nullopt), QStringLiteral("—"));
    // Modality 0 is a value and reads \"presencial\". Minutes of 0 and a price of 0 are treated
    // like missing ones, as the first of these checks shows.
    QCOMPARE(PatientDetailViewModel::sesionLabelFor(std::nullopt, 1234.5, 0), QStringLiteral("$ 1.234,50 · presencial"));
    // Consent without a recorded time still reads as accepted, with no date in the label. The
    // store is changed behind the model, so refresh() is needed for it to see this.
    stored.consentimientoNotas = true;
    stored.consentimientoNotasEnMs.reset();
    rig.server().store().updatePaciente(stored);
    runSync(model->refresh());
    QCOMPARE(model->consentimientoLabel(), QStringLiteral("Grabación y notas con Halvora · aceptado"));
}

void TestPatientDetailViewModel::intakeTexts()
{
    models::PreguntaAdmision::Fields q1;
    q1.id = QStringLiteral("q1");
    q1.pregunta = QStringLiteral("¿Motivo?");
    // Each question is a copy of the first with only its id changed, so the results below depend
    // on the id and the answers, not on the question's text.
    models::PreguntaAdmision::Fields q2 = q1;
    q2.id = QStringLiteral("q2");
    models::PreguntaAdmision::Fields q3 = q1;
    q3.id = QStringLiteral("q3");
    models::PreguntaAdmision::Fields noId = q1;
    noId.id.reset();
    // This answer has both a text and chosen values. The values win and are joined with a comma,
    // so q1 gives \"Sí, A veces\" and \"texto\" is not shown.
    models::RespuestaPreguntaDto::Fields both;
    both.preguntaId = QStringLiteral("q1");
    both.texto = QStringLiteral("texto");
    both.valores = {QStringLiteral("Sí"), QStringLiteral("A veces")};
    models::RespuestaPreguntaDto::Fields blank;
    blank.preguntaId = QStringLiteral("q2");
    blank.texto = QStringLiteral("   ");
    models::RespuestaFormularioDto::Fields f;
    f.respuestas = {models::RespuestaPreguntaDto(both), models::RespuestaPreguntaDto(blank)};
    f.reservationId = QStringLiteral("r1");
    const models::RespuestaFormularioDto respuesta(f);
    QCOMPARE(PatientDetailViewModel::formatRespuesta(respuesta, models::PreguntaAdmision(q1)), QStringLiteral("Sí, A veces"));
    // The dash stands for three different cases: q2 has an answer made of blanks, q3 has no
    // answer, and the last question has no id to look one up by.
    QCOMPARE(PatientDetailViewModel::formatRespuesta(respuesta, models::PreguntaAdmision(q2)), QStringLiteral("—"));
    QCOMPARE(PatientDetailViewModel::formatRespuesta(respuesta, models::PreguntaAdmision(q3)), QStringLiteral("—"));
    QCOMPARE(PatientDetailViewModel::formatRespuesta(respuesta, models::PreguntaAdmision(noId)), QStringLiteral("—"));
    // The reservation id set on the form is what makes the label say that it came with the request
    // for an appointment.
    QCOMPARE(PatientDetailViewModel::admisionRespondidaLabel(respuesta), QStringLiteral("con su solicitud de turno"));
    // Only 1 takes the singular; 0 reads as a plural.
    QCOMPARE(PatientDetailViewModel::preguntasLabel(1), QStringLiteral("1 pregunta"));
    QCOMPARE(PatientDetailViewModel::preguntasLabel(0), QStringLiteral("0 preguntas"));
}

void TestPatientDetailViewModel::agenda()
{
    PatientRecordRig rig;
    const QString id = rig.newPatient();
    auto *model = rig.model(id);
    // The starts are counted from the rig's clock, so they do not depend on how long the test has
    // been running.
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(rig.app.backend.time.nowUtcMs(), Qt::UTC);
    const QDate today = ClinicTime::now().date();

    // Ended against ongoing; two today (the earlier wins); someone else's is left out.
    const models::ReservationDto ended = reservation(id, now.addSecs(-3 * 3600));
    // Reservations last 50 minutes here: this one began 20 minutes ago and has 30 left, while the
    // one from three hours ago ended 2 hours and 10 minutes ago.
    const models::ReservationDto ongoing = reservation(id, now.addSecs(-20 * 60));
    const models::ReservationDto later = reservation(id, now.addSecs(30 * 60));
    const models::ReservationDto other = reservation(QStringLiteral("otro"), now.addSecs(-10 * 60));
    // Handed over out of order and mixed. `ended` is over and `other` belongs to another patient,
    // so two remain, and the ongoing one is today's because it starts before `later`.
    model->applyAgenda({later, ended, other, ongoing});
    QCOMPARE(model->agendaPaciente().size(), 2);
    QVERIFY(model->agendaCargada());
    // Shortly after midnight at the clinic a start 20 minutes ago falls on the day before, and the
    // reservation is then not today's. The check is made only when the dates agree.
    if (ClinicTime::wall(ongoing.startDate()).date() == today)
        QCOMPARE(model->reservaDeHoy()->id(), ongoing.id());
    // Reservations without a series give no title; the detail then speaks of the next one.
    QCOMPARE(model->sesionesFijasTitulo(), std::nullopt);
    QVERIFY(model->sesionesFijasDetalle().startsWith(QStringLiteral("Próxima: ")));

    // A series without weekday takes its first date's; a short localStart falls back to the clock.
    const QDateTime week = now.addDays(7);
    // Built on reservation(), with the series fields added and no weekday set, so the model has to
    // work the weekday out from the date.
    auto serie = [&](const QDateTime &start, std::optional<QString> localStart) {
        models::ReservationDto::Fields f = reservation(id, start).fields();
        f.seriesId = QStringLiteral("s1");
        f.recurrenceCadence = models::RecurrenceCadence::everyTwoWeeks;
        f.localStart = localStart;
        f.modality = models::Modality::online;
        return models::ReservationDto(f);
    };
    // The first reservation sets the hour. Its \"9:5\" is too short to be used, so the hour comes
    // from its start on the clinic's clock; the second one's 10:30 is not taken in its place.
    model->applyAgenda({serie(week, QStringLiteral("9:5")), serie(week.addDays(14), QStringLiteral("10:30:00"))});
    const QDate first = ClinicTime::wall(week).date();
    QCOMPARE(model->serieWeekday(), std::optional<int>(first.dayOfWeek()));
    QCOMPARE(model->serieHora(), std::optional<QString>(clockTime(week)));
    // QDate counts the days from 1 for Monday to 7 for Sunday, hence the minus one for the index.
    const char *const days[] = {"Lunes", "Martes", "Miércoles", "Jueves", "Viernes", "Sábado", "Domingo"};
    QCOMPARE(*model->sesionesFijasTitulo(),
             QString::fromUtf8(days[first.dayOfWeek() - 1]) + QLatin1Char(' ') + clockTime(week)
                 + QStringLiteral(" · cada 2 semanas"));
    // The end is the last date held, 14 days after the first, and the count is of the reservations
    // held: two here, one in the next case, which also takes the singular.
    QCOMPARE(model->sesionesFijasDetalle(), QStringLiteral("Hasta el ") + dayMonth(ClinicTime::wall(week.addDays(14)).date())
                                                + QStringLiteral(" · 2 reservadas · online"));
    model->applyAgenda({serie(week, QStringLiteral("10:30"))});
    QVERIFY(model->sesionesFijasDetalle().contains(QStringLiteral(" · 1 reservada · ")));
    QCOMPARE(model->serieHora(), std::optional<QString>(QStringLiteral("10:30")));
    model->applyAgenda({});
    QCOMPARE(model->sesionesFijasDetalle(), QStringLiteral("Reserva el mismo día y horario en tu agenda."));

    // Loaded over the wire: a failure keeps what was held.
    runSync(model->loadAgendaPaciente());
    QVERIFY(model->agendaCargada());
    rig.faults().status("/api/app/staff/agenda", 500);
    // A new model is used because the first already holds an agenda and would go on saying that it
    // is loaded.
    auto *fresh = rig.model(id);
    runSync(fresh->loadAgendaPaciente());
    QVERIFY(!fresh->agendaCargada());
    rig.faults().clear();
}

void TestPatientDetailViewModel::sesionesFijasPanelClosedWithoutSavingDoesNotReload()
{
    PatientRecordRig rig;
    const QString id = rig.newPatient(QStringLiteral("Elena Ruiz"));
    // The builder and the panel are changed in a copy of the rig's services before the model is
    // made, which is why the model is constructed here and not by rig.model().
    PatientDetailViewModel::Services services = rig.services();
    std::optional<PatientDetailViewModel::SesionesFijasRequest> built;
    services.buildSesionesFijas = [&](const PatientDetailViewModel::SesionesFijasRequest &request) -> QWidget * {
        built = request;
        // A plain widget without a parent is enough: answerPanel() deletes it as soon as it is
        // shown.
        return new QWidget;
    };
    std::optional<QVariant> answer = QVariant(false);
    // The answer is captured by reference, so the second opening can be given another one without
    // making a new model.
    services.showSidePanel = [&answer](QWidget *panel) { return answerPanel(panel, answer); };
    auto *model = new PatientDetailViewModel(id, 0, services, &rig.app.window);
    runSync(model->load());
    // Cleared after the load, so the zero below counts only what opening and closing the panel
    // sends.
    rig.server().clearRequests();
    runSync(model->openSesionesFijas());
    QVERIFY(built.has_value());
    QCOMPARE(built->pacienteNombre, QStringLiteral("Elena Ruiz"));
    QCOMPARE(rig.server().requests().size(), 0);
    // An answer of true means that the panel saved something. The agenda held is then out of date
    // and has to be read again, so at least one request must follow.
    answer = QVariant(true);
    runSync(model->openSesionesFijas());
    QVERIFY(rig.server().requests().size() >= 1);
    QVERIFY(model->agendaCargada());
}

// "Datos" holds unsaved changes while any of its values differs from the
// record as the server has it; the same value typed again is none, and a
// save that went through leaves none.
void TestPatientDetailViewModel::unsavedDataAreEveryValueChanged_data()
{
    // The text picks the branch in the test that makes the change; an empty one matches none and
    // leaves the form as loaded.
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("unsaved");
    QTest::newRow("nothing") << QString() << false;
    QTest::newRow("the same e-mail, with blanks") << QStringLiteral("sameEmail") << false;
    QTest::newRow("the same name, with blanks") << QStringLiteral("sameNombre") << false;
    QTest::newRow("nombre") << QStringLiteral("nombre") << true;
    QTest::newRow("apellido") << QStringLiteral("apellido") << true;
    QTest::newRow("telefono") << QStringLiteral("telefono") << true;
    QTest::newRow("email") << QStringLiteral("email") << true;
    QTest::newRow("precio") << QStringLiteral("precio") << true;
    QTest::newRow("a price that is none") << QStringLiteral("precioInvalido") << true;
    QTest::newRow("reminders") << QStringLiteral("recordatorios") << true;
    QTest::newRow("note style") << QStringLiteral("estilo") << true;
    QTest::newRow("framework") << QStringLiteral("marco") << true;
}

void TestPatientDetailViewModel::unsavedDataAreEveryValueChanged()
{
    QFETCH(QString, change);
    QFETCH(bool, unsaved);
    PatientRecordRig rig;
    const QString id = rig.newPatient(QStringLiteral("Elena Ruiz"));
    auto *model = rig.model(id);
    // Nothing is known before the record is read.
    model->setEmail(QStringLiteral("antes@correo.uy"));
    QVERIFY(!model->tieneCambiosSinGuardar());
    runSync(model->load());
    // The load puts the record's values in the fields, over the address typed before it. Had that
    // address stayed, it would count as a change here.
    QVERIFY(!model->tieneCambiosSinGuardar());
    // Where a value could already be the one chosen, the change is worked out from the current
    // one: style 1 becomes 2 and any other becomes 1, and approach 3 becomes 4. Each such row
    // therefore changes something whatever the rig's patient starts with.
    if (change == u"sameEmail")
        model->setEmail(QStringLiteral("  ") + model->email() + QStringLiteral(" "));
    else if (change == u"sameNombre")
        model->setNombreValue(QStringLiteral(" Elena "));
    else if (change == u"nombre")
        model->setNombreValue(QStringLiteral("Elena María"));
    else if (change == u"apellido")
        model->setApellidoValue(QStringLiteral("Ruiz Paz"));
    else if (change == u"telefono")
        model->setTelefono(QStringLiteral("099 123 456"));
    else if (change == u"email")
        model->setEmail(QStringLiteral("elena@correo.uy"));
    else if (change == u"precio")
        model->setPrecioTexto(QStringLiteral("3.100"));
    else if (change == u"precioInvalido")
        model->setPrecioTexto(QStringLiteral("tres mil"));
    else if (change == u"recordatorios")
        model->setWhatsAppRecordatoriosOptOut(!model->whatsAppRecordatoriosOptOut());
    else if (change == u"estilo")
        model->selectEstilo(model->estiloNota() == 1 ? 2 : 1);
    else if (change == u"marco")
        model->selectMarco(model->enfoqueTerapeutico() == 3 ? 4 : 3, std::nullopt);
    QCOMPARE(model->tieneCambiosSinGuardar(), unsaved);
    // A price that cannot be read counts as unsaved, but save() would refuse it and the change
    // would stay, so that row ends before the save, as do the rows without a change.
    if (!unsaved || change == u"precioInvalido")
        return;
    runSync(model->save());
    QVERIFY(!model->hasError());
    QVERIFY(!model->tieneCambiosSinGuardar());
}

// With Qt Widgets in use this macro sets up a QApplication, which the QWidget panels need. The
// .moc file is included after it because the Q_OBJECT class is declared in a source file and not
// in a header.
QTEST_MAIN(TestPatientDetailViewModel)
#include "test_patient_detail_viewmodel.moc"
