/*
 * Tests the dialog shown while a finished recording's minutes are still uploading, along with the
 * model behind it. Recording first brings an UploadRig's queue into a chosen state: some tramos
 * delivered, the rest held, dropped or waiting for a retry. The model then reads that queue, and
 * optionally a ConnectivityService, to derive the progress, the offline state and whether
 * continuing in the background is offered. The tests move the rig's clock with drive() until a
 * condition holds, then compare the model's values and the visible widgets. A model answers its
 * callback once, either when the queue drains or when the user goes on in the background.
 */
#include "ui/views/recording/uploading_chunks/uploading_chunks_dialog.h"

#include "fakes/fake_system_theme.h"
#include "models/recording/audio_place.h"
#include "support/geometry_check.h"
#include "support/screenshots.h"
#include "support/upload_rig.h"
#include "ui/views/recording/uploading_chunks/uploading_chunks_dialog_data.h"
#include "ui/views/recording/uploading_chunks/uploading_chunks_dialog_model.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/recording/upload_progress_bar.h"

#include <QTcpServer>
#include <QTest>

using testing_support::UploadRig;

namespace {

// The queue of one recording: `sent` tramos delivered, the others owed; how
// the owed ones fare is up to `owed`: "held" (an upload in flight), "dropped"
// (the connection fails every time) or "waiting" (a server error, then a long wait).
struct Recording {
    // `inMemory`: the owed tramos carry their audio in memory (the disk took
    // none of them).
    Recording(int sent, int owed, const QString &how, bool inMemory = false)
    {
        if (how == QLatin1String("dropped")) {
            // The network is down: the API server cannot be reached either.
            rig.probeAddress = testing_support::closedAddress();
            // Done before the session and its tramos exist, so that the reopened rig is the one
            // they are written to and queued in.
            rig.reopen();
        }
        id = rig.newSesion();
        rig.begin(id);
        rig.queue->bind(id);
        // These go up before a fault is armed, and the drive waits until none is missing. The
        // faults below therefore strike just the owed tramos.
        for (int i = 0; i < sent; ++i)
            rig.queue->enqueue(rig.writeTramo(id, i));
        rig.drive([&] { return rig.queue->missingCount() == 0; }, 5'000);
        // The wildcard covers each tramo of this session, whatever its index.
        const QByteArray all = QStringLiteral("/api/app/sesiones/%1/tramo/*").arg(id).toUtf8();
        // The repeat counts are far above what a test uses, so retries keep meeting the same
        // fault. An empty `how` arms nothing, for the cases with nothing owed.
        if (how == QLatin1String("held"))
            rig.server.faults().hold(all, 100);
        else if (how == QLatin1String("dropped"))
            rig.server.faults().drop(all, 1000);
        else if (how == QLatin1String("waiting"))
            rig.server.faults().status(all, 500, 1000);
        // Indices go on where the delivered ones stopped: with 3 sent and 1 owed, the owed tramo
        // has index 3.
        for (int i = sent; i < sent + owed; ++i) {
            TramoUpload tramo = rig.writeTramo(id, i);
            if (inMemory) {
                tramo.audio = testing_support::wavOf(testing_support::pcmOf(1.0));
                // Clearing the path leaves the audio bytes as the tramo's one source, which is
                // what marks it as kept in memory.
                tramo.path.reset();
            }
            rig.queue->enqueue(tramo);
        }
        rig.drive([&] {
            // One held request is the state to wait for even when more tramos are owed: the queue
            // has one upload in flight and the others stay behind it.
            if (how == QLatin1String("held"))
                return rig.server.heldCount() == 1;
            if (how == QLatin1String("dropped"))
                return rig.queue->isOffline();
            return !rig.queue->isUploading();
        }, 2'000);
    }
    ~Recording()
    {
        // The faults are cleared before the held requests are let go, so a retry that follows is
        // not caught again. This runs before the rig itself is destroyed.
        rig.server.faults().clear();
        rig.server.dropHeld();
    }

    UploadRig rig;
    QString id;
};

} // namespace

class TestUploadingChunksDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { AppFonts::loadAll(); }

    void theModelFollowsTheQueue_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("sent");
        QTest::addColumn<int>("owed");
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("probeOffline");
        QTest::addColumn<bool>("sinConexion");
        // An empty optional stands for a bar without a definite value. It is used while the queue
        // waits for a retry, and when it has drained before the dialog starts.
        QTest::addColumn<std::optional<double>>("barValue");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("background");
        QTest::addColumn<bool>("closed");

        using V = std::optional<double>;
        // A total of 0 would make the fraction 0/0, so the bar is expected to be full and the
        // dialog to close at once.
        QTest::newRow("nothing to wait for") << 0 << 0 << 0 << "" << false << false << V(1.0) << "0 de 0" << false << true;
        QTest::newRow("already drained") << 2 << 2 << 0 << "" << false << false << V() << "2 de 2" << false << true;
        // With a single tramo missing and the network up, the background is not offered. With two
        // missing, in the next row, it is.
        QTest::newRow("one missing, uploading") << 1 << 0 << 1 << "held" << false << false << V(0.0) << "0 de 1"
                                                << false << false;
        QTest::newRow("two missing, uploading") << 2 << 0 << 2 << "held" << false << false << V(0.0) << "0 de 2"
                                                << true << false;
        QTest::newRow("waiting for a retry") << 2 << 0 << 2 << "waiting" << false << false << V() << "0 de 2" << true
                                             << false;
        // The bar keeps its fraction offline, 3 / 4 = 0.75. One tramo is missing here as well, but
        // being offline is enough to offer the background.
        QTest::newRow("offline, 3 of 4 uploaded") << 4 << 3 << 1 << "dropped" << false << true << V(0.75) << "3 de 4"
                                                  << true << false;
        QTest::newRow("probe offline, nothing uploaded") << 2 << 0 << 2 << "waiting" << true << true << V(0.0)
                                                         << "0 de 2" << true << false;
        // A failed probe counts as offline while nothing has been uploaded, as in the row above.
        // Here one upload got through, so the probe is overruled, and with one tramo missing the
        // background is not offered either.
        QTest::newRow("probe offline after an upload") << 2 << 1 << 1 << "waiting" << true << false << V() << "1 de 2"
                                                       << false << false;
    }
    void theModelFollowsTheQueue()
    {
        QFETCH(int, total);
        QFETCH(int, sent);
        QFETCH(int, owed);
        QFETCH(QString, how);
        QFETCH(bool, probeOffline);
        QFETCH(bool, sinConexion);
        QFETCH(std::optional<double>, barValue);
        QFETCH(QString, label);
        QFETCH(bool, background);
        QFETCH(bool, closed);

        Recording recording(sent, owed, how);
        UploadRig &rig = recording.rig;
        // A closed address makes the probe fail without touching the uploads, which keep their own
        // server. Otherwise the probe asks that same server and succeeds.
        ConnectivityService connectivity(probeOffline ? testing_support::closedAddress() : rig.server.baseUrl(), rig.clock);
        QList<core::DialogResponse> answers;
        UploadingChunksDialogModel model(
            total, [&](const core::DialogResponse &response) { answers.append(response); }, *rig.queue,
            &connectivity, rig.clock);
        model.start();
        // The first probe must have ended, as until then the model cannot yet tell that the probe
        // is offline.
        rig.drive([&] { return !model.isProbing(); }, 100);

        QCOMPARE(model.isClosed(), closed);
        QCOMPARE(answers.size(), closed ? 1 : 0);
        if (closed)
            QCOMPARE(answers.first().confirmed, true);
        QCOMPARE(model.sinConexion(), sinConexion);
        QCOMPARE(model.barValue(), barValue);
        QCOMPARE(model.progressLabel(), label);
        QCOMPARE(model.canContinueInBackground(), background);
        model.dispose();
    }

    void theButtonAndTheDrainAnswerOnce()
    {
        Recording recording(0, 2, QStringLiteral("held"));
        UploadRig &rig = recording.rig;
        QList<core::DialogResponse> answers;
        UploadingChunksDialogModel model(
            2, [&](const core::DialogResponse &response) { answers.append(response); }, *rig.queue, nullptr,
            rig.clock);
        model.start();
        model.continueInBackground();
        // Cleared before the held upload is cut, so that its retry and the second tramo go through
        // and the queue can drain.
        rig.server.faults().clear();
        rig.server.dropHeld();
        QVERIFY(rig.drive([&] { return rig.queue->isDrained(); }, 30'000));
        model.continueInBackground();
        // Three things could have answered: the first press, the drain and the second press. The
        // first one wins and the others are ignored.
        QCOMPARE(answers.size(), 1);
        QCOMPARE(answers.first().confirmed, false);
        QVERIFY(!model.canContinueInBackground());
    }

    void aProbeThatFindsTheNetworkWakesTheUploads()
    {
        // The tramo waits out its retry after a server error; the probe has
        // found no network so far.
        Recording recording(0, 1, QStringLiteral("waiting"));
        UploadRig &rig = recording.rig;
        // Listening once obtains a free port, and closing it again leaves an address that refuses
        // connections. The probe fails there until the test listens on the same port later.
        QTcpServer network;
        QVERIFY(network.listen(QHostAddress::LocalHost));
        const quint16 port = network.serverPort();
        network.close();
        ConnectivityService connectivity(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)), rig.clock);
        UploadingChunksDialogModel model(1, [](const core::DialogResponse &) {}, *rig.queue, &connectivity, rig.clock);
        model.start();
        QVERIFY(rig.drive([&] { return model.probeOffline(); }, 0));
        QVERIFY(model.sinConexion());
        // One PUT so far, the one that got the server error. Its arrival time is the reference for
        // the check on timing below.
        QCOMPARE(rig.putsOf(recording.id, 0).size(), 1);
        const qint64 failedAt = rig.putsOf(recording.id, 0).first().receivedAtMs;

        // The network is back: the next probe wakes the queue, which sends at once.
        QVERIFY(network.listen(QHostAddress::LocalHost, port));
        // The upload fault is separate from the probe's address and would go on answering 500, so
        // it is lifted before the probe wakes the queue.
        rig.server.faults().clear();
        core::spawn(model.refreshConnectivity(), "refreshConnectivity");
        QVERIFY(rig.drive([&] { return rig.putsOf(recording.id, 0).size() == 2; }, 0));
        // The short gap ties the second PUT to the probe's wake-up, not to the end of the queue's
        // own wait for a retry.
        QVERIFY(rig.putsOf(recording.id, 0).last().receivedAtMs - failedAt < 800);
        QVERIFY(!model.probeOffline());
        QVERIFY(rig.drive([&] { return model.isClosed(); }, 1000));
        model.dispose();
    }

    // "Podés seguir en segundo plano" shows only beside "Continuar en
    // segundo plano": with the last minute on its way there is no button, and
    // the dialog says what it does without offering it.
    void theWordsOfferTheBackgroundOnlyBesideItsButton_data()
    {
        QTest::addColumn<int>("sent");
        QTest::addColumn<int>("owed");
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("button");
        QTest::newRow("the last minute uploading") << 0 << 1 << "held" << false;
        QTest::newRow("two minutes uploading") << 0 << 2 << "held" << true;
        QTest::newRow("waiting for a retry") << 0 << 2 << "waiting" << true;
        QTest::newRow("the last of four uploading") << 3 << 1 << "held" << false;
    }
    void theWordsOfferTheBackgroundOnlyBesideItsButton()
    {
        QFETCH(int, sent);
        QFETCH(int, owed);
        QFETCH(QString, how);
        QFETCH(bool, button);
        Recording recording(sent, owed, how);
        UploadRig &rig = recording.rig;
        core::DialogRequest request;
        request.title = QStringLiteral("Procesando audio");
        request.description =
            QStringLiteral("El audio ya está guardado en esta compu. Podés seguir en segundo plano mientras se procesa.");
        // Passing no connectivity service leaves the queue as the sole source of the offline
        // state, so a probe cannot change the wording under test.
        auto *model = new UploadingChunksDialogModel(sent + owed, [](const core::DialogResponse &) {}, *rig.queue,
                                                     nullptr, rig.clock);
        UploadingChunksDialog dialog(request, [](const core::DialogResponse &) {}, model);
        dialog.resize(dialog.sizeHint());
        dialog.show();
        QCoreApplication::processEvents();
        QCOMPARE(dialog.findChild<QWidget *>(QStringLiteral("uploading-continue-background"))->isVisible(), button);
        auto *description = dialog.findChild<TextLine *>(QStringLiteral("uploading-description"));
        QVERIFY(description->isVisible());
        QCOMPARE(description->text().contains(QStringLiteral("segundo plano")), button);
        // The caller's text mentions the background, so it is shown when the button is there.
        // Otherwise the dialog replaces it with its own default text, which does not.
        QCOMPARE(description->text(), button ? request.description
                                             : QString::fromUtf8(UploadingChunksDialog::kDefaultDescription));
    }

    void screenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("offline");
        QTest::addColumn<bool>("inMemory");
        // Each theme gets three rows: online, offline, and offline with the audio in memory. That
        // makes six in all.
        for (bool dark : {false, true}) {
            for (bool offline : {false, true})
                QTest::newRow(qPrintable(QStringLiteral("%1-%2").arg(dark ? "dark" : "light", offline ? "offline" : "online")))
                    << dark << offline << false;
            // A full disk: what is still to send lives in memory only.
            QTest::newRow(qPrintable(QStringLiteral("%1-offline-memory").arg(dark ? "dark" : "light")))
                << dark << true << true;
        }
    }
    void screenshots()
    {
        QFETCH(bool, dark);
        QFETCH(bool, offline);
        QFETCH(bool, inMemory);
        FakeSystemTheme system(dark ? FakeSystemTheme::Scheme::dark : FakeSystemTheme::Scheme::light);
        ThemeController controller(&system);
        // The theme is installed before the dialog is built, so the dialog starts out in the right
        // colours.
        controller.install();
        // Both mixes add up to the 4 minutes given to the model. They also both offer the
        // background button, one because three tramos are missing and the other because it is
        // offline.
        Recording recording(offline ? 3 : 1, offline ? 1 : 3, offline ? QStringLiteral("dropped") : QStringLiteral("held"),
                            inMemory);
        UploadRig &rig = recording.rig;
        const AudioPlace place = inMemory ? AudioPlace::memory : AudioPlace::disk;
        QCOMPARE(UploadingChunksDialogModel::unsentAudioPlace(rig.queue->items()), place);
        core::DialogRequest request;
        request.title = QStringLiteral("Procesando audio");
        request.description = AudioPlaceTexts::finishDescription(place);
        request.data = QVariant::fromValue(UploadingChunksDialogData{4});
        auto *model = new UploadingChunksDialogModel(4, [](const core::DialogResponse &) {}, *rig.queue, nullptr, rig.clock);
        UploadingChunksDialog dialog(request, [](const core::DialogResponse &) {}, model);
        dialog.resize(dialog.sizeHint());
        dialog.show();
        QCoreApplication::processEvents();
        // Resized a second time because the parts shown or hidden while the events ran can change
        // the size hint. The geometry check needs the final size.
        dialog.resize(dialog.sizeHint());
        QCOMPARE(dialog.findChild<QWidget *>(QStringLiteral("uploading-offline-warning"))->isVisible(), offline);
        // The audio waits on this computer, whichever way the dialog reads.
        for (TextLine *line : dialog.findChildren<TextLine *>())
            QVERIFY2(!line->text().contains(QStringLiteral("teléfono")), qPrintable(line->text()));
        if (offline)
            QCOMPARE(dialog.findChild<TextLine *>(QStringLiteral("uploading-offline-text"))->text(),
                     AudioPlaceTexts::offlineText(place));
        // Checked online too, where the warning is hidden but its text is already filled in. With
        // the audio in memory, the dialog must not claim that it is saved on this computer.
        QCOMPARE(dialog.findChild<TextLine *>(QStringLiteral("uploading-offline-text"))->text().contains(
                     QStringLiteral("ya está guardado en esta compu")),
                 !inMemory);
        // Offline, the warning takes the place of the description, so the two are not shown
        // together.
        QCOMPARE(dialog.findChild<QWidget *>(QStringLiteral("uploading-description"))->isVisible(), !offline);
        QVERIFY(dialog.findChild<QWidget *>(QStringLiteral("uploading-continue-background"))->isVisible());
        auto *bar = dialog.findChild<UploadProgressBar *>(QStringLiteral("uploading-progress"));
        QCOMPARE(bar->params().label, offline ? QStringLiteral("3 de 4 minutos procesados") : QStringLiteral("1 de 4 minutos procesados"));
        QVERIFY_GEOMETRY(&dialog);
        QVERIFY(!testing_support::saveScreenshot(
                     &dialog, QStringLiteral("uploading-dialog-%1%2-%3")
                                  .arg(offline ? "offline" : "online", inMemory ? "-memory" : "", dark ? "dark" : "light"))
                     .isEmpty());
    }

    // Opened over the last minute on its way (nothing to press yet), then
    // another minute is owed: "Continuar en segundo plano" appears, and the
    // keyboard is on it with its ring, so Enter presses it.
    void aButtonOfferedLaterTakesTheKeyboard()
    {
        // One tramo is queued out of the two the model is told to expect. The button depends on
        // what the queue still owes, so it starts hidden.
        Recording recording(0, 1, QStringLiteral("held"));
        UploadRig &rig = recording.rig;
        core::DialogRequest request;
        request.title = QStringLiteral("Procesando audio");
        request.description =
            QStringLiteral("El audio ya está guardado en esta compu. Podés seguir en segundo plano mientras se procesa.");
        bool answered = false;
        auto *model = new UploadingChunksDialogModel(2, [&](const core::DialogResponse &) { answered = true; },
                                                     *rig.queue, nullptr, rig.clock);
        UploadingChunksDialog dialog(request, [&](const core::DialogResponse &) { answered = true; }, model);
        dialog.resize(dialog.sizeHint());
        dialog.show();
        dialog.activateWindow();
        // A button can take the focus, and show its ring, in an active window, so activation is
        // awaited before the focus is checked.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        auto *button = dialog.findChild<AppButton *>(QStringLiteral("uploading-continue-background"));
        QVERIFY(!button->isVisible());

        // A second owed tramo brings the missing count to two, which is what makes the button
        // appear.
        rig.queue->enqueue(rig.writeTramo(recording.id, 1));
        QVERIFY(rig.drive([&] { return button->isVisible(); }, 5'000));
        QVERIFY(button->hasFocus());
        QVERIFY(button->showsFocusRing());
        // The key goes to whichever widget has the focus, not to the button by name, so the press
        // works because the focus really moved there.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(rig.drive([&] { return answered; }, 5'000));
    }
};

// As the class with Q_OBJECT lives in this .cpp, its generated .moc is included after it.
QTEST_MAIN(TestUploadingChunksDialog)
#include "test_uploading_chunks_dialog.moc"
