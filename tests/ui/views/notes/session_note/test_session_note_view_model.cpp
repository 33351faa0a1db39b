/*
 * Drives the view model of the session note page against a fake server and checks three things:
 * what it sends, what it shows and where it navigates. A typical test puts a note on the server,
 * starts the page, waits for it to load, acts, then compares the server's recorded requests and
 * stored note with the model's state. The rig's members carry this state, so faults, stored notes
 * and session fields have to be set before the step that meets them. Tests with two copies of the
 * page or a sign-in add their own models or backend. Questions to the user are answered by
 * scripted dialogs, and a task that will ask one is spawned rather than waited for.
 */
#include "ui/views/notes/session_note/session_note_view_model.h"

#include "session_note_rig.h"

#include <QTest>

namespace {

// How the session ends under an open section: the refresh refused, the token
// refused again right after a refresh that worked, a sign-out.
enum class Ending { refreshRefused, refreshedTokenRefused, signedOut };

} // namespace

// Saving, versions, references, leaving and the texts of the note page.
class TestSessionNoteViewModel : public QObject, public SessionNoteRig
{
    Q_OBJECT

private slots:
    // Qt Test runs init() before and cleanup() after each test function and each row of its data
    // table, so no row sees the note, faults or request counts another row left behind.
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // ---- Saving ------------------------------------------------------------------------

    void savesGoOutOneAtATimeWithTheLatestText()
    {
        // State 3 is a note still open to edits and approval in these tests. The tests of approved
        // notes start from 4.
        putNote(3);
        start();
        QVERIFY(loaded());
        const QByteArray path = "/api/app/nota-clinica/" + kSesion.toUtf8();
        // The save's read of the note and its write each take half a second.
        _server->faults().delay(path, 500, 2);
        _model->updateSection(QStringLiteral("S"), QStringLiteral("Primera versión."));
        QVERIFY(_model->autosavePending());
        // The autosave pause is counted on the rig's clock, not in real time. Moving it on by 800
        // ends the pause at once, while the server's half-second delays still pass for real.
        _clock->advance(800);
        QVERIFY(spinUntil([&] { return puts().size() == 1; }));
        // Typed on while the first save is in flight; two more pauses.
        _model->updateSection(QStringLiteral("S"), QStringLiteral("Segunda versión."));
        // This pause ends while the first save is still unanswered, so its save has to wait. The
        // next edit and pause do the same, which leaves two saves waiting with different texts.
        _clock->advance(800);
        _model->updateSection(QStringLiteral("S"), QStringLiteral("Tercera versión."));
        _clock->advance(800);
        // A real wait well under the 500 ms delay of the write. A second PUT recorded by now could
        // only have gone out beside the first one.
        QTest::qWait(100);
        QCOMPARE(puts().size(), 1); // nothing overtakes the save in flight
        QCOMPARE(bodyOf(QStringLiteral("S")), QStringLiteral("Tercera versión."));
        // The delay covered two requests, and the first save's read and write used both up, so the
        // waiting save goes out at normal speed.
        QVERIFY(spinUntil([&] { return puts().size() == 2; }));
        QCOMPARE(bodyOf(QStringLiteral("S")), QStringLiteral("Tercera versión.")); // never rolled back
        // Leaves time for a third PUT to turn up. Without the wait, the count below could pass
        // just because a surplus save had not arrived yet.
        QTest::qWait(200);
        QCOMPARE(puts().size(), 2); // the two waiting saves went as one
        const QList<DevRequest> sent = puts();
        const Json first = *sent[0].json;
        const Json second = *sent[1].json;
        // Sections are found by position in the saved content: 0 is S, 1 is O and 2 is A. The
        // first request must carry the text as it was when that save began, the second the last
        // text typed and not the one in between.
        QCOMPARE(QString::fromStdString(first["contenido"]["secciones"][0]["cuerpo"].get<std::string>()),
                 QStringLiteral("Primera versión."));
        QCOMPARE(QString::fromStdString(second["contenido"]["secciones"][0]["cuerpo"].get<std::string>()),
                 QStringLiteral("Tercera versión."));
        // Waits for the last save to settle before reading the text again, since a late reply is
        // what could put an older body back on screen.
        QVERIFY(spinUntil([&] { return !_model->autosavePending(); }));
        QCOMPARE(bodyOf(QStringLiteral("S")), QStringLiteral("Tercera versión."));
        QCOMPARE(QString::fromStdString((*_server->sessions().find(kSesion)->nota)["contenido"]["secciones"][0]["cuerpo"]
                                            .get<std::string>()),
                 QStringLiteral("Tercera versión."));
    }

    void approvalSavesTheOpenEditorFirst()
    {
        putNote(3);
        start();
        QVERIFY(loaded());
        // Opens the second section, O. Its text is changed in the editor and guardarSeccion() is
        // not called, so approval itself has to pick the text up.
        _model->editSection(_model->sections()[1]);
        NoteTextController *editor = _model->editor(QStringLiteral("O"));
        editor->replaceText(0, editor->length(), QStringLiteral("Texto revisado antes de aprobar."));
        runSync(_model->approveAndSave());
        QCOMPARE(puts().size(), 1);
        QCOMPARE(QString::fromStdString((*puts()[0].json)["contenido"]["secciones"][1]["cuerpo"].get<std::string>()),
                 QStringLiteral("Texto revisado antes de aprobar."));
        QCOMPARE(count("POST", "/aprobar"), 1);
        // The PUT went before the approval.
        QList<QByteArray> order;
        // GETs are left out because a save reads the note before it writes. What remains must be
        // exactly one PUT and then one POST: approving first would approve the text without the
        // open edit.
        for (const DevRequest &r : _server->requests())
            if (r.method != "GET")
                order.append(r.method);
        QCOMPARE(order, (QList<QByteArray>{"PUT", "POST"}));
        // State 4 is what approval leaves on the server, and the next but one test starts from it.
        // Approval also leaves the page for the patients view.
        QCOMPARE((*_server->sessions().find(kSesion)->nota)["estado"].get<int>(), 4);
        QCOMPARE(_navigation->currentRoute(), QStringLiteral("/patients-view"));
    }

    void approvalWithAFailedSaveApprovesNothing()
    {
        putNote(3);
        start();
        QVERIFY(loaded());
        _model->updateSection(QStringLiteral("P"), QStringLiteral("Plan pendiente de guardar."));
        QVERIFY(_model->autosavePending());
        // The save's read of the note and its write are both refused.
        _server->faults().status("/api/app/nota-clinica/" + kSesion.toUtf8(), 500, 2);
        // The clock is not moved, so the autosave does not fire by itself and the save that fails
        // here is the one approval makes.
        runSync(_model->approveAndSave());
        // The expected body is built again from the same demo note, so the check is that the
        // server still holds the starting text of P, whatever that text is.
        QCOMPARE(serverBody(QStringLiteral("P")), cuerpoEn(devnotes::demoNote(kSesion, 3, devnotes::demoDraftContent(),
                                                                             "2026-01-01T10:00:00.000Z", QString()),
                                                           QStringLiteral("P")));
        QCOMPARE(count("POST", "/aprobar"), 0);
        // After the failure the note is still in state 3, the typed text is still in the model and
        // the route has not changed to the patients view, so the user can try again without loss.
        QCOMPARE(_model->nota()->estado(), 3);
        QCOMPARE(bodyOf(QStringLiteral("P")), QStringLiteral("Plan pendiente de guardar."));
        QCOMPARE(_navigation->currentRoute(), QStringLiteral("/today-view"));
    }

    void anApprovedNoteIsNotApprovedAgain()
    {
        putNote(4);
        start();
        QVERIFY(loaded());
        // An approved note skips the request but not the navigation: pressing the button still
        // ends at the patients view, as a fresh approval does.
        runSync(_model->approveAndSave());
        QCOMPARE(count("POST", "/aprobar"), 0);
        QCOMPARE(_navigation->currentRoute(), QStringLiteral("/patients-view"));
    }

    void leavingSendsAPendingAutosave()
    {
        putNote(3);
        start();
        QVERIFY(loaded());
        _model->updateSection(QStringLiteral("A"), QStringLiteral("Escrito justo antes de salir."));
        // The clock has not moved since the edit, so destroying the model is what sends the save.
        // The request therefore has to finish without the model that started it.
        _model.reset();
        QVERIFY(spinUntil([&] { return puts().size() == 1; }));
        QCOMPARE(QString::fromStdString((*puts()[0].json)["contenido"]["secciones"][2]["cuerpo"].get<std::string>()),
                 QStringLiteral("Escrito justo antes de salir."));
    }

    void cancellingRestoresTheBodyAndSendsNothing()
    {
        putNote(3);
        start();
        QVERIFY(loaded());
        // Kept before typing, to compare with the body after cancelling.
        const QString original = bodyOf(QStringLiteral("S"));
        _model->editSection(_model->sections().first());
        NoteTextController *editor = _model->editor(QStringLiteral("S"));
        editor->replaceText(0, editor->length(), QStringLiteral("Descartar esto"));
        // The back control never drops typed text unasked: with no way to ask, it stays.
        runSync(_model->goBack());
        // goBack() ran with typed text and no dialogs, and must have left the section open with
        // its text. Then cancelarEdicion() is an explicit discard: it closes the section, restores
        // the body and writes nothing.
        QVERIFY(_model->seccionEditando());
        QCOMPARE(editor->plainText().trimmed(), QStringLiteral("Descartar esto"));
        runSync(_model->cancelarEdicion());
        QVERIFY(!_model->seccionEditando());
        QCOMPARE(bodyOf(QStringLiteral("S")), original);
        QCOMPARE(puts().size(), 0);
    }

    void editAllWalksThroughTheSections()
    {
        putNote(3);
        start();
        QVERIFY(loaded());
        // editAll() opens S, and each successful guardarSeccion() then opens the next section, in
        // the order S, O, A, P.
        _model->editAll();
        for (const QString &codigo : {QStringLiteral("S"), QStringLiteral("O"), QStringLiteral("A")}) {
            QCOMPARE(*_model->seccionEditando(), codigo);
            QVERIFY(runSync(_model->guardarSeccion()));
        }
        // P stands outside the loop because it is the last: saving it closes the editor instead of
        // opening another section.
        QCOMPARE(*_model->seccionEditando(), QStringLiteral("P"));
        QVERIFY(runSync(_model->guardarSeccion()));
        QVERIFY(!_model->seccionEditando());
        // One write for each of the four sections, although nothing was typed in them: here
        // guardarSeccion() saves even an unchanged text.
        QCOMPARE(puts().size(), 4);
    }

    // ---- Two copies of the program on one note ---------------------------------------------

    void twoCopiesNeverOverwriteEachOtherUnasked_data()
    {
        // Copy A writes section S in all four rows. codigoB decides whether B collides with it
        // there or edits another section, and guardarElMio decides which answer B gives to the
        // question.
        QTest::addColumn<QString>("codigoB");
        QTest::addColumn<bool>("guardarElMio");
        QTest::newRow("same section, saved over") << QStringLiteral("S") << true;
        QTest::newRow("same section, reloaded") << QStringLiteral("S") << false;
        QTest::newRow("other section, saved over") << QStringLiteral("O") << true;
        QTest::newRow("other section, reloaded") << QStringLiteral("O") << false;
    }

    // A saves first, then B tries to save from the note it loaded earlier. The question must come
    // before B writes. Depending on the answer, B either saves over the current note or reloads,
    // keeps its own text in the editor and can save that afterwards.
    void twoCopiesNeverOverwriteEachOtherUnasked()
    {
        QFETCH(QString, codigoB);
        QFETCH(bool, guardarElMio);
        putNote(3);
        // Declared before copiaB, which gets a pointer to it. Locals are destroyed in reverse
        // order, so the dialogs outlive the model that uses them.
        ScriptedDialogs dialogs;
        start();
        std::unique_ptr<SessionNoteViewModel> copiaB = makeModel(&dialogs.dialogs);
        QVERIFY(loaded());
        QVERIFY(spinUntil([&] { return copiaB->notaCargada(); }));
        // Read before either copy saves. It is the body expected later for a section that neither
        // copy has written.
        const QString originalB = serverBody(codigoB);
        const QString textoA = QStringLiteral("Texto escrito en la copia A.");
        const QString textoB = QStringLiteral("Texto escrito en la copia B.");

        escribir(*_model, QStringLiteral("S"), textoA);
        QVERIFY(runSync(_model->guardarSeccion()));
        QCOMPARE(serverBody(QStringLiteral("S")), textoA);

        // B loaded the note before A saved it.
        escribir(*copiaB, codigoB, textoB);
        // Stays empty until B's save ends and then holds its result, so has_value() tells a save
        // still waiting for an answer from one that returned false.
        std::optional<bool> saved;
        core::spawn(guardarEn(copiaB.get(), &saved), "test.guardar");
        QVERIFY(spinUntil([&] { return copiaB->preguntandoConflicto(); }));
        QCOMPARE(puts().size(), 1); // nothing written unasked
        QLabel *title = nullptr;
        // The search is repeated because the dialog may be built a little after the model starts
        // asking. The assignment inside the condition keeps the label that was found.
        QVERIFY(spinUntil([&] { return (title = dialogs.window.findChild<QLabel *>("dialog-title")) != nullptr; }));
        QCOMPARE(title->text(), QStringLiteral("La nota cambió en otra copia de Halvora"));
        QLabel *description = dialogs.window.findChild<QLabel *>("dialog-description");
        // The wording depends on where the other change was: S against S reads "en la misma
        // sección", O against S reads "en otras secciones".
        QVERIFY(description->text().contains(codigoB == u"S" ? QStringLiteral("en la misma sección")
                                                             : QStringLiteral("en otras secciones")));
        // The main button saves B's text over the note and the secondary one reloads. Swapping the
        // two names would turn each row into its opposite.
        QVERIFY(dialogs.press(guardarElMio ? "dialog-main" : "dialog-secondary"));
        QVERIFY(spinUntil([&] { return saved.has_value(); }));

        if (guardarElMio) {
            QVERIFY(*saved);
            QVERIFY(!copiaB->seccionEditando());
            // One PUT from A and one from B. When B edited O, the write must also leave A's new S
            // in place, so B cannot send the whole note as it first loaded it.
            QCOMPARE(puts().size(), 2);
            QCOMPARE(serverBody(codigoB), textoB);
            // What A wrote in another section is still there.
            if (codigoB != u"S")
                QCOMPARE(serverBody(QStringLiteral("S")), textoA);
            return;
        }
        // Reloaded: nothing written, B's text still in its editor, A's on screen.
        QVERIFY(!*saved);
        QCOMPARE(puts().size(), 1);
        QCOMPARE(serverBody(QStringLiteral("S")), textoA);
        // With S the server holds A's text, which was saved first. With O nobody has written that
        // section, so it still has the body read at the start.
        QCOMPARE(serverBody(codigoB), codigoB == u"S" ? textoA : originalB);
        QCOMPARE(*copiaB->seccionEditando(), codigoB);
        QCOMPARE(copiaB->editor(codigoB)->plainText().trimmed(), textoB);
        // After a reload the notice explains what happened. If both wrote S, B's text fills that
        // editor, so A's text has to appear in the notice. If B wrote O, A's text is already
        // visible in the S editor and is checked there.
        QVERIFY(copiaB->avisoSeccion().has_value());
        if (codigoB == u"S") {
            QVERIFY(copiaB->avisoSeccion()->detalle.contains(textoA));
        } else {
            QCOMPARE(ui::deltaToMarkdown(copiaB->editor(QStringLiteral("S"))->delta()), textoA);
        }
        // Re-applied over the reloaded note: saved without asking again.
        QVERIFY(runSync(copiaB->guardarSeccion()));
        // The reload brought B up to the stored note, so this save finds no new difference. No
        // button is pressed here, so a second question would leave the save without an answer.
        QCOMPARE(puts().size(), 2);
        QCOMPARE(serverBody(codigoB), textoB);
        if (codigoB != u"S")
            QCOMPARE(serverBody(QStringLiteral("S")), textoA);
        QVERIFY(!copiaB->seccionEditando());
        QVERIFY(!copiaB->avisoSeccion());
    }

    // Without dialogs the save cannot ask, so it must not send the whole note from B's older copy.
    // It merges the one section B changed into what the server holds now.
    void anAutosaveAfterAnotherCopySavedWritesOnlyItsOwnSection()
    {
        putNote(3);
        start();
        // Created before A saves, so that B holds a note from before that change.
        std::unique_ptr<SessionNoteViewModel> copiaB = makeModel();
        QVERIFY(loaded());
        QVERIFY(spinUntil([&] { return copiaB->notaCargada(); }));
        escribir(*_model, QStringLiteral("S"), QStringLiteral("Desde la copia A."));
        QVERIFY(runSync(_model->guardarSeccion()));
        // B leaves with a pending autosave of another section: nobody to ask,
        // so only that section goes, over the note as it stands.
        copiaB->updateSection(QStringLiteral("P"), QStringLiteral("Plan escrito en B."));
        copiaB.reset();
        // A's save is the first PUT and the one sent when B is destroyed is the second. Both texts
        // must then stand side by side on the server.
        QVERIFY(spinUntil([&] { return puts().size() == 2; }));
        QCOMPARE(serverBody(QStringLiteral("S")), QStringLiteral("Desde la copia A."));
        QCOMPARE(serverBody(QStringLiteral("P")), QStringLiteral("Plan escrito en B."));
    }

    // ---- The session is deleted while a section is open ---------------------------------------

    // Deleted from another copy of the program (or its note gone) while a
    // section is open: "Guardar" keeps the text, says the note is no longer
    // on the server and offers the text to copy, never to save again.
    void aDeletedSessionUnderAnOpenSectionKeepsTheTextToCopy_data()
    {
        // Three ways for the note to be missing when the save reaches the server. The page must
        // treat them alike, so the rows share all the checks that follow.
        QTest::addColumn<QString>("how");
        QTest::newRow("the session deleted") << QStringLiteral("deleted");
        QTest::newRow("the check before writing answers 404") << QStringLiteral("check 404");
        QTest::newRow("the note gone, the session there") << QStringLiteral("no note");
    }

    // Guardar must fail without losing the text, explain that the note is gone and offer copying
    // in place of a retry. A second Guardar must not send anything.
    void aDeletedSessionUnderAnOpenSectionKeepsTheTextToCopy()
    {
        QFETCH(QString, how);
        putNote(3);
        auto *clipboard = new FakeClipboard;
        // Put in place before start(). The test keeps its own pointer so it can read what was
        // copied.
        core::locator().replace<Clipboard>(clipboard);
        start();
        QVERIFY(loaded());
        const QString texto = QStringLiteral("Texto que escribí con la sesión ya eliminada.");
        escribir(*_model, QStringLiteral("O"), texto);
        const QByteArray path = "/api/app/nota-clinica/" + kSesion.toUtf8();
        // The first branch removes the whole session and the last only its note. The middle one
        // leaves both in place and answers one request with 404, which falls on the read the save
        // makes before it writes.
        if (how == u"deleted") {
            QVERIFY(_server->sessions().remove(kSesion));
        } else if (how == u"check 404") {
            _server->faults().answerNext(path, DevReply::error(404, QStringLiteral("No se encontró la sesión.")), 1);
        } else {
            _server->sessions().find(kSesion)->nota.reset();
        }
        QVERIFY(!runSync(_model->guardarSeccion()));
        QVERIFY(_model->notaEliminada());
        QCOMPARE(*_model->seccionEditando(), QStringLiteral("O"));
        QCOMPARE(_model->editor(QStringLiteral("O"))->plainText().trimmed(), texto);
        QVERIFY(_model->falloGuardado());
        // Both parts are joined so that the forbidden words are looked for in the summary and the
        // detail alike, while startsWith() still tests the summary.
        const QString said = _model->falloGuardado()->mensaje + _model->falloGuardado()->detalle;
        QVERIFY2(said.startsWith(QStringLiteral("La nota ya no está en el servidor")), qPrintable(said));
        // Two things must not show: "de nuevo", an invitation to try again, and "No se encontró",
        // the server's own wording from the 404.
        QVERIFY2(!said.contains(QStringLiteral("de nuevo")), qPrintable(said));
        QVERIFY2(!said.contains(QStringLiteral("No se encontró")), qPrintable(said));
        QVERIFY(said.contains(QStringLiteral("copialo")));
        // Saving again sends nothing: it cannot work.
        const qsizetype requests = _server->requests().size();
        QVERIFY(!runSync(_model->guardarSeccion()));
        // All requests are counted, reads included, so the model has to remember that the note is
        // gone and not check again.
        QCOMPARE(_server->requests().size(), requests);
        QVERIFY(_model->falloGuardado());
        // The text goes to the clipboard as read.
        _model->copiarTextoDeSeccion();
        // Exactly one copy, without the paragraph break the editor adds at the end. Copying must
        // not close the section either.
        QCOMPARE(clipboard->copied, QStringList{texto});
        QCOMPARE(*_model->seccionEditando(), QStringLiteral("O"));
    }

    // The server answers that the session is gone, on any road the page
    // meets it: the page says what that means, and offers and sends nothing
    // more that acts on the session ("Regenerar", "Reintentar la nota",
    // "Aprobar y guardar", "Eliminar sesión").
    void aGoneSessionIsSaidAndItsActionsWithheld_data()
    {
        QTest::addColumn<QString>("road");
        QTest::newRow("saving a section") << QStringLiteral("save");
        QTest::newRow("approving") << QStringLiteral("approve");
        QTest::newRow("regenerating") << QStringLiteral("regenerate");
    }

    // Each road first lets the page learn that the session is gone. The shared checks then need
    // the same end state: the notice shown, no section open, and the session's actions turned off.
    void aGoneSessionIsSaidAndItsActionsWithheld()
    {
        QFETCH(QString, road);
        putNote(3);
        start();
        QVERIFY(loaded());
        // Checked before the session is removed, so the later false values show a change and not a
        // state that was there from the start.
        QVERIFY(_model->sesionDisponible());
        QVERIFY(_model->canRegenerate());
        QVERIFY(_server->sessions().remove(kSesion));
        if (road == u"save") {
            // This road leaves the section open with its text after the failed save. Cancelling
            // brings it to the same state as the other two roads, which the shared checks expect.
            escribir(*_model, QStringLiteral("O"), QStringLiteral("Texto con la sesión ya eliminada."));
            QVERIFY(!runSync(_model->guardarSeccion()));
            runSync(_model->cancelarEdicion());
        } else if (road == u"approve") {
            runSync(_model->approveAndSave());
        } else {
            runSync(_model->regenerar(SessionNoteViewModel::Regenerar{}));
        }
        QVERIFY(_model->notaEliminada());
        QVERIFY(!_model->sesionDisponible());
        QVERIFY(!_model->canRegenerate());
        QVERIFY(!_model->seccionEditando());
        QVERIFY(_model->errorLocal());
        QCOMPARE(_model->mensajeError(), SessionNoteViewModel::avisoSesionEliminada());
        // Nothing more reaches the server for it.
        const qsizetype requests = _server->requests().size();
        runSync(_model->approveAndSave());
        runSync(_model->regenerar(SessionNoteViewModel::Regenerar{}));
        runSync(_model->eliminarSesion());
        // Approving, regenerating and deleting are all tried again, and the total of requests must
        // stay the same.
        QCOMPARE(_server->requests().size(), requests);
        QVERIFY(!_model->sesionDisponible());
    }

    // ---- Opening a section and leaving it ----------------------------------------------------

    // A section opened and left as it was asks nothing on the way out, even
    // when the note stores it in another form than the editor writes (a
    // photo with a caption, "*" list marks); one typed into asks.
    void onlyARealChangeAsksBeforeClosing_data()
    {
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("cuerpo");
        QTest::addColumn<bool>("typed");
        // An empty cuerpo tells the test to leave the note's demo body alone; only the last two
        // rows replace it.
        const QString demo;
        for (const char *codigo : {"S", "O", "A", "P"}) {
            QTest::addRow("%s untouched", codigo) << QString::fromLatin1(codigo) << demo << false;
            QTest::addRow("%s typed into", codigo) << QString::fromLatin1(codigo) << demo << true;
        }
        const QString otraForma = QStringLiteral("* Caminata\n* Registro (ver 6)\n\n\n![una foto](nota-imagen:img-demo-1)");
        QTest::newRow("stored in another form, untouched") << QStringLiteral("P") << otraForma << false;
        QTest::newRow("stored in another form, typed into") << QStringLiteral("P") << otraForma << true;
    }

    // The comparison has to be with the text as the editor first wrote it, not with the stored
    // markdown. Otherwise a note with "*" marks or extra blank lines would count as changed the
    // moment it is opened.
    void onlyARealChangeAsksBeforeClosing()
    {
        QFETCH(QString, codigo);
        QFETCH(QString, cuerpo);
        QFETCH(bool, typed);
        putNote(3);
        if (!cuerpo.isEmpty()) {
            // The loop takes each section by reference, so the new body lands in the server's own
            // note. It has to happen before start(), which makes the page load it.
            for (Json &seccion : (*_server->sessions().find(kSesion)->nota)["contenido"]["secciones"])
                if (QString::fromStdString(seccion["codigo"].get<std::string>()) == codigo)
                    seccion["cuerpo"] = cuerpo.toStdString();
        }
        ScriptedDialogs dialogs;
        start(&dialogs.dialogs);
        QVERIFY(loaded());
        for (const ui::NoteSection &section : _model->sections())
            if (section.codigo == codigo)
                _model->editSection(section);
        QCOMPARE(*_model->seccionEditando(), codigo);
        NoteTextController *editor = _model->editor(codigo);
        // The editor's text ends with a paragraph break, so length() - 1 adds the words at the end
        // of the last paragraph and not after the break.
        if (typed)
            editor->replaceText(editor->length() - 1, 0, QStringLiteral(" Agregado."));
        QCOMPARE(_model->edicionConCambios(), typed);
        // Spawned and not waited for: with typed text the task stops at a question that the test
        // answers further down.
        core::spawn(_model->pedirCerrarEdicion(), "test.cerrar");
        if (!typed) {
            QVERIFY(spinUntil([&] { return !_model->seccionEditando(); }));
            QVERIFY(!_model->preguntandoDescartar());
            // No dialog was opened at all, which is stronger than finding none open now.
            QCOMPARE(dialogs.host->openCount(), 0);
            return;
        }
        QVERIFY(spinUntil([&] { return _model->preguntandoDescartar(); }));
        // The secondary button means to go on editing, so the section must still be open
        // afterwards.
        QVERIFY(dialogs.press("dialog-secondary"));
        QVERIFY(spinUntil([&] { return !_model->preguntandoDescartar(); }));
        QCOMPARE(*_model->seccionEditando(), codigo);
    }

    // ---- The session ends while a section is being written -----------------------------------

    void textTypedWhenTheSessionEndsIsKeptForItsAccountOnly_data()
    {
        QTest::addColumn<int>("ending");
        QTest::newRow("the server refuses the session on Guardar") << int(Ending::refreshRefused);
        QTest::newRow("the server refuses the refreshed token on Guardar") << int(Ending::refreshedTokenRefused);
        QTest::newRow("signed out") << int(Ending::signedOut);
    }

    // Builds its own backend with real sign-in in place of the rig's. The text goes through four
    // stages: typed, kept when the session ends, withheld from another account, and given back to
    // the first account until it is saved.
    void textTypedWhenTheSessionEndsIsKeptForItsAccountOnly()
    {
        QFETCH(int, ending);
        testing_support::AuthBackend backend;
        backend.signIn(devdemo::therapistEmail);
        // Copied now because userId() is empty once the session has ended, and the account's id is
        // needed later to find the kept file.
        const QString cuenta = *backend.auth->userId();
        DevSesion sesion;
        sesion.id = kSesion;
        sesion.terapeutaId = QString::fromLatin1(devdemo::therapistId);
        sesion.pacienteNombre = QStringLiteral("Lucía Benítez");
        sesion.estadoTranscripcion = 3;
        sesion.totalTramos = 40;
        sesion.duracionGrabadaSeg = 2400;
        backend.server.sessions().add(sesion);
        backend.server.sessions().find(kSesion)->nota =
            devnotes::demoNote(kSesion, 3, devnotes::demoDraftContent(), "2026-01-01T10:00:00.000Z", QString());
        SesionesApiService sesiones(*backend.api);
        QTemporaryDir folder;
        SeccionesSinGuardarStore store(
            SeccionesSinGuardarStore::Options{folder.path(), [&backend]() -> SecureStore * { return &backend.storage; }});
        // Builds the page with the same store and services each time. The second model shares
        // nothing else with the first, so any text it recovers came through the store.
        auto make = [&] {
            SessionNoteViewModel::Services s;
            s.sesiones = &sesiones;
            s.auth = backend.auth.get();
            s.sinGuardar = &store;
            s.scheduler = &backend.time;
            s.clock = &backend.time;
            auto model = std::make_unique<SessionNoteViewModel>(kSesion, s);
            model->watchTranscription();
            return model;
        };
        const QString texto = QStringLiteral("Escrito justo cuando terminó la sesión.");

        std::unique_ptr<SessionNoteViewModel> model = make();
        QVERIFY(spinUntil([&] { return model->notaCargada(); }));
        escribir(*model, QStringLiteral("S"), texto);
        // Signing out needs no failed save: typed text has to be kept from that alone. The other
        // two endings go through Guardar. Revoking both kinds of token makes the refresh fail as
        // well.
        if (Ending(ending) == Ending::signedOut) {
            runSync(backend.auth->logout());
        } else {
            if (Ending(ending) == Ending::refreshRefused) {
                backend.server.revokeAccessTokens();
                backend.server.revokeRefreshTokens();
            } else {
                // The save is refused, the refresh works, and the save sent
                // again with the new token is refused too.
                backend.server.faults().rejectTokenOnce("/api/app/nota-clinica/" + kSesion.toUtf8(), 2);
            }
            // Counts the token requests whose grant type is a refresh and passes over other grants
            // to the same address. Each comparison adds 0 or 1.
            const auto refreshes = [&backend] {
                int count = 0;
                for (const DevRequest &request : backend.server.requestsTo("/connect/token"))
                    count += request.formValue(QStringLiteral("grant_type")) == QStringLiteral("refresh_token");
                return count;
            };
            const int before = refreshes();
            QVERIFY(!runSync(model->guardarSeccion()));
            // Exactly one refresh on either road. When the renewed token is refused as well, the
            // session ends; a second refresh would risk an endless round of refusals.
            QCOMPARE(refreshes(), before + 1);
            QVERIFY(spinUntil([&] { return backend.shown.contains(QStringLiteral("/login-view")); }));
            QCOMPARE(backend.auth->lastSessionEnd()->reason, AuthService::SessionEnd::refused);
        }
        QVERIFY(spinUntil([&] { return !backend.auth->userId(); }));
        // The model is gone before the file is looked for, so the text has to survive the page
        // that held it.
        model.reset();
        // Kept sealed on this computer: the file shows nothing of the text.
        const QString path = store.pathFor(cuenta, kSesion);
        QVERIFY(spinUntil([&] { return QFile::exists(path); }));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Looks for one word of the typed text in the raw bytes. Finding it would mean the file
        // was written as plain text.
        QVERIFY(!file.readAll().contains("terminó"));
        // Closed early because the store has to delete this file at the end of the test, and
        // Windows does not let an open file be removed.
        file.close();
        // The refused save wrote nothing.
        QCOMPARE(cuerpoEn(*backend.server.sessions().find(kSesion)->nota, QStringLiteral("S")),
                 QString::fromStdString(devnotes::demoDraftContent()["secciones"][0]["cuerpo"].get<std::string>()));

        // Another account on this computer gets none of it.
        backend.signIn(devdemo::reviewTherapistEmail);
        const QString otra = *backend.auth->userId();
        // If both sign-ins gave the same account, the empty result below would prove nothing about
        // keeping accounts apart.
        QVERIFY(otra != cuenta);
        QVERIFY(runSync(store.leer(otra, kSesion)).isEmpty());
        runSync(backend.auth->logout());

        // The same person signs in again: the section gives the text back, and
        // says it was recovered.
        backend.signIn(devdemo::therapistEmail);
        model = make();
        // Waits for both the note and the recovered list, since the kept text is read separately
        // and may come after the note.
        QVERIFY(spinUntil([&] { return model->notaCargada() && !model->seccionesRecuperadas().isEmpty(); }));
        QCOMPARE(model->seccionesRecuperadas(), QStringList{model->sections().first().titulo});
        model->editSection(model->sections().first());
        QCOMPARE(model->editor(QStringLiteral("S"))->plainText().trimmed(), texto);
        QVERIFY(model->avisoSeccion());
        QVERIFY(model->avisoSeccion()->mensaje.startsWith(QStringLiteral("Texto recuperado")));
        // Recovered text counts as an unsaved change from the moment the section opens, although
        // nothing has been typed since. Closing it would otherwise drop the text without a
        // question.
        QVERIFY(model->edicionConCambios());
        QVERIFY(runSync(model->guardarSeccion()));
        QCOMPARE(cuerpoEn(*backend.server.sessions().find(kSesion)->nota, QStringLiteral("S")), texto);
        // Given back once: saved, it is no longer kept.
        QVERIFY(spinUntil([&] { return !QFile::exists(path); }));
        QVERIFY(model->seccionesRecuperadas().isEmpty());
    }

    // ---- Versions and regeneration --------------------------------------------------------

    void aVersionOnScreenBlocksEditsUntilBack()
    {
        putNote(3);
        start();
        QVERIFY(loaded());
        // An older version made by hand, with a title and a section D that the current note does
        // not have, so what is on screen can be told apart. Style 1 reads as "DAP" in the
        // version's label.
        models::NotaVersionDto::Fields v;
        v.id = QStringLiteral("v1");
        v.numeroVersion = 1;
        v.estiloNota = 1;
        models::ContenidoNotaDto::Fields c;
        c.titulo = QStringLiteral("Lectura previa");
        c.secciones = {models::SeccionNotaDto(models::SeccionNotaDto::Fields{QStringLiteral("D"), QStringLiteral("Datos"),
                                                                             QStringLiteral("Antes.")})};
        v.contenido = models::ContenidoNotaDto(c);
        _model->verVersion(models::NotaVersionDto(v));
        QCOMPARE(_model->versionEnPantalla(), QStringLiteral("Versión 1 · DAP"));
        QCOMPARE(_model->tituloVisible(), QStringLiteral("Lectura previa"));
        QCOMPARE(_model->sections().size(), 1);
        // Both ways in must be closed while a version is shown: opening an editor and changing a
        // section directly. An autosave from here would write an old version's text into the
        // current note.
        _model->editSection(_model->sections().first());
        QVERIFY(!_model->seccionEditando());
        _model->updateSection(QStringLiteral("D"), QStringLiteral("x"));
        QVERIFY(!_model->autosavePending());
        _model->volverAActual();
        // The current note has four sections and the version had one, so the count shows which of
        // them is on screen.
        QCOMPARE(_model->sections().size(), 4);
        QVERIFY(!_model->versionEnPantalla());
    }

    // No hub event is sent in this test, so the new style can only have come from the reply to the
    // request.
    void aRegenerationAppliesItsAnswerWhenNoEventOvertookIt()
    {
        putNote(3);
        start();
        QVERIFY(loaded());
        SessionNoteViewModel::Regenerar options;
        options.marcoTerapeuticoId = QStringLiteral("marco-1");
        // A different value from the demo note's would be lost if the reply were ignored, so the
        // same number is looked for in the request and then in the note.
        options.estiloNota = 2;
        runSync(_model->regenerar(options));
        const QList<DevRequest> regs = _server->requestsTo("/api/app/nota-clinica/" + kSesion.toUtf8() + "/regenerar");
        QCOMPARE(regs.size(), 1);
        QVERIFY(!regs[0].json->contains("enfoqueTerapeutico")); // a framework was given
        QCOMPARE((*regs[0].json)["estiloNota"].get<int>(), 2);
        QCOMPARE(_model->nota()->estiloNota(), 2);
        QVERIFY(_model->errorLocal() == std::nullopt);
    }

    void aFailedRegenerationShowsTheServersMessageAndReloads()
    {
        putNote(3);
        start();
        QVERIFY(loaded());
        // Set before the request and only for the regenerate address, so the reload of the note
        // that follows still works.
        _server->faults().status("/api/app/nota-clinica/" + kSesion.toUtf8() + "/regenerar", 409);
        SessionNoteViewModel::Regenerar options;
        runSync(_model->regenerar(options));
        QVERIFY(_model->errorLocal());
        QVERIFY(!_model->errorLocal()->isEmpty());
        QCOMPARE(_model->mensajeError(), *_model->errorLocal());
        // While a regeneration runs the page shows state 0, as the overtaken regeneration test
        // checks. Being back at 3 with live updates off shows that the failure undid that.
        QCOMPARE(_model->nota()->estado(), 3); // reloaded
        QVERIFY(_model->notaCargada());
        QVERIFY(!_model->realtimeActive());
    }

    void noRegenerationWithoutAudio()
    {
        DevSesion &s = sesion();
        s.totalTramos = 0;
        s.duracionGrabadaSeg = 0;
        putNote(5, false);
        start();
        QVERIFY(loaded());
        // The second half asks whether a duration has arrived, not whether it is above zero: here
        // it is 0. Without the wait the checks could run before the session's data is in.
        QVERIFY(spinUntil([&] { return _model->totalTramos() == 0 && _model->duracionGrabadaSeg(); }));
        QVERIFY(_model->sinAudio());
        QVERIFY(!_model->canRegenerate());
    }

    // While a regeneration's request is out, hub events of the session are the
    // newer truth: its late answer only brings the style, not an older note.
    void aRegenerationOvertakenByHubEventsKeepsTheEvents()
    {
        putNote(3);
        start();
        QVERIFY(loaded());
        const QByteArray path = "/api/app/nota-clinica/" + kSesion.toUtf8() + "/regenerar";
        // Holds the reply on the server so that the hub events are sure to arrive first. Timing
        // alone could not guarantee that order.
        _server->faults().hold(path);
        SessionNoteViewModel::Regenerar options;
        options.estiloNota = 2;
        auto done = testing_support::start(_model->regenerar(options));
        QVERIFY(spinUntil([&] { return _server->heldCount() == 1; }));
        // The page moves to state 0 and turns live updates on as soon as the request is out,
        // before any answer.
        QCOMPARE(_model->nota()->estado(), 0);
        QVERIFY(_model->realtimeActive());
        // The event's note has its own title and style 0, while the request asked for style 2. The
        // final title and style therefore tell which source each came from.
        Json ready = devnotes::demoNote(kSesion, 3, devnotes::demoDraftContent(), "2026-01-01T11:00:00.000Z", {});
        ready["contenido"]["titulo"] = "Escrita en vivo";
        ready["estiloNota"] = 0;
        send(QStringLiteral("EstadoNota"), Json::array({kSesion.toStdString(), 2}));
        send(QStringLiteral("NotaLista"), Json::array({kSesion.toStdString(), ready}));
        // The event must be applied before the reply is released, or the reply would not be a late
        // one.
        QVERIFY(spinUntil([&] { return _model->nota()->estado() == 3; }));
        _server->releaseHeld();
        QVERIFY(spinUntil([&] { return done->done; }));
        // The state and title stay as the event gave them. Only the style follows the reply: 0
        // from the event becomes 2.
        QCOMPARE(_model->nota()->estado(), 3);
        QCOMPARE(_model->tituloVisible(), QStringLiteral("Escrita en vivo"));
        QCOMPARE(_model->estiloNota(), 2); // the reply's style
        QVERIFY(!_model->errorLocal());
    }

    // ---- References, suggestions, corrections ---------------------------------------------

    // "#" and a completed "(ver" open the quote picker in the section being
    // edited only; the chosen turn replaces what was typed.
    void theQuotePickerOpensOnlyInTheOpenEditor()
    {
        ScriptedDialogs ui;
        putNote(3);
        start(&ui.dialogs);
        QVERIFY(loaded());
        const auto quotePicker = int(DialogType::transcriptQuotePicker);
        _model->editSection(_model->sections().first());
        const QString codigo = _model->sections().first().codigo;
        NoteTextController *editor = _model->editor(codigo);
        QVERIFY(editor);
        // The caret goes to the end and a space comes first, so that "#" is typed apart from the
        // last word.
        editor->setCaret(editor->length());
        editor->typeText(QStringLiteral(" "));
        editor->typeText(QStringLiteral("#"));
        QVERIFY(spinUntil([&] { return ui.shown.size() == 1; }));
        QCOMPARE(ui.shown[0].type, quotePicker);
        QVERIFY(!ui.shown[0].request.data.value<TranscriptQuotePickerData>().turnos.isEmpty());
        // Answers with turn 3. The "#" that opened the picker must give way to that turn's
        // citation and not stay beside it.
        ui.shown[0].answer(core::DialogResponse{true, 3});
        const QString cita = ui::citaDeOrden(3);
        // The document's text ends with its last paragraph's break.
        QVERIFY(spinUntil([&] { return editor->plainText().trimmed().endsWith(QStringLiteral(" ") + cita); }));
        QVERIFY(!editor->plainText().contains(QStringLiteral("#")));

        // A completed "(ver" asks again; a dismissed picker leaves the text as typed.
        editor->setCaret(editor->length());
        // Typed one character at a time, because the picker reacts to typing and opens when the
        // last letter completes "(ver".
        for (const QChar c : QStringLiteral(" (ver"))
            editor->typeText(QString(c));
        QVERIFY(spinUntil([&] { return ui.shown.size() == 2; }));
        QCOMPARE(ui.shown[1].type, quotePicker);
        ui.shown[1].answer(core::DialogResponse{false, {}});
        QTest::qWait(20);
        QVERIFY(editor->plainText().trimmed().endsWith(cita + QStringLiteral(" (ver")));

        // Another section's text, not being edited, never opens it.
        const QString otro = _model->sections().last().codigo;
        NoteTextController *closed = _model->editor(otro);
        // Makes sure this is a real editor and another one than the open section's. Otherwise the
        // missing picker would say nothing.
        QVERIFY(closed && closed != editor);
        closed->setCaret(closed->length());
        closed->typeText(QStringLiteral("#"));
        // Gives a picker time to appear. The count stays at the two opened from the section being
        // edited.
        QTest::qWait(50);
        QCOMPARE(ui.shown.size(), 2);
    }

    void referencesOpenTheExcerptOfTheirSession()
    {
        ScriptedDialogs ui;
        putNote(3);
        // A second session with the same transcript, so that a suggestion pointing to it has turns
        // to show.
        DevSesion &otra = sesion(QStringLiteral("ses-otra"));
        otra.transcripcion = sesion().transcripcion;
        start(&ui.dialogs);
        QVERIFY(loaded());
        const auto excerpt = int(DialogType::transcriptExcerpt);

        // From the note: the cited turns with "Ver en la transcripción", which moves there.
        auto shown = testing_support::start(_model->openRef({3, 5}));
        QVERIFY(spinUntil([&] { return ui.shown.size() == 1; }));
        QCOMPARE(ui.shown[0].type, excerpt);
        auto data = ui.shown[0].request.data.value<TranscriptExcerptData>();
        QCOMPARE(data.resaltados, (QSet<int>{3, 5}));
        QVERIFY(data.mostrarIrATranscripcion);
        QVERIFY(!data.turnos.isEmpty());
        ui.shown[0].answer(core::DialogResponse{true, {}});
        QVERIFY(spinUntil([&] { return shown->done; }));
        // Accepting moves to the transcript tab and marks turn 3, the first of the two cited.
        QCOMPARE(_model->selectedTab(), 2);
        QCOMPARE(_model->focusTurno(), 3);
        QVERIFY(_model->focusPending());

        // From the editor: no way to the transcript.
        _model->selectTab(0);
        shown = testing_support::start(_model->openRef({4}, true));
        QVERIFY(spinUntil([&] { return ui.shown.size() == 2; }));
        QVERIFY(!ui.shown[1].request.data.value<TranscriptExcerptData>().mostrarIrATranscripcion);
        ui.shown[1].answer(core::DialogResponse{false, {}});
        QVERIFY(spinUntil([&] { return shown->done; }));
        QCOMPARE(_model->selectedTab(), 0);

        // A suggestion of this session (or of none) reads like a reference.
        shown = testing_support::start(_model->openSugerencia(std::nullopt, {2}));
        QVERIFY(spinUntil([&] { return ui.shown.size() == 3; }));
        QVERIFY(ui.shown[2].request.data.value<TranscriptExcerptData>().mostrarIrATranscripcion);
        ui.shown[2].answer(core::DialogResponse{false, {}});
        QVERIFY(spinUntil([&] { return shown->done; }));

        // Another session's: its transcript is fetched, with the quote overlay meanwhile.
        const QByteArray otraPath = "/api/app/sesiones/ses-otra/transcripcion";
        _server->faults().hold(otraPath);
        shown = testing_support::start(_model->openSugerencia(QStringLiteral("ses-otra"), {1}));
        QVERIFY(spinUntil([&] { return _server->heldCount() == 1; }));
        // The overlay is up while the other session's transcript is held. It also blocks a second
        // reference: openRef() returns without opening anything.
        QVERIFY(_model->busy(SessionNoteViewModel::busyQuote()));
        // Meanwhile another reference is not opened on top.
        runSync(_model->openRef({2}));
        _server->releaseHeld();
        // The fourth dialog must be the suggestion's. Had the blocked reference opened, the
        // highlighted turn would be 2 and not 1.
        QVERIFY(spinUntil([&] { return ui.shown.size() == 4; }));
        data = ui.shown[3].request.data.value<TranscriptExcerptData>();
        QVERIFY(!data.mostrarIrATranscripcion);
        QCOMPARE(data.resaltados, QSet<int>{1});
        QVERIFY(!_model->busy(SessionNoteViewModel::busyQuote()));
        ui.shown[3].answer(core::DialogResponse{true, {}});
        QVERIFY(spinUntil([&] { return shown->done; }));
        QCOMPARE(_model->selectedTab(), 0); // another session's transcript is not this screen's
    }

    void revertingACorrectionReloadsTheTranscriptAndTheNote()
    {
        putNote(3);
        start();
        QVERIFY(loaded());
        _model->selectTab(2);
        // The first load of the transcript has to be over before the requests are counted, or it
        // would be mistaken for the reload.
        QVERIFY(spinUntil([&] { return _model->turnosCargados(); }));
        QVERIFY(!_model->nota()->correcciones().isEmpty());
        const QString id = _model->nota()->correcciones().first().id();
        const QByteArray transcript = "/sesiones/" + kSesion.toUtf8() + "/transcripcion";
        const QByteArray nota = "/nota-clinica/" + kSesion.toUtf8();
        const int transcriptsBefore = count("GET", transcript);
        const int notesBefore = count("GET", nota);
        runSync(_model->revertir(id));
        QCOMPARE(count("POST", "/revertir-correccion/" + id.toUtf8()), 1);
        // One more read each of the transcript and the note: the correction changes both, so
        // refreshing just one would leave them at odds.
        QCOMPARE(count("GET", transcript), transcriptsBefore + 1);
        QCOMPARE(count("GET", nota), notesBefore + 1);
        // Any of three outcomes counts as reverted: no corrections left, another one now first, or
        // the same one marked as reverted.
        QVERIFY(_model->nota()->correcciones().isEmpty() || _model->nota()->correcciones().first().id() != id
                || _model->nota()->correcciones().first().revertida());
    }

    void deletingTheSessionAsksFirst()
    {
        ScriptedDialogs ui;
        putNote(3);
        start(&ui.dialogs);
        QVERIFY(loaded());
        // The page is pushed so that leaving it has somewhere to return to. The push is not waited
        // for; the route shows when it has happened.
        core::spawn(pushNotePage(_navigation), "test.push");
        QVERIFY(spinUntil([&] { return _navigation->currentRoute() == u"/session-note-view"; }));
        const QByteArray path = "/api/app/sesiones/" + kSesion.toUtf8();

        // The answer that deletes is drawn in the danger colour, as every
        // destructive answer is; "Cancelar" sends nothing.
        auto asked = testing_support::start(_model->eliminarSesion());
        QPushButton *remove = nullptr;
        // More than one button with this name can exist in the window, so the visible one is
        // taken.
        QVERIFY(spinUntil([&] {
            for (QPushButton *b : ui.window.findChildren<QPushButton *>(QStringLiteral("dialog-main")))
                if (b->isVisible())
                    remove = b;
            return remove != nullptr;
        }));
        const QImage drawn = remove->grab().toImage();
        // A point 8 pixels from the left edge at half height is meant to hit the button's fill and
        // miss its label.
        const QColor fill = drawn.pixelColor(8, drawn.height() / 2);
        const int hue = AppPalette::light().danger.hslHue();
        // The hue may differ by up to 12 from the danger colour. The saturation limit rejects
        // greys, for which a hue says little.
        QVERIFY2(std::abs(fill.hslHue() - hue) <= 12 && fill.hslSaturation() > 100,
                 qPrintable(QStringLiteral("the button is %1").arg(fill.name())));
        QVERIFY(ui.press("dialog-secondary"));
        QVERIFY(spinUntil([&] { return asked->done; }));
        QCOMPARE(count("DELETE", path), 0);

        // A failed delete says so and stays.
        _server->faults().status(path, 500);
        asked = testing_support::start(_model->eliminarSesion());
        QVERIFY(ui.press("dialog-main"));
        QVERIFY(spinUntil([&] {
            // The title is searched by its text among the visible ones, because titles of earlier
            // dialogs may still be in the window.
            const auto titles = ui.window.findChildren<QWidget *>(QStringLiteral("dialog-title"));
            for (QWidget *t : titles)
                if (t->isVisible() && t->property("text").toString() == u"No se pudo eliminar")
                    return true;
            return false;
        }));
        // This press closes the failure notice and does not confirm again. The task ends only
        // after it, with the busy mark gone and the page still open.
        QVERIFY(ui.press("dialog-main"));
        QVERIFY(spinUntil([&] { return asked->done; }));
        QVERIFY(!_model->busy(SessionNoteViewModel::busyDelete()));
        QCOMPARE(_navigation->currentRoute(), QStringLiteral("/session-note-view"));

        // Confirmed: deleted, and the screen is left.
        asked = testing_support::start(_model->eliminarSesion());
        QVERIFY(ui.press("dialog-main"));
        QVERIFY(spinUntil([&] { return asked->done; }));
        // The refused request and the one that worked: the cancelled question added none.
        QCOMPARE(count("DELETE", path), 2);
        QCOMPARE(_navigation->currentRoute(), QStringLiteral("/today-view"));
        QVERIFY(!_server->sessions().find(kSesion));
    }

    // ---- Leaving --------------------------------------------------------------------------

    void goBackDependsOnTheState()
    {
        putNote(3);
        start();
        QVERIFY(loaded());
        // From another tab, back returns to the first tab and stays on the page. From the first
        // tab it leaves, which the second half checks.
        _model->selectTab(2);
        QCOMPARE(_model->selectedTab(), 2);
        QVERIFY(spinUntil([&] { return _model->turnosCargados(); }));
        runSync(_model->goBack());
        QCOMPARE(_model->selectedTab(), 0);
        core::spawn(pushNotePage(_navigation), "test.push");
        QVERIFY(spinUntil([&] { return _navigation->currentRoute() == u"/session-note-view"; }));
        runSync(_model->goBack());
        QCOMPARE(_navigation->currentRoute(), QStringLiteral("/today-view"));
    }

    // ---- Derived texts --------------------------------------------------------------------

    void stepsAndLabels_data()
    {
        // The five numbers are the stages in the order reading, correction, analysis, writing and
        // review. A step moves on when its stage reaches 2: {2, 1, 0, 0, 0} is still step 2, and
        // {2, 2, 0, 0, 0} is step 3.
        QTest::addColumn<QList<int>>("stages");
        QTest::addColumn<int>("paso");
        QTest::addColumn<QString>("label");
        QTest::newRow("nothing") << QList<int>{0, 0, 0, 0, 0} << 1 << "Leyendo la transcripción";
        QTest::newRow("read") << QList<int>{2, 0, 0, 0, 0} << 2 << "Revisando quién habla";
        QTest::newRow("correcting") << QList<int>{2, 1, 0, 0, 0} << 2 << "Revisando quién habla";
        QTest::newRow("corrected") << QList<int>{2, 2, 0, 0, 0} << 3 << "Analizando temas y momentos";
        QTest::newRow("analysed") << QList<int>{2, 2, 2, 0, 0} << 4 << "Redactando la nota";
        QTest::newRow("written") << QList<int>{2, 2, 2, 2, 0} << 5 << "Verificando la nota";
        // A review in progress gives step 5 by itself, even with the earlier stages at 0.
        QTest::newRow("reviewing") << QList<int>{0, 0, 0, 0, 1} << 5 << "Verificando la nota";
    }

    void stepsAndLabels()
    {
        QFETCH(QList<int>, stages);
        QFETCH(int, paso);
        QFETCH(QString, label);
        // Adds the session without a note, so the page is following a note still being written and
        // shows the generation steps.
        sesion();
        start();
        QVERIFY(spinUntil([&] { return _model->realtimeActive() && _model->notaCargada(); }));
        models::EtapasNotaDto::Fields f;
        f.lectura = stages[0];
        f.correccion = stages[1];
        f.analisis = stages[2];
        f.redaccion = stages[3];
        f.revision = stages[4];
        // Handed straight to the model, so the labels can be read on the next line without waiting
        // for the hub.
        _model->onHubEvent(std::make_shared<NotaEtapasEvent>(kSesion, models::EtapasNotaDto(f)));
        QCOMPARE(_model->pasoActual(), paso);
        QCOMPARE(_model->pasoLabel(), label);
        const QStringList pasos = _model->pasosGeneracion();
        QCOMPARE(pasos.size(), 5);
        // The fourth step changes to the past tense once it is done: at step 4 it reads
        // "Redactando", at step 5 "redactada".
        QCOMPARE(pasos[3], paso > 4 ? QStringLiteral("Nota SOAP redactada") : QStringLiteral("Redactando la nota SOAP"));
    }

    void pureTexts()
    {
        // Eight turns fit in the label. With nine, the ninth is replaced by an ellipsis.
        QCOMPARE(SessionNoteViewModel::verLabel({1, 2, 3, 4, 5, 6, 7, 8}), QStringLiteral("ver 1 2 3 4 5 6 7 8"));
        QCOMPARE(SessionNoteViewModel::verLabel({1, 2, 3, 4, 5, 6, 7, 8, 9}), QStringLiteral("ver 1 2 3 4 5 6 7 8…"));
        QCOMPARE(SessionNoteViewModel::textoConCita(QStringLiteral("Dormir mejor"), {3, 4}),
                 QStringLiteral("Dormir mejor (ver 3, 4)"));
        // Text that already has a citation is left alone, also with a capital "Ver", so turn 3 is
        // not added as a second one. With no turns there is nothing to add.
        QCOMPARE(SessionNoteViewModel::textoConCita(QStringLiteral("Ya citado (Ver 2)"), {3}),
                 QStringLiteral("Ya citado (Ver 2)"));
        QCOMPARE(SessionNoteViewModel::textoConCita(QStringLiteral("Sin turnos"), {}), QStringLiteral("Sin turnos"));
        QCOMPARE(SessionNoteViewModel::styleName(3), QStringLiteral("GIRP"));
        // A style number with no name of its own, such as 9, falls back to "SOAP".
        QCOMPARE(SessionNoteViewModel::styleName(9), QStringLiteral("SOAP"));
        QCOMPARE(SessionNoteViewModel::generadaLabelFor(std::nullopt), QStringLiteral("Generada"));
    }

    void thinkingSecondsWithoutAStart_data()
    {
        // Milliseconds are rounded to the nearest second, with the half going up: 1499 gives 1 and
        // 1500 gives 2.
        QTest::addColumn<int>("duracionMs");
        QTest::addColumn<int>("seconds");
        QTest::newRow("1499") << 1499 << 1;
        QTest::newRow("1500") << 1500 << 2;
        QTest::newRow("0") << 0 << 0;
    }

    void thinkingSecondsWithoutAStart()
    {
        QFETCH(int, duracionMs);
        QFETCH(int, seconds);
        putNote(3);
        (*_server->sessions().find(kSesion)->nota)["duracionMs"] = duracionMs;
        start();
        QVERIFY(loaded());
        QCOMPARE(_model->thinkingSeconds(), seconds);
    }

    void headerTexts()
    {
        putNote(3);
        // A reference to the server's own session, so the number and patient set here are what the
        // page loads. They must be set before start().
        DevSesion &s = sesion();
        s.numeroSesion = 7;
        s.pacienteId = QStringLiteral("pac-1");
        start();
        QVERIFY(loaded());
        QVERIFY(spinUntil([&] { return _model->numeroSesion() == 7; }));
        QCOMPARE(_model->tituloEscritorio(), QStringLiteral("Nota de la sesión 7"));
        QCOMPARE(_model->subtitulo(), QStringLiteral("Lucía Benítez · Sesión 7 · Plantilla SOAP"));
        // Uses the patient's first name alone, while the subtitle above shows the full one.
        QCOMPARE(_model->fichaLabel(), QStringLiteral("Ficha de Lucía"));
        QVERIFY(_model->detalleEscritorio().endsWith(QStringLiteral(" · Plantilla SOAP")));
    }
};

// Supplies main() and runs the private slots as tests. The include after it is needed because the
// class with Q_OBJECT is defined in a .cpp file, so its generated code has to be compiled together
// with it.
QTEST_MAIN(TestSessionNoteViewModel)
#include "test_session_note_view_model.moc"
