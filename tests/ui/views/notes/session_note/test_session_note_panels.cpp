// The session note's side parts against the stand-in (DevServer): its
// reasoning, its risk indicators and its versions, as sheets in the compact
// layout and panels on the desktop.

#include "session_note_fixture.h"

using namespace session_note_fixture;

// Tests come in two kinds: some seed the server with putNote(), open a screen, settle it and then
// look widgets up by object name; others build a pager, card or sheet directly from its Params.
// QtTest calls init() and cleanup() around each test function and again around each data row, so
// no test may rely on what an earlier one left behind. Slots ending in _data only supply rows.
class TestSessionNotePanels : public QObject, protected SessionNoteFixture
{
    Q_OBJECT

private slots:
    // The bundled faces before any widget caches a font (icons included).
    void initTestCase() { AppFonts::loadAll(); }
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void anEarlierVersionOffersOnlyTheWayBack()
    {
        putNote(3);
        auto screen = open(false);
        settle(*screen);
        models::NotaVersionDto::Fields v;
        v.id = QStringLiteral("v1");
        v.numeroVersion = 1;
        // The version borrows the current note's own content, so whatever disappears below is due
        // to the version view and not to different text.
        v.contenido = screen->model->nota()->contenido();
        screen->model->verVersion(models::NotaVersionDto(v));
        settle(*screen);
        QWidget *root = screen->root.get();
        // The way back must be there while approving, editing and suggestions are gone; checking
        // only the absences would also pass on a screen that had failed to draw.
        QVERIFY(shown(root, QStringLiteral("note-back-to-current")));
        QVERIFY(!shown(root, QStringLiteral("note-approve")));
        QVERIFY(!shown(root, QStringLiteral("note-edit-S")));
        QVERIFY(!shown(root, QStringLiteral("note-suggestions")));
        QCOMPARE(root->findChild<StatusChip *>(QStringLiteral("note-chip"))->params().label, QStringLiteral("Borrador"));
        // Going back has to restore the approve button on the same screen, which shows that the
        // version view hid it and did not change the note.
        QTest::mouseClick(root->findChild<AppButton *>(QStringLiteral("note-back-to-current")), Qt::LeftButton);
        settle(*screen);
        QVERIFY(shown(root, QStringLiteral("note-approve")));
    }

    // Reasoning and versions open as bottom sheets at 55 %, dragged between 35 % and 85 %.
    void compactReasoningAndVersionsAreDraggableSheets()
    {
        putNote(3);
        Json version = Json::object();
        version["id"] = "ver-anterior";
        version["numeroVersion"] = 1;
        version["estado"] = 3;
        version["estiloNota"] = 1;
        version["enfoqueTerapeutico"] = 0;
        version["contenido"] = devnotes::demoDraftContent();
        version["generadaEn"] = "2025-12-31T21:00:00.000Z";
        version["razonamientoPasos"] = Json::array();
        // This assignment replaces the session's whole version list, so the sheet opened later has
        // exactly one earlier row to find. It needs the session that putNote() set up, because the
        // result of find() is dereferenced unchecked.
        _server->sessions().find(kSesion)->versiones = {version};
        auto screen = open(false);
        settle(*screen);
        auto *host = new core::OverlayHost(screen->root.get());
        // The overlay host and the sheet service are put in place before the first tap, so the
        // sheets open in this host, where sheetFrame() and openCount() look for them.
        core::locator().replace<core::BottomSheetService>(new core::BottomSheetService(host));
        // All the expected heights derive from this one and are rounded with qRound. A host 800
        // high would give 440 on opening, 680 at the upper limit and 280 at the lower.
        const int height = host->height();

        QVERIFY(screen->root->findChild<AppButton *>(QStringLiteral("note-reasoning"))->tap());
        QWidget *frame = sheetFrame(host, 2001);
        QVERIFY(frame);
        QCOMPARE(frame->height(), qRound(height * 0.55));
        QVERIFY(frame->findChild<RazonamientoCard *>());
        // The drag distance is far larger than the host, so the sheet must stop at its limit and
        // not where the pointer ends. Negative is upwards. The height is polled because it may
        // take a few event loop turns to settle.
        dragHandle(frame, -2000);
        QTRY_COMPARE(frame->height(), qRound(height * 0.85));
        dragHandle(frame, 2000);
        QTRY_COMPARE(frame->height(), qRound(height * 0.35));
        QVERIFY(frame->findChild<AppButton *>(QStringLiteral("razonamiento-cerrar"))->tap());
        // The first sheet must be gone before the next is opened; otherwise the host would hold
        // two and the later wait for zero would mix them up.
        QTRY_COMPARE(host->openCount(), 0);

        QVERIFY(screen->root->findChild<AppButton *>(QStringLiteral("note-versions"))->tap());
        frame = sheetFrame(host, 2002);
        QVERIFY(frame);
        QCOMPARE(frame->height(), qRound(height * 0.55));
        auto *sheet = frame->findChild<NoteVersionsSheet *>();
        QVERIFY(sheet);
        // Loading has to end before rows are sought, and the row itself is then polled for, since
        // the lambda both stores the pointer and reports whether it was found.
        QVERIFY(spinUntil([&] { return !sheet->loading(); }));
        QWidget *row = nullptr;
        QVERIFY(spinUntil([&] { return (row = frame->findChild<QWidget *>(QStringLiteral("version-row"))) != nullptr; }));
        // The row is found as a plain QWidget but tap() belongs to AppCard. The cast is unchecked,
        // so the widget named "version-row" has to stay an AppCard.
        QVERIFY(static_cast<AppCard *>(row)->tap());
        // The sheet closes first, then the earlier version is shown.
        QTRY_COMPARE(host->openCount(), 0);
        // QVERIFY returns from the test on failure, so this check also guards the dereference on
        // the next line.
        QVERIFY(screen->model->versionVista());
        QCOMPARE(screen->model->versionVista()->id(), QStringLiteral("ver-anterior"));
        QTRY_VERIFY(shown(screen->root.get(), QStringLiteral("note-back-to-current")));
    }

    void riskPagerPagesAndFollowsTheCount()
    {
        RiskPager::Params p;
        // It starts with a single risk, the case where the count is singular and the position has
        // nothing to tell and stays hidden.
        p.riesgos = {riesgo(QStringLiteral("ideacion_suicida"), QStringLiteral("alta"), QStringLiteral("Ideación pasiva."),
                            QStringLiteral("más fácil no despertarme"), 20)};
        RiskPager pager(p);
        pager.resize(380, 300);
        pager.show();
        QVERIFY(pager.isVisible());
        QCOMPARE(pager.findChild<TextLine *>(QStringLiteral("risk-count"))->text(), QStringLiteral("1 riesgo"));
        QVERIFY(!pager.findChild<QWidget *>(QStringLiteral("risk-position"))->isVisible());
        // The added risks leave out different fields: this one has no severity, quotation or
        // reference, the next has no description. The pager must accept both and still count them.
        p.riesgos.append(riesgo(QStringLiteral("consumo_de_sustancias"), QString(), QStringLiteral("Consumo ocasional."),
                                QString(), std::nullopt));
        p.riesgos.append(riesgo(QStringLiteral("aislamiento"), QStringLiteral("baja"), QString(), QStringLiteral("no salgo"), 3));
        // New parameters on a live pager keep the current page, here the first, so the position
        // reads "1 de 3" without any call to goTo().
        pager.setParams(p);
        QCOMPARE(pager.findChild<TextLine *>(QStringLiteral("risk-count"))->text(), QStringLiteral("3 riesgos"));
        QCOMPARE(pager.findChild<TextLine *>(QStringLiteral("risk-position"))->text(), QStringLiteral("1 de 3"));
        // The header reads as one line: icon, title, position and buttons on one middle.
        QCoreApplication::processEvents();
        // The parts may sit in different parents, so their centres are mapped to the pager before
        // they are compared.
        const auto middle = [&](const QString &name) {
            QWidget *part = pager.findChild<QWidget *>(name);
            return part->mapTo(&pager, part->rect().center()).y();
        };
        // The icon is reached through the parent of the count label, so the two must remain
        // siblings or the icon must at least stay below that parent.
        auto *icon = pager.findChild<QWidget *>(QStringLiteral("risk-count"))->parentWidget()->findChild<IconGlyph *>();
        QVERIFY(icon);
        const int iconMiddle = icon->mapTo(&pager, icon->rect().center()).y();
        // One pixel of difference is allowed because rect().center() works in whole pixels: a part
        // 20 high has its centre at 9, one 21 high at 10, even when both are centred on the same
        // line.
        for (const QString &name : {QStringLiteral("risk-count"), QStringLiteral("risk-position"), QStringLiteral("risk-next")})
            QVERIFY2(std::abs(middle(name) - iconMiddle) <= 1, qPrintable(name + QStringLiteral(": %1 against %2").arg(middle(name)).arg(iconMiddle)));
        // goTo() counts from zero while the label counts from one, so index 2 reads "3 de 3".
        pager.goTo(2);
        QCOMPARE(pager.findChild<TextLine *>(QStringLiteral("risk-position"))->text(), QStringLiteral("3 de 3"));
        pager.goTo(3); // outside: ignored
        QCOMPARE(pager.currentIndex(), 2);
        // The page being shown is the one removed. With two risks left, index 2 no longer exists
        // and the pager falls back to the last valid one, 1, shown as "2 de 2".
        p.riesgos.removeLast();
        pager.setParams(p);
        QCOMPARE(pager.currentIndex(), 1);
        QCOMPARE(pager.findChild<TextLine *>(QStringLiteral("risk-position"))->text(), QStringLiteral("2 de 2"));
        // With no risks left the pager hides itself, so its owner need not do so.
        p.riesgos.clear();
        pager.setParams(p);
        QVERIFY(!pager.isVisible());
    }

    // With animations on, a page slides in over 220 ms and then leaves the real page alone.
    void riskPagerSlidesToTheNextPage()
    {
        // The switch goes back to what it was, unset included: setting it to
        // "" would leave motion on for every later test of a program run by
        // hand, outside ctest's environment.
        const bool wasSet = qEnvironmentVariableIsSet("HALVORA_NO_ANIMATIONS");
        // qgetenv() returns an empty array for an unset variable as well as for an empty one,
        // which is why wasSet is kept beside it.
        const QByteArray before = qgetenv("HALVORA_NO_ANIMATIONS");
        // A failing QVERIFY returns from the middle of the test, so the restoring is left to a
        // scope guard, which runs on every return. It captures by value and does not depend on
        // later changes.
        const auto restore = qScopeGuard([wasSet, before] {
            if (wasSet)
                qputenv("HALVORA_NO_ANIMATIONS", before);
            else
                qunsetenv("HALVORA_NO_ANIMATIONS");
        });
        // The value must be in place before goTo(), which is where the choice between sliding and
        // changing at once shows.
        qputenv("HALVORA_NO_ANIMATIONS", "0");
        RiskPager::Params p;
        p.riesgos = {riesgo(QStringLiteral("ideacion_suicida"), QStringLiteral("alta"), QStringLiteral("Ideación pasiva."),
                            QStringLiteral("más fácil no despertarme"), 20),
                     riesgo(QStringLiteral("aislamiento"), QStringLiteral("baja"), QString(), QStringLiteral("no salgo"), 3)};
        RiskPager pager(p);
        pager.resize(380, 300);
        pager.show();
        // The clock starts before goTo(), so the time measured covers the whole slide and can only
        // be longer than it, never shorter.
        QElapsedTimer timer;
        timer.start();
        pager.goTo(1);
        QVERIFY(pager.sliding());
        QVERIFY(pager.findChild<QWidget *>(QStringLiteral("risk-page-slide"))->isVisible());
        // The label already names the new page while the slide is still running; it does not wait
        // for the motion to end.
        QCOMPARE(pager.findChild<TextLine *>(QStringLiteral("risk-position"))->text(), QStringLiteral("2 de 2"));
        QTRY_VERIFY_WITH_TIMEOUT(!pager.sliding(), 3000);
        // Only a lower bound is tested, with 20 ms of slack for timer precision: a slide of 220 ms
        // must take at least 200. A slow machine may take longer, up to the 3000 ms of the wait
        // above.
        QVERIFY(timer.elapsed() >= RiskPager::kPageMs - 20);
        // Without motion the page changes at once, whatever the environment says.
        qputenv("HALVORA_NO_ANIMATIONS", "1");
        // The same pager obeys the changed variable, so the setting must not be fixed when the
        // pager is built. No wait is needed here: sliding() has to be false as soon as goTo()
        // returns.
        pager.goTo(0);
        QVERIFY(!pager.sliding());
    }

    void riskTexts_data()
    {
        // Each row pairs a type with an unrelated severity, so one row checks two functions.
        // Labels ignore surrounding blanks and case, and underscores become spaces: "
        // Intento_Suicida_Atribuido " gives "Intento suicida atribuido". The accent in "Ideación"
        // is not in its key, so that label cannot come from such rewriting alone.
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("tipoLabel");
        QTest::addColumn<QString>("severidad");
        QTest::addColumn<QString>("severidadLabel");
        QTest::newRow("suicidal") << "ideacion_suicida" << "Ideación suicida" << "alta" << "Alta";
        QTest::newRow("attempt") << " Intento_Suicida_Atribuido " << "Intento suicida atribuido" << "" << "Media";
        QTest::newRow("words") << "consumo_de_sustancias" << "Consumo de sustancias" << "BAJA" << "Baja";
        // A type made only of separators counts as empty and gets the general label "Riesgo". A
        // severity outside the usual three keeps its own word with a capital, while an empty one
        // becomes "Media".
        QTest::newRow("empty") << "__" << "Riesgo" << "crítica" << "Crítica";
        QTest::newRow("blank") << "" << "Riesgo" << "media" << "Media";
    }

    void riskTexts()
    {
        QFETCH(QString, tipo);
        QFETCH(QString, tipoLabel);
        QFETCH(QString, severidad);
        QFETCH(QString, severidadLabel);
        QCOMPARE(ui::etiquetaTipoRiesgo(tipo), tipoLabel);
        QCOMPARE(ui::etiquetaSeveridad(severidad), severidadLabel);
    }

    void riskText()
    {
        // Description, quotation in curly quotes and turn reference are joined in that order.
        QCOMPARE(ui::textoRiesgo(riesgo({}, {}, QStringLiteral("Desc."), QStringLiteral("cita"), 4)),
                 QStringLiteral("Desc. “cita” (ver 4)"));
        // A quotation already contained in the description is not repeated, and its reference is
        // dropped with it.
        QCOMPARE(ui::textoRiesgo(riesgo({}, {}, QStringLiteral("Dijo la cita."), QStringLiteral("la cita"), 4)),
                 QStringLiteral("Dijo la cita."));
        // A quotation that brings its own marks gets no second pair, and without a description it
        // stands alone.
        QCOMPARE(ui::textoRiesgo(riesgo({}, {}, QString(), QStringLiteral("«ya citada»"), std::nullopt)),
                 QStringLiteral("«ya citada»"));
        // The reference belongs to the quotation: with none, the turn number 2 does not appear.
        QCOMPARE(ui::textoRiesgo(riesgo({}, {}, QStringLiteral("Solo."), QString(), 2)), QStringLiteral("Solo."));
    }

    void versionsList()
    {
        models::NotaVersionDto::Fields actual;
        actual.id = QStringLiteral("actual");
        actual.numeroVersion = 3;
        models::NotaVersionDto::Fields earlier;
        earlier.id = QStringLiteral("v1");
        earlier.numeroVersion = 1;
        earlier.estiloNota = 1;
        earlier.marcoNombre = QStringLiteral("Mi marco");
        earlier.generadaEn = QDateTime::fromString(QStringLiteral("2026-01-05T13:07:00.000Z"), Qt::ISODateWithMs);
        // The two levels tell apart two kinds of nothing: the outer one is empty until onSelect
        // has run, the inner one is empty when the choice was the current version, which is
        // reported as no version at all.
        std::optional<std::optional<models::NotaVersionDto>> chosen;
        NoteVersionsSheet::Params p;
        p.actual = models::NotaVersionDto(actual);
        // The version on view is matched by id, so the row of "v1" is selected and the current one
        // is not, although it is the newer.
        p.vistaId = QStringLiteral("v1");
        // The loader owns a copy of the version and can be called again at any time, while
        // onSelect below writes to a local by reference and so needs that local to outlive the
        // sheet.
        p.cargar = [earlier] { return versionsOf({models::NotaVersionDto(earlier)}); };
        p.onSelect = [&](std::optional<models::NotaVersionDto> v) { chosen = v; };
        NoteVersionsSheet sheet(p);
        sheet.resize(380, 500);
        sheet.show();
        QVERIFY(spinUntil([&] { return !sheet.loading(); }));
        const auto rows = sheet.findChildren<QWidget *>(QStringLiteral("version-row"));
        QCOMPARE(rows.size(), 1);
        QVERIFY(rows[0]->property("selected").toBool());
        QVERIFY(!sheet.findChild<QWidget *>(QStringLiteral("version-row-actual"))->property("selected").toBool());
        // Style 1 reads "DAP", and the version's own framework name is used for the second half.
        QCOMPARE(NoteVersionsSheet::estiloYMarco(models::NotaVersionDto(earlier)), QStringLiteral("DAP · Mi marco"));
        QCOMPARE(NoteVersionsSheet::fecha(models::NotaVersionDto(actual)), QStringLiteral("Sin fecha de generación"));
        // Choosing the current row must call the handler, but with an empty value.
        QTest::mouseClick(sheet.findChild<QWidget *>(QStringLiteral("version-row-actual")), Qt::LeftButton);
        QVERIFY(chosen.has_value());
        QVERIFY(!chosen->has_value());

        NoteVersionsSheet::Params none = p;
        none.cargar = [] { return versionsOf({}); };
        NoteVersionsSheet empty(none);
        QVERIFY(spinUntil([&] { return !empty.loading(); }));
        // This sheet is never shown, so only the existence of the empty message is checked, not
        // its visibility.
        QVERIFY(empty.findChild<QWidget *>(QStringLiteral("note-versions-empty")));

        // A list that could not be read (a 404 as much as a 500) is no
        // "no earlier versions": it says so, and "Reintentar" asks again;
        // failing again, it says when it tried.
        for (const int status : {404, 500}) {
            // The counter is new for each status and is declared before the sheet, so it outlives
            // the loader that writes through its address.
            int asked = 0;
            NoteVersionsSheet::Params failing = p;
            failing.cargar = [status, &asked] { return versionsFailing(status, &asked); };
            NoteVersionsSheet unread(failing);
            unread.resize(380, 500);
            unread.show();
            QVERIFY(spinUntil([&] { return !unread.loading(); }));
            QVERIFY(!unread.findChild<QWidget *>(QStringLiteral("note-versions-empty")));
            auto *message = unread.findChild<TextLine *>(QStringLiteral("note-versions-failed-message"));
            QVERIFY(message && message->isVisible());
            QCOMPARE(message->text(), NoteVersionsSheet::failedText());
            // The current version stays, to choose.
            QVERIFY(unread.findChild<QWidget *>(QStringLiteral("version-row-actual"))->isVisible());
            auto *retry = unread.findChild<QWidget *>(QStringLiteral("note-versions-retry"));
            QVERIFY(retry && retry->isVisible());
            QTest::mouseClick(retry, Qt::LeftButton);
            // Both conditions are needed: loading() may still be false just after the click,
            // before the second request has begun. The count is 2 because the first load counts as
            // one and the retry as another.
            QVERIFY(spinUntil([&] { return asked == 2 && !unread.loading(); }));
            // Deferred deletions are carried out by hand, so that findChild() cannot return a
            // widget that was replaced and is only waiting to be deleted.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            auto *detail = unread.findChild<TextLine *>(QStringLiteral("note-versions-failed-detail"));
            QVERIFY(detail);
            QVERIFY2(detail->text().contains(QStringLiteral("Lo intentamos de nuevo a las ")), qPrintable(detail->text()));
            QVERIFY_GEOMETRY(&unread);
        }
    }

    // The banner over an earlier version is one sentence, the date after the
    // version, wrapping as one paragraph at every desktop width.
    void theEarlierVersionBannerIsOneSentence_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        // Three widths by two themes give six rows, named like "900 dark".
        for (const int width : {900, 1280, 1440})
            for (const bool dark : {false, true})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(width).arg(dark ? "dark" : "light"))) << width << dark;
    }

    void theEarlierVersionBannerIsOneSentence()
    {
        QFETCH(int, width);
        QFETCH(bool, dark);
        // The theme is set before the screen is built and stays in scope until its picture has
        // been saved at the end.
        testing_support::ScreenTheme theme(dark);
        putNote(3);
        auto screen = open(true, QSize(width, 900));
        settle(*screen);
        models::NotaVersionDto::Fields v;
        v.id = QStringLiteral("v1");
        v.numeroVersion = 1;
        v.contenido = screen->model->nota()->contenido();
        // The checks below look for the words before the date and not for the date itself, so the
        // machine's time zone cannot change the result.
        v.generadaEn = QDateTime(QDate(2025, 3, 11), QTime(14, 5), Qt::UTC);
        screen->model->verVersion(models::NotaVersionDto(v));
        settle(*screen);
        QWidget *root = screen->root.get();
        QVERIFY(shown(root, QStringLiteral("note-version-banner")));
        auto *text = root->findChild<TextLine *>(QStringLiteral("note-version-banner-text"));
        QVERIFY2(text->displayText().startsWith(QStringLiteral("Estás viendo la Versión 1"))
                     && text->displayText().contains(QStringLiteral(" · Generada el ")),
                 qPrintable(text->displayText()));
        // Nothing else in the banner holds words beside it.
        int wordy = 0;
        // Hidden and blank lines do not count, so the one line left must be the sentence itself. A
        // date put back into a label of its own would make it two.
        for (TextLine *line : root->findChild<QWidget *>(QStringLiteral("note-version-banner"))->findChildren<TextLine *>())
            if (line->isVisibleTo(root) && !line->displayText().trimmed().isEmpty())
                ++wordy;
        QCOMPARE(wordy, 1);
        save(*screen, QStringLiteral("version-banner-%1").arg(width), dark);
    }

    // "Versiones" opens a panel with its heading and close button; Esc closes it.
    void desktopVersionsPanelClosesOnEsc()
    {
        putNote(3);
        auto screen = open(true);
        auto *host = new core::OverlayHost(screen->root.get());
        auto *panels = new DesktopDialogService;
        panels->attach(host, nullptr);
        // The panel service has to be attached to its host and registered before the versions are
        // opened below, so that the panel appears in this host.
        core::locator().replace<DesktopDialogService>(panels);
        settle(*screen);
        testing_support::PersonWalk walk(screen->root.get());
        screen->root->findChild<SessionNoteContent *>()->abrirVersiones();
        QVERIFY2(walk.waitFor(QStringLiteral("note-versions-panel")), qPrintable(walk.why()));
        auto *panel = walk.find<DesktopSidePanel>(QStringLiteral("note-versions-panel"));
        QVERIFY(panel->findChild<NoteVersionsSheet *>());
        QCOMPARE(panel->header()->findChild<TextLine *>()->text(), QStringLiteral("Versiones"));
        // Once the panel has slid in from the window's edge.
        QVERIFY2(spinUntil([&] { return walk.shows(QStringLiteral("Versión 1")); }), qPrintable(walk.describe()));
        QVERIFY_GEOMETRY(screen->root.get());
        // The key goes through the walk as a person's would. The panel has to take it: if it went
        // on to the screen, the route checked below could change.
        QVERIFY(walk.key(Qt::Key_Escape));
        QVERIFY2(walk.waitGone(QStringLiteral("note-versions-panel")), qPrintable(walk.why()));
        QTRY_COMPARE(host->openCount(), 0);
        // Esc closed the panel only: the screen did not go back.
        QCOMPARE(_navigation->currentRoute(), QStringLiteral("/today-view"));
        QVERIFY(walk.find(QStringLiteral("note-section-S")));
    }

    // The desktop side panel: its own wording, no full-text switch, the
    // transcript in its own scroll area within the height budget.
    void desktopSidePanelScrollsOnItsOwn()
    {
        putNote(3);
        auto screen = open(true, QSize(1280, 800));
        settle(*screen);
        // The turns arrive after the first settle, so the screen is settled again once they are
        // loaded; the scroll area's height and range are measured only then.
        QVERIFY(spinUntil([&] { return screen->model->turnosCargados(); }));
        settle(*screen);
        QWidget *root = screen->root.get();
        QVERIFY(!shown(root, QStringLiteral("transcript-full-text")));
        auto *scroll = root->findChild<QScrollArea *>(QStringLiteral("transcript-scroll"));
        QVERIFY(scroll && scroll->isVisibleTo(root));
        // The budget is the window's height less 320, but never under 360. A window 800 high
        // allows 480; below 680 the floor of 360 takes over.
        QVERIFY(scroll->height() <= std::max(360, root->window()->height() - 320));
        // A range above zero means that the transcript is longer than its area and scrolls inside
        // it.
        QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
        QVERIFY(!shown(root, QStringLiteral("transcript-empty")));
        // The first screen has already loaded its turns, so the transcript is removed on the
        // server and a second screen is opened to read the session afresh.
        _server->sessions().find(kSesion)->transcripcion.reset();
        auto empty = open(true);
        settle(*empty);
        QVERIFY(spinUntil([&] { return empty->model->turnosCargados(); }));
        settle(*empty);
        QTRY_VERIFY(shown(empty->root.get(), QStringLiteral("transcript-empty")));
        QCOMPARE(empty->root->findChild<TextLine *>(QStringLiteral("transcript-empty"))->text(),
                 QStringLiteral("Esta sesión no tiene transcripción."));
    }

    // "Ocultar" on the live card flips the flag the note tab reads: once the
    // note is written the reasoning shows over it, and its "Ocultar" hides it.
    void compactReasoningShownAndHidden()
    {
        // The note begins in state 2, not the 3 awaited further down, and its error is cleared, so
        // the screen can follow the generation live. putNote() must come first, as the note is
        // dereferenced on the next line.
        putNote(2, false);
        (*_server->sessions().find(kSesion)->nota)["error"] = nullptr;
        auto screen = open(false);
        settle(*screen);
        // Events are sent only once the model is live; earlier ones could miss the screen.
        QVERIFY(spinUntil([&] { return screen->model->realtimeActive(); }));
        QWidget *root = screen->root.get();
        const Json nota = devnotes::demoNote(kSesion, 3, devnotes::demoDraftContent(), "2026-01-01T00:00:00.000Z", {});
        const auto steps = devnotes::pacedGeneration(kSesion, nota, "2026-01-01T00:00:00.000Z");
        // The last six events are held back so that the live card is still up when its toggle is
        // clicked. With 40 steps, 34 would go out here and the rest after the click.
        for (int i = 0; i < steps.size() - 6; ++i)
            devnotes::notesHub(*_server).sendToGroup(devnotes::sessionGroup(kSesion), steps[i].first, steps[i].second);
        QVERIFY(spinUntil([&] { return screen->model->vistaPreviaVisible(); }));
        testing_support::PersonWalk walk(root);
        QVERIFY2(walk.click(QStringLiteral("razonamiento-toggle")), qPrintable(walk.why()));
        QVERIFY(screen->model->showThinking());
        for (int i = steps.size() - 6; i < steps.size(); ++i)
            devnotes::notesHub(*_server).sendToGroup(devnotes::sessionGroup(kSesion), steps[i].first, steps[i].second);
        // The stored note is brought in line with the events just sent, so that reading it from
        // the server gives the finished note too.
        _server->sessions().find(kSesion)->nota = nota;
        QVERIFY(spinUntil([&] { return screen->model->nota() && screen->model->nota()->estado() == 3; }));
        settle(*screen);
        QVERIFY2(walk.waitFor(QStringLiteral("reasoning-stream")), qPrintable(walk.why()));
        // Either spelling is accepted, so the test does not depend on whether the heading is put
        // in capitals in the text or only on display.
        QVERIFY2(walk.shows(QStringLiteral("RAZONAMIENTO")) || walk.shows(QStringLiteral("Razonamiento")), qPrintable(walk.describe()));
        auto *stream = root->findChild<ReasoningStream *>();
        QVERIFY(!stream->text()->text().isEmpty());
        QVERIFY(stream->scrollArea()->height() <= 140);
        save(*screen, QStringLiteral("compact-reasoning-stream"), false);
        QVERIFY2(walk.click(QStringLiteral("reasoning-stream-hide")), qPrintable(walk.why()));
        QVERIFY2(walk.waitGone(QStringLiteral("reasoning-stream")), qPrintable(walk.why()));
        // The widget going away is not enough: the flag shared with the live card must be off
        // again as well.
        QVERIFY(!screen->model->showThinking());
    }

    // A step with a detail opens and closes on a click; opened steps stay
    // open as more arrive, and the live list follows the newest step.
    void reasoningCardOpensDetails()
    {
        RazonamientoCard::Params p;
        p.enVivo = true;
        for (int i = 0; i < 12; ++i) {
            models::RazonamientoPasoDto::Fields f;
            f.orden = i;
            // The part before "#@" is the step's line and the part after it the detail. arg()
            // fills both %1 places, so step 3 names part 3 twice.
            f.texto = QStringLiteral("Leyendo la parte %1#@Leo las intervenciones %1 y sus citas").arg(i);
            p.pasos.append(models::RazonamientoPasoDto(f));
        }
        // An empty handler is enough, because the toggle button is only looked for here and never
        // pressed.
        p.onToggle = [] {};
        RazonamientoCard card(p);
        testing_support::showScreen(&card, QSize(380, 320));
        QCOMPARE(card.findChild<TextLine *>(QStringLiteral("razonamiento-overline"))->text(), QStringLiteral("RAZONAMIENTO"));
        QVERIFY(card.findChild<AppButton *>(QStringLiteral("razonamiento-toggle")));
        QCOMPARE(card.scrollArea()->height(), RazonamientoCard::kListHeight);
        // A live card keeps its list at the bottom. The position is polled since the scroll range
        // is known only after the layout has run.
        QTRY_COMPARE(card.scrollArea()->verticalScrollBar()->value(), card.scrollArea()->verticalScrollBar()->maximum());
        const auto rows = card.findChildren<QWidget *>(QStringLiteral("razonamiento-paso"));
        QWidget *first = rows.first();
        auto *detail = first->findChild<TextLine *>(QStringLiteral("razonamiento-detalle"));
        QVERIFY(!detail->isVisibleTo(&card));
        // The list followed the newest step, so the first row is brought back into view before it
        // is clicked.
        card.scrollArea()->ensureWidgetVisible(first);
        // The point is fixed near the top of the row. The default, its centre, would move down
        // once the detail opens, and the second click below must land on the same line as this
        // one.
        QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(30, 8));
        QVERIFY(detail->isVisibleTo(&card));
        QVERIFY(card.abiertos().contains(0));
        models::RazonamientoPasoDto::Fields more;
        more.orden = 12;
        more.texto = QStringLiteral("Redactando");
        p.pasos.append(models::RazonamientoPasoDto(more));
        // The pointers to the first row and its detail are used again after this call, so
        // setParams() must keep existing rows and only add the thirteenth; rebuilding them would
        // lose the open state too.
        card.setParams(p);
        QCOMPARE(card.rowCount(), 13);
        QVERIFY(detail->isVisibleTo(&card));
        QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(30, 8));
        QVERIFY(!detail->isVisibleTo(&card));
    }

    // The severity chip reads the label alone, in the alert colour only for "alta".
    void riskSeverityChip_data()
    {
        QTest::addColumn<QString>("severidad");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("alerta");
        // The blank and the capital in " Alta" must affect neither the label nor the alert.
        QTest::newRow("alta") << " Alta" << "Alta" << true;
        QTest::newRow("media") << "media" << "Media" << false;
        // A missing severity reads as "Media" and raises no alert.
        QTest::newRow("missing") << "" << "Media" << false;
        QTest::newRow("baja") << "baja" << "Baja" << false;
        QTest::newRow("other") << "moderada" << "Moderada" << false;
    }

    void riskSeverityChip()
    {
        QFETCH(QString, severidad);
        QFETCH(QString, label);
        QFETCH(bool, alerta);
        RiskPager::Params p;
        p.riesgos = {riesgo(QStringLiteral("ideacion_suicida"), severidad, QStringLiteral("Ideación pasiva."),
                            QStringLiteral("más fácil no despertarme"), 20)};
        p.maxOrden = 30;
        RiskPager pager(p);
        testing_support::showScreen(&pager, QSize(380, 300));
        QWidget *chip = pager.findChild<QWidget *>(QStringLiteral("risk-severity"));
        QCOMPARE(chip->findChild<TextLine *>()->text(), label);
        // An unset property also reads as false, so the "alta" row is the one that proves the chip
        // sets it.
        QCOMPARE(chip->property("alerta").toBool(), alerta);
        // The risk text is rich text: its quotation and reference are tappable.
        QVERIFY(pager.findChild<NoteRichText *>(QStringLiteral("risk-text")));
        QVERIFY(!pager.findChild<NoteMarkdown *>());
    }

    // The pager once shown wide narrows with its column: the width its risk's
    // text was laid out at is no floor.
    void riskPagerNarrowsAfterBeingWide()
    {
        RiskPager::Params p;
        p.riesgos = {riesgo(QStringLiteral("ideacion_suicida"), QStringLiteral("alta"),
                            QStringLiteral("Ideación pasiva sin plan, referida a la semana pasada."),
                            QStringLiteral("a veces pienso que sería más fácil no despertarme"), 20),
                     riesgo(QStringLiteral("autolesion"), QStringLiteral("media"), QStringLiteral("Rascado."),
                            QStringLiteral("me rasco hasta lastimarme"), 21)};
        p.maxOrden = 30;
        RiskPager pager(p);
        testing_support::showScreen(&pager, QSize(1100, 300));
        // The text must first really have been laid out wide, or the narrowing below would prove
        // nothing.
        QVERIFY(visible<NoteRichText>(&pager, QStringLiteral("risk-text"))->width() > 1000);
        // A layout does not let a widget go below its minimum size hint, so this must already fit
        // 360 while the pager is still wide.
        QVERIFY2(pager.minimumSizeHint().width() <= 360, qPrintable(QString::number(pager.minimumSizeHint().width())));
        testing_support::showScreen(&pager, QSize(360, 300));
        QCOMPARE(pager.width(), 360);
        auto *next = pager.findChild<QWidget *>(QStringLiteral("risk-next"));
        // The right edge of the last button is checked too, since the pager could have the right
        // width and still let its header run over.
        QVERIFY(next->mapTo(&pager, QPoint(next->width(), 0)).x() <= 360);
        QVERIFY_GEOMETRY(&pager);
    }

    void versionsApproachFallsBackToTheProfile()
    {
        models::NotaVersionDto::Fields v;
        // An approach number without a name of its own falls back to the profile wording, while 5
        // has one. The style is left unset, which reads "SOAP".
        v.enfoqueTerapeutico = 9;
        QCOMPARE(NoteVersionsSheet::estiloYMarco(models::NotaVersionDto(v)), QStringLiteral("SOAP · Usar el de mi perfil"));
        v.enfoqueTerapeutico = 5;
        QCOMPARE(NoteVersionsSheet::estiloYMarco(models::NotaVersionDto(v)), QStringLiteral("SOAP · Humanista"));
    }
};

// The macro supplies main() with an application object, which the widgets need. The .moc file is
// included because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestSessionNotePanels)
#include "test_session_note_panels.moc"
