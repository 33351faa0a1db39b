/*
 * Exercises the question model without widgets, against the rig's server and hub: loading, asking,
 * retrying, the history list and cited passages. An answer travels on two roads, the reply to the
 * POST and the events of the hub, and many tests set the order of the two by holding, delaying or
 * failing one of them. Controls under /dev/assistant steer the answer's stream, while faults set
 * on a path steer single requests. Tests then wait for the model to reach a state instead of
 * sleeping, and move the rig's clock where a debounce or a time-out has to run out.
 */
#include "ui/views/assistant/ask_ai/ask_ai_view_model.h"

#include "support/assistant_rig.h"
#include "ui/widgets/common/text_controller.h"

#include <QTest>

using testing_support::AssistantRig;
using testing_support::runSync;
using testing_support::spinUntil;

namespace {

// The tail of the POST path for a question. The tests put "/api/app/pacientes/" and the patient's
// id before it to set faults on that request or count it.
const QString kPreguntas = QStringLiteral("/conversacion/preguntas");

// Makes a chat whose id is its own date, so the expected groups can be read from the ids. At 15:00
// UTC the local day equals the written one in zones west of UTC+9: it is 12:00 at UTC-3 and 23:00
// at UTC+8.
models::ConversacionResumenDto chatOn(const QString &isoDate)
{
    models::ConversacionResumenDto::Fields f;
    f.id = isoDate;
    f.ultimaActividadEn = QDateTime::fromString(isoDate + QStringLiteral("T15:00:00Z"), Qt::ISODate);
    return models::ConversacionResumenDto(f);
}

// Flattens the groups into strings such as "MARZO:2026-03-01", so a single comparison covers the
// labels, the order of the groups and the order of the chats inside each.
QStringList labelsOf(const QList<ai::ChatHistoryGroup> &groups)
{
    QStringList out;
    for (const auto &g : groups) {
        QStringList ids;
        for (const auto &c : g.chats)
            ids << c.id();
        out << g.label + QLatin1Char(':') + ids.join(QLatin1Char(','));
    }
    return out;
}

} // namespace

class TestAskAiViewModel : public QObject
{
    Q_OBJECT

    std::unique_ptr<AssistantRig> _rig;
    // Owned by this object: open() or the test itself creates it, and cleanup() disposes of it and
    // deletes it.
    AskAiViewModel *_vm = nullptr;

    // Loads the conversation but not the history; tests that read chats() load that themselves.
    void open(const QString &paciente)
    {
        _vm = new AskAiViewModel(paciente);
        runSync(_vm->load());
        QVERIFY(!_vm->loadError());
    }
    // Needs at least one message, which is why settled() asks isEmpty() first.
    const ai::ChatMessage &last() const { return _vm->messages().constLast(); }
    // Both flags are needed because either road can finish first: the POST may return while the
    // text is still arriving, and the text may be complete before the POST returns.
    bool settled() const { return !_vm->asking() && !_vm->messages().isEmpty() && !last().generating; }

private slots:
    void init() { _rig = std::make_unique<AssistantRig>(); }
    // The model goes before the rig, because dispose() still has the hub to leave. A test that
    // made no model passes through with the null pointer.
    void cleanup()
    {
        if (_vm) {
            _vm->dispose();
            delete _vm;
            _vm = nullptr;
        }
        _rig.reset();
    }

    void loadsTheLatestConversation()
    {
        open(AssistantRig::martin());
        QCOMPARE(_vm->title(), QStringLiteral("Preguntar sobre Martín Pereira"));
        QCOMPARE(_vm->subtitle(), QString::number(_rig->sessionsOf(AssistantRig::martin()))
                                      + QStringLiteral(" sesiones · notas y transcripciones"));
        QCOMPARE(_vm->indexingNotice(), std::optional<QString>(QStringLiteral("Indexando historial…")));
        QCOMPARE(_vm->patientFirstName(), QStringLiteral("Martín"));
        QCOMPARE(_vm->patientInitials(), QStringLiteral("MP"));
        QCOMPARE(_vm->messages().size(), 2);
        const ai::ChatMessage answer = _vm->messages().at(1);
        QVERIFY(answer.isAnswer);
        // Source marks such as [F1] are taken out of the text and turned into the labels compared
        // below, while the {s:...} marks of sessions stay in it.
        QVERIFY(!answer.text.contains(QStringLiteral("[F")));
        // A source mark goes with the blank before it: no blank before a period.
        QVERIFY(!answer.text.contains(QStringLiteral(" .")));
        // The period follows the bold text directly, which shows that the blank before the removed
        // mark went with it.
        QVERIFY(answer.text.contains(QStringLiteral("evaluado**.")));
        QVERIFY(answer.text.contains(QStringLiteral("{s:")));
        // Two sources of session 5 (turns 14 and 8) collapse into one label.
        QCOMPARE(answer.sources, QStringList({QStringLiteral("Sesión 5"), QStringLiteral("Sesión 4"), QStringLiteral("Sesión 6")}));
        // Each label leads back to its session's id; openSource() is later given such a label
        // together with the message.
        QCOMPARE(answer.sessionsByLabel.value(QStringLiteral("Sesión 4")), AssistantRig::session(1));
        // Loading also signs the patient up with the hub, the road on which the answer's events
        // come.
        QVERIFY(_rig->hub().consultas().contains(AssistantRig::martin()));
    }

    // Without a patient load() ends in a message for the screen, and a question asked all the same
    // adds nothing to the list.
    void noPatient()
    {
        _vm = new AskAiViewModel(std::nullopt);
        runSync(_vm->load());
        QCOMPARE(_vm->loadError(), std::optional<QString>(QStringLiteral("Abrí el chat desde la ficha del paciente.")));
        runSync(_vm->ask(QStringLiteral("hola")));
        QVERIFY(_vm->messages().isEmpty());
    }

    // Placeholder, POST record, chunks, finished answer; the history refreshes
    // with the new conversation and its title.
    void asksAndStreams()
    {
        open(AssistantRig::martin());
        runSync(_vm->loadChats());
        QCOMPARE(_vm->chats().size(), 2);
        // Starts from an empty conversation, so the two messages counted below are the new
        // question and its answer alone.
        _vm->nuevoChat();
        _rig->control(QStringLiteral("/dev/assistant/hold"));
        _vm->draft()->setText(QStringLiteral("borrador"));
        // The blanks around the question are there on purpose: the placeholder's id and the later
        // title must both carry it trimmed.
        auto asked = testing_support::start(_vm->ask(QStringLiteral("  Resumen de los últimos 2 meses ")));
        // ask() does this much before its first wait, so the cleared draft, the flag and the
        // placeholder can be checked without turning the event loop.
        QCOMPARE(_vm->draft()->text(), QString());
        QVERIFY(_vm->asking());
        QCOMPARE(last().id, QStringLiteral("generando-Resumen de los últimos 2 meses"));
        QCOMPARE(last().status, std::optional<QString>(QStringLiteral("Buscando en el historial…")));
        runSync(_vm->ask(QStringLiteral("otra")));  // refused while asking
        // The POST has returned but the text is held: asking() is over while the answer is still
        // generating. By now the placeholder's own id has given way to another.
        QVERIFY(spinUntil([&] { return asked->done; }));
        QVERIFY(!_vm->asking());
        QVERIFY(last().generating);
        QVERIFY(!last().id.startsWith(QStringLiteral("generando-")));
        // Still two messages: the answer took over the placeholder and was not added beside it.
        QCOMPARE(_vm->messages().size(), 2);
        QVERIFY(_vm->conversacionId());
        const QString answerId = last().id;
        _rig->control(QStringLiteral("/dev/assistant/release"));
        QVERIFY(spinUntil([&] { return settled(); }));
        // The id is the one seen before the release, so the stream filled the same message to its
        // end.
        QCOMPARE(last().id, answerId);
        QVERIFY(last().text.startsWith(QStringLiteral("En los últimos dos meses hubo **tres ejes**:")));
        QCOMPARE(last().sources.size(), 4);
        // The history refreshes by itself after the answer, and the title may come later than the
        // row, so the wait asks for both on the same chat.
        QVERIFY(spinUntil([&] {
            return std::any_of(_vm->chats().begin(), _vm->chats().end(), [&](const auto &c) {
                return c.id() == *_vm->conversacionId() && c.titulo() == QStringLiteral("Resumen de los últimos 2 meses");
            });
        }));
    }

    // The new conversation's title can come while the list that should show
    // the conversation is still on its way, carrying no title yet.
    // A history that could not be loaded is not an empty one: the model says
    // it failed (the drawer then says so instead of "Sin chats todavía"),
    // and a load that works clears it.
    void aFailedHistoryIsNoEmptyHistory_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("500") << QStringLiteral("500");
        QTest::newRow("unreadable") << QStringLiteral("unreadable");
    }

    // The two faults fail at different points: the 500 by its status, the other with a good status
    // and JSON that breaks off, so only reading it can fail. Both have to end in chatsFailed().
    void aFailedHistoryIsNoEmptyHistory()
    {
        QFETCH(QString, fault);
        open(AssistantRig::martin());
        // Each fault is set for one request only, so the second loadChats() below gets the real
        // list.
        const QByteArray list = "/api/app/consultas/conversaciones";
        if (fault == u"500")
            _rig->server.faults().status(list, 500, 1);
        else
            _rig->server.faults().answerNext(list, DevReply::text(200, "{\"sin cerrar\": [", "application/json"), 1);
        runSync(_vm->loadChats());
        QVERIFY(_vm->chatsFailed());
        // The groups are empty here just as for a patient without chats; chatsFailed() is what
        // tells the two apart.
        QVERIFY(_vm->chatGroups().isEmpty());
        runSync(_vm->loadChats());
        QVERIFY(!_vm->chatsFailed());
    }

    // Forces the order in which the title could be lost: the list is requested, the title event
    // arrives, and only then does the list come, with its older data. The model has to keep the
    // newer title over the one in the reply.
    void aTitleThatComesWhileTheListLoadsIsKept()
    {
        open(AssistantRig::martin());
        runSync(_vm->loadChats());
        _vm->nuevoChat();
        _rig->control(QStringLiteral("/dev/assistant/hold"));
        const QByteArray list = "/api/app/consultas/conversaciones";
        // Set before the question is asked, so the request it catches is the refresh that follows
        // the new conversation.
        _rig->server.faults().hold(list);
        runSync(_vm->ask(QStringLiteral("Resumen del último mes")));
        QVERIFY(_vm->conversacionId());
        const QString conversacion = *_vm->conversacionId();
        QVERIFY(spinUntil([&] { return _rig->server.heldCount() == 1; }));
        // The list as the server had it when the held request came.
        core::Json before = core::Json::array();
        // The held request is already caught, so this one goes through and gives the list as it
        // stands before the title.
        for (const auto &chat : runSync(core::locator().get<ConsultasApiService>().list(AssistantRig::martin(), {})))
            before.push_back(chat.toJson());
        // The snapshot must already contain the conversation, otherwise the late list would test a
        // missing row and not a missing title.
        QVERIFY(before.dump().find(conversacion.toStdString()) != std::string::npos);

        bool titled = false;
        // Connected before the release, so the event cannot slip by. Once seen, the flag stays
        // true whatever events follow.
        const auto seen = connect(&core::locator().get<NotasHubService>(), &NotasHubService::events, this,
                                  [&](const std::shared_ptr<const NotaHubEvent> &event) {
                                      titled = titled || event->kind() == NotaHubEventKind::consultaTitulo;
                                  });
        _rig->control(QStringLiteral("/dev/assistant/release"));
        QVERIFY(spinUntil([&] { return titled; }));
        // The lambda writes to a local variable, so the connection is cut as soon as the event has
        // been seen.
        disconnect(seen);
        // Answers the waiting request with the old snapshot, after the title has already come.
        _rig->server.answerHeld(DevReply::json(before));
        QVERIFY(spinUntil([&] {
            return std::any_of(_vm->chats().begin(), _vm->chats().end(), [&](const auto &c) { return c.id() == conversacion; });
        }));
        for (const auto &chat : _vm->chats())
            if (chat.id() == conversacion)
                QCOMPARE(chat.titulo(), QStringLiteral("Resumen del último mes"));
    }

    void failedPostAndRetry()
    {
        open(AssistantRig::martin());
        const QByteArray post = "/api/app/pacientes/" + AssistantRig::martin().toLatin1() + kPreguntas.toLatin1();
        _rig->server.faults().answerNext(post, DevReply::error(500, QStringLiteral("caído")));
        runSync(_vm->ask(QStringLiteral("¿Qué patrones ves?")));
        // The failed answer takes the placeholder's place, under an id made of "error-" and the
        // question.
        QCOMPARE(last().id, QStringLiteral("error-¿Qué patrones ves?"));
        QCOMPARE(last().text, QStringLiteral("No pude responder. Intentá de nuevo."));
        QVERIFY(last().failed);
        const int before = _vm->messages().size();
        // The retry removes the failed answer, then adds the question and a new placeholder: 4
        // messages become 3 and then 5, one more than before.
        runSync(_vm->retry(last()));
        QCOMPARE(_vm->messages().size(), before + 1);  // the question shows twice
        QVERIFY(spinUntil([&] { return settled(); }));
        QVERIFY(!last().failed);
        QVERIFY(last().text.contains(QStringLiteral("evaluado")));
    }

    // A question whose request got no answer may have arrived, and nothing
    // the app can read tells: unless its answer came through the hub, the
    // answer's place says plainly that it is not known, and the question is
    // sent again only by the therapist's "Reintentar". The question stays on
    // screen and in the retry. One refused at once keeps its plain failure.
    void aQuestionWithNoAnswerIsNotSentTwiceSilently_data()
    {
        // The four faults differ in what the client can know: the first two end in its time-out,
        // the third in a cut connection and the last in a clear refusal.
        QTest::addColumn<QString>("fault");
        QTest::newRow("done, answered through the hub, the request after the time-out") << "delay";
        QTest::newRow("received, never done nor answered") << "hold";
        QTest::newRow("received, the connection closed before the answer") << "drop";
        QTest::newRow("refused at once") << "500";
    }
    void aQuestionWithNoAnswerIsNotSentTwiceSilently()
    {
        QFETCH(QString, fault);
        open(AssistantRig::martin());
        const QString question = QStringLiteral("¿Cómo duerme?");
        const QByteArray post = "/api/app/pacientes/" + AssistantRig::martin().toLatin1() + kPreguntas.toLatin1();
        // Counts the POSTs that reached the server, so a repeat the model sent on its own would
        // show as 2.
        const auto sent = [&] { return int(_rig->server.requestsTo(post).size()); };
        const int before = _vm->messages().size();
        if (fault == QLatin1String("delay"))
            _rig->server.faults().delay(post, 3'600'000); // done at once, answered long after the time-out
        else if (fault == QLatin1String("hold"))
            _rig->server.faults().hold(post);
        else if (fault == QLatin1String("drop"))
            _rig->server.faults().drop(post);
        else
            _rig->server.faults().status(post, 500);
        _vm->draft()->setText(question);
        auto asked = testing_support::start(_vm->sendDraft());
        // The clock may move only once the request has arrived; moved earlier, the time-out could
        // run out before the question was sent.
        QVERIFY(spinUntil([&] { return sent() == 1; }));
        if (fault == QLatin1String("delay")) {
            // The stream brings the whole answer while the request waits.
            QVERIFY(spinUntil([&] { return !last().generating && !last().text.isEmpty(); }));
            // The whole answer is on screen while the request itself is still open.
            QVERIFY(!asked->done);
        }
        // The client waits for the answer until it gives up; a 500 or a cut
        // connection answers at once, before any virtual time passes.
        if (fault == QLatin1String("delay") || fault == QLatin1String("hold"))
            _rig->time.advance(61'000);
        QVERIFY(spinUntil([&] { return asked->done; }));
        QVERIFY(!_vm->asking());
        // One question and one answer are added in each of the four cases, so 2 becomes 4. The
        // question sits at index before, the first place after the old messages.
        QCOMPARE(_vm->messages().size(), before + 2);
        QCOMPARE(_vm->messages().at(before).text, question);
        QVERIFY(!_vm->messages().at(before).isAnswer);
        // The time-out of the POST must not overwrite an answer that the hub has already delivered
        // in full.
        if (fault == QLatin1String("delay")) {
            // It arrived: its answer stays, with nothing said of a failure.
            QVERIFY(!last().failed);
            QVERIFY(last().text.contains(QStringLiteral("evaluado")));
            QCOMPARE(sent(), 1);
            return;
        }
        QVERIFY(last().failed);
        // The failed message carries its question, which is what retry() sends again.
        QCOMPARE(last().question, std::optional<QString>(question));
        if (fault == QLatin1String("500")) {
            QCOMPARE(last().text, AskAiViewModel::failedAnswerText());
        } else {
            const QString cause = fault == QLatin1String("drop")
                                      ? QStringLiteral("se cortó la conexión antes de que el servidor respondiera")
                                      : QStringLiteral("el servidor no respondió a tiempo");
            QCOMPARE(last().text, AskAiViewModel::sinRespuestaText(cause));
        }
        // Nothing goes again on its own.
        QTest::qWait(50);
        // The short real wait before this gives an automatic repeat the chance to show itself.
        QCOMPARE(sent(), 1);

        // The virtual minute outlasted the hub's wait for the server too: its
        // reconnection is given virtual time, a second at a time, with real
        // time between for the loopback, until it is back in the room.
        DevHub &rooms = devnotes::notesHub(_rig->server);
        // Being connected is not enough. The server must know exactly one connection, so no stale
        // one is left, and that one must have joined a group, or the retry's events would find no
        // listener.
        const auto inTheRoom = [&] {
            const QStringList ids = rooms.connectionIds();
            return _rig->hub().isConnected() && ids.size() == 1 && !rooms.groupsOf(ids.first()).isEmpty();
        };
        // At most 120 rounds: each waits up to a real second for the room and, failing that, moves
        // the clock by one virtual second. If the hub never lost its place, the body is not
        // entered.
        for (int i = 0; i < 120 && !inTheRoom(); ++i) {
            if (!spinUntil(inTheRoom, 1000))
                _rig->time.advance(1000);
        }
        QVERIFY(inTheRoom());

        // "Reintentar", chosen: the question goes once more and is answered.
        runSync(_vm->retry(last()));
        QVERIFY(spinUntil([&] { return settled(); }));
        // Exactly one more POST than before: the chosen retry and nothing else.
        QCOMPARE(sent(), 2);
        QVERIFY(!last().failed);
        QVERIFY(last().text.contains(QStringLiteral("evaluado")));
        QCOMPARE(last().question, std::optional<QString>(question));
    }

    void serverErrorFailsTheAnswer()
    {
        open(AssistantRig::martin());
        _rig->control(QStringLiteral("/dev/assistant/hold"));
        // The POST succeeds here and the failure comes through the hub afterwards, so the text
        // shown is the server's own and not the model's general sentence. The status line must be
        // gone and the question kept for a retry.
        runSync(_vm->ask(QStringLiteral("¿Qué patrones ves?")));
        _rig->control(QStringLiteral("/dev/assistant/fail"), {{QStringLiteral("error"), QStringLiteral("Se cortó la respuesta.")}});
        QVERIFY(spinUntil([&] { return last().failed; }));
        QCOMPARE(last().text, QStringLiteral("Se cortó la respuesta."));
        QCOMPARE(last().question, std::optional<QString>(QStringLiteral("¿Qué patrones ves?")));
        QVERIFY(!last().status);
    }

    // The stream has claimed the placeholder when the POST fails: the failure
    // takes the place of that answer, which stops showing as being written.
    void aFailedPostReplacesTheClaimedAnswer()
    {
        open(AssistantRig::martin());
        const int before = _vm->messages().size();
        const QByteArray post = "/api/app/pacientes/" + AssistantRig::martin().toLatin1() + kPreguntas.toLatin1();
        // Slows the stream, so the answer is still being written when the delayed reply arrives
        // 700 ms later.
        _rig->control(QStringLiteral("/dev/assistant/pace"), {{QStringLiteral("ms"), QStringLiteral("150")}});
        // Only the reply is replaced: the server still takes the question and streams its answer,
        // which is how the placeholder gets claimed first.
        _rig->server.faults().replaceReplyNext(post, DevReply::error(500, QStringLiteral("caído")));
        _rig->server.faults().delay(post, 700);
        auto asked = testing_support::start(_vm->ask(QStringLiteral("¿Qué patrones ves?")));
        // An id that no longer starts with "generando-" shows that the stream has taken over the
        // placeholder.
        QVERIFY(spinUntil([&] { return !last().id.startsWith(QStringLiteral("generando-")); }));
        QVERIFY(last().generating);
        QVERIFY(!asked->done);
        QVERIFY(spinUntil([&] { return asked->done; }));
        QCOMPARE(_vm->messages().size(), before + 2);
        QCOMPARE(last().id, QStringLiteral("error-¿Qué patrones ves?"));
        QCOMPARE(last().text, QStringLiteral("No pude responder. Intentá de nuevo."));
        QVERIFY(last().failed);
        // A claimed answer left behind beside the failure would still show as being written.
        for (const ai::ChatMessage &m : _vm->messages())
            QVERIFY(!m.generating);
    }

    // Transcript and session of a cited passage are asked for together.
    void openQuoteLoadsTranscriptAndSessionTogether()
    {
        open(AssistantRig::martin());
        const QByteArray session = "/api/app/sesiones/" + AssistantRig::session(2).toLatin1();
        // With the transcript held, a model that asked for the two one after the other would never
        // get to the session, and the wait below would run out.
        _rig->server.faults().hold(session + "/transcripcion");
        auto quoted = testing_support::start(_vm->openQuote(AssistantRig::session(2), {14}));
        // The session is asked for while the transcript has no answer yet.
        QVERIFY(spinUntil([&] { return _rig->server.requestsTo(session).size() == 1; }));
        QCOMPARE(_rig->server.heldCount(), 1);
        QVERIFY(_vm->busy(AskAiViewModel::quoteKey()));
        QCoreApplication::processEvents();
        // One part alone opens nothing: the popup has to wait until both have come.
        QCOMPARE(_rig->navigation().popupCount(), 0);
        _rig->server.releaseHeld();
        QVERIFY(spinUntil([&] { return _rig->navigation().popupCount() == 1; }));
        QVERIFY(!_vm->busy(AskAiViewModel::quoteKey()));
        _rig->navigation().back();
        QVERIFY(spinUntil([&] { return quoted->done; }));
    }

    // The stream runs while the POST's answer is still on its way: the
    // events claim the placeholder and the late POST record keeps the text.
    void eventsBeforeThePostReturns()
    {
        open(AssistantRig::martin());
        const QByteArray post = "/api/app/pacientes/" + AssistantRig::martin().toLatin1() + kPreguntas.toLatin1();
        // The reply comes 400 ms late, long enough here for the whole answer to arrive through the
        // hub first.
        _rig->server.faults().delay(post, 400);
        auto asked = testing_support::start(_vm->ask(QStringLiteral("¿Qué patrones ves?")));
        QVERIFY(spinUntil([&] { return !last().generating && !last().text.isEmpty(); }));
        QVERIFY(!asked->done);
        QVERIFY(spinUntil([&] { return asked->done; }));
        QVERIFY(last().text.contains(QStringLiteral("evaluado")));
        QVERIFY(!last().generating);
        // Two loaded messages, the question and one answer. A late reply that did not find its
        // answer by id would add a fifth.
        QCOMPARE(_vm->messages().size(), 4);
    }

    // Late events of an answer the list no longer shows never reach the new
    // conversation: after "Nuevo chat", after opening another conversation
    // and after switching patient.
    void lateEventsOfReplacedAnswers_data()
    {
        // The number picks the way the old answer leaves the screen in the test's branches.
        QTest::addColumn<int>("how");
        QTest::newRow("nuevo chat") << 0;
        QTest::newRow("abrir chat") << 1;
        QTest::newRow("otro paciente") << 2;
    }
    void lateEventsOfReplacedAnswers()
    {
        QFETCH(int, how);
        open(AssistantRig::martin());
        runSync(_vm->loadChats());
        _rig->control(QStringLiteral("/dev/assistant/hold"));
        runSync(_vm->ask(QStringLiteral("¿Qué patrones ves?")));
        // Both ids are kept now, since after the switch the model no longer has them.
        const QString oldId = last().id;
        const QString oldConversation = *_vm->conversacionId();
        if (how == 0) {
            _vm->nuevoChat();
        } else if (how == 1) {
            runSync(_vm->abrirChat(_vm->chats().last()));
        } else {
            // Only the id and the patient are filled in; that is enough for abrirChat() to move
            // the model to the other patient.
            models::ConversacionResumenDto::Fields ana;
            ana.id = QStringLiteral("c0a51e7a-0000-4000-8000-000000000003");
            ana.pacienteId = AssistantRig::ana();
            runSync(_vm->abrirChat(models::ConversacionResumenDto(ana)));
            QCOMPARE(_vm->pacienteId(), std::optional<QString>(AssistantRig::ana()));
        }
        // A copy taken before the new question, whose two messages are then expected on top of it.
        const QList<ai::ChatMessage> shown = _vm->messages();
        // A new question in flight: its placeholder must not take the old events.
        _rig->server.faults().delay("/api/app/pacientes/" + _vm->pacienteId()->toLatin1() + kPreguntas.toLatin1(), 600);
        auto asked = testing_support::start(_vm->ask(QStringLiteral("Y el sueño")));
        // Sends a chunk for the old answer by hand, and the release after it lets the server's own
        // late events follow. They fall while the new placeholder is waiting to be claimed.
        _rig->event(AssistantRig::martin(), QStringLiteral("RespuestaParcial"), core::Json::array({oldId.toStdString(), "viejo"}));
        _rig->control(QStringLiteral("/dev/assistant/release"));
        QVERIFY(spinUntil([&] { return asked->done; }));
        QVERIFY(spinUntil([&] { return settled(); }));
        for (const ai::ChatMessage &m : _vm->messages()) {
            QVERIFY2(m.id != oldId, qPrintable(m.id));
            QVERIFY(!m.text.contains(QStringLiteral("viejo")));
        }
        // The new question belongs to another conversation, so the late events have not brought
        // the old one back either.
        QVERIFY(_vm->conversacionId() != std::optional<QString>(oldConversation));
        QCOMPARE(_vm->messages().size(), shown.size() + 2);
    }

    // A POST that returns after the screen moved to another patient is not
    // shown and does not become the current conversation.
    void postReturningAfterPatientSwitch()
    {
        open(AssistantRig::martin());
        const QByteArray post = "/api/app/pacientes/" + AssistantRig::martin().toLatin1() + kPreguntas.toLatin1();
        _rig->control(QStringLiteral("/dev/assistant/hold"));
        // The delay leaves time to open the other patient's conversation while the question's
        // reply is still on its way.
        _rig->server.faults().delay(post, 500);
        auto asked = testing_support::start(_vm->ask(QStringLiteral("¿Qué patrones ves?")));
        models::ConversacionResumenDto::Fields ana;
        ana.id = QStringLiteral("c0a51e7a-0000-4000-8000-000000000003");
        ana.pacienteId = AssistantRig::ana();
        runSync(_vm->abrirChat(models::ConversacionResumenDto(ana)));
        QVERIFY(spinUntil([&] { return asked->done; }));
        QCOMPARE(_vm->conversacionId(), std::optional<QString>(ana.id));
        // These are the two stored messages of the opened conversation; the question asked before
        // the switch is not among them.
        QCOMPARE(_vm->messages().size(), 2);
        // The flag must not stay up for a question that is no longer on screen, or the next one
        // would be refused.
        QVERIFY(!_vm->asking());
    }

    void unknownEventsChangeNothing()
    {
        open(AssistantRig::martin());
        int notified = 0;
        // Connected after open(), so that the events below are what moves the counter.
        connect(_vm, &core::BaseViewModel::changed, this, [&] { ++notified; });
        const auto before = _vm->messages();
        _rig->event(AssistantRig::martin(), QStringLiteral("RespuestaEstado"), core::Json::array({"nadie", "pensando"}));
        _rig->event(AssistantRig::martin(), QStringLiteral("RespuestaParcial"), core::Json::array({"nadie", "x"}));
        _rig->event(AssistantRig::martin(), QStringLiteral("RespuestaError"), core::Json::array({"nadie", "x"}));
        // An answer of another conversation is dropped; one of this conversation is appended.
        core::Json other = core::Json::parse(R"({"id":"z","conversacionId":"otra","rol":1,"texto":"x","estado":1})");
        _rig->event(AssistantRig::martin(), QStringLiteral("RespuestaLista"), core::Json::array({other}));
        // The copy differs from the dropped answer in its conversation alone, its id included, so
        // the conversation is what decides.
        core::Json mine = other;
        mine["conversacionId"] = _vm->conversacionId()->toStdString();
        _rig->event(AssistantRig::martin(), QStringLiteral("RespuestaLista"), core::Json::array({mine}));
        // This event was sent last, so its arrival also tells that the earlier ones have been
        // through the model.
        QVERIFY(spinUntil([&] { return _vm->messages().size() == before.size() + 1; }));
        QCOMPARE(last().id, QStringLiteral("z"));
        QCoreApplication::processEvents();
        // One notification for five events: those that change nothing must not make the layouts
        // refresh. The loop is turned once more first, so a queued extra one would be counted.
        QCOMPARE(notified, 1);
    }

    void groupChats_data()
    {
        QTest::addColumn<QString>("today");
        QTest::addColumn<QStringList>("dates");
        QTest::addColumn<QStringList>("groups");
        // Weeks start on Monday: with today on Monday 2026-03-02, the Sunday before it belongs to
        // last week and falls under its month. From Thursday the 5th, both the 4th and the 2nd are
        // "ESTA SEMANA".
        QTest::newRow("monday")
            << "2026-03-02" << QStringList{"2026-03-02", "2026-03-01", "2026-02-20"}
            << QStringList{"HOY:2026-03-02", "MARZO:2026-03-01", "FEBRERO:2026-02-20"};
        QTest::newRow("thursday") << "2026-03-05" << QStringList{"2026-03-04", "2026-03-02", "2026-03-01"}
                                  << QStringList{"ESTA SEMANA:2026-03-04,2026-03-02", "MARZO:2026-03-01"};
        // A date after today, as a clock running ahead would give, goes under today and not under
        // a month to come.
        QTest::newRow("future is today") << "2026-03-05" << QStringList{"2026-04-01"} << QStringList{"HOY:2026-04-01"};
        // Month labels carry no year, so January 2025 joins January 2026. The group keeps the
        // place of its first chat, ahead of December.
        QTest::newRow("two januaries") << "2026-03-05" << QStringList{"2026-01-10", "2025-12-31", "2025-01-10"}
                                       << QStringList{"ENERO:2026-01-10,2025-01-10", "DICIEMBRE:2025-12-31"};
    }
    // Today is an argument, so the rows give the same groups on whatever day the test runs.
    void groupChats()
    {
        QFETCH(QString, today);
        QFETCH(QStringList, dates);
        QFETCH(QStringList, groups);
        QList<models::ConversacionResumenDto> chats;
        for (const QString &d : dates)
            chats << chatOn(d);
        QCOMPARE(labelsOf(AskAiViewModel::groupChats(chats, QDate::fromString(today, Qt::ISODate))), groups);
    }

    // Each change of the text restarts the wait of 300 ms. "tra" at 0 is replaced at 200, so
    // nothing may be sent at 499 and exactly one request goes out at 500.
    void historyDebounceAndScope()
    {
        open(AssistantRig::martin());
        const QByteArray path = "/api/app/consultas/conversaciones";
        _rig->server.clearRequests();
        _vm->setHistoryQuery(QStringLiteral("tra"));
        _rig->time.advance(200);
        _vm->setHistoryQuery(QStringLiteral("trabajo"));
        _rig->time.advance(299);
        QCoreApplication::processEvents();
        QVERIFY(_rig->server.requestsTo(path).isEmpty());
        _rig->time.advance(1);
        QVERIFY(spinUntil([&] { return !_vm->busy(AskAiViewModel::chatsKey()) && _vm->chatsLoaded(); }));
        QCOMPARE(_rig->server.requestsTo(path).size(), 1);
        QCOMPARE(_vm->chats().size(), 1);
        // Clearing the text sends the second request after its pause, and the change of scope
        // sends the third at once, without one.
        _vm->setHistoryQuery(QString());
        _rig->time.advance(300);
        _vm->setHistoryAllPatients(true);
        QVERIFY(spinUntil([&] { return _vm->chats().size() == 3 && !_vm->busy(AskAiViewModel::chatsKey()); }));
        // An empty query string means that neither a search text nor a patient narrows the list.
        QVERIFY(_rig->server.requestsTo(path).last().rawQuery.isEmpty());
        _vm->setHistoryAllPatients(true);  // unchanged: no request
        QCoreApplication::processEvents();
        QCOMPARE(_rig->server.requestsTo(path).size(), 3);
    }

    // The second look at a session's passage needs no request and no cover.
    void openQuoteUsesTheCaches()
    {
        open(AssistantRig::martin());
        int covers = 0;
        // Adds 1 for each notification that finds the passage loading, which is when a layout
        // would show its cover.
        connect(_vm, &core::BaseViewModel::changed, this, [&] { covers += _vm->busy(AskAiViewModel::quoteKey()); });
        auto first = testing_support::start(_vm->openQuote(AssistantRig::session(2), {14}));
        // Stopping on done as well ends the wait if the passage finishes without a popup.
        QVERIFY(spinUntil([&] { return _rig->navigation().popupCount() == 1 || first->done; }));
        QVERIFY(covers > 0);
        _rig->navigation().back();
        QVERIFY(spinUntil([&] { return first->done; }));
        QVERIFY(_rig->navigation().pageStack().isEmpty());
        _rig->server.clearRequests();
        // Reset together with the requests, so that both counts below belong to the second look
        // alone.
        covers = 0;
        auto second = testing_support::start(_vm->openQuote(AssistantRig::session(2), {14}));
        QVERIFY(spinUntil([&] { return _rig->navigation().popupCount() == 1; }));
        QVERIFY(_rig->server.requests().isEmpty());
        QCOMPARE(covers, 0);
        _rig->navigation().back();
        QVERIFY(spinUntil([&] { return second->done; }));
    }

    void copyVerFichaAndDispose()
    {
        open(AssistantRig::martin());
        // What is copied loses its session marks and the blanks at both ends, while the bold
        // marks, the "(ver 12)" and the [F1] stay as they are.
        _vm->copyMessage(QStringLiteral(" **Sueño** (ver 12){s:") + AssistantRig::session(1) + QStringLiteral("} [F1] "));
        QCOMPARE(_rig->clipboard->texts, QStringList{QStringLiteral("**Sueño** (ver 12) [F1]")});
        // Nothing is left of this text once the mark and the blanks are gone, so the clipboard
        // must not be touched.
        _vm->copyMessage(QStringLiteral("{s:") + AssistantRig::session(1) + QStringLiteral("}  "));
        QCOMPARE(_rig->clipboard->texts.size(), 1);

        _vm->openSource(QStringLiteral("Sesión 4"), _vm->messages().at(1));
        QVERIFY(spinUntil([&] { return _rig->navigation().pageStack() == QStringList{"/session-note-view"}; }));
        models::ConversacionResumenDto::Fields ana;
        ana.id = QStringLiteral("c0a51e7a-0000-4000-8000-000000000003");
        ana.pacienteId = AssistantRig::ana();
        // Opening a chat of another patient moves the model to her: verFicha() then opens a
        // patient page, and the hub has to exchange one sign-up for the other.
        runSync(_vm->abrirChat(models::ConversacionResumenDto(ana)));
        _vm->verFicha();
        QVERIFY(spinUntil([&] { return _rig->navigation().pageStack().last() == QStringLiteral("/patient-detail-view"); }));
        QVERIFY(_rig->hub().consultas().contains(AssistantRig::ana()));
        QVERIFY(!_rig->hub().consultas().contains(AssistantRig::martin()));
        _vm->dispose();
        // Disposing also leaves the hub. cleanup() calls dispose() once more on this model, so a
        // second call has to be harmless.
        QVERIFY(spinUntil([&] { return _rig->hub().consultas().isEmpty(); }));
    }
};

// As the class is declared in a .cpp, the moc output included after this gives it the meta-object
// through which QtTest finds the slots.
QTEST_MAIN(TestAskAiViewModel)
#include "test_ask_ai_view_model.moc"
