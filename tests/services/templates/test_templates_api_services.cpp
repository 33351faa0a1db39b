/*
 * Checks what the note-template and therapeutic-framework clients put on the wire and how they
 * read the answers. The tests build a Backend each, run client calls to completion with runSync,
 * and compare the returned objects or the request the server recorded for a path. Bodies are
 * compared byte for byte, so key order, spacing and omitted keys are part of the expected result.
 * The expected counts and defaults rest on the demo data a new Backend starts with.
 */
#include "services/session/api_service.h"
#include "services/templates/marcos_terapeuticos_api_service.h"
#include "services/templates/plantillas_nota_api_service.h"

#include "support/run_sync.h"
#include "support/signed_in_app.h"

#include <QTest>

using models::SeccionPlantillaNotaDto;
using testing_support::runSync;
using testing_support::SignedInApp;

namespace {

// Members initialise in declaration order, so app is complete before the two clients look up
// ApiService in the global locator, and it is destroyed after them. Moving app below them would
// run the lookup too early.
struct Backend {
    SignedInApp app;
    PlantillasNotaApiService plantillas{core::locator().get<ApiService>()};
    MarcosTerapeuticosApiService marcos{core::locator().get<ApiService>()};

    Backend() { app.signIn(devdemo::therapistEmail); }

    QByteArray lastBody(const QByteArray &path) const
    {
        const auto requests = app.server.requestsTo(path);
        return requests.isEmpty() ? QByteArray("<none>") : requests.last().body;
    }
    QByteArray lastMethod(const QByteArray &path) const
    {
        const auto requests = app.server.requestsTo(path);
        return requests.isEmpty() ? QByteArray("<none>") : requests.last().method;
    }
};

// The literals hold accents such as "é", which is two bytes in UTF-8; reading them as Latin-1
// would give two wrong characters and break the body comparisons.
SeccionPlantillaNotaDto seccion(const char *nombre, const char *descripcion)
{
    return SeccionPlantillaNotaDto({QString::fromUtf8(nombre), QString::fromUtf8(descripcion)});
}

} // namespace

// Qt Test runs the private slots as tests, except that a slot ending in _data supplies the rows
// for the slot of the same name.
class TestTemplatesApiServices : public QObject
{
    Q_OBJECT

private slots:
    void theDemoPracticeHasItsStandardsAndOwnTemplates()
    {
        Backend backend;
        const auto plantillas = runSync(backend.plantillas.list());
        // These numbers mirror the demo data and have to change with it. Another test relies on
        // the 2 own templates to see that a deletion took effect.
        QCOMPARE(plantillas.estandar().size(), 4);
        QCOMPARE(plantillas.propias().size(), 2);
        QCOMPARE(plantillas.predeterminada(), QString("Soap"));
        QVERIFY(plantillas.estandar().first().predeterminada());
        QCOMPARE(plantillas.propias().first().secciones().size(), 5);

        const auto marcos = runSync(backend.marcos.list());
        QCOMPARE(marcos.estandar().size(), 6);
        QCOMPARE(marcos.propios().size(), 1);
        QVERIFY(marcos.estandar().first().predeterminado());
        QCOMPARE(marcos.estandar().first().nombre(), QString("Integrativo"));
    }

    // Takes one template through create, update and delete, checking after each call what the
    // server received.
    void templateBodiesAreSentInOrderAndOnlyWithAGivenWhenToUse()
    {
        Backend backend;
        // With std::nullopt the cuandoUsarla key is missing from the body, while the empty
        // description of "Red" is still sent as "".
        const auto created = runSync(backend.plantillas.create(
            "Duelo", std::nullopt, false, {seccion("Pérdida", "Qué se perdió y cuándo"), seccion("Red", "")}));
        QVERIFY(!created.id().isEmpty());
        QCOMPARE(backend.lastBody("/api/app/plantillas-nota"),
                 QByteArray(R"({"nombre":"Duelo","predeterminada":false,"secciones":[{"nombre":"Pérdida",)"
                            R"("descripcion":"Qué se perdió y cuándo"},{"nombre":"Red","descripcion":""}]})"));

        // The id is known only from the answer to create(); the PUT and the DELETE then share this
        // path.
        const QByteArray path = "/api/app/plantillas-nota/" + created.id().toUtf8();
        const auto updated =
            runSync(backend.plantillas.update(created.id(), "Duelo", QString("Tras una pérdida"), true,
                                              {seccion("Pérdida", "Qué se perdió")}));
        QCOMPARE(backend.lastMethod(path), QByteArray("PUT"));
        QCOMPARE(backend.lastBody(path),
                 QByteArray(R"({"nombre":"Duelo","cuandoUsarla":"Tras una pérdida","predeterminada":true,)"
                            R"("secciones":[{"nombre":"Pérdida","descripcion":"Qué se perdió"}]})"));
        QCOMPARE(updated.cuandoUsarla(), std::optional<QString>("Tras una pérdida"));
        QVERIFY(updated.predeterminada());

        runSync(backend.plantillas.del(created.id()));
        QCOMPARE(backend.lastMethod(path), QByteArray("DELETE"));
        QVERIFY(backend.lastBody(path).isEmpty());
        // Back to the demo count of 2, so the created template is gone.
        QCOMPARE(runSync(backend.plantillas.list()).propias().size(), 2);
    }

    void idsTravelAsOneEncodedSegment()
    {
        Backend backend;
        bool failed = false;
        try {
            runSync(backend.plantillas.del("a/b c"));
        } catch (const core::HttpFailure &) {
            failed = true; // the stand-in knows no such template
        }
        QVERIFY(failed);
        // The slash becomes %2F and the space %20. Unencoded, "a/b c" would split into two path
        // segments and address another resource.
        QCOMPARE(backend.app.server.requestsTo("/api/app/plantillas-nota/a%2Fb%20c").size(), 1);
        // Percent-encoding leaves dots as they are, so ".." would stay a parent-directory step in
        // the path; the id is refused with InvalidIdError instead.
        QVERIFY_THROWS_EXCEPTION(core::InvalidIdError, runSync(backend.marcos.del("..")));
    }

    void defaultsAreSetWithTheCodeOrTheEmptyObject()
    {
        Backend backend;
        const auto plantillas = runSync(backend.plantillas.setPredeterminada(3));
        QCOMPARE(backend.lastBody("/api/app/plantillas-nota/predeterminada"), QByteArray(R"({"estiloNota":3})"));
        QCOMPARE(backend.lastMethod("/api/app/plantillas-nota/predeterminada"), QByteArray("PUT"));
        // The code matches the position in the standard list: 3 flags entry 3, and entry 0,
        // flagged in the demo data, loses its flag, so the default moves instead of being added.
        QVERIFY(plantillas.estandar()[3].predeterminada());
        QVERIFY(!plantillas.estandar()[0].predeterminada());
        // Clearing the default omits the key; a null estiloNota would not match the expected "{}".
        runSync(backend.plantillas.setPredeterminada(std::nullopt));
        QCOMPARE(backend.lastBody("/api/app/plantillas-nota/predeterminada"), QByteArray("{}"));

        const auto marcos = runSync(backend.marcos.setPredeterminado(4));
        QCOMPARE(backend.lastBody("/api/app/marcos-terapeuticos/predeterminado"),
                 QByteArray(R"({"enfoqueTerapeutico":4})"));
        QVERIFY(marcos.estandar()[4].predeterminado());
        runSync(backend.marcos.setPredeterminado(std::nullopt));
        QCOMPARE(backend.lastBody("/api/app/marcos-terapeuticos/predeterminado"), QByteArray("{}"));
    }

    void frameworkBodiesAlwaysCarryTheThreeKeys()
    {
        Backend backend;
        // Empty instructions are sent as "", unlike an absent cuandoUsarla on a template, whose
        // key is dropped.
        const auto created = runSync(backend.marcos.create("Mentalización", "", false));
        QCOMPARE(backend.lastBody("/api/app/marcos-terapeuticos"),
                 QByteArray(R"({"nombre":"Mentalización","instrucciones":"","predeterminado":false})"));
        const QByteArray path = "/api/app/marcos-terapeuticos/" + created.id().toUtf8();
        runSync(backend.marcos.update(created.id(), "Mentalización", "Describí estados mentales.", true));
        QCOMPARE(backend.lastBody(path),
                 QByteArray(R"({"nombre":"Mentalización","instrucciones":"Describí estados mentales.",)"
                            R"("predeterminado":true})"));
        const auto marcos = runSync(backend.marcos.list());
        // Making an own framework the default takes the flag from the first standard one. The new
        // framework is read with last() because the demo practice already has one of its own.
        QVERIFY(!marcos.estandar().first().predeterminado());
        QCOMPARE(marcos.propios().last().predeterminado(), true);
    }

    void theSampleIsTheTextOfItsAnswer_data()
    {
        QTest::addColumn<QByteArray>("answer"); // "" lets the stand-in write it
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("fails");
        // This row leaves texto unused: the test only looks for the instructions inside the
        // generated text.
        QTest::newRow("stand-in") << QByteArray() << QString() << false;
        // A missing texto reads as an empty string, whereas a texto of the wrong type, as in the
        // last row, must throw.
        QTest::newRow("empty object") << QByteArray("{}") << QString() << false;
        QTest::newRow("fixed text") << QByteArray(R"({"texto":"Hola"})") << QString("Hola") << false;
        QTest::newRow("text of another kind") << QByteArray(R"({"texto":5})") << QString() << true;
    }

    void theSampleIsTheTextOfItsAnswer()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, texto);
        QFETCH(bool, fails);
        Backend backend;
        // Only the next answer for this path is replaced. The request is still recorded, so the
        // body check at the end holds for every row.
        if (!answer.isEmpty())
            backend.app.server.faults().answerNext("/api/app/marcos-terapeuticos/ejemplo",
                                                   DevReply::json(nlohmann::ordered_json::parse(answer.toStdString())));
        // Both outcomes are checked: for {"texto":5} a normal return fails at QVERIFY(!fails), and
        // for the other rows a JsonTypeError fails in the catch block.
        try {
            const QString result = runSync(backend.marcos.ejemplo("Usá lenguaje sistémico y breve"));
            QVERIFY(!fails);
            if (answer.isEmpty())
                QVERIFY2(result.contains("Usá lenguaje sistémico y breve"), qPrintable(result));
            else
                QCOMPARE(result, texto);
        } catch (const core::JsonTypeError &) {
            QVERIFY(fails);
        }
        QCOMPARE(backend.lastBody("/api/app/marcos-terapeuticos/ejemplo"),
                 QByteArray(R"({"instrucciones":"Usá lenguaje sistémico y breve"})"));
    }

    // A 200 with no body must not pass for an empty list; both reads throw JsonTypeError.
    void answersWithoutABodyFailTheReads()
    {
        Backend backend;
        backend.app.server.faults().answerNext("/api/app/plantillas-nota", DevReply::empty(200));
        QVERIFY_THROWS_EXCEPTION(core::JsonTypeError, runSync(backend.plantillas.list()));
        backend.app.server.faults().answerNext("/api/app/marcos-terapeuticos", DevReply::empty(200));
        QVERIFY_THROWS_EXCEPTION(core::JsonTypeError, runSync(backend.marcos.list()));
    }

    void theServerRefusesWhatTheEditorsMustNotSend()
    {
        Backend backend;
        // One character over the limit of 1200.
        const QString largas(1201, QLatin1Char('x'));
        QVERIFY_THROWS_EXCEPTION(core::HttpFailure, runSync(backend.marcos.create("Largo", largas, false)));
        // The limit counts whole characters, as the editor does: a flag is one.
        const QString bandera = QStringLiteral("🇺🇾");
        QVERIFY_THROWS_EXCEPTION(core::HttpFailure,
                                 runSync(backend.marcos.create("Banderas", bandera.repeated(1201), false)));
        // Each flag is two code points and four UTF-16 units, so this text has a QString size of
        // 4800 and is still accepted, and it comes back uncut.
        QCOMPARE(runSync(backend.marcos.create("Banderas", bandera.repeated(1200), false)).instrucciones(),
                 bandera.repeated(1200));
        QList<SeccionPlantillaNotaDto> once;
        // Both fields are filled in each section, so the number of sections is what stands out in
        // this request.
        for (int i = 0; i < 11; ++i)
            once.append(seccion("S", "d"));
        QVERIFY_THROWS_EXCEPTION(core::HttpFailure, runSync(backend.plantillas.create("Larga", std::nullopt, false, once)));
        // A name of two spaces is refused although it is not empty.
        QVERIFY_THROWS_EXCEPTION(core::HttpFailure,
                                 runSync(backend.plantillas.create("  ", std::nullopt, false, {seccion("S", "d")})));
    }
};

// The class with Q_OBJECT is defined in this .cpp, so its moc output has to be included below it.
QTEST_MAIN(TestTemplatesApiServices)
#include "test_templates_api_services.moc"
