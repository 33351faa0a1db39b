// One recording at a time: every road that starts a recording, asked while
// one is live (on screen, or covered by a record opened over it), takes the
// therapist back to the live one and says so, without a question of its own
// (consent, patient picker, file) and without a second recording page. The
// same roads with nothing live open the recording, so each row is a road that
// really starts one. View models and services against the stand-in back-end.

#include "core/snackbar_service.h"
#include "fakes/fake_pickers.h"
#include "models/recording/start_session_result.h"
#include "routing/navigator_state_extension.h"
#include "routing/route_arguments.h"
#include "services/recording/recording_gate.h"
#include "services/recording/session_launch_service.h"
#include "support/patient_record_rig.h"
#include "ui/views/today/session_prep/session_prep_view_model.h"
#include "ui/views/today/today/today_view_model.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace testing_support;

namespace {

const QString kRecording = QStringLiteral("/session-recording-view");

enum class Road {
    sidebar,         // the sidebar's "Iniciar sesión" (the launch service)
    todayManual,     // Today's "Iniciar sesión" without a booking
    todayNext,       // Today's next session
    todayShortcut,   // Ctrl+R on Today
    patientRecord,   // the patient record's "Iniciar sesión" (also after Ctrl+K)
    prepMicrophone,  // the session preparation's "Iniciar" (and its Ctrl+R)
    prepFile,        // the session preparation's "Probar con archivo WAV"
    recordingRoute,  // any other road that opens the recording page
};

// A 16-bit mono PCM WAV of `frames` silent frames at 16 kHz.
QByteArray pcmWav(int frames)
{
    QByteArray data(frames * 2, '\0');
    QByteArray bytes;
    const auto u32 = [&bytes](quint32 v) {
        for (int i = 0; i < 4; ++i)
            bytes.append(char((v >> (8 * i)) & 0xFF));
    };
    const auto u16 = [&bytes](quint16 v) {
        bytes.append(char(v & 0xFF));
        bytes.append(char(v >> 8));
    };
    bytes.append("RIFF");
    u32(quint32(36 + data.size()));
    bytes.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(16000);
    u32(32000);
    u16(2);
    u16(16);
    bytes.append("data");
    u32(quint32(data.size()));
    bytes.append(data);
    return bytes;
}

// The recording page opened by its route, as any road would.
core::Task<> openRecording(core::NavigationService *service)
{
    NavigatorStateExtension navigation(*service);
    const std::optional<QString> nombre = QStringLiteral("Elena Ruiz");
    co_await navigation.navigateToSessionRecordingView(models::ModoSesion::microfono, nombre);
}

// The patient record's rig with the rest of the starts beside it: the launch
// service with a patient picker that answers at once, Today's and the
// preparation's view models, a file picker, and the snackbars the gate speaks
// through.
struct GateRig {
    GateRig()
    {
        core::ServiceLocator &locator = core::locator();
        locator.replace<core::SnackbarService>(snackbars = new core::SnackbarService(record.app.backend.time));
        snackbars->attach(record.app.overlay);
        locator.replace<SessionLaunchService>(launch = new SessionLaunchService(
                                                  int(DialogType::startSession), *record.app.dialogs,
                                                  *record.app.navigation, snackbars));
        record.app.dialogs->registerCustomDialogBuilders(
            {{int(DialogType::startSession),
              [this](const core::DialogRequest &, core::DialogCompleter complete) -> QWidget * {
                  ++pickerShown;
                  auto *widget = new QWidget;
                  models::StartSessionResult result;
                  result.pacienteId = pacienteId;
                  result.pacienteNombre = QStringLiteral("Elena Ruiz");
                  const core::DialogResponse response{true, QVariant::fromValue(result)};
                  QTimer::singleShot(0, widget, [complete, response] { complete(response); });
                  return widget;
              }}});
        record.app.pages = [this](const QString &path, const QVariant &) -> QWidget * {
            opened.append(path);
            return nullptr;
        };
        record.app.navigation->clearStackAndShow(QStringLiteral("/today-view"));
        record.consentAnswer = true;
        pacienteId = record.newPatient(QStringLiteral("Elena Ruiz"));
        // Without consent, so a road that forgot to ask first would ask for it.
        DevPaciente stored = *record.server().store().pacienteById(pacienteId);
        stored.consentimientoNotas = false;
        stored.consentimientoNotasEnMs.reset();
        record.server().store().updatePaciente(stored);
        wavPath = dir.filePath(QStringLiteral("prueba.wav"));
        QFile wav(wavPath);
        if (wav.open(QIODevice::WriteOnly))
            wav.write(pcmWav(16000));
        picker.nextPath = wavPath;
    }

    TodayViewModel *today()
    {
        TodayViewModel::Services s;
        s.navigation = record.app.navigation;
        s.dialogs = record.app.dialogs;
        s.pacientes = record.pacientes;
        return new TodayViewModel(s, &record.app.window);
    }

    SessionPrepViewModel *prep()
    {
        SessionPrepViewModel::Services s;
        s.navigation = record.app.navigation;
        s.dialogs = record.app.dialogs;
        s.pacientes = record.pacientes;
        s.filePicker = &picker;
        models::ReservationDto::Fields f;
        f.id = QStringLiteral("r-gate");
        f.ownerName = QStringLiteral("Elena Ruiz");
        return new SessionPrepViewModel(models::ReservationDto(f), s, &record.app.window);
    }

    // Takes the road as its control does.
    std::shared_ptr<Outcome<void>> take(Road road)
    {
        switch (road) {
        case Road::sidebar:
            return start(launch->startManualSession());
        case Road::todayManual:
            return start(today()->startManualSession());
        case Road::todayNext:
            return start(today()->startSession());
        case Road::todayShortcut:
            return start(today()->startFromShortcut());
        case Road::patientRecord: {
            PatientDetailViewModel *model = record.model(pacienteId);
            runSync(model->load());
            return start(model->startSession());
        }
        case Road::prepMicrophone:
            return start(prep()->startSession());
        case Road::prepFile:
            return start(prep()->startFromFile());
        case Road::recordingRoute:
            return start(openRecording(record.app.navigation));
        }
        return nullptr;
    }

    // Everything a start may have asked.
    int asked() const { return int(record.consentRequests.size()) + pickerShown + picker.pathCalls; }

    PatientRecordRig record;
    core::SnackbarService *snackbars = nullptr;
    SessionLaunchService *launch = nullptr;
    FakeFilePicker picker;
    QTemporaryDir dir;
    QString wavPath;
    QString pacienteId;
    int pickerShown = 0;
    QStringList opened;
};

} // namespace

Q_DECLARE_METATYPE(Road)

class TestRecordingGate : public QObject
{
    Q_OBJECT

private slots:
    void everyStartMeetsTheLiveRecording_data()
    {
        QTest::addColumn<Road>("road");
        QTest::addColumn<bool>("covered");
        const QList<QPair<const char *, Road>> roads{
            {"sidebar", Road::sidebar},
            {"Hoy manual", Road::todayManual},
            {"Hoy next session", Road::todayNext},
            {"Hoy Ctrl+R", Road::todayShortcut},
            {"patient record", Road::patientRecord},
            {"preparation", Road::prepMicrophone},
            {"preparation WAV", Road::prepFile},
            {"recording route", Road::recordingRoute},
        };
        for (const auto &[name, road] : roads) {
            QTest::addRow("%s, recording on screen", name) << road << false;
            QTest::addRow("%s, record over the recording", name) << road << true;
        }
    }

    void everyStartMeetsTheLiveRecording()
    {
        QFETCH(Road, road);
        QFETCH(bool, covered);
        GateRig rig;
        core::NavigationService &navigation = *rig.record.app.navigation;

        // A recording is live; a record may have been opened over it (Ctrl+K).
        auto live = start(navigation.navigateTo(kRecording));
        QVERIFY(spinUntil([&] { return navigation.currentRoute() == kRecording; }));
        if (covered) {
            start(navigation.navigateTo(QStringLiteral("/patient-detail-view")));
            QVERIFY(spinUntil([&] { return navigation.currentRoute() == QStringLiteral("/patient-detail-view"); }));
        }
        QVERIFY(RecordingGate(navigation).isLive());
        rig.opened.clear();

        auto refused = rig.take(road);
        QVERIFY(refused);
        QVERIFY(spinUntil([&] { return refused->done; }));
        QVERIFY(spinUntil([&] { return navigation.currentRoute() == kRecording; }));
        QCOMPARE(navigation.pageStack().count(kRecording), 1);
        QVERIFY(!rig.opened.contains(kRecording));
        QVERIFY(!live->done);
        QCOMPARE(rig.asked(), 0);
        QCOMPARE(rig.snackbars->currentMessage(), RecordingGate::recordingRunningText());

        // The recording ends: the same road starts one.
        navigation.back();
        QVERIFY(spinUntil([&] { return live->done; }));
        QVERIFY(!RecordingGate(navigation).isLive());
        QVERIFY(spinUntil([&] { return rig.snackbars->currentMessage().isEmpty(); }));
        auto started = rig.take(road);
        QVERIFY(started);
        QVERIFY(spinUntil([&] { return rig.opened.contains(kRecording); }));
        QVERIFY(spinUntil([&] { return navigation.currentRoute() == kRecording; }));
        QCOMPARE(navigation.pageStack().count(kRecording), 1);
        navigation.back();
        QVERIFY(spinUntil([&] { return started->done; }));
    }
};

QTEST_MAIN(TestRecordingGate)
#include "test_recording_gate.moc"
