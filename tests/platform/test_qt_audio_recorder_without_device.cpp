#include "platform/audio_module_recorder.h"
#include "support/run_sync.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QTest>

// The microphone layer, as the program reaches it through its audio module,
// on a computer without any input device (ctest points it at a sound server
// that does not exist): a plain "no permission" answer and a refused open,
// never a crash.
class TestQtAudioRecorderWithoutDevice : public QObject
{
    Q_OBJECT

private slots:
    void nothingOpens()
    {
        QVERIFY2(QMediaDevices::defaultAudioInput().isNull(),
                 "an input device was found: this test runs without a sound server (ctest sets PULSE_SERVER)");
        AudioModuleRecorder recorder;
        QVERIFY(!recorder.hasPermission());
        bool refused = false;
        try {
            testing_support::runSync(recorder.startStream(RecordConfig{}));
        } catch (const RecorderError &error) {
            refused = QString::fromUtf8(error.what()) == QStringLiteral("No hay un micrófono disponible.");
        }
        QVERIFY(refused);
        testing_support::runSync(recorder.pause());
        testing_support::runSync(recorder.resume());
        testing_support::runSync(recorder.stop());
    }
};

QTEST_MAIN(TestQtAudioRecorderWithoutDevice)
#include "test_qt_audio_recorder_without_device.moc"
