/*
 * Checks the view model of a form whose steps run from 0 to 3, following typed text through
 * validation, the JSON request body, the create call and the ready page that comes after it. Tests
 * of pure form logic use a model with empty Services or call static functions; the others use
 * NuevoPacienteRig, which gives a loaded model, a server with a request log, and faults to set per
 * path. Coroutines go through runSync when the test only needs their end, and are started and then
 * watched with spinUntil when it has to act while they wait. Order matters throughout: store
 * changes and load faults come before loaded(), and faults for later calls come after it. When a
 * create succeeds, rig.listo is filled, so an empty one means the ready page was not reached.
 */
#include "ui/views/patients/nuevo_paciente/nuevo_paciente_viewmodel.h"

#include "core/http_failure.h"
#include "core/service_locator.h"
#include "services/patients/pacientes_api_service.h"
#include "models/templates/marcos_terapeuticos_resumen_dto.h"
#include "models/templates/plantillas_nota_resumen_dto.h"
#include "support/nuevo_paciente_rig.h"
#include "ui/widgets/common/text_controller.h"
#include "ui/widgets/notes/note_text_controller.h"

#include <QTest>

using testing_support::NuevoPacienteRig;
using testing_support::runSync;
using testing_support::spinUntil;

namespace {

// Works on the exact bytes, so comparisons also pin the order of the keys and the absence of
// optional ones, which a field by field check would miss.
QByteArray dump(const models::NuevoPacienteInput &input)
{
    return QByteArray::fromStdString(input.toJson().dump());
}

// Both names are what step 0 requires, so a model filled this way can move on and create. The
// e-mail may stay empty.
void fillNames(NuevoPacienteViewModel &model, const QString &nombre = QStringLiteral("Lucía"),
               const QString &apellido = QStringLiteral("Fernández"))
{
    model.nombreController()->setText(nombre);
    model.apellidoController()->setText(apellido);
}

// Gives the first match or -1, so a result used as a list index needs a check first. Tests look
// options up by property because their position depends on what the server returned.
int indexOf(const QList<OpcionPlantilla> &options, std::function<bool(const OpcionPlantilla &)> pred)
{
    for (int i = 0; i < options.size(); ++i)
        if (pred(options[i]))
            return i;
    return -1;
}

// The type of the list picks the overload, and the predicate has to accept that same option type.
int indexOf(const QList<OpcionMarco> &options, std::function<bool(const OpcionMarco &)> pred)
{
    for (int i = 0; i < options.size(); ++i)
        if (pred(options[i]))
            return i;
    return -1;
}

// Builds a 400 answer by hand, with the body both raw and parsed, so that _mensajeError can be
// tried on odd bodies without a server.
core::HttpFailure failureWithBody(const QByteArray &body)
{
    core::HttpResponse response;
    response.status = 400;
    response.rawBody = body;
    // mensajeErrorCases also passes an empty body, so parsing has to return normally for that case
    // to reach the view model.
    response.body = core::JsonDocument::parse(body);
    return core::HttpFailure(core::HttpFailureKind::badResponse, QStringLiteral("400"), response);
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name without that ending. The class has no fields, so models and rigs are local
// to one test and the tests do not depend on their order.
class TestNuevoPacienteViewModel : public QObject
{
    Q_OBJECT

private slots:
    // An empty error column means the row is valid; otherwise it holds the exact message expected.
    void validationTable_data()
    {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("apellido");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("error");
        // The messages are taken from the view model, so rewording them does not break the table;
        // which of the two appears is what counts.
        const QString names = NuevoPacienteViewModel::errorNombre();
        const QString email = NuevoPacienteViewModel::errorEmail();
        QTest::newRow("complete, no e-mail") << "Ana" << "Sosa" << "" << "";
        QTest::newRow("no first name") << "" << "Sosa" << "" << names;
        QTest::newRow("blank last name") << "Ana" << "   " << "" << names;
        // Both the first name and the e-mail are wrong here, which fixes the order of the checks:
        // names are judged first and only one message is given.
        QTest::newRow("names win over e-mail") << " " << "Sosa" << "mal" << names;
        QTest::newRow("good e-mail") << "Ana" << "Sosa" << "ana@correo.com" << "";
        // The blanks around the address are dropped before it is judged, whereas a blank inside
        // it, as two rows below, makes it invalid.
        QTest::newRow("trimmed e-mail") << "Ana" << "Sosa" << "  ana@correo.com " << "";
        QTest::newRow("no dot after the at sign") << "Ana" << "Sosa" << "ana@correo" << email;
        QTest::newRow("blank inside") << "Ana" << "Sosa" << "ana sosa@correo.com" << email;
        QTest::newRow("two at signs") << "Ana" << "Sosa" << "ana@@correo.com" << email;
        QTest::newRow("nothing before the at sign") << "Ana" << "Sosa" << "@correo.com" << email;
    }

    // Runs each row through three views of the same rule: errorDatos, datosCompletos and the move
    // made by continuar. They have to agree, or the page could offer a step that then refuses to
    // open.
    void validationTable()
    {
        QFETCH(QString, nombre);
        QFETCH(QString, apellido);
        QFETCH(QString, email);
        QFETCH(QString, error);
        // Empty Services are enough, because validation reads only the text controllers.
        NuevoPacienteViewModel model(NuevoPacienteViewModel::Services{});
        model.nombreController()->setText(nombre);
        model.apellidoController()->setText(apellido);
        model.emailController()->setText(email);
        // No error becomes an empty string, which compares equal to the empty column of a valid
        // row.
        QCOMPARE(model.errorDatos().value_or(QString()), error);
        QCOMPARE(model.datosCompletos(), error.isEmpty());
        // Only step 0 has rules; continuing from it moves only when it passes.
        model.continuar();
        QCOMPARE(model.paso(), error.isEmpty() ? 1 : 0);
        QCOMPARE(model.error().value_or(QString()), error);
        // This also holds for the rows with bad names: the later steps do not repeat the complaint
        // of step 0.
        QVERIFY(!model._validar(1));
        QVERIFY(!model._validar(3));
    }

    // Covers both ends of the step range and the difference between atras, which just moves, and
    // manejarAtras, which also tells whether it used the gesture.
    void stepsMoveAndBackGesture()
    {
        NuevoPacienteViewModel model(NuevoPacienteViewModel::Services{});
        // At step 0 there is nothing to go back to, so the gesture is reported as not handled and
        // is left to the caller.
        QVERIFY(!model.manejarAtras());
        fillNames(model);
        // Six calls against three possible moves: 0, 1, 2, 3, and then it stays at 3.
        for (int i = 0; i < 6; ++i)
            model.continuar();
        QCOMPARE(model.paso(), 3);
        // Clearing a required name at the last step shows that continuar judges the current step
        // only; the names are checked again by crear.
        model.nombreController()->setText(QString());
        model.continuar(); // step 3 has no rule
        QVERIFY(!model.error());
        QVERIFY(model.manejarAtras());
        QCOMPARE(model.paso(), 2);
        // From step 2 the three calls give 1, 0 and 0, so going back never passes the first step.
        model.atras();
        model.atras();
        model.atras();
        QCOMPARE(model.paso(), 0);
    }

    // When leido is false the text is no number, and the valor and formateado of that row are
    // fillers that are not compared.
    void priceTable_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<double>("valor");
        QTest::addColumn<bool>("leido");
        QTest::addColumn<QString>("formateado");
        QTest::newRow("thousands") << "1.500" << 1500.0 << true << "1.500";
        // Dots are dropped and the comma becomes the decimal mark: "1.234,5" reads as 1234.5 and
        // is written back in the same form.
        QTest::newRow("decimal comma") << "1.234,5" << 1234.5 << true << "1.234,5";
        QTest::newRow("a dot is never a decimal") << "12.5" << 125.0 << true << "125";
        QTest::newRow("two commas") << "1,2,3" << 0.0 << false << "";
        // Zero is a price that can be read, yet it is formatted as an empty text. Reading and
        // formatting are therefore not exact opposites.
        QTest::newRow("zero") << "0" << 0.0 << true << "";
        // Blanks inside the number are ignored as well as those around it: " 2 500 " gives 2500,
        // written as "2.500".
        QTest::newRow("blanks") << " 2 500 " << 2500.0 << true << "2.500";
        QTest::newRow("empty") << "" << 0.0 << false << "";
    }

    void priceTable()
    {
        QFETCH(QString, texto);
        QFETCH(double, valor);
        QFETCH(bool, leido);
        QFETCH(QString, formateado);
        const std::optional<double> read = NuevoPacienteViewModel::parsearPrecio(texto);
        QCOMPARE(read.has_value(), leido);
        // QCOMPARE leaves the test on a mismatch, so the dereference below is reached only when a
        // value is present.
        if (leido) {
            QCOMPARE(*read, valor);
            QCOMPARE(NuevoPacienteViewModel::formatearPrecio(*read), formateado);
        }
    }

    // The baseline for the other rig tests: 50 minutes, a price of 2500, reminders 24 hours
    // before, and the habitual template and framework chosen.
    void loadsHabitualValuesAndOptions()
    {
        NuevoPacienteRig rig;
        auto model = rig.loaded();
        QCOMPARE(model->duracionHabitual(), 50);
        // The current duration starts out equal to the habitual one, which is why an untouched
        // form sends no duration.
        QCOMPARE(model->duracion(), 50);
        QCOMPARE(model->precioHabitual(), 2500.0);
        // The field holds the formatted text, not the plain number, so a later comparison with the
        // habitual price has to parse it first.
        QCOMPARE(model->precioController()->text(), QStringLiteral("2.500"));
        QCOMPARE(model->horasRecordatorio(), 24);
        QVERIFY(model->recordatorio());
        QCOMPARE(model->pais(), utils::TherapistCountry::uy);
        QCOMPARE(model->duraciones(), (QList<int>{30, 45, 50, 60, 90}));
        QVERIFY(!model->plantillas().isEmpty());
        QVERIFY(model->plantilla().habitual);
        QVERIFY(model->marco().habitual);
        QCOMPARE(model->resumenNotas(),
                 QStringLiteral("Plantilla ") + model->plantilla().nombre + QStringLiteral(" · marco ") + model->marco().nombre);
        // Both loads ran: settings then professional, templates then frameworks.
        QCOMPARE(rig.server().requestsTo("/api/app/staff/booking-settings").size(), 1);
        QVERIFY(!rig.server().requestsTo("/api/app/professional").isEmpty());
        QCOMPARE(rig.server().requestsTo("/api/app/plantillas-nota").size(), 1);
        QCOMPARE(rig.server().requestsTo("/api/app/marcos-terapeuticos").size(), 1);
    }

    // The country of the professional decides the prefix put before a phone typed without one.
    void argentineProfessionalGetsTheArgentinePrefix()
    {
        NuevoPacienteRig rig;
        // Set before loaded(), because the model learns the country during its load.
        rig.server().store().setProfessionalCountry(QString::fromLatin1(devdemo::professionalId), QStringLiteral("AR"));
        auto model = rig.loaded();
        QCOMPARE(model->pais(), utils::TherapistCountry::ar);
        fillNames(*model);
        model->telefonoController()->setText(QStringLiteral("011 2345 6789"));
        // The prefix is simply put in front: the leading 0 of "011" stays, unlike a leading "00",
        // which toJsonTable shows being read as a plus sign.
        QCOMPARE(model->input().telefono, std::optional<QString>(QStringLiteral("+54 011 2345 6789")));
    }

    // Nothing stands in for what did not arrive: no habitual price, no
    // stand-in lists, no choice; the country stays the one this computer
    // suggests. What did not arrive is the page's failure.
    void failedLoadsStandInForNothing()
    {
        NuevoPacienteRig rig;
        rig.faults().status("/api/app/staff/booking-settings", 500, 5);
        rig.faults().status("/api/app/professional", 500, 5);
        rig.faults().status("/api/app/plantillas-nota", 500, 5);
        rig.faults().status("/api/app/marcos-terapeuticos", 500, 5);
        // The platform says Argentina, the directory is unreachable.
        auto model = rig.loaded({QStringLiteral("es_AR")});
        QVERIFY(model->pageLoadFailed());
        QVERIFY(!model->habitualesRecibidos());
        QVERIFY(!model->opcionesRecibidas());
        // Creating is blocked while the loads have failed, since the habitual values and options
        // it relies on are absent.
        QVERIFY(!model->puedeCrear());
        QCOMPARE(model->precioController()->text(), QString());
        QCOMPARE(model->pais(), utils::TherapistCountry::ar);
        QVERIFY(model->plantillas().isEmpty());
        QVERIFY(model->marcos().isEmpty());
        // With an empty list the getter returns a default option instead of indexing into the
        // list, so callers can read it at any time.
        QCOMPARE(model->plantilla(), OpcionPlantilla());
        QCOMPARE(model->marco(), OpcionMarco());
        // The platform's answer with a Uruguayan device.
        auto uruguayo = std::make_unique<NuevoPacienteViewModel>(rig.services({QStringLiteral("es_UY")}));
        // Asked straight after construction, with no load awaited, so the suggested country is
        // there from the start.
        QCOMPARE(uruguayo->pais(), utils::TherapistCountry::uy);
    }

    // One model is changed step by step, and each expected body builds on what earlier lines left
    // behind. Moving or removing a block changes what the later ones should see.
    void toJsonTable()
    {
        NuevoPacienteRig rig;
        // One own template and one own framework to choose.
        QList<models::SeccionPlantillaNotaDto> secciones{models::SeccionPlantillaNotaDto({QStringLiteral("Clima"), {}}),
                                                        models::SeccionPlantillaNotaDto({QStringLiteral("Tareas"), {}})};
        // Created before loaded(), so that the single load of the options already contains them.
        const models::PlantillaNotaDto propia = runSync(core::locator().get<PlantillasNotaApiService>().create(
            QStringLiteral("Mi plantilla"), std::nullopt, false, secciones));
        const models::MarcoTerapeuticoDto propio = runSync(core::locator().get<MarcosTerapeuticosApiService>().create(
            QStringLiteral("Mi marco"), QStringLiteral("Escribe   con\tcalma."), false));
        auto model = rig.loaded();
        // The surrounding blanks are typed on purpose: the bodies below carry both names trimmed.
        fillNames(*model, QStringLiteral(" Ana "), QStringLiteral(" Sosa "));

        // Everything habitual: only what is always sent.
        QCOMPARE(dump(model->input()),
                 QByteArray(R"({"nombre":"Ana","apellido":"Sosa","sesionesPrevias":0,"whatsAppRecordatoriosOptOut":false,"modalidadHabitual":0})"));

        // Phone with and without a plus sign, e-mail as typed, month, sessions.
        model->telefonoController()->setText(QStringLiteral(" 99 123 456 "));
        model->emailController()->setText(QStringLiteral(" Ana.Sosa@Correo.com "));
        // Only the month matters: 17 April is sent as 2023-04-01.
        model->setEnTerapiaDesde(QDate(2023, 4, 17));
        // The count goes 1, 2, 1, 0, 0, 1. Had the last subtraction reached -1, the body below
        // would show 0 instead of 1.
        model->sumarSesion();
        model->sumarSesion();
        model->restarSesion();
        model->restarSesion();
        model->restarSesion(); // nothing below 0
        model->sumarSesion();
        QCOMPARE(model->enTerapiaDesdeLabel(), QStringLiteral("Abr 2023"));
        QCOMPARE(dump(model->input()),
                 QByteArray(R"({"nombre":"Ana","apellido":"Sosa","telefono":"+598 99 123 456","email":"Ana.Sosa@Correo.com","enTerapiaDesde":"2023-04-01","sesionesPrevias":1,"whatsAppRecordatoriosOptOut":false,"modalidadHabitual":0})"));
        // A number that starts with a plus sign keeps its own country code, even though this
        // professional is in Uruguay.
        model->telefonoController()->setText(QStringLiteral("+54 9 11 5555 0000"));
        QCOMPARE(model->input().telefono, std::optional<QString>(QStringLiteral("+54 9 11 5555 0000")));
        // The country code typed without its "+" is kept once.
        model->telefonoController()->setText(QStringLiteral("598 99 123 456"));
        QCOMPARE(model->input().telefono, std::optional<QString>(QStringLiteral("+598 99 123 456")));
        // The leading "00" is taken as the international form of the plus sign, so "00598" and
        // "598" lead to the same number.
        model->telefonoController()->setText(QStringLiteral("00598 99 123 456"));
        QCOMPARE(model->input().telefono, std::optional<QString>(QStringLiteral("+598 99 123 456")));
        model->telefonoController()->setText(QString());
        model->emailController()->setText(QString());
        // An empty date does not clear the month: the next expected body still carries 2023-04-01.
        model->setEnTerapiaDesde({});
        // Takes the count from 1 back to 0, which is still sent, because sesionesPrevias is in the
        // body whatever its value.
        model->restarSesion();

        // Duration and price: the habitual ones (in any spelling) are left out.
        model->precioController()->setText(QStringLiteral("2500"));
        model->setDuracion(45);
        model->setRecordatorio(false);
        model->setModalidad(1);
        // The reminder flag is sent inverted: setRecordatorio(false) becomes an opt-out of true.
        // There is no precioSesion, since "2500" reads as the same value as the habitual "2.500".
        QByteArray expected = R"({"nombre":"Ana","apellido":"Sosa","enTerapiaDesde":"2023-04-01","sesionesPrevias":0,"duracionSesionMinutos":45,"whatsAppRecordatoriosOptOut":true,"modalidadHabitual":1})";
        QCOMPARE(dump(model->input()), expected);
        model->precioController()->setText(QStringLiteral("3.000,5"));
        QCOMPARE(model->input().precioSesion, std::optional<double>(3000.5));
        // A text that is no number is left out of the body just like the habitual price, so from
        // the input alone the two cannot be told apart.
        model->precioController()->setText(QStringLiteral("1,2,3"));
        QVERIFY(!model->input().precioSesion);
        // Going back to the habitual 50 removes the field again: what counts is the difference
        // from the habitual value, not whether the user touched it.
        model->setDuracion(50);
        QVERIFY(!model->input().duracionSesionMinutos);

        // A standard non-habitual template sends its index; an own one its id only.
        const int estandar = indexOf(model->plantillas(), [](const OpcionPlantilla &o) { return o.estiloNota && !o.habitual; });
        // Checked before the index is used below, because indexOf gives -1 when nothing matches.
        QVERIFY(estandar >= 0);
        model->elegirPlantilla(estandar);
        QCOMPARE(model->input().estiloNota, model->plantillas()[estandar].estiloNota);
        QVERIFY(!model->input().plantillaNotaId);
        const int own = indexOf(model->plantillas(), [&](const OpcionPlantilla &o) { return o.id == propia.id(); });
        QVERIFY(own >= 0);
        // The summary of an own template is made of its section names, in order, joined with a
        // middle dot.
        QCOMPARE(model->plantillas()[own].resumen, QStringLiteral("Clima · Tareas"));
        model->elegirPlantilla(own);
        // The closing quote is part of the search, so the whole id has to match and not just its
        // beginning.
        QVERIFY(dump(model->input()).contains(QByteArray(R"("plantillaNotaId":")") + propia.id().toUtf8() + "\""));
        // A standard template was chosen just before; picking an own one has to drop its index, or
        // the body would name two templates.
        QVERIFY(!dump(model->input()).contains("estiloNota"));
        const int marcoPropio = indexOf(model->marcos(), [&](const OpcionMarco &o) { return o.id == propio.id(); });
        QVERIFY(marcoPropio >= 0);
        // Each run of blanks, tabs included, shrinks to one blank: "Escribe   con\tcalma." becomes
        // "Escribe con calma."
        QCOMPARE(model->marcos()[marcoPropio].resumen, QStringLiteral("Escribe con calma."));
        model->elegirMarco(marcoPropio);
        QVERIFY(dump(model->input()).contains(QByteArray(R"("marcoTerapeuticoId":")") + propio.id().toUtf8() + "\""));
        QVERIFY(!dump(model->input()).contains("enfoqueTerapeutico"));
        // Frameworks follow the same rule as templates: an own one sends its id, a standard one
        // its index.
        const int marcoEstandar = indexOf(model->marcos(), [](const OpcionMarco &o) { return o.enfoqueTerapeutico && !o.habitual; });
        model->elegirMarco(marcoEstandar);
        QCOMPARE(model->input().enfoqueTerapeutico, model->marcos()[marcoEstandar].enfoqueTerapeutico);

        // The general note: trimmed, or left out when blank.
        model->editing().insertarEnNota(QStringLiteral("   "));
        QVERIFY(!dump(model->input()).contains("notaGeneral"));
        model->editing().prepararNota(QStringLiteral("Motivo de consulta: ansiedad"));
        // Matching up to the closing brace shows that the note is the last key and that nothing
        // trails its text.
        QVERIFY(dump(model->input()).endsWith(R"("notaGeneral":"Motivo de consulta: ansiedad"})"));
    }

    // Pins the order of the work on a long text: blanks are collapsed first, then it is cut at 90
    // characters, then a trailing blank is removed and the ellipsis added.
    void ownFrameworkSummaryIsCutAt90()
    {
        models::MarcoTerapeuticoDto::Fields own;
        own.id = QStringLiteral("m-1");
        own.nombre = QStringLiteral("Largo");
        // The four blanks tell collapsing before the cut from collapsing after it. Cutting first
        // would keep 85 a's, the 4 blanks and a single b, and so leave one b instead of four.
        own.instrucciones = QString(85, QLatin1Char('a')) + QStringLiteral("    ") + QString(111, QLatin1Char('b'));
        models::MarcosTerapeuticosResumenDto::Fields fields;
        fields.propios = {models::MarcoTerapeuticoDto(own)};
        const QList<OpcionMarco> options = NuevoPacienteViewModel::opcionesMarco(models::MarcosTerapeuticosResumenDto(fields));
        QCOMPARE(options.size(), 1);
        // 85 a's, one blank, 4 b's make 90; nothing trailing to remove.
        QCOMPARE(options[0].resumen, QString(85, QLatin1Char('a')) + QStringLiteral(" bbbb…"));
        // 89 a's and one blank fill the 90 places exactly, so the blank is the last character kept
        // and has to go before the ellipsis.
        own.instrucciones = QString(89, QLatin1Char('a')) + QStringLiteral(" ") + QString(50, QLatin1Char('b'));
        fields.propios = {models::MarcoTerapeuticoDto(own)};
        // The 90th character is the blank: cut before it.
        QCOMPARE(NuevoPacienteViewModel::opcionesMarco(models::MarcosTerapeuticosResumenDto(fields))[0].resumen,
                 QString(89, QLatin1Char('a')) + QStringLiteral("…"));
        // Nothing at all: the fallback list.
        QCOMPARE(NuevoPacienteViewModel::opcionesMarco(models::MarcosTerapeuticosResumenDto()),
                 NuevoPacienteViewModel::marcosFallback());
        // Both lists have a fallback for an answer that came but was empty. A load that failed is
        // different: there the lists stay empty.
        QCOMPARE(NuevoPacienteViewModel::opcionesPlantilla(models::PlantillasNotaResumenDto()),
                 NuevoPacienteViewModel::plantillasFallback());
        // The first habitual option wins when several are marked, hence 1 and not 2.
        QCOMPARE(NuevoPacienteViewModel::_indiceHabitual({false, true, true}), 1);
        QCOMPARE(NuevoPacienteViewModel::_indiceHabitual({false, false}), 0);
        // An empty list gives 0 too, so the result does not prove that there is an element at that
        // index.
        QCOMPARE(NuevoPacienteViewModel::_indiceHabitual({}), 0);
    }

    // A habitual duration outside the standard choices has to be offered as well, or the current
    // value could not be shown as chosen.
    void habitualDurationJoinsTheList()
    {
        NuevoPacienteRig rig;
        auto settings = rig.server().store().bookingSettings(QString::fromLatin1(devdemo::professionalId));
        // The settings are read, changed in one field and written back whole, so the other
        // habitual values stay as they were.
        settings["sessionDurationMinutes"] = 40;
        rig.server().store().setBookingSettings(QString::fromLatin1(devdemo::professionalId), settings);
        auto model = rig.loaded();
        // 40 goes into its sorted place, between 30 and 45, and not at the end. 50 remains
        // although it is no longer habitual, so it is one of the standard choices.
        QCOMPARE(model->duraciones(), (QList<int>{30, 40, 45, 50, 60, 90}));
        QCOMPARE(model->duracion(), 40);
    }

    // Only a non-blank text at error.message of the answer reaches the user. Other shapes, a
    // failure without an answer and exceptions of another type end in the generic message.
    void mensajeErrorCases()
    {
        const QString generic = NuevoPacienteViewModel::errorGenerico();
        QCOMPARE(NuevoPacienteViewModel::_mensajeError(std::make_exception_ptr(
                     failureWithBody(R"({"error":{"message":"Ya existe un paciente con ese email."}})"))),
                 QStringLiteral("Ya existe un paciente con ese email."));
        QCOMPARE(NuevoPacienteViewModel::_mensajeError(
                     std::make_exception_ptr(failureWithBody(R"({"error":{"message":"   "}})"))),
                 generic);
        // Here error is a text and not an object, so looking for a message inside it must not
        // fail.
        QCOMPARE(NuevoPacienteViewModel::_mensajeError(std::make_exception_ptr(failureWithBody(R"({"error":"texto"})"))),
                 generic);
        QCOMPARE(NuevoPacienteViewModel::_mensajeError(std::make_exception_ptr(failureWithBody(R"({"message":"x"})"))),
                 generic);
        QCOMPARE(NuevoPacienteViewModel::_mensajeError(std::make_exception_ptr(failureWithBody(""))), generic);
        QCOMPARE(NuevoPacienteViewModel::_mensajeError(
                     std::make_exception_ptr(core::HttpFailure(core::HttpFailureKind::connectionError))),
                 generic);
        QCOMPARE(NuevoPacienteViewModel::_mensajeError(std::make_exception_ptr(std::runtime_error("x"))), generic);
    }

    // Follows a create to its end: the request body, the route, and the summaries the ready page
    // takes over from the form.
    void createsAndHandsTheSummariesToTheReadyPage()
    {
        NuevoPacienteRig rig;
        auto model = rig.loaded();
        fillNames(*model, QStringLiteral("Sofía"), QStringLiteral("Méndez"));
        model->editing().prepararNota(QStringLiteral("Motivo de consulta: duelo reciente."));
        runSync(model->crear(true));
        // The ready page is awaited separately, because the end of crear does not by itself mean
        // that the page has been built.
        QVERIFY(spinUntil([&] { return rig.listo.has_value(); }));
        QCOMPARE(rig.app.navigation->currentRoute(), QStringLiteral("/nuevo-paciente-listo-view"));
        QCOMPARE(rig.listo->sesionesResumen(), QStringLiteral("50 min · $ 2.500 · presencial"));
        QCOMPARE(rig.listo->recordatoriosResumen(), QStringLiteral("WhatsApp 24 h antes"));
        // The ready page has to repeat the very text the form showed, so the two are compared with
        // each other and not with a fixed string.
        QCOMPARE(rig.listo->notasResumen(), model->resumenNotas());
        QVERIFY(rig.listo->notaGeneralResumen().contains(QStringLiteral("1 apartado")));
        QCOMPARE(rig.listo->paciente().nombreCompleto(), QStringLiteral("Sofía Méndez"));
        QCOMPARE(rig.listo->paciente().notaGeneral(), std::optional<QString>(QStringLiteral("Motivo de consulta: duelo reciente.")));
        QVERIFY(rig.lastBody("POST", "/api/app/pacientes").contains("\"notaGeneral\""));
    }

    // crear(false) creates the patient without the note even though one is written, and the
    // summary then says it is left for later.
    void completarDespuesLeavesTheNoteOut()
    {
        NuevoPacienteRig rig;
        auto model = rig.loaded();
        fillNames(*model);
        // Unlike a changed price, this text can be neither sent nor summarised, so it tests what
        // takes its place in both.
        model->precioController()->setText(QStringLiteral("abc"));
        model->setRecordatorio(false);
        model->setModalidad(1);
        model->editing().prepararNota(QStringLiteral("Algo escrito"));
        runSync(model->crear(false));
        QVERIFY(spinUntil([&] { return rig.listo.has_value(); }));
        QVERIFY(!rig.lastBody("POST", "/api/app/pacientes").contains("notaGeneral"));
        QVERIFY(!rig.lastBody("POST", "/api/app/pacientes").contains("precioSesion"));
        // An unreadable price is summarised with the habitual one.
        QCOMPARE(rig.listo->sesionesResumen(), QStringLiteral("50 min · $ 2.500 · online"));
        QCOMPARE(rig.listo->recordatoriosResumen(), QStringLiteral("Sin recordatorios por WhatsApp"));
        QCOMPARE(rig.listo->notaGeneralResumen(), QStringLiteral("Para completar después"));
    }

    // Covers two refusals: one by the server, which leaves the user at the last step with the form
    // intact, and one by the form itself, which returns to the step that needs correcting.
    void refusedCreateShowsTheServersMessageAndKeepsEverything()
    {
        NuevoPacienteRig rig;
        auto model = rig.loaded();
        fillNames(*model);
        model->emailController()->setText(QStringLiteral("lucia@correo.com"));
        // Moves to step 3 first, so that staying there after the refusal can be told apart from a
        // reset to step 0.
        model->continuar();
        model->continuar();
        model->continuar();
        rig.faults().answerNext("/api/app/pacientes",
                                DevReply::error(409, QStringLiteral("Ya existe un paciente con ese email.")));
        runSync(model->crear(true));
        QCOMPARE(model->error(), std::optional<QString>(QStringLiteral("Ya existe un paciente con ese email.")));
        QCOMPARE(model->paso(), 3);
        QVERIFY(!model->creando());
        QCOMPARE(model->emailController()->text(), QStringLiteral("lucia@correo.com"));
        QVERIFY(!rig.listo);
        // Missing data go back to step 0 and send nothing.
        const int posts = int(rig.server().requestsTo("/api/app/pacientes").size());
        model->apellidoController()->setText(QStringLiteral(" "));
        runSync(model->crear(true));
        QCOMPARE(model->paso(), 0);
        QCOMPARE(model->error(), std::optional<QString>(NuevoPacienteViewModel::errorNombre()));
        QCOMPARE(int(rig.server().requestsTo("/api/app/pacientes").size()), posts);
    }

    // After a management page is left the options are loaded again, and the choice has to survive
    // by id, not by position.
    void gestionarKeepsTheChosenOptionOrFallsBackToTheHabitual()
    {
        NuevoPacienteRig rig;
        QList<models::SeccionPlantillaNotaDto> secciones{models::SeccionPlantillaNotaDto({QStringLiteral("Uno"), {}})};
        PlantillasNotaApiService &plantillas = core::locator().get<PlantillasNotaApiService>();
        const models::PlantillaNotaDto propia =
            runSync(plantillas.create(QStringLiteral("Propia"), std::nullopt, false, secciones));
        auto model = rig.loaded();
        const int own = indexOf(model->plantillas(), [&](const OpcionPlantilla &o) { return o.id == propia.id(); });
        model->elegirPlantilla(own);

        // Another template appears before it: the choice follows its id.
        core::spawn(model->gestionarPlantillas(), "test.gestionar");
        // The task was spawned because it stays suspended while the other page is open; running it
        // to its end here would never let the test go back.
        QVERIFY(spinUntil([&] { return rig.app.navigation->currentRoute() == QStringLiteral("/plantillas-nota-view"); }));
        runSync(plantillas.create(QStringLiteral("Antes"), std::nullopt, false, secciones));
        // Counted after the create, which uses the same path. Counted earlier, the wait below
        // could end before the reload was sent.
        const int requests = int(rig.server().requestsTo("/api/app/plantillas-nota").size());
        rig.app.navigation->back();
        QVERIFY(spinUntil([&] { return int(rig.server().requestsTo("/api/app/plantillas-nota").size()) > requests; }));
        // The id was already this one before the reload, so this check means something only after
        // the wait for the new request above.
        QVERIFY(spinUntil([&] { return model->plantilla().id == propia.id(); }));

        // The chosen one is deleted meanwhile: the habitual option is chosen.
        core::spawn(model->gestionarPlantillas(), "test.gestionar");
        QVERIFY(spinUntil([&] { return rig.app.navigation->currentRoute() == QStringLiteral("/plantillas-nota-view"); }));
        runSync(plantillas.del(propia.id()));
        rig.app.navigation->back();
        // Waits for the deleted template to leave the list, which shows that the reload has been
        // applied, before looking at the new choice.
        QVERIFY(spinUntil([&] { return indexOf(model->plantillas(), [&](const OpcionPlantilla &o) { return o.id == propia.id(); }) < 0; }));
        QVERIFY(model->plantilla().habitual);

        // A failed reload keeps the options and the choice.
        const int estandar = indexOf(model->marcos(), [](const OpcionMarco &o) { return !o.habitual; });
        model->elegirMarco(estandar);
        // A copy taken before the reload, to compare the whole list and not just its size.
        const QList<OpcionMarco> before = model->marcos();
        core::spawn(model->gestionarMarcos(), "test.gestionarMarcos");
        QVERIFY(spinUntil([&] { return rig.app.navigation->currentRoute() == QStringLiteral("/marcos-terapeuticos-view"); }));
        // Set while the other page is open, just before going back, so that it falls on the
        // reload; the first load has already succeeded.
        rig.faults().status("/api/app/marcos-terapeuticos", 500);
        rig.app.navigation->back();
        // The two requests are the initial load and the reload that fails.
        QVERIFY(spinUntil([&] { return rig.server().requestsTo("/api/app/marcos-terapeuticos").size() == 2; }));
        // The expected outcome is that nothing changes, so there is no condition to wait for; the
        // rig has to finish pending work before the comparison.
        rig.settle();
        QCOMPARE(model->marcos(), before);
        QCOMPARE(model->indiceMarco(), estandar);
    }

    void derivedTexts()
    {
        NuevoPacienteViewModel model(NuevoPacienteViewModel::Services{});
        QCOMPARE(model.nombreCorto(), QStringLiteral("el paciente"));
        QCOMPARE(model.nombreCompleto(), QStringLiteral("Nuevo paciente"));
        QCOMPARE(model.iniciales(), QStringLiteral("?"));
        QCOMPARE(model.enTerapiaDesdeLabel(), QStringLiteral("Elegir mes"));
        // Without a first name the title joins "de" and "el".
        QCOMPARE(model.tituloPaso(3), QStringLiteral("Lo que ya sabes del paciente"));
        model.apellidoController()->setText(QStringLiteral(" sosa"));
        // Initials are upper-cased while the full name below keeps the case as typed, and a
        // missing first name simply leaves one letter.
        QCOMPARE(model.iniciales(), QStringLiteral("S"));
        QCOMPARE(model.nombreCompleto(), QStringLiteral("sosa"));
        model.nombreController()->setText(QStringLiteral("ana "));
        QCOMPARE(model.iniciales(), QStringLiteral("AS"));
        // A name that starts with an emoji or a symbol gives its first letter.
        model.nombreController()->setText(QStringLiteral("\U0001F600 ana"));
        QCOMPARE(model.iniciales(), QStringLiteral("AS"));
        // A first name with no letter at all adds nothing, so only the initial of the last name
        // remains.
        model.nombreController()->setText(QStringLiteral("\U0001F338"));
        QCOMPARE(model.iniciales(), QStringLiteral("S"));
        // Digits and symbols do not count as initials. With no letter in either name the question
        // mark comes back.
        model.apellidoController()->setText(QStringLiteral("★ 42"));
        QCOMPARE(model.iniciales(), QStringLiteral("?"));
        model.apellidoController()->setText(QStringLiteral(" sosa"));
        model.nombreController()->setText(QStringLiteral("ana "));
        QCOMPARE(model.tituloPaso(3), QStringLiteral("Lo que ya sabes de ana"));
        QVERIFY(model.bajadaPaso(1).contains(QStringLiteral("con ana es distinto.")));
        model.setEnTerapiaDesde(QDate(2024, 3, 9));
        // The day is dropped when the date is set, not only when it is sent, so readers of the
        // getter also see the first of the month.
        QCOMPARE(model.enTerapiaDesde(), std::optional<QDate>(QDate(2024, 3, 1)));
        QCOMPARE(model.enTerapiaDesdeLabel(), QStringLiteral("Mar 2024"));
        // Without habitual price the summary has no price piece.
        QCOMPARE(model.resumenes(true).sesiones, QStringLiteral("60 min · presencial"));
        // The argument is true, yet the note is empty, so the summary reads the same as when the
        // note was put off.
        QCOMPARE(model.resumenes(true).notaGeneral, QStringLiteral("Para completar después"));
    }

    // A failed fetch hands nothing on (the therapist is told, with a way
    // to ask again); once they came, the forms are kept.
    void intakeFormsAreFetchedOnceAndKept()
    {
        NuevoPacienteRig rig;
        auto model = rig.loaded();
        QList<int> seen;
        // Notes how many forms each call handed over. The lambda is a coroutine that uses seen by
        // reference, so both record and seen have to outlive the tasks; runSync finishes each one
        // before the test goes on.
        NuevoPacienteViewModel::AlElegir record = [&seen](QList<models::FormularioAdmision> forms) -> core::Task<> {
            seen.append(int(forms.size()));
            co_return;
        };
        // The fault covers the next request only: the first call fails and the second one gets its
        // answer.
        rig.faults().status("/api/app/formulario-admision", 500);
        runSync(model->compartirLinkAdmision(record));
        QVERIFY(seen.isEmpty());
        runSync(model->compartirLinkAdmision(record));
        runSync(model->compartirLinkAdmision(record));
        // Three calls but two entries: after the failed fetch the callback is not run at all, not
        // even with an empty list.
        QCOMPARE(seen.size(), 2);
        QVERIFY(seen[0] >= 3);
        QCOMPARE(seen[1], seen[0]);
        // Two requests for three calls: the failed one and the successful one. The third call is
        // served from the kept forms.
        QCOMPARE(rig.server().requestsTo("/api/app/formulario-admision").size(), 2);
    }

    // A create whose answer never came may have been done: the page says it
    // is not known, looks for the patient on the server, shows what it finds,
    // and pressing "Crear paciente" again never makes a second one. One
    // refused at once keeps its plain failure and is made once on retry.
    void aCreateWithNoAnswerIsLookedForAndMadeOnce_data()
    {
        // The fault column is a keyword that the test turns into a server fault; toldUnknown says
        // whether the page has to admit that it does not know the outcome.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("toldUnknown");
        QTest::addColumn<QString>("cause");
        const QString slow = QStringLiteral("el servidor no respondió a tiempo");
        // Not told as unknown, because the lookup after the time-out finds the patient and the
        // page can go on as after a normal create.
        QTest::newRow("done, answered after the time-out") << "delay" << false << slow;
        QTest::newRow("done, answered after the time-out, the list unreadable at first") << "delay, list 500" << true << slow;
        QTest::newRow("received, never done nor answered") << "hold" << true << slow;
        QTest::newRow("received, the connection closed before the answer")
            << "drop" << true << QStringLiteral("se cortó la conexión antes de que el servidor respondiera");
        QTest::newRow("refused at once") << "500" << false << QString();
    }
    void aCreateWithNoAnswerIsLookedForAndMadeOnce()
    {
        QFETCH(QString, fault);
        QFETCH(bool, toldUnknown);
        QFETCH(QString, cause);
        const QString slow = QStringLiteral("el servidor no respondió a tiempo");
        NuevoPacienteRig rig;
        auto model = rig.loaded();
        fillNames(*model, QStringLiteral("Ana"), QStringLiteral("Suárez"));
        model->emailController()->setText(QStringLiteral("ana@correo.com"));
        const QByteArray path = "/api/app/pacientes";
        // Counts by method, because the lookups go to the same path and would otherwise pass for
        // creates.
        const auto posts = [&] {
            int count = 0;
            for (const auto &request : rig.server().requestsTo(path))
                count += request.method == "POST" ? 1 : 0;
            return count;
        };
        // Asks the server itself, not the model, how many such patients exist. It sends a request
        // to the faulted path, so it is called only after the first create has ended.
        const auto onServer = [&] {
            PacientesApiService &pacientes = core::locator().get<PacientesApiService>();
            return int(runSync(pacientes.list(QStringLiteral("Ana Suárez"))).items().size());
        };
        if (fault.startsWith(QLatin1String("delay")))
            rig.faults().delay(path, 3'600'000); // done at once, answered long after the time-out
        else if (fault == QLatin1String("drop"))
            rig.faults().drop(path);
        else if (fault == QLatin1String("hold"))
            rig.faults().hold(path);
        else
            rig.faults().status(path, 500);

        // Started without waiting, because the test has to set a second fault and move the clock
        // while the create is under way.
        auto first = testing_support::start(model->crear(true));
        // The first fault has to be used up by the POST. Only then is the second one set for this
        // row, so that it hits the lookup and not the create.
        QVERIFY(spinUntil([&] { return posts() == 1; }));
        if (fault == QLatin1String("delay, list 500"))
            rig.faults().status(path, 500); // the look that follows
        // The client waits for the answer until it gives up.
        // A 500 or a cut connection answers at once: the client learns it
        // before any virtual time passes, or its time-out would come first.
        if (!fault.startsWith(QLatin1String("delay")) && fault != QLatin1String("hold"))
            QVERIFY(spinUntil([&] { return first->done; }));
        // Time moves in small steps, at most 70 of 1000, and stops as soon as the create ends, so
        // it goes no further than the time-out requires.
        for (int i = 0; i < 70 && !first->done; ++i)
            rig.app.backend.time.advance(1000);
        QVERIFY(spinUntil([&] { return first->done; }));
        // crear ends normally even when the request failed; the outcome is read from the model and
        // not from an exception.
        QVERIFY(!first->error);
        // Only the delay rows really store the patient on the first try; held, dropped and refused
        // requests leave none.
        const int madeFirst = fault.startsWith(QLatin1String("delay")) ? 1 : 0;
        QCOMPARE(onServer(), madeFirst);

        if (toldUnknown) {
            QVERIFY(!rig.listo);
            // A closed connection may leave the wire waiting for its time-out.
            const QString told = model->error().value_or(QString());
            QVERIFY2(told == NuevoPacienteViewModel::errorSinRespuesta(cause)
                         || told == NuevoPacienteViewModel::errorSinRespuesta(slow),
                     qPrintable(told));
            // The uncertain state is kept beside the message, and creating stays possible, since
            // pressing again is how the user resolves it.
            QVERIFY(model->creacionIncierta());
            QVERIFY(model->puedeCrear());
        } else if (madeFirst) {
            // Found on the server: shown as made.
            QVERIFY(spinUntil([&] { return rig.listo.has_value(); }));
            QCOMPARE(rig.listo->paciente().nombreCompleto(), QStringLiteral("Ana Suárez"));
            QCOMPARE(onServer(), 1);
            QCOMPARE(posts(), 1);
            return;
        } else {
            // Refused: the plain failure, in the server's own words.
            QVERIFY(model->error().has_value());
            // The words "No sabemos" belong to the unknown outcome; a clear refusal must not
            // borrow them.
            QVERIFY(!model->error()->contains(QStringLiteral("No sabemos")));
            QVERIFY(!model->creacionIncierta());
        }

        // Pressed again, as the page suggests: one patient on the server.
        runSync(model->crear(true));
        QVERIFY(spinUntil([&] { return rig.listo.has_value(); }));
        QCOMPARE(rig.listo->paciente().nombreCompleto(), QStringLiteral("Ana Suárez"));
        QCOMPARE(onServer(), 1);
        // When the patient was stored but the first lookup failed, the second press finds it and
        // sends no new POST, so one remains. In the other rows that get here nothing was stored,
        // so the second press has to send its own, which makes two.
        QCOMPARE(posts(), fault == QLatin1String("delay, list 500") ? 1 : 2);
    }
};

// Supplies main() and runs the slots. The .moc include after it is needed because a Q_OBJECT class
// is declared in this source file and not in a header.
QTEST_MAIN(TestNuevoPacienteViewModel)
#include "test_nuevo_paciente_viewmodel.moc"
