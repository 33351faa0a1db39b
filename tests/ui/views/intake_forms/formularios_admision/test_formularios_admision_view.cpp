#include "config/app_config.h"
#include "support/geometry_check.h"
#include "support/intake_forms_rig.h"
#include "ui/views/intake_forms/formulario_admision_editor/formulario_admision_editor_desktop.h"
#include "ui/views/intake_forms/formulario_admision_editor/formulario_admision_editor_view.h"
#include "ui/views/intake_forms/formulario_admision_editor/formulario_admision_editor_view_model.h"
#include "ui/views/intake_forms/formularios_admision/formularios_admision_view.h"
#include "ui/views/intake_forms/formularios_admision/formularios_admision_view_model.h"
#include "ui/widgets/common/desktop_list_tile.h"
#include "ui/widgets/common/desktop_reorderable_list.h"
#include "ui/widgets/common/desktop_text_field.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

using testing_support::IntakeFormsRig;
using testing_support::spinUntil;

namespace {

const QString kGeneral = QString::fromLatin1(devdemo::intakeFormId);
const QString kInfantil = QStringLiteral("7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3d6002");
const QString kRetomar = QStringLiteral("7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3d6003");

// One loaded list page with the helpers to act on it. The constructor returns after the first load
// and the destructor waits for running requests, so a test neither starts on a half-filled list
// nor ends in the middle of a call.
struct ListScreen {
    IntakeFormsRig rig;
    FormulariosAdmisionView *view;

    explicit ListScreen(bool desktop, QSize size = QSize(1280, 800), std::function<void(IntakeFormsRig &)> before = {})
        : rig(desktop, size)
    {
        // The hook runs before the view is made, for tests that need the application in a certain
        // state first, such as a route already open. By default it is empty and is skipped.
        if (before)
            before(rig);
        view = rig.put(new FormulariosAdmisionView);
        // Both conditions count: the list must have been loaded once, and no load may still be
        // running.
        spinUntil([&] { return vm()->cargado() && !vm()->busy(FormulariosAdmisionViewModel::contentKey()); });
        rig.settle();
    }
    // No request may outlive the stand-in it went to.
    ~ListScreen()
    {
        // The embedded editor sends requests of its own, so it has to be idle as well. With no
        // editor on the page, the list alone decides.
        spinUntil([&] {
            auto *e = editor();
            return !vm()->busy(FormulariosAdmisionViewModel::contentKey()) && (!e || !e->viewModel()->ocupado());
        });
    }
    FormulariosAdmisionViewModel *vm() const { return view->viewModel(); }
    FormularioAdmisionEditorView *editor() const
    {
        // The editor's name carries the selected form, so this finds the one for the present
        // selection and gives null while there is none. After a change of selection it has to be
        // called again, because an earlier pointer belongs to another form's editor.
        return rig.find<FormularioAdmisionEditorView>(QStringLiteral("formulario-editor-")
                                                      + vm()->seleccion().value_or(FormularioSeleccion{}).text());
    }
    bool editorLoaded() const
    {
        // An editor for an existing form is ready after its first load. A new form has no id and
        // nothing to load, so there it is enough that the editor is not busy.
        const bool loaded = spinUntil([&] {
            auto *e = editor();
            return e && !e->viewModel()->ocupado() && (e->viewModel()->cargas() > 0 || !e->viewModel()->formularioId());
        });
        rig.settle(); // the editor redraws on the notification that follows
        return loaded;
    }
    void tap(const QString &name) const
    {
        // Calls the surface's own tap and not a mouse click, so the position on the screen does
        // not matter. A failed check leaves this helper only; the test method that called it goes
        // on.
        auto *surface = rig.find<TapSurface>(name);
        QVERIFY2(surface, qPrintable(name));
        surface->tap();
        rig.settle();
    }
    void answer(const char *button) const
    {
        // The dialog opens some time after the action that asks for it, so the button is awaited
        // and not looked up at once.
        auto *b = rig.await<QAbstractButton>(QString::fromLatin1(button));
        QVERIFY(b);
        QTest::mouseClick(b, Qt::LeftButton);
        rig.settle();
    }
    void type(QWidget *field, const QString &text) const
    {
        // The named widget is a wrapper, and the keys must go to the line edit inside it. They
        // arrive at its cursor, so the text already there stays.
        auto *line = field->findChild<QLineEdit *>();
        QVERIFY(line);
        line->setFocus();
        QTest::keyClicks(line, text);
        rig.settle();
    }
};

} // namespace

class TestFormulariosAdmisionView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { AppFonts::loadAll(); }

    void desktopStartsOnTheLinksFormWithItsEditor()
    {
        ListScreen s(true);
        QCOMPARE(s.vm()->formularios().size(), 3);
        QCOMPARE(s.vm()->seleccion(), std::optional(FormularioSeleccion{kGeneral}));
        // The tile's name holds the form's id, so the selected mark and the subtitle are checked
        // on the form meant, whatever its place in the list.
        auto *tile = s.rig.find<DesktopListTile>("formulario-" + kGeneral);
        QVERIFY(tile && tile->isSelected());
        QCOMPARE(tile->subtitleLine()->text(), QString("8 preguntas · 4 respuestas"));
        QCOMPARE(s.rig.find<DesktopListTile>("formulario-" + kInfantil)->subtitleLine()->text(),
                 QString("4 preguntas · sin respuestas aún"));
        QVERIFY(s.editorLoaded());
        // The title field was made again after the load, with the loaded text.
        auto *titulo = s.rig.find<DesktopTextField>("f-titulo-1");
        QVERIFY(titulo);
        QCOMPARE(titulo->text(), QString("Admisión general"));
        QVERIFY(!s.rig.visible<DesktopTextField>("f-titulo-0"));
    }

    void unsavedChangesAreGuarded()
    {
        ListScreen s(true);
        // The typing has to wait for the load, because the title field is made again when the
        // loaded form arrives.
        QVERIFY(s.editorLoaded());
        QVERIFY(!s.vm()->editorConCambios()); // loading is no edit
        s.type(s.rig.find<DesktopTextField>("f-titulo-1"), " 2026");
        QVERIFY(s.vm()->editorConCambios());

        s.rig.find<DesktopListTile>("formulario-" + kGeneral)->tap(); // the same form asks nothing
        s.rig.settle();
        QVERIFY(!s.rig.visible<QAbstractButton>("dialog-main"));

        // Another form would replace the editor, so the selection must not move until the question
        // is answered.
        s.rig.find<DesktopListTile>("formulario-" + kRetomar)->tap();
        auto *text = s.rig.await<QWidget>("dialog-description");
        QVERIFY(text);
        s.answer("dialog-secondary"); // "Seguir editando"
        QCOMPARE(s.vm()->seleccion(), std::optional(FormularioSeleccion{kGeneral}));
        QVERIFY(s.vm()->editorConCambios());
        // The field is still the one numbered 1: staying did not load the form again, which would
        // have thrown the typed " 2026" away.
        QCOMPARE(s.rig.find<DesktopTextField>("f-titulo-1")->text(), QString("Admisión general 2026"));

        // Leaving the section asks with its own text.
        auto leaving = std::make_shared<std::optional<bool>>();
        // The lambda captures nothing and takes the result's pointer as a parameter. Parameters
        // are kept in the coroutine's frame, while captures would live only as long as the lambda
        // object. The shared pointer keeps the result alive for the test and the coroutine alike.
        const auto ask = [](std::shared_ptr<std::optional<bool>> out) -> core::Task<> {
            const bool ok = co_await core::locator().get<CurrentRouteService>().confirmLeave();
            *out = ok;
        };
        core::spawn(ask(leaving), "test");
        QVERIFY(s.rig.await<QWidget>("dialog-description"));
        s.answer("dialog-secondary");
        // An empty optional means that the question is still open, so the wait ends on an answer
        // of either kind and the value is compared afterwards.
        QVERIFY(spinUntil([&] { return leaving->has_value(); }));
        QCOMPARE(**leaving, false);

        s.rig.find<DesktopListTile>("formulario-" + kRetomar)->tap();
        s.answer("dialog-main"); // "Descartar"
        QVERIFY(spinUntil([&] { return s.vm()->seleccion() == FormularioSeleccion{kRetomar}; }));
        QVERIFY(!s.vm()->editorConCambios());
        QVERIFY(s.editorLoaded());
        // Typing, staying and discarding are all local; none of them may reach the server as a
        // write.
        QCOMPARE(s.rig.writes(), 0);
    }

    // "Volver" of the page with typed, unsaved questions in the embedded
    // editor asks as switching forms does; "Seguir editando" keeps the page
    // and the text, "Descartar" leaves.
    void goingBackWithUnsavedChangesAsksFirst()
    {
        const QString list = QStringLiteral("/formularios-admision-view");
        // The list's route is opened in the navigator before the view is made. Without it there
        // would be no page to go back from, and the route checks below would prove nothing.
        ListScreen s(true, QSize(1280, 800), [&](IntakeFormsRig &rig) {
            testing_support::start(rig.app.navigation().navigateTo(list));
        });
        core::NavigationService &navigation = s.rig.app.navigation();
        QVERIFY(s.editorLoaded());
        FormularioAdmisionEditorViewModel *editor = s.editor()->viewModel();
        // The keys need a field that is on the page, so the question that is expanded is used. Its
        // key names the field, and its index finds the same question in the view model again.
        const int open = editor->expandida();
        const QString k = QString::number(editor->preguntas()[open].clave);
        s.type(s.rig.find<DesktopTextField>("q-" + k), " y en la familia");
        QVERIFY(s.vm()->editorConCambios());

        s.tap("desktop-back");
        auto *text = s.rig.await<QLabel>("dialog-description");
        QVERIFY(text);
        QCOMPARE(text->text(), QString("Tienes cambios sin guardar en este formulario. Si sales, se pierden."));
        s.answer("dialog-secondary"); // "Seguir editando"
        QCOMPARE(navigation.currentRoute(), list);
        QVERIFY(s.vm()->editorConCambios());
        // The view model and the field are checked apart, since a page drawn again could keep the
        // one and lose the other.
        QVERIFY(s.editor()->viewModel()->preguntas()[open].pregunta.endsWith(" y en la familia"));
        QVERIFY(s.rig.find<DesktopTextField>("q-" + k)->text().endsWith(" y en la familia"));

        s.tap("desktop-back");
        s.answer("dialog-main"); // "Descartar"
        // The home route shows that the page was really left, not merely that the dialog closed.
        QVERIFY(spinUntil([&] { return navigation.currentRoute() == QStringLiteral("/home"); }));
        QCOMPARE(s.rig.writes(), 0);
    }

    void savingANewFormSelectsItAndDeletingFallsBackToTheLink()
    {
        ListScreen s(true);
        core::spawn(s.vm()->seleccionarNuevo(), "test");
        QVERIFY(spinUntil([&] { return s.vm()->seleccion() == FormularioSeleccion::nuevo(); }));
        QVERIFY(s.editorLoaded());
        // This pointer is good for the new form's editor only. Once the save selects the stored
        // form, the editor is looked up again through the helper.
        FormularioAdmisionEditorViewModel *editor = s.editor()->viewModel();
        editor->setTitulo("Pareja");
        editor->setPregunta(0, "¿Qué los trae?");
        core::spawn(editor->guardar(), "test");
        // Three demo forms and the new one make four. Waiting for the list to be idle as well
        // keeps the checks from running in the middle of the reload.
        QVERIFY(spinUntil([&] { return s.vm()->formularios().size() == 4 && !s.vm()->busy("content"); }));
        // The server gives the id, so it is taken from the end of the reloaded list, where the new
        // form stands.
        const QString nuevo = s.vm()->formularios().last().id();
        QCOMPARE(s.vm()->seleccion(), std::optional(FormularioSeleccion{nuevo}));
        QVERIFY(s.editorLoaded());
        QCOMPARE(s.editor()->viewModel()->titulo(), QString("Pareja"));

        // Deleting waits for the answer in a dialog, so it is spawned. Running it to its end here
        // would block the test before it could press the button.
        core::spawn(s.editor()->viewModel()->eliminarFormulario(), "test");
        s.answer("dialog-main");
        QVERIFY(spinUntil([&] { return s.vm()->formularios().size() == 3 && !s.vm()->busy("content"); }));
        // The deleted form was the selected one, so the selection has to move, and it goes to the
        // form that is in the link.
        QCOMPARE(s.vm()->seleccion(), std::optional(FormularioSeleccion{kGeneral}));
    }

    void aChildrensFormForTheLinkIsConfirmedFirst()
    {
        ListScreen s(false, QSize(420, 800));
        auto *row = s.rig.find<QWidget>("formulario-row-" + kInfantil);
        row->findChild<TapSurface *>("formulario-en-link")->tap();
        QVERIFY(s.rig.await<QWidget>("kid-form-choose-other"));
        s.rig.visible<TapSurface>("kid-form-choose-other")->tap();
        s.rig.settle();
        QVERIFY(spinUntil([&] { return !s.rig.visible<QWidget>("kid-form-dialog"); }));
        // Choosing another form only closes the question; the form in the link stays as it was.
        QCOMPARE(s.rig.writes(), 0);

        // The row is looked up again and not reused, because the list may have drawn its rows
        // anew.
        row = s.rig.find<QWidget>("formulario-row-" + kInfantil);
        row->findChild<TapSurface *>("formulario-en-link")->tap();
        QVERIFY(s.rig.await<QWidget>("kid-form-confirm"));
        s.rig.visible<TapSurface>("kid-form-confirm")->tap();
        // The change shows in the list's own data, not just in the dialog: the second of the three
        // forms is now the one in the link.
        QVERIFY(spinUntil([&] { return s.vm()->formularios().size() == 3 && s.vm()->formularios()[1].enLink(); }));
        QCOMPARE(s.rig.app.server.requestsTo("/api/app/formulario-admision/" + kInfantil.toUtf8() + "/en-link").size(), 1);

        // The form already in the link sends nothing.
        row = s.rig.find<QWidget>("formulario-row-" + kInfantil);
        // The lambda assigns the row it finds, so when the wait ends the pointer belongs to a row
        // that exists now and not to one the reload removed.
        QVERIFY(spinUntil([&] { return (row = s.rig.find<QWidget>("formulario-row-" + kInfantil)) != nullptr; }));
        row->findChild<TapSurface *>("formulario-en-link")->tap();
        s.rig.settle();
        // The one write is the confirmed change from before, so the tap on the form already in the
        // link added none.
        QCOMPARE(s.rig.writes(), 1);
    }

    void copyingALinkTellsItForTwoSeconds()
    {
        ListScreen s(false, QSize(420, 800));
        auto *row = s.rig.find<QWidget>("formulario-row-" + kRetomar);
        row->findChild<TapSurface *>("formulario-copiar")->tap();
        // The whole list is compared, so one tap must copy exactly once.
        QCOMPARE(s.rig.clipboard->copied, QStringList({AppConfig::intakeFormUrl(kRetomar)}));
        QVERIFY(s.rig.clipboard->copied.last().endsWith("/?formId=" + kRetomar));
        QCOMPARE(s.rig.snackbar->currentMessage(), QString("Link del formulario copiado"));
        // Virtual time stands at 1900 ms, still short of two seconds, so the message must be
        // there. The next step brings it to 2500 ms, past the limit.
        s.rig.app.time.advance(1900);
        s.rig.settle();
        QCOMPARE(s.rig.snackbar->currentMessage(), QString("Link del formulario copiado"));
        s.rig.app.time.advance(600);
        QVERIFY(spinUntil([&] { return s.rig.snackbar->currentMessage().isEmpty(); }));
    }

    void theDesktopShareCopiesTheChosenLink()
    {
        ListScreen s(true);
        s.tap("formularios-compartir");
        QVERIFY(s.rig.await<QWidget>("share-intake-copy"));
        s.rig.visible<TapSurface>("share-intake-copy")->tap();
        QVERIFY(spinUntil([&] { return !s.rig.clipboard->copied.isEmpty(); }));
        // Nothing was selected by hand, so the link copied is that of the form the desktop page
        // starts on.
        QCOMPARE(s.rig.clipboard->copied.last(), AppConfig::intakeFormUrl(kGeneral));
        QCOMPARE(s.rig.snackbar->currentMessage(), QString("Link copiado"));
    }

    void everySize_data() { testing_support::addScreenRows(); }
    void everySize()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        // The theme is set before the screen is built, so the widgets are made with its colours.
        // As it is declared first, it is also destroyed after the screen.
        testing_support::ScreenTheme theme(dark);
        // The width decides the layout: from 840 on the desktop page is tried, below it the
        // compact one, so a 420 wide window gets the list alone.
        ListScreen s(size.width() >= 840, size);
        // On the desktop widths the editor has to be loaded before the picture is taken. On the
        // narrower ones the width alone satisfies the check.
        QVERIFY(s.editorLoaded() || size.width() < 840);
        s.rig.settle();
        QVERIFY_GEOMETRY(s.rig.scope.get());
        QVERIFY(!testing_support::saveScreen(s.rig.scope.get(),
                                             testing_support::screenName("formularios-admision", size, dark))
                     .isEmpty());
    }

    void compactList_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void compactList()
    {
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        // The compact list has a fixed size here, so the two pictures differ by theme alone.
        ListScreen s(false, QSize(420, 800));
        QVERIFY_GEOMETRY(s.rig.scope.get());
        QVERIFY(!testing_support::saveScreen(s.rig.scope.get(), QString("formularios-admision-compact-")
                                                                     + (dark ? "dark" : "light"))
                     .isEmpty());
    }
};

QTEST_MAIN(TestFormulariosAdmisionView)
#include "test_formularios_admision_view.moc"
