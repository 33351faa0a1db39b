// A therapist writing a new intake form on the compact page and pressing
// "Volver" before saving it: the whole program in a real window, real clicks
// and keys, the stand-in back-end over loopback.
#include "core/navigation_service.h"
#include "dev_server.h"
#include "support/person_walk.h"
#include "support/running_program.h"
#include "ui/views/intake_forms/formulario_admision_editor/formulario_admision_editor_view.h"
#include "ui/views/intake_forms/formulario_admision_editor/formulario_admision_editor_view_model.h"

#include <QLineEdit>
#include <QTest>

using testing_support::PersonWalk;
using testing_support::RunningProgram;

namespace {

// Both routes are compared with the program's current route, so the walk knows which page it has
// reached without looking at any text.
const QString kList = QStringLiteral("/formularios-admision-view");
const QString kEditor = QStringLiteral("/formulario-admision-editor-view");

int formWrites(RunningProgram &program)
{
    int count = 0;
    for (const DevRequest &r : program.server().requests())
        if (r.path.startsWith("/api/app/formulario-admision") && r.method != "GET")
            ++count;
    return count;
}

} // namespace

class TestFormularioAdmisionEditorWalk : public QObject
{
    Q_OBJECT

private slots:
    void volverWithATypedQuestionAsksAndKeepsIt()
    {
        RunningProgram program(QSize(600, 800));
        QVERIFY(program.signIn());
        QVERIFY(program.open(kList));
        QVERIFY(program.waitForQuiet());
        PersonWalk walk(program.window(), 15'000);

        QVERIFY2(walk.click(QStringLiteral("formularios-nuevo")), qPrintable(walk.why()));
        // The click only starts the navigation. The page taken from the navigator below is the
        // editor only once the route has changed.
        QVERIFY2(walk.waitFor([&] { return program.currentRoute() == kEditor; }, QStringLiteral("the editor page")),
                 qPrintable(walk.why()));
        auto *view = qobject_cast<FormularioAdmisionEditorView *>(program.navigation().currentPage());
        QVERIFY(view);
        // The question's key is part of its widget's name, so it is read from the view model and
        // not written here as a fixed number.
        const QString clave = QString::number(view->viewModel()->preguntas().first().clave);
        QVERIFY2(walk.waitFor(QStringLiteral("pregunta-editor-") + clave), qPrintable(walk.why()));
        // The wait above makes sure that the widget is there before it is dereferenced. The same
        // field pointer is used again after the dialog, which shows that staying keeps what was
        // typed.
        auto *pregunta = walk.find(QStringLiteral("pregunta-editor-") + clave)->findChild<QLineEdit *>();
        QVERIFY(pregunta);
        QVERIFY2(walk.click(pregunta), qPrintable(walk.why()));
        QVERIFY(walk.type(QStringLiteral("Motivo de la consulta")));
        QCOMPARE(pregunta->text(), QStringLiteral("Motivo de la consulta"));

        // "Volver" asks; "Seguir editando" keeps the page and the question.
        QVERIFY2(walk.click(QStringLiteral("app-top-bar-leading")), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor(QStringLiteral("dialog-secondary")), qPrintable(walk.why()));
        QVERIFY2(walk.shows(QStringLiteral("Descartar cambios")), qPrintable(walk.describe()));
        QVERIFY2(walk.shows(QStringLiteral("Tienes cambios sin guardar en este formulario. Si sales, se pierden.")),
                 qPrintable(walk.describe()));
        QVERIFY2(walk.click(QStringLiteral("dialog-secondary")), qPrintable(walk.why()));
        // The dialog has to be gone before the page is judged and "Volver" is clicked again.
        QVERIFY2(walk.waitGone(QStringLiteral("dialog-secondary")), qPrintable(walk.why()));
        QCOMPARE(program.currentRoute(), kEditor);
        QCOMPARE(pregunta->text(), QStringLiteral("Motivo de la consulta"));
        QVERIFY2(walk.shows(QStringLiteral("Motivo de la consulta")), qPrintable(walk.describe()));

        // "Descartar" goes back to the list; nothing was sent.
        QVERIFY2(walk.click(QStringLiteral("app-top-bar-leading")), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor(QStringLiteral("dialog-main")), qPrintable(walk.why()));
        QVERIFY2(walk.click(QStringLiteral("dialog-main")), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor([&] { return program.currentRoute() == kList; }, QStringLiteral("the form list")),
                 qPrintable(walk.why()));
        // The count covers the whole run of the program, sign-in and both rounds of "Volver"
        // included.
        QCOMPARE(formWrites(program), 0);
    }
};

QTEST_MAIN(TestFormularioAdmisionEditorWalk)
#include "test_formulario_admision_editor_walk.moc"
