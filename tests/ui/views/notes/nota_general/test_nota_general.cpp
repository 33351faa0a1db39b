#include "ui/views/notes/nota_general/nota_general_view.h"

#include "core/dialog_service.h"
#include "core/navigation_service.h"
#include "core/overlay_host.h"
#include "core/service_locator.h"
#include "core/snackbar_service.h"
#include "dev_hub.h"
#include "dev_server.h"
#include "dictado_hub.h"
#include "fakes/fake_pickers.h"
#include "fakes/fake_recorder.h"
#include "fakes/fake_scheduler.h"
#include "fakes/fake_system_theme.h"
#include "platform/hub_connection.h"
#include "platform/network_transport.h"
#include "services/patients/pacientes_api_service.h"
#include "services/recording/dictado_service.h"
#include "services/session/api_service.h"
#include "support/bearer_interceptor.h"
#include "support/dev_access.h"
#include "support/geometry_check.h"
#include "support/run_sync.h"
#include "support/screenshots.h"
#include "text/note_markdown.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/theme_controller.h"
#include "ui/views/notes/nota_general/nota_general_view_model.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/notes/nota_capture_bar.h"
#include "ui/widgets/notes/nota_general_editor.h"
#include "ui/widgets/notes/note_editor.h"
#include "ui/widgets/notes/note_text_controller.h"

#include <QStackedWidget>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWebSocket>

using testing_support::runSync;
using testing_support::spinUntil;

namespace {

// A patient of the demo practice, by full name.
QString seededPaciente(DevServer &server, const QString &nombreCompleto)
{
    for (const DevPaciente &p : server.store().pacientesOf(QString::fromLatin1(devdemo::professionalId)))
        if (p.nombreCompleto() == nombreCompleto)
            return p.id;
    // Throwing stops the setup at once if the demo data loses the patient, instead of letting each
    // test fail later on an empty id.
    throw std::runtime_error("no such demo patient");
}

// The general note the stand-in keeps for a patient.
QString storedNota(DevServer &server, const QString &id)
{
    // An unknown patient and a patient without a note both give an empty text, so a caller that
    // needs a note has to check for one.
    return server.store().pacienteById(id).value_or(DevPaciente()).notaGeneral.value_or(QString());
}

// The token is taken by value, so it lives in the coroutine's frame for as long as the task does.
// The hub's token lambda only calls this function and is no coroutine itself, so its capture is
// not needed once the call has returned.
core::Task<std::optional<QString>> tokenOf(QString token)
{
    co_return token;
}

PickedFile file(const QString &name)
{
    // The bytes contain the file's name, so different files have different contents.
    return PickedFile{name, QByteArray("notas ") + name.toUtf8(), QString()};
}

// The stand-in back-end, the dictation hub and the patients client, with
// fakes for the microphone and the pickers.
struct Backend {
    // The order matters: the server must listen before its address is handed to the clients, and
    // the token must exist before the interceptor and the hub take it.
    Backend()
    {
        if (server.listen() == 0)
            throw std::runtime_error("no server");
        // The tests send the hub's pings themselves through pingHeard, in step with virtual time,
        // so no interval is set here.
        devdictado::dictadoHub(server).setPingIntervalMs(0);
        api = std::make_unique<ApiService>(server.baseUrl(), wire, time, time);
        const QString token = testing_support::devAccessToken(server);
        // The interceptor goes in before the patients client is built on this service, so its
        // calls carry the demo therapist's token from the first one on.
        api->client().addInterceptor(std::make_unique<testing_support::BearerInterceptor>(token));
        pacientes = std::make_unique<PacientesApiService>(*api);
        hub = std::make_unique<DictadoHubService>(server.baseUrl(), [token] { return tokenOf(token); }, time);
        auto mic = std::make_unique<FakeRecorder>();
        // The plain pointer is taken before the recorder moves into the dictation service, which
        // owns it from then on. It may be used only while that service lives.
        recorder = mic.get();
        dictado = std::make_unique<DictadoService>(std::move(mic), *hub, time, time);
        martin = seededPaciente(server, QStringLiteral("Martín Pereira"));
        sinNota = seededPaciente(server, QStringLiteral("Federico Giménez"));
    }
    NotaGeneralEditing::Services services()
    {
        // These are borrowed pointers. Whatever is built from them has to go before the Backend
        // does.
        return {dictado.get(), pacientes.get(), &images, &files};
    }

    // The scheduler is declared first because the network, the hub and the dictation service are
    // given references to it. Members are destroyed in reverse order, so it outlives them, as the
    // server outlives its clients.
    FakeScheduler time;
    DevServer server;
    platform::NetworkTransport wire{time};
    std::unique_ptr<ApiService> api;
    std::unique_ptr<PacientesApiService> pacientes;
    std::unique_ptr<DictadoHubService> hub;
    FakeRecorder *recorder = nullptr;
    std::unique_ptr<DictadoService> dictado;
    FakeImagePicker images;
    FakeFilePicker files;
    // Martín has a general note with headings and lists; Federico has none.
    QString martin;
    QString sinNota;
};

// Stands in for the page that owns the editing. It keeps the messages in the order they came, so
// that a test can compare the last one, and the busy keys as a set, so that setting a key twice
// still takes a single removal.
struct Host : NotaGeneralHost {
    void notaNotify() override { ++notifies; }
    bool notaBusy(const QString &key) const override { return busy.contains(key); }
    void setNotaBusy(const QString &key, bool value) override
    {
        if (value)
            busy.insert(key);
        else
            busy.remove(key);
    }
    void notaSnackbar(const QString &message) override { snacks.append(message); }
    int notifies = 0;
    QSet<QString> busy;
    QStringList snacks;
};

} // namespace

class TestNotaGeneral : public QObject
{
    Q_OBJECT

private:
    // The editing refers to the host and to the services in the backend, so these two must outlive
    // it. The order of the members and of cleanup() both keep to that.
    std::unique_ptr<Backend> _b;
    std::unique_ptr<Host> _host;
    std::unique_ptr<NotaGeneralEditing> _editing;

    void load(const QString &markdown)
    {
        // A test may call this again in its course to start over with another note.
        _editing->prepararNota(markdown);
    }
    // Dictates `bytes` of audio and finishes; the hub answers with its sentence.
    void dictate(int bytes)
    {
        // The same call starts and ends a dictation, depending on the state it finds. This one
        // starts it.
        runSync(_editing->alternarDictado());
        QVERIFY(_editing->dictando());
        // Audio is delivered only once the recorder is open, since the dictation has to be
        // connected and listening to take it.
        QVERIFY(spinUntil([&] { return _b->recorder->isOpen(); }));
        if (bytes > 0)
            _b->recorder->deliver(QByteArray(bytes, '\x02'));
        // The second call ends the dictation and returns only when its outcome has been handled,
        // so callers can compare the note and the messages directly.
        runSync(_editing->alternarDictado());
        QVERIFY(!_editing->dictando());
    }
    // The server pings the dictation's connection; true once the connection
    // has read it. Virtual time only moves on after that: a ping still on its
    // way would leave the connection silent for the time that follows, and
    // it would count itself lost.
    bool pingHeard()
    {
        // Without a dictation in progress there may be no connection. The list of sockets is then
        // empty and the answer is false instead of a wait for a ping that cannot come.
        const platform::HubConnection *connection = _b->hub->hubConnection();
        const QList<QWebSocket *> sockets =
            connection ? connection->findChildren<QWebSocket *>() : QList<QWebSocket *>();
        if (sockets.isEmpty())
            return false;
        bool heard = false;
        QList<QMetaObject::Connection> listening;
        // The handlers are attached before the ping goes out, so it cannot arrive unnoticed.
        for (QWebSocket *socket : sockets)
            listening.append(connect(socket, &QWebSocket::textMessageReceived, this, [&heard] { heard = true; }));
        devdictado::dictadoHub(_b->server).pingAll();
        const bool ok = spinUntil([&] { return heard; });
        // The handlers write to a local variable by reference, so they must be cut before this
        // function returns, also when the wait failed.
        for (const QMetaObject::Connection &each : std::as_const(listening))
            disconnect(each);
        return ok;
    }
    // Lets the reconnect attempts of a lost dictation connection run out
    // against a hub that refuses: each wait passes in virtual time only once
    // the attempt before it has failed, so the next attempt's wait is
    // already set when the time moves.
    bool reconnectsRunOut()
    {
        const platform::HubConnection *connection = _b->hub->hubConnection();
        // This works only from a connection that is already trying to come back. In another state
        // there would be no attempts to count.
        if (!connection || connection->state() != platform::HubConnectionState::Reconnecting)
            return false;
        int failed = 0;
        bool closed = false;
        // Both handlers are attached before time moves, so not even the first failed attempt is
        // missed.
        const QMetaObject::Connection failing = connect(connection, &platform::HubConnection::reconnectAttemptFailed,
                                                        this, [&failed] { ++failed; });
        const QMetaObject::Connection closing =
            connect(connection, &platform::HubConnection::closed, this, [&closed] { closed = true; });
        bool ok = true;
        const QList<qint64> &delays = DictadoHubService::reconnectDelaysMs();
        // Attempt 1 waits for the first delay and then for the first failure, attempt 2 for the
        // second delay and a count of two, and so on. The end of the connection also stops a wait,
        // as no further failure would come after it.
        for (int attempt = 1; ok && attempt <= delays.size(); ++attempt) {
            _b->time.advance(delays.at(attempt - 1));
            ok = spinUntil([&] { return failed >= attempt || closed; });
        }
        // The last failed attempt is not yet the end: the connection has to report that it closed,
        // which is what ends the dictation.
        ok = ok && spinUntil([&] { return closed; });
        // The connection may be gone by now; then these are no-ops.
        disconnect(failing);
        disconnect(closing);
        return ok;
    }

private slots:
    // The list must come back empty, or texts would be measured and drawn with other fonts than
    // the application's.
    void initTestCase() { QCOMPARE(AppFonts::loadAll(), QStringList()); }

    // Each test, and each row of a table, gets its own server, clients and editor, so faults and
    // stored notes do not carry over to the next.
    void init()
    {
        _b = std::make_unique<Backend>();
        _host = std::make_unique<Host>();
        _editing = std::make_unique<NotaGeneralEditing>(*_host, _b->services());
    }
    // Taken down in reverse order of the setup, users before what they use. The locator goes last,
    // because the page tests put services of their own into it.
    void cleanup()
    {
        _editing.reset();
        _host.reset();
        _b.reset();
        core::locator().reset();
    }

    // Where dictated text lands: separator, caret or end, and the blank after.
    void dictationSpan_data()
    {
        QTest::addColumn<QString>("nota");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("expected");
        const QString dicho = devdictado::textoFinal(48000);
        QTest::newRow("end of a sentence") << QStringLiteral("Paciente refiere") << false << 0
                                           << QStringLiteral("Paciente refiere ") + dicho + u' ';
        QTest::newRow("empty note") << QString() << false << 0 << dicho + u' ';
        // Caret 5 stands right behind "Dijo " and its blank, so nothing is added in front. The
        // rest begins with "que", so a blank is added behind the dictated text.
        QTest::newRow("caret after a blank") << QStringLiteral("Dijo que todo bien") << true << 5
                                             << QStringLiteral("Dijo ") + dicho + QStringLiteral(" que todo bien");
        // Caret 4 stands right behind "Dijo", so a blank is added in front. The one before "que"
        // already separates the end, and no second one follows.
        QTest::newRow("caret mid word") << QStringLiteral("Dijo que") << true << 4
                                        << QStringLiteral("Dijo ") + dicho + QStringLiteral(" que");
        // Caret 1 would split "Uno". Without focus it is not a place the therapist chose, so the
        // text goes to the end.
        QTest::newRow("unfocused caret appends") << QStringLiteral("Uno") << false << 1
                                                 << QStringLiteral("Uno ") + dicho + u' ';
    }
    void dictationSpan()
    {
        QFETCH(QString, nota);
        QFETCH(bool, focused);
        QFETCH(int, caret);
        QFETCH(QString, expected);
        load(nota);
        if (focused)
            _editing->enfocarNota();
        // The caret is set after the focus, so the row's position is the last word on where the
        // dictation begins.
        _editing->notaController()->setCaret(caret);
        dictate(48000);
        QCOMPARE(_editing->cuerpo(), expected);
        QVERIFY(_host->snacks.isEmpty());
        // Once the final text is in, the editor must have let go of the stretch it was filling and
        // must accept typing again.
        QVERIFY(!_editing->span());
        QVERIFY(!_editing->notaController()->isReadOnly());
    }

    // Partial texts show in place while dictating; cancelling removes them
    // with their separator.
    void partialsAndCancel()
    {
        load(QStringLiteral("Paciente refiere"));
        runSync(_editing->alternarDictado());
        // Typing is blocked while partial texts are being replaced in the note, because an edit in
        // between would shift the place they are written to.
        QVERIFY(_editing->notaController()->isReadOnly());
        QVERIFY(spinUntil([&] { return _b->recorder->isOpen(); }));
        // 48000 bytes count as one second here, which is why the partial text speaks of "1 s".
        _b->recorder->deliver(QByteArray(48000, '\x01'));
        QVERIFY(spinUntil([&] { return _editing->cuerpo().contains(QStringLiteral("Escuchando 1 s")); }));
        // A partial text has the separating blank in front but none behind; the trailing blank
        // comes when the dictation ends.
        QCOMPARE(_editing->cuerpo(), QStringLiteral("Paciente refiere Escuchando 1 s de dictado…"));
        runSync(_editing->cancelarDictadoSiActivo());
        // The blank in front was added by the dictation, so cancelling takes it out too and the
        // note is exactly what it was.
        QCOMPARE(_editing->cuerpo(), QStringLiteral("Paciente refiere"));
        QVERIFY(!_editing->dictando());
        QVERIFY(!_editing->notaController()->isReadOnly());
        // Cancelling also closes the connection, so nothing that arrives late can be written into
        // the note.
        QVERIFY(_b->hub->hubConnection() == nullptr);
    }

    // What the editor says for each way a dictation can end without text.
    void dictationOutcomes()
    {
        load(QStringLiteral("Nota"));
        // No audio at all.
        dictate(0);
        // With no bytes delivered the message blames the microphone, not the transcription, since
        // there was nothing to transcribe.
        QCOMPARE(_host->snacks.last(),
                 QStringLiteral("El micrófono no está enviando audio. Cerrá otras apps que lo usen e intentá de nuevo."));
        QCOMPARE(_editing->cuerpo(), QStringLiteral("Nota"));
        // The server heard nothing.
        devdictado::setFinal(_b->server, devdictado::Final::errorSinTexto);
        // A tenth of a second of audio is enough to count as sound, so from here on the failure
        // belongs to the server.
        dictate(4800);
        QCOMPARE(_host->snacks.last(), QStringLiteral("No se pudo transcribir el dictado. Intenta de nuevo."));
        // No final text for 90 s: a failure, not "nothing heard".
        devdictado::setFinal(_b->server, devdictado::Final::ninguno);
        // The steps of dictate() are written out because the ending must stay open here: that
        // helper would wait for a final text that never comes.
        runSync(_editing->alternarDictado());
        QVERIFY(spinUntil([&] { return _b->recorder->isOpen(); }));
        _b->recorder->deliver(QByteArray(4800, '\x02'));
        // Started without waiting for its end, so that the test can move virtual time while the
        // dictation is finishing.
        const auto finishing = testing_support::start(_editing->alternarDictado());
        // Counts the stop messages that reached the hub, which tells that the server knows of the
        // end and not just the client.
        auto detenerCount = [&] {
            int n = 0;
            for (const DevHub::Invocation &i : devdictado::dictadoHub(_b->server).invocations())
                n += i.target == QStringLiteral("Detener") ? 1 : 0;
            return n;
        };
        // Two is the total for this test: one from the dictation that ended in an error and one
        // from this one. The dictation without audio sent none.
        QVERIFY(spinUntil([&] { return detenerCount() == 2 && _b->dictado->esperandoTexto(); }));
        // A short real pause gives a wrong early ending the chance to show itself. Virtual time
        // stands still, so the dictation must still be waiting afterwards.
        QTest::qWait(50);
        QVERIFY(_editing->procesandoDictado());
        // The connection stays alive (the server pings, as the real one does
        // every 15 s); only the final text never comes.
        for (qint64 waited = 0; waited < DictadoService::kEsperaFinalMs; waited += 10'000) {
            // Each step of ten seconds is preceded by a ping that was really received, so nine
            // steps make up the 90 s and the connection never seems silent for longer than one
            // step.
            QVERIFY(pingHeard());
            _b->time.advance(10'000);
        }
        QVERIFY(spinUntil([&] { return finishing->done; }));
        QCOMPARE(_host->snacks.last(), QStringLiteral("No se pudo transcribir el dictado. Intenta de nuevo."));
        QVERIFY(!_editing->procesandoDictado());
        QCOMPARE(_editing->cuerpo(), QStringLiteral("Nota"));
        // No permission.
        _b->recorder->permission = false;
        // Refused permission ends the attempt at once, so this call can be run to its end and no
        // dictation may be left open.
        runSync(_editing->alternarDictado());
        QCOMPARE(_host->snacks.last(), QStringLiteral("Activa el micrófono para dictar la nota."));
        QVERIFY(!_editing->dictando());
        // The hub refuses: the microphone was fine, the connection was not.
        _b->recorder->permission = true;
        devdictado::dictadoHub(_b->server).refuseConnections();
        // Taken before the attempt, to show below that the recorder was not started: when the hub
        // cannot be reached, the microphone stays off.
        const int starts = _b->recorder->starts;
        runSync(_editing->alternarDictado());
        QCOMPARE(_host->snacks.last(),
                 QStringLiteral("No se pudo conectar con el servidor para dictar. Revisá la conexión e intentá de nuevo."));
        QVERIFY(!_editing->span());
        QVERIFY(!_editing->dictando());
        QCOMPARE(_b->recorder->starts, starts);
    }

    // The dictation hub fails while the therapist dictates or waits for the
    // corrected text: she hears of it at once, and what she already sees of
    // the dictation stays in the note; a connection that comes back loses
    // nothing.
    void dictationUnderConnectionFaults_data()
    {
        // An empty final message stands for a dictation that ended well; the other rows expect the
        // note to keep the text heard so far and the therapist to be told.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("finalSnack");
        QTest::addColumn<QString>("body");
        const QString kept = QStringLiteral("Se cortó la conexión: el dictado quedó como se escuchó, sin corregir. "
                                            "Revisalo antes de guardar.");
        // Two deliveries of 48000 bytes surround the drop, and the final text is that of all
        // 96000, so the audio from before it still counts.
        QTest::newRow("dropped and back") << QStringLiteral("back") << QString()
                                          << QStringLiteral("Nota ") + devdictado::textoFinal(2 * 48000) + u' ';
        // With no final text to replace it, the last partial text stays and gets the trailing
        // blank of a finished dictation.
        QTest::newRow("gone while dictating") << QStringLiteral("gone") << kept
                                              << QStringLiteral("Nota Escuchando 1 s de dictado… ");
        QTest::newRow("lost after Detener") << QStringLiteral("afterDetener") << kept
                                            << QStringLiteral("Nota Escuchando 1 s de dictado… ");
    }
    void dictationUnderConnectionFaults()
    {
        QFETCH(QString, fault);
        QFETCH(QString, finalSnack);
        QFETCH(QString, body);
        DevHub &hub = devdictado::dictadoHub(_b->server);
        load(QStringLiteral("Nota"));
        // The hub keeps its final text back, so the dictation is sure to be still waiting when the
        // connection is cut.
        if (fault == QStringLiteral("afterDetener"))
            devdictado::setFinal(_b->server, devdictado::Final::ninguno);
        runSync(_editing->alternarDictado());
        QVERIFY(spinUntil([&] { return _b->recorder->isOpen(); }));
        _b->recorder->deliver(QByteArray(48000, '\x01'));
        // The partial text has to be in the note before the fault, because it is what two of the
        // rows expect to find kept.
        QVERIFY(spinUntil([&] { return _editing->cuerpo().contains(QStringLiteral("Escuchando 1 s")); }));

        if (fault == QStringLiteral("afterDetener")) {
            const auto finishing = testing_support::start(_editing->alternarDictado());
            QVERIFY(spinUntil([&] { return _b->dictado->esperandoTexto(); }));
            QVERIFY(_editing->procesandoDictado());
            // Refusing comes before dropping. The other way round, a quick reconnect could get
            // through and the dictation would recover.
            hub.refuseConnections();
            hub.dropConnections();
            // No virtual time passes: the end does not wait for the 90 s.
            QVERIFY(spinUntil([&] { return finishing->done; }));
        } else {
            // Only the row that must not recover refuses new connections. In the other one the hub
            // goes on accepting, so the client can come back.
            if (fault == QStringLiteral("gone"))
                hub.refuseConnections();
            hub.dropConnections();
            QVERIFY(spinUntil([&] { return _editing->dictadoSinConexion(); }));
            QVERIFY(spinUntil([&] {
                return _host->snacks.contains(QStringLiteral("Se cortó la conexión. Seguí dictando: lo enviamos "
                                                             "cuando vuelva."));
            }));
            // A lost connection alone does not end the dictation: the therapist can go on speaking
            // while the client tries to return.
            QVERIFY(_editing->dictando());
            if (fault == QStringLiteral("gone")) {
                // The editor ends the dictation by itself once the hub gives up.
                QVERIFY(reconnectsRunOut());
                QVERIFY(spinUntil([&] { return !_editing->dictando() && !_editing->procesandoDictado(); }));
            } else {
                // The scheduler is asked again and again to run what is due at the present virtual
                // time, since the reconnect takes several steps and the socket's answers arrive in
                // between.
                QVERIFY(spinUntil([&] {
                    _b->time.runDue();
                    return !_editing->dictadoSinConexion();
                }));
                // The second delivery brings the count to two seconds, which shows that the server
                // went on with the same dictation after the reconnect.
                _b->recorder->deliver(QByteArray(48000, '\x02'));
                QVERIFY(spinUntil([&] { return _editing->cuerpo().contains(QStringLiteral("Escuchando 2 s")); }));
                runSync(_editing->alternarDictado());
            }
        }
        QVERIFY(!_editing->dictando());
        QVERIFY(!_editing->procesandoDictado());
        QCOMPARE(_editing->cuerpo(), body);
        // The notice of the lost connection is still in the list, so the good case cannot expect
        // it to be empty. It asks only that the last message is not a failure.
        if (finalSnack.isEmpty())
            QVERIFY(!_host->snacks.last().startsWith(QStringLiteral("No se pudo")));
        else
            QCOMPARE(_host->snacks.last(), finalSnack);
        QVERIFY(!_editing->span());
        QVERIFY(!_editing->notaController()->isReadOnly());
        // However the dictation ended, its connection must be gone, so that the next one starts
        // with a fresh one.
        QVERIFY(_b->hub->hubConnection() == nullptr);
    }

    void insertarEnNota()
    {
        load(QStringLiteral("Primera línea"));
        // Never focused: always appended after a blank line, whatever the selection.
        _editing->notaController()->setCaret(3);
        // The blanks around the text are cut off, so the paragraph holds just "texto".
        _editing->insertarEnNota(QStringLiteral("  texto  "));
        QCOMPARE(_editing->cuerpo(), QStringLiteral("Primera línea\n\ntexto"));
        // Focused, caret inside: at the caret with a separator.
        _editing->enfocarNota();
        // Position 8 is right behind "Primera " and its blank, so only the blank behind the new
        // word has to be added.
        _editing->notaController()->setCaret(8);
        _editing->insertarEnNota(QStringLiteral("nueva"));
        QCOMPARE(_editing->cuerpo(), QStringLiteral("Primera nueva línea\n\ntexto"));
        // The caret ends behind what was inserted: 8 plus the five letters of "nueva" plus the
        // added blank makes 14.
        QCOMPARE(_editing->notaController()->selection().start(), 14);
        // Right after a word, a blank goes in front too.
        _editing->notaController()->setCaret(13);
        // Position 13 is right behind "nueva". A blank is added on both sides of "y", and as the
        // old blank before "línea" stays, two stand there.
        _editing->insertarEnNota(QStringLiteral("y"));
        QCOMPARE(_editing->cuerpo(), QStringLiteral("Primera nueva y  línea\n\ntexto"));
        // Caret at the very end appends.
        _editing->notaController()->setCaret(int(_editing->cuerpo().size()));
        // At the end of the note the text becomes a paragraph of its own, even though the note has
        // the focus.
        _editing->insertarEnNota(QStringLiteral("fin"));
        QVERIFY(_editing->cuerpo().endsWith(QStringLiteral("texto\n\nfin")));
        // A text of blanks alone adds nothing, not even the empty line that would separate a
        // paragraph.
        _editing->insertarEnNota(QStringLiteral("   "));
        QVERIFY(_editing->cuerpo().endsWith(QStringLiteral("fin")));
    }

    void counts()
    {
        load(QString());
        QVERIFY(_editing->notaVacia());
        // An empty note has no label at all, not one that says zero words.
        QCOMPARE(_editing->palabrasLabel(), QString());
        _editing->insertarEnNota(QStringLiteral("Hola"));
        // One word takes the singular.
        QCOMPARE(_editing->palabrasLabel(), QStringLiteral("1 palabra"));
        load(QStringLiteral("Antecedentes: ninguno.\n\nAcuerdos   semanales\n\nantecedentes"));
        // Words are separated by any run of blanks or line breaks: the three blanks before
        // "semanales" count as one gap, and the punctuation stays with its word, which makes five.
        QCOMPARE(_editing->palabrasNota(), 5);
        QCOMPARE(_editing->palabrasLabel(), QStringLiteral("5 palabras"));
        // The two sections are "Antecedentes" and "Acuerdos"; the second has no colon and counts
        // all the same.
        QCOMPARE(_editing->apartadosUsados(), 2);
        QVERIFY(!_editing->apartadoUsado(QStringLiteral("Objetivos")));
        load(QStringLiteral("antecedentes"));
        // A section's name in lower case is ordinary text, so the note that holds nothing else has
        // no sections.
        QCOMPARE(_editing->apartadosUsados(), 0);
    }

    // The type comes from the file's extension, whatever its case. What is not recognised, or has
    // no extension, is sent as JPEG.
    void contentTypes()
    {
        QCOMPARE(NotaGeneralEditing::contentType(QStringLiteral("SCAN.PDF")), QStringLiteral("application/pdf"));
        QCOMPARE(NotaGeneralEditing::contentType(QStringLiteral("hoja.png")), QStringLiteral("image/png"));
        QCOMPARE(NotaGeneralEditing::contentType(QStringLiteral("foto.heic")), QStringLiteral("image/jpeg"));
        QCOMPARE(NotaGeneralEditing::contentType(QStringLiteral("sin-extension")), QStringLiteral("image/jpeg"));
    }

    // Files read one after another: all, some or none readable.
    void adjuntarNotas_data()
    {
        // The middle column counts the blocks added to the note, which can be fewer than the files
        // chosen. The message depends on whether all, some or none of them could be read.
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("inserted");
        QTest::addColumn<QString>("snack");
        QTest::newRow("all") << QStringList{"a.jpg", "b.pdf"} << 2 << QString();
        // The unreadable file stands between two good ones, so the row also shows that a failure
        // does not stop the files after it.
        QTest::newRow("some") << QStringList{"a.jpg", "ilegible.png", "c.PDF"} << 2
                              << QStringLiteral("Algunas notas no se pudieron leer.");
        QTest::newRow("none") << QStringList{"ilegible-1.jpg", "ilegible-2.jpg"} << 0
                              << QStringLiteral("No se pudo leer el texto de las notas.");
    }
    void adjuntarNotas()
    {
        QFETCH(QStringList, names);
        QFETCH(int, inserted);
        QFETCH(QString, snack);
        // The note starts with text so that the blocks have something in front of them, from which
        // each is separated by an empty line.
        load(QStringLiteral("Inicio"));
        for (const QString &name : names)
            _b->files.next.append(file(name));
        runSync(_editing->adjuntarNotas(OrigenNotas::archivos));
        // The picker is asked for exactly the kinds of file that can be transcribed, and for
        // several at once.
        QCOMPARE(_b->files.lastExtensions, (QStringList{"jpg", "jpeg", "png", "pdf"}));
        QVERIFY(_b->files.lastMultiple);
        // Counts the opening of the heading that each transcribed file gets, together with the
        // empty line before it.
        QCOMPARE(int(_editing->cuerpo().count(QStringLiteral("\n\nNotas de «"))), inserted);
        QCOMPARE(_host->snacks.isEmpty() ? QString() : _host->snacks.last(), snack);
        QVERIFY(!_editing->transcribiendoNotas());
        // Sent in the chosen order with their content types.
        QStringList sent;
        for (const DevRequest &r : _b->server.requests())
            if (r.path.endsWith("/transcribir-notas"))
                sent.append(QString::fromUtf8(r.body).contains(QStringLiteral("application/pdf")) ? "pdf" : "img");
        // Each chosen file is sent once, the unreadable ones too: the "some" row sends three and
        // inserts two.
        QCOMPARE(sent.size(), names.size());
    }

    void adjuntarNotasFailuresToOpen()
    {
        load(QString());
        _b->files.next.clear();
        // No files chosen means that the therapist closed the picker. That is no failure, so
        // nothing is said.
        runSync(_editing->adjuntarNotas(OrigenNotas::archivos));
        QVERIFY(_host->snacks.isEmpty());
        _b->files.fails = true;
        runSync(_editing->adjuntarNotas(OrigenNotas::archivos));
        QCOMPARE(_host->snacks.last(), QStringLiteral("No se pudo abrir el archivo."));
        // The desktop's camera fails at once.
        _b->images.fails = true;
        // The same message was shown just before, so the list is emptied to prove that the
        // camera's failure gives its own.
        _host->snacks.clear();
        runSync(_editing->adjuntarNotas(OrigenNotas::camara));
        QCOMPARE(_host->snacks, QStringList{QStringLiteral("No se pudo abrir el archivo.")});
        // The size and quality limits must reach the picker even when opening it fails, as they
        // are part of the request.
        QCOMPARE(_b->images.lastMaxWidth, 2200);
        QCOMPARE(_b->images.lastQuality, 85);
        // A photo without a name is "notas.jpg".
        _b->images.fails = false;
        _b->images.next = PickedFile{QString(), QByteArray("jpeg"), QString()};
        runSync(_editing->adjuntarNotas(OrigenNotas::camara));
        // Without a name from the camera the heading would be empty, so the default name must
        // appear in it.
        QVERIFY(_editing->cuerpo().contains(QStringLiteral("«notas.jpg»")));
    }

    // ---- The screen ---------------------------------------------------------------------

    void screenSavesDiscardsAndLeaves()
    {
        // The page brings an editing object of its own on the same services, so the one made in
        // init() is dropped first.
        _editing.reset();
        // The locator is cleared before it gets this test's navigator and dialogs, so the page
        // finds these and none from before.
        core::locator().reset();
        auto *navigation = new core::NavigationService;
        auto *dialogs = new core::DialogService;
        core::locator().replace<core::NavigationService>(navigation);
        core::locator().replace<core::DialogService>(dialogs);
        QWidget window;
        window.resize(420, 800);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *stack = new QStackedWidget;
        layout->addWidget(stack);
        auto *overlay = new core::OverlayHost(&window, navigation);
        // The dialogs are drawn in this overlay, and its count of open ones is how the test sees
        // that a question was asked.
        dialogs->attach(overlay);
        const QString stored = runSync(_b->pacientes->get(_b->martin)).notaGeneral().value_or(QString());
        // Each visit builds a new page and a new view model from the text read above. That text is
        // not read again, so a page opened after a save still starts from the note as it was at
        // first.
        navigation->setPageFactory([&](const QString &path, const QVariant &) -> QWidget * {
            if (path == QStringLiteral("/nota-general-view"))
                return new NotaGeneralView(new NotaGeneralViewModel(_b->martin, stored, _b->services()), QStringLiteral("Martín"));
            auto *page = new QWidget;
            page->setObjectName(path);
            return page;
        });
        navigation->attach(stack);
        window.show();
        overlay->setGeometry(window.rect());
        // The home page lies underneath, so that the note's page has something to return to when
        // it closes.
        navigation->clearStackAndShow(QStringLiteral("/home"));

        // Unchanged (even though the stored text is written differently): leaves at once with nothing.
        auto result = testing_support::start(navigation->navigateTo(QStringLiteral("/nota-general-view")));
        // The page is already there when the start returns; only the result of the navigation is
        // still open.
        auto *view = qobject_cast<NotaGeneralView *>(navigation->currentPage());
        QVERIFY(view);
        NotaGeneralViewModel *model = view->viewModel();
        QVERIFY(!model->cambio());
        auto *save = view->findChild<AppButton *>(QStringLiteral("nota-general-guardar"));
        // Without changes the button has no action, though it keeps its label.
        QVERIFY(!save->hasAction());
        QCOMPARE(save->params().label, QStringLiteral("Guardar nota"));
        runSync(model->pedirSalir());
        QVERIFY(spinUntil([&] { return result->done; }));
        // The result has three forms: an invalid value when nothing was changed, false when
        // changes were discarded, and true when the note was saved.
        QVERIFY(!result->value->isValid());

        // Typing and then closing asks; "Descartar" returns false.
        result = testing_support::start(navigation->navigateTo(QStringLiteral("/nota-general-view")));
        view = qobject_cast<NotaGeneralView *>(navigation->currentPage());
        model = view->viewModel();
        // Replacing an empty stretch at position 0 inserts the text at the front, as typing there
        // would.
        model->editing().notaController()->replaceText(0, 0, QStringLiteral("Nuevo dato. "));
        QVERIFY(model->cambio());
        // Leaving now waits for an answer, so it is only started; run to its end here, it would
        // block before the dialog could be closed.
        const auto leaving = testing_support::start(model->pedirSalir());
        QVERIFY(spinUntil([&] { return overlay->openCount() == 1; }));
        QVERIFY(!result->done);
        // Closing the dialog without pressing a button counts as staying: the request to leave
        // ends, but the page and its text remain.
        overlay->closeTop();
        QVERIFY(spinUntil([&] { return leaving->done; }));
        QVERIFY(!result->done);
        QVERIFY(model->editing().cuerpo().startsWith(QStringLiteral("Nuevo dato.")));
        // This closes the page without asking and gives the result that discarding gives.
        model->cerrar();
        QVERIFY(spinUntil([&] { return result->done; }));
        QCOMPARE(*result->value, QVariant(false));

        // Save: what the editor writes reaches the patient; the page closes with true.
        result = testing_support::start(navigation->navigateTo(QStringLiteral("/nota-general-view")));
        view = qobject_cast<NotaGeneralView *>(navigation->currentPage());
        model = view->viewModel();
        model->editing().insertarEnNota(QStringLiteral("Objetivos: dormir mejor."));
        // The button follows the model through the event loop, so the pending events have to run
        // before it is looked at.
        QCoreApplication::processEvents();
        QVERIFY(view->findChild<AppButton *>(QStringLiteral("nota-general-guardar"))->hasAction());
        // The expected text is the editor's content turned into Markdown, not the text that was
        // loaded, because the same note can be written in more than one way. It is taken before
        // the save, since the page closes with it.
        const QString expected = ui::deltaToMarkdown(model->editing().notaController()->delta());
        runSync(model->guardar());
        QVERIFY(spinUntil([&] { return result->done; }));
        QCOMPARE(*result->value, QVariant(true));
        QCOMPARE(storedNota(_b->server, _b->martin), expected);

        // A failed save keeps the text and says so above the button.
        result = testing_support::start(navigation->navigateTo(QStringLiteral("/nota-general-view")));
        view = qobject_cast<NotaGeneralView *>(navigation->currentPage());
        model = view->viewModel();
        model->editing().insertarEnNota(QStringLiteral("Más."));
        // The fault applies to the next request for this patient alone, which is the save.
        _b->server.faults().answerNext(QByteArray("/api/app/pacientes/") + _b->martin.toUtf8(),
                                       DevReply::error(500, QStringLiteral("falla")));
        runSync(model->guardar());
        QCOMPARE(model->errorMessage(), std::optional<QString>(QStringLiteral("No se pudo guardar la nota. Intenta de nuevo.")));
        // The navigation's result must still be open, which shows that the page did not close on
        // the failed save.
        QVERIFY(!result->done);
        QVERIFY(model->editing().cuerpo().endsWith(QStringLiteral("Más.")));
        QCoreApplication::processEvents();
        QVERIFY(view->findChild<TextLine *>(QStringLiteral("nota-general-error"))->isVisible());
        model->cerrar();
        QVERIFY(spinUntil([&] { return result->done; }));
        window.hide();
        // The pages go while the backend and the services they use still exist. A deleted child
        // leaves its parent in Qt, so the window does not delete it again.
        delete stack;
    }

    // A save whose answer never came (answered after the client's time-out:
    // saved; the connection closed once it was read: not saved) looks at the
    // patient's record: the page closes when the note is there, and
    // otherwise says that it is not known, keeping the text; "Guardar nota"
    // again sends it once more, and the record holds it once.
    void aSaveWithNoAnswerLooksAtTheRecord_data()
    {
        // An empty last column means that the save is found in the record and the page closes. A
        // text there is what the therapist is told when that cannot be shown.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("told");
        const QString late = QStringLiteral("el servidor no respondió a tiempo");
        const QString cut = QStringLiteral("se cortó la conexión antes de que el servidor respondiera");
        // A late answer still means a stored note, so reading the record settles it. A dropped
        // save stored nothing, and the record cannot confirm it.
        QTest::newRow("answered late") << "delay" << true << QString();
        QTest::newRow("dropped") << "drop" << true << NotaGeneralViewModel::errorSinRespuesta(cut);
        // The note is in fact stored here, but the record cannot be read, so the page may not
        // claim it.
        QTest::newRow("answered late, record unreadable") << "delay" << false << NotaGeneralViewModel::errorSinRespuesta(late);
        QTest::newRow("dropped, record unreadable") << "drop" << false << NotaGeneralViewModel::errorSinRespuesta(cut);
    }
    void aSaveWithNoAnswerLooksAtTheRecord()
    {
        QFETCH(QString, fault);
        QFETCH(bool, readable);
        QFETCH(QString, told);
        _editing.reset();
        core::locator().reset();
        auto *navigation = new core::NavigationService;
        core::locator().replace<core::NavigationService>(navigation);
        QStackedWidget stack;
        const QString stored = runSync(_b->pacientes->get(_b->martin)).notaGeneral().value_or(QString());
        navigation->setPageFactory([&](const QString &path, const QVariant &) -> QWidget * {
            if (path == QStringLiteral("/nota-general-view"))
                return new NotaGeneralView(new NotaGeneralViewModel(_b->martin, stored, _b->services()), QStringLiteral("Martín"));
            auto *page = new QWidget;
            page->setObjectName(path);
            return page;
        });
        navigation->attach(&stack);
        navigation->clearStackAndShow(QStringLiteral("/home"));
        auto result = testing_support::start(navigation->navigateTo(QStringLiteral("/nota-general-view")));
        NotaGeneralViewModel *model = qobject_cast<NotaGeneralView *>(navigation->currentPage())->viewModel();
        model->editing().insertarEnNota(QStringLiteral("Objetivos: dormir mejor."));
        // Kept before the save, to compare with the record at the end and with the editor when the
        // page stays open.
        const QString expected = ui::deltaToMarkdown(model->editing().notaController()->delta());
        const QByteArray path = QByteArray("/api/app/pacientes/") + _b->martin.toUtf8();
        // Reads of the record go to the same address as the save, so the requests are told apart
        // by their method.
        const auto puts = [&] {
            int n = 0;
            for (const DevRequest &request : _b->server.requestsTo(path))
                n += request.method == "PUT" ? 1 : 0;
            return n;
        };
        // The record's read fails from the request after the save: armed
        // before a closed connection (read again at once, and a closed one
        // never runs its route), after a delayed one (whose route runs at
        // once and would take it).
        const bool drop = fault == QLatin1String("drop");
        // The delay of 3'600'000 is far beyond the 70 steps of 1000 that the loop below lets pass,
        // so the client gives up before the answer is due.
        if (drop)
            _b->server.faults().drop(path);
        else
            _b->server.faults().delay(path, 3'600'000);
        if (drop && !readable)
            _b->server.faults().status(path, 500, 10);
        // Only started, because the client's time-out passes in virtual time, which this test has
        // to move itself.
        auto saving = testing_support::start(model->guardar());
        // The save must have reached the server before time moves on or the reads are made to
        // fail; otherwise the fault would hit the save itself.
        QVERIFY(spinUntil([&] { return puts() == 1; }));
        if (!drop && !readable)
            _b->server.faults().status(path, 500, 10);
        // Advances at most 70 virtual seconds, one at a time, with a real millisecond in each step
        // so that the sockets can work. Small steps let whatever follows the time-out set its own
        // waits, and the loop stops as soon as the save has ended.
        for (int i = 0; i < 70 && !saving->done; ++i) {
            QTest::qWait(1);
            _b->time.advance(1000);
        }
        QVERIFY(spinUntil([&] { return saving->done; }));
        // The faults go before the second save, which would otherwise fail in the same way.
        _b->server.faults().clear();
        if (told.isEmpty()) {
            QVERIFY(spinUntil([&] { return result->done; }));
            QCOMPARE(*result->value, QVariant(true));
        } else {
            QCOMPARE(model->errorMessage(), std::optional<QString>(told));
            QVERIFY(!result->done);
            // The text must still be in the editor, as it may be the only copy of what was
            // written.
            QCOMPARE(ui::deltaToMarkdown(model->editing().notaController()->delta()), expected);
            runSync(model->guardar());
            QVERIFY(spinUntil([&] { return result->done; }));
            QCOMPARE(*result->value, QVariant(true));
            // The first save and the repeated one make two; the client did not send the note again
            // by itself.
            QCOMPARE(puts(), 2);
        }
        // The record is compared as a whole, so a note that had been added twice would not pass.
        QCOMPARE(storedNota(_b->server, _b->martin), expected);
    }

    // "Guardar nota" while dictating finishes the dictation first.
    void saveWhileDictatingKeepsTheDictation()
    {
        _editing.reset();
        core::locator().reset();
        auto *navigation = new core::NavigationService;
        core::locator().replace<core::NavigationService>(navigation);
        // Made without a page and for a patient who has no note, so the stored text can come from
        // the dictation alone.
        NotaGeneralViewModel model(_b->sinNota, QString(), _b->services());
        runSync(model.editing().alternarDictado());
        QVERIFY(spinUntil([&] { return _b->recorder->isOpen(); }));
        _b->recorder->deliver(QByteArray(96000, '\x03'));
        // The dictation is still running at this point, and nothing else ends it: the save has to
        // wait for the final text before it sends the note.
        runSync(model.guardar());
        // A finished dictation leaves a blank behind its text, which is cut off before the
        // comparison.
        QCOMPARE(storedNota(_b->server, _b->sinNota).trimmed(), devdictado::textoFinal(96000));
        // There is no page here to dispose of the model, so the test does it while the backend
        // still exists.
        model.dispose();
    }

    // The page at every size a screen is tried at, empty and with the demo
    // practice's note of headings and lists.
    void everySize_data() { testing_support::addScreenRows(); }
    void everySize()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        _editing.reset();
        core::locator().reset();
        core::locator().replace<core::NavigationService>(new core::NavigationService);
        // Set before the views are built, so that they take their colours from the row's theme.
        testing_support::ScreenTheme theme(dark);
        const QString stored = storedNota(_b->server, _b->martin);
        // Makes sure that the second round really shows a filled page and not the empty one again.
        QVERIFY(!stored.isEmpty());
        for (const QString &nota : {QString(), stored}) {
            NotaGeneralView view(new NotaGeneralViewModel(_b->martin, nota, _b->services()),
                                 QStringLiteral("Martín Pereira"));
            testing_support::showScreen(&view, size);
            // The layout is checked before the picture is saved, so a page with misplaced widgets
            // fails instead of only looking wrong in an image.
            QVERIFY_GEOMETRY(&view);
            const QString name = nota.isEmpty() ? QStringLiteral("nota-general-empty") : QStringLiteral("nota-general-filled");
            QVERIFY(!testing_support::saveScreen(&view, testing_support::screenName(name, size, dark)).isEmpty());
        }
    }

    void screenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void screenshots()
    {
        QFETCH(bool, dark);
        _editing.reset();
        core::locator().reset();
        core::locator().replace<core::NavigationService>(new core::NavigationService);
        // The system's scheme is a fake, so the pictures do not depend on the settings of the
        // machine that runs the test.
        FakeSystemTheme system(dark ? FakeSystemTheme::Scheme::dark : FakeSystemTheme::Scheme::light);
        ThemeController theme(&system);
        // Installed before the first view is made, because the page's background is compared with
        // the current palette below.
        theme.install();
        const QString suffix = dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        const QString stored = runSync(_b->pacientes->get(_b->martin)).notaGeneral().value_or(QString());
        // One picture to take. Being offline is looked at only within a dictation, so that flag
        // has no effect unless the one before it is set; rows that leave it out are online.
        struct Shot {
            QString name;
            QString nota;
            QSize size;
            bool dictando;
            bool sinConexion = false;
        };
        const QList<Shot> shots{{QStringLiteral("nota-general-empty-compact"), QString(), {420, 1100}, false},
                                {QStringLiteral("nota-general-filled-compact"), stored, {420, 1300}, false},
                                {QStringLiteral("nota-general-dictating-compact"), QStringLiteral("Paciente refiere"), {420, 1100}, true},
                                {QStringLiteral("nota-general-filled-desktop"), stored, {1100, 1300}, false},
                                {QStringLiteral("nota-general-dictating-desktop"), QStringLiteral("Paciente refiere"), {1100, 1100}, true},
                                {QStringLiteral("nota-general-offline-compact"), QStringLiteral("Paciente refiere"), {420, 1100}, true, true},
                                {QStringLiteral("nota-general-offline-desktop"), QStringLiteral("Paciente refiere"), {1100, 1100}, true, true}};
        for (const Shot &shot : shots) {
            auto *model = new NotaGeneralViewModel(_b->martin, shot.nota, _b->services());
            auto view = std::make_unique<NotaGeneralView>(model, QStringLiteral("Martín Pereira"));
            view->resize(shot.size);
            view->show();
            QVERIFY(QTest::qWaitForWindowExposed(view.get()));
            if (shot.dictando) {
                runSync(model->editing().alternarDictado());
                QVERIFY(spinUntil([&] { return _b->recorder->isOpen(); }));
                _b->recorder->deliver(QByteArray(48000, '\x01'));
                // The partial text must be in the note before the picture, or the page would be
                // caught before it shows any dictation.
                QVERIFY(spinUntil([&] { return model->editing().cuerpo().contains(QStringLiteral("Escuchando")); }));
                auto *tile = view->findChild<QWidget *>(QStringLiteral("nuevo-paciente-dictar"));
                QVERIFY(tile);
                QCOMPARE(tile->accessibleName(), QStringLiteral("Detener dictado. Escuchando… toca para terminar."));
                if (shot.sinConexion) {
                    // New connections are refused before the present one is dropped, so the page
                    // stays offline while the picture is taken.
                    devdictado::dictadoHub(_b->server).refuseConnections();
                    devdictado::dictadoHub(_b->server).dropConnections();
                    QVERIFY(spinUntil([&] { return model->editing().dictadoSinConexion(); }));
                    // The tile changes its text after the model knows of the lost connection, so
                    // it is waited for separately.
                    QVERIFY(spinUntil([&] {
                        return tile->accessibleName()
                               == QStringLiteral("Detener dictado. Sin conexión: seguí dictando, lo enviamos cuando vuelva.");
                    }));
                }
            }
            QCoreApplication::processEvents();
            // A short real pause lets the last layout and painting finish before the window is
            // saved.
            QTest::qWait(20);
            const QString path = testing_support::saveScreenshot(view.get(), shot.name + suffix);
            QVERIFY(!path.isEmpty());
            // A pixel near the corner lies on the bare page, so its colour shows that the theme of
            // this row was really drawn.
            QCOMPARE(QImage(path).pixelColor(2, 2), AppPalette::current().background);
            // The dictation is ended before the view goes, so that the shared recorder and hub are
            // free for the next picture.
            if (shot.dictando)
                runSync(model->editing().cancelarDictadoSiActivo());
            // Undoes the refusal of an offline picture; without it the next dictation in the list
            // could not connect.
            devdictado::dictadoHub(_b->server).acceptConnections();
            // The hint shows only while the note is empty.
            QCOMPARE(view->findChild<TextLine *>(QStringLiteral("nota-general-hint"))->isVisible(), shot.nota.isEmpty());
        }
    }
};

QTEST_MAIN(TestNotaGeneral)
#include "test_nota_general.moc"
