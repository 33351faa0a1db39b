/*
 * Exercises PlantillaNotaEditorViewModel without widgets, against a server stood in for by
 * TemplatesRig, which counts requests, keeps their bodies and can be told to fail. The two
 * constructor arguments choose the mode: neither gives a new template, an id gives an own one, and
 * a style number gives a standard one. A test builds the rig, drives the model through its calls,
 * then compares the model's state, the requests that arrived and, where it matters, what the
 * callbacks put in Reports. Operations that nothing holds up go through runSync; those that wait
 * for a dialog or for virtual time are begun with start, so the test can act while they are
 * pending.
 */
#include "ui/views/templates/plantilla_nota_editor/plantilla_nota_editor_viewmodel.h"

#include "support/templates_rig.h"

#include <QTest>

using testing_support::runSync;
using testing_support::spinUntil;
using testing_support::TemplatesRig;

namespace {

// GET on this path reads the list and POST creates a template, so a fault set here hits whichever
// of the two comes next. PUT and DELETE go to a template's own path, as in kPrimera.
const QByteArray kList = "/api/app/plantillas-nota";
const QByteArray kPrimera = "/api/app/plantillas-nota/pl-primera-entrevista";
const QString kPrimeraId = QStringLiteral("pl-primera-entrevista");

// What the embedded editor told its list.
struct Reports {
    // Ids in the order they were reported, so the size is also the number of saves the list heard
    // of.
    QStringList guardadas;
    int eliminadas = 0;
    int predeterminadas = 0;
    // The flags in order of arrival, not just the last one: {true, false} means changes appeared
    // and then went, and a repeated report would show as an extra entry.
    QList<bool> ediciones;

    // The lambdas hold this object's address, so a Reports must outlive the view model that got
    // them; the tests declare it first, and it is therefore destroyed last. The four are matched
    // by position, and the two without arguments have the same shape: swapped, they would still
    // compile and count deletions as default changes.
    PlantillaNotaEditorViewModel::Callbacks callbacks()
    {
        return {[this](const QString &id) { guardadas.append(id); }, [this] { ++eliminadas; },
                [this] { ++predeterminadas; }, [this](bool on) { ediciones.append(on); }};
    }
};

// Returns once the load has ended, failed or not, so the checks that follow see its final state.
// Calling it again on the same model is a retry.
void load(PlantillaNotaEditorViewModel &vm)
{
    runSync(vm.cargar());
}

} // namespace

class TestPlantillaNotaEditorViewModel : public QObject
{
    Q_OBJECT

private slots:
    void aNewTemplateHasOneOpenSectionAndLoadsNothing()
    {
        TemplatesRig rig;
        PlantillaNotaEditorViewModel vm(std::nullopt, std::nullopt);
        load(vm);
        QCOMPARE(rig.count("GET", kList), 0);
        QCOMPARE(vm.secciones().size(), 1);
        QVERIFY(vm.secciones().first().expandida);
        QCOMPARE(vm.titulo(), QStringLiteral("Nueva plantilla"));
        // True even for the blank form: this tells whether saving is open at all, while missing
        // texts are refused by guardar itself, with a message.
        QVERIFY(vm.puedeGuardar());
        QVERIFY(!vm.muestraEliminar());
    }

    void savingIsRefusedWithAMessageUntilNameAndEverySectionAreFilled()
    {
        TemplatesRig rig;
        PlantillaNotaEditorViewModel vm(std::nullopt, std::nullopt);
        // Spaces alone count as no name, so the check looks at the trimmed text.
        vm.setNombre(QStringLiteral("   "));
        runSync(vm.guardar());
        QCOMPARE(vm.mensaje(), QStringLiteral("Poné un nombre a la plantilla."));
        vm.setNombre(QStringLiteral("  Pareja  "));
        vm.setSeccionNombre(0, QStringLiteral("Dinámica"));
        // The name now passes, and the refusal moves on to the sections. This one has a name but a
        // blank description, which is enough to refuse.
        vm.setSeccionDescripcion(0, QStringLiteral("   "));
        runSync(vm.guardar());
        QCOMPARE(vm.mensaje(), QStringLiteral("Cada sección necesita nombre y qué incluir."));
        QCOMPARE(rig.count("POST", kList), 0);

        vm.setSeccionDescripcion(0, QStringLiteral(" Cómo se vinculan en la sesión "));
        vm.setCuando(QStringLiteral("   "));
        runSync(vm.guardar());
        // A save that works also clears the message left by the refusal before it.
        QCOMPARE(vm.mensaje(), std::nullopt);
        QCOMPARE(rig.count("POST", kList), 1);
        // Trimmed texts, and a blank when-to-use text is no key at all.
        QCOMPARE(rig.lastBody(kList), QByteArray(R"({"nombre":"Pareja","predeterminada":false,"secciones":[)"
                                                 R"({"nombre":"Dinámica","descripcion":"Cómo se vinculan en la sesión"}]})"));
        // Without a list to report to, the page closes itself with true.
        QVERIFY(!vm.hayCambios());
    }

    void sectionsStayBetweenOneAndTenAndMoveWithinBounds()
    {
        TemplatesRig rig;
        PlantillaNotaEditorViewModel vm(std::nullopt, std::nullopt);
        // Deleting the last remaining section is ignored, so the form keeps something to fill in.
        vm.eliminarSeccion(0);
        QCOMPARE(vm.secciones().size(), 1);
        // Starting from one section, nine of these twelve calls reach the limit of ten and the
        // last three add nothing.
        for (int i = 0; i < 12; ++i)
            vm.agregar();
        QCOMPARE(vm.secciones().size(), 10);
        QList<int> ids;
        for (const SeccionDraft &s : vm.secciones())
            ids.append(s.id);
        // Ids come from one counter: distinct and increasing.
        for (int i = 1; i < ids.size(); ++i)
            QVERIFY(ids[i] > ids[i - 1]);

        // Moves past either end are ignored: index 0 cannot go up, and index 9, the last of ten,
        // cannot go down.
        vm.mover(0, -1);
        vm.mover(9, +1);
        QCOMPARE(vm.secciones().first().id, ids.first());
        QCOMPARE(vm.secciones().last().id, ids.last());
        vm.mover(0, +1);
        QCOMPARE(vm.secciones()[1].id, ids[0]);
        // Undoes the move above, so ids[0] is at index 0 again for the reorder that follows.
        vm.mover(1, -1);
        // A target beyond the end is cut to the last index: 99 becomes 9, and ids[0] lands at the
        // end.
        vm.reordenar(0, 99);
        QCOMPARE(vm.secciones().last().id, ids[0]);
        // With ten sections the valid sources are 0 to 9, so -1 and 10 are ignored, and a move of
        // 4 onto itself changes nothing.
        vm.reordenar(-1, 3);
        vm.reordenar(10, 3);
        vm.reordenar(4, 4);
        QCOMPARE(vm.secciones().last().id, ids[0]);
        vm.reordenar(9, 0);
        QCOMPARE(vm.secciones().first().id, ids[0]);
    }

    // One view model goes through both roles: it first shows standard style 3, then becomes an
    // unsaved template of its own through duplicar.
    void aStandardTemplateIsReadOnlyAndItsCopySavesAsANewTemplate()
    {
        TemplatesRig rig;
        Reports reports;
        PlantillaNotaEditorViewModel vm(std::nullopt, 3, reports.callbacks());
        load(vm);
        QVERIFY(vm.esEstandar());
        QCOMPARE(vm.nombre(), QStringLiteral("GIRP"));
        QCOMPARE(vm.cuandoUsarla(), QString());
        // The revision is 1 after the load and 2 after duplicar below, the two steps here that
        // replace the contents of the whole form.
        QCOMPARE(vm.revision(), 1);
        QStringList nombres;
        for (const SeccionDraft &s : vm.secciones()) {
            nombres.append(s.nombre);
            QVERIFY(!s.expandida);
        }
        QCOMPARE(nombres, QStringList({"Objetivos", "Intervención", "Respuesta", "Plan"}));
        QVERIFY(!vm.puedeGuardar());
        // Calls guardar in spite of puedeGuardar being false: the refusal must sit in the view
        // model too, not just in a missing button, and it must neither send a request nor report
        // an edit.
        runSync(vm.guardar());
        QCOMPARE(rig.count("POST", kList), 0);
        QVERIFY(reports.ediciones.isEmpty());

        vm.duplicar();
        QCOMPARE(vm.nombre(), QStringLiteral("GIRP (copia)"));
        QVERIFY(!vm.esEstandar());
        QVERIFY(!vm.predeterminada());
        QCOMPARE(vm.revision(), 2);
        // The copy has no stored template behind it, so it is saved by POST and the id reported to
        // the list is a new one.
        runSync(vm.guardar());
        QCOMPARE(rig.count("POST", kList), 1);
        QCOMPARE(reports.guardadas.size(), 1);
        QVERIFY(reports.guardadas.first().startsWith(QStringLiteral("pl-")));
        // The copy counts as an unsaved change, hence the true, and its save takes it back.
        QCOMPARE(reports.ediciones, QList<bool>({true, false}));
    }

    void theListHearsOfUnsavedChangesOncePerFlip()
    {
        TemplatesRig rig;
        Reports reports;
        PlantillaNotaEditorViewModel vm(kPrimeraId, std::nullopt, reports.callbacks());
        load(vm);
        QVERIFY(reports.ediciones.isEmpty());
        // Folding or unfolding a section is a matter of display, so it does not make the template
        // changed.
        vm.toggle(0);
        QVERIFY(reports.ediciones.isEmpty());
        vm.setNombre(QStringLiteral("Primera consulta"));
        vm.setSeccionDescripcion(2, QStringLiteral("Antecedentes relevantes."));
        vm.mover(0, 1);
        // Three edits of different kinds give one report, because the list is told when the state
        // flips and not at each edit.
        QCOMPARE(reports.ediciones, QList<bool>({true}));
        runSync(vm.guardar());
        QCOMPARE(reports.ediciones, QList<bool>({true, false}));
        // An own template keeps its id when saved and goes by PUT to its own path, so the list can
        // keep it selected.
        QCOMPARE(reports.guardadas, QStringList({kPrimeraId}));
        QCOMPARE(rig.count("PUT", kPrimera), 1);
        // The save set a new clean starting point, so the next edit is a flip again and is
        // reported.
        vm.agregar();
        QCOMPARE(reports.ediciones, QList<bool>({true, false, true}));
    }

    void previewNumbersTheSectionsAndNamesTheUnnamed()
    {
        TemplatesRig rig;
        PlantillaNotaEditorViewModel vm(std::nullopt, std::nullopt);
        // Two more sections besides the one a new template starts with. The middle one, index 1,
        // stays without a name on purpose.
        vm.agregar();
        vm.agregar();
        vm.setSeccionNombre(0, QStringLiteral(" Motivo "));
        vm.setSeccionNombre(2, QStringLiteral("Plan"));
        vm.setSeccionDescripcion(2, QStringLiteral(" Próximos pasos "));
        const auto preview = vm.vistaPrevia();
        QCOMPARE(preview.size(), 3);
        QCOMPARE(preview[0].codigo(), QStringLiteral("1"));
        QCOMPARE(preview[0].titulo(), QStringLiteral("Motivo"));
        QCOMPARE(preview[1].codigo(), QStringLiteral("2"));
        // A section without a name is called by its place counted from one, so index 1 becomes
        // "Sección 2".
        QCOMPARE(preview[1].titulo(), QStringLiteral("Sección 2"));
        QCOMPARE(preview[2].descripcion(), QStringLiteral("Próximos pasos"));
        QCOMPARE(vm.tituloVistaPrevia(), QStringLiteral("Vista previa"));
    }

    // A template that could not be loaded is never overwritten by the empty form.
    void aFailedOrMissingLoadKeepsTheFormShutUntilARetrySucceeds()
    {
        TemplatesRig rig;
        // The fault is on the list's path because an own template is loaded from there. It is used
        // up by one request, which is why the second load below succeeds.
        rig.faults().status(kList, 500);
        PlantillaNotaEditorViewModel vm(kPrimeraId, std::nullopt);
        load(vm);
        QVERIFY(vm.cargaFallida());
        QCOMPARE(vm.mensaje(), QStringLiteral("No se pudo cargar la plantilla."));
        // Its name was not read: no title says it has none.
        QCOMPARE(vm.titulo(), QString());
        QVERIFY(!vm.puedeGuardar());
        QVERIFY(!vm.puedeEliminar());
        // Typing a name must not open the form: a save now would replace the stored sections with
        // the empty ones.
        vm.setNombre(QStringLiteral("x"));
        runSync(vm.guardar());
        QCOMPARE(rig.count("PUT", kPrimera), 0);

        // The same call serves as the retry, and its success has to clear both the failure and its
        // message.
        load(vm);
        QVERIFY(!vm.cargaFallida());
        QCOMPARE(vm.mensaje(), std::nullopt);
        QCOMPARE(vm.nombre(), QStringLiteral("Primera entrevista"));
        QCOMPARE(vm.titulo(), QStringLiteral("Primera entrevista"));
        QCOMPARE(vm.secciones().size(), 5);
        QVERIFY(vm.puedeGuardar());
        // A name read and then emptied: the stored item has none.
        vm.setNombre(QStringLiteral("  "));
        QCOMPARE(vm.titulo(), QStringLiteral("Sin nombre"));

        // Here the request itself works but the list has no such id. The form stays just as shut,
        // with another message.
        PlantillaNotaEditorViewModel missing(QStringLiteral("pl-borrada"), std::nullopt);
        load(missing);
        QCOMPARE(missing.mensaje(), QStringLiteral("La plantilla no existe."));
        QCOMPARE(missing.titulo(), QString());
        QVERIFY(missing.cargaFallida());
        QVERIFY(!missing.puedeGuardar());
    }

    void deletingAsksFirstAndAFailureKeepsTheEditor()
    {
        TemplatesRig rig;
        Reports reports;
        PlantillaNotaEditorViewModel vm(kPrimeraId, std::nullopt, reports.callbacks());
        load(vm);
        vm.setNombre(QStringLiteral("Primera entrevista adultos"));

        // Begun with start because eliminar waits for the dialog's answer, which has to come from
        // this same function.
        testing_support::start(vm.eliminar());
        QVERIFY(rig.answer(false));
        QCOMPARE(rig.count("DELETE", kPrimera), 0);

        testing_support::start(vm.eliminar());
        QVERIFY(spinUntil([&] { return rig.dialog() != nullptr; }));
        // The question uses the name as typed, not the stored "Primera entrevista", so it matches
        // what the editor shows.
        QCOMPARE(rig.dialogText(), QStringLiteral("Se elimina “Primera entrevista adultos”. No se puede deshacer."));
        // Set while the dialog is still open, so the next request to this path is the DELETE that
        // follows the answer.
        rig.faults().answerNext(kPrimera, DevReply::empty(500));
        QVERIFY(rig.answer(true));
        QVERIFY(spinUntil([&] { return vm.mensaje().has_value(); }));
        QCOMPARE(vm.mensaje(), QStringLiteral("No se pudo eliminar la plantilla."));
        QCOMPARE(reports.eliminadas, 0);
        QVERIFY(vm.hayCambios());
        QCOMPARE(vm.nombre(), QStringLiteral("Primera entrevista adultos"));

        testing_support::start(vm.eliminar());
        QVERIFY(rig.answer(true));
        QVERIFY(spinUntil([&] { return reports.eliminadas == 1; }));
        // The typed name was never saved, yet a deleted template has no pending changes; otherwise
        // leaving it would ask about something that is gone.
        QVERIFY(!vm.hayCambios());
        // One DELETE that failed and one that worked. The declined question sent none.
        QCOMPARE(rig.count("DELETE", kPrimera), 2);
    }

    // A new template whose save got no answer may be stored: the editor says
    // it is not known, looks at the list, and "Guardar" pressed again never
    // stores it twice. One refused at once keeps its plain failure and is
    // stored once on retry.
    void aNewTemplateWithNoAnswerIsLookedForAndSavedOnce_data()
    {
        // The fault texts are matched again in the test's body, by prefix or as a whole, so a
        // changed one needs its branch changed too. The second column says whether the first save
        // ends with the message that the outcome is not known.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("toldUnknown");
        QTest::newRow("stored, answered after the time-out") << "delay" << false;
        QTest::newRow("stored, answered after the time-out, the list unreadable at first") << "delay, list 500" << true;
        QTest::newRow("received, never stored nor answered") << "hold" << true;
        QTest::newRow("received, the connection closed before the answer") << "drop" << true;
        QTest::newRow("refused at once") << "500" << false;
    }
    void aNewTemplateWithNoAnswerIsLookedForAndSavedOnce()
    {
        QFETCH(QString, fault);
        QFETCH(bool, toldUnknown);
        TemplatesRig rig;
        Reports reports;
        PlantillaNotaEditorViewModel vm(std::nullopt, std::nullopt, reports.callbacks());
        vm.setNombre(QStringLiteral("Pareja"));
        vm.setSeccionNombre(0, QStringLiteral("Dinámica"));
        vm.setSeccionDescripcion(0, QStringLiteral("Cómo se vinculan"));
        // Asks the service instead of the view model, so the count is what the server holds. It
        // sends a GET to kList and would use up a fault still waiting there.
        const auto stored = [&] {
            int count = 0;
            // Held by name: the loop would outlive a temporary's list.
            const auto listed = runSync(core::locator().get<PlantillasNotaApiService>().list());
            for (const models::PlantillaNotaDto &propia : listed.propias())
                count += propia.nombre() == QStringLiteral("Pareja") ? 1 : 0;
            return count;
        };
        if (fault.startsWith(QLatin1String("delay")))
            rig.faults().delay(kList, 3'600'000); // stored at once, answered long after the time-out
        else if (fault == QLatin1String("hold"))
            rig.faults().hold(kList);
        else if (fault == QLatin1String("drop"))
            rig.faults().drop(kList);
        else
            rig.faults().status(kList, 500);
        auto first = testing_support::start(vm.guardar());
        // Waits until the POST has arrived before setting another fault: both requests use kList,
        // and a 500 set sooner could meet the POST instead of the look at the list.
        QVERIFY(spinUntil([&] { return rig.count("POST", kList) == 1; }));
        if (fault == QLatin1String("delay, list 500"))
            rig.faults().status(kList, 500); // the look that follows
        // A 500 or a cut connection answers at once: the client learns it
        // before any virtual time passes, or its time-out would come first.
        if (!fault.startsWith(QLatin1String("delay")) && fault != QLatin1String("hold"))
            QVERIFY(spinUntil([&] { return first->done; }));
        // Moves the virtual clock by at most 70 × 1000 = 70000, far short of the 3600000 delay, so
        // the late answer cannot arrive here and the client's own time-out has to end the save. It
        // stops as soon as the save is done.
        for (int i = 0; i < 70 && !first->done; ++i)
            rig.app.backend.time.advance(1000);
        QVERIFY(spinUntil([&] { return first->done; }));
        // A failed save ends normally and speaks through the message; no error may escape from the
        // operation.
        QVERIFY(!first->error);
        // In the delayed rows the server has the template although the client got no answer. In
        // the others nothing was stored.
        QCOMPARE(stored(), fault.startsWith(QLatin1String("delay")) ? 1 : 0);
        if (toldUnknown) {
            const QString cause = fault == QLatin1String("drop")
                                      ? QStringLiteral("se cortó la conexión antes de que el servidor respondiera")
                                      : QStringLiteral("el servidor no respondió a tiempo");
            const QString told = QStringLiteral("No sabemos si se guardó la plantilla: %1. Todavía no aparece en tus "
                                                "plantillas; si tocás «Guardar», la buscamos otra vez antes de "
                                                "guardarla.");
            // A closed connection may leave the wire waiting for its time-out.
            QVERIFY2(vm.mensaje() == told.arg(cause)
                         || vm.mensaje() == told.arg(QStringLiteral("el servidor no respondió a tiempo")),
                     qPrintable(vm.mensaje().value_or(QString())));
            QVERIFY(reports.guardadas.isEmpty());
        } else if (fault == QLatin1String("delay")) {
            // Found in the list: taken as saved, under its id.
            QCOMPARE(vm.mensaje(), std::nullopt);
            QCOMPARE(reports.guardadas.size(), 1);
            QCOMPARE(rig.count("POST", kList), 1);
            // This row is finished, as the first save already counted; the retry below is for the
            // others.
            return;
        } else {
            // Refused: the plain failure, in the server's own words.
            QVERIFY(vm.mensaje().has_value());
            QVERIFY(!vm.mensaje()->contains(QStringLiteral("No sabemos")));
        }

        runSync(vm.guardar());
        QCOMPARE(vm.mensaje(), std::nullopt);
        QCOMPARE(reports.guardadas.size(), 1);
        QCOMPARE(stored(), 1);
        // With "delay, list 500" the retry finds the stored template in the list and sends
        // nothing, so the count stays at 1. After hold, drop and a plain 500 there is nothing to
        // find, so a second POST makes 2.
        QCOMPARE(rig.count("POST", kList), fault == QLatin1String("delay, list 500") ? 1 : 2);
    }

    void failedSavesAndDefaultChangesSayWhatFailed()
    {
        TemplatesRig rig;
        Reports reports;
        PlantillaNotaEditorViewModel vm(kPrimeraId, std::nullopt, reports.callbacks());
        load(vm);
        vm.setNombre(QStringLiteral("Primera vez"));
        rig.faults().answerNext(kPrimera, DevReply::empty(500));
        runSync(vm.guardar());
        QCOMPARE(vm.mensaje(), QStringLiteral("No se pudo guardar la plantilla."));
        // After a failed save the edit still counts as unsaved, and the list must not hear of a
        // save.
        QVERIFY(vm.hayCambios());
        QVERIFY(reports.guardadas.isEmpty());

        PlantillaNotaEditorViewModel soap(std::nullopt, 1, reports.callbacks());
        load(soap);
        // Marking a default has a path of its own. The 404 meets the first attempt and the second
        // one goes through.
        rig.faults().status("/api/app/plantillas-nota/predeterminada", 404);
        runSync(soap.usarPredeterminada());
        QCOMPARE(soap.mensaje(), QStringLiteral("No se pudo marcar como predeterminada."));
        QVERIFY(!soap.predeterminada());
        // The list is told after the server has agreed, so the failed attempt must not count.
        QCOMPARE(reports.predeterminadas, 0);
        runSync(soap.usarPredeterminada());
        QVERIFY(soap.predeterminada());
        QCOMPARE(soap.mensaje(), std::nullopt);
        QCOMPARE(reports.predeterminadas, 1);
        // A standard template is named in the request by its style number, the 1 given to the
        // constructor above.
        QCOMPARE(rig.lastBody("/api/app/plantillas-nota/predeterminada"), QByteArray(R"({"estiloNota":1})"));
    }
};

// The macro supplies main(). The .moc file is included after it because a class with Q_OBJECT is
// declared in this .cpp, and without it the class's meta-object code would be missing at link
// time.
QTEST_MAIN(TestPlantillaNotaEditorViewModel)
#include "test_plantilla_nota_editor_viewmodel.moc"
