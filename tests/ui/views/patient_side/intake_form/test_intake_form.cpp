/*
 * Checks the intake form's view model without drawing anything: which answers let the patient go
 * on, what each edit does to the errors, and what survives leaving the page. A test puts a form in
 * rig.flow, and load() takes the questions and any earlier entries from there. Edits stay with the
 * view model until goBack() or next() carries them to the flow, where a later view model finds
 * them. Answers are matched to questions by a key, which is the question's id or, without one, its
 * text.
 */
#include "ui/views/patient_side/intake_form/intake_form_view_model.h"

#include "routing/routes.h"
#include "support/intake_rig.h"

#include <QTest>

using testing_support::IntakeRig;
using testing_support::spinUntil;

namespace {

// A null id leaves the field unset, which makes the question go by its text.
models::PreguntaAdmision question(const char *id, const char *text, bool required)
{
    models::PreguntaAdmision::Fields fields;
    if (id)
        fields.id = QString::fromUtf8(id);
    fields.pregunta = QString::fromUtf8(text);
    fields.obligatoria = required;
    return models::PreguntaAdmision(fields);
}

// An answer can hold free text, chosen values or both. No text at all is nullopt, which is not the
// same as an empty string.
models::RespuestaPreguntaDto answer(const QString &key, std::optional<QString> text, QStringList values = {})
{
    return models::RespuestaPreguntaDto({key, std::move(text), std::move(values)});
}

// A form of three questions: two obligatory (one keyed by its text), one not.
models::FormularioAdmision form()
{
    models::FormularioAdmision::Fields fields;
    fields.id = QStringLiteral("F1");
    fields.nombre = QStringLiteral("Admisión adultos");
    // The middle question has no id on purpose, so every case that uses this form also covers the
    // key made from the text.
    fields.preguntas = {question("q1", "Motivo de consulta", true), question(nullptr, "¿Qué esperás?", true),
                        question("q3", "Medicación", false)};
    return models::FormularioAdmision(fields);
}

} // namespace

class TestIntakeForm : public QObject
{
    Q_OBJECT

private slots:
    void validation_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("motivo");        // "" none, else the text
        QTest::addColumn<QStringList>("expectations"); // values of the question keyed by text
        QTest::addColumn<bool>("passes");
        QTest::addColumn<QString>("formError");
        QTest::addColumn<QStringList>("failing");
        // The name is checked first and ends the validation: both obligatory questions are open,
        // yet none is marked.
        QTest::newRow("blank name, questions unchecked") << "   " << "" << QStringList() << false
                                                         << "Indicá tu nombre." << QStringList();
        QTest::newRow("all given") << " Ana " << "Ansiedad" << QStringList{"Herramientas"} << true << "" << QStringList();
        // Text made of spaces counts as missing, so q1 is marked even though an answer was set.
        QTest::newRow("spaces are no answer") << "Ana" << "   " << QStringList{"Herramientas"} << false
                                              << "Completá las preguntas obligatorias." << QStringList{"q1"};
        // For the question keyed by text, chosen values are enough without any free text.
        QTest::newRow("a value without text counts") << "Ana" << "Ansiedad" << QStringList{"x"} << true << ""
                                                     << QStringList();
        QTest::newRow("both missing") << "Ana" << "" << QStringList() << false
                                      << "Completá las preguntas obligatorias."
                                      << QStringList{"q1", "¿Qué esperás?"};
    }

    void validation()
    {
        QFETCH(QString, name);
        QFETCH(QString, motivo);
        QFETCH(QStringList, expectations);
        QFETCH(bool, passes);
        QFETCH(QString, formError);
        QFETCH(QStringList, failing);
        IntakeRig rig;
        rig.flow->form = form();
        IntakeFormViewModel vm;
        vm.load();
        vm.setPatientName(name);
        // An empty cell sets no answer whatever, while the cell with three spaces does set one;
        // the two must fail alike.
        if (!motivo.isEmpty())
            vm.setAnswer(answer(QStringLiteral("q1"), motivo));
        if (!expectations.isEmpty())
            vm.setAnswer(answer(QStringLiteral("¿Qué esperás?"), std::nullopt, expectations));
        QCOMPARE(vm.validate(), passes);
        // No error compares as an empty string, which is what the passing rows expect.
        QCOMPARE(vm.formError().value_or(QString()), formError);
        QStringList failed;
        for (const auto &q : vm.preguntas())
            if (vm.questionError(q)) {
                // Gathered in the form's order, so the expected list has to name the keys in that
                // order too.
                failed << IntakeFormViewModel::keyOf(q);
                QCOMPARE(*vm.questionError(q), QStringLiteral("Esta pregunta es obligatoria."));
            }
        QCOMPARE(failed, failing);
    }

    // Both obligatory questions fail first, then one is answered. Its own mark goes and the other
    // stays.
    void answeringRemovesItsErrorAndTheFormError()
    {
        IntakeRig rig;
        rig.flow->form = form();
        IntakeFormViewModel vm;
        vm.load();
        vm.setPatientName(QStringLiteral("Ana"));
        QVERIFY(!vm.validate());
        const auto questions = vm.preguntas();
        vm.setAnswer(answer(QStringLiteral("q1"), QStringLiteral("Ansiedad")));
        QVERIFY(!vm.questionError(questions[0]));
        QVERIFY(vm.questionError(questions[1]));
        // The message for the whole form goes at the first answer, although a question is still
        // open; it comes back with the next validation.
        QVERIFY(!vm.formError());
        QCOMPARE(vm.answeredCount(), 1);
        // The optional question counts in the total: one answer out of three, not out of the two
        // obligatory ones.
        QCOMPARE(vm.answeredFraction(), 1.0 / 3.0);
    }

    // Follows one patient through leaving and returning. The inner block ends the first view
    // model's life, so whatever the second one knows must have come through the flow.
    void whatIsTypedIsKeptAcrossBackAndReturn()
    {
        IntakeRig rig;
        rig.flow->form = form();
        rig.flow->modality = QStringLiteral("Me da igual");
        {
            IntakeFormViewModel vm;
            vm.load();
            // The flow's earlier choice is preselected.
            QCOMPARE(vm.modality(), QStringLiteral("Me da igual"));
            vm.setPatientName(QStringLiteral("  Ana  "));
            vm.setPatientSurname(QStringLiteral(" Gómez "));
            // A phone of spaces must reach the flow as no phone at all, not as an empty text.
            vm.setPatientPhone(QStringLiteral("   "));
            vm.setPatientEmail(QStringLiteral(" ana@example.com "));
            vm.setModality(QStringLiteral("Online"));
            // q3 is answered before q1, against the form's order, to show below that the flow
            // keeps the order of answering.
            vm.setAnswer(answer(QStringLiteral("q3"), QStringLiteral("Ninguna")));
            vm.setAnswer(answer(QStringLiteral("q1"), QStringLiteral("Ansiedad")));
            vm.goBack(); // nothing is validated on the way back
        }
        // The names and the email are stored without their outer spaces.
        QCOMPARE(rig.flow->patientName, QStringLiteral("Ana"));
        QCOMPARE(rig.flow->patientSurname, QStringLiteral("Gómez"));
        QVERIFY(!rig.flow->patientPhone);
        QCOMPARE(rig.flow->patientEmail, std::optional<QString>(QStringLiteral("ana@example.com")));
        QCOMPARE(rig.flow->modality, QStringLiteral("Online"));
        QCOMPARE(rig.flow->answers.size(), 2);
        QCOMPARE(rig.flow->answers[0].first, QStringLiteral("q3"));

        IntakeFormViewModel again;
        again.load();
        QCOMPARE(again.patientName(), QStringLiteral("Ana"));
        QCOMPARE(again.modality(), QStringLiteral("Online"));
        // The first question is q1, though its answer stands second in the flow: it is found by
        // key and not by position.
        QCOMPARE(again.answerFor(again.preguntas()[0])->texto(), std::optional<QString>(QStringLiteral("Ansiedad")));
        QVERIFY(!again.validate()); // the question keyed by its text is still open

        again.setAnswer(answer(QStringLiteral("¿Qué esperás?"), QStringLiteral("Dormir mejor")));
        again.next();
        QVERIFY(spinUntil([&] { return rig.navigation->currentRoute() == QLatin1String(Routes::intakeScheduleView); }));
        // The newest answer goes to the end, after the two brought back from the flow.
        QCOMPARE(rig.flow->answers.last().first, QStringLiteral("¿Qué esperás?"));
    }

    void previewTitles()
    {
        IntakeRig rig;
        IntakeFormViewModel none(true);
        QCOMPARE(none.previewTitle(), QStringLiteral("Vista Previa"));
        // With no form there are no questions to divide by, and the fraction must still be a plain
        // 0.
        QCOMPARE(none.answeredFraction(), 0.0);
        rig.flow->form = form();
        // The same view model, without load(), picks up a form set after it was built.
        QCOMPARE(none.previewTitle(), QStringLiteral("Vista Previa: Admisión adultos"));
    }
};

QTEST_MAIN(TestIntakeForm)
#include "test_intake_form.moc"
