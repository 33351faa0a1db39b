#include "platform/qt_audio_recorder.h"
#include "support/run_sync.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QTest>

// The real microphone layer. Build machines have no input device, which must be
// a plain "no permission" answer and a refused open, never a crash.
class TestQtAudioRecorder : public QObject
{
    Q_OBJECT

private slots:
    void withoutAnInputDeviceNothingOpens()
    {
        if (!QMediaDevices::defaultAudioInput().isNull())
            QSKIP("this machine has a microphone");
        QtAudioRecorder recorder;
        QVERIFY(!recorder.hasPermission());
        bool refused = false;
        try {
            testing_support::runSync(recorder.startStream(RecordConfig{}));
        } catch (const RecorderError &) {
            refused = true;
        }
        QVERIFY(refused);
        testing_support::runSync(recorder.pause());
        testing_support::runSync(recorder.resume());
        testing_support::runSync(recorder.stop());
    }

    void withAnInputDeviceItRecordsOrRefuses()
    {
        if (QMediaDevices::defaultAudioInput().isNull())
            QSKIP("this machine has no microphone");
        QtAudioRecorder recorder;
        QVERIFY(recorder.hasPermission());
        try {
            auto stream = testing_support::runSync(recorder.startStream(RecordConfig{}));
            QVERIFY(stream);
        } catch (const RecorderError &) {
            // A busy or denied device is refused, as the stall guard expects.
        }
        testing_support::runSync(recorder.stop());
    }
};

QTEST_MAIN(TestQtAudioRecorder)
#include "test_qt_audio_recorder.moc"
