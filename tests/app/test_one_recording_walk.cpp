// One recording at a time, as a therapist meets it: a recording runs (the
// tests' private sound server is the microphone) and she tries to start
// another from each control that starts one, with clicks and keys in the
// whole program against the stand-in. Each time the first recording keeps
// running (its clock goes on, the capture is not stopped), she is back on it
// with the message that says why, and no second recording page or session
// exists.

#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "core/snackbar_service.h"
#include "core/async.h"
#include "services/notes/nota_generacion_watcher_service.h"
#include "services/recording/recording_gate.h"
#include "support/microphone_faults.h"
#include "support/person_walk.h"
#include "support/running_program.h"
#include "ui/views/recording/session_recording/session_recording_view.h"
#include "ui/views/recording/session_recording/session_recording_view_model.h"
#include "ui/widgets/common/app_button.h"

#include <QTest>

#include <nlohmann/json.hpp>

using testing_support::MicrophoneFaults;
using testing_support::PersonWalk;
using testing_support::RunningProgram;

namespace {

const QString kRecording = QStringLiteral("/session-recording-view");

// Starts a recording from the sidebar for the first patient the picker shows
// and waits until the microphone is live.
bool startRecording(RunningProgram &program, PersonWalk &walk)
{
    // The microphone runs before the recording opens it.
    if (!MicrophoneFaults::waitUntilHeard())
        return false;
    if (!walk.click(QStringLiteral("desktop-start-session")) || !walk.waitFor(QStringLiteral("start-session-patient"))
        || !walk.click(QStringLiteral("start-session-patient")) || !walk.click(QStringLiteral("start-session-confirm")))
        return false;
    // A patient without consent on record gets the reminder first.
    if (walk.waitFor([&] {
            return program.currentRoute() == kRecording || walk.find(QStringLiteral("consent-warning-confirm")) != nullptr;
        }, QStringLiteral("the recording or the consent reminder"))
        && program.currentRoute() != kRecording) {
        if (!walk.waitFor([&] {
                auto *confirm = walk.find<AppButton>(QStringLiteral("consent-warning-confirm"));
                return confirm && !confirm->looksDisabled();
            }, QStringLiteral("the consent countdown"))
            || !walk.click(QStringLiteral("consent-warning-confirm")))
            return false;
    }
    return walk.waitFor([&] {
        auto *pause = walk.find<AppButton>(QStringLiteral("recording-pause"));
        return pause && !pause->looksDisabled();
    }, QStringLiteral("a live microphone"));
}

SessionRecordingViewModel *recordingModel(RunningProgram &program)
{
    auto *view = qobject_cast<SessionRecordingView *>(program.navigation().currentPage());
    return view ? view->model() : nullptr;
}

// Ctrl+K, the patient's name, her row: her record opens over the recording.
bool openRecordWithPalette(RunningProgram &program, PersonWalk &walk, const DevPaciente &patient)
{
    const qsizetype below = program.navigation().pageStack().size();
    if (!walk.key(Qt::Key_K, Qt::ControlModifier) || !walk.waitFor(QStringLiteral("search-palette-field"))
        || !walk.type(patient.nombre))
        return false;
    const QString row = QStringLiteral("search-palette-") + patient.id;
    return walk.waitFor(row) && walk.click(row)
           && walk.waitFor([&] {
                  return program.currentRoute() == QStringLiteral("/patient-detail-view")
                         && program.navigation().pageStack().size() == below + 1;
              }, QStringLiteral("the record over the recording"))
           && walk.waitFor([&] {
                  auto *start = walk.find<AppButton>(QStringLiteral("patient-start-session"));
                  return start && !start->looksDisabled();
              }, QStringLiteral("the record's Iniciar sesión"));
}

// Sessions the stand-in has made so far.
int sessionsCreated(RunningProgram &program)
{
    int created = 0;
    for (const DevRequest &request : program.server().requestsTo("/api/app/sesiones"))
        created += request.method == "POST";
    return created;
}

// A session of the demo therapist on the stand-in whose note is ready.
QString readyNote(RunningProgram &program)
{
    DevSesion sesion;
    sesion.terapeutaId = QString::fromLatin1(devdemo::therapistId);
    sesion.pacienteNombre = QStringLiteral("Ana Gómez");
    sesion.titulo = QStringLiteral("Sesión");
    sesion.estadoTranscripcion = 4;
    const QString id = program.server().sessions().add(sesion).id;
    nlohmann::ordered_json nota = nlohmann::ordered_json::object();
    nota["id"] = (id + QStringLiteral("-nota")).toStdString();
    nota["sesionId"] = id.toStdString();
    nota["estado"] = 4;
    nota["estiloNota"] = 0;
    nota["enfoqueTerapeutico"] = 0;
    nota["contenido"] = nullptr;
    program.server().sessions().setNota(id, nota, QString::fromLatin1(devdemo::therapistId));
    return id;
}

} // namespace

class TestOneRecordingWalk : public QObject
{
    Q_OBJECT

private slots:
    void aSecondStartWhileOneRecordsKeepsTheFirst_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("width");
        for (const int width : {1280, 1000}) {
            for (const char *control : {"sidebar on the recording", "record via Ctrl+K, its Iniciar sesión",
                                        "record via Ctrl+K, Tab to its Iniciar sesión and Enter",
                                        "record via Ctrl+K, sidebar Iniciar sesión"})
                QTest::addRow("%s at %d px", control, width) << QString::fromUtf8(control) << width;
        }
    }

    void aSecondStartWhileOneRecordsKeepsTheFirst()
    {
        QFETCH(QString, control);
        QFETCH(int, width);
        RunningProgram program(QSize(width, 800));
        QVERIFY(program.signIn());
        PersonWalk walk(program.window(), 15'000);
        QVERIFY2(startRecording(program, walk), qPrintable(walk.why()));
        SessionRecordingViewModel *first = recordingModel(program);
        QVERIFY(first && first->sesionId());
        const int created = sessionsCreated(program);
        QCOMPARE(created, 1);

        // Another patient than the one recorded.
        const QList<DevPaciente> patients =
            program.server().store().pacientesOf(QString::fromLatin1(devdemo::professionalId));
        std::optional<DevPaciente> other;
        for (const DevPaciente &patient : patients)
            if (patient.id != first->args().pacienteId.value_or(QString()) && !patient.nombre.isEmpty())
                other = patient;
        QVERIFY(other);

        if (control.startsWith(QStringLiteral("record via Ctrl+K"))) {
            QVERIFY2(openRecordWithPalette(program, walk, *other), qPrintable(walk.why()));
            QVERIFY(first->isCapturing());
        }
        if (control.contains(QStringLiteral("Tab to"))) {
            // By keys alone: Tab until the record's "Iniciar sesión" has the focus, then Enter.
            const QString start = QStringLiteral("patient-start-session");
            for (int tabs = 0; tabs < 80 && walk.focusName() != start; ++tabs)
                QVERIFY(walk.key(Qt::Key_Tab));
            QCOMPARE(walk.focusName(), start);
            QVERIFY(walk.key(Qt::Key_Return));
        } else {
            const QString button = control.endsWith(QStringLiteral("its Iniciar sesión"))
                                       ? QStringLiteral("patient-start-session")
                                       : QStringLiteral("desktop-start-session");
            QVERIFY2(walk.click(button), qPrintable(walk.why()));
        }

        // Back on the first recording, told why.
        QVERIFY2(walk.waitFor([&] { return program.currentRoute() == kRecording; }, QStringLiteral("the recording")),
                 qPrintable(walk.why() + QStringLiteral(" on ") + program.currentRoute()));
        QVERIFY2(walk.waitFor([] {
            return core::locator().get<core::SnackbarService>().currentMessage()
                   == RecordingGate::recordingRunningText();
        }, QStringLiteral("the message")),
                 qPrintable(walk.why()));
        QVERIFY(walk.find(QStringLiteral("start-session-dialog")) == nullptr);
        QVERIFY(walk.find(QStringLiteral("consent-warning-confirm")) == nullptr);
        QCOMPARE(program.navigation().pageStack().count(kRecording), 1);
        QCOMPARE(recordingModel(program), first);

        // It goes on recording: the capture runs and its clock moves.
        QVERIFY(first->isCapturing());
        const qint64 before = first->elapsedMs();
        QVERIFY2(walk.waitFor([&] { return first->elapsedMs() >= before + 1000; }, QStringLiteral("the clock going on")),
                 qPrintable(walk.why()));
        QVERIFY(first->isCapturing());
        auto *pause = walk.find<AppButton>(QStringLiteral("recording-pause"));
        QVERIFY(pause && !pause->looksDisabled());
        QCOMPARE(sessionsCreated(program), created);
    }

    // "Ver nota" on the notice of a note that got ready opens the note: over
    // a live recording too, which starts nothing and records on behind the
    // note (no "finish it first"), and is there again with back.
    void verNotaOnTheNoteNotice_data()
    {
        QTest::addColumn<bool>("recording");
        QTest::newRow("while recording") << true;
        QTest::newRow("with nothing recording") << false;
    }

    void verNotaOnTheNoteNotice()
    {
        QFETCH(bool, recording);
        RunningProgram program;
        QVERIFY(program.signIn());
        PersonWalk walk(program.window(), 15'000);
        SessionRecordingViewModel *first = nullptr;
        if (recording) {
            QVERIFY2(startRecording(program, walk), qPrintable(walk.why()));
            first = recordingModel(program);
            QVERIFY(first);
        }
        const QString sesionId = readyNote(program);
        core::spawn(core::locator().get<NotaGeneracionWatcherService>().watch(sesionId, QStringLiteral("Ana Gómez")),
                    "TestOneRecordingWalk.watch");
        // The poll finds it ready within its interval.
        PersonWalk notice(program.window(), int(NotaGeneracionWatcherService::pollIntervalMs) + 10'000);
        QVERIFY2(notice.waitFor(QStringLiteral("snackbar-button")), qPrintable(notice.why()));
        QVERIFY2(walk.click(QStringLiteral("snackbar-button")), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor([&] { return program.currentRoute() == QStringLiteral("/session-note-view"); },
                              QStringLiteral("the note")),
                 qPrintable(walk.why() + QStringLiteral(" on ") + program.currentRoute()));
        if (!recording)
            return;
        QVERIFY(core::locator().get<core::SnackbarService>().currentMessage() != RecordingGate::recordingRunningText());
        QCOMPARE(program.navigation().pageStack().count(kRecording), 1);
        // It records on behind the note, and back takes the therapist to it.
        QVERIFY(first->isCapturing());
        const qint64 before = first->elapsedMs();
        QVERIFY2(walk.waitFor([&] { return first->elapsedMs() >= before + 1000; }, QStringLiteral("the clock going on")),
                 qPrintable(walk.why()));
        QVERIFY2(walk.key(Qt::Key_Left, Qt::AltModifier), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor([&] { return program.currentRoute() == kRecording; }, QStringLiteral("the recording")),
                 qPrintable(walk.why() + QStringLiteral(" on ") + program.currentRoute()));
        QCOMPARE(recordingModel(program), first);
        QVERIFY(first->isCapturing());
    }
};

QTEST_MAIN(TestOneRecordingWalk)
#include "test_one_recording_walk.moc"
