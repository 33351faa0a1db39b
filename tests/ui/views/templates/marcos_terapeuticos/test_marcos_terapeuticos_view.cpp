/*
 * Tests the screen that lists the frameworks next to their editor, using real widgets in the rig's
 * window, in both the desktop and the compact layout. Pages come from a builder stored in
 * rig.app.pages, which has to be set before navigating to its route. Loads and saves started by
 * the widgets end later, so a test taps or edits, spins until the expected state shows, and only
 * then checks it. The layout tests also check the geometry of the window and save a picture of it,
 * in light and dark.
 */
#include "ui/views/templates/marcos_terapeuticos/marcos_terapeuticos_desktop.h"
#include "ui/views/templates/marcos_terapeuticos/marcos_terapeuticos_view.h"
#include "ui/views/templates/marcos_terapeuticos/marcos_terapeuticos_viewmodel.h"

#include "support/geometry_check.h"
#include "support/templates_rig.h"
#include "ui/widgets/shell/desktop_shell_scope.h"
#include "ui/views/templates/marco_terapeutico_editor/marco_terapeutico_editor_view.h"
#include "ui/views/templates/plantilla_nota_editor/plantilla_nota_editor_view.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/app_text_area.h"
#include "ui/widgets/common/desktop_list_add_button.h"
#include "ui/widgets/common/desktop_list_tile.h"
#include "ui/widgets/common/desktop_text_field.h"
#include "ui/widgets/common/text_line.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

using testing_support::runSync;
using testing_support::spinUntil;
using testing_support::TemplatesRig;

namespace {

// Opens the desktop page in the rig's window and waits for its content. It must be declared after
// the rig, so that it is destroyed first, and must not be copied or moved, because the builder it
// leaves in the rig captures this.
struct Desktop {
    explicit Desktop(TemplatesRig &rig, QSize size = QSize(1280, 800))
    {
        vm = new MarcosTerapeuticosViewModel;
        rig.app.pages = [this](const QString &path, const QVariant &) -> QWidget * {
            if (path != QLatin1String("/marcos"))
                return nullptr;
            auto *page = new MarcosTerapeuticosDesktop(vm);
            // The page becomes the owner of the view model, so vm is valid only as long as the
            // page is.
            vm->setParent(page);
            return page;
        };
        testing_support::start(rig.app.navigation->navigateTo(QStringLiteral("/marcos")));
        testing_support::showScreen(&rig.app.window, size);
        page = qobject_cast<MarcosTerapeuticosDesktop *>(rig.app.navigation->currentPage());
        // The page is used here without MarcosTerapeuticosView around it, so the fixture starts
        // the load itself. The width test below builds the whole view and makes no such call.
        vm->load();
        loaded();
    }
    // Waits for work still under way before the test's rig goes away. The result of the wait is
    // ignored, since the test has already made its checks by then.
    ~Desktop()
    {
        spinUntil([this] { return quiet(); });
        TemplatesRig::settle();
    }
    // The list and the editor load separately, so both have to be idle. Having no editor counts as
    // idle, which is the case until something is selected.
    bool quiet() const
    {
        MarcoTerapeuticoEditorView *editor = page->editor();
        return !vm->busy(MarcosTerapeuticosViewModel::contentKey()) && (!editor || !editor->viewModel()->anyBusy());
    }
    void loaded()
    {
        QVERIFY(spinUntil([this] { return quiet(); }));
        TemplatesRig::settle();
    }
    // Gives an empty string while there is no editor, so a test can poll it while one editor is
    // being replaced by another. The name encodes what is open, as in "marco-editor-estandar:3".
    QString editorName() const { return page->editor() ? page->editor()->objectName() : QString(); }

    MarcosTerapeuticosViewModel *vm = nullptr;
    MarcosTerapeuticosDesktop *page = nullptr;
};

// A screen of its own in the rig's window, by a route name.
template<class Build>
QWidget *open(TemplatesRig &rig, const QString &path, Build build)
{
    // path and build are captured by value because the builder stays in the rig after this
    // function returns. It also replaces the previous builder, so only the latest path can be
    // opened.
    rig.app.pages = [path, build](const QString &asked, const QVariant &) -> QWidget * {
        return asked == path ? build() : nullptr;
    };
    testing_support::start(rig.app.navigation->navigateTo(path));
    // The caller gets the page at once, perhaps still loading, and has to wait for its content
    // before checking it.
    return rig.app.navigation->currentPage();
}

} // namespace

class TestMarcosTerapeuticosView : public QObject
{
    Q_OBJECT

private slots:
    void summaryOfOwnInstructions_data()
    {
        QTest::addColumn<QString>("instrucciones");
        QTest::addColumn<QString>("resumen");
        // The cut applies from 49 characters on and keeps 45 plus the ellipsis, 46 in all. A text
        // of 48 is left whole.
        const QString a48(48, QLatin1Char('a'));
        QTest::newRow("48 stays whole") << a48 << a48;
        QTest::newRow("49 is cut to 45") << (a48 + "b") << (QString(45, QLatin1Char('a')) + "…");
        // Line breaks and tabs count as blanks: each run becomes one space and those at the ends
        // go, so the summary fits on one line.
        QTest::newRow("runs of blanks made one") << "  Usá\n\n lenguaje\tclaro " << "Usá lenguaje claro";
    }
    void summaryOfOwnInstructions()
    {
        QFETCH(QString, instrucciones);
        QFETCH(QString, resumen);
        QCOMPARE(MarcosTerapeuticosViewModel::resumenDe(instrucciones), resumen);
    }

    void withoutOwnFrameworksTheDefaultStandardIsSelected()
    {
        TemplatesRig rig;
        // Both changes go through the service before the page is opened, so its first load already
        // finds no own framework and 3 as the default.
        runSync(core::locator().get<MarcosTerapeuticosApiService>().del(QStringLiteral("mc-tcc-ansiedad")));
        runSync(core::locator().get<MarcosTerapeuticosApiService>().setPredeterminado(3));
        Desktop desktop(rig);
        QCOMPARE(desktop.editorName(), QStringLiteral("marco-editor-estandar:3"));
    }

    void aNewFrameworkIsSelectedOnceSavedAndSwitchingAwayAsksFirst()
    {
        TemplatesRig rig;
        Desktop desktop(rig);
        // With an own framework present, that one is selected at the start and not the default
        // standard.
        QCOMPARE(desktop.editorName(), QStringLiteral("marco-editor-propio:mc-tcc-ansiedad"));
        desktop.page->findChild<DesktopListAddButton *>(QStringLiteral("marcos-nuevo"))->card()->tap();
        QVERIFY(spinUntil([&] { return desktop.editorName() == QStringLiteral("marco-editor-nuevo"); }));
        // Kept to compare later: finding the same view model after the dialog proves that the
        // editor was not rebuilt and the typed name not lost.
        MarcoTerapeuticoEditorViewModel *editor = desktop.page->editor()->viewModel();
        editor->setNombre(QStringLiteral("Vincular"));
        QVERIFY(desktop.vm->cambiosSinGuardar());
        // The tap must not switch at once, as the name typed above is unsaved. It opens a dialog,
        // and answering no leaves the new framework open.
        desktop.page->findChild<DesktopListTile *>(QStringLiteral("marco-estandar-2"))->tap();
        QVERIFY(spinUntil([&] { return rig.dialog() != nullptr; }));
        QCOMPARE(rig.dialogText(),
                 QStringLiteral("Tienes cambios sin guardar en este marco. Si cambias de marco, se pierden."));
        QVERIFY(rig.answer(false));
        QCOMPARE(desktop.page->editor()->viewModel(), editor);

        editor->setInstrucciones(QStringLiteral("Atendé a los vínculos tempranos."));
        desktop.page->editor()->findChild<AppButton *>(QStringLiteral("marco-editor-guardar"))->tap();
        // Saving turns "marco-editor-nuevo" into "marco-editor-propio:" plus the id given by the
        // server. That id is not known beforehand, so the test accepts one that starts with "mc-"
        // and is not that of the framework already there.
        QVERIFY(spinUntil([&] { return desktop.editorName().startsWith(QStringLiteral("marco-editor-propio:mc-")) &&
                                       desktop.editorName() != QStringLiteral("marco-editor-propio:mc-tcc-ansiedad"); }));
        desktop.loaded();
        // Takes what follows the colon: "marco-editor-propio:mc-x" gives "mc-x", and the tile in
        // the list is then named "marco-mc-x".
        const QString id = desktop.editorName().section(QLatin1Char(':'), 1);
        QVERIFY(desktop.page->findChild<DesktopListTile *>(QStringLiteral("marco-") + id)->isSelected());
        QVERIFY(!desktop.vm->cambiosSinGuardar());
    }

    // The test that uses these rows is further down and fetches them as size and dark, so the
    // helper's columns must keep those names.
    void desktopAtEverySize_data() { testing_support::addScreenRows(); }
    // A name typed in the desktop list's editor is what the compact layout
    // shows when the window narrows, and widening shows it again.
    void aWidthChangeKeepsTheUnsavedEdit()
    {
        TemplatesRig rig;
        auto *vm = new MarcosTerapeuticosViewModel;
        DesktopShellScope *scope = nullptr;
        rig.app.pages = [&](const QString &path, const QVariant &) -> QWidget * {
            if (path != QLatin1String("/marcos"))
                return nullptr;
            // The sidebar flag of this scope chooses the layout. The test changes only the flag,
            // and the window stays at 1280 by 800 throughout.
            scope = new DesktopShellScope;
            scope->setHasSidebar(true);
            auto *column = new QVBoxLayout(scope);
            column->setContentsMargins(0, 0, 0, 0);
            column->addWidget(new MarcosTerapeuticosView(vm));
            return scope;
        };
        testing_support::start(rig.app.navigation->navigateTo(QStringLiteral("/marcos")));
        testing_support::showScreen(&rig.app.window, QSize(1280, 800));
        // Searches from the scope on each call, since a change of layout may replace or hide the
        // widgets. It returns null until the field exists and is visible, so it can be polled.
        auto desktopName = [&]() -> QLineEdit * {
            auto *desktop = scope->findChild<MarcosTerapeuticosDesktop *>();
            MarcoTerapeuticoEditorView *editor = desktop ? desktop->editor() : nullptr;
            auto *field = editor ? editor->findChild<DesktopTextField *>(QStringLiteral("marco-editor-nombre")) : nullptr;
            return field && field->isVisible() ? qobject_cast<QLineEdit *>(field->editor()) : nullptr;
        };
        // The name must be filled in and editable before the test types over it; otherwise the
        // edit would not be one made to a loaded framework.
        QVERIFY(spinUntil([&] {
            QLineEdit *name = desktopName();
            return name && !name->isReadOnly() && !name->text().isEmpty()
                   && !vm->busy(MarcosTerapeuticosViewModel::contentKey());
        }));
        TemplatesRig::settle();
        desktopName()->setText(QStringLiteral("Marco sin guardar"));
        QVERIFY(vm->cambiosSinGuardar());
        scope->setHasSidebar(false);
        // The name field has the same object name in both layouts but another class here. The
        // search starts at the compact slot, so it cannot pick up the desktop field.
        auto compactName = [&]() -> AppTextArea * {
            auto *slot = scope->findChild<QWidget *>(QStringLiteral("marcos-editor-en-compacto"));
            auto *area = slot ? slot->findChild<AppTextArea *>(QStringLiteral("marco-editor-nombre")) : nullptr;
            return area && area->isVisible() ? area : nullptr;
        };
        QVERIFY(spinUntil([&] { return compactName() != nullptr; }));
        QCOMPARE(compactName()->text(), QStringLiteral("Marco sin guardar"));
        QVERIFY_GEOMETRY(&rig.app.window);
        scope->setHasSidebar(true);
        // Going back must show the edit again, which means the text is not lost with the layout
        // that displayed it.
        QVERIFY(spinUntil([&] { return desktopName() != nullptr; }));
        QCOMPARE(desktopName()->text(), QStringLiteral("Marco sin guardar"));
    }

    void desktopAtEverySize()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        // Declared before the rig so that the theme is set when the widgets are built, and is
        // released only after they are gone.
        testing_support::ScreenTheme theme(dark);
        TemplatesRig rig;
        Desktop desktop(rig, size);
        // Lets events run for 50 ms, so that pending layout and painting can happen before the
        // window is measured and saved.
        QTest::qWait(50);
        QVERIFY_GEOMETRY(&rig.app.window);
        testing_support::saveScreen(&rig.app.window, testing_support::screenName("marcos-desktop", size, dark));
    }

    void standardEditorWithSample()
    {
        // Rig and page are built anew for each theme, so nothing selected or loaded in the light
        // pass carries over to the dark one.
        for (const bool dark : {false, true}) {
            testing_support::ScreenTheme theme(dark);
            TemplatesRig rig;
            Desktop desktop(rig, QSize(1280, 900));
            desktop.page->findChild<DesktopListTile *>(QStringLiteral("marco-estandar-4"))->tap();
            QVERIFY(spinUntil([&] { return desktop.editorName() == QStringLiteral("marco-editor-estandar:4"); }));
            desktop.loaded();
            runSync(desktop.page->editor()->viewModel()->verEjemplo());
            TemplatesRig::settle();
            QVERIFY(desktop.page->editor()->findChild<TextLine *>(QStringLiteral("marco-editor-ejemplo-texto")));
            // The form of a standard framework has no save or delete button at all; the widgets
            // must be absent and not just hidden or disabled.
            QVERIFY(!desktop.page->editor()->findChild<QWidget *>(QStringLiteral("marco-editor-guardar")));
            QVERIFY(!desktop.page->editor()->findChild<QWidget *>(QStringLiteral("marco-editor-eliminar")));
            QTest::qWait(50);
            QVERIFY_GEOMETRY(&rig.app.window);
            testing_support::saveScreen(&rig.app.window,
                                        testing_support::screenName("marco-estandar-desktop", QSize(1280, 900), dark));
        }
    }

    void compactScreens()
    {
        for (const bool dark : {false, true}) {
            testing_support::ScreenTheme theme(dark);
            TemplatesRig rig;
            testing_support::showScreen(&rig.app.window, QSize(420, 860));

            auto *list = new MarcosTerapeuticosViewModel;
            // The list is captured by value because the pointer is local to this pass of the loop.
            // The view becomes its parent and deletes it.
            QWidget *page = open(rig, QStringLiteral("/marcos-compact"), [list] {
                auto *view = new MarcosTerapeuticosCompact(list);
                list->setParent(view);
                return view;
            });
            list->load();
            QVERIFY(spinUntil([&] { return !list->busy(MarcosTerapeuticosViewModel::contentKey()); }));
            TemplatesRig::settle();
            QVERIFY(page->findChild<QWidget *>(QStringLiteral("marco-mc-tcc-ansiedad")));
            QVERIFY_GEOMETRY(&rig.app.window);
            testing_support::saveScreen(&rig.app.window, testing_support::screenName("marcos-compact", QSize(420, 860), dark));

            // The compact editors as pages of their own (no shell around them).
            auto *marco = qobject_cast<MarcoTerapeuticoEditorView *>(open(rig, QStringLiteral("/marco-editor"), [] {
                return new MarcoTerapeuticoEditorView(QStringLiteral("mc-tcc-ansiedad"), std::nullopt);
            }));
            // Being idle is not enough, since an editor whose load has not begun is idle too.
            // Version 1 shows that the framework has arrived.
            QVERIFY(spinUntil([&] { return !marco->viewModel()->anyBusy() && marco->viewModel()->version() == 1; }));
            TemplatesRig::settle();
            QVERIFY(marco->findChild<QWidget *>(QStringLiteral("marco-editor-compact")));
            // The expected text is built from the view model's own count, so 57 characters would
            // read "57 / 1200" and the test does not depend on the length of the sample data.
            QCOMPARE(marco->findChild<TextLine *>(QStringLiteral("marco-editor-contador"))->text(),
                     QString::number(marco->viewModel()->caracteres()) + QStringLiteral(" / 1200"));
            QVERIFY_GEOMETRY(&rig.app.window);
            testing_support::saveScreen(&rig.app.window,
                                        testing_support::screenName("marco-editor-compact", QSize(420, 860), dark));

            auto *plantilla = qobject_cast<PlantillaNotaEditorView *>(open(rig, QStringLiteral("/plantilla-editor"), [] {
                return new PlantillaNotaEditorView(QStringLiteral("pl-seguimiento-breve"), std::nullopt);
            }));
            // The same double condition as for the framework editor, here with the revision. The
            // toggle below has to come after it, so that it acts on loaded content.
            QVERIFY(spinUntil([&] { return !plantilla->viewModel()->anyBusy() && plantilla->viewModel()->revision() == 1; }));
            plantilla->viewModel()->toggle(0);
            TemplatesRig::settle();
            QVERIFY(plantilla->findChild<QWidget *>(QStringLiteral("plantilla-editor-compact")));
            QVERIFY_GEOMETRY(&rig.app.window);
            testing_support::saveScreen(&rig.app.window,
                                        testing_support::screenName("plantilla-editor-compact", QSize(420, 860), dark));
        }
    }
};

QTEST_MAIN(TestMarcosTerapeuticosView)
#include "test_marcos_terapeuticos_view.moc"
