/*
 * Drives the list of note templates and the editor beside it as real widgets in the rig's window.
 * Most tests go through the Desktop helper, which registers a page factory, navigates to the list,
 * loads it and waits until selection, editor and fields agree; they then tap tiles, type into
 * fields or call the view models, and answer the dialogs. The list's view model is the shared
 * state: it holds the selection and knows of unsaved changes, which decide whether switching,
 * leaving or narrowing has to ask. Much of the interface is updated some event turns later, so the
 * tests wait for a condition or settle before they compare. Others show the compact pages, check
 * the geometry and save pictures in light and dark.
 */
#include "ui/views/templates/plantillas_nota/plantillas_nota_desktop.h"
#include "ui/views/templates/plantillas_nota/plantillas_nota_view.h"
#include "ui/views/templates/plantillas_nota/plantillas_nota_viewmodel.h"

#include "support/geometry_check.h"
#include "support/templates_rig.h"
#include "support/widget_render.h"
#include "ui/widgets/shell/desktop_shell_scope.h"
#include "ui/views/templates/plantilla_nota_editor/plantilla_nota_editor_desktop.h"
#include "ui/views/templates/plantilla_nota_editor/plantilla_nota_editor_view.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/app_text_area.h"
#include "ui/widgets/common/app_top_bar.h"
#include "ui/widgets/common/desktop_danger_button.h"
#include "ui/widgets/common/desktop_list_add_button.h"
#include "ui/widgets/common/desktop_list_badges.h"
#include "ui/widgets/common/desktop_list_tile.h"
#include "ui/widgets/common/desktop_reorderable_list.h"
#include "ui/widgets/common/desktop_text_field.h"
#include "ui/widgets/common/draggable_sheet.h"
#include "ui/widgets/common/text_line.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

using testing_support::runSync;
using testing_support::spinUntil;
using testing_support::TemplatesRig;

namespace {

// The list is read from here and new templates are posted here, so a POST count of zero shows that
// nothing was saved as new.
const QByteArray kList = "/api/app/plantillas-nota";

// The desktop list as a page of the rig's window.
struct Desktop {
    // The order matters: the factory must be in place before navigateTo asks for the page, and the
    // page must be current before its pointer is taken. The window is shown before the load, so
    // the widgets are filled at the size under test.
    explicit Desktop(TemplatesRig &rig, QSize size = QSize(1280, 800)) : rig(rig)
    {
        vm = new PlantillasNotaViewModel;
        // The factory holds this object's address, so a Desktop must stay where it was built for
        // as long as the rig may ask for pages.
        rig.app.pages = [this](const QString &path, const QVariant &) -> QWidget * {
            if (path != QLatin1String("/plantillas"))
                return nullptr;
            auto *page = new PlantillasNotaDesktop(vm);
            // Hands the view model to the page, which then deletes it. Both vm and page are valid
            // just as long as the page lives.
            vm->setParent(page);
            return page;
        };
        testing_support::start(rig.app.navigation->navigateTo(QStringLiteral("/plantillas")));
        testing_support::showScreen(&rig.app.window, size);
        page = qobject_cast<PlantillasNotaDesktop *>(rig.app.navigation->currentPage());
        vm->load();
        loaded();
    }

    // Nothing may still be on its way to the stand-in when the rig goes.
    ~Desktop()
    {
        // Runs while the rig still exists, because the tests declare the Desktop after it. The
        // result is ignored, as a destructor has no test to stop. It asks for editorLoaded and not
        // for the stricter editorShowsSelection, since a test may end with text in the field that
        // would never match a saved selection.
        spinUntil([this] { return !vm->busy(PlantillasNotaViewModel::contentKey()) && editorLoaded(); });
        TemplatesRig::settle();
    }

    // The selection builds its editor one turn after the list settles, the
    // editor then loads its template, and its fields follow one turn later:
    // wait for all of it, not for the editor that happens to be there.
    void loaded()
    {
        // A failing QVERIFY in a helper leaves the helper and not the test: the failure is
        // recorded, but the caller goes on.
        QVERIFY(spinUntil([this] { return !vm->busy(PlantillasNotaViewModel::contentKey()); }));
        QVERIFY(spinUntil([this] { return editorShowsSelection(); }));
        TemplatesRig::settle();
    }
    // Answers whether the editor on the page is the right one and finished, going from outside in:
    // selection, editor widget, its model, then the name field. It returns false at the first step
    // that is not there yet, so it can be polled.
    bool editorShowsSelection() const
    {
        PlantillaNotaEditorView *editor = page->editor();
        // No selection is a settled state too, provided that no editor is left over from before.
        if (!vm->seleccion())
            return !editor;
        // The object name carries the selection, as in
        // "plantilla-editor-propia:pl-primera-entrevista", so an editor of the previous selection
        // that has not been replaced yet is told apart here.
        if (!editor || editor->objectName() != QStringLiteral("plantilla-editor-") + vm->seleccion()->toString())
            return false;
        // Both questions are needed: the model must not be busy, and it must not be waiting for
        // its load either.
        PlantillaNotaEditorViewModel *model = editor->viewModel();
        if (model->anyBusy() || model->esperaCarga())
            return false;
        auto *field = editor->findChild<DesktopTextField *>(QStringLiteral("plantilla-editor-nombre"));
        auto *line = field ? qobject_cast<QLineEdit *>(field->editor()) : nullptr;
        // The field is filled later than the model. Comparing the text and the read-only state
        // with the model shows that this last step has happened.
        return line && field->isReadOnly() == !model->editable() && line->text() == model->nombre();
    }
    // The weaker condition used on the way out: no request may be pending, whatever the fields
    // show. A page without an editor has nothing to wait for.
    bool editorLoaded() const
    {
        PlantillaNotaEditorView *editor = page->editor();
        return !editor || !editor->viewModel()->anyBusy();
    }
    // Null when there is no such tile, which is how a test checks that a deleted template has left
    // the list.
    DesktopListTile *tile(const QString &name) const { return page->findChild<DesktopListTile *>(name); }
    QString editorName() const { return page->editor() ? page->editor()->objectName() : QString(); }
    // The tile must exist, as it is used unchecked. One settle is not enough for a new editor or a
    // dialog to be ready, so callers follow this with loaded() or a wait of their own.
    void choose(const QString &tileName)
    {
        tile(tileName)->tap();
        TemplatesRig::settle();
    }
    // Needs an editor on the page. Calling setText on the returned line edit emits textChanged,
    // and the tests rely on that reaching the view model like typed text.
    QLineEdit *nameField() const
    {
        auto *field = page->editor()->findChild<DesktopTextField *>(QStringLiteral("plantilla-editor-nombre"));
        return qobject_cast<QLineEdit *>(field->editor());
    }

    // A reference, so the rig has to be declared before the Desktop and outlive it.
    TemplatesRig &rig;
    PlantillasNotaViewModel *vm = nullptr;
    PlantillasNotaDesktop *page = nullptr;
};

// Leaves the demo therapist with the given own templates only, and the default standard style.
void keepOwn(TemplatesRig &rig, const QStringList &keep, int estiloPredeterminado = 0)
{
    // Works through the service, as the page's own requests do, before any page exists. The loop
    // walks a summary fetched beforehand and held by name, so the deletions do not alter what it
    // goes through.
    auto &api = core::locator().get<PlantillasNotaApiService>();
    const models::PlantillasNotaResumenDto resumen = runSync(api.list());
    for (const auto &propia : resumen.propias())
        if (!keep.contains(propia.id()))
            runSync(api.del(propia.id()));
    runSync(api.setPredeterminada(estiloPredeterminado));
    // Forgets the requests made by this preparation, so a test that counts starts from zero.
    rig.server().clearRequests();
}

} // namespace

class TestPlantillasNotaView : public QObject
{
    Q_OBJECT

private slots:
    void selectionRule_data()
    {
        // The rows go down the order of choice: an own template, then the default standard style,
        // then a blank one. The last column is the whole object name of the editor, so a row
        // checks both the kind and the id.
        QTest::addColumn<QStringList>("keep");
        QTest::addColumn<int>("estilo");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<QString>("editor");
        // The default is set to style 2 to show that it does not win while an own template exists.
        QTest::newRow("own templates first, even with a standard default")
            << QStringList{"pl-seguimiento-breve"} << 2 << false << "plantilla-editor-propia:pl-seguimiento-breve";
        QTest::newRow("else the default standard") << QStringList() << 2 << false << "plantilla-editor-estandar:2";
        QTest::newRow("nothing at all: a new template") << QStringList() << 0 << true << "plantilla-editor-nueva";
    }
    void selectionRule()
    {
        QFETCH(QStringList, keep);
        QFETCH(int, estilo);
        QFETCH(bool, empty);
        QFETCH(QString, editor);
        TemplatesRig rig;
        keepOwn(rig, keep, estilo);
        // Set after keepOwn, which reads the list itself and would otherwise take this answer. The
        // empty object has neither own nor standard templates, so just the new template is left to
        // choose.
        if (empty)
            rig.faults().answerNext(kList, DevReply::json(nlohmann::ordered_json::object()));
        Desktop desktop(rig);
        QCOMPARE(desktop.editorName(), editor);
    }

    void switchingWithUnsavedChangesAsksAndCanStay()
    {
        TemplatesRig rig;
        Desktop desktop(rig);
        QCOMPARE(desktop.editorName(), QStringLiteral("plantilla-editor-propia:pl-primera-entrevista"));
        // Kept so that staying can be checked by identity: an editor rebuilt with the same text
        // would still be a different widget.
        QWidget *editor = desktop.page->editor();
        // The selected tile asks nothing even with changes.
        desktop.nameField()->setText(QStringLiteral("Primera entrevista (adultos)"));
        QVERIFY(desktop.vm->cambiosSinGuardar());
        desktop.choose(QStringLiteral("plantilla-pl-primera-entrevista"));
        // Choosing the template that is already selected would lose nothing, so there is nothing
        // to ask.
        QVERIFY(!rig.dialog());

        desktop.choose(QStringLiteral("plantilla-estandar-1"));
        QVERIFY(spinUntil([&] { return rig.dialog() != nullptr; }));
        QCOMPARE(rig.dialogText(),
                 QStringLiteral("Tienes cambios sin guardar en esta plantilla. Si cambias de plantilla, se pierden."));
        // "No" must leave the selection alone: the same editor widget, with the typed name still
        // in it.
        QVERIFY(rig.answer(false));
        QCOMPARE(desktop.page->editor(), editor);
        QCOMPARE(desktop.nameField()->text(), QStringLiteral("Primera entrevista (adultos)"));

        desktop.choose(QStringLiteral("plantilla-estandar-1"));
        QVERIFY(rig.answer(true));
        // The new editor comes after the answer, so it is waited for by name. The dropped edit
        // must be forgotten as well, or the next switch would ask about it.
        QVERIFY(spinUntil([&] { return desktop.editorName() == QStringLiteral("plantilla-editor-estandar:1"); }));
        QVERIFY(!desktop.vm->cambiosSinGuardar());
    }

    // F5 on the desktop list with a change typed in the editor beside it:
    // the list is read again and the editor keeps what was typed; a reload
    // whose answer fails keeps the editor as it was, beside the list's
    // failure, instead of building a new one that would lose the edit.
    void aReloadOfTheListKeepsTheEditorAndItsUnsavedEdit_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("reload works") << false;
        QTest::newRow("reload fails") << true;
    }
    void aReloadOfTheListKeepsTheEditorAndItsUnsavedEdit()
    {
        QFETCH(bool, fails);
        TemplatesRig rig;
        Desktop desktop(rig);
        QWidget *editor = desktop.page->editor();
        QVERIFY(editor);
        desktop.nameField()->setText(QStringLiteral("Primera entrevista (adultos)"));
        QVERIFY(desktop.vm->cambiosSinGuardar());
        // Forgets the requests of the first load, so the wait below sees the reload's own request.
        rig.server().clearRequests();
        if (fails)
            rig.faults().status(kList, 500, 1);
        testing_support::start(desktop.vm->reload());
        // Waits for the request first and for the end of the work second. Asking just whether the
        // list is busy could pass before the reload had begun.
        QVERIFY(spinUntil([&] { return !rig.server().requestsTo(kList).isEmpty(); }));
        QVERIFY(spinUntil([&] { return !desktop.vm->busy(PlantillasNotaViewModel::contentKey()); }));
        TemplatesRig::settle();
        QCOMPARE(desktop.vm->pageLoadFailed(), fails);
        // Identity again: an editor rebuilt after the reload would have lost the typed name even
        // if it showed the same template.
        QCOMPARE(desktop.page->editor(), editor);
        QCOMPARE(desktop.nameField()->text(), QStringLiteral("Primera entrevista (adultos)"));
        // The error widget has to be there exactly when the reload failed, so the row that works
        // also checks that none is left showing.
        QCOMPARE(desktop.page->findChild<QWidget *>(QStringLiteral("plantillas-load-error")) != nullptr, fails);
    }

    // A name typed in the desktop list's editor stays when the window narrows:
    // the compact layout shows that editor with the typed name instead of the
    // tiles; back to the list asks first; widening shows it in the desktop
    // editor again; and the list's question is never asked on another page.
    void aWidthChangeKeepsTheUnsavedEdit()
    {
        // Does not use the Desktop helper, because here PlantillasNotaView itself has to change
        // between the two layouts inside a DesktopShellScope.
        TemplatesRig rig;
        auto *vm = new PlantillasNotaViewModel;
        // Filled in by the factory during navigation; the lambdas below that use it may be called
        // just after that.
        DesktopShellScope *scope = nullptr;
        rig.app.pages = [&](const QString &path, const QVariant &) -> QWidget * {
            // A null answer declines the path and leaves it to the rig. The test still reaches
            // "/today-view" further down in this way.
            if (path != QLatin1String("/plantillas"))
                return nullptr;
            scope = new DesktopShellScope;
            // This flag stands for the width in this test: the layout follows it, while the window
            // stays at 1280 by 800 throughout.
            scope->setHasSidebar(true);
            auto *column = new QVBoxLayout(scope);
            column->setContentsMargins(0, 0, 0, 0);
            column->addWidget(new PlantillasNotaView(vm));
            return scope;
        };
        testing_support::start(rig.app.navigation->navigateTo(QStringLiteral("/plantillas")));
        testing_support::showScreen(&rig.app.window, QSize(1280, 800));
        // Looks the field up again at each call, since a change of layout may put other widgets in
        // place. It gives null while any part is missing or hidden, so it can serve as the
        // condition of a wait.
        auto desktopName = [&]() -> QLineEdit * {
            auto *desktop = scope->findChild<PlantillasNotaDesktop *>();
            PlantillaNotaEditorView *editor = desktop ? desktop->editor() : nullptr;
            auto *field = editor ? editor->findChild<DesktopTextField *>(QStringLiteral("plantilla-editor-nombre")) : nullptr;
            return field && field->isVisible() ? qobject_cast<QLineEdit *>(field->editor()) : nullptr;
        };
        // The test never calls load() here; the view starts it, and the wait ends when the name is
        // filled and the list is idle.
        QVERIFY(spinUntil([&] {
            QLineEdit *name = desktopName();
            return name && !name->text().isEmpty() && !vm->busy(PlantillasNotaViewModel::contentKey());
        }));
        TemplatesRig::settle();
        desktopName()->setText(QStringLiteral("Entrevista sin guardar"));
        QVERIFY(vm->cambiosSinGuardar());

        // Narrower: the compact layout shows the same edit, not the saved template.
        scope->setHasSidebar(false);
        // The compact editor uses a text area under the same object name as the desktop field, so
        // the search is limited to the compact slot and to that type.
        auto compactName = [&]() -> AppTextArea * {
            auto *slot = scope->findChild<QWidget *>(QStringLiteral("plantillas-editor-en-compacto"));
            auto *area = slot ? slot->findChild<AppTextArea *>(QStringLiteral("plantilla-editor-nombre")) : nullptr;
            return area && area->isVisible() ? area : nullptr;
        };
        QVERIFY(spinUntil([&] { return compactName() != nullptr; }));
        QCOMPARE(compactName()->text(), QStringLiteral("Entrevista sin guardar"));
        // isVisibleTo asks whether the tiles would show within the scope, so the answer depends on
        // the layout's choice and not on the window.
        QVERIFY(!scope->findChild<QWidget *>(QStringLiteral("plantillas-contenido"))->isVisibleTo(scope));
        QVERIFY_GEOMETRY(&rig.app.window);

        // Its "Volver" asks; "Seguir editando" keeps the edit.
        auto *top = scope->findChild<QWidget *>(QStringLiteral("plantillas-editor-en-compacto"))
                        ->findChild<AppTopBar *>();
        QVERIFY(top);
        // Calls the compact editor's way back directly on the view model; the bar above is just
        // checked to be present.
        vm->editorEnCompacto()->goBack();
        QVERIFY(spinUntil([&] { return rig.dialog() != nullptr; }));
        // The wording differs from that of a switch between templates: going back leaves the
        // editor, so it says "Si sales".
        QCOMPARE(rig.dialogText(), QStringLiteral("Tienes cambios sin guardar en esta plantilla. Si sales, se pierden."));
        QVERIFY(rig.answer(false));
        QVERIFY(compactName());
        QCOMPARE(compactName()->text(), QStringLiteral("Entrevista sin guardar"));

        // Wider again: the desktop editor shows the edit too.
        scope->setHasSidebar(true);
        QVERIFY(spinUntil([&] { return desktopName() != nullptr; }));
        QCOMPARE(desktopName()->text(), QStringLiteral("Entrevista sin guardar"));

        // A page above the list: going back from it asks nothing of the list.
        testing_support::start(rig.app.navigation->navigateTo(QStringLiteral("/today-view")));
        QVERIFY(spinUntil([&] { return rig.app.navigation->currentRoute() == u"/today-view"; }));
        // runSync is enough because no dialog is expected; the operation has to end with true by
        // itself.
        QVERIFY(runSync(rig.routes->confirmBack()));
        QVERIFY(!rig.dialog());
        rig.app.navigation->back();
        QVERIFY(spinUntil([&] { return rig.app.navigation->currentRoute() == u"/plantillas"; }));

        // Narrow, and "Descartar": the tiles come back and nothing asks again.
        scope->setHasSidebar(false);
        QVERIFY(spinUntil([&] { return compactName() != nullptr; }));
        // The same step as before, answered with yes this time. The view model must drop the edit
        // and show the tiles again.
        vm->editorEnCompacto()->goBack();
        QVERIFY(rig.answer(true));
        QVERIFY(spinUntil([&] {
            return scope->findChild<QWidget *>(QStringLiteral("plantillas-contenido"))->isVisibleTo(scope);
        }));
        QVERIFY(!vm->cambiosSinGuardar());
        QVERIFY(!compactName());
        // With the edit gone, leaving must be allowed at once. A leftover flag in either layout
        // would bring up the question here.
        QVERIFY(runSync(rig.routes->confirmLeave()));
        QVERIFY(!rig.dialog());
        scope->setHasSidebar(true);
        QVERIFY(spinUntil([&] { return desktopName() != nullptr && !vm->busy(PlantillasNotaViewModel::contentKey()); }));
        TemplatesRig::settle();
        // The desktop editor must not bring the discarded text back from a copy of its own. The
        // new name is not compared with a fixed one, only with the discarded one.
        QVERIFY(desktopName()->text() != QStringLiteral("Entrevista sin guardar"));
    }

    void leavingTheSectionWithUnsavedChangesAsks()
    {
        TemplatesRig rig;
        Desktop desktop(rig);
        // Loading and showing a template is no change of it.
        QVERIFY(!desktop.page->editor()->viewModel()->hayCambios());
        QVERIFY(!desktop.vm->cambiosSinGuardar());
        // Nothing has changed yet, so leaving is allowed without a dialog and the call can be
        // waited for directly.
        QVERIFY(runSync(rig.routes->confirmLeave()));
        desktop.nameField()->setText(QStringLiteral("Otra"));
        // Begun with start, as the call stays pending until the dialog is answered. The returned
        // handle is kept to read the result once it is done.
        auto stay = testing_support::start(rig.routes->confirmLeave());
        QVERIFY(spinUntil([&] { return rig.dialog() != nullptr; }));
        QCOMPARE(rig.dialogText(), QStringLiteral("Tienes cambios sin guardar en esta plantilla. Si sales, se pierden."));
        QVERIFY(rig.answer(false));
        QVERIFY(spinUntil([&] { return stay->done; }));
        // The value is the decision itself: false keeps the user here, and true below lets the
        // navigation go on.
        QVERIFY(!*stay->value);
        auto leave = testing_support::start(rig.routes->confirmLeave());
        QVERIFY(rig.answer(true));
        QVERIFY(spinUntil([&] { return leave->done; }));
        QVERIFY(*leave->value);
        // Allowing the leave also drops the edit, so a later question would not ask about it
        // again.
        QVERIFY(!desktop.vm->cambiosSinGuardar());
    }

    void aSavedNewTemplateIsSelectedAndADeletedOneGivesWayToTheNext()
    {
        TemplatesRig rig;
        Desktop desktop(rig);
        // The tap goes to the card inside the button, which is the part that reacts.
        desktop.page->findChild<DesktopListAddButton *>(QStringLiteral("plantillas-nueva"))->card()->tap();
        QVERIFY(spinUntil([&] { return desktop.editorName() == QStringLiteral("plantilla-editor-nueva"); }));
        // Used up to the save and not after it: saving turns the selection from the new template
        // into a stored one, so the test looks up the editor again from the page.
        PlantillaNotaEditorViewModel *editor = desktop.page->editor()->viewModel();
        editor->setNombre(QStringLiteral("Crisis"));
        editor->setSeccionNombre(0, QStringLiteral("Desencadenante"));
        editor->setSeccionDescripcion(0, QStringLiteral("Qué precipitó la crisis."));
        desktop.page->editor()->findChild<AppButton *>(QStringLiteral("plantilla-editor-guardar"))->tap();
        // The id is given when the template is stored and is not known beforehand, so the test
        // waits for the prefix and takes the id from the name afterwards.
        QVERIFY(spinUntil([&] { return desktop.editorName().startsWith(QStringLiteral("plantilla-editor-propia:pl-")); }));
        desktop.loaded();
        // Takes the part after the colon: "plantilla-editor-propia:pl-x" gives "pl-x", from which
        // the tile's name is built.
        const QString id = desktop.editorName().section(QLatin1Char(':'), 1);
        QVERIFY(desktop.tile(QStringLiteral("plantilla-") + id)->isSelected());

        auto *eliminar = desktop.page->editor()->findChild<DesktopDangerButton *>(QStringLiteral("plantilla-editor-eliminar"));
        QVERIFY(eliminar->hasAction());
        eliminar->tap();
        QVERIFY(rig.answer(true));
        // With the selected template gone, the choice falls back to the first own one, by the same
        // rule as when the list is opened.
        QVERIFY(spinUntil(
            [&] { return desktop.editorName() == QStringLiteral("plantilla-editor-propia:pl-primera-entrevista"); }));
        desktop.loaded();
        // Checked after loaded(), because the tile goes when the list has been read again.
        QVERIFY(!desktop.tile(QStringLiteral("plantilla-") + id));
    }

    // Sections keep their fields while they move, by drag or by button, and
    // Ctrl+S saves only an editable template that is not busy.
    void sectionsMoveWithTheirFieldsAndCtrlSSaves()
    {
        TemplatesRig rig;
        Desktop desktop(rig, QSize(1280, 900));
        PlantillaNotaEditorViewModel *editor = desktop.page->editor()->viewModel();
        auto *body = desktop.page->editor()->findChild<PlantillaNotaEditorDesktop *>();
        DesktopReorderableList *list = body->seccionesList();
        // A section's id stays the same while its index changes, so it is what the test follows
        // through the moves. The card's object name is built from it.
        const int firstId = editor->secciones()[0].id;
        const QString key = QStringLiteral("seccion-") + QString::number(firstId);
        // The card and its field are kept as pointers to show later that the widgets themselves
        // moved and were not built anew, which would lose focus and typed text.
        QWidget *card = list->itemAt(0);
        QCOMPARE(card->objectName(), key);
        auto *field = card->findChild<DesktopTextField *>(QStringLiteral("plantilla-seccion-nombre"));
        editor->toggle(0);
        TemplatesRig::settle();
        qobject_cast<QLineEdit *>(field->editor())->setText(QStringLiteral("Motivo"));

        // A drag of the first card below the second.
        const QPoint start = list->itemAt(0)->mapToGlobal(QPoint(10, 10));
        list->startDrag(0, start);
        // Drags down by the height of the second card plus 12, enough to carry the first card past
        // it. The distance is taken from the real layout and not from a fixed height.
        list->dragTo(start + QPoint(0, list->itemAt(1)->height() + 12));
        // Read before endDrag, as the drop index belongs to the drag in progress. It is compared
        // with the model afterwards, so the test holds for whichever place below the first the
        // layout gives.
        const int target = list->dropIndex();
        QVERIFY(target > 0);
        list->endDrag();
        TemplatesRig::settle();
        QCOMPARE(editor->secciones()[target].id, firstId);
        // The widgets must follow the model: the same card at the new index, with the same field
        // and the text typed before the drag.
        QCOMPARE(list->itemAt(target), card);
        QCOMPARE(card->findChild<DesktopTextField *>(QStringLiteral("plantilla-seccion-nombre")), field);
        QCOMPARE(field->text(), QStringLiteral("Motivo"));
        // The way back is made through the view model, without a drag, and the list has to move
        // its cards just the same.
        editor->reordenar(target, 0);
        TemplatesRig::settle();
        QCOMPARE(list->itemAt(0), card);
        QCOMPARE(editor->secciones()[0].nombre, QStringLiteral("Motivo"));

        // Taken before the key press, so the check is for one more PUT whatever came earlier.
        const int puts = rig.count("PUT", "/api/app/plantillas-nota/pl-primera-entrevista");
        // Keyboard focus needs an active window, and the shortcut is sent to the field that has
        // the focus.
        QApplication::setActiveWindow(&rig.app.window);
        field->editor()->setFocus();
        TemplatesRig::settle();
        QTest::keyClick(field->editor(), Qt::Key_S, Qt::ControlModifier);
        QVERIFY(spinUntil([&] { return rig.count("PUT", "/api/app/plantillas-nota/pl-primera-entrevista") == puts + 1; }));
        desktop.loaded();

        desktop.choose(QStringLiteral("plantilla-estandar-2"));
        desktop.loaded();
        auto *standardName = desktop.page->editor()->findChild<DesktopTextField *>(QStringLiteral("plantilla-editor-nombre"));
        QVERIFY(standardName->isReadOnly());
        // A read-only field can still take the focus, so the shortcut really is tried on the
        // standard template.
        standardName->editor()->setFocus();
        TemplatesRig::settle();
        QTest::keyClick(standardName->editor(), Qt::Key_S, Qt::ControlModifier);
        TemplatesRig::settle();
        // Saving a standard template could just show up as a new one, by POST. The settle before
        // it gives a wrong request time to be sent.
        QCOMPARE(rig.count("POST", kList), 0);
    }

    // The rows come from the shared support code and carry the size and dark columns fetched
    // below.
    void desktopAtEverySize_data() { testing_support::addScreenRows(); }
    void desktopAtEverySize()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        // Declared before the rig, so the widgets are created with the theme already in place.
        testing_support::ScreenTheme theme(dark);
        TemplatesRig rig;
        Desktop desktop(rig, size);
        // Cards measured at their final width ask for one more layout pass.
        QTest::qWait(50);
        QVERIFY_GEOMETRY(&rig.app.window);
        // An empty result means the picture could not be saved, which counts as a failure here.
        QVERIFY(!testing_support::saveScreen(&rig.app.window, testing_support::screenName("plantillas-desktop", size, dark))
                     .isEmpty());
    }

    // A selected tile is tinted like its section badges: there the badges
    // take the accent, so the codes and numbers stay badges.
    void selectedTileKeepsItsBadges()
    {
        // A new theme, rig and page for each pass, so no widget carries colours over from the
        // other theme.
        for (const bool dark : {false, true}) {
            testing_support::ScreenTheme theme(dark);
            TemplatesRig rig;
            Desktop desktop(rig, QSize(1280, 800));
            // One standard template and one own template, since the two kinds of tile carry
            // different badges.
            for (const QString &name : {QStringLiteral("plantilla-estandar-0"), QStringLiteral("plantilla-pl-seguimiento-breve")}) {
                QVERIFY2(desktop.tile(name), qPrintable(name));
                desktop.choose(name);
                desktop.loaded();
                QVERIFY(desktop.tile(name)->isSelected());
                // Taken after the selection has settled and used for the whole round, so the
                // badges are measured in one and the same state.
                const QImage picture = rig.app.window.grab().toImage();
                int seen = 0;
                for (DesktopListTile *tile : desktop.page->findChildren<DesktopListTile *>()) {
                    // Hidden tiles are not in the picture, so measuring them would read the pixels
                    // of something else.
                    if (!tile->isVisible())
                        continue;
                    for (DesktopListBadges *badges : tile->findChildren<DesktopListBadges *>()) {
                        QCOMPARE(badges->isSelected(), tile->isSelected());
                        const double contrast = testing_support::tilesContrast(picture, &rig.app.window, badges);
                        // The limit depends on the tile: a contrast of 1.5 is enough on a plain
                        // tile, where 1.15 is asked, but fails on the selected one, where 3.0 is.
                        QVERIFY2(contrast >= (tile->isSelected() ? 3.0 : 1.15),
                                 qPrintable(QStringLiteral("%1: %2").arg(tile->objectName()).arg(contrast)));
                        seen += tile->isSelected() ? 1 : 0;
                    }
                }
                // Makes sure the loop did measure the selected tile: with no badges found there,
                // the checks above would pass without having looked at anything.
                QCOMPARE(seen, 1);
            }
            // Saved after the inner loop, so the picture shows the last template chosen, the own
            // one.
            QVERIFY(!testing_support::saveScreen(&rig.app.window, testing_support::screenName(
                                                                      "plantillas-desktop-selected-badges",
                                                                      QSize(1280, 800), dark))
                         .isEmpty());
        }
    }

    void desktopStandardAndPreview()
    {
        for (const bool dark : {false, true}) {
            testing_support::ScreenTheme theme(dark);
            TemplatesRig rig;
            Desktop desktop(rig, QSize(1280, 900));
            desktop.choose(QStringLiteral("plantilla-estandar-0"));
            desktop.loaded();
            PlantillaNotaEditorViewModel *editor = desktop.page->editor()->viewModel();
            QVERIFY(editor->esEstandar());
            // A standard template cannot be changed, so these buttons must not exist at all; a
            // disabled one would be found and fail the check.
            QVERIFY(!desktop.page->editor()->findChild<QWidget *>(QStringLiteral("plantilla-editor-guardar")));
            QVERIFY(!desktop.page->editor()->findChild<QWidget *>(QStringLiteral("plantilla-editor-agregar")));
            QVERIFY(!desktop.page->editor()->findChild<QWidget *>(QStringLiteral("plantilla-editor-eliminar")));
            QVERIFY_GEOMETRY(&rig.app.window);
            testing_support::saveScreen(&rig.app.window,
                                        testing_support::screenName("plantilla-estandar-desktop", QSize(1280, 900), dark));
            desktop.page->editor()->findChild<AppButton *>(QStringLiteral("plantilla-editor-vista-previa"))->tap();
            // The preview opens in the overlay and not inside the page, so it has to be searched
            // for there.
            QVERIFY(spinUntil([&] { return rig.app.overlay->findChild<QWidget *>(QStringLiteral("plantilla-vista-previa")); }));
            TemplatesRig::settle();
            testing_support::saveScreen(&rig.app.window,
                                        testing_support::screenName("plantilla-vista-previa", QSize(1280, 900), dark));
        }
    }

    // The compact preview is a modal bottom sheet at 70 % of the window's
    // height, its sections scrolling inside it; Esc closes it.
    void compactPreviewIsABottomSheet()
    {
        for (const bool dark : {false, true}) {
            testing_support::ScreenTheme theme(dark);
            TemplatesRig rig;
            const QSize size(420, 860);
            // Here the editor is a page by itself, with no list beside it and no list view model.
            rig.app.pages = [](const QString &path, const QVariant &) -> QWidget * {
                if (path != QLatin1String("/editor"))
                    return nullptr;
                return new PlantillaNotaEditorView(QStringLiteral("pl-primera-entrevista"), std::nullopt);
            };
            testing_support::start(rig.app.navigation->navigateTo(QStringLiteral("/editor")));
            testing_support::showScreen(&rig.app.window, size);
            auto *editor = qobject_cast<PlantillaNotaEditorView *>(rig.app.navigation->currentPage());
            QVERIFY(editor);
            PlantillaNotaEditorViewModel *model = editor->viewModel();
            // The view loads its template without being told to by the test, so the wait covers
            // both the load to come and the one under way.
            QVERIFY(spinUntil([&] { return !model->anyBusy() && !model->esperaCarga(); }));
            TemplatesRig::settle();
            // An empty preview would make the count of titles below pass as zero against zero.
            QVERIFY(!model->vistaPrevia().isEmpty());
            auto *open = editor->findChild<AppButton *>(QStringLiteral("plantilla-editor-vista-previa"));
            QVERIFY(open);
            // A real mouse click, unlike the tap used elsewhere, so the button must also be
            // reachable by the pointer.
            QTest::mouseClick(open, Qt::LeftButton, {}, open->rect().center());
            QVERIFY(spinUntil([&] { return rig.app.overlay->findChild<DraggableSheet *>(QStringLiteral("plantilla-vista-previa-sheet")); }));
            TemplatesRig::settle();
            auto *sheet = rig.app.overlay->findChild<DraggableSheet *>(QStringLiteral("plantilla-vista-previa-sheet"));
            // The desktop form of the preview must not be there as well; the two are told apart by
            // object name.
            QVERIFY(!rig.app.overlay->findChild<QWidget *>(QStringLiteral("plantilla-vista-previa")));
            QCOMPARE(rig.app.navigation->popupCount(), 1);
            // The sheet slides up from below the window; on a busy machine the
            // slide is still running after a few event passes.
            const int overlayBottom = rig.app.overlay->mapTo(&rig.app.window, rig.app.overlay->rect().bottomLeft()).y();
            // Compares the last pixel row of both: the bottom of a QRect is top + height - 1,
            // hence the height - 1 on the sheet's side.
            QVERIFY(spinUntil([&] { return sheet->mapTo(&rig.app.window, QPoint(0, sheet->height() - 1)).y() == overlayBottom; }));
            const QRect onWindow(sheet->mapTo(&rig.app.window, QPoint(0, 0)), sheet->size());
            QCOMPARE(onWindow.bottom(), overlayBottom);
            QCOMPARE(onWindow.width(), rig.app.overlay->width());
            // The 70 % is of the overlay's height, with 2 pixels of room for rounding. An overlay
            // 860 high gives 602, so 600 to 604 would pass.
            QVERIFY2(qAbs(sheet->height() - qRound(0.7 * rig.app.overlay->height())) <= 2,
                     qPrintable(QString::number(sheet->height())));
            QCOMPARE(sheet->findChild<TextLine *>(QStringLiteral("plantilla-vista-previa-titulo-grande"))->text(),
                     model->tituloVistaPrevia());
            // One title line per section; the heading above has another object name and is not
            // counted.
            QCOMPARE(sheet->findChildren<TextLine *>(QStringLiteral("plantilla-vista-previa-titulo")).size(),
                     model->vistaPrevia().size());
            QVERIFY_GEOMETRY(&rig.app.window);
            testing_support::saveScreen(&rig.app.window,
                                        testing_support::screenName("plantilla-vista-previa-sheet", size, dark));
            // Keys go to the widget with the focus. When nothing has it, the sheet gets the key,
            // so the test does not depend on where the focus was put.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : sheet, Qt::Key_Escape);
            QVERIFY(spinUntil([&] { return rig.app.navigation->popupCount() == 0; }));
        }
    }

    void compactList()
    {
        for (const bool dark : {false, true}) {
            testing_support::ScreenTheme theme(dark);
            TemplatesRig rig;
            auto *vm = new PlantillasNotaViewModel;
            // Built before the navigation, and the factory just hands out this one. The view model
            // is created apart so the test can start and watch the load, and is then given to the
            // page to delete.
            auto *page = new PlantillasNotaCompact(vm);
            vm->setParent(page);
            rig.app.pages = [page](const QString &path, const QVariant &) -> QWidget * {
                return path == QLatin1String("/compact") ? page : nullptr;
            };
            testing_support::start(rig.app.navigation->navigateTo(QStringLiteral("/compact")));
            // Here the list is loaded before the window is shown, so the geometry check sees a
            // filled list laid out for the compact size.
            vm->load();
            QVERIFY(spinUntil([&] { return !vm->busy(PlantillasNotaViewModel::contentKey()); }));
            testing_support::showScreen(&rig.app.window, QSize(420, 860));
            QVERIFY(page->findChild<QWidget *>(QStringLiteral("plantilla-pl-primera-entrevista")));
            QVERIFY_GEOMETRY(&rig.app.window);
            testing_support::saveScreen(&rig.app.window, testing_support::screenName("plantillas-compact", QSize(420, 860), dark));
        }
    }
};

// Supplies main() and the application object that the widgets need before the first of them is
// created.
QTEST_MAIN(TestPlantillasNotaView)
#include "test_plantillas_nota_view.moc"
