/*
 * Drives the view model behind the form that creates, edits, copies and deletes a framework, and
 * checks the requests it sends and the messages it shows. A test builds its TemplatesRig first,
 * then a view model from an own id, from a standard number, or from neither for a new framework.
 * Operations that need no answer from the user run to their end under runSync, and the rig then
 * tells which requests went out and with what body. Reports records what the view model tells its
 * owner through callbacks, so a test can compare both sides of a save, a delete or a switch.
 */
#include "ui/views/templates/marco_terapeutico_editor/marco_terapeutico_editor_viewmodel.h"

#include "support/templates_rig.h"

#include <QTest>

using testing_support::runSync;
using testing_support::spinUntil;
using testing_support::TemplatesRig;

namespace {

// kPropio has to end in the same id as kPropioId: the tests open the editor by id but set faults
// and count requests by path.
const QByteArray kList = "/api/app/marcos-terapeuticos";
const QByteArray kPropio = "/api/app/marcos-terapeuticos/mc-tcc-ansiedad";
const QByteArray kDefecto = "/api/app/marcos-terapeuticos/predeterminado";
const QByteArray kEjemplo = "/api/app/marcos-terapeuticos/ejemplo";
const QString kPropioId = QStringLiteral("mc-tcc-ansiedad");

// The callbacks capture this, so a Reports must stay in place and outlive the view model that uses
// it. The tests declare it before the view model for that reason.
struct Reports {
    QStringList guardados;
    int eliminados = 0;
    int predeterminados = 0;
    QList<bool> ediciones;

    // The lambdas fill Callbacks by position: saved, deleted, default changed, editing state. The
    // second and third have the same shape, so swapping them would still compile and only the
    // counters would be wrong.
    MarcoTerapeuticoEditorViewModel::Callbacks callbacks()
    {
        return {[this](const QString &id) { guardados.append(id); }, [this] { ++eliminados; },
                [this] { ++predeterminados; }, [this](bool on) { ediciones.append(on); }};
    }
};

} // namespace

// Qt Test runs each private slot as a test of its own, and a slot ending in _data supplies the
// rows for the slot of the same name without that ending.
class TestMarcoTerapeuticoEditorViewModel : public QObject
{
    Q_OBJECT

private slots:
    // An empty mensaje marks a row that must be saved. The limit applies to trimmed text: 1200
    // letters plus "b" make 1201 and are refused, while the last row has 1204 characters as typed
    // and exactly 1200 once its blanks are gone.
    void validationTable_data()
    {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("instrucciones");
        QTest::addColumn<QString>("mensaje");
        const QString twelveHundred(1200, QLatin1Char('a'));
        QTest::newRow("blank name") << "  " << "Usá lenguaje claro." << "Poné un nombre al marco.";
        QTest::newRow("blank instructions") << "Breve" << "   " << "Escribí las instrucciones de redacción.";
        QTest::newRow("1201 after trimming") << "Largo" << (twelveHundred + "b")
                                             << "Las instrucciones admiten hasta 1200 caracteres.";
        QTest::newRow("1200 with blanks around") << "Justo" << ("  " + twelveHundred + "\n ") << "";
    }
    void validationTable()
    {
        QFETCH(QString, nombre);
        QFETCH(QString, instrucciones);
        QFETCH(QString, mensaje);
        TemplatesRig rig;
        Reports reports;
        MarcoTerapeuticoEditorViewModel vm(std::nullopt, std::nullopt, reports.callbacks());
        vm.setNombre(nombre);
        vm.setInstrucciones(instrucciones);
        runSync(vm.guardar());
        // value_or folds "no message" into an empty string, so the accepted row can share this
        // comparison with the refused ones.
        QCOMPARE(vm.mensaje().value_or(QString()), mensaje);
        // A refused form must be stopped before any request is sent, hence a count of zero and not
        // a failed POST.
        QCOMPARE(rig.count("POST", kList), mensaje.isEmpty() ? 1 : 0);
        if (mensaje.isEmpty()) {
            // Sent trimmed; the saved framework is reported by its new id.
            QCOMPARE(rig.lastBody(kList), QByteArray(R"({"nombre":"Justo","instrucciones":")") +
                         QByteArray(1200, 'a') + QByteArray(R"(","predeterminado":false})"));
            QCOMPARE(reports.guardados.size(), 1);
            // Two setters ran but only one true arrives, so the callback tells of a change of
            // state and not of each edit. The false comes from the save.
            QCOMPARE(reports.ediciones, QList<bool>({true, false}));
        }
    }

    // The counter and the save measure different things. 1200 letters and one blank count as 1201
    // and show as over the limit, yet trimming brings them back to 1200 and the save goes through.
    void theCounterCountsTheTextAsTyped()
    {
        TemplatesRig rig;
        MarcoTerapeuticoEditorViewModel vm(std::nullopt, std::nullopt);
        vm.setNombre(QStringLiteral("Con blanco final"));
        vm.setInstrucciones(QString(1200, QLatin1Char('x')) + QLatin1Char(' '));
        QCOMPARE(vm.caracteres(), 1201);
        QVERIFY(vm.excedeLimite());
        runSync(vm.guardar());
        QCOMPARE(vm.mensaje(), std::nullopt);
        QCOMPARE(rig.count("POST", kList), 1);
    }

    void aStandardDefaultSwitchesThroughTheServerAndTheIntegrativeOneStaysOn()
    {
        TemplatesRig rig;
        Reports reports;
        // Integrativo (0) is the seeded default: it cannot be switched off.
        MarcoTerapeuticoEditorViewModel integrativo(std::nullopt, 0, reports.callbacks());
        runSync(integrativo.cargar());
        QVERIFY(integrativo.predeterminado());
        runSync(integrativo.setPredeterminado(false));
        // The refusal happens in the view model: no request leaves, and the switch still reads on.
        QCOMPARE(rig.count("PUT", kDefecto), 0);
        QVERIFY(integrativo.predeterminado());

        MarcoTerapeuticoEditorViewModel sistemico(std::nullopt, 4, reports.callbacks());
        runSync(sistemico.cargar());
        runSync(sistemico.setPredeterminado(true));
        QCOMPARE(rig.lastBody(kDefecto), QByteArray(R"({"enfoqueTerapeutico":4})"));
        QVERIFY(sistemico.predeterminado());
        // There is no request for "no default". Switching framework 4 off makes 0 the default
        // instead, which is also why 0 itself has nothing to fall back to.
        runSync(sistemico.setPredeterminado(false));
        QCOMPARE(rig.lastBody(kDefecto), QByteArray(R"({"enfoqueTerapeutico":0})"));
        QVERIFY(!sistemico.predeterminado());
        // One report for switching 4 on and one for switching it off. The refused attempt on 0
        // shares these reports and added none.
        QCOMPARE(reports.predeterminados, 2);
        // The switch is not an edit of the framework.
        QVERIFY(reports.ediciones.isEmpty());

        rig.faults().status(kDefecto, 500);
        runSync(sistemico.setPredeterminado(true));
        // The switch was off before the failed request and must read off after it, with no further
        // report to the owner.
        QVERIFY(!sistemico.predeterminado());
        QCOMPARE(sistemico.mensaje(), QStringLiteral("No se pudo cambiar el marco por defecto."));
        QCOMPARE(reports.predeterminados, 2);
    }

    void aStandardFrameworkIsDuplicatedIntoANewOwnOne()
    {
        TemplatesRig rig;
        MarcoTerapeuticoEditorViewModel vm(std::nullopt, 4);
        runSync(vm.cargar());
        QVERIFY(vm.esEstandar());
        QVERIFY(!vm.puedeGuardar());
        runSync(vm.verEjemplo());
        QVERIFY(vm.ejemplo().has_value());
        // The copy is made in the same view model: it stops being the standard framework 4 and
        // becomes an unsaved own one, so the later save is a POST that creates it.
        vm.duplicar();
        QCOMPARE(vm.nombre(), QStringLiteral("Sistémico (copia)"));
        QVERIFY(!vm.predeterminado());
        // The sample loaded above belonged to the standard framework and is dropped with it.
        // Deleting is not offered either, as the copy is not yet on the server.
        QVERIFY(!vm.ejemplo().has_value());
        QVERIFY(!vm.muestraEliminar());
        QCOMPARE(vm.version(), 2);
        runSync(vm.guardar());
        QCOMPARE(rig.count("POST", kList), 1);
    }

    void theSampleFollowsTheInstructions()
    {
        TemplatesRig rig;
        MarcoTerapeuticoEditorViewModel vm(std::nullopt, std::nullopt);
        // With no instructions the request is never sent, and the reason goes to mensajeEjemplo,
        // apart from the message of the form.
        runSync(vm.verEjemplo());
        QCOMPARE(vm.mensajeEjemplo(), QStringLiteral("Escribí las instrucciones para ver un ejemplo."));
        QCOMPARE(rig.count("POST", kEjemplo), 0);

        vm.setInstrucciones(QStringLiteral("  Registrá emociones y vínculos  "));
        runSync(vm.verEjemplo());
        QCOMPARE(rig.lastBody(kEjemplo), QByteArray(R"({"instrucciones":"Registrá emociones y vínculos"})"));
        QVERIFY(vm.ejemplo()->contains(QStringLiteral("Registrá emociones")));
        QVERIFY(!vm.instruccionesCambiaron());
        // The comparison is with the instructions the sample was made from, blanks at the ends
        // aside. Dropping "y vínculos" counts as a change; typing it back with one trailing blank
        // does not.
        vm.setInstrucciones(QStringLiteral("Registrá emociones"));
        QVERIFY(vm.instruccionesCambiaron());
        vm.setInstrucciones(QStringLiteral("Registrá emociones y vínculos "));
        QVERIFY(!vm.instruccionesCambiaron());

        // A failed request keeps the sample it had.
        const QString previo = *vm.ejemplo();
        rig.faults().status(kEjemplo, 500);
        vm.setInstrucciones(QStringLiteral("Otra mirada"));
        runSync(vm.verEjemplo());
        QCOMPARE(vm.ejemplo(), previo);
        // The busy state must be cleared on failure too, or the sample would seem to be in
        // progress for good.
        QVERIFY(!vm.armandoEjemplo());
    }

    void aFailedOrMissingLoadKeepsTheFormShutUntilARetrySucceeds()
    {
        TemplatesRig rig;
        // The fault is set on the list path because loading one framework reads the list. It is
        // not reset before the retry below, so the test counts on the first load using it up.
        rig.faults().status(kList, 500);
        MarcoTerapeuticoEditorViewModel vm(kPropioId, std::nullopt);
        runSync(vm.cargar());
        QCOMPARE(vm.mensaje(), QStringLiteral("No se pudo cargar el marco."));
        QVERIFY(!vm.puedeGuardar() && !vm.puedeEliminar());
        // Both fields get valid text, so that the missing PUT can only come from the failed load
        // and not from validation. Saving here would overwrite a framework that was never read.
        vm.setNombre(QStringLiteral("x"));
        vm.setInstrucciones(QStringLiteral("y"));
        runSync(vm.guardar());
        QCOMPARE(rig.count("PUT", kPropio), 0);
        runSync(vm.cargar());
        QCOMPARE(vm.nombre(), QStringLiteral("TCC para ansiedad"));
        QVERIFY(vm.puedeGuardar() && vm.puedeEliminar());

        // This time the list loads well but holds no such id, which gives a message of its own and
        // also keeps saving shut.
        MarcoTerapeuticoEditorViewModel missing(QStringLiteral("mc-borrado"), std::nullopt);
        runSync(missing.cargar());
        QCOMPARE(missing.mensaje(), QStringLiteral("El marco no existe."));
        QVERIFY(!missing.puedeGuardar());
    }

    void deletingAsksFirstAndAFailureKeepsTheEditor()
    {
        TemplatesRig rig;
        Reports reports;
        MarcoTerapeuticoEditorViewModel vm(kPropioId, std::nullopt, reports.callbacks());
        runSync(vm.cargar());
        // eliminar waits for the user's answer, so it is started without waiting for its end; the
        // test must go on to answer the dialog.
        testing_support::start(vm.eliminar());
        QVERIFY(rig.answer(false));
        QCOMPARE(rig.count("DELETE", kPropio), 0);

        // The reply has no text, so the view model falls back on its general message. Even a 404
        // counts as a failure to delete, and the owner is not told.
        rig.faults().answerNext(kPropio, DevReply::empty(404));
        testing_support::start(vm.eliminar());
        QVERIFY(spinUntil([&] { return rig.dialog() != nullptr; }));
        QCOMPARE(rig.dialogText(), QStringLiteral("Se elimina “TCC para ansiedad”. No se puede deshacer."));
        QVERIFY(rig.answer(true));
        QVERIFY(spinUntil([&] { return vm.mensaje().has_value(); }));
        QCOMPARE(vm.mensaje(), QStringLiteral("No se pudo eliminar el marco."));
        QCOMPARE(reports.eliminados, 0);

        testing_support::start(vm.eliminar());
        QVERIFY(rig.answer(true));
        QVERIFY(spinUntil([&] { return reports.eliminados == 1; }));
        // The server is asked directly: the one own framework the rig starts with must be gone
        // there, not just from the editor.
        QCOMPARE(runSync(core::locator().get<MarcosTerapeuticosApiService>().list()).propios().size(), 0);
    }

    void aFailedSaveKeepsWhatWasTyped()
    {
        TemplatesRig rig;
        Reports reports;
        MarcoTerapeuticoEditorViewModel vm(kPropioId, std::nullopt, reports.callbacks());
        runSync(vm.cargar());
        vm.setInstrucciones(QStringLiteral("Nuevas instrucciones"));
        // The fault covers the next request only, so the second save below sends the same text
        // again and succeeds.
        rig.faults().answerNext(kPropio, DevReply::empty(500));
        runSync(vm.guardar());
        QCOMPARE(vm.mensaje(), QStringLiteral("No se pudo guardar el marco."));
        QVERIFY(vm.hayCambios());
        QCOMPARE(vm.instrucciones(), QStringLiteral("Nuevas instrucciones"));
        QVERIFY(reports.guardados.isEmpty());
        runSync(vm.guardar());
        QCOMPARE(reports.guardados, QStringList({kPropioId}));
    }

    // Instructions the editor accepts reach the server and are kept there,
    // whatever characters they hold; when the server refuses a save, its own
    // reason is what the therapist reads.
    void theServerTakesWhatTheEditorAcceptsAndSaysWhyItRefuses_data()
    {
        QTest::addColumn<QString>("instrucciones");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("mensaje");
        const QString emoji = QStringLiteral("👍🏽");          // a thumb with its skin tone: 4 UTF-16 units
        // 1200 of these take 4800 UTF-16 units, and the accented letters of the next row take
        // 2400. Both rows must be accepted, so the limit cannot be a count of units or code
        // points.
        QTest::newRow("1200 emoji with skin tone") << QString(emoji).repeated(1200) << QString() << QString();
        QTest::newRow("1200 letters with combining accents")
            << QStringLiteral("e\u0301").repeated(1200) << QString() << QString();
        QTest::newRow("the server's reason")
            << QStringLiteral("Usá lenguaje claro.") << QStringLiteral("Ya tenés un marco con ese nombre.")
            << QStringLiteral("Ya tenés un marco con ese nombre.");
    }
    void theServerTakesWhatTheEditorAcceptsAndSaysWhyItRefuses()
    {
        QFETCH(QString, instrucciones);
        QFETCH(QString, refusal);
        QFETCH(QString, mensaje);
        TemplatesRig rig;
        Reports reports;
        MarcoTerapeuticoEditorViewModel vm(std::nullopt, std::nullopt, reports.callbacks());
        vm.setNombre(QStringLiteral("Con emojis"));
        vm.setInstrucciones(instrucciones);
        // The fault must be in place before guardar runs. Rows without a refusal leave the server
        // to answer by itself.
        if (!refusal.isEmpty())
            rig.faults().answerNext(kList, DevReply::error(400, refusal));
        runSync(vm.guardar());
        QCOMPARE(vm.mensaje().value_or(QString()), mensaje);
        QCOMPARE(rig.count("POST", kList), 1);
        QCOMPARE(reports.guardados.size(), refusal.isEmpty() ? 1 : 0);
        // After a refusal the edit is still pending, so the user can correct it and save again;
        // after a success nothing is left to save.
        QCOMPARE(vm.hayCambios(), !refusal.isEmpty());
    }
};

QTEST_MAIN(TestMarcoTerapeuticoEditorViewModel)
#include "test_marco_terapeutico_editor_viewmodel.moc"
