// Editing the session note against the stand-in (DevServer): the compact and
// desktop editors, dictation into them, photos, saves that fail or meet another
// copy's, and the questions before typed text is left.

#include "session_note_fixture.h"

using namespace session_note_fixture;

class TestSessionNoteEditing : public QObject, protected SessionNoteFixture
{
    Q_OBJECT

private slots:
    // The bundled faces before any widget caches a font (icons included).
    void initTestCase() { AppFonts::loadAll(); }
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void compactEditorReplacesTheScreen()
    {
        putNote(3);
        auto screen = open(false);
        settle(*screen);
        QWidget *root = screen->root.get();
        root->findChild<QWidget *>(QStringLiteral("note-edit-O"))->setFocus();
        screen->model->editSection(screen->model->sections()[1]);
        settle(*screen);
        QVERIFY(shown(root, QStringLiteral("note-section-editor-page")));
        QVERIFY(shown(root, QStringLiteral("note-section-editor")));
        QCOMPARE(root->findChild<TextLine *>(QStringLiteral("note-editor-title"))->text(), QStringLiteral("Objetivo"));
        runSync(screen->model->cancelarEdicion());
        settle(*screen);
        QVERIFY(!shown(root, QStringLiteral("note-section-editor-page")));
    }

    // While a dictation is recorded or processed, or photographed notes are
    // read, the compact section editor takes no typing; once done it does.
    void compactEditorIsLockedWhileDictating_data() { themeRows(); }
    void compactEditorIsLockedWhileDictating()
    {
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        putNote(3);
        const std::unique_ptr<DictationRig> rig = dictationRig();
        FakeRecorder *recorder = rig->recorder;
        auto screen = open(false, {}, rig->editing());
        settle(*screen);
        screen->model->editSection(screen->model->sections().first());
        settle(*screen);
        auto *editor = screen->root->findChild<NoteEditor *>(QStringLiteral("note-section-editor"));
        QVERIFY(editor && editor->isVisible());
        QTextEdit *text = editor->textEdit();
        text->setFocus();
        text->moveCursor(QTextCursor::End);
        auto typed = [&](const QString &keys) {
            const QString before = text->toPlainText();
            QTest::keyClicks(text, keys);
            return text->toPlainText() != before;
        };
        QVERIFY(typed(QStringLiteral(" uno")));

        // The capture tiles above the text, idle: each one can be used.
        QWidget *root = screen->root.get();
        auto *paper = visible<TapSurface>(root, QStringLiteral("nota-capture-papel"));
        auto *dictation = visible<TapSurface>(root, NotaGeneralEditing::busyDictado());
        auto *files = visible<TapSurface>(root, QStringLiteral("nota-capture-archivos"));
        QVERIFY(paper && dictation && files);
        const QString idle = QStringLiteral("Dicta tus notas. Habla con tus palabras y lo convertimos en texto, ya corregido.");
        QCOMPARE(dictation->accessibleName(), idle);
        QVERIFY(paper->hasAction() && dictation->hasAction() && files->hasAction());
        const QColor idleFill = tileFill(dictation);

        // Recording: the tile says how to stop, in the listening look, and
        // the two other ways to bring notes in wait.
        runSync(screen->model->editing().alternarDictado());
        QVERIFY(spinUntil([&] { return recorder->isOpen(); }));
        settle(*screen);
        QVERIFY(editor->textEdit()->isReadOnly());
        QVERIFY(!typed(QStringLiteral(" dos")));
        QCOMPARE(dictation->accessibleName(), QStringLiteral("Detener dictado. Escuchando… toca para terminar."));
        QVERIFY(dictation->hasAction());
        QVERIFY(!paper->hasAction() && paper->looksDisabled());
        QVERIFY(!files->hasAction() && files->looksDisabled());
        QCOMPARE(tileFill(dictation), AppPalette::current().danger);
        QVERIFY(idleFill != AppPalette::current().danger);
        save(*screen, QStringLiteral("compact-editor-dictating"), dark);
        runSync(screen->model->editing().cancelarDictadoSiActivo());
        settle(*screen);
        QVERIFY(typed(QStringLiteral(" tres")));
        QCOMPARE(dictation->accessibleName(), idle);
        QCOMPARE(tileFill(dictation), idleFill);
        QVERIFY(paper->hasAction() && files->hasAction());

        // The dictation being corrected, then photographed notes being read.
        for (const QString &busy : {NotaGeneralEditing::busyDictado(), NotaGeneralEditing::busyTranscribiendo()}) {
            screen->model->setNotaBusy(busy, true);
            QVERIFY(spinUntil([&] { return editor->isLocked(); }));
            QVERIFY(!typed(QStringLiteral(" cuatro")));
            const bool reading = busy == NotaGeneralEditing::busyTranscribiendo();
            QVERIFY(spinUntil([&] {
                return dictation->accessibleName().endsWith(reading ? QStringLiteral("ya corregido.")
                                                                    : QStringLiteral("Corrigiendo el dictado…"));
            }));
            QCOMPARE(paper->accessibleName().endsWith(QStringLiteral("Leyendo tus notas…")), reading);
            // Corrected dictation or notes being read: the tile that runs waits,
            // and while notes are read the others wait for them too.
            QVERIFY(!dictation->hasAction());
            QCOMPARE(paper->hasAction(), !reading);
            QCOMPARE(files->hasAction(), !reading);
            screen->model->setNotaBusy(busy, false);
            QVERIFY(spinUntil([&] { return !editor->isLocked(); }));
            QVERIFY(typed(QStringLiteral(" cinco")));
            QVERIFY(spinUntil([&] { return paper->hasAction() && dictation->hasAction() && files->hasAction(); }));
        }
    }

    // "Cancelar" in the compact section editor mid-dictation, the pencil
    // again and a second dictation through an outage of the back-end: the
    // text closed with the first editor is never shown again, and the second
    // dictation reaches the note whole once the connection is back.
    void compactEditorCancelledMidDictationDictatesAgainThroughAnOutage_data()
    {
        QTest::addColumn<bool>("cancelledAway");
        QTest::newRow("cancelled while listening") << false;
        QTest::newRow("cancelled while reconnecting") << true;
    }
    void compactEditorCancelledMidDictationDictatesAgainThroughAnOutage()
    {
        QFETCH(bool, cancelledAway);
        putNote(3);
        const std::unique_ptr<DictationRig> rig = dictationRig();
        DictadoHubService &hub = *rig->hub;
        DictadoService &dictado = *rig->service;
        FakeRecorder *recorder = rig->recorder;
        auto screen = open(false, {}, rig->editing());
        settle(*screen);
        QWidget *root = screen->root.get();
        const QString codigo = screen->model->sections().first().codigo;
        auto openEditor = [&]() -> NoteEditor * {
            QWidget *pencil = visible(root, QStringLiteral("note-edit-") + codigo);
            if (!pencil)
                return nullptr;
            QTest::mouseClick(pencil, Qt::LeftButton, {}, pencil->rect().center());
            settle(*screen);
            return visible<NoteEditor>(root, QStringLiteral("note-section-editor"));
        };
        auto dictationTile = [&] { return visible<TapSurface>(root, NotaGeneralEditing::busyDictado()); };
        auto listening = [&] { return dictationTile() && dictationTile()->accessibleName().startsWith(u"Detener dictado"); };

        NoteEditor *first = openEditor();
        QVERIFY(first);
        const QString before = first->textEdit()->toPlainText();
        const QTextDocument *firstText = first->textEdit()->document();
        const QPointer<QTextDocument> firstTextAlive(first->textEdit()->document());
        clickOn(dictationTile());
        QVERIFY(spinUntil([&] { return recorder->isOpen() && listening(); }));
        recorder->deliver(pcm(devdictado::bytesPerSecond * 2, 1));
        QVERIFY(spinUntil([&] { return editorText(root).size() > before.size(); }));
        if (cancelledAway) {
            _server->goAway();
            QVERIFY(spinUntil([&] { return dictado.sinConexion() && hub.isReconnecting(); }));
        }
        clickOn(visible(root, QStringLiteral("note-editor-cancel")));
        QVERIFY(spinUntil([&] { return !shown(root, QStringLiteral("note-section-editor-page")); }));
        settle(*screen);
        QVERIFY(!recorder->isOpen());
        // The cancelled dictation's connection is gone, not reconnecting on its own.
        QVERIFY(!hub.hubConnection());
        if (cancelledAway)
            _server->comeBack();
        // No text field of the screen still shows the text that went with the
        // cancelled editor.
        for (QTextEdit *field : root->findChildren<QTextEdit *>())
            QVERIFY2(firstTextAlive || field->document() != firstText, qPrintable(field->objectName()));

        NoteEditor *second = openEditor();
        QVERIFY(second && second->isVisible());
        QCOMPARE(second->textEdit()->toPlainText(), before);
        QByteArray said = pcm(devdictado::bytesPerSecond, 2);
        clickOn(dictationTile());
        QVERIFY(spinUntil([&] { return recorder->isOpen() && listening(); }));
        recorder->deliver(said);
        QVERIFY(spinUntil([&] { return editorText(root).size() > before.size(); }));

        // The back-end goes away for a while; the dictation goes on listening.
        _server->goAway();
        QVERIFY(spinUntil([&] { return dictado.sinConexion(); }));
        QVERIFY(spinUntil([&] { return dictationTile()->accessibleName().contains(u"Sin conexión"); }));
        // The therapist talks on while time passes, a second at a time, until
        // `done`; each second leaves room for a reconnection under way.
        auto talkUntil = [&](const std::function<bool()> &done) {
            for (int second = 0; second < 90 && !done(); ++second) {
                _clock->advance(1000);
                const QByteArray more = pcm(devdictado::bytesPerSecond / 10, char(3 + second));
                recorder->deliver(more);
                said += more;
                spinUntil(done, 200);
            }
            return done();
        };
        // Every reconnection but the last fails while it is away.
        int failed = 0;
        QVERIFY(hub.hubConnection());
        connect(hub.hubConnection(), &platform::HubConnection::reconnectAttemptFailed, this, [&] { ++failed; });
        const int attempts = int(DictadoHubService::reconnectDelaysMs().size());
        QVERIFY(talkUntil([&] { return failed == attempts - 1; }));
        QVERIFY(dictado.sinConexion());
        _server->comeBack();
        QVERIFY(talkUntil([&] { return !dictado.sinConexion(); }));
        QVERIFY(spinUntil([&] { return !dictationTile()->accessibleName().contains(u"Sin conexión"); }));
        clickOn(dictationTile());
        const QString final = devdictado::textoFinal(said.size());
        QVERIFY(spinUntil([&] { return editorText(root).contains(final); }));
        QVERIFY(spinUntil([&] { return !listening() && !screen->model->editing().procesandoDictado(); }));
        QVERIFY(editorText(root).startsWith(before.trimmed()));
        settle(*screen);
    }

    // The window widened while dictating in the compact section editor: the
    // desktop editor that takes its place has no dictation to show, so the
    // microphone stops there and what was heard goes into the section, still
    // open for editing, as "Detener dictado" would leave it.
    void widenedWindowEndsTheCompactEditorsDictation_data() { themeRows(); }
    void widenedWindowEndsTheCompactEditorsDictation()
    {
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        putNote(3);
        const std::unique_ptr<DictationRig> rig = dictationRig();
        FakeRecorder *recorder = rig->recorder;
        auto screen = open(false, {}, rig->editing());
        settle(*screen);
        QWidget *root = screen->root.get();
        const QString codigo = screen->model->sections().first().codigo;
        QWidget *pencil = visible(root, QStringLiteral("note-edit-") + codigo);
        QVERIFY(pencil);
        QTest::mouseClick(pencil, Qt::LeftButton, {}, pencil->rect().center());
        settle(*screen);
        QVERIFY(shown(root, QStringLiteral("note-section-editor-page")));
        const QString before = editorText(root);
        auto *tile = visible<TapSurface>(root, NotaGeneralEditing::busyDictado());
        QVERIFY(tile);
        clickOn(tile);
        QVERIFY(spinUntil([&] { return recorder->isOpen() && screen->model->editing().dictando(); }));
        const QByteArray said = pcm(devdictado::bytesPerSecond * 2, 1);
        recorder->deliver(said);
        QVERIFY(spinUntil([&] { return editorText(root).size() > before.size(); }));

        screen->root->setHasSidebar(true);
        screen->root->resize(1280, 800);
        QVERIFY(spinUntil([&] { return screen->view->layoutHost()->showsDesktop(); }));
        QVERIFY(spinUntil([&] { return !recorder->isOpen(); }));
        QVERIFY(spinUntil([&] {
            return !screen->model->editing().dictando() && !screen->model->editing().procesandoDictado();
        }));
        settle(*screen);
        // The same section stays open in place, holding what was dictated.
        QCOMPARE(screen->model->seccionEditando(), std::optional<QString>(codigo));
        auto *editor = visible<NoteEditor>(root, QStringLiteral("note-section-editor"));
        QVERIFY(editor && screen->view->desktop()->isAncestorOf(editor));
        QVERIFY(!editor->textEdit()->isReadOnly());
        const QString final = devdictado::textoFinal(said.size());
        QVERIFY2(editorText(root).contains(final), qPrintable(editorText(root)));
        QVERIFY(editorText(root).startsWith(before.trimmed()));
        save(*screen, QStringLiteral("widened-after-dictation"), dark);

        // Saved from the desktop editor, the dictated text is the section's.
        clickOn(visible(root, QStringLiteral("note-editor-save")));
        QVERIFY(spinUntil([&] { return !screen->model->seccionEditando(); }));
        QVERIFY(spinUntil([&] {
            const std::optional<Json> &nota = _server->sessions().find(kSesion)->nota;
            return nota && QString::fromStdString(nota->dump()).contains(final);
        }));
    }

    // A snackbar while the compact section editor is open rests above its
    // "Cancelar" and "Guardar", so a tap on them reaches them; back on the
    // note page it rests above that page's bottom bar too.
    void compactEditorsButtonsStayReachableUnderASnackbar_data() { themeRows(); }
    void compactEditorsButtonsStayReachableUnderASnackbar()
    {
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        putNote(3);
        auto screen = open(false);
        settle(*screen);
        QWidget *root = screen->root.get();
        auto *host = new core::OverlayHost(root);
        auto *snackbars = new core::SnackbarService(*_clock);
        snackbars->attach(host);
        core::locator().replace<core::SnackbarService>(snackbars);
        screen->model->editSection(screen->model->sections().first());
        settle(*screen);
        QVERIFY(shown(root, QStringLiteral("note-section-editor-page")));

        const QString message = QStringLiteral("Se cortó la conexión. Seguí dictando: lo enviamos cuando vuelva.");
        screen->model->notaSnackbar(message);
        QCOMPARE(snackbars->currentMessage(), message);
        auto *bar = host->findChild<QWidget *>(QStringLiteral("snackbar"));
        QVERIFY(bar && bar->isVisible());
        auto areaOf = [&](QWidget *widget) { return QRect(widget->mapTo(root, QPoint()), widget->size()); };
        auto reachable = [&](QWidget *widget) {
            QWidget *hit = root->childAt(widget->mapTo(root, widget->rect().center()));
            return hit == widget || widget->isAncestorOf(hit);
        };
        for (const QString &name : {QStringLiteral("note-editor-cancel"), QStringLiteral("note-editor-save")}) {
            QWidget *button = visible(root, name);
            QVERIFY2(button, qPrintable(name));
            QVERIFY2(!areaOf(bar).intersects(areaOf(button)), qPrintable(name));
            QVERIFY2(reachable(button), qPrintable(name));
        }
        save(*screen, QStringLiteral("compact-editor-snackbar"), dark);

        clickOn(visible(root, QStringLiteral("note-editor-cancel")));
        QVERIFY(spinUntil([&] { return !shown(root, QStringLiteral("note-section-editor-page")); }));
        settle(*screen);
        QWidget *pageBar = visible(root, QStringLiteral("note-bottom-bar"));
        QVERIFY(pageBar);
        screen->model->notaSnackbar(message);
        // The first snackbar's widget is gone before the new one is looked up.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        bar = host->findChild<QWidget *>(QStringLiteral("snackbar"));
        QVERIFY(bar && bar->isVisible());
        QVERIFY(!areaOf(bar).intersects(areaOf(pageBar)));
        QVERIFY(reachable(visible(root, QStringLiteral("note-approve"))));
    }

    // A photo of the note that did not load offers "Reintentar" in the
    // section editor of both layouts; choosing it brings the photo.
    void editorRetriesAFailedPhoto_data() { layoutAndThemeRows(); }
    void editorRetriesAFailedPhoto()
    {
        QFETCH(bool, desktop);
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        putNote(3);
        // The demo draft's first section holds a photo whose address no
        // longer answers: it shows as failed.
        _server->faults().status(QByteArrayLiteral("/dev/imagenes/img-demo-1/*"), 404, 1000);
        auto screen = open(desktop);
        settle(*screen);
        screen->model->editSection(screen->model->sections().first());
        settle(*screen);
        auto *editor = visible<NoteEditor>(screen->root.get(), QStringLiteral("note-section-editor"));
        QVERIFY(editor);
        QTextEdit *text = editor->textEdit();
        NoteImageState *state = nullptr;
        QVERIFY(spinUntil([&] {
            for (NoteImageState *s : editor->images()->states())
                if (s->imagenId() == QStringLiteral("img-demo-1"))
                    state = s;
            return state != nullptr;
        }));
        QVERIFY(state->failed());
        QVERIFY(state->canRetry());
        // Where the photo's box is in the text, and "Reintentar" in it.
        int at = -1;
        for (QTextBlock block = text->document()->begin(); block.isValid() && at < 0; block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().isImageFormat())
                    at = it.fragment().position();
        QVERIFY(at >= 0);
        QTextCursor cursor(text->document());
        cursor.setPosition(at);
        text->ensureCursorVisible();
        settle(*screen);
        const QRect caret = text->cursorRect(cursor);
        const QSizeF box = state->sizeFor(std::max(1.0, text->document()->textWidth() - 4));
        const QRectF retry = state->retryRect(QRectF(QPointF(caret.left(), caret.bottom() - box.height() + 1), box));
        QVERIFY(!retry.isEmpty());
        save(*screen, QStringLiteral("editor-failed-photo-") + (desktop ? QStringLiteral("desktop") : QStringLiteral("compact")), dark);
        const QByteArray address = (QStringLiteral("/api/app/nota-clinica/") + kSesion
                                    + QStringLiteral("/imagen-url/img-demo-1")).toUtf8();
        const qsizetype asked = _server->requestsTo(address).size();
        _server->faults().clear();
        clickOn(text->viewport(), retry.center().toPoint());
        QVERIFY(spinUntil([&] { return _server->requestsTo(address).size() == asked + 1; }));
        // The fresh address reaches the editor, which draws the photo.
        QVERIFY(spinUntil([&] {
            for (NoteImageState *s : editor->images()->states())
                if (s->imagenId() == QStringLiteral("img-demo-1") && s->showsImage())
                    return true;
            return false;
        }));
    }

    // A photo of the note stays a photo when the note is applied again
    // (a conflict settled either way, a regeneration announced by the hub):
    // never shown as failed with nothing asked. Saved over, the server's
    // answer names the photo without an address, so one is asked for; a
    // reload reads the note with fresh addresses; the hub's note names none,
    // and the photo keeps the address it was shown with.
    void aPhotoOutlivesANoteAppliedWithoutItsAddress_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<QString>("how");
        for (const bool desktop : {false, true})
            for (const char *how : {"conflict, saved over", "conflict, reloaded", "regeneration"})
                QTest::addRow("%s %s", desktop ? "desktop" : "compact", how) << desktop << QString::fromLatin1(how);
    }

    void aPhotoOutlivesANoteAppliedWithoutItsAddress()
    {
        QFETCH(bool, desktop);
        QFETCH(QString, how);
        putNote(3);
        core::DialogService dialogs;
        auto screen = open(desktop, {}, {}, &dialogs);
        auto *host = new core::OverlayHost(screen->root.get());
        dialogs.attach(host);
        settle(*screen);
        QWidget *root = screen->root.get();
        QVERIFY(spinUntil([&] { return photoShows(root, QStringLiteral("img-demo-1")); }));
        const QByteArray address = (QStringLiteral("/api/app/nota-clinica/") + kSesion
                                    + QStringLiteral("/imagen-url/img-demo-1")).toUtf8();
        const qsizetype asked = _server->requestsTo(address).size();
        const QList<NoteImageState *> before = shownPhotos(root, QStringLiteral("img-demo-1"));
        QCOMPARE(before.size(), 1);
        const std::optional<QString> shownWith = before.first()->currentUrl();
        QVERIFY(shownWith);
        testing_support::PersonWalk walk(root);
        if (how.startsWith(u"conflict")) {
            // Another copy of the program saves another section first.
            SessionNoteViewModel::Services s;
            s.sesiones = _sesiones.get();
            s.hub = _hub;
            s.scheduler = _clock.get();
            s.clock = _clock.get();
            s.navigation = _navigation;
            auto otra = std::make_unique<SessionNoteViewModel>(kSesion, s);
            otra->watchTranscription();
            QVERIFY(spinUntil([&] { return otra->notaCargada(); }));
            screen->model->editSection(screen->model->sections()[1]);
            NoteTextController *mine = screen->model->editor(QStringLiteral("O"));
            mine->replaceText(0, mine->length(), QStringLiteral("Objetivo escrito en esta copia."));
            otra->editSection(otra->sections()[2]);
            NoteTextController *theirs = otra->editor(QStringLiteral("A"));
            theirs->replaceText(0, theirs->length(), QStringLiteral("Análisis escrito en la otra copia."));
            QVERIFY(runSync(otra->guardarSeccion()));
            core::spawn([](SessionNoteViewModel *m) -> core::Task<> { co_await m->guardarSeccion(); }(screen->model),
                        "test.guardar");
            const QString button = how.endsWith(u"saved over") ? QStringLiteral("dialog-main")
                                                               : QStringLiteral("dialog-secondary");
            QVERIFY2(walk.waitFor(button), qPrintable(walk.why()));
            QVERIFY2(walk.click(button), qPrintable(walk.why()));
            QVERIFY(spinUntil([&] { return !screen->model->preguntandoConflicto() && !screen->model->guardandoSeccion(); }));
            QVERIFY(spinUntil([&] { return bodyOf(*screen->model, QStringLiteral("A")).contains(u"otra copia"); }));
            if (how.endsWith(u"reloaded")) {
                // The section stays open with this copy's text, to be applied
                // again; left without saving, the note shows.
                QVERIFY(editorText(root).contains(u"esta copia"));
                runSync(screen->model->cancelarEdicion());
            }
        } else {
            runSync(screen->model->regenerar({}));
            QVERIFY(spinUntil([&] { return _hub->ownersOf(kSesion).contains(QStringLiteral("screen")); }));
            // The hub announces the finished note as the server keeps it:
            // its photos without addresses.
            Json nota = *_server->sessions().find(kSesion)->nota;
            nota["estado"] = 3;
            _server->sessions().find(kSesion)->nota = nota;
            devnotes::notesHub(*_server).sendToGroup(devnotes::sessionGroup(kSesion), QStringLiteral("NotaLista"),
                                                    Json::array({kSesion.toStdString(), nota}));
            QVERIFY(spinUntil([&] { return screen->model->nota() && screen->model->nota()->estado() == 3; }));
        }
        settle(*screen);
        if (how.endsWith(u"saved over"))
            QVERIFY(spinUntil([&] { return _server->requestsTo(address).size() > asked; }));
        QVERIFY(spinUntil([&] { return photoShows(root, QStringLiteral("img-demo-1")); }));
        const QList<NoteImageState *> shown = shownPhotos(root, QStringLiteral("img-demo-1"));
        QVERIFY(!shown.isEmpty());
        for (NoteImageState *state : shown) {
            QVERIFY(!state->failed());
            QVERIFY(state->currentUrl());
            if (how.endsWith(u"reloaded"))
                QCOMPARE(*state->currentUrl(), screen->model->imagenUrls().value(QStringLiteral("img-demo-1")));
            else if (how == u"regeneration")
                QVERIFY(state->currentUrl() == shownWith || _server->requestsTo(address).size() > asked);
        }
    }

    // A section opened and left as it was closes on Esc without asking,
    // also the one whose stored text the editor writes in its own form (a
    // photo with a caption); typing into it asks.
    void escOnAnUntouchedSectionAsksNothing_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<int>("index");
        for (const bool desktop : {false, true})
            for (int index = 0; index < 4; ++index)
                QTest::addRow("%s section %d", desktop ? "desktop" : "compact", index) << desktop << index;
    }

    void escOnAnUntouchedSectionAsksNothing()
    {
        QFETCH(bool, desktop);
        QFETCH(int, index);
        putNote(3);
        core::DialogService dialogs;
        auto screen = open(desktop, {}, {}, &dialogs);
        auto *host = new core::OverlayHost(screen->root.get());
        dialogs.attach(host);
        settle(*screen);
        testing_support::PersonWalk walk(screen->root.get());
        screen->model->editSection(screen->model->sections()[index]);
        QVERIFY2(walk.waitFor(QStringLiteral("note-section-editor")), qPrintable(walk.why()));
        settle(*screen);
        QVERIFY2(walk.click(QStringLiteral("note-section-editor")), qPrintable(walk.why()));
        QVERIFY(!screen->model->edicionConCambios());
        QVERIFY(walk.key(Qt::Key_Escape));
        QVERIFY(walk.waitFor([&] { return !screen->model->seccionEditando(); }, QStringLiteral("the editor closed")));
        QCOMPARE(host->openCount(), 0);
    }

    // The compact section editor has the note toolbar over the section's own text.
    void compactEditorHasTheNoteToolbar()
    {
        putNote(3);
        auto screen = open(false);
        settle(*screen);
        const ui::NoteSection first = screen->model->sections().first();
        screen->model->editSection(first);
        settle(*screen);
        auto *toolbar = screen->root->findChild<NoteToolbar *>(QStringLiteral("note-toolbar"));
        QVERIFY(toolbar);
        QVERIFY(toolbar->isVisible());
        QCOMPARE(toolbar->params().controller, screen->model->editor(first.codigo));
        QVERIFY(toolbar->params().onImagen);
        QVERIFY(shown(screen->root.get(), QStringLiteral("note-hide-keyboard")));
        runSync(screen->model->cancelarEdicion());
        settle(*screen);
        QVERIFY(!toolbar->isVisible());
    }

    // A click on a card's text opens its editor in place, with the toolbar
    // and without the capture bar; while it is open no other card opens.
    void desktopEditorOpensInPlaceFromTheCard()
    {
        putNote(3);
        auto screen = open(true);
        settle(*screen);
        QWidget *root = screen->root.get();
        testing_support::PersonWalk walk(root);
        QVERIFY2(walk.waitFor(QStringLiteral("note-section-O")), qPrintable(walk.why()));
        auto *card = walk.find<AppCard>(QStringLiteral("note-section-O"));
        QCOMPARE(card->findChild<TextLine *>(QStringLiteral("note-section-caption"))->text(), QStringLiteral("O · Objetivo"));
        // A click on the card's text.
        QVERIFY2(walk.click(QStringLiteral("note-section-O")), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor(QStringLiteral("note-section-editing-O")), qPrintable(walk.why()));
        QCOMPARE(screen->model->seccionEditando(), std::optional<QString>(QStringLiteral("O")));
        auto *toolbar = walk.find<NoteToolbar>(QStringLiteral("note-toolbar"));
        QVERIFY(toolbar);
        QCOMPARE(toolbar->params().controller, screen->model->editor(QStringLiteral("O")));
        QVERIFY(!toolbar->params().onImagen);
        QVERIFY(!root->findChild<NotaCaptureBar *>());
        QCOMPARE(walk.find<AppButton>(QStringLiteral("note-editor-save"))->params().label, QStringLiteral("Guardar"));
        QVERIFY(!walk.find(QStringLiteral("note-editor-position")));
        // Italic from the toolbar on the typed words.
        QVERIFY2(walk.click(QStringLiteral("note-section-editor")), qPrintable(walk.why()));
        QVERIFY(walk.key(Qt::Key_End, Qt::ControlModifier));
        QVERIFY2(walk.click(QStringLiteral("note-italic")), qPrintable(walk.why()));
        QVERIFY(walk.type(QStringLiteral(" Mirada esquiva.")));
        // Other cards neither show their edit button nor open on a click.
        QVERIFY(!walk.find(QStringLiteral("note-edit-S")));
        QVERIFY2(walk.click(QStringLiteral("note-section-S")), qPrintable(walk.why()));
        settle(*screen);
        QCOMPARE(screen->model->seccionEditando(), std::optional<QString>(QStringLiteral("O")));
        QVERIFY_GEOMETRY(root);
        QVERIFY2(walk.click(QStringLiteral("note-editor-save")), qPrintable(walk.why()));
        QVERIFY(walk.waitFor([&] { return !screen->model->seccionEditando(); }, QStringLiteral("the editor closed")));
        QVERIFY2(screen->model->sections()[1].cuerpo.contains(QRegularExpression(QStringLiteral("[*_]\\s*Mirada esquiva\\.\\s*[*_]"))),
                 qPrintable(screen->model->sections()[1].cuerpo));
        QVERIFY2(walk.waitFor(QStringLiteral("note-edit-S")), qPrintable(walk.why()));
    }

    // A walk through "Editar todo": each section in place with "Sección i de
    // n", bold from the toolbar, typed text, "Guardar y seguir" until the
    // last, which reads "Guardar"; every section reaches the server.
    void desktopEditAllWalksThroughEverySection()
    {
        putNote(3);
        auto screen = open(true);
        settle(*screen);
        testing_support::PersonWalk walk(screen->root.get());
        QVERIFY2(walk.waitFor(QStringLiteral("note-section-S")), qPrintable(walk.why()));
        auto *desktop = screen->root->findChild<SessionNoteDesktop *>();
        QVERIFY(desktop->acciones().contains(SessionNoteDesktop::Accion::editarTodo));
        screen->model->editAll();
        const QList<ui::NoteSection> sections = screen->model->sections();
        QVERIFY(sections.size() >= 3);
        for (int i = 0; i < sections.size(); ++i) {
            QVERIFY2(walk.waitFor(QStringLiteral("note-section-editing-") + sections[i].codigo), qPrintable(walk.why()));
            QVERIFY2(walk.shows(QStringLiteral("Sección %1 de %2").arg(i + 1).arg(sections.size())), qPrintable(walk.describe()));
            const bool last = i + 1 == sections.size();
            QCOMPARE(walk.find<AppButton>(QStringLiteral("note-editor-save"))->params().label,
                     last ? QStringLiteral("Guardar") : QStringLiteral("Guardar y seguir"));
            QVERIFY2(walk.click(QStringLiteral("note-section-editor")), qPrintable(walk.why()));
            QVERIFY(walk.key(Qt::Key_End, Qt::ControlModifier));
            if (i == 0)
                QVERIFY2(walk.click(QStringLiteral("note-bold")), qPrintable(walk.why()));
            QVERIFY(walk.type(QStringLiteral(" Revisado %1.").arg(i + 1)));
            QVERIFY2(walk.click(QStringLiteral("note-editor-save")), qPrintable(walk.why()));
            QVERIFY(walk.waitFor([&] { return !screen->model->guardandoSeccion(); }));
        }
        QVERIFY(walk.waitFor([&] { return !screen->model->seccionEditando(); }, QStringLiteral("the editor closed")));
        const Json stored = (*_server->sessions().find(kSesion)->nota)["contenido"]["secciones"];
        for (int i = 0; i < sections.size(); ++i)
            QVERIFY2(QString::fromStdString(stored[i]["cuerpo"].get<std::string>()).contains(QStringLiteral("Revisado %1.").arg(i + 1)),
                     qPrintable(sections[i].codigo));
        QVERIFY(QString::fromStdString(stored[0]["cuerpo"].get<std::string>()).contains(QStringLiteral("**")));
    }

    // Esc with typed text asks first; "Seguir editando" keeps the text, "Descartar" drops it.
    void escWithUnsavedTextAsksFirst_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<bool>("todo");
        QTest::newRow("compact section") << false << false;
        QTest::newRow("desktop section") << true << false;
        QTest::newRow("desktop edit all") << true << true;
    }

    void escWithUnsavedTextAsksFirst()
    {
        QFETCH(bool, desktop);
        QFETCH(bool, todo);
        putNote(3);
        core::DialogService dialogs;
        auto screen = open(desktop, {}, {}, &dialogs);
        auto *host = new core::OverlayHost(screen->root.get());
        dialogs.attach(host);
        settle(*screen);
        testing_support::PersonWalk walk(screen->root.get());
        if (todo)
            screen->model->editAll();
        else
            screen->model->editSection(screen->model->sections()[1]);
        QVERIFY2(walk.waitFor(QStringLiteral("note-section-editor")), qPrintable(walk.why()));
        // The editor page is laid out before it is clicked.
        settle(*screen);
        QVERIFY2(walk.click(QStringLiteral("note-section-editor")), qPrintable(walk.why()));
        QVERIFY(walk.key(Qt::Key_End, Qt::ControlModifier));
        QVERIFY(walk.type(QStringLiteral(" Sin guardar")));
        QWidget *root = screen->root.get();
        const QString typed = editorText(root);
        QVERIFY2(typed.contains(QStringLiteral("Sin guardar")), qPrintable(walk.focusName() + QStringLiteral(" | ") + typed + QStringLiteral(" | ") + walk.describe()));
        QVERIFY(walk.key(Qt::Key_Escape));
        QVERIFY2(walk.waitFor(QStringLiteral("dialog-secondary")), qPrintable(walk.why()));
        QVERIFY2(walk.shows(QStringLiteral("¿Descartar los cambios?")), qPrintable(walk.describe()));
        QVERIFY2(walk.click(QStringLiteral("dialog-secondary")), qPrintable(walk.why()));
        QVERIFY2(walk.waitGone(QStringLiteral("dialog-secondary")), qPrintable(walk.why()));
        settle(*screen);
        QVERIFY(screen->model->seccionEditando());
        QCOMPARE(editorText(root), typed);
        QCOMPARE(_navigation->currentRoute(), QStringLiteral("/today-view"));
        // Asked again, "Descartar": the editor closes and the text is as before.
        QVERIFY2(walk.click(QStringLiteral("note-section-editor")), qPrintable(walk.why()));
        QVERIFY(walk.key(Qt::Key_Escape));
        QVERIFY2(walk.waitFor(QStringLiteral("dialog-main")), qPrintable(walk.why()));
        QVERIFY2(walk.click(QStringLiteral("dialog-main")), qPrintable(walk.why()));
        QVERIFY(walk.waitFor([&] { return !screen->model->seccionEditando(); }, QStringLiteral("the editor closed")));
        QVERIFY(!screen->model->sections()[todo ? 0 : 1].cuerpo.contains(QStringLiteral("Sin guardar")));
        QCOMPARE(_navigation->currentRoute(), QStringLiteral("/today-view"));
    }

    // Leaving the route by other means (a sidebar entry) with typed text in
    // an open section asks first; "Seguir editando" stays, "Descartar" leaves.
    void leavingWithTypedTextAsksFirst()
    {
        putNote(3);
        core::DialogService dialogs;
        CurrentRouteService routes;
        auto screen = open(true, {}, {}, &dialogs, &routes);
        auto *host = new core::OverlayHost(screen->root.get());
        dialogs.attach(host);
        settle(*screen);
        testing_support::PersonWalk walk(screen->root.get());
        screen->model->editSection(screen->model->sections()[1]);
        QVERIFY2(walk.waitFor(QStringLiteral("note-section-editor")), qPrintable(walk.why()));
        settle(*screen);
        QVERIFY2(walk.click(QStringLiteral("note-section-editor")), qPrintable(walk.why()));
        QVERIFY(walk.type(QStringLiteral(" Sin guardar")));
        for (const bool descartar : {false, true}) {
            auto answer = std::make_shared<std::optional<bool>>();
            core::spawn([](CurrentRouteService *r, std::shared_ptr<std::optional<bool>> out) -> core::Task<> {
                *out = co_await r->confirmLeave();
            }(&routes, answer), "test.confirmLeave");
            const QString button = descartar ? QStringLiteral("dialog-main") : QStringLiteral("dialog-secondary");
            QVERIFY2(walk.waitFor(button), qPrintable(walk.why()));
            QVERIFY2(walk.click(button), qPrintable(walk.why()));
            QVERIFY(walk.waitFor([&] { return answer->has_value(); }, QStringLiteral("the answer")));
            QCOMPARE(**answer, descartar);
            QCOMPARE(screen->model->seccionEditando().has_value(), !descartar);
        }
        // Nothing typed: leaving asks nothing.
        auto answer = std::make_shared<std::optional<bool>>();
        core::spawn([](CurrentRouteService *r, std::shared_ptr<std::optional<bool>> out) -> core::Task<> {
            *out = co_await r->confirmLeave();
        }(&routes, answer), "test.confirmLeave");
        QVERIFY(walk.waitFor([&] { return answer->has_value(); }, QStringLiteral("the answer")));
        QVERIFY(**answer);
        QCOMPARE(host->openCount(), 0);
    }

    // A section save the server does not take (an error answer, a dropped
    // connection) keeps the editor open with the text and says under it what
    // happened and what to do; each way of leaving then asks first, and
    // "Seguir editando" keeps the page, the editor and the text.
    void failedSaveSaysSoAndLeavingAsks_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("leaving");
        QTest::newRow("compact 500, back") << false << "500" << "back";
        QTest::newRow("compact drop, sidebar") << false << "drop" << "sidebar";
        QTest::newRow("compact 500, Esc") << false << "500" << "esc";
        QTest::newRow("compact drop, closing the window") << false << "drop" << "close";
        QTest::newRow("desktop 500, sidebar") << true << "500" << "sidebar";
        QTest::newRow("desktop drop, back") << true << "drop" << "back";
        QTest::newRow("desktop drop, Esc") << true << "drop" << "esc";
        QTest::newRow("desktop 500, closing the window") << true << "500" << "close";
    }

    void failedSaveSaysSoAndLeavingAsks()
    {
        QFETCH(bool, desktop);
        QFETCH(QString, fault);
        QFETCH(QString, leaving);
        putNote(3);
        core::DialogService dialogs;
        CurrentRouteService routes;
        routes.observe(*_navigation);
        auto screen = open(desktop, {}, {}, &dialogs, &routes);
        auto *host = new core::OverlayHost(screen->root.get());
        dialogs.attach(host);
        // Closing the window asks the route guards, as the main window does.
        core::AppLifecycle lifecycle;
        lifecycle.watch(screen->root.get());
        const auto removeCloseGuard = lifecycle.addCloseRequestHandler([&routes]() { return routes.confirmLeave(); });
        settle(*screen);
        testing_support::PersonWalk walk(screen->root.get());
        screen->model->editSection(screen->model->sections()[1]);
        QVERIFY2(walk.waitFor(QStringLiteral("note-section-editor")), qPrintable(walk.why()));
        settle(*screen);
        QVERIFY2(walk.click(QStringLiteral("note-section-editor")), qPrintable(walk.why()));
        QVERIFY(walk.key(Qt::Key_End, Qt::ControlModifier));
        QVERIFY(walk.type(QStringLiteral(" Escrito sin red")));
        QWidget *root = screen->root.get();
        const QString typed = editorText(root);
        QVERIFY(typed.contains(QStringLiteral("Escrito sin red")));

        const QByteArray path = "/api/app/nota-clinica/" + kSesion.toUtf8();
        const int putsBefore = int(_server->requests().size());
        if (fault == u"drop")
            _server->faults().drop(path, 5);
        else
            _server->faults().status(path, 500, 5);
        QVERIFY2(walk.click(QStringLiteral("note-editor-save")), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor(QStringLiteral("note-save-failure-text")), qPrintable(walk.why()));
        QVERIFY(int(_server->requests().size()) > putsBefore);
        // On screen by the next frame, wherever the editor stood on the page.
        QVERIFY2(spinUntil([&] {
                     return walk.shows(QStringLiteral("No se pudo guardar la sección. Lo que escribiste sigue acá; intentá "
                                                      "guardar de nuevo."));
                 }),
                 qPrintable(walk.describe()));
        // The reason comes from the application's error text, whatever its wording.
        auto *detail = visible<TextLine>(root, QStringLiteral("note-save-failure-detail"));
        QVERIFY(detail && !detail->text().isEmpty());
        QCOMPARE(detail->text(), screen->model->falloGuardado()->detalle);
        QVERIFY(screen->model->seccionEditando());
        QCOMPARE(editorText(root), typed);
        save(*screen, QStringLiteral("save-failed-") + (desktop ? QStringLiteral("desktop") : QStringLiteral("compact")),
             false);

        auto answer = std::make_shared<std::optional<bool>>();
        if (leaving == u"sidebar") {
            core::spawn([](CurrentRouteService *r, std::shared_ptr<std::optional<bool>> out) -> core::Task<> {
                *out = co_await r->confirmLeave();
            }(&routes, answer), "test.confirmLeave");
        } else if (leaving == u"back") {
            core::spawn(screen->model->goBack(), "test.goBack");
        } else if (leaving == u"esc") {
            QVERIFY2(walk.click(QStringLiteral("note-section-editor")), qPrintable(walk.why()));
            QVERIFY(walk.key(Qt::Key_Escape));
        } else {
            root->close();
        }
        QVERIFY2(walk.waitFor(QStringLiteral("dialog-secondary")), qPrintable(walk.why()));
        QVERIFY2(walk.shows(QStringLiteral("¿Descartar los cambios?")), qPrintable(walk.describe()));
        QVERIFY2(walk.click(QStringLiteral("dialog-secondary")), qPrintable(walk.why()));
        QVERIFY2(walk.waitGone(QStringLiteral("dialog-secondary")), qPrintable(walk.why()));
        settle(*screen);
        if (leaving == u"sidebar")
            QVERIFY(answer->has_value() && !**answer);
        QVERIFY(root->isVisible());
        QVERIFY(screen->model->seccionEditando());
        QCOMPARE(editorText(root), typed);
        QVERIFY(shown(root, QStringLiteral("note-save-failure-text")));
        QCOMPARE(_navigation->currentRoute(), QStringLiteral("/today-view"));

        // Back on line, the same save goes through and the message goes.
        _server->faults().clear();
        QVERIFY2(walk.click(QStringLiteral("note-editor-save")), qPrintable(walk.why()));
        QVERIFY(walk.waitFor([&] { return !screen->model->seccionEditando(); }, QStringLiteral("the editor closed")));
        QVERIFY(!screen->model->falloGuardado());
        QVERIFY(screen->model->sections()[1].cuerpo.contains(QStringLiteral("Escrito sin red")));
        removeCloseGuard();
    }

    // F5 reloads the note in both layouts; on the desktop Ctrl+S saves the
    // open section from inside its text.
    void f5ReloadsAndCtrlSSaves_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::newRow("compact") << false;
        QTest::newRow("desktop") << true;
    }

    void f5ReloadsAndCtrlSSaves()
    {
        QFETCH(bool, desktop);
        putNote(3);
        auto screen = open(desktop);
        settle(*screen);
        QWidget *root = screen->root.get();
        testing_support::PersonWalk walk(root);
        const QByteArray path = "/api/app/nota-clinica/" + kSesion.toUtf8();
        auto gets = [&] {
            int n = 0;
            for (const DevRequest &r : _server->requests())
                n += r.method == "GET" && r.path == path ? 1 : 0;
            return n;
        };
        // Written elsewhere meanwhile: F5 brings it.
        (*_server->sessions().find(kSesion)->nota)["contenido"]["secciones"][0]["cuerpo"] = "Cambiado en otra copia.";
        const int before = gets();
        QVERIFY(walk.key(Qt::Key_F5));
        QVERIFY(spinUntil([&] { return gets() == before + 1; }));
        QVERIFY(spinUntil([&] { return screen->model->sections().first().cuerpo == u"Cambiado en otra copia."; }));

        screen->model->editSection(screen->model->sections()[1]);
        QVERIFY2(walk.waitFor(QStringLiteral("note-section-editor")), qPrintable(walk.why()));
        settle(*screen);
        QVERIFY2(walk.click(QStringLiteral("note-section-editor")), qPrintable(walk.why()));
        QVERIFY(walk.key(Qt::Key_End, Qt::ControlModifier));
        QVERIFY(walk.type(QStringLiteral(" Guardado con el teclado.")));
        // F5 from inside the section being written reloads the note; the
        // open editor keeps what was typed.
        if (desktop) {
            const int editing = gets();
            QVERIFY(walk.key(Qt::Key_F5));
            QVERIFY(spinUntil([&] { return gets() == editing + 1; }));
            settle(*screen);
            QVERIFY(screen->model->seccionEditando());
        }
        QVERIFY(walk.key(Qt::Key_S, Qt::ControlModifier));
        QVERIFY(walk.waitFor([&] { return !screen->model->seccionEditando(); }, QStringLiteral("the editor closed")));
        QVERIFY(screen->model->sections()[1].cuerpo.contains(QStringLiteral("Guardado con el teclado.")));
        QVERIFY(QString::fromStdString(
                    (*_server->sessions().find(kSesion)->nota)["contenido"]["secciones"][1]["cuerpo"].get<std::string>())
                    .contains(QStringLiteral("Guardado con el teclado.")));
    }

    // A person edits a section while the same note is saved from another
    // copy of the program: "Guardar" asks, "Recargar la nota" keeps the typed
    // text in the editor with the other copy's quoted above it, and the next
    // save applies it.
    void anotherCopysSaveIsNeverOverwrittenUnasked_data() { layoutAndThemeRows(); }

    void anotherCopysSaveIsNeverOverwrittenUnasked()
    {
        QFETCH(bool, desktop);
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        putNote(3);
        core::DialogService dialogs;
        CurrentRouteService routes;
        routes.observe(*_navigation);
        auto screen = open(desktop, desktop ? QSize(1280, 1100) : QSize(), {}, &dialogs, &routes);
        auto *host = new core::OverlayHost(screen->root.get());
        dialogs.attach(host);
        settle(*screen);
        QWidget *root = screen->root.get();
        testing_support::PersonWalk walk(root);
        screen->model->editSection(screen->model->sections()[0]);
        QVERIFY2(walk.waitFor(QStringLiteral("note-section-editor")), qPrintable(walk.why()));
        settle(*screen);
        QVERIFY2(walk.click(QStringLiteral("note-section-editor")), qPrintable(walk.why()));
        QVERIFY(walk.key(Qt::Key_End, Qt::ControlModifier));
        QVERIFY(walk.type(QStringLiteral(" Agregado en esta copia.")));
        const QString typed = editorText(root);

        // The other copy saves the same section.
        (*_server->sessions().find(kSesion)->nota)["contenido"]["secciones"][0]["cuerpo"] = "Escrito en la otra copia.";
        QVERIFY2(walk.click(QStringLiteral("note-editor-save")), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor(QStringLiteral("dialog-secondary")), qPrintable(walk.why()));
        QVERIFY2(walk.shows(QStringLiteral("La nota cambió en otra copia de Halvora")), qPrintable(walk.describe()));
        QVERIFY(QString::fromStdString(
                    (*_server->sessions().find(kSesion)->nota)["contenido"]["secciones"][0]["cuerpo"].get<std::string>())
                == u"Escrito en la otra copia.");
        save(*screen, QStringLiteral("%1-conflict-asked").arg(desktop ? "desktop" : "compact"), dark);
        QVERIFY2(walk.click(QStringLiteral("dialog-secondary")), qPrintable(walk.why()));
        QVERIFY2(walk.waitGone(QStringLiteral("dialog-secondary")), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor(QStringLiteral("note-section-notice")), qPrintable(walk.why()));
        settle(*screen);
        QVERIFY2(walk.shows(QStringLiteral("En la otra copia esta sección dice: Escrito en la otra copia.")),
                 qPrintable(walk.describe()));
        QCOMPARE(editorText(root), typed);
        save(*screen, QStringLiteral("%1-conflict-reloaded").arg(desktop ? "desktop" : "compact"), dark);

        // Re-applied with the keyboard: it goes over the reloaded note.
        QVERIFY2(walk.click(QStringLiteral("note-section-editor")), qPrintable(walk.why()));
        QVERIFY(walk.key(Qt::Key_S, Qt::ControlModifier));
        QVERIFY(walk.waitFor([&] { return !screen->model->seccionEditando(); }, QStringLiteral("the editor closed")));
        QVERIFY(QString::fromStdString(
                    (*_server->sessions().find(kSesion)->nota)["contenido"]["secciones"][0]["cuerpo"].get<std::string>())
                    .contains(QStringLiteral("Agregado en esta copia.")));
    }

    // The failure under the editor in both layouts and themes.
    void failedSaveScreenshots_data() { layoutAndThemeRows(); }

    void failedSaveScreenshots()
    {
        QFETCH(bool, desktop);
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        putNote(3);
        // Tall enough that the open section's foot is on the picture.
        auto screen = open(desktop, desktop ? QSize(1280, 1440) : QSize());
        settle(*screen);
        screen->model->editSection(screen->model->sections()[1]);
        settle(*screen);
        _server->faults().status("/api/app/nota-clinica/" + kSesion.toUtf8(), 500, 5);
        runSync(screen->model->guardarSeccion());
        settle(*screen);
        QVERIFY(shown(screen->root.get(), QStringLiteral("note-save-failure-text")));
        save(*screen, QStringLiteral("save-failed-") + (desktop ? QStringLiteral("desktop") : QStringLiteral("compact")),
             dark);
    }
};

QTEST_MAIN(TestSessionNoteEditing)
#include "test_session_note_editing.moc"
