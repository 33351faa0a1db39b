#include "core/base_view_model.h"
#include "core/dialog_service.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "core/snackbar_service.h"
#include "dev_reply.h"
#include "dev_server.h"
#include "dev_sessions.h"
#include "dev_store.h"
#include "routing/route_arguments.h"
#include "support/person_walk.h"
#include "support/run_sync.h"
#include "support/running_program.h"
#include "ui/views/notes/session_note/session_note_view.h"
#include "ui/views/notes/session_note/session_note_view_model.h"
#include "ui/widgets/notes/note_editor.h"

#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTextEdit>

using testing_support::PersonWalk;
using testing_support::RunningProgram;

namespace {

// A draft note of the demo therapist, with its sections.
std::optional<QString> draftOfTheDemoTherapist(RunningProgram &program)
{
    for (const DevSesion &sesion : program.server().sessions().all())
        if (sesion.terapeutaId == QString::fromLatin1(devdemo::therapistId) && sesion.nota
            && (*sesion.nota).value("estado", 0) == 3 && (*sesion.nota).contains("contenido")
            && (*sesion.nota)["contenido"].is_object())
            return sesion.id;
    return std::nullopt;
}

// Another patient of the demo therapist than `pacienteId`.
std::optional<DevPaciente> anotherPatient(RunningProgram &program, const std::optional<QString> &pacienteId)
{
    for (const DevPaciente &paciente : program.server().store().pacientesOf(QString::fromLatin1(devdemo::professionalId)))
        if (paciente.id != pacienteId.value_or(QString()))
            return paciente;
    return std::nullopt;
}

QString dialogTitle(PersonWalk &walk)
{
    auto *title = walk.find<QLabel>(QStringLiteral("dialog-title"));
    return title ? title->text() : QString();
}

// The model of the page on top: the view model its view holds.
core::BaseViewModel *modelOfTopPage(RunningProgram &program)
{
    QWidget *page = program.navigation().currentPage();
    return page ? page->findChild<core::BaseViewModel *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

// Covers the page on top with another patient's record, chosen with Ctrl+K.
bool coverWithAnotherPatient(PersonWalk &walk, RunningProgram &program, const DevPaciente &other)
{
    const qsizetype below = program.navigation().pageStack().size();
    if (!walk.key(Qt::Key_K, Qt::ControlModifier) || !walk.waitFor(QStringLiteral("search-palette-field"))
        || !walk.type(other.nombre))
        return false;
    const QString row = QStringLiteral("search-palette-") + other.id;
    return walk.waitFor(row) && walk.click(row)
           && walk.waitFor([&] {
                  return program.currentRoute() == QStringLiteral("/patient-detail-view")
                         && program.navigation().pageStack().size() == below + 1;
              }, QStringLiteral("the other patient's record over the page"));
}

QString editorText(PersonWalk &walk)
{
    auto *editor = walk.find<NoteEditor>(QStringLiteral("note-section-editor"));
    return editor ? editor->textEdit()->toPlainText() : QString();
}

// Opens the session's note over the page on screen and waits until it has
// loaded and the program is quiet; nullptr (and the walk says why) otherwise.
SessionNoteViewModel *openTheNote(PersonWalk &walk, RunningProgram &program, const QString &sesionId)
{
    testing_support::start(program.navigation().navigateTo(
        QStringLiteral("/session-note-view"), QVariant::fromValue(SessionNoteViewArguments({.sesionId = sesionId}))));
    if (!walk.waitFor([&] { return program.currentRoute() == QStringLiteral("/session-note-view"); },
                      QStringLiteral("the note page")))
        return nullptr;
    auto *view = qobject_cast<SessionNoteView *>(program.navigation().currentPage());
    if (!view || !walk.waitFor([&] { return view->viewModel()->notaCargada() && !view->viewModel()->sections().isEmpty(); },
                               QStringLiteral("the note")))
        return nullptr;
    if (!program.waitForQuiet()) {
        qWarning("the program did not settle after the note loaded");
        return nullptr;
    }
    return view->viewModel();
}

// Opens the editor of the note's first section and types `text` at its end.
bool typeAtTheEndOfTheFirstSection(PersonWalk &walk, SessionNoteViewModel *model, const QString &text)
{
    const QString codigo = model->sections().first().codigo;
    return walk.click(QStringLiteral("note-edit-") + codigo) && walk.waitFor(QStringLiteral("note-section-editor"))
           && walk.click(QStringLiteral("note-section-editor")) && walk.key(Qt::Key_End, Qt::ControlModifier)
           && walk.type(text);
}

} // namespace

// A section typed between patients, whose save the server does not take,
// and the sidebar clicked next, in the whole program with clicks and keys.
class TestUnsentTextWalk : public QObject
{
    Q_OBJECT

private slots:
    void aFailedSaveKeepsTheTextAndTheSidebarAsksFirst()
    {
        RunningProgram program;
        QVERIFY(program.signIn());
        const std::optional<QString> sesionId = draftOfTheDemoTherapist(program);
        QVERIFY(sesionId);
        // The note is opened from Hoy, as between two patients.
        QVERIFY(program.open(QStringLiteral("/today-view")));
        PersonWalk walk(program.window(), 15'000);
        SessionNoteViewModel *model = openTheNote(walk, program, *sesionId);
        QVERIFY2(model, qPrintable(walk.why()));
        QVERIFY2(typeAtTheEndOfTheFirstSection(walk, model, QStringLiteral(" Llamar a la madre el jueves.")),
                 qPrintable(walk.why()));
        const QString typed = editorText(walk);
        QVERIFY(typed.contains(QStringLiteral("Llamar a la madre el jueves.")));

        // The server is away: the save fails and says so, and the text stays.
        program.server().faults().drop("/api/app/nota-clinica/" + sesionId->toUtf8(), 5);
        QVERIFY2(walk.click(QStringLiteral("note-editor-save")), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor(QStringLiteral("note-save-failure-text")), qPrintable(walk.why()));
        QVERIFY2(walk.shows(QStringLiteral("No se pudo guardar la sección. Lo que escribiste sigue acá; intentá "
                                           "guardar de nuevo.")),
                 qPrintable(walk.describe()));
        QCOMPARE(editorText(walk), typed);

        // "Hoy" in the sidebar asks first; "Seguir editando" keeps the page and the text.
        QVERIFY2(walk.click(QStringLiteral("desktop-nav-hoy")), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor(QStringLiteral("dialog-secondary")), qPrintable(walk.why()));
        QVERIFY2(walk.shows(QStringLiteral("¿Descartar los cambios?")), qPrintable(walk.describe()));
        QVERIFY2(walk.click(QStringLiteral("dialog-secondary")), qPrintable(walk.why()));
        QVERIFY2(walk.waitGone(QStringLiteral("dialog-secondary")), qPrintable(walk.why()));
        QCOMPARE(program.currentRoute(), QStringLiteral("/session-note-view"));
        QVERIFY(model->seccionEditando());
        QCOMPARE(editorText(walk), typed);

        // Esc asks too.
        QVERIFY2(walk.click(QStringLiteral("note-section-editor")), qPrintable(walk.why()));
        QVERIFY(walk.key(Qt::Key_Escape));
        QVERIFY2(walk.waitFor(QStringLiteral("dialog-secondary")), qPrintable(walk.why()));
        QVERIFY2(walk.click(QStringLiteral("dialog-secondary")), qPrintable(walk.why()));
        QVERIFY2(walk.waitGone(QStringLiteral("dialog-secondary")), qPrintable(walk.why()));
        QCOMPARE(program.currentRoute(), QStringLiteral("/session-note-view"));
        QCOMPARE(editorText(walk), typed);

        // The link to the patient's record above the note asks too: the record
        // would otherwise open over the page and bury the text under it.
        const qsizetype pagesBefore = program.navigation().pageStack().size();
        QVERIFY2(walk.click(QStringLiteral("note-ficha")), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor(QStringLiteral("dialog-secondary")), qPrintable(walk.why()));
        QVERIFY2(walk.shows(QStringLiteral("¿Descartar los cambios?")), qPrintable(walk.describe()));
        QVERIFY2(walk.click(QStringLiteral("dialog-secondary")), qPrintable(walk.why()));
        QVERIFY2(walk.waitGone(QStringLiteral("dialog-secondary")), qPrintable(walk.why()));
        QCOMPARE(program.currentRoute(), QStringLiteral("/session-note-view"));
        QCOMPARE(program.navigation().pageStack().size(), pagesBefore);
        QCOMPARE(editorText(walk), typed);

        // Closing the window asks too, and stays open on "Seguir editando".
        program.window()->close();
        QVERIFY2(walk.waitFor(QStringLiteral("dialog-secondary")), qPrintable(walk.why()));
        QVERIFY2(walk.click(QStringLiteral("dialog-secondary")), qPrintable(walk.why()));
        QVERIFY2(walk.waitGone(QStringLiteral("dialog-secondary")), qPrintable(walk.why()));
        QVERIFY(program.window()->isVisible());
        QCOMPARE(editorText(walk), typed);

        // Back on line, the same button saves it.
        program.server().faults().clear();
        QVERIFY2(walk.click(QStringLiteral("note-editor-save")), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor([&] { return !model->seccionEditando(); }, QStringLiteral("the saved section")),
                 qPrintable(walk.why()));
        const DevSesion *stored = program.server().sessions().find(*sesionId);
        QVERIFY(stored && stored->nota);
        QVERIFY(QString::fromStdString((*stored->nota)["contenido"].dump()).contains(QStringLiteral("Llamar a la madre")));

        // Nothing unsent now: "Hoy" leaves at once.
        QVERIFY2(walk.click(QStringLiteral("desktop-nav-hoy")), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor([&] { return program.currentRoute() == QStringLiteral("/today-view"); },
                              QStringLiteral("Hoy")),
                 qPrintable(walk.why()));
    }

    // Ctrl+K opens another patient's record over the note while its save is
    // on the way, and the save fails under it. The note keeps working but
    // never speaks over the other patient: its failure is there when it is
    // on top again, and "¿Descartar los cambios?" stands over the note itself.
    void aCoveredNoteSpeaksOnlyOverItself()
    {
        RunningProgram program;
        QVERIFY(program.signIn());
        const std::optional<QString> sesionId = draftOfTheDemoTherapist(program);
        QVERIFY(sesionId);
        const DevSesion *sesion = program.server().sessions().find(*sesionId);
        QVERIFY(sesion);
        const std::optional<DevPaciente> other = anotherPatient(program, sesion->pacienteId);
        QVERIFY(other);
        QVERIFY(program.open(QStringLiteral("/today-view")));
        PersonWalk walk(program.window(), 15'000);
        SessionNoteViewModel *model = openTheNote(walk, program, *sesionId);
        QVERIFY2(model, qPrintable(walk.why()));
        QVERIFY2(typeAtTheEndOfTheFirstSection(walk, model, QStringLiteral(" Llamar a la madre el jueves.")),
                 qPrintable(walk.why()));
        const QString typed = editorText(walk);

        // The save waits on the server while the therapist looks up another patient.
        const QByteArray notaPath = "/api/app/nota-clinica/" + sesionId->toUtf8();
        program.server().faults().hold(notaPath, 1);
        QVERIFY2(walk.click(QStringLiteral("note-editor-save")), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor([&] { return program.server().heldCount() == 1; }, QStringLiteral("the save on its way")),
                 qPrintable(walk.why()));
        QVERIFY(walk.key(Qt::Key_K, Qt::ControlModifier));
        QVERIFY2(walk.waitFor(QStringLiteral("search-palette-field")), qPrintable(walk.why()));
        QVERIFY(walk.type(other->nombre));
        const QString row = QStringLiteral("search-palette-") + other->id;
        QVERIFY2(walk.waitFor(row), qPrintable(walk.why() + QStringLiteral(": ") + walk.describe()));
        QVERIFY2(walk.click(row), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor([&] { return program.currentRoute() == QStringLiteral("/patient-detail-view"); },
                              QStringLiteral("the other patient's record")),
                 qPrintable(walk.why()));
        QVERIFY(program.navigation().pageStack().contains(QStringLiteral("/session-note-view")));

        // The server gives up on the save under the record.
        program.server().faults().drop(notaPath, 5);
        program.server().dropHeld();
        QVERIFY2(walk.waitFor([&] { return model->falloGuardado().has_value(); }, QStringLiteral("the failed save")),
                 qPrintable(walk.why()));
        program.waitForQuiet();
        QCOMPARE(program.currentRoute(), QStringLiteral("/patient-detail-view"));
        QVERIFY2(walk.find(QStringLiteral("dialog-basic-content")) == nullptr, qPrintable(walk.describe()));
        QVERIFY2(!walk.shows(QStringLiteral("No se pudo guardar la sección")), qPrintable(walk.describe()));

        // A section of the sidebar would drop the note too: the question about
        // its text stands over the note, never over the other patient.
        QVERIFY2(walk.click(QStringLiteral("desktop-nav-hoy")), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor([&] { return dialogTitle(walk) == QStringLiteral("¿Descartar los cambios?"); },
                              QStringLiteral("the question")),
                 qPrintable(walk.why() + QStringLiteral(": ") + walk.describe()));
        QVERIFY(program.navigation().isShown(model));
        QVERIFY2(walk.click(QStringLiteral("dialog-secondary")), qPrintable(walk.why()));
        QVERIFY2(walk.waitGone(QStringLiteral("dialog-secondary")), qPrintable(walk.why()));
        QCOMPARE(program.currentRoute(), QStringLiteral("/patient-detail-view"));
        QVERIFY(!program.navigation().isShown(model));

        // Back on the note, its failure and its text are there.
        program.server().faults().clear();
        QVERIFY(walk.key(Qt::Key_Escape));
        QVERIFY2(walk.waitFor([&] { return program.currentRoute() == QStringLiteral("/session-note-view"); },
                              QStringLiteral("the note again")),
                 qPrintable(walk.why()));
        QVERIFY2(walk.waitFor(QStringLiteral("note-save-failure-text")), qPrintable(walk.why()));
        QCOMPARE(editorText(walk), typed);
    }

    // Whichever page is covered by a patient opened with Ctrl+K, what it says
    // (a question, a notice, a failure) and its own leaving wait for it: the
    // record on top shows none of it, and back on the page it is there.
    void aCoveredPageWaitsForItself_data()
    {
        QTest::addColumn<QString>("route");
        // What the covered page does: "question", "notice", "deleted" (the
        // note's delete answered, after which the note leaves), "deleteFails".
        QTest::addColumn<QString>("does");
        QTest::addColumn<QString>("text");
        const QString notice = QStringLiteral("notice");
        const QString question = QStringLiteral("question");
        QTest::newRow("patient record: a notice")
            << QStringLiteral("/patient-detail-view") << notice << QStringLiteral("Aviso del legajo");
        QTest::newRow("intake forms: a question")
            << QStringLiteral("/formularios-admision-view") << question << QStringLiteral("¿Pregunta de formularios?");
        QTest::newRow("agenda: a question")
            << QStringLiteral("/agenda-view") << question << QStringLiteral("¿Pregunta de la agenda?");
        QTest::newRow("today: a notice") << QStringLiteral("/today-view") << notice << QStringLiteral("Aviso de hoy");
        QTest::newRow("note: deleted, then back")
            << QStringLiteral("/session-note-view") << QStringLiteral("deleted") << QString();
        QTest::newRow("note: the delete fails")
            << QStringLiteral("/session-note-view") << QStringLiteral("deleteFails")
            << QStringLiteral("No se pudo eliminar");
    }

    void aCoveredPageWaitsForItself()
    {
        QFETCH(QString, route);
        QFETCH(QString, does);
        QFETCH(QString, text);
        RunningProgram program;
        QVERIFY(program.signIn());
        const std::optional<QString> sesionId = draftOfTheDemoTherapist(program);
        QVERIFY(sesionId);
        const DevSesion *sesion = program.server().sessions().find(*sesionId);
        QVERIFY(sesion);
        const std::optional<DevPaciente> other = anotherPatient(program, sesion->pacienteId);
        QVERIFY(other);
        QVERIFY(program.open(QStringLiteral("/today-view")));
        PersonWalk walk(program.window(), 15'000);
        QVariant arguments;
        if (route == QStringLiteral("/session-note-view"))
            arguments = QVariant::fromValue(SessionNoteViewArguments({.sesionId = sesionId}));
        else if (route == QStringLiteral("/patient-detail-view"))
            arguments = QVariant::fromValue(PatientDetailViewArguments({.pacienteId = sesion->pacienteId}));
        if (route != QStringLiteral("/today-view"))
            testing_support::start(program.navigation().navigateTo(route, arguments));
        QVERIFY2(walk.waitFor([&] { return program.currentRoute() == route; }, route), qPrintable(walk.why()));
        QVERIFY(program.waitForQuiet());
        const QPointer<core::BaseViewModel> model = modelOfTopPage(program);
        QVERIFY2(model, qPrintable(route));
        // The model is found under its own page: what it says is that page's.
        QCOMPARE(program.navigation().pageIndexOf(model), int(program.navigation().pageStack().size()) - 1);

        const QByteArray sesionPath = "/api/app/sesiones/" + sesionId->toUtf8();
        if (does.startsWith(QStringLiteral("delete"))) {
            // "Eliminar sesión", confirmed; the server takes its time.
            auto *note = qobject_cast<SessionNoteViewModel *>(model.data());
            QVERIFY(note);
            program.server().faults().hold(sesionPath, 1);
            testing_support::start(note->eliminarSesion());
            QVERIFY2(walk.waitFor([&] { return dialogTitle(walk) == QStringLiteral("Eliminar sesión"); },
                                  QStringLiteral("the question")),
                     qPrintable(walk.why()));
            QVERIFY2(walk.click(QStringLiteral("dialog-main")), qPrintable(walk.why()));
            QVERIFY2(walk.waitFor([&] { return program.server().heldCount() == 1; }, QStringLiteral("the delete")),
                     qPrintable(walk.why()));
        }
        const QStringList covered = program.navigation().pageStack();
        QVERIFY2(coverWithAnotherPatient(walk, program, *other),
                 qPrintable(walk.why() + QStringLiteral(": ") + walk.describe()));
        QVERIFY(!program.navigation().isShown(model));

        // The covered page speaks, or its work ends, under the record.
        if (does == QStringLiteral("notice")) {
            model->tellOnPage(text);
        } else if (does == QStringLiteral("question")) {
            core::DialogRequest request;
            request.title = text;
            request.mainButtonTitle = QStringLiteral("Entendido");
            testing_support::start(model->askOnPage(core::locator().get<core::DialogService>(), request));
        } else if (does == QStringLiteral("deleted")) {
            program.server().releaseHeld();
        } else {
            // Refused: a plain failure (one with no answer is not known, and said so).
            program.server().answerHeld(DevReply::error(500, QStringLiteral("Falla del servidor.")));
        }
        QVERIFY(program.waitForQuiet());
        QCOMPARE(program.currentRoute(), QStringLiteral("/patient-detail-view"));
        QCOMPARE(program.navigation().pageStack().mid(0, covered.size()), covered);
        QVERIFY2(walk.find(QStringLiteral("dialog-basic-content")) == nullptr, qPrintable(walk.describe()));
        QVERIFY(core::locator().get<core::SnackbarService>().currentMessage().isEmpty());
        // Nor does it take the keys from the page on top.
        QWidget *coveredPage = program.navigation().pageAt(int(covered.size()) - 1);
        QVERIFY2(walk.focusWidget() && !coveredPage->isAncestorOf(walk.focusWidget()), qPrintable(walk.describe()));

        // Back on the page, it says it there; a note whose delete went through
        // leaves then, for the page it was opened from.
        QVERIFY(walk.key(Qt::Key_Escape));
        if (does == QStringLiteral("deleted")) {
            const QStringList today{QStringLiteral("/today-view")};
            QVERIFY2(walk.waitFor([&] { return program.navigation().pageStack() == today; },
                                  QStringLiteral("the deleted note gone")),
                     qPrintable(program.navigation().pageStack().join(QLatin1Char(' '))));
            QVERIFY(program.waitForQuiet());
            QCOMPARE(program.currentRoute(), QStringLiteral("/today-view"));
            return;
        }
        QVERIFY2(walk.waitFor([&] { return program.currentRoute() == route && program.navigation().isShown(model); },
                              QStringLiteral("the page again")),
                 qPrintable(walk.why()));
        if (does == QStringLiteral("notice")) {
            QVERIFY2(walk.waitFor([&] { return core::locator().get<core::SnackbarService>().currentMessage() == text; },
                                  QStringLiteral("the notice")),
                     qPrintable(walk.why()));
        } else {
            QVERIFY2(walk.waitFor([&] { return dialogTitle(walk) == text; }, QStringLiteral("the question")),
                     qPrintable(walk.why() + QStringLiteral(": ") + walk.describe()));
            QVERIFY2(walk.click(QStringLiteral("dialog-main")), qPrintable(walk.why()));
            QVERIFY2(walk.waitGone(QStringLiteral("dialog-main")), qPrintable(walk.why()));
            QCOMPARE(program.currentRoute(), route);
        }
    }
};

QTEST_MAIN(TestUnsentTextWalk)
#include "test_unsent_text_walk.moc"
