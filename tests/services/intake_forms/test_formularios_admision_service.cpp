/*
 * Runs the admission form service against a development server and checks both sides of each call:
 * what the service returns and which request the server received. Each test builds its own
 * Backend, which signs in the demo therapist before any call, so forms saved or deleted in one
 * test do not show up in another. Calls go through runSync, which lets a test read an asynchronous
 * result or catch its exception in place. Faults and prepared replies set on the server produce
 * the failures and empty answers that its normal data would not give.
 */
#include "core/http_failure.h"
#include "core/url_helpers.h"
#include "services/intake_forms/formularios_admision_service.h"
#include "services/session/api_service.h"

#include "support/run_sync.h"
#include "support/signed_in_app.h"

#include <QTest>

using models::FormularioAdmision;
using models::PreguntaAdmision;
using models::TipoPregunta;
using testing_support::runSync;
using testing_support::SignedInApp;

namespace {

struct Backend {
    // Must stay declared before the service: members are built in this order, and the initialiser
    // below takes ApiService from the locator.
    SignedInApp app;
    FormulariosAdmisionService forms{core::locator().get<ApiService>()};

    Backend() { app.signIn(devdemo::therapistEmail); }

    DevRequest last(const QByteArray &path) const
    {
        // Without any request to the path an empty DevRequest comes back, so a test fails on its
        // method comparison instead of calling last() on an empty list.
        const auto requests = app.server.requestsTo(path);
        return requests.isEmpty() ? DevRequest() : requests.last();
    }
};

// Lets a test name only the fields it cares about; the others keep the defaults of Fields, which
// is what the left-out and null cases of the save body depend on.
PreguntaAdmision pregunta(PreguntaAdmision::Fields fields)
{
    return PreguntaAdmision(std::move(fields));
}

const QByteArray kFormularios = "/api/app/formulario-admision";

} // namespace

class TestFormulariosAdmisionService : public QObject
{
    Q_OBJECT

private slots:
    void theDemoTherapistHasHerThreeForms()
    {
        Backend backend;
        const auto forms = runSync(backend.forms.list());
        QCOMPARE(forms.size(), 3);
        QCOMPARE(forms[0].nombre(), QString("Admisión general"));
        QVERIFY(forms[0].enLink());
        QCOMPARE(forms[0].respuestas(), 4);
        QCOMPARE(forms[0].preguntas().size(), 8);
        QSet<TipoPregunta> tipos;
        for (const auto &p : forms[0].preguntas())
            tipos.insert(p.tipo());
        // Eight distinct types among eight questions means that each type occurs exactly once in
        // the form.
        QCOMPARE(tipos.size(), 8);
        QVERIFY(forms[1].esInfantojuvenil());
        QCOMPARE(forms[1].respuestas(), 0);
        QVERIFY(!forms[1].enLink() && !forms[2].enLink());
    }

    // Order of keys, null versus left out, a bound of 0, empty options, type numbers.
    void theSaveBodyIsBuiltKeyByKey()
    {
        Backend backend;
        // Each question carries a special case: a minimum of 0, which must not be taken for "no
        // minimum"; a description of blanks, which is sent as it is; and a full scale with both
        // bounds and both labels.
        const QList<PreguntaAdmision> preguntas = {
            pregunta({.pregunta = "¿Cuántos años tenés?", .tipo = TipoPregunta::numero, .minimo = 0}),
            pregunta({.id = QString("q-1"), .pregunta = "Fecha", .descripcion = "  ", .tipo = TipoPregunta::fecha,
                      .obligatoria = true}),
            pregunta({.pregunta = "Ánimo", .tipo = TipoPregunta::escala, .opciones = {"a"}, .minimo = 1, .maximo = 5,
                      .etiquetaMinimo = QString("Poco"), .etiquetaMaximo = QString("Mucho")}),
        };
        // No id asks for a new form, hence the POST. The empty description passed here must arrive
        // as null.
        const auto saved =
            runSync(backend.forms.save(std::nullopt, "Breve", "", false, true, preguntas));
        QVERIFY(!saved.id().isEmpty());
        const DevRequest post = backend.last(kFormularios);
        QCOMPARE(post.method, QByteArray("POST"));
        // Compared byte by byte, so key order and spacing count. An unset description is written
        // as null, while an unset id, bound or label has no key at all; options are written even
        // when empty.
        const QByteArray golden =
            R"({"nombre":"Breve","descripcion":null,"enLink":false,"esInfantojuvenil":true,"preguntas":[)"
            R"({"pregunta":"¿Cuántos años tenés?","descripcion":null,"tipo":6,"obligatoria":false,"opciones":[],"minimo":0},)"
            R"({"id":"q-1","pregunta":"Fecha","descripcion":"  ","tipo":5,"obligatoria":true,"opciones":[]},)"
            R"({"pregunta":"Ánimo","descripcion":null,"tipo":7,"obligatoria":false,"opciones":["a"],"minimo":1,)"
            R"("maximo":5,"etiquetaMinimo":"Poco","etiquetaMaximo":"Mucho"}]})";
        QCOMPARE(post.body, golden);

        // With an id: PUT to the form's path, the same body, never the id in it.
        runSync(backend.forms.save(saved.id(), "Breve", "", false, true, preguntas));
        const DevRequest put = backend.last(kFormularios + "/" + saved.id().toUtf8());
        QCOMPARE(put.method, QByteArray("PUT"));
        QCOMPARE(put.body, golden);
        const auto reread = runSync(backend.forms.get(saved.id()));
        QVERIFY(reread);
        QCOMPARE(reread->preguntas().size(), 3);
        QVERIFY(reread->preguntas()[0].id().has_value()); // new questions got ids
        // The bound of 0 must also survive the way back from the server as a set value, not as a
        // missing one.
        QCOMPARE(reread->preguntas()[0].minimo(), std::optional<int>(0));
    }

    void aFormWithoutNameIsRefusedWithTheServersMessage()
    {
        Backend backend;
        // Caught by hand because the status and the message of the failure are checked, not just
        // its type. The blank name does reach the server, whose 400 answer carries the text.
        try {
            runSync(backend.forms.save(std::nullopt, "  ", "", false, false, {}));
            QFAIL("saved");
        } catch (const core::HttpFailure &failure) {
            QCOMPARE(failure.response()->status, 400);
            QCOMPARE(ApiService::messageFrom(failure), QString("El formulario necesita un nombre."));
        }
    }

    void theLinkMovesWithAnEmptyPost()
    {
        Backend backend;
        const auto forms = runSync(backend.forms.list());
        const QString otro = forms[2].id();
        runSync(backend.forms.setEnLink(otro));
        // The form is named by the path alone, so the request needs neither a body nor a content
        // type.
        const DevRequest post = backend.last(kFormularios + "/" + otro.toUtf8() + "/en-link");
        QCOMPARE(post.method, QByteArray("POST"));
        QVERIFY(post.body.isEmpty());
        QVERIFY(post.header("Content-Type").isEmpty());
        // The list is read again because the mark is exclusive: giving it to the third form must
        // take it from the first.
        const auto after = runSync(backend.forms.list());
        QVERIFY(!after[0].enLink());
        QVERIFY(after[2].enLink());
        QCOMPARE(backend.app.server.store().professionalById(devdemo::professionalId)->intakeFormId, otro);
    }

    void getIsNoneOnlyForAFormTheServerDoesNotKnow()
    {
        Backend backend;
        // An unknown id is an ordinary answer without a value. A server error or a lost connection
        // must throw, or a caller would take a form it could not load for one that does not exist.
        QVERIFY(!runSync(backend.forms.get("no-existe")));
        const QByteArray path = kFormularios + "/" + QByteArray(devdemo::intakeFormId);
        backend.app.server.faults().status(path, 500);
        QVERIFY_THROWS_EXCEPTION(core::HttpFailure, runSync(backend.forms.get(devdemo::intakeFormId)));
        backend.app.server.faults().drop(path, 10); // the client's own retries included
        QVERIFY_THROWS_EXCEPTION(core::HttpFailure, runSync(backend.forms.get(devdemo::intakeFormId)));
        // Drops may be left over from the ten set above; they are cleared so that the last call
        // shows the form was there all along.
        backend.app.server.faults().clear();
        QVERIFY(runSync(backend.forms.get(devdemo::intakeFormId)));
    }

    void idsCannotReachAnotherResource()
    {
        Backend backend;
        // Dot segments and an empty id would change which path is addressed, and encoding does not
        // help against that, so they are refused as invalid ids.
        QVERIFY_THROWS_EXCEPTION(core::InvalidIdError, runSync(backend.forms.del("..")));
        QVERIFY_THROWS_EXCEPTION(core::InvalidIdError, runSync(backend.forms.get(".")));
        QVERIFY_THROWS_EXCEPTION(core::InvalidIdError, runSync(backend.forms.setEnLink("")));
        // An id with a slash, question mark or hash is sent, but encoded into a single path
        // segment. The server knows no such form, which gives an HttpFailure, and the next check
        // finds the encoded path in its log.
        QVERIFY_THROWS_EXCEPTION(core::HttpFailure, runSync(backend.forms.del("x/../otro?a#b")));
        QCOMPARE(backend.app.server.requestsTo(kFormularios + "/x%2F..%2Fotro%3Fa%23b").size(), 1);
        QCOMPARE(runSync(backend.forms.list()).size(), 3);
    }

    void answersByReservationAndByPatient()
    {
        Backend backend;
        const QString request = "7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3c4002";
        const auto answer = runSync(backend.forms.respuestasPorReserva(request));
        QVERIFY(answer);
        QCOMPARE(answer->formularioNombre(), QString("Admisión general"));
        QCOMPARE(answer->respuestas().size(), 7);
        QVERIFY(!runSync(backend.forms.respuestasPorReserva("sin-respuestas")));
        const QByteArray byReservation = "/api/app/respuesta-formulario-admision/by-reservation/r-1";
        // An empty JSON object also counts as "no answers", just like the unknown reservation
        // above.
        backend.app.server.faults().answerNext(byReservation, DevReply::json(nlohmann::ordered_json::object()));
        QVERIFY(!runSync(backend.forms.respuestasPorReserva("r-1")));

        const auto martin = runSync(backend.forms.respuestasPorPaciente("7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3c1001"));
        QCOMPARE(martin.size(), 1);
        QCOMPARE(martin[0].respuestas()[3].valores(), QStringList({"Ansiedad", "Trabajo o estudio"}));
        const QByteArray byPaciente = "/api/app/respuesta-formulario-admision/by-paciente/p-1";
        // A successful reply with no body must read as an empty list, here and for the forms
        // below, instead of failing to parse.
        backend.app.server.faults().answerNext(byPaciente, DevReply::empty(200));
        QVERIFY(runSync(backend.forms.respuestasPorPaciente("p-1")).isEmpty());
        backend.app.server.faults().answerNext(kFormularios, DevReply::empty(200));
        QVERIFY(runSync(backend.forms.list()).isEmpty());
    }

    void anotherTherapistsFormsAreNotFound()
    {
        Backend backend;
        // Signs in over the demo therapist, so the same service now asks with another account.
        // Reading then looks like an unknown form, and deleting fails.
        backend.app.signIn(devdemo::reviewTherapistEmail);
        QVERIFY(!runSync(backend.forms.get(devdemo::intakeFormId)));
        QVERIFY_THROWS_EXCEPTION(core::HttpFailure, runSync(backend.forms.del(devdemo::intakeFormId)));
    }

    void deletingRemovesTheForm()
    {
        Backend backend;
        const auto forms = runSync(backend.forms.list());
        runSync(backend.forms.del(forms[2].id()));
        // The answer of a deletion carries nothing to check, so the test looks at the request's
        // method and then at the shortened list.
        QCOMPARE(backend.last(kFormularios + "/" + forms[2].id().toUtf8()).method, QByteArray("DELETE"));
        QCOMPARE(runSync(backend.forms.list()).size(), 2);
    }
};

QTEST_MAIN(TestFormulariosAdmisionService)
#include "test_formularios_admision_service.moc"
