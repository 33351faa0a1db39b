/*
 * Tests the intake form editor's view model without its view: question editing, validation, the
 * saved JSON, loading, deleting and the preview. A Rig supplies a signed-in app with the
 * development server and navigation, plus a window in which confirmation dialogs can open. A test
 * edits through the view model, runs its coroutines to the end with runSync, or starts them apart
 * when something must happen in between, and then compares drafts, callbacks and recorded
 * requests. With callbacks the view model acts as an embedded editor and reports to its owner;
 * without them it acts as a page and goes back by navigation.
 */
#include "core/dialog_service.h"
#include "core/overlay_host.h"
#include "services/intake_forms/formularios_admision_service.h"
#include "services/session/api_service.h"
#include "ui/views/intake_forms/formulario_admision_editor/formulario_admision_editor_view_model.h"

#include "support/run_sync.h"
#include "support/signed_in_app.h"

#include <QAbstractButton>
#include <QTest>

using models::TipoPregunta;
using testing_support::runSync;
using testing_support::SignedInApp;
using testing_support::spinUntil;
using Vm = FormularioAdmisionEditorViewModel;

// Lets the enum travel as a test data column, which QTest stores and fetches through Qt's meta
// types.
Q_DECLARE_METATYPE(TipoPregunta)

namespace {

const QByteArray kFormularios = "/api/app/formulario-admision";

// The signed-in demo therapist, the forms client and a window where the
// confirmation dialogs open; pages are plain widgets named by their path.
struct Rig {
    SignedInApp app;
    QWidget window;
    core::OverlayHost *host = nullptr;
    QList<bool> cambios;

    Rig()
    {
        // The forms service is registered before any view model is made and is built on the
        // ApiService already in the locator, so its requests end up at the app's development
        // server.
        core::locator().replace<FormulariosAdmisionService>(
            new FormulariosAdmisionService(core::locator().get<ApiService>()));
        app.signIn(devdemo::therapistEmail);
        app.navigation().setPageFactory([](const QString &path, const QVariant &) {
            auto *page = new QWidget;
            page->setObjectName(path);
            return page;
        });
        app.navigation().clearStackAndShow("/formularios-admision-view");
        window.resize(800, 700);
        host = new core::OverlayHost(&window, &app.navigation());
        host->setGeometry(window.rect());
        // Dialogs are drawn inside this host. Without it attached, a question such as the one
        // before deleting would have no place to appear and no button to press.
        core::locator().get<core::DialogService>().attach(host);
        // The window has to be shown because visible() goes by isVisible(), which is false for the
        // children of a hidden window.
        window.show();
    }

    // The callbacks write into the given list and into cambios, so the list and the rig must
    // outlive the view model. The tests declare both before it.
    Vm::Callbacks embedded(QStringList *events)
    {
        return {[events](const QString &id) { events->append("guardado " + id); },
                [events] { events->append("eliminado"); },
                [this](bool value) { cambios.append(value); }};
    }

    // Counts what would change stored forms, under the collection path as well as under the path
    // of a single form. Reads are left out, so a test can load first and still expect 0.
    int writes() const
    {
        int count = 0;
        for (const DevRequest &r : app.server.requests())
            if (r.path.startsWith(kFormularios) && (r.method == "PUT" || r.method == "POST" || r.method == "DELETE"))
                ++count;
        return count;
    }

    // Looks through all buttons with that name and takes the first one on screen, since a closed
    // dialog may leave a hidden one behind. Returns null when none is visible.
    QAbstractButton *visible(const char *button) const
    {
        for (QAbstractButton *b : window.findChildren<QAbstractButton *>(button))
            if (b->isVisible())
                return b;
        return nullptr;
    }

    // Waits for the dialog, because the coroutine that asks reaches it some event loop turns after
    // it was started. That coroutine must be spawned and not run with runSync, which would wait
    // for an answer that this click has yet to give.
    void answerDialog(const char *button)
    {
        QVERIFY(spinUntil([&] { return visible(button) != nullptr; }));
        QTest::mouseClick(visible(button), Qt::LeftButton);
    }
};

// Gives the texts of the questions in their order, not their clave numbers, so a test can compare
// a whole arrangement at once.
QStringList claves(const Vm &vm)
{
    QStringList out;
    for (const PreguntaDraft &p : vm.preguntas())
        out << p.pregunta;
    return out;
}

// A new form with questions "a", "b", "c" (the default one renamed "a").
void tres(Vm &vm)
{
    vm.setPregunta(0, "a");
    vm.agregarPregunta();
    vm.setPregunta(1, "b");
    vm.agregarPregunta();
    vm.setPregunta(2, "c");
}

} // namespace

class TestFormularioAdmisionEditorViewModel : public QObject
{
    Q_OBJECT

private slots:
    void aNewFormHasOneOpenShortTextQuestion()
    {
        Rig rig;
        Vm vm(std::nullopt);
        // There is no id to read, so load() leaves the server alone and does not count as a load.
        // The form can be saved right away.
        runSync(vm.load());
        QCOMPARE(vm.preguntas().size(), 1);
        QCOMPARE(vm.preguntas()[0].tipo, TipoPregunta::textoCorto);
        QCOMPARE(vm.expandida(), 0);
        QCOMPARE(vm.tituloVisible(), QString("Nuevo formulario"));
        QCOMPARE(vm.conteo(), QString("1 pregunta"));
        QCOMPARE(vm.cargas(), 0);
        QVERIFY(vm.puedeGuardar());
        QVERIFY(rig.app.server.requestsTo(kFormularios).isEmpty());
    }

    void questionOperations()
    {
        Rig rig;
        Vm vm(std::nullopt);
        vm.eliminar(0); // the only question stays
        QCOMPARE(vm.preguntas().size(), 1);
        tres(vm);
        QCOMPARE(vm.expandida(), 2);

        // Moves past either end do nothing: the first question cannot go up and the last cannot go
        // down. The open question stays the same too.
        vm.mover(0, -1);
        vm.mover(2, +1);
        QCOMPARE(claves(vm), QStringList({"a", "b", "c"}));
        QCOMPARE(vm.expandida(), 2);
        // The question moved by a button becomes the open one: "a" goes from 0 to 1, and the open
        // index changes from "c" at 2 to 1.
        vm.mover(0, +1);
        QCOMPARE(claves(vm), QStringList({"b", "a", "c"}));
        QCOMPARE(vm.expandida(), 1);

        // Dragging keeps the open question open wherever it goes; a too large target appends.
        const int abierta = vm.preguntas()[1].clave;
        // The order b, a, c turns into c, b, a. The open question "a" slides from 1 to 2 without
        // being dragged itself, which is why the check compares its key and not an index.
        vm.reordenar(2, 0);
        QCOMPARE(claves(vm), QStringList({"c", "b", "a"}));
        QCOMPARE(vm.preguntas()[vm.expandida()].clave, abierta);
        vm.reordenar(0, 99);
        QCOMPARE(claves(vm), QStringList({"b", "a", "c"}));
        QCOMPARE(vm.preguntas()[vm.expandida()].clave, abierta);
        // With every question closed, a drag must not open one: the index stays at -1 and is not
        // shifted like a position.
        vm.toggle(vm.expandida());
        vm.reordenar(1, 0);
        QCOMPARE(vm.expandida(), -1);

        // A copy is a new question right after the original, open.
        vm.setTipo(0, TipoPregunta::lista);
        // Gives the draft an id as if it came from the server. The copy has to drop it, or saving
        // would send two questions that claim to be the same stored one.
        const_cast<PreguntaDraft &>(vm.preguntas()[0]).id = QString("q-9");
        vm.duplicar(0);
        QCOMPARE(vm.preguntas().size(), 4);
        QCOMPARE(vm.preguntas()[1].pregunta, QString("a"));
        QVERIFY(!vm.preguntas()[1].id);
        QVERIFY(vm.preguntas()[1].clave != vm.preguntas()[0].clave);
        // The options get new keys as well as the question, since widgets and edits are matched by
        // key and a shared one would tie the copy to the original.
        QVERIFY(vm.preguntas()[1].opciones[0].clave != vm.preguntas()[0].opciones[0].clave);
        QCOMPARE(vm.expandida(), 1);

        // The removed question was the open one. No neighbour is opened in its place.
        vm.eliminar(1);
        QCOMPARE(vm.preguntas().size(), 3);
        QCOMPARE(vm.expandida(), -1);

        vm.agregarOpcion(0);
        // The list type brought two options, so the added one is numbered 3.
        QCOMPARE(vm.preguntas()[0].opciones.last().texto, QString("Opción 3"));
        // Options shift down after each removal, so index 0 is taken three times. Editing allows a
        // question to lose its last option; it is the check on saving that refuses it.
        vm.quitarOpcion(0, 0);
        vm.quitarOpcion(0, 0);
        vm.quitarOpcion(0, 0);
        QVERIFY(vm.preguntas()[0].opciones.isEmpty());
    }

    void typeChangesKeepWhatTheDraftHeld_data()
    {
        QTest::addColumn<TipoPregunta>("first");
        QTest::addColumn<TipoPregunta>("then");
        QTest::addColumn<QStringList>("opciones");
        QTest::addColumn<std::optional<int>>("minimo");
        QTest::addColumn<std::optional<int>>("maximo");
        const QStringList dos = {"Opción 1", "Opción 2"};
        // A date shows no options, yet the draft keeps them, so that going back to a list type
        // would not lose what was typed.
        QTest::newRow("list to date keeps options") << TipoPregunta::lista << TipoPregunta::fecha << dos
                                                    << std::optional<int>() << std::optional<int>();
        QTest::newRow("text to ticks adds two") << TipoPregunta::textoCorto << TipoPregunta::casillas << dos
                                                << std::optional<int>() << std::optional<int>();
        // The defaults of a scale are filled in for a draft without bounds. A text question has
        // neither bounds nor options, so it ends with 1 and 5 and still no options.
        QTest::newRow("scale sets 1 and 5") << TipoPregunta::textoCorto << TipoPregunta::escala << QStringList()
                                            << std::optional<int>(1) << std::optional<int>(5);
    }
    void typeChangesKeepWhatTheDraftHeld()
    {
        QFETCH(TipoPregunta, first);
        QFETCH(TipoPregunta, then);
        QFETCH(QStringList, opciones);
        QFETCH(std::optional<int>, minimo);
        QFETCH(std::optional<int>, maximo);
        Rig rig;
        Vm vm(std::nullopt);
        vm.setTipo(0, first);
        vm.setTipo(0, then);
        QStringList textos;
        for (const OpcionDraft &o : vm.preguntas()[0].opciones)
            textos << o.texto;
        QCOMPARE(textos, opciones);
        QCOMPARE(vm.preguntas()[0].minimo, minimo);
        QCOMPARE(vm.preguntas()[0].maximo, maximo);
    }

    void boundsAndKeptBounds()
    {
        Rig rig;
        Vm vm(std::nullopt);
        vm.setTipo(0, TipoPregunta::numero);
        // Blanks around the number are ignored. Text that is no number empties the bound, so after
        // "abc" the earlier 7 does not linger.
        vm.setMinimo(0, " 7 ");
        QCOMPARE(vm.preguntas()[0].minimo, std::optional<int>(7));
        vm.setMinimo(0, "abc");
        QCOMPARE(vm.preguntas()[0].minimo, std::optional<int>());
        vm.setMinimo(0, "3");
        vm.setMaximo(0, "8");
        // Both bounds were set by hand as 3 and 8, so changing to a scale must not put its
        // defaults 1 and 5 over them.
        vm.setTipo(0, TipoPregunta::escala);
        QCOMPARE(vm.preguntas()[0].minimo, std::optional<int>(3));
        QCOMPARE(vm.preguntas()[0].maximo, std::optional<int>(8));
    }

    void metaAndSummaries()
    {
        Rig rig;
        Vm vm(std::nullopt);
        vm.setTipo(0, TipoPregunta::opcionUnica);
        vm.agregarOpcion(0);
        vm.toggleObligatoria(0, true);
        QCOMPARE(vm.metaDe(vm.preguntas()[0]), QString("Opción única · 3 opciones · obligatoria"));
        // The three options survive the change from single choice to ticks. Removing two leaves
        // one, which also checks the singular "1 opción".
        vm.setTipo(0, TipoPregunta::casillas);
        vm.quitarOpcion(0, 0);
        vm.quitarOpcion(0, 0);
        QCOMPARE(vm.metaDe(vm.preguntas()[0]), QString("Casillas · 1 opción · obligatoria"));
        vm.agregarPregunta();
        vm.agregarPregunta();
        vm.agregarPregunta();
        // Of the four questions the first and the last are now required. Taking one back checks
        // the singular form of the summary as well.
        vm.toggleObligatoria(3, true);
        QCOMPARE(vm.resumenPreguntas(), QString("4 preguntas · 2 obligatorias"));
        vm.toggleObligatoria(3, false);
        QCOMPARE(vm.resumenPreguntas(), QString("4 preguntas · 1 obligatoria"));
        // A text question that is not required shows its type alone, with no option count and no
        // trailing separator.
        QCOMPARE(vm.metaDe(vm.preguntas()[1]), QString("Texto corto"));
    }

    // Each check scans every question before the next check runs.
    void validationOrder_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QString>("mensaje");
        QTest::addColumn<int>("expandida");
        // A title error belongs to no question, so the open index stays where tres() left it, at
        // 2. The other rows expect the question at fault to be opened; its message counts from 1
        // and the index from 0.
        QTest::newRow("title of blanks") << "titulo" << "Ponle un título al formulario." << 2;
        QTest::newRow("second without text") << "texto" << "La pregunta 2 no tiene texto." << 1;
        QTest::newRow("options before range") << "opciones" << "La pregunta 3 necesita al menos una opción." << 2;
        QTest::newRow("bad range") << "rango" << "La pregunta 1 tiene un rango inválido (mínimo < máximo)." << 0;
    }
    void validationOrder()
    {
        QFETCH(QString, caso);
        QFETCH(QString, mensaje);
        QFETCH(int, expandida);
        Rig rig;
        Vm vm(std::nullopt);
        vm.setTitulo(caso == "titulo" ? "   " : "Breve");
        tres(vm);
        vm.setTipo(0, TipoPregunta::numero);
        vm.setMinimo(0, "10");
        // The row "opciones" gets two mistakes, the range 10 to 2 in question 1 and blank options
        // in question 3. Its message names question 3, which shows that the options of all
        // questions are checked before any range.
        vm.setMaximo(0, caso == "opciones" || caso == "rango" ? "2" : "20");
        if (caso == "texto")
            vm.setPregunta(1, "  ");
        vm.setTipo(2, TipoPregunta::casillas);
        if (caso == "opciones") {
            // One option of blanks and one empty option both count as none, so the question has no
            // usable option although two are in the draft.
            vm.setOpcion(2, 0, "  ");
            vm.setOpcion(2, 1, "");
        }
        runSync(vm.guardar());
        QCOMPARE(vm.error(), std::optional<QString>(mensaje));
        QCOMPARE(vm.expandida(), expandida);
        // Validation stops the save before any request goes out.
        QCOMPARE(rig.writes(), 0);
    }

    void scaleBounds_data()
    {
        QTest::addColumn<QString>("minimo");
        QTest::addColumn<QString>("maximo");
        QTest::addColumn<bool>("valida");
        // A scale must lie within 0 and 10 and its minimum must be below its maximum: 11 is too
        // high, -1 too low, and 5 to 5 is no range. Missing bounds pass.
        QTest::newRow("0-10") << "0" << "10" << true;
        QTest::newRow("1-11") << "1" << "11" << false;
        QTest::newRow("-1-5") << "-1" << "5" << false;
        QTest::newRow("5-5") << "5" << "5" << false;
        QTest::newRow("none") << "" << "" << true;
        QTest::newRow("numero only min") << "n:4" << "" << true;
        // Compared as numbers, 10 is above 2 and the range is refused. Compared as text, "10"
        // would come before "2" and pass.
        QTest::newRow("numero 10-2") << "n:10" << "2" << false;
    }
    void scaleBounds()
    {
        QFETCH(QString, minimo);
        QFETCH(QString, maximo);
        QFETCH(bool, valida);
        Rig rig;
        Vm vm(std::nullopt);
        vm.setTitulo("Breve");
        vm.setPregunta(0, "¿Cuánto?");
        // The prefix "n:" marks the rows for a number question and is cut off before the bound is
        // set: "n:4" becomes a minimum of 4. Rows without it test a scale.
        const bool numero = minimo.startsWith("n:");
        vm.setTipo(0, numero ? TipoPregunta::numero : TipoPregunta::escala);
        vm.setMinimo(0, numero ? minimo.mid(2) : minimo);
        vm.setMaximo(0, maximo);
        int indice = -1;
        QCOMPARE(!vm.validar(&indice).has_value(), valida);
    }

    // Options trimmed without empty ones, nothing a paragraph no longer uses,
    // descriptions of blanks as null; POST for a new form, then the list hears of it once.
    void savingANewFormEmbedded()
    {
        Rig rig;
        QStringList events;
        Vm vm(std::nullopt, rig.embedded(&events));
        vm.setTitulo("  Breve ");
        vm.setDescripcion("   ");
        // Two fields were changed, but the owner hears of it once: the callback marks the step
        // from unchanged to changed and not each edit.
        QCOMPARE(rig.cambios, QList<bool>({true}));
        vm.setPregunta(0, " ¿Qué te trae? ");
        vm.setTipo(0, TipoPregunta::casillas);
        vm.setOpcion(0, 0, " A ");
        vm.setOpcion(0, 1, "  ");
        vm.agregarPregunta();
        vm.setPregunta(1, "Contanos");
        // Passing through list and scale leaves options, bounds and a label in the draft. As the
        // question ends up a paragraph, the body must carry none of them, just an empty options
        // array.
        vm.setTipo(1, TipoPregunta::lista);
        vm.setTipo(1, TipoPregunta::escala);
        vm.setEtiquetaMaximo(1, " Mucho ");
        vm.setTipo(1, TipoPregunta::parrafo);
        QCOMPARE(rig.cambios, QList<bool>({true}));
        runSync(vm.guardar());
        QVERIFY2(!vm.error(), qPrintable(vm.error().value_or("")));
        const DevRequest post = rig.app.server.requestsTo(kFormularios).last();
        QCOMPARE(post.method, QByteArray("POST"));
        // The body is compared byte for byte, so the order of the keys counts too. The title, the
        // text and the option "A" arrive trimmed, and the blank second option is gone.
        QCOMPARE(post.body, QByteArray(R"({"nombre":"Breve","descripcion":null,"enLink":false,"esInfantojuvenil":false,)"
                                       R"("preguntas":[{"pregunta":"¿Qué te trae?","descripcion":null,"tipo":3,)"
                                       R"("obligatoria":false,"opciones":["A"]},{"pregunta":"Contanos",)"
                                       R"("descripcion":null,"tipo":1,"obligatoria":false,"opciones":[]}]})"));
        QCOMPARE(events.size(), 1);
        // "guardado " has nine characters, so a size above 10 means that a real id follows it.
        QVERIFY(events[0].startsWith("guardado ") && events[0].size() > 10);
        QCOMPARE(rig.cambios, QList<bool>({true, false}));
        QVERIFY(!vm.hayCambios());
        // An embedded editor leaves navigation to its owner; the route is the one the rig started
        // with.
        QCOMPARE(rig.app.navigation().currentRoute(), QString("/formularios-admision-view"));
    }

    // A new form whose save got no answer may be stored: the editor says it
    // is not known, looks at the list, and "Guardar" pressed again never
    // stores it twice. One refused at once keeps its plain failure and is
    // stored once on retry.
    void aNewFormWithNoAnswerIsLookedForAndSavedOnce_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("toldUnknown");
        // toldUnknown says whether the first attempt must end in the message that the outcome is
        // not known. In the first row the look at the list finds the form, so the doubt is settled
        // and no message is needed.
        QTest::newRow("stored, answered after the time-out") << "delay" << false;
        QTest::newRow("stored, answered after the time-out, the list unreadable at first") << "delay, list 500" << true;
        QTest::newRow("received, never stored nor answered") << "hold" << true;
        QTest::newRow("received, the connection closed before the answer") << "drop" << true;
        QTest::newRow("refused at once") << "500" << false;
    }
    void aNewFormWithNoAnswerIsLookedForAndSavedOnce()
    {
        QFETCH(QString, fault);
        QFETCH(bool, toldUnknown);
        Rig rig;
        QStringList events;
        Vm vm(std::nullopt, rig.embedded(&events));
        vm.setTitulo("Duelo y pérdidas recientes");
        vm.setPregunta(0, "¿Quién consulta?");
        // Asks through the service how many forms carry this title. That is itself a request to
        // the same path, so it may run only once the fault meant for the view model has been used
        // up.
        const auto stored = [&] {
            int count = 0;
            for (const models::FormularioAdmision &form : runSync(core::locator().get<FormulariosAdmisionService>().list()))
                count += form.nombre() == QStringLiteral("Duelo y pérdidas recientes") ? 1 : 0;
            return count;
        };
        // Counts the attempts to create the form, whether they were answered or not. Reads of the
        // list go to the same path and are left out.
        const auto posts = [&] {
            int count = 0;
            for (const DevRequest &r : rig.app.server.requestsTo(kFormularios))
                count += r.method == "POST" ? 1 : 0;
            return count;
        };
        if (fault.startsWith(QLatin1String("delay")))
            rig.app.server.faults().delay(kFormularios, 3'600'000); // stored at once, answered long after the time-out
        else if (fault == QLatin1String("hold"))
            rig.app.server.faults().hold(kFormularios);
        else if (fault == QLatin1String("drop"))
            rig.app.server.faults().drop(kFormularios);
        else
            rig.app.server.faults().status(kFormularios, 500);
        // The save is started without waiting for it, because virtual time has to be advanced
        // while it hangs.
        auto first = testing_support::start(vm.guardar());
        QVERIFY(spinUntil([&] { return posts() == 1; }));
        // Creating and listing use the same path. The fault may be set only after the POST has
        // arrived, or it would hit the save and not the look at the list.
        if (fault == QLatin1String("delay, list 500"))
            rig.app.server.faults().status(kFormularios, 500); // the look that follows
        // A 500 or a cut connection answers at once: the client learns it
        // before any virtual time passes, or its time-out would come first.
        if (!fault.startsWith(QLatin1String("delay")) && fault != QLatin1String("hold"))
            QVERIFY(spinUntil([&] { return first->done; }));
        // Up to 70 virtual seconds pass in steps of one, ending early once the save is done. The
        // delayed answer is an hour away, so the client's time-out comes first.
        for (int i = 0; i < 70 && !first->done; ++i)
            rig.app.time.advance(1000);
        QVERIFY(spinUntil([&] { return first->done; }));
        // The failure must end up in the view model's error; the coroutine itself may not throw.
        QVERIFY(!first->error);
        // The delayed request was stored on arrival. The other faults leave nothing in the list.
        QCOMPARE(stored(), fault.startsWith(QLatin1String("delay")) ? 1 : 0);
        if (toldUnknown) {
            const QString cause = fault == QLatin1String("drop")
                                      ? QStringLiteral("se cortó la conexión antes de que el servidor respondiera")
                                      : QStringLiteral("el servidor no respondió a tiempo");
            // A closed connection may leave the wire waiting for its time-out.
            const QString told = vm.error().value_or(QString());
            QVERIFY2(told == Vm::errorSinRespuesta(cause)
                         || told == Vm::errorSinRespuesta(QStringLiteral("el servidor no respondió a tiempo")),
                     qPrintable(told));
            QVERIFY(events.isEmpty());
        } else if (fault == QLatin1String("delay")) {
            // Found in the list: taken as saved, under its id.
            QCOMPARE(events.size(), 1);
            QVERIFY(events[0].startsWith("guardado ") && events[0].size() > 10);
            // The form was recognised by the look at the list, so no second request was sent.
            // There is nothing left to retry in this case.
            QCOMPARE(posts(), 1);
            return;
        } else {
            QVERIFY(vm.error().has_value());
            // A refusal is a clear answer: the form was not stored, and the message must not cast
            // doubt on that.
            QVERIFY(!vm.error()->contains(QStringLiteral("No sabemos")));
        }

        // Pressing save again has to end with one stored form in every remaining case. When the
        // first request was stored but the list could not be read, the new look finds it and the
        // count stays at 1. In the others the form is sent a second time, which makes 2.
        runSync(vm.guardar());
        QVERIFY2(!vm.error(), qPrintable(vm.error().value_or("")));
        QCOMPARE(events.size(), 1);
        QCOMPARE(stored(), 1);
        QCOMPARE(posts(), fault == QLatin1String("delay, list 500") ? 1 : 2);
    }

    void aPageLoadsSavesAndGoesBackWithTrue()
    {
        Rig rig;
        auto result = std::make_shared<std::optional<QVariant>>();
        // The coroutine takes what it needs as parameters, which live in its frame, and captures
        // nothing. The shared pointer keeps the result alive for as long as either side needs it;
        // it stays empty until the page is closed.
        const auto push = [](core::NavigationService &nav, std::shared_ptr<std::optional<QVariant>> out) -> core::Task<> {
            const QVariant value = co_await nav.navigateTo("/formulario-admision-editor-view");
            *out = value;
        };
        core::spawn(push(rig.app.navigation(), result), "test");
        QCOMPARE(rig.app.navigation().currentRoute(), QString("/formulario-admision-editor-view"));

        // No callbacks are given, so this view model acts as the page that was just pushed and
        // closes it after saving.
        Vm vm(QString(devdemo::intakeFormId));
        runSync(vm.load());
        QCOMPARE(vm.cargas(), 1);
        QCOMPARE(vm.titulo(), QString("Admisión general"));
        QCOMPARE(vm.preguntas().size(), 8);
        // The third question is opened after loading this form with eight questions. Loading sets
        // the fields without counting as a change.
        QCOMPARE(vm.expandida(), 2);
        QVERIFY(!vm.hayCambios());
        vm.setPregunta(0, "¿Qué te trae hoy?");
        runSync(vm.guardar());
        const QByteArray path = kFormularios + "/" + QByteArray(devdemo::intakeFormId);
        QCOMPARE(rig.app.server.requestsTo(path).last().method, QByteArray("PUT"));
        QVERIFY(spinUntil([&] { return result->has_value(); }));
        // The page gives true back to whoever opened it. The first star goes through the shared
        // pointer, the second through the optional.
        QCOMPARE(**result, QVariant(true));
        QCOMPARE(rig.app.server.store().intakeFormById(devdemo::intakeFormId)->preguntas[0].pregunta,
                 QString("¿Qué te trae hoy?"));
    }

    void aFormWithoutQuestionsOrWithTwo()
    {
        Rig rig;
        // A stored form can have no questions at all. The editor then offers one open default
        // question, as for a new form, so there is something to edit.
        const auto vacio = rig.app.server.store().addIntakeForm(
            {{}, QString(devdemo::professionalId), "Vacío", "", {}, false});
        Vm vm(vacio.id);
        runSync(vm.load());
        QCOMPARE(vm.preguntas().size(), 1);
        QCOMPARE(vm.expandida(), 0);
        Vm dos(QString("7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3d6003"));
        runSync(dos.load());
        QCOMPARE(dos.preguntas().size(), 2);
        // With two questions there is no third one to open, so the first is opened.
        QCOMPARE(dos.expandida(), 0);
    }

    // A failed load never leaves the blank form to be saved over the real one.
    void loadFailuresThenRetry_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("mensaje");
        QTest::newRow("404") << "404" << "El formulario no existe.";
        // An empty mensaje means that the wording is left open: there must be some message, and it
        // may not claim that the form does not exist.
        QTest::newRow("500") << "500" << "";
        QTest::newRow("no network") << "drop" << "";
        QTest::newRow("not an object") << "array" << "No se pudo cargar el formulario.";
    }
    void loadFailuresThenRetry()
    {
        QFETCH(QString, fault);
        QFETCH(QString, mensaje);
        Rig rig;
        const QByteArray path = kFormularios + "/" + QByteArray(devdemo::intakeFormId);
        if (fault == "404")
            rig.app.server.faults().status(path, 404);
        else if (fault == "500")
            rig.app.server.faults().status(path, 500);
        else if (fault == "drop")
            rig.app.server.faults().drop(path, 10); // the client's own retries included
        else
            rig.app.server.faults().answerNext(path, DevReply::json(nlohmann::ordered_json::array()));
        QStringList events;
        Vm vm(QString(devdemo::intakeFormId), rig.embedded(&events));
        runSync(vm.load());
        QVERIFY(vm.error().has_value());
        if (!mensaje.isEmpty())
            QCOMPARE(*vm.error(), mensaje);
        else
            QVERIFY(*vm.error() != "El formulario no existe." && !vm.error()->isEmpty());
        QVERIFY(vm.cargaFallida());
        QVERIFY(!vm.puedeGuardar());
        QCOMPARE(vm.cargas(), 0);

        vm.setTitulo("Otro");
        vm.setPregunta(0, "Algo");
        runSync(vm.guardar());
        // This returns without a dialog being answered: after a failed load neither saving nor
        // deleting gets as far as a question or a request, even though the draft has been changed.
        runSync(vm.eliminarFormulario());
        QCOMPARE(rig.writes(), 0);
        QVERIFY(events.isEmpty());

        // Up to ten dropped connections were set and some may be left over, so the faults are
        // cleared before the retry.
        rig.app.server.faults().clear();
        runSync(vm.load()); // "Reintentar"
        QVERIFY(!vm.cargaFallida());
        QVERIFY(!vm.error());
        QCOMPARE(vm.cargas(), 1);
        QCOMPARE(vm.titulo(), QString("Admisión general"));
        QVERIFY(vm.puedeGuardar());
    }

    void aFailedSaveKeepsTheEditorAndItsChanges()
    {
        Rig rig;
        Vm vm(QString(devdemo::intakeFormId));
        runSync(vm.load());
        vm.setTitulo("Admisión");
        const QByteArray path = kFormularios + "/" + QByteArray(devdemo::intakeFormId);
        rig.app.server.faults().answerNext(path, DevReply::error(500, "No pudimos guardar el formulario."));
        runSync(vm.guardar());
        QCOMPARE(vm.error(), std::optional<QString>("No pudimos guardar el formulario."));
        // The draft still differs from what the server holds, so it stays marked as changed and
        // the user can try again or be asked before leaving.
        QVERIFY(vm.hayCambios());
        QCOMPARE(vm.titulo(), QString("Admisión"));
    }

    void deletingAsksFirst()
    {
        Rig rig;
        QStringList events;
        const QString id = "7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3d6003";
        Vm vm(id, rig.embedded(&events));
        runSync(vm.load());
        vm.setTitulo("Cambio");
        // Spawned and not run to the end, since the coroutine waits for the dialog that the next
        // line answers.
        core::spawn(vm.eliminarFormulario(), "test");
        rig.answerDialog("dialog-secondary");
        // The first dialog must have left the screen before the second deletion starts, or the
        // next answer could land on the wrong one.
        QVERIFY(spinUntil([&] { return rig.visible("dialog-secondary") == nullptr; }));
        QCOMPARE(rig.writes(), 0);

        core::spawn(vm.eliminarFormulario(), "test");
        rig.answerDialog("dialog-main");
        QVERIFY(spinUntil([&] { return !events.isEmpty(); }));
        QCOMPARE(events, QStringList({"eliminado"}));
        // The title change reported true. Deleting the form ends that state with false, so the
        // owner does not go on warning about changes to a form that is gone.
        QCOMPARE(rig.cambios, QList<bool>({true, false}));
        QVERIFY(!rig.app.server.store().intakeFormById(id));
    }

    void previewsLeaveOutQuestionsWithoutText()
    {
        Rig rig;
        Vm vm(std::nullopt);
        tres(vm);
        vm.setPregunta(1, "   ");
        QList<models::PreguntaAdmision> shown;
        QString title;
        // The presenter takes the place of the dialog and keeps what it was handed. It captures
        // locals by reference, which holds because runSync finishes the coroutine within this
        // test.
        vm.setPreviewPresenter([&](QString titulo, QString, QList<models::PreguntaAdmision> preguntas) -> core::Task<> {
            title = titulo;
            shown = preguntas;
            co_return;
        });
        runSync(vm.abrirVistaPrevia());
        // The form has no title yet, so the preview falls back on a general one.
        QCOMPARE(title, QString("Vista previa"));
        QCOMPARE(shown.size(), 2);
        // Of "a", a blank and "c" two remain, and "c" moves up to index 1 with no gap for the
        // blank one.
        QCOMPARE(shown[1].pregunta(), QString("c"));
    }
};

// As the class with Q_OBJECT is declared in this .cpp, the code moc makes for it is included
// below, where the class is already known.
QTEST_MAIN(TestFormularioAdmisionEditorViewModel)
#include "test_formulario_admision_editor_view_model.moc"
