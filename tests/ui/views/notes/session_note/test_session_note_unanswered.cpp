#include "ui/views/notes/session_note/session_note_view_model.h"

#include "session_note_rig.h"

#include <QTest>

// The note page's changes asked for on the stand-in whose answer never came
// (it came after the client's time-out, or the connection closed once the
// request was read), or that were refused. A regeneration: the page says
// what the note shows, follows one that began, and pressing again as the
// page suggests never asks for a second one; the options chosen, the typed
// instructions among them, are what is asked for again. A deletion: the page
// goes when the session is gone, and says that it is not known otherwise.
class TestSessionNoteUnanswered : public QObject, public SessionNoteRig
{
    Q_OBJECT

    QByteArray notaPath() const { return "/api/app/nota-clinica/" + kSesion.toUtf8(); }
    QByteArray regenerarPath() const { return notaPath() + "/regenerar"; }
    int serverVersion() const { return (*_server->sessions().find(kSesion)->nota)["numeroVersion"].get<int>(); }

    static SessionNoteViewModel::Regenerar chosen()
    {
        SessionNoteViewModel::Regenerar options;
        options.estiloNota = 2;
        options.indicaciones = QStringLiteral("Más breve, en viñetas.");
        options.profundo = true;
        return options;
    }

    // Presses until the request is out, then lets the client's clock run past its time-out.
    void pressAndWait(const SessionNoteViewModel::Regenerar &options)
    {
        auto call = testing_support::start(_model->regenerar(options));
        QVERIFY(spinUntil([&] { return _server->requestsTo(regenerarPath()).size() == 1; }));
        // The notes hub pings meanwhile, as it does: only the request goes unanswered.
        for (int i = 0; i < 70 && !call->done; ++i) {
            devnotes::notesHub(*_server).pingAll();
            QTest::qWait(1);
            _clock->advance(1000);
        }
        QVERIFY(spinUntil([&] { return call->done; }));
    }

private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void aRegenerationWithNoAnswerIsLookedForBeforeItIsAskedAgain_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("asked");

        const QString late = QStringLiteral("el servidor no respondió a tiempo");
        const QString cut = QStringLiteral("se cortó la conexión antes de que el servidor respondiera");
        // Answered after the time-out: the server began it; the page follows it.
        QTest::newRow("answered late, note read") << "delay" << true << QString() << 1;
        // Closed once read, before the server acted: not there, asked once more.
        QTest::newRow("dropped, note read")
            << "drop" << true << SessionNoteViewModel::errorRegeneracionSinRespuesta(cut) << 2;
        // The note could not be read either: still not known; pressing again looks first.
        QTest::newRow("answered late, note unreadable")
            << "delay" << false << SessionNoteViewModel::errorRegeneracionSinLeer(late) << 1;
        QTest::newRow("dropped, note unreadable")
            << "drop" << false << SessionNoteViewModel::errorRegeneracionSinLeer(cut) << 2;
        // Refused at once: the plain failure, and one on the retry.
        QTest::newRow("refused") << "500" << true << QStringLiteral("Falla simulada del servidor de desarrollo.") << 2;
    }
    void aRegenerationWithNoAnswerIsLookedForBeforeItIsAskedAgain()
    {
        QFETCH(QString, fault);
        QFETCH(bool, readable);
        QFETCH(QString, shown);
        QFETCH(int, asked);

        putNote(3);
        start();
        QVERIFY(loaded());
        const int before = serverVersion();
        if (fault == QLatin1String("delay"))
            _server->faults().delay(regenerarPath(), 3'600'000); // done at once, answered long after the time-out
        else if (fault == QLatin1String("drop"))
            _server->faults().drop(regenerarPath());
        else
            _server->faults().status(regenerarPath(), 500);
        if (!readable)
            _server->faults().status(notaPath(), 500, 1000);
        pressAndWait(chosen());
        QVERIFY(!QTest::currentTestFailed());

        if (shown.isEmpty()) {
            // Begun on the server: followed as a regeneration that answered.
            QVERIFY(!_model->errorLocal());
            QVERIFY(!_model->regeneracionIncierta());
            QVERIFY(_model->nota()->isGenerating());
            QVERIFY(_model->realtimeActive());
        } else {
            QCOMPARE(_model->mensajeError(), shown);
            // The note as it stands (or stood) is on screen, not one being written.
            QCOMPARE(_model->nota()->estado(), 3);
            QVERIFY(_model->canRegenerate());
            QCOMPARE(_model->regeneracionIncierta(), fault != QLatin1String("500"));
        }

        // Pressed again as the page suggests, once the note can be read.
        _server->faults().clear();
        if (_model->regeneracionIncierta())
            runSync(_model->reintentarRegeneracion());
        else if (_model->canRegenerate())
            runSync(_model->regenerar(chosen()));
        const QList<DevRequest> sent = _server->requestsTo(regenerarPath());
        QCOMPARE(sent.size(), asked);
        QCOMPARE(serverVersion(), before + 1); // one regeneration on the server
        QVERIFY(!_model->errorLocal());
        QVERIFY(!_model->regeneracionIncierta());
        QVERIFY(_model->nota()->isGenerating());
        // What was asked again is what was chosen, the typed instructions too.
        const Json &body = *sent.last().json;
        QCOMPARE(body["indicaciones"].get<std::string>(), std::string("Más breve, en viñetas."));
        QCOMPARE(body["estiloNota"].get<int>(), 2);
        QCOMPARE(body["profundo"].get<bool>(), true);
    }

    // A second regeneration chosen anew (the picker's "Regenerar") after one
    // with no answer that the server began is not sent: the page follows the
    // one under way.
    void aNewChoiceAfterNoAnswerFollowsTheRegenerationUnderWay()
    {
        putNote(3);
        start();
        QVERIFY(loaded());
        const int before = serverVersion();
        _server->faults().delay(regenerarPath(), 3'600'000);
        _server->faults().status(notaPath(), 500, 1000);
        pressAndWait(chosen());
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY(_model->regeneracionIncierta());
        _server->faults().clear();
        SessionNoteViewModel::Regenerar other;
        other.estiloNota = 0;
        runSync(_model->regenerar(other));
        QCOMPARE(_server->requestsTo(regenerarPath()).size(), 1);
        QCOMPARE(serverVersion(), before + 1);
        QVERIFY(_model->nota()->isGenerating());
        QVERIFY(!_model->errorLocal());
    }

    void aDeletionWithNoAnswerLooksForTheSession_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("told");
        const QString late = QStringLiteral("el servidor no respondió a tiempo");
        const QString cut = QStringLiteral("se cortó la conexión antes de que el servidor respondiera");
        // Answered late: the session is gone, and so is the page.
        QTest::newRow("answered late, session read") << "delay" << true << QString();
        QTest::newRow("dropped, session read") << "drop" << true << SessionNoteViewModel::eliminacionSinRespuestaText(cut);
        QTest::newRow("answered late, session unreadable")
            << "delay" << false << SessionNoteViewModel::eliminacionSinLeerText(late);
        QTest::newRow("dropped, session unreadable")
            << "drop" << false << SessionNoteViewModel::eliminacionSinLeerText(cut);
    }
    void aDeletionWithNoAnswerLooksForTheSession()
    {
        QFETCH(QString, fault);
        QFETCH(bool, readable);
        QFETCH(QString, told);
        ScriptedDialogs ui;
        putNote(3);
        start(&ui.dialogs);
        QVERIFY(loaded());
        core::spawn(pushNotePage(_navigation), "test.push");
        QVERIFY(spinUntil([&] { return _navigation->currentRoute() == u"/session-note-view"; }));
        const QByteArray path = "/api/app/sesiones/" + kSesion.toUtf8();
        if (fault == QLatin1String("delay"))
            _server->faults().delay(path, 3'600'000);
        else
            _server->faults().drop(path);
        // Armed before: a closed connection is read again at once.
        if (!readable)
            _server->faults().status(notaPath(), 500, 1000);
        const int reads = count("GET", notaPath());
        auto asked = testing_support::start(_model->eliminarSesion());
        QVERIFY(ui.press("dialog-main"));
        QVERIFY(spinUntil([&] { return count("DELETE", path) == 1; }));
        for (int i = 0; i < 70 && count("GET", notaPath()) == reads; ++i) {
            devnotes::notesHub(*_server).pingAll();
            QTest::qWait(1);
            _clock->advance(1000);
        }
        const auto shownText = [&](const char *name) {
            for (QWidget *w : ui.window.findChildren<QWidget *>(QString::fromLatin1(name)))
                if (w->isVisible())
                    return w->property("text").toString();
            return QString();
        };
        if (told.isEmpty()) {
            QVERIFY(spinUntil([&] { return asked->done; }));
            QCOMPARE(_navigation->currentRoute(), QStringLiteral("/today-view"));
            QVERIFY(!_server->sessions().find(kSesion));
            return;
        }
        QVERIFY(spinUntil([&] { return shownText("dialog-description") == told; }));
        QCOMPARE(shownText("dialog-title"), QStringLiteral("Sin respuesta del servidor"));
        QVERIFY(ui.press("dialog-main"));
        QVERIFY(spinUntil([&] { return asked->done; }));
        QCOMPARE(_navigation->currentRoute(), QStringLiteral("/session-note-view"));

        // Pressed again: the session goes, whether the first one deleted it or not.
        _server->faults().clear();
        asked = testing_support::start(_model->eliminarSesion());
        QVERIFY(ui.press("dialog-main"));
        QVERIFY(spinUntil([&] { return asked->done; }));
        QCOMPARE(count("DELETE", path), 2);
        QCOMPARE(_navigation->currentRoute(), QStringLiteral("/today-view"));
        QVERIFY(!_server->sessions().find(kSesion));
        QVERIFY(!_model->notaEliminada()); // not told as deleted elsewhere
    }

    // A section saved with no answer (answered after the client's time-out:
    // kept; the connection closed once it was read: not kept) says that it
    // is not known and keeps the typed text; saved again, the server holds
    // it, and what this copy sent is never taken for another copy's change.
    // Refused at once, it is the plain failure.
    void aSectionSavedWithNoAnswerKeepsTheTextAndSavesAgain_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("shown");
        const QString next = QStringLiteral("Lo que escribiste sigue acá; guardarlo de nuevo lo envía otra vez tal cual.");
        QTest::newRow("answered late") << "delay"
                                       << QStringLiteral("No sabemos si se guardó la sección: el servidor no respondió "
                                                         "a tiempo. ")
                                              + next;
        QTest::newRow("dropped") << "drop"
                                 << QStringLiteral("No sabemos si se guardó la sección: se cortó la conexión antes de "
                                                   "que el servidor respondiera. ")
                                        + next;
        QTest::newRow("refused") << "500"
                                 << QStringLiteral("No se pudo guardar la sección. Lo que escribiste sigue acá; intentá "
                                                   "guardar de nuevo.");
    }
    void aSectionSavedWithNoAnswerKeepsTheTextAndSavesAgain()
    {
        QFETCH(QString, fault);
        QFETCH(QString, shown);
        putNote(3);
        start();
        QVERIFY(loaded());
        const QString texto = QStringLiteral("Escrito sin respuesta.");
        escribir(*_model, QStringLiteral("S"), texto);
        // The save reads the note first: only its write goes unanswered.
        bool armed = false;
        const QMetaObject::Connection arming = connect(_server.get(), &DevServer::requestHandled, this, [&] {
            const QList<DevRequest> seen = _server->requests();
            if (armed || seen.isEmpty() || seen.last().method != "GET" || seen.last().path != notaPath())
                return;
            armed = true;
            if (fault == QLatin1String("delay"))
                _server->faults().delay(notaPath(), 3'600'000);
            else if (fault == QLatin1String("drop"))
                _server->faults().drop(notaPath());
            else
                _server->faults().status(notaPath(), 500);
        });
        auto saving = testing_support::start(_model->guardarSeccion());
        QVERIFY(spinUntil([&] { return puts().size() == 1; }));
        for (int i = 0; i < 70 && !saving->done; ++i) {
            devnotes::notesHub(*_server).pingAll();
            QTest::qWait(1);
            _clock->advance(1000);
        }
        QVERIFY(spinUntil([&] { return saving->done; }));
        disconnect(arming);
        QVERIFY(saving->value && !*saving->value);
        QVERIFY(_model->falloGuardado());
        QCOMPARE(_model->falloGuardado()->mensaje, shown);
        QCOMPARE(_model->seccionEditando(), std::optional<QString>(QStringLiteral("S")));
        QCOMPARE(_model->editor(QStringLiteral("S"))->plainText().trimmed(), texto);

        QVERIFY(runSync(_model->guardarSeccion()));
        QVERIFY(!_model->falloGuardado());
        QCOMPARE(serverBody(QStringLiteral("S")), texto);
        QCOMPARE(puts().size(), 2);
    }
};

QTEST_MAIN(TestSessionNoteUnanswered)
#include "test_session_note_unanswered.moc"
