// The session note's screens in both layouts and themes against the stand-in
// (DevServer): each state of the note, a deleted session, its failed loads and
// reloads, the busy cover, and the layout as the window changes.

#include "session_note_fixture.h"

using namespace session_note_fixture;

// Drives the session note screen through its states and checks the widgets it shows, found by
// object name. A test puts a note on the fixture's server, arms any fault or edits the stored
// session, then opens the screen, settles it and reads the widget tree. That order matters,
// because the screen loads what the server holds when it opens. The tests share the fixture's
// server, fake clock and navigation, with setUp and tearDown around every data row. Many run by
// layout and theme, and save pictures along the way.
class TestSessionNoteScreens : public QObject, protected SessionNoteFixture
{
    Q_OBJECT

private slots:
    // The bundled faces before any widget caches a font (icons included).
    void initTestCase() { AppFonts::loadAll(); }
    // Qt Test calls init and cleanup around every data row, not once per test function, so a test
    // with four rows goes through setUp and tearDown four times. initTestCase runs once for the
    // whole class.
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // ---- Both layouts in each state --------------------------------------------------------

    void draftAndApproved_data()
    {
        QTest::addColumn<bool>("desktop");
        // The state is the server's raw number: 3 is a draft and 4 an approved note, as the row
        // names say. Further down, 2 is used for a note being generated and 5 for one that failed.
        QTest::addColumn<int>("estado");
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QString>("approve");
        QTest::newRow("compact draft") << false << 3 << "Borrador" << "Aprobar y guardar";
        QTest::newRow("compact approved") << false << 4 << "Aprobada" << "Guardada";
        QTest::newRow("desktop draft") << true << 3 << "Borrador" << "Aprobar y guardar";
        QTest::newRow("desktop approved") << true << 4 << "Aprobada" << "Guardada";
    }

    void draftAndApproved()
    {
        QFETCH(bool, desktop);
        QFETCH(int, estado);
        QFETCH(QString, chip);
        QFETCH(QString, approve);
        // The note has to be on the server before the screen opens, since the opening load is what
        // brings it in.
        putNote(estado);
        auto screen = open(desktop);
        settle(*screen);
        // Confirms that the requested layout is really up before any label is read. Both layouts
        // use the same object names, so the checks below could otherwise pass on the wrong one.
        QCOMPARE(screen->view->layoutHost()->showsDesktop(), desktop);
        QWidget *root = screen->root.get();
        QCOMPARE(root->findChild<StatusChip *>(QStringLiteral("note-chip"))->params().label, chip);
        QCOMPARE(root->findChild<AppButton *>(QStringLiteral("note-approve"))->params().label, approve);
        QVERIFY(shown(root, QStringLiteral("note-view")));
        QVERIFY(shown(root, QStringLiteral("note-edit-S")));
        QVERIFY(shown(root, QStringLiteral("risk-pager")));
        QVERIFY(shown(root, QStringLiteral("note-suggestions")));
        // The desktop header carries the draft's chip; only the compact note says it again.
        QCOMPARE(shown(root, QStringLiteral("note-draft-label")), estado == 3 && !desktop);
        // The note and its generation view exclude each other: with a draft or an approved note,
        // neither the compact nor the desktop progress may be visible.
        QVERIFY(!shown(root, QStringLiteral("note-generation-view")) && !shown(root, QStringLiteral("note-generation-desktop")));
        QVERIFY(shown(root, QStringLiteral("note-transcript-tab")));
        QVERIFY_GEOMETRY(root);
    }

    void generatingShowsOnlyTheProgress_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::newRow("compact") << false;
        QTest::newRow("desktop") << true;
    }

    void generatingShowsOnlyTheProgress()
    {
        QFETCH(bool, desktop);
        // The state is stored first and the error is then set to null in the stored JSON, both
        // before opening, so the screen loads a note in progress with no error attached.
        putNote(2, false);
        (*_server->sessions().find(kSesion)->nota)["error"] = nullptr;
        auto screen = open(desktop);
        settle(*screen);
        // The hub connection must be up before the steps are counted and events are injected, so
        // that the counts below start from a connected screen.
        QVERIFY(spinUntil([&] { return screen->model->realtimeActive(); }));
        QWidget *root = screen->root.get();
        const QString name = desktop ? QStringLiteral("note-generation-desktop") : QStringLiteral("note-generation-view");
        QVERIFY(shown(root, name));
        QVERIFY(!shown(root, QStringLiteral("note-bottom-bar")));
        QVERIFY(!shown(root, QStringLiteral("note-view")));
        // A step arrives: the card gains a row in place, the page is not rebuilt.
        auto *generation = root->findChild<QWidget *>(name);
        // The compact card, or the desktop page's reasoning column.
        auto rowCount = [&] {
            // Looks for the compact card first and the desktop column second. With neither present
            // the count is -1, so the later wait for rows + 1 would be waiting for 0 and time out
            // instead of passing.
            if (auto *card = generation->findChild<RazonamientoCard *>())
                return card->rowCount();
            auto *column = generation->findChild<RazonamientoDesktop *>();
            return column ? column->rowCount() : -1;
        };
        QCOMPARE(bool(generation->findChild<RazonamientoDesktop *>()), desktop);
        // "Seguir trabajando" where the pointer found it, in the window at
        // 1280×800, however many steps and sections arrive.
        QWidget *leave = generation->findChild<QWidget *>(QStringLiteral("note-generation-leave"));
        QVERIFY(leave);
        const auto leaveAt = [&] {
            // Three turns of the event loop let posted layout requests run before the button is
            // measured. The rectangle is in the root's coordinates, so two readings can be
            // compared even if a parent moved in between.
            for (int i = 0; i < 3; ++i)
                QCoreApplication::processEvents();
            return QRect(leave->mapTo(root, QPoint(0, 0)), leave->size());
        };
        const QRect leaveBefore = leaveAt();
        // The window bound is checked on the desktop only; in the compact layout the button's
        // place is measured but not compared.
        if (desktop)
            QVERIFY2(root->rect().contains(leaveBefore), qPrintable(testing_support::rectText(leaveBefore)));
        models::RazonamientoPasoDto::Fields paso;
        // The order number is far above the step's real position. The label checked below still
        // reads "Paso 5 de 5", so what the person sees is a place in the list and not this number.
        paso.orden = 99;
        paso.texto = QStringLiteral("Revisando la coherencia#@Una última pasada.");
        const int rows = rowCount();
        // Both counts are taken before the event. The model is expected to grow at once, so it is
        // compared directly, while the widget follows on a later turn and is waited for.
        const int pasos = int(screen->model->razonamientoPasos().size());
        screen->model->onHubEvent(std::make_shared<NotaRazonamientoPasoEvent>(kSesion, models::RazonamientoPasoDto(paso)));
        QCOMPARE(int(screen->model->razonamientoPasos().size()), pasos + 1);
        QVERIFY(spinUntil([&] { return rowCount() == rows + 1; }));
        // The same pointer proves that the page was updated in place. The lambdas here also hold
        // on to this widget, so a rebuilt page would leave them reading a deleted one.
        QCOMPARE(root->findChild<QWidget *>(name), generation);
        auto *step = generation->findChild<TextLine *>(QStringLiteral("note-generation-step"));
        QVERIFY(step->text().startsWith(QStringLiteral("Paso 5 de 5 · ")));

        // Two sections written: the preview lists the template's four, the
        // desktop page marks the first without text as the one being written.
        QList<models::SeccionNotaDto> parciales = {
            models::SeccionNotaDto({QStringLiteral("S"), QStringLiteral("Subjetivo"), QStringLiteral("Refiere **insomnio**.")}),
            models::SeccionNotaDto({QStringLiteral("O"), QStringLiteral("Objetivo"), QStringLiteral("Afecto triste.")})};
        // Each partial event carries the list of sections written so far. Here S and O have text,
        // which leaves two of the template's four without any.
        screen->model->onHubEvent(std::make_shared<NotaParcialEvent>(kSesion, parciales));
        QStringList codes;
        QTRY_VERIFY([&] {
            // QTRY_VERIFY evaluates the lambda again on every attempt, so the list has to start
            // empty each time. Without this, two attempts that saw two rows each would add up to
            // four and pass wrongly.
            codes.clear();
            for (QWidget *row : generation->findChildren<QWidget *>(QStringLiteral("note-generation-section")))
                if (row->isVisibleTo(generation))
                    codes << row->findChildren<TextLine *>().value(desktop ? 0 : 0)->text();
            return codes.size() == 4;
        }());
        // The rows that say "Redactando…", by title; the view takes the event on its next turn.
        auto writing = [&] {
            QStringList titles;
            for (QWidget *row : generation->findChildren<QWidget *>(QStringLiteral("note-generation-section"))) {
                // A row counts as being written only when both the row and its label are visible,
                // because the label may exist and be hidden in a row that already has text.
                auto *label = row->findChild<TextLine *>(QStringLiteral("note-generation-writing"));
                if (row->isVisibleTo(generation) && label && label->isVisibleTo(generation))
                    titles << row->findChildren<TextLine *>().first()->text();
            }
            return titles;
        };
        auto plain = [&] {
            // Decides on the first line that mentions the word: "Refiere **insomnio**." must have
            // lost its asterisks. With no such line yet the answer is false, which keeps the QTRY
            // below waiting.
            for (TextLine *line : generation->findChildren<TextLine *>())
                if (line->text().contains(QStringLiteral("insomnio")))
                    return !line->text().contains(QStringLiteral("**"));
            return false;
        };
        QTRY_VERIFY(plain()); // plain text, not markdown
        // With S and O written, "Análisis" is the first section without text, so it alone is
        // marked on the desktop; the fourth stays unmarked. The compact card marks none.
        QCOMPARE(writing(), desktop ? QStringList{QStringLiteral("Análisis")} : QStringList());
        if (desktop) {
            // Ten more steps on the hub, the reasoning column at its tallest.
            for (int i = 0; i < 10; ++i) {
                models::RazonamientoPasoDto::Fields more;
                // The numbers run from 100 to 109, above the 99 sent earlier, so the new steps
                // keep coming after it.
                more.orden = 100 + i;
                more.texto = QStringLiteral("Revisando la parte %1#@Con sus citas.").arg(i);
                screen->model->onHubEvent(std::make_shared<NotaRazonamientoPasoEvent>(kSesion, models::RazonamientoPasoDto(more)));
            }
            // Counted from the reading taken before the first event: one step sent then and ten
            // now make rows + 11.
            QVERIFY(spinUntil([&] { return rowCount() == rows + 11; }));
            // An exact match of position and size, not just visibility: a button that slid as the
            // column grew could be missed by a click already on its way.
            QCOMPARE(leaveAt(), leaveBefore);
            QVERIFY(leave->isVisible());
        }
    }

    // A failed note says so in a notice card: a border and an icon in the
    // danger colour around the server's message (in the text colour), and
    // "Reintentar la nota" with the AI icon: on the phone inside the block
    // "Nota clínica" as the primary button, on the desktop the AI button of
    // the card, with no AI block around it.
    void errorAndNoAudio_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<bool>("dark");
        QTest::newRow("compact light") << false << false;
        QTest::newRow("compact dark") << false << true;
        QTest::newRow("desktop light") << true << false;
        QTest::newRow("desktop dark") << true << true;
    }
    void errorAndNoAudio()
    {
        QFETCH(bool, desktop);
        QFETCH(bool, dark);
        // Declared before the screen so that it outlives it: locals are destroyed in reverse
        // order, and the screen must not lose its theme while it still exists.
        testing_support::ScreenTheme theme(dark);
        putNote(5, false);
        {
            // Scoped to this block so that the failed note's screen is released before the session
            // is changed below and a second screen is opened on it.
            auto screen = open(desktop);
            settle(*screen);
            QWidget *root = screen->root.get();
            QVERIFY(shown(root, QStringLiteral("note-error-block")));
            QVERIFY(!shown(root, QStringLiteral("note-bottom-bar")));
            QVERIFY(!shown(root, QStringLiteral("note-view")));
            auto *retry = visible<AppButton>(root, QStringLiteral("note-retry"));
            QVERIFY(retry);
            QCOMPARE(retry->params().label, QStringLiteral("Reintentar la nota"));
            QCOMPARE(retry->params().icon, AppIcon(LucideIcons::sparkles));
            // The enum values are compared as int so that a mismatch prints two numbers in the
            // test log.
            QCOMPARE(int(retry->params().variant), int(desktop ? AppButtonVariant::ai : AppButtonVariant::primary));
            if (desktop)
                QCOMPARE(int(retry->params().size), int(AppButtonSize::medium));
            auto *message = visible<TextLine>(root, QStringLiteral("note-error-message"));
            QVERIFY(message);
            QCOMPARE(message->text(), QStringLiteral("El servicio de redacción no respondió a tiempo."));
            // The message keeps the ordinary text colour; the danger colour belongs to the border
            // and the icon around it.
            QCOMPARE(message->color(), ThemeColor(PaletteRole::text));
            // The card around the message: danger border, danger icon.
            AppCard *card = nullptr;
            // Climbs from the message and stops at the nearest AppCard. If there is none the
            // pointer stays null and the check below fails.
            for (QWidget *w = message->parentWidget(); w && !card; w = w->parentWidget())
                card = qobject_cast<AppCard *>(w);
            QVERIFY(card);
            QCOMPARE(card->effectiveBorderColor(), ThemeColor(PaletteRole::danger));
            auto *icon = card->findChild<IconGlyph *>(QStringLiteral("note-notice-icon"));
            QVERIFY(icon);
            QCOMPARE(icon->effectiveColor(), ThemeColor(PaletteRole::danger));
            QCOMPARE(icon->icon(), AppIcon(LucideIcons::alertCircle));
            // The phone keeps the block "Nota clínica"; the desktop card stands alone.
            bool inAiBlock = false;
            // Unlike the climb above, this one goes up to the top and remembers any AiBlock it
            // passes, since the block may be several parents away from the card.
            for (QWidget *w = card; w; w = w->parentWidget())
                inAiBlock = inAiBlock || qobject_cast<AiBlock *>(w);
            QCOMPARE(inAiBlock, !desktop);
            // On the desktop the button sits inside the notice card. On the phone it is outside
            // the card, in the block that surrounds it.
            QCOMPARE(card->isAncestorOf(retry), desktop);
            save(*screen, QStringLiteral("%1-failed").arg(desktop ? "desktop" : "compact"), dark);
        }
        // The pointer leads into the server's own session, so these edits are what the next load
        // returns: the session is still there, with no note and zero recorded fragments and
        // seconds. That is the case the model reports as having no audio.
        DevSesion *s = _server->sessions().find(kSesion);
        s->nota.reset();
        s->totalTramos = 0;
        s->duracionGrabadaSeg = 0;
        auto screen = open(desktop);
        settle(*screen);
        // The model may learn that there is no audio after the screen has first settled, so the
        // test waits for the flag and settles again to let the widgets follow it.
        QVERIFY(spinUntil([&] { return screen->model->sinAudio(); }));
        settle(*screen);
        QVERIFY(shown(screen->root.get(), QStringLiteral("note-no-audio")));
        QVERIFY(!shown(screen->root.get(), QStringLiteral("note-error-block")));
        if (desktop) {
            // The plain notice: a neutral border and the AI icon.
            auto *card = qobject_cast<AppCard *>(visible(screen->root.get(), QStringLiteral("note-no-audio")));
            QVERIFY(card);
            QCOMPARE(card->effectiveBorderColor(), ThemeColor(PaletteRole::border));
            auto *icon = card->findChild<IconGlyph *>(QStringLiteral("note-notice-icon"));
            QVERIFY(icon);
            QCOMPARE(icon->effectiveColor(), ThemeColor(PaletteRole::ai));
        }
        save(*screen, QStringLiteral("%1-no-audio").arg(desktop ? "desktop" : "compact"), dark);
    }

    // The session deleted from another copy while a section is open:
    // "Guardar" keeps the text, says the note is no longer on the server,
    // takes "Guardar" away and offers the text to copy.
    void aDeletedSessionOffersTheTextToCopy_data() { layoutAndThemeRows(); }
    void aDeletedSessionOffersTheTextToCopy()
    {
        QFETCH(bool, desktop);
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        putNote(3);
        auto *clipboard = new FakeClipboard;
        // Registered before the screen opens, so the copy button reaches this clipboard whenever
        // the screen looks it up, and the copied text can be read from it below.
        core::locator().replace<Clipboard>(clipboard);
        auto screen = open(desktop);
        settle(*screen);
        QWidget *root = screen->root.get();
        testing_support::PersonWalk walk(root);
        // Opens the second section through the model; the steps after it go through the widgets as
        // a person's clicks and keys.
        screen->model->editSection(screen->model->sections()[1]);
        QVERIFY2(walk.waitFor(QStringLiteral("note-section-editor")), qPrintable(walk.why()));
        settle(*screen);
        QVERIFY2(walk.click(QStringLiteral("note-section-editor")), qPrintable(walk.why()));
        // Ctrl+End puts the caret after the last character, so the typed words land at the end.
        // The endsWith check on the copied text depends on it.
        QVERIFY(walk.key(Qt::Key_End, Qt::ControlModifier));
        QVERIFY(walk.type(QStringLiteral(" Agregado después.")));
        // Remembered before saving. The editor must still hold exactly this text after the failed
        // save and again after Ctrl+S.
        const QString typed = editorText(root);
        // The session goes away after the editor is open and before "Guardar", so the save is the
        // first request to find it missing. The QVERIFY also makes sure there was a session to
        // remove.
        QVERIFY(_server->sessions().remove(kSesion));
        QVERIFY2(walk.click(QStringLiteral("note-editor-save")), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor(QStringLiteral("note-save-failure-action")), qPrintable(walk.why()));
        QVERIFY(walk.shows(QStringLiteral("La nota ya no está en el servidor")));
        // The usual advice to save again must not appear, because no further attempt can succeed
        // on a deleted session.
        QVERIFY(!walk.shows(QStringLiteral("intentá guardar de nuevo")));
        QVERIFY(!visible(root, QStringLiteral("note-editor-save")));
        QCOMPARE(editorText(root), typed);
        settle(*screen);
        save(*screen, QStringLiteral("deleted-session-") + (desktop ? QStringLiteral("desktop") : QStringLiteral("compact")),
             dark);
        QVERIFY2(walk.click(QStringLiteral("note-save-failure-action")), qPrintable(walk.why()));
        QCOMPARE(clipboard->copied.size(), 1);
        QVERIFY(clipboard->copied.first().endsWith(QStringLiteral("Agregado después.")));
        // Ctrl+S sends nothing either.
        const qsizetype requests = _server->requests().size();
        // The click on the copy button may have moved the focus, so the editor is clicked again to
        // make sure that Ctrl+S is pressed there.
        QVERIFY2(walk.click(QStringLiteral("note-section-editor")), qPrintable(walk.why()));
        QVERIFY(walk.key(Qt::Key_S, Qt::ControlModifier));
        settle(*screen);
        QCOMPARE(_server->requests().size(), requests);
        QCOMPARE(editorText(root), typed);
    }

    // F5 (the compact page's refresh) on a note whose reload fails: the note
    // stays where it stood, a bar over the page says it could not be brought
    // up to date; its "Reintentar" failing again says when it tried, and
    // clears it once the server answers.
    void aFailedReloadIsSaidOverTheNote_data() { layoutAndThemeRows(); }
    void aFailedReloadIsSaidOverTheNote()
    {
        QFETCH(bool, desktop);
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        putNote(3);
        auto screen = open(desktop);
        settle(*screen);
        QWidget *root = screen->root.get();
        testing_support::PersonWalk walk(root);
        QVERIFY(!visible(root, QStringLiteral("note-reload-error")));
        auto *section = root->findChild<QWidget *>(QStringLiteral("note-edit-S"));
        QVERIFY(section);
        // The section's place in root coordinates before the failure. It is compared after the
        // first and the second failure, since a bar that pushed the page down would move the text
        // being read.
        const QPoint stood = section->mapTo(root, QPoint(0, 0));
        const QByteArray path = "/api/app/nota-clinica/" + kSesion.toUtf8();
        // Armed after the first load has settled, so that load does not use up a fault. Two
        // failures are queued: the reload takes the first, the first "Reintentar" the second, and
        // the second "Reintentar" gets the real answer.
        _server->faults().answerNext(path, DevReply::error(500, QStringLiteral("La nota no está disponible.")), 2);
        // The desktop row goes through the key itself; the compact row calls the model's reload
        // directly and runs it to its end.
        if (desktop)
            QVERIFY(walk.key(Qt::Key_F5));
        else
            runSync(screen->model->recargar());
        QVERIFY2(walk.waitFor(QStringLiteral("note-reload-error")), qPrintable(walk.why()));
        QVERIFY(walk.shows(QStringLiteral("No se pudo actualizar la nota.")));
        QVERIFY(visible(root, QStringLiteral("note-view")));
        QVERIFY(visible(root, QStringLiteral("note-edit-S")));
        settle(*screen);
        QCOMPARE(section->mapTo(root, QPoint(0, 0)), stood);
        save(*screen, QStringLiteral("reload-failed-") + (desktop ? QStringLiteral("desktop") : QStringLiteral("compact")),
             dark);
        // The same line is read before and after the retry. After one failure it must not mention
        // another attempt yet, which is what makes the wait below meaningful.
        auto *detail = root->findChild<TextLine *>(QStringLiteral("note-reload-error-detail"));
        QVERIFY(detail && !detail->text().contains(QStringLiteral("Lo intentamos de nuevo")));
        QVERIFY2(walk.click(QStringLiteral("note-reload-error-retry")), qPrintable(walk.why()));
        // Waits for the text and not for the bar: the bar is already on screen from the first
        // failure, so waiting for it would succeed at once without the retry having finished.
        QVERIFY2(walk.waitFor([&] { return detail->text().contains(QStringLiteral("Lo intentamos de nuevo a las ")); },
                              QStringLiteral("the retry that failed again")),
                 qPrintable(walk.describe()));
        settle(*screen);
        QCOMPARE(section->mapTo(root, QPoint(0, 0)), stood);
        // Both queued failures are spent by now, so this attempt reaches the note and the bar has
        // to go.
        QVERIFY2(walk.click(QStringLiteral("note-reload-error-retry")), qPrintable(walk.why()));
        QVERIFY2(walk.waitGone(QStringLiteral("note-reload-error")), qPrintable(walk.why()));
        QVERIFY(visible(root, QStringLiteral("note-view")));
    }

    // A regeneration whose connection closed once it was read: over the note
    // the page says that it is not known whether it began and offers
    // "Reintentar la nota", which asks for it again with what was chosen
    // (the typed instructions too); once asked, the notice and its button go.
    void aRegenerationWithNoAnswerOffersItsRetry_data() { layoutAndThemeRows(); }
    void aRegenerationWithNoAnswerOffersItsRetry()
    {
        QFETCH(bool, desktop);
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        putNote(3);
        auto screen = open(desktop);
        settle(*screen);
        QWidget *root = screen->root.get();
        testing_support::PersonWalk walk(root);
        QVERIFY(!visible(root, QStringLiteral("note-error-retry")));
        const QByteArray path = "/api/app/nota-clinica/" + kSesion.toUtf8() + "/regenerar";
        // Armed before the request is made. The server still records the request it drops, which
        // is why the count further down reaches two after a single click.
        _server->faults().drop(path);
        SessionNoteViewModel::Regenerar options;
        options.indicaciones = QStringLiteral("Más breve.");
        runSync(screen->model->regenerar(options));
        QVERIFY2(walk.waitFor(QStringLiteral("note-error-retry")), qPrintable(walk.why()));
        auto *text = visible<TextLine>(root, QStringLiteral("note-error"));
        QVERIFY(text);
        // The expected text is built by the view model's own function, so this checks that the
        // dropped connection is given as the cause, without repeating the whole sentence here.
        QCOMPARE(text->text(), SessionNoteViewModel::errorRegeneracionSinRespuesta(
                                   QStringLiteral("se cortó la conexión antes de que el servidor respondiera")));
        QVERIFY(visible(root, QStringLiteral("note-view")));
        save(*screen, QStringLiteral("regeneration-unanswered-") + (desktop ? QStringLiteral("desktop") : QStringLiteral("compact")),
             dark);
        QVERIFY2(walk.click(QStringLiteral("note-error-retry")), qPrintable(walk.why()));
        // One request is the dropped one and the other is the retry. The body of the last one must
        // carry the instructions typed for the first, showing that the choices were kept across
        // the failure.
        QVERIFY(spinUntil([&] { return _server->requestsTo(path).size() == 2; }));
        QCOMPARE((*_server->requestsTo(path).last().json)["indicaciones"].get<std::string>(), std::string("Más breve."));
        QVERIFY2(walk.waitGone(QStringLiteral("note-error-retry")), qPrintable(walk.why()));
        QVERIFY(!screen->model->errorLocal());
    }

    // ---- Compact title bar ------------------------------------------------------------------

    // The title bar collapses as the note scrolls; the note's offset comes back after another tab.
    void compactTitleBarAndScrollPosition()
    {
        putNote(3);
        // A short, narrow window, so that the note is longer than the page and there is something
        // to scroll.
        auto screen = open(false, QSize(420, 700));
        settle(*screen);
        auto *compact = screen->root->findChild<SessionNoteCompact *>();
        QVERIFY(compact);
        CollapsingTitleBar *bar = compact->titleBar();
        QCOMPARE(bar->titleLine()->text(), screen->model->tituloVisible());
        QVERIFY(shown(bar, QStringLiteral("note-chip")));
        QVERIFY(shown(bar, QStringLiteral("note-delete")));
        const double expanded = bar->currentHeight();
        QScrollBar *scroll = compact->screen()->scrollArea()->verticalScrollBar();
        // A precondition for what follows: a scroll bar clamps its value to its maximum, so with a
        // shorter note the 400 set next would not be reached and the later comparison would fail
        // for the wrong reason.
        QVERIFY(scroll->maximum() > 400);
        scroll->setValue(400);
        QTRY_VERIFY(bar->currentHeight() < expanded);
        // Checked without waiting again: as soon as the bar has begun to shrink at this offset it
        // must already be at its collapsed height.
        QCOMPARE(bar->currentHeight(), CollapsingTitleBar::kCollapsedHeight);

        screen->model->selectTab(1);
        // Settling on the other tab before going back makes the offset be restored after a real
        // change of page, not merely left untouched.
        settle(*screen);
        screen->model->selectTab(0);
        QTRY_COMPARE(scroll->value(), 400);
        QVERIFY_GEOMETRY(screen->root.get());
    }

    // ---- A note that does not load -------------------------------------------------------------

    // A refused or unreadable answer says the note could not be loaded, with
    // "Reintentar"; never the no-note card, whose button would write a new
    // note over the one that did not load.
    void aFailedLoadOffersRetryNeverGeneration_data() { layoutAndThemeRows(); }

    void aFailedLoadOffersRetryNeverGeneration()
    {
        QFETCH(bool, desktop);
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        putNote(3);
        const QByteArray path = "/api/app/nota-clinica/" + kSesion.toUtf8();
        // Every load until the server mends (the first, after joining the room, when the hub connects).
        _server->faults().status(path, 500, 10);
        // Not settled straight away: the load happens once the hub has connected, so the test
        // first waits for the error to appear.
        auto screen = open(desktop);
        QWidget *root = screen->root.get();
        testing_support::PersonWalk walk(root);
        QVERIFY2(walk.waitFor(QStringLiteral("note-load-error")), qPrintable(walk.why()));
        settle(*screen);
        QVERIFY(!shown(root, QStringLiteral("note-empty")));
        QVERIFY(!visible<AppButton>(root, QStringLiteral("note-generate")));
        // The placeholder must be gone too, otherwise the page would show an error and still seem
        // to be loading.
        QVERIFY(!shown(root, QStringLiteral("note-skeleton")));
        QVERIFY2(walk.shows(QStringLiteral("No se pudo cargar la nota.")), qPrintable(walk.describe()));
        auto *retry = visible<AppButton>(root, QStringLiteral("note-load-retry"));
        QVERIFY(retry);
        QCOMPARE(retry->params().label, QStringLiteral("Reintentar"));
        save(*screen, QStringLiteral("%1-load-failed").arg(desktop ? "desktop" : "compact"), dark);

        // The server answers again: "Reintentar" shows the note.
        _server->faults().clear();
        // The faults are cleared before the click. Up to ten failures were queued, and any left
        // over would have met this retry as well.
        QVERIFY2(walk.click(QStringLiteral("note-load-retry")), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor(QStringLiteral("note-view")), qPrintable(walk.why()));
        QVERIFY(!shown(root, QStringLiteral("note-load-error")));
    }

    // The note first opened with the server away says so, with "Reintentar",
    // never a placeholder that loads for ever; when the server answers again
    // the note and the session's details (title, patient) come by themselves.
    void aFirstLoadOfflineSaysSoAndComesBackWithTheServer_data() { layoutAndThemeRows(); }

    void aFirstLoadOfflineSaysSoAndComesBackWithTheServer()
    {
        QFETCH(bool, desktop);
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        const QUrl base = _server->baseUrl();
        // A plain pointer, so that the probe can capture it by value together with the address.
        // The probe runs on the fake clock, so its timing is moved by the test and not by real
        // time.
        FakeScheduler *time = _clock.get();
        auto *watch = new core::ConnectionWatch([base, time] { return probeInternet(base, *time); }, *_clock);
        // The watch replaces the registered one before the screen opens, so the screen follows
        // this one and its probes can be triggered from the test.
        core::locator().replace<core::ConnectionWatch>(watch);
        putNote(3);
        // The server leaves before the screen opens, which makes the very first load fail; there
        // is no earlier note on screen to fall back on.
        _server->goAway();
        auto screen = open(desktop);
        QWidget *root = screen->root.get();
        testing_support::PersonWalk walk(root);
        QVERIFY2(walk.waitFor(QStringLiteral("note-load-error")), qPrintable(walk.why()));
        settle(*screen);
        QVERIFY(!shown(root, QStringLiteral("note-skeleton")));
        QVERIFY(!shown(root, QStringLiteral("note-empty")));
        QVERIFY2(walk.shows(QStringLiteral("No se pudo cargar la nota.")), qPrintable(walk.describe()));
        auto *retry = visible<AppButton>(root, QStringLiteral("note-load-retry"));
        QVERIFY(retry);
        QCOMPARE(retry->params().label, QStringLiteral("Reintentar"));
        save(*screen, QStringLiteral("%1-first-load-offline").arg(desktop ? "desktop" : "compact"), dark);

        _server->comeBack();
        // Moves the fake clock by one probe interval, so the watch checks the connection again and
        // finds the server back. The server must return first, or this probe would still fail.
        // Nobody presses "Reintentar" here.
        _clock->advance(core::ConnectionWatch::probeIntervalMs);
        QVERIFY2(walk.waitFor(QStringLiteral("note-view")), qPrintable(walk.why()));
        QVERIFY(!shown(root, QStringLiteral("note-load-error")));
        // The patient and the title belong to the session and not to the note, so they may arrive
        // later than the note and are waited for separately. They are looked for on the desktop
        // only.
        if (desktop)
            QVERIFY2(spinUntil([&] {
                         return walk.shows(QStringLiteral("Ficha de Lucía")) && walk.shows(QStringLiteral("Nota de la sesión 8"));
                     }),
                     qPrintable(walk.describe()));
    }

    // ---- Desktop menu and panels ------------------------------------------------------------------

    // "Más acciones" lists only what applies, in its order; an earlier version
    // shows the banner and no chip.
    void desktopMenuEntriesFollowTheNote()
    {
        putNote(3);
        auto screen = open(true);
        settle(*screen);
        auto *desktop = screen->root->findChild<SessionNoteDesktop *>();
        using A = SessionNoteDesktop::Accion;
        // The full list for a draft. The divider is not an action, so it appears in the menu
        // entries below but not here.
        QCOMPARE(desktop->acciones(), (QList<A>{A::editarTodo, A::razonamiento, A::versiones, A::eliminar}));
        // The kit's menu: the entries in order, a divider, "Eliminar sesión" in the alert colour.
        desktop->openMenu();
        QStringList entries;
        // A divider has no text of its own, so it is written as a dash; that way the comparison
        // also fixes its place, just before the delete entry.
        for (QAction *action : desktop->menu()->actions())
            entries << (action->isSeparator() ? QStringLiteral("—") : action->text());
        QCOMPARE(entries, (QStringList{QStringLiteral("Editar todo"), QStringLiteral("Razonamiento de Halvora"),
                                       QStringLiteral("Versiones"), QStringLiteral("—"), QStringLiteral("Eliminar sesión")}));
        QVERIFY(AppMenu::isDanger(desktop->menu()->actions().last()));
        QVERIFY(!AppMenu::isDanger(desktop->menu()->actions().first()));
        // The menu is closed before the note changes, so the entries are not altered while it is
        // open.
        desktop->menu()->close();
        models::NotaVersionDto::Fields v;
        v.id = QStringLiteral("v1");
        v.numeroVersion = 1;
        // The earlier version borrows the current note's content. Only the fact that a version is
        // being viewed should change the screen, not a difference in the text.
        v.contenido = screen->model->nota()->contenido();
        screen->model->verVersion(models::NotaVersionDto(v));
        settle(*screen);
        QWidget *root = screen->root.get();
        QCOMPARE(desktop->acciones(), (QList<A>{A::razonamiento, A::versiones, A::eliminar}));
        QVERIFY(shown(root, QStringLiteral("note-version-banner")));
        QVERIFY(root->findChild<TextLine *>(QStringLiteral("note-version-banner-text"))->text().startsWith(QStringLiteral("Estás viendo la Versión 1")));
        QVERIFY(!shown(root, QStringLiteral("note-chip")));
        QVERIFY(!shown(root, QStringLiteral("note-edit-S")));
        clickOn(root->findChild<AppButton *>(QStringLiteral("note-version-banner-back")));
        settle(*screen);
        // Going back must clear the viewed version in the model as well; the chip's return alone
        // would only show that the header had changed.
        QVERIFY(!screen->model->versionVista());
        QVERIFY(shown(root, QStringLiteral("note-chip")));
    }

    // ---- Busy cover ---------------------------------------------------------------------------------

    // While busy "delete" or "quote", a layer covers the whole screen and takes every click and key.
    void busyOverlayTakesAllInput_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<QString>("busy");
        QTest::newRow("compact quote") << false << "quote";
        QTest::newRow("compact delete") << false << "delete";
        QTest::newRow("desktop quote") << true << "quote";
        QTest::newRow("desktop delete") << true << "delete";
    }

    void busyOverlayTakesAllInput()
    {
        QFETCH(bool, desktop);
        QFETCH(QString, busy);
        putNote(3);
        auto screen = open(desktop);
        settle(*screen);
        QWidget *root = screen->root.get();
        // The flag is set directly, with no request behind it, so the cover stays until the test
        // takes it away and cannot vanish halfway through.
        screen->model->setNotaBusy(busy, true);
        settle(*screen);
        // The two layouts are different pointer types, so each is cast to QWidget to give the
        // conditional expression one common type.
        QWidget *layout = desktop ? static_cast<QWidget *>(root->findChild<SessionNoteDesktop *>())
                                  : static_cast<QWidget *>(root->findChild<SessionNoteCompact *>());
        auto *overlay = root->findChild<NoteBusyOverlay *>();
        QVERIFY(overlay && overlay->isVisible());
        // The overlay must start at the layout's origin and have its full size; a cover that was
        // smaller would leave an edge open to clicks.
        QCOMPARE(overlay->geometry(), layout->rect());
        // The keyboard goes to the cover (the window's focus widget).
        QCOMPARE(overlay->window()->focusWidget(), overlay);
        // A click on "Aprobar y guardar" under it does nothing.
        auto *approve = root->findChild<AppButton *>(QStringLiteral("note-approve"));
        // Carries the centre of the button into the overlay's coordinates by way of the screen. No
        // child of the overlay lies there, so a click at that point is the overlay's own to take.
        const QPoint at = overlay->mapFromGlobal(approve->mapToGlobal(approve->rect().center()));
        QCOMPARE(overlay->childAt(at), nullptr);
        QTest::mouseClick(overlay, Qt::LeftButton, {}, at);
        // Escape is tried as well as the click, since a key that got through could leave the
        // screen; the route checked below would then have changed.
        QTest::keyClick(overlay, Qt::Key_Escape);
        settle(*screen);
        // Still a draft: neither the click nor the key approved the note.
        QCOMPARE(screen->model->nota()->estado(), 3);
        QCOMPARE(_navigation->currentRoute(), QStringLiteral("/today-view"));
        screen->model->setNotaBusy(busy, false);
        settle(*screen);
        QVERIFY(!overlay->isVisible());
    }

    // ---- The window narrowed and widened --------------------------------------------------------

    // In the desktop shell the screen's layout follows the window across 840
    // px both ways, opened on either side, and fits the window each time.
    void layoutFollowsTheWindow_data()
    {
        QTest::addColumn<int>("first");
        QTest::newRow("opened wide") << 1280;
        // The widths lie on either side of the 840 px limit, so each row starts in a different
        // layout and has to build the other one later.
        QTest::newRow("opened narrow") << 683;
    }

    void layoutFollowsTheWindow()
    {
        QFETCH(int, first);
        putNote(3);
        testing_support::ShellWindow window(first, 800);
        SessionNoteView *view = showInShell(window);
        QVERIFY(view);
        QVERIFY(spinUntil([&] { return view->viewModel()->notaCargada(); }));
        // Picks the width on the other side of the limit: 1280 gives 683, and 683 gives 1280.
        const int other = first >= 840 ? 683 : 1280;
        // Opened at 1280 the window goes 1280, 683, 1280, 683, so each layout is shown twice. The
        // second visit checks a layout that already exists and has to take up the new width.
        for (const int width : {first, other, first, other}) {
            window.shell->resize(width, 800);
            // Some layout work is posted for later turns of the event loop. Ten rounds of about 5
            // ms let it finish before anything is measured.
            for (int i = 0; i < 10; ++i) {
                QCoreApplication::processEvents();
                QTest::qWait(5);
            }
            const bool wide = width >= 840;
            QTRY_COMPARE(view->layoutHost()->showsDesktop(), wide);
            QWidget *shown = view->layoutHost()->currentView();
            // The layout being shown must fill its host exactly; one that kept its width from
            // before the resize would be caught here.
            QCOMPARE(shown->width(), view->layoutHost()->width());
            // The host may be narrower than the window, since the shell can take part of the
            // width, but it must not be wider.
            QVERIFY(view->layoutHost()->width() <= width);
            if (!wide) {
                // The last tab ends inside the window.
                auto *tab = shown->findChild<QWidget *>(QStringLiteral("note-transcript-tab"));
                QVERIFY(tab);
                // The point at the tab's full width lies just past its last pixel, so being equal
                // to the window's width still means that it fits.
                QVERIFY(tab->mapTo(window.shell.get(), QPoint(tab->width(), 0)).x() <= width);
            }
            QVERIFY_GEOMETRY(window.shell.get());
            // The picture is of a layout opened wide and then narrowed, so it is not taken in the
            // row that starts narrow.
            if (width == 683 && first >= 840)
                QVERIFY(!testing_support::saveScreen(window.shell.get(), QStringLiteral("session-note-narrowed")).isEmpty());
        }
    }

    // A draft note opened on the desktop and then narrowed reads as one
    // opened narrow: the tabs, "Regenerar", the text and the risk pager's
    // arrows end inside the window, nothing is wider than the page.
    void aDraftOpenedWideFitsOnceNarrowed_data()
    {
        QTest::addColumn<int>("wide");
        QTest::addColumn<int>("narrow");
        QTest::addColumn<bool>("dark");
        // Two themes, two wide and two narrow widths make eight rows, with names such as "1280 to
        // 800 dark". Both narrow widths are below 840, so both end in the compact layout.
        for (const bool dark : {false, true})
            for (const int wide : {1280, 1440})
                for (const int narrow : {800, 420})
                    QTest::addRow("%d to %d %s", wide, narrow, dark ? "dark" : "light") << wide << narrow << dark;
    }
    void aDraftOpenedWideFitsOnceNarrowed()
    {
        QFETCH(int, wide);
        QFETCH(int, narrow);
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        putNote(3);
        testing_support::ShellWindow window(wide, 860);
        SessionNoteView *view = showInShell(window);
        QVERIFY(view);
        QVERIFY(spinUntil([&] { return view->viewModel()->notaCargada(); }));
        for (int i = 0; i < 10; ++i) {
            QCoreApplication::processEvents();
            QTest::qWait(5);
        }
        QVERIFY(view->layoutHost()->showsDesktop());
        // The compact layout has not been built yet. It is first created by the narrowing below,
        // which is the case under test: a layout born while the window changes size.
        QVERIFY(!view->layoutHost()->compactView());
        window.shell->resize(narrow, 860);
        QTRY_VERIFY(!view->layoutHost()->showsDesktop());
        // The layout host has already switched, but text still has to wrap to the new width, so a
        // few turns pass before the edges are measured.
        for (int i = 0; i < 10; ++i) {
            QCoreApplication::processEvents();
            QTest::qWait(5);
        }
        QWidget *compact = view->layoutHost()->currentView();
        QWidget *shell = window.shell.get();
        // The page's column is as wide as the page's viewport.
        auto *scroll = compact->findChild<QAbstractScrollArea *>(QStringLiteral("app-screen-scroll"));
        auto *column = compact->findChild<QWidget *>(QStringLiteral("app-screen-column"));
        QVERIFY(scroll && column);
        // A column wider than its viewport would be cut off at the side, even with each part
        // inside it placed correctly.
        QCOMPARE(column->width(), scroll->viewport()->width());
        for (const QString &name : {QStringLiteral("note-transcript-tab"), QStringLiteral("note-regenerate"),
                                    QStringLiteral("risk-next"), QStringLiteral("note-approve")}) {
            // Takes only a part that is visible, so a hidden one with the same name cannot satisfy
            // the check.
            QWidget *part = visible(compact, name);
            QVERIFY2(part, qPrintable(name));
            // The right edge in the shell's coordinates, so anything the shell places to the left
            // of the page is counted too.
            const int right = part->mapTo(shell, QPoint(part->width(), 0)).x();
            QVERIFY2(right <= shell->width(), qPrintable(QStringLiteral("%1 ends at %2").arg(name).arg(right)));
        }
        // Hidden texts are left out, because their size may date from before the resize and says
        // nothing about the page on screen.
        for (auto *text : compact->findChildren<NoteMarkdown *>())
            if (text->isVisibleTo(compact))
                QVERIFY2(text->mapTo(shell, QPoint(text->width(), 0)).x() <= shell->width(),
                         qPrintable(text->shownText().left(40)));
        QVERIFY_GEOMETRY(shell);
        QVERIFY(!testing_support::saveScreen(shell, QStringLiteral("session-note-draft-%1-narrowed-to-%2-%3")
                                                         .arg(wide)
                                                         .arg(narrow)
                                                         .arg(dark ? QStringLiteral("dark") : QStringLiteral("light")))
                     .isEmpty());
        // And wide again: the desktop layout fills the window.
        window.shell->resize(wide, 860);
        // The desktop layout already exists from the opening, so this checks that it takes up the
        // width again after having been put aside.
        QTRY_VERIFY(view->layoutHost()->showsDesktop());
        for (int i = 0; i < 10; ++i) {
            QCoreApplication::processEvents();
            QTest::qWait(5);
        }
        QVERIFY_GEOMETRY(shell);
        QVERIFY(!testing_support::saveScreen(shell, QStringLiteral("session-note-draft-%1-widened-%2")
                                                         .arg(wide)
                                                         .arg(dark ? QStringLiteral("dark") : QStringLiteral("light")))
                     .isEmpty());
    }

    // ---- Screenshots -------------------------------------------------------------------------------

    void screenshots_data() { themeRows(); }

    void screenshots()
    {
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        // Each theme row goes through both layouts, so the pictures' names carry the layout as
        // well as the theme. Every state below has its own block, which releases one screen before
        // the next state is stored.
        for (const bool desktop : {false, true}) {
            const QString layout = desktop ? QStringLiteral("desktop-") : QStringLiteral("compact-");
            putNote(3);
            {
                auto screen = open(desktop);
                settle(*screen);
                if (desktop) {
                    // The desktop picture includes the transcript, which loads apart from the
                    // note, so it is waited for and the screen settled again before the chat's
                    // height is checked.
                    QVERIFY(spinUntil([&] { return screen->model->turnosCargados(); }));
                    QVERIFY(!screen->model->turnos().isEmpty());
                    settle(*screen);
                    QVERIFY(screen->root->findChild<QWidget *>(QStringLiteral("transcript-chat"))->height() > 100);
                }
                settle(*screen);
                save(*screen, layout + QStringLiteral("draft"), dark);
                if (!desktop) {
                    // The reasoning and versions sheets over the page.
                    auto *host = new core::OverlayHost(screen->root.get());
                    // The host is laid over the screen's own root, so the sheets are part of the
                    // picture taken of that root. It is registered before the first tap, when the
                    // sheets are asked for.
                    core::locator().replace<core::BottomSheetService>(new core::BottomSheetService(host));
                    QVERIFY(screen->root->findChild<AppButton *>(QStringLiteral("note-reasoning"))->tap());
                    QVERIFY(sheetFrame(host, 2001));
                    settle(*screen);
                    QVERIFY(!testing_support::saveScreen(screen->root.get(), QStringLiteral("session-note-compact-reasoning-sheet")
                                                                                 + (dark ? QStringLiteral("-dark") : QStringLiteral("-light")))
                                 .isEmpty());
                    host->closeTop();
                    // The first sheet must be fully closed before the next one opens; otherwise it
                    // could still be in the picture or be found in its place.
                    QTRY_COMPARE(host->openCount(), 0);
                    QVERIFY(screen->root->findChild<AppButton *>(QStringLiteral("note-versions"))->tap());
                    QWidget *frame = sheetFrame(host, 2002);
                    QVERIFY(frame);
                    auto *versions = frame->findChild<NoteVersionsSheet *>();
                    // The sheet fetches its versions after it opens, so a picture taken at once
                    // would show it loading.
                    QVERIFY(spinUntil([&] { return !versions->loading(); }));
                    settle(*screen);
                    QVERIFY(!testing_support::saveScreen(screen->root.get(), QStringLiteral("session-note-compact-versions-sheet")
                                                                                 + (dark ? QStringLiteral("-dark") : QStringLiteral("-light")))
                                 .isEmpty());
                    host->closeTop();
                    QTRY_COMPARE(host->openCount(), 0);
                    settle(*screen);
                }
                // Busy: the cover over the whole screen.
                screen->model->setNotaBusy(SessionNoteViewModel::busyQuote(), true);
                settle(*screen);
                save(*screen, layout + QStringLiteral("busy"), dark);
                // The cover has to go before the next steps, since it takes every click and key
                // and would be in each later picture.
                screen->model->setNotaBusy(SessionNoteViewModel::busyQuote(), false);
                settle(*screen);
                if (!desktop) {
                    // The reasoning over the note tab.
                    screen->model->toggleThinking();
                    settle(*screen);
                    save(*screen, layout + QStringLiteral("reasoning-stream"), dark);
                    screen->model->toggleThinking();
                    settle(*screen);
                } else {
                    // The versions and reasoning panels.
                    auto *host = new core::OverlayHost(screen->root.get());
                    auto *panels = new DesktopDialogService;
                    panels->attach(host, nullptr);
                    // The dialog service is registered before the panels are opened below, so that
                    // they appear on this host and openCount can be used to follow them.
                    core::locator().replace<DesktopDialogService>(panels);
                    auto *content = screen->root->findChild<SessionNoteContent *>();
                    content->abrirVersiones();
                    QTRY_COMPARE(host->openCount(), 1);
                    auto *versions = host->findChild<NoteVersionsSheet *>();
                    // The null test keeps the wait from reading a sheet that was not found; in
                    // that case it runs out and the check fails.
                    QVERIFY(spinUntil([&] { return versions && !versions->loading(); }));
                    settle(*screen);
                    save(*screen, layout + QStringLiteral("versions-panel"), dark);
                    host->closeTop();
                    QTRY_COMPARE(host->openCount(), 0);
                    content->abrirRazonamiento();
                    QTRY_COMPARE(host->openCount(), 1);
                    settle(*screen);
                    save(*screen, layout + QStringLiteral("reasoning-panel"), dark);
                    host->closeTop();
                    QTRY_COMPARE(host->openCount(), 0);
                    // "Editar todo": the first section in place with "Sección 1 de n".
                    screen->model->editAll();
                    settle(*screen);
                    save(*screen, layout + QStringLiteral("editing-all"), dark);
                    runSync(screen->model->cancelarEdicion());
                    settle(*screen);
                }
                screen->model->editSection(screen->model->sections().first());
                settle(*screen);
                save(*screen, layout + QStringLiteral("editing"), dark);
                runSync(screen->model->cancelarEdicion());
                models::NotaVersionDto::Fields v;
                v.id = QStringLiteral("v1");
                v.numeroVersion = 1;
                v.estiloNota = 1;
                v.contenido = screen->model->nota()->contenido();
                // Last in this block on purpose: viewing an earlier version hides the edit
                // buttons, and nothing here goes back to the current one.
                screen->model->verVersion(models::NotaVersionDto(v));
                settle(*screen);
                save(*screen, layout + QStringLiteral("earlier-version"), dark);
            }
            // A draft with a risk of each severity: the pager on each.
            putNote(3);
            {
                // A reference into the server's stored note, so the added risk is there when the
                // screen opens below.
                Json &nota = *_server->sessions().find(kSesion)->nota;
                // A copy, not a reference: the fields are changed on the copy and it is then
                // appended, which leaves the second risk as it was and gives the note a third one.
                Json baja = nota["contenido"]["indicadoresRiesgo"][1];
                baja["tipo"] = "consumo_de_sustancias";
                baja["descripcion"] = "Consumo ocasional de alcohol los fines de semana.";
                baja["cita"] = "";
                baja["severidad"] = "baja";
                nota["contenido"]["indicadoresRiesgo"].push_back(baja);
                auto screen = open(desktop);
                settle(*screen);
                auto *pager = screen->root->findChild<RiskPager *>();
                QVERIFY(pager);
                // The severity only names the file; the picture shows whatever page the pager is
                // on. The names are right only while the note's risks stand in the order alta,
                // media, baja.
                for (const QString &severidad : {QStringLiteral("alta"), QStringLiteral("media"), QStringLiteral("baja")}) {
                    pager->goTo(pager->currentIndex());
                    settle(*screen);
                    save(*screen, layout + QStringLiteral("risk-") + severidad, dark);
                    pager->goTo(pager->currentIndex() + 1);
                    // The slide must be over before the next picture, or it would show parts of
                    // two risks.
                    QTRY_VERIFY(!pager->sliding());
                }
            }
            putNote(4);
            {
                auto screen = open(desktop);
                settle(*screen);
                save(*screen, layout + QStringLiteral("approved"), dark);
            }
            putNote(5, false);
            {
                auto screen = open(desktop);
                settle(*screen);
                save(*screen, layout + QStringLiteral("error"), dark);
            }
            putNote(2, false);
            (*_server->sessions().find(kSesion)->nota)["error"] = nullptr;
            {
                auto screen = open(desktop);
                settle(*screen);
                spinUntil([&] { return screen->model->realtimeActive(); });
                const Json nota = devnotes::demoNote(kSesion, 3, devnotes::demoDraftContent(), "2026-01-01T00:00:00.000Z", {});
                // A whole generation as a list of messages, each a pair of the event's name and
                // its payload, ready to be sent to the session's group.
                const auto steps = devnotes::pacedGeneration(kSesion, nota, "2026-01-01T00:00:00.000Z");
                // Holds back the last six messages so that the generation stays unfinished: a list
                // of 20 would send indexes 0 to 13. With the full list sent, the picture could
                // show a finished note.
                for (int i = 0; i < steps.size() - 6; ++i)
                    devnotes::notesHub(*_server).sendToGroup(devnotes::sessionGroup(kSesion), steps[i].first, steps[i].second);
                // Messages sent through the hub arrive on later turns, so the test waits until at
                // least two sections have reached the model.
                spinUntil([&] { return screen->model->seccionesParciales().size() >= 2; });
                // Moves the fixture's clock two seconds on without really waiting, so whatever the
                // screen runs on that clock has moved along in the picture.
                _clock->advance(2000);
                settle(*screen);
                save(*screen, layout + QStringLiteral("generating"), dark);
            }
            DevSesion *s = _server->sessions().find(kSesion);
            s->nota.reset();
            s->totalTramos = 0;
            s->duracionGrabadaSeg = 0;
            {
                auto screen = open(desktop);
                settle(*screen);
                spinUntil([&] { return screen->model->sinAudio(); });
                settle(*screen);
                save(*screen, layout + QStringLiteral("no-audio"), dark);
            }
            // The session was left with no note and no audio, so it is removed and the next
            // layout's putNote starts again without those zeros.
            _server->sessions().remove(kSesion);
        }
        // The reasoning card and the versions list as their panels show them.
        RazonamientoCard::Params card;
        const Json pasos = devnotes::demoNote(kSesion, 3, devnotes::demoDraftContent(), "2026-01-01T00:00:00.000Z", {})["razonamientoPasos"];
        // Reads the steps from the same demo note the server side uses and keeps their order, so
        // the card shows them in the sequence of the note.
        for (const Json &paso : pasos)
            card.pasos.append(models::RazonamientoPasoDto::fromJson(paso));
        card.onCerrar = [] {};
        RazonamientoCard reasoning(card);
        testing_support::showScreen(&reasoning, QSize(420, 760));
        QVERIFY(!testing_support::saveScreen(&reasoning, QStringLiteral("session-note-reasoning") +
                                                              (dark ? QStringLiteral("-dark") : QStringLiteral("-light")))
                     .isEmpty());
        models::NotaVersionDto::Fields actual;
        actual.id = QStringLiteral("actual");
        actual.numeroVersion = 3;
        actual.generadaEn = QDateTime::fromString(QStringLiteral("2026-01-05T13:07:00.000Z"), Qt::ISODateWithMs);
        // Starts as a copy of the current version, with the same date, and then takes its own id,
        // number and style; later changes to one do not touch the other.
        models::NotaVersionDto::Fields earlier = actual;
        earlier.id = QStringLiteral("v2");
        earlier.numeroVersion = 2;
        earlier.estiloNota = 1;
        NoteVersionsSheet::Params p;
        p.actual = models::NotaVersionDto(actual);
        p.embedded = false;
        // The loader runs later, when the sheet asks for its list, so it captures the earlier
        // version by value and returns that one entry.
        p.cargar = [earlier] { return versionsOf({models::NotaVersionDto(earlier)}); };
        NoteVersionsSheet sheet(p);
        testing_support::showScreen(&sheet, QSize(420, 500));
        QVERIFY(spinUntil([&] { return !sheet.loading(); }));
        // The list has loaded, but its rows may still be waiting for layout, so a few turns pass
        // before the picture is taken.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        QVERIFY(!testing_support::saveScreen(&sheet, QStringLiteral("session-note-versions") +
                                                          (dark ? QStringLiteral("-dark") : QStringLiteral("-light")))
                     .isEmpty());
    }
};

// QTEST_MAIN supplies main with the application object and runs the private slots in the order
// they are declared. The moc file is included after it because the Q_OBJECT class is defined in
// this source and not in a header.
QTEST_MAIN(TestSessionNoteScreens)
#include "test_session_note_screens.moc"
