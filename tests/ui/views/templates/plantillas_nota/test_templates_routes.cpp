/*
 * Drives the template screens through real navigation against a test rig: install the route table,
 * show a list, open an editor from it, close the editor, then look at the list again. The note
 * templates half opens its editor by tapping a tile and leaves with back(), while the therapeutic
 * frameworks half opens one by id and leaves by saving. Both halves share one rig and its request
 * counts, so each waits for its screen to load before acting on it.
 */
#include "app/app_router.h"
#include "routing/navigator_state_extension.h"
#include "routing/routes.h"
#include "support/templates_rig.h"
#include "ui/views/templates/marco_terapeutico_editor/marco_terapeutico_editor_view.h"
#include "ui/views/templates/marcos_terapeuticos/marcos_terapeuticos_view.h"
#include "ui/views/templates/marcos_terapeuticos/marcos_terapeuticos_viewmodel.h"
#include "ui/views/templates/plantilla_nota_editor/plantilla_nota_editor_view.h"
#include "ui/views/templates/plantillas_nota/plantillas_nota_view.h"
#include "ui/views/templates/plantillas_nota/plantillas_nota_viewmodel.h"
#include "ui/widgets/common/tap_surface.h"

#include <QTest>

using testing_support::spinUntil;
using testing_support::TemplatesRig;

// The four routes open their screens from the route table with the
// application's services, and a compact list reloads after its editor page closes.
class TestTemplatesRoutes : public QObject
{
    Q_OBJECT

private slots:
    void theListsOpenTheirEditorsAndReloadWhenTheyClose()
    {
        TemplatesRig rig;
        AppRouter().installOn(*rig.app.navigation);
        rig.app.navigation->clearStackAndShow(QString::fromLatin1(Routes::plantillasNotaView));
        auto *plantillas = qobject_cast<PlantillasNotaView *>(rig.app.navigation->currentPage());
        QVERIFY(plantillas);
        QVERIFY(spinUntil([&] { return !plantillas->viewModel()->resumen().propias().isEmpty(); }));
        TemplatesRig::settle();
        // Counted once the list has settled, and before the editor opens, so that only later
        // requests add to it.
        const int lists = rig.count("GET", "/api/app/plantillas-nota");

        auto *tile = plantillas->findChild<TapSurface *>(QStringLiteral("plantilla-estandar-3"));
        QVERIFY(tile && tile->tap());
        QVERIFY(spinUntil([&] { return rig.app.navigation->currentRoute() == QLatin1String(Routes::plantillaNotaEditorView); }));
        auto *editor = qobject_cast<PlantillaNotaEditorView *>(rig.app.navigation->currentPage());
        QVERIFY(editor);
        // The number ending the tile's name must reach the editor through the route: tile 3 opens
        // standard style 3.
        QCOMPARE(editor->viewModel()->estiloEstandar(), 3);
        QVERIFY(spinUntil([&] { return editor->viewModel()->revision() == 1; }));
        rig.app.navigation->back();
        // Two more reads of the same path: the editor's own load, then the list's reload after
        // back(). With a baseline of 1 the wait ends at exactly 3.
        QVERIFY(spinUntil([&] { return rig.count("GET", "/api/app/plantillas-nota") == lists + 2; }));

        rig.app.navigation->clearStackAndShow(QString::fromLatin1(Routes::marcosTerapeuticosView));
        auto *marcos = qobject_cast<MarcosTerapeuticosView *>(rig.app.navigation->currentPage());
        QVERIFY(marcos);
        QVERIFY(spinUntil([&] { return marcos->viewModel()->resumen().estandar().size() == 6; }));
        TemplatesRig::settle();
        // The navigation is started without waiting, because its result arrives only when the
        // editor closes; `opened` holds it until then. The page itself must already be current on
        // the next line, which does not spin.
        auto opened = testing_support::start(NavigatorStateExtension(*rig.app.navigation)
                                                 .navigateToMarcoTerapeuticoEditorView(QStringLiteral("mc-tcc-ansiedad")));
        auto *marco = qobject_cast<MarcoTerapeuticoEditorView *>(rig.app.navigation->currentPage());
        QVERIFY(marco);
        QVERIFY(spinUntil([&] { return marco->viewModel()->version() == 1; }));
        QCOMPARE(marco->viewModel()->nombre(), QStringLiteral("TCC para ansiedad"));
        // A save without a list to report to closes the page with true.
        marco->viewModel()->setNombre(QStringLiteral("TCC para ansiedad social"));
        testing_support::start(marco->viewModel()->guardar());
        QVERIFY(spinUntil([&] { return opened->done; }));
        // Read only after `done`, since the value is the result the closed page returned.
        QCOMPARE(opened->value->toBool(), true);
        // Lets the list finish its work while the rig is still alive.
        QVERIFY(spinUntil([&] { return !marcos->viewModel()->busy(MarcosTerapeuticosViewModel::contentKey()); }));
        TemplatesRig::settle();
    }
};

QTEST_MAIN(TestTemplatesRoutes)
#include "test_templates_routes.moc"
