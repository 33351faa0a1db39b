/*
 * Drives the intake form editor as real widgets against the rig's development server and checks
 * what a person sees, presses and types. An EditorScreen holds the rig, puts the view into it and
 * reaches the view model through that view. A test waits for the load, acts through taps, keys or
 * the view model, lets the rig settle, then compares widgets, view model state and recorded
 * requests. Widgets are found by object name, and the names of question widgets end in the
 * question's clave. A server fault has to be set before the request it is meant for.
 */
#include "core/overlay_host.h"
#include "support/geometry_check.h"
#include "support/intake_forms_rig.h"
#include "ui/views/intake_forms/formulario_admision_editor/formulario_admision_editor_desktop.h"
#include "ui/views/intake_forms/formulario_admision_editor/formulario_admision_editor_view.h"
#include "ui/views/intake_forms/formulario_admision_editor/pregunta_card.h"
#include "ui/views/intake_forms/formulario_admision_editor/pregunta_editor_body.h"
#include "ui/views/intake_forms/formulario_admision_editor/formulario_admision_editor_view_model.h"
#include "ui/views/intake_forms/formulario_admision_editor/pregunta_editor_body.h"
#include "ui/widgets/common/desktop_collapsible_card.h"
#include "ui/widgets/common/desktop_editor_card.h"
#include "ui/widgets/common/desktop_reorderable_list.h"
#include "ui/widgets/common/desktop_text_field.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

using models::TipoPregunta;
using testing_support::IntakeFormsRig;
using testing_support::spinUntil;

namespace {

// The stored demo form that the tests open. Passed as the id it makes the editor load from the
// server, while std::nullopt in its place starts a new, unsaved form.
const QString kGeneral = QString::fromLatin1(devdemo::intakeFormId);
// Loading and saving the form share this path, so the moment a fault is set decides which of the
// two it hits: before the view exists it meets the load, after settled() it meets the save.
const QByteArray kGeneralPath = "/api/app/formulario-admision/" + QByteArray(devdemo::intakeFormId);

// The rig is declared first, so it is built before the view is put into it. The view is a plain
// pointer handed to the rig; nothing here deletes it.
struct EditorScreen {
    IntakeFormsRig rig;
    FormularioAdmisionEditorView *view;

    // The before hook runs when the rig is ready but the view does not exist yet. That is the
    // place for server faults the first load must meet, or for routes that must already be on the
    // navigation stack.
    EditorScreen(bool desktop, std::optional<QString> id, bool embebido = false, QSize size = QSize(1280, 800),
                 std::function<void(IntakeFormsRig &)> before = {})
        : rig(desktop, size)
    {
        if (before)
            before(rig);
        FormularioAdmisionEditorView::Params params;
        params.formularioId = id;
        params.embebido = embebido;
        view = rig.put(new FormularioAdmisionEditorView(params));
    }
    // No request may outlive the stand-in it went to.
    ~EditorScreen() { spinUntil([&] { return !vm()->ocupado(); }); }
    FormularioAdmisionEditorViewModel *vm() const { return view->viewModel(); }
    // Waits for the load to end either way, with a counted load or with an error, and then for the
    // widgets to catch up. A new form reads nothing and keeps cargas() at 0, so tests with
    // std::nullopt must not wait with this; they call rig.settle() or go straight on.
    bool settled() const
    {
        const bool ok = spinUntil([&] { return !vm()->ocupado() && (vm()->cargas() > 0 || vm()->error()); });
        rig.settle();
        return ok;
    }
    // Question widgets are named after this key and not after the position. A key read before a
    // move therefore still finds the same question afterwards. The index must be one of the
    // present questions.
    QString clave(int i) const { return QString::number(vm()->preguntas()[i].clave); }
    // Gives the QLineEdit inside a DesktopTextField, or null when no field has that name. The
    // compact editor's question field is not reached this way; its test searches the question's
    // editor body instead.
    QLineEdit *line(const QString &name) const
    {
        auto *field = rig.find<DesktopTextField>(name);
        return field ? field->findChild<QLineEdit *>() : nullptr;
    }
    int puts() const { return int(rig.app.server.requestsTo(kGeneralPath).size()) - gets(); }
    int gets() const
    {
        int n = 0;
        for (const auto &r : rig.app.server.requestsTo(kGeneralPath))
            n += r.method == "GET" ? 1 : 0;
        return n;
    }
};

} // namespace

class TestFormularioAdmisionEditorView : public QObject
{
    Q_OBJECT

private slots:
    // QTest calls this once before the first test. The fonts have to be there before a view is
    // built, since text widths feed the layouts that the geometry checks measure.
    void initTestCase() { AppFonts::loadAll(); }

    // Two settings choose among three layouts. On the desktop, embebido picks the plain editor and
    // its absence the full page with a header; without the desktop setting the compact layout is
    // used.
    void theLayoutFollowsTheSetting()
    {
        EditorScreen embedded(true, kGeneral, true);
        QVERIFY(qobject_cast<FormularioAdmisionEditorDesktop *>(embedded.view->currentLayout()));
        EditorScreen page(true, kGeneral);
        QVERIFY(qobject_cast<FormularioAdmisionEditorDesktopPage *>(page.view->currentLayout()));
        EditorScreen compact(false, kGeneral, false, QSize(420, 800));
        QVERIFY(qobject_cast<FormularioAdmisionEditorCompact *>(compact.view->currentLayout()));
    }

    void aNewFormOnTheDesktopPage()
    {
        EditorScreen s(true, std::nullopt);
        s.rig.settle();
        auto *header = s.rig.find<QWidget>("formulario-editor-page-header");
        QVERIFY(header);
        QVERIFY(header->findChild<TextLine *>() != nullptr);
        QStringList texts;
        // The header holds several text lines without names of their own, so their texts are
        // collected and searched, whatever their order.
        for (TextLine *line : header->findChildren<TextLine *>())
            texts << line->text();
        QVERIFY(texts.contains("Nuevo formulario"));
        QVERIFY(texts.contains("Formularios de admisión"));
        // A form that was not saved yet has nothing to delete on the server, so the button is
        // absent and not merely disabled.
        QVERIFY(!s.rig.find<QWidget>("formulario-eliminar"));
        const QString k = s.clave(0);
        // With a single question there is no place to move it to, and it may not be removed
        // because a form keeps at least one. Duplicating is the one card action that still makes
        // sense.
        QVERIFY(s.rig.find<TapSurface>("subir-" + k)->looksDisabled());
        QVERIFY(s.rig.find<TapSurface>("bajar-" + k)->looksDisabled());
        QVERIFY(s.rig.find<TapSurface>("eliminar-pregunta-" + k)->looksDisabled());
        QVERIFY(!s.rig.find<TapSurface>("duplicar-" + k)->looksDisabled());
        QCOMPARE(s.rig.find<QWidget>("pregunta-pista")->findChild<TextLine *>()->text(), QString("Respuesta corta"));
    }

    // Fields are made again only when their key changes: after a load, not while typing.
    void typingNeverRecreatesAField()
    {
        EditorScreen s(true, kGeneral, true);
        QVERIFY(s.settled());
        QLineEdit *titulo = s.line("f-titulo-1");
        QVERIFY(titulo);
        QCOMPARE(titulo->text(), QString("Admisión general"));
        // The third question is the one the editor opens after loading this form, so its text
        // field exists without a tap on its header.
        const QString k = s.clave(2);
        QLineEdit *pregunta = s.line("q-" + k);
        QVERIFY(pregunta);
        QTest::keyClicks(pregunta, " hoy");
        s.rig.settle();
        // Comparing the pointers, not just the texts, is the point: a field built anew could show
        // the same text but would have lost the cursor and the focus in the middle of typing.
        QCOMPARE(s.line("q-" + k), pregunta);
        QCOMPARE(s.vm()->preguntas()[2].pregunta, QString("¿Cómo preferís las sesiones? hoy"));
        auto *card = s.rig.find<DesktopCollapsibleCard>("pregunta-" + k);
        QCOMPARE(card->titleLine()->text(), QString("¿Cómo preferís las sesiones? hoy"));
        QTest::keyClicks(titulo, " B");
        s.rig.settle();
        // The title field's name ends in 1 after the one load. Typing leaves that number alone, so
        // the same field is still found under the same name.
        QCOMPARE(s.line("f-titulo-1"), titulo);
    }

    // The compact editor's own question cards: numbered headers that open one
    // question at a time, "Pregunta sin título" for a blank one, " *" when required.
    void compactQuestionCards()
    {
        EditorScreen s(false, kGeneral, false, QSize(420, 900));
        QVERIFY(s.settled());
        // The two layouts use the same object name for different card types. This lookup by type
        // shows that the compact editor did not build the desktop card.
        QVERIFY(!s.rig.find<DesktopCollapsibleCard>("pregunta-" + s.clave(0)));
        auto *first = s.rig.find<PreguntaCard>("pregunta-" + s.clave(0));
        auto *second = s.rig.find<PreguntaCard>("pregunta-" + s.clave(1));
        QVERIFY(first && second);
        QCOMPARE(first->findChild<TextLine *>("pregunta-card-number")->text(), QString("1"));
        QCOMPARE(second->findChild<TextLine *>("pregunta-card-number")->text(), QString("2"));
        QCOMPARE(first->metaLine()->text(), s.vm()->metaDe(s.vm()->preguntas()[0]));
        const int open = s.vm()->expandida();
        QVERIFY(open >= 0);
        auto *opened = s.rig.find<PreguntaCard>("pregunta-" + s.clave(open));
        QVERIFY(opened->isExpanded());
        QVERIFY(opened->findChild<PreguntaEditorBody *>());

        // Opening the second question closes the one that was open, since the view model holds a
        // single open index. After the load that index is 2; this tap turns it into 1.
        QVERIFY(second->header()->tap());
        s.rig.settle();
        QCOMPARE(s.vm()->expandida(), 1);
        QVERIFY(second->isExpanded());
        QVERIFY(second->findChild<PreguntaEditorBody *>()->isVisible());
        if (open != 1)
            QVERIFY(!opened->isExpanded());
        // Blanks count as no text, so the card shows its placeholder title and not an empty
        // header.
        s.vm()->setPregunta(1, "   ");
        s.rig.settle();
        QCOMPARE(second->titleLine()->text(), QString("Pregunta sin título"));
        // The new value is the opposite of the stored one, so the check holds whichever way the
        // demo question starts: the star must be there exactly when the question was not required
        // before.
        const bool required = s.vm()->preguntas()[1].obligatoria;
        s.vm()->toggleObligatoria(1, !required);
        s.rig.settle();
        QCOMPARE(second->titleLine()->displayText().endsWith(" *"), !required);
        // The same card follows its question.
        QCOMPARE(s.rig.find<PreguntaCard>("pregunta-" + s.clave(1)), second);
        // A second tap on the open card closes it, leaving no question open.
        QVERIFY(second->header()->tap());
        s.rig.settle();
        QVERIFY(!second->isExpanded());
    }

    // The editor as a page of its own (compact, or the desktop page): going
    // back with typed questions asks first, "Seguir editando" keeps the page
    // and what was typed, "Descartar" leaves; with nothing typed it leaves at once.
    void goingBackWithTypedQuestionsAsksFirst_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<QString>("back");
        QTest::newRow("compact, Volver") << false << "app-top-bar-leading";
        QTest::newRow("desktop page, breadcrumb") << true << "formulario-editor-page-header";
    }
    void goingBackWithTypedQuestionsAsksFirst()
    {
        QFETCH(bool, desktop);
        QFETCH(QString, back);
        const QString list = QStringLiteral("/formularios-admision-view");
        const QString editor = QStringLiteral("/formulario-admision-editor-view");
        // The list is shown first and the editor pushed on top of it, so going back has a page to
        // return to. Without this the route check after "Descartar" would have nothing to compare
        // with.
        EditorScreen s(desktop, std::nullopt, false, desktop ? QSize(1280, 800) : QSize(420, 800), [&](IntakeFormsRig &rig) {
            rig.app.navigation().clearStackAndShow(list);
            testing_support::start(rig.app.navigation().navigateTo(editor));
        });
        core::NavigationService &navigation = s.rig.app.navigation();
        QCOMPARE(navigation.currentRoute(), editor);
        const auto goBack = [&] {
            if (desktop) {
                // The breadcrumb back to the list.
                auto *crumb = s.rig.visible<QWidget>(back)->findChild<TapSurface *>("desktop-breadcrumb");
                QVERIFY(crumb);
                crumb->tap();
            } else {
                auto *button = s.rig.visible<TapSurface>(back);
                QVERIFY(button);
                button->tap();
            }
            s.rig.settle();
        };

        // The desktop field carries the question's key in its own name, while the compact one is
        // the line edit inside that question's editor body.
        QLineEdit *pregunta = desktop ? s.line("q-" + s.clave(0))
                                      : s.rig.find<QWidget>("pregunta-editor-" + s.clave(0))->findChild<QLineEdit *>();
        QVERIFY(pregunta);
        QTest::keyClicks(pregunta, "Motivo de consulta");
        s.rig.settle();
        QVERIFY(s.vm()->hayCambios());

        goBack();
        auto *text = s.rig.await<QLabel>("dialog-description");
        QVERIFY(text);
        QCOMPARE(text->text(), QString("Tienes cambios sin guardar en este formulario. Si sales, se pierden."));
        auto *keep = s.rig.await<QAbstractButton>("dialog-secondary");
        QCOMPARE(keep->text(), QString("Seguir editando"));
        QTest::mouseClick(keep, Qt::LeftButton);
        s.rig.settle();
        // The first dialog must be gone before going back again, so that the buttons found next
        // belong to the second dialog.
        QVERIFY(spinUntil([&] { return !s.rig.visible<QAbstractButton>("dialog-secondary"); }));
        QCOMPARE(navigation.currentRoute(), editor);
        QCOMPARE(s.vm()->preguntas()[0].pregunta, QString("Motivo de consulta"));
        // The view model and the field on screen are checked apart: staying must neither reset the
        // draft nor rebuild the field it was typed into.
        QCOMPARE(pregunta->text(), QString("Motivo de consulta"));

        goBack();
        auto *discard = s.rig.await<QAbstractButton>("dialog-main");
        QVERIFY(discard);
        QCOMPARE(discard->text(), QString("Descartar"));
        QTest::mouseClick(discard, Qt::LeftButton);
        QVERIFY(spinUntil([&] { return navigation.currentRoute() == list; }));
        // Leaving through "Descartar" throws the draft away without sending anything to the
        // server.
        QCOMPARE(s.rig.writes(), 0);
    }

    void goingBackWithNothingTypedLeavesAtOnce()
    {
        const QString list = QStringLiteral("/formularios-admision-view");
        EditorScreen s(false, kGeneral, false, QSize(420, 800), [&](IntakeFormsRig &rig) {
            rig.app.navigation().clearStackAndShow(list);
            testing_support::start(rig.app.navigation().navigateTo(QStringLiteral("/formulario-admision-editor-view")));
        });
        QVERIFY(s.settled());
        QVERIFY(!s.vm()->hayCambios()); // loading is no edit
        s.rig.visible<TapSurface>("app-top-bar-leading")->tap();
        QVERIFY(spinUntil([&] { return s.rig.app.navigation().currentRoute() == list; }));
        // The list was reached without a question, so no dialog button may be on screen either.
        QVERIFY(!s.rig.visible<QAbstractButton>("dialog-main"));
    }

    void aDragCarriesTheTypedText()
    {
        EditorScreen s(true, kGeneral, true);
        QVERIFY(s.settled());
        const QString k = s.clave(2);
        QLineEdit *pregunta = s.line("q-" + k);
        // With the old text selected, the typed keys replace it and are not added at its end.
        pregunta->selectAll();
        QTest::keyClicks(pregunta, "Presencial o virtual");
        auto *list = s.rig.find<DesktopReorderableList>("formulario-preguntas");
        QWidget *third = list->itemAt(2);
        list->startDrag(2, third->mapToGlobal(QPoint(20, 10)));
        // The pointer is aimed above the top edge of the first item, by half the height of the
        // dragged card, which places the drop before index 0.
        list->dragTo(list->itemAt(0)->mapToGlobal(QPoint(20, -third->height() / 2)));
        QVERIFY(list->isDragging());
        QCOMPARE(list->dropIndex(), 0);
        list->endDrag();
        s.rig.settle();
        QCOMPARE(s.vm()->preguntas()[0].clave, k.toInt());
        // The open index follows the dragged question: it was open at 2 and is still open at 0.
        QCOMPARE(s.vm()->expandida(), 0);
        // The list moves the existing widget. Was it built again for the new position, the field
        // and the text typed into it would not be the same objects.
        QCOMPARE(list->itemAt(0), third);
        QCOMPARE(s.line("q-" + k), pregunta);
        QCOMPARE(pregunta->text(), QString("Presencial o virtual"));
    }

    void ctrlSIsIgnoredWhileSaving()
    {
        EditorScreen s(true, kGeneral, true);
        QVERIFY(s.settled());
        s.vm()->setTitulo("Admisión");
        // The hold is set after the load has finished, so it catches the save. The request then
        // stays unanswered for as long as the test needs the editor to be busy.
        s.rig.app.server.faults().hold(kGeneralPath);
        QLineEdit *titulo = s.line("f-titulo-1");
        titulo->setFocus();
        QTest::keyClick(titulo, Qt::Key_S, Qt::ControlModifier);
        QVERIFY(spinUntil([&] { return s.rig.app.server.heldCount() == 1; }));
        QVERIFY(s.vm()->ocupado());
        // Both ways to save are tried while the first request is held: the shortcut again and a
        // click on the button. The held count must stay at 1, or the form would be sent twice.
        QTest::keyClick(titulo, Qt::Key_S, Qt::ControlModifier);
        QTest::mouseClick(s.rig.find<QWidget>("formulario-guardar"), Qt::LeftButton);
        s.rig.settle();
        QCOMPARE(s.rig.app.server.heldCount(), 1);
        QVERIFY(s.rig.find<TapSurface>("formulario-guardar")->looksDisabled());
        QVERIFY(s.rig.find<TapSurface>("formulario-eliminar")->looksDisabled());
        // The preview sends nothing and works from the draft, so it stays available during a save
        // while saving and deleting are blocked.
        QVERIFY(!s.rig.find<TapSurface>("formulario-vista-previa")->looksDisabled());
        // The held request has to be answered before the test ends, because the screen's
        // destructor waits until the editor is no longer busy. The server's own message becomes
        // the editor's error.
        s.rig.app.server.answerHeld(DevReply::error(500, "No pudimos guardar."));
        QVERIFY(spinUntil([&] { return !s.vm()->ocupado(); }));
        QCOMPARE(s.vm()->error(), std::optional<QString>("No pudimos guardar."));
    }

    void aFailedLoadOffersARetryAndNeverSaves_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::newRow("desktop") << true;
        QTest::newRow("compact") << false;
    }
    void aFailedLoadOffersARetryAndNeverSaves()
    {
        QFETCH(bool, desktop);
        // The fault is placed through the hook because the load must already meet it when the view
        // is created.
        EditorScreen s(desktop, kGeneral, false, desktop ? QSize(1280, 800) : QSize(420, 800),
                       [](IntakeFormsRig &rig) { rig.app.server.faults().status(kGeneralPath, 500); });
        FormularioAdmisionEditorView *view = s.view;
        FormularioAdmisionEditorViewModel *vm = view->viewModel();
        QVERIFY(spinUntil([&] { return vm->cargaFallida(); }));
        s.rig.settle();
        auto *retry = view->findChild<TapSurface *>("formulario-reintentar");
        QVERIFY(retry && retry->isVisible());
        auto *guardar = view->findChild<TapSurface *>("formulario-guardar");
        QVERIFY(guardar->looksDisabled());
        // The tap is sent although the button looks disabled: the look alone would not prove that
        // no save goes out. After a failed load the editor holds a blank form, which must not
        // replace the stored one.
        guardar->tap();
        s.rig.settle();
        QCOMPARE(s.rig.writes(), 0);
        // No fault is cleared here: the retry is expected to get the real form, which counts as
        // the first load, hides the retry button and enables saving.
        retry->tap();
        QVERIFY(spinUntil([&] { return vm->cargas() == 1; }));
        s.rig.settle();
        QVERIFY(!retry->isVisible());
        QVERIFY(!guardar->looksDisabled());
    }

    void previews()
    {
        EditorScreen s(true, kGeneral, true);
        QVERIFY(s.settled());
        s.rig.find<TapSurface>("formulario-vista-previa")->tap();
        auto *dialog = s.rig.await<QWidget>("formulario-vista-previa-dialog");
        QVERIFY(dialog);
        // The demo form has eight questions, each with a text, so the preview shows all of them.
        QCOMPARE(dialog->findChildren<QWidget *>("vista-previa-pregunta").size(), 8);
        QVERIFY(dialog->width() <= 640);
        QVERIFY_GEOMETRY(dialog);
        testing_support::saveScreen(s.rig.scope.get(), "formulario-vista-previa-dialog");
        // Closing may delete the dialog. QPointer turns null then, so the wait below accepts both
        // a hidden and a deleted dialog without touching freed memory.
        QPointer<QWidget> shown(dialog);
        s.rig.find<TapSurface>("vista-previa-cerrar")->tap();
        QVERIFY(spinUntil([&] { return !shown || !shown->isVisible(); }));

        EditorScreen compact(false, std::nullopt, false, QSize(420, 800));
        // The new form's single question has no text and is left out, so the preview has nothing
        // to list and shows its empty note.
        compact.vm()->setPregunta(0, "   ");
        compact.rig.find<TapSurface>("formulario-vista-previa")->tap();
        auto *sheet = compact.rig.await<QWidget>("formulario-vista-previa-sheet");
        QVERIFY(sheet);
        QVERIFY(sheet->findChild<QWidget *>("vista-previa-vacia"));
        QWidget *frame = sheet->parentWidget();
        const int hostHeight = frame->parentWidget()->height();
        // The sheet opens at 85 % of its host, 680 for a host 800 high. The comparison is repeated
        // for a while because the height need not be reached at once.
        QTRY_COMPARE(frame->height(), qRound(hostHeight * 0.85));
        // Pulled up by its handle, it stops at 95 %.
        QWidget *handle = sheet->findChild<QWidget *>(core::OverlayHost::grabHandleName());
        QVERIFY(handle);
        QTest::mousePress(handle, Qt::LeftButton, {}, handle->rect().center());
        // A pull of 300 asks for more than there is: from 680 it would reach 980 on a host 800
        // high, so the sheet has to stop at its limit of 760.
        QTest::mouseMove(handle, handle->rect().center() - QPoint(0, 300));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->rect().center());
        QTRY_COMPARE(frame->height(), qRound(hostHeight * 0.95));
        testing_support::saveScreen(compact.rig.scope.get(), "formulario-vista-previa-sheet");
    }

    void screens_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("dark");
        // Three kinds in two themes give six rows, with names such as "page-dark" that match the
        // endings of the saved pictures.
        for (const char *kind : {"compact", "page", "embedded"})
            for (bool dark : {false, true})
                QTest::newRow(qPrintable(QString("%1-%2").arg(kind, dark ? "dark" : "light"))) << QString(kind) << dark;
    }
    void screens()
    {
        QFETCH(QString, kind);
        QFETCH(bool, dark);
        // The theme is created before the screen, so the widgets are built under it, and it is
        // destroyed after them.
        testing_support::ScreenTheme theme(dark);
        const bool compact = kind == "compact";
        // The embedded editor scrolls with the form list's page: here the window holds all of it.
        const QSize size = compact ? QSize(420, 900) : QSize(1280, kind == "embedded" ? 1700 : 900);
        EditorScreen s(!compact, kGeneral, kind == "embedded", size);
        QVERIFY(s.settled());
        // Every kind of part: options, bounds and a scale with its labels.
        s.vm()->toggle(6);
        s.rig.settle();
        // The page's scroll content grows one event-loop turn at a time after the
        // parts open: a slow machine needs more turns than a fixed wait gives.
        spinUntil([&] { return testing_support::checkGeometry(s.rig.scope.get()).isEmpty(); }, 10000);
        QVERIFY_GEOMETRY(s.rig.scope.get());
        QVERIFY(!testing_support::saveScreen(s.rig.scope.get(),
                                             QString("formulario-editor-%1-%2").arg(kind, dark ? "dark" : "light"))
                     .isEmpty());
    }
};

// The test class is declared in a .cpp file, so the code moc makes for its Q_OBJECT has to be
// included here, after the class.
QTEST_MAIN(TestFormularioAdmisionEditorView)
#include "test_formulario_admision_editor_view.moc"
