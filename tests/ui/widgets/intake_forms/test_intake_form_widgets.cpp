/*
 * Drives the widgets with which intake forms are answered and previewed, in compact and desktop
 * form. The answer input sends a record for each change, and its caller gives the answer back
 * through setParams; the tests play that caller and check what is kept across the update. Dialogs
 * and sheets are coroutines: a test spawns one, waits for its widgets to appear, taps, and waits
 * until the result reaches a shared slot. The rig provides the window and a date picker that
 * returns prepared answers and records its requests. Further tests check layout and save pictures
 * in both themes.
 */
#include "support/geometry_check.h"
#include "support/intake_forms_rig.h"
#include "ui/widgets/common/app_text_area.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/intake_forms/client_choice_tile.h"
#include "ui/widgets/intake_forms/formulario_audience_badge.h"
#include "ui/widgets/intake_forms/formulario_vista_previa_pregunta.h"
#include "ui/widgets/intake_forms/kid_form_confirmation.h"
#include "ui/widgets/intake_forms/pregunta_admision_input.h"
#include "ui/widgets/intake_forms/preview_intake_form_sheet.h"

#include "time/clinic_time.h"

#include <QLineEdit>
#include <QTest>

using models::FormularioAdmision;
using models::PreguntaAdmision;
using models::RespuestaPreguntaDto;
using models::TipoPregunta;
using testing_support::IntakeFormsRig;
using testing_support::spinUntil;

// Needed for the question type to serve as a column of the test table.
Q_DECLARE_METATYPE(TipoPregunta)

namespace {

// A required question with the id "q-1" unless told otherwise; passing std::nullopt as the last
// argument makes one without an id.
PreguntaAdmision pregunta(TipoPregunta tipo, QStringList opciones = {}, std::optional<int> minimo = {},
                          std::optional<int> maximo = {}, std::optional<QString> id = QString("q-1"))
{
    return PreguntaAdmision({.id = id, .pregunta = "¿Cómo estás?", .tipo = tipo, .obligatoria = true,
                             .opciones = opciones, .minimo = minimo, .maximo = maximo});
}

// The answer input inside a window; every record `onChanged` receives is kept.
struct InputScreen {
    IntakeFormsRig rig{false, QSize(420, 600)};
    QList<RespuestaPreguntaDto> sent;
    PreguntaAdmisionInput *input = nullptr;

    InputScreen(const PreguntaAdmision &p, std::optional<RespuestaPreguntaDto> answer = {}, bool desktop = false)
    {
        // The callback captures this, so an InputScreen must stay where it was built; the tests
        // keep it as a local variable and never copy it.
        input = rig.put(new PreguntaAdmisionInput(
            {p, answer, [this](const RespuestaPreguntaDto &r) { sent.append(r); }, std::nullopt, desktop}));
    }
    // Lists the visible options by name, with a star after the checked ones: a checked "choice-B"
    // gives "B*". A surface that reports no checked state counts as unchecked.
    QStringList choices() const
    {
        QStringList out;
        for (TapSurface *s : input->findChildren<TapSurface *>())
            if (s->objectName().startsWith("choice-") && s->isVisible())
                out << s->objectName().mid(7) + (s->accessibleChecked().value_or(false) ? "*" : "");
        return out;
    }
    void tap(const QString &choice)
    {
        auto *s = input->findChild<TapSurface *>("choice-" + choice);
        // A failed check leaves only this helper, before the null pointer is used; the calling
        // test goes on, already marked as failed.
        QVERIFY2(s, qPrintable(choice));
        s->tap();
    }
};

// The two flags are easy to swap: first whether the form is the one on the link, then whether it
// is for children and adolescents.
FormularioAdmision form(const char *id, const char *nombre, bool enLink, bool infantil)
{
    return FormularioAdmision({.id = id, .nombre = nombre, .enLink = enLink, .esInfantojuvenil = infantil});
}

// The form is taken by value so that it lives in the coroutine's frame while the dialog is open; a
// reference to the caller's temporary would dangle. The answer is dropped, as the screenshot test
// needs only the dialog.
core::Task<> askOnly(QWidget *context, FormularioAdmision formulario)
{
    co_await showKidFormConfirmationDialog(context, formulario);
}

} // namespace

class TestIntakeFormWidgets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { AppFonts::loadAll(); }

    void singleChoiceSendsTheTappedOption_data()
    {
        QTest::addColumn<TipoPregunta>("tipo");
        QTest::addColumn<bool>("desktop");
        QTest::newRow("single compact") << TipoPregunta::opcionUnica << false;
        // On desktop too, a list question must offer its options as the same tappable surfaces as
        // a single choice.
        QTest::newRow("list desktop, no drop-down") << TipoPregunta::lista << true;
    }
    void singleChoiceSendsTheTappedOption()
    {
        QFETCH(TipoPregunta, tipo);
        QFETCH(bool, desktop);
        InputScreen s(pregunta(tipo, {"A", "B"}), RespuestaPreguntaDto({"q-1", QString("B"), {}}), desktop);
        QCOMPARE(s.choices(), QStringList({"A", "B*"}));
        // B is already the answer, and tapping it is still reported: the records are B and then A.
        // The input does not filter out repeats.
        s.tap("B");
        s.tap("A");
        QCOMPARE(s.sent, QList<RespuestaPreguntaDto>({RespuestaPreguntaDto({"q-1", QString("B"), {}}),
                                                      RespuestaPreguntaDto({"q-1", QString("A"), {}})}));

        // Answering by keyboard: the caller's rebuild marks the option where
        // it is, and the focus stays on it.
        s.rig.scope->activateWindow();
        // A widget has the focus only in an active window, so the keyboard part waits for that.
        QVERIFY(QTest::qWaitForWindowActive(s.rig.scope.get()));
        auto *a = s.input->findChild<TapSurface *>("choice-A");
        a->setFocus(Qt::TabFocusReason);
        QTest::keyClick(a, Qt::Key_Space);
        // Plays the caller: the last record, A sent by the Space key, comes back as the answer
        // with the same question and callback and no error.
        s.input->setParams({s.input->params().pregunta, s.sent.last(), s.input->params().onChanged, {}, desktop});
        // Deferred deletions are flushed explicitly, so an option that the update had replaced
        // would be gone before the checks below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        s.rig.settle();
        // The same object, not merely one of the same name: a replacement would have lost the
        // keyboard focus.
        QCOMPARE(s.input->findChild<TapSurface *>("choice-A"), a);
        QVERIFY(a->hasFocus());
        QCOMPARE(s.choices(), QStringList({"A*", "B"}));
    }

    void ticksAccumulateWithinOneBuild()
    {
        InputScreen s(pregunta(TipoPregunta::casillas, {"A", "B", "C"}), RespuestaPreguntaDto({"q-1", {}, {"B"}}), true);
        QCOMPARE(s.choices(), QStringList({"A", "B*", "C"}));
        // No update comes between the two taps, so the input itself must remember the first one.
        // It starts from B, A makes it B and A, and tapping B again leaves A.
        s.tap("A");
        s.tap("B");
        QCOMPARE(s.sent.size(), 2);
        // Values come in the order they were ticked, not in the order of the options.
        QCOMPARE(s.sent[0].valores(), QStringList({"B", "A"}));
        // Ticked options travel in the list of values, and the single text stays unset.
        QVERIFY(!s.sent[0].texto());
        QCOMPARE(s.sent[1].valores(), QStringList({"A"}));
        // The caller's rebuild with its answer starts again from it.
        s.input->setParams({s.input->params().pregunta, RespuestaPreguntaDto({"q-1", {}, {"C"}}), {}, {}, true});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        s.rig.settle();
        // The A ticked earlier is gone: the answer from the caller replaces what the input had
        // gathered and is not merged with it.
        QCOMPARE(s.choices(), QStringList({"A", "B", "C*"}));
    }

    void scales_data()
    {
        QTest::addColumn<std::optional<int>>("minimo");
        QTest::addColumn<std::optional<int>>("maximo");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("choices");
        // With neither bound given the scale runs from 1 to 5, and the answer "3" marks its step.
        QTest::newRow("no bounds") << std::optional<int>() << std::optional<int>() << "3"
                                   << QStringList({"1", "2", "3*", "4", "5"});
        // Both ends are included, which makes eleven steps. The answer "x" matches none of them,
        // so nothing is marked.
        QTest::newRow("0 to 10") << std::optional<int>(0) << std::optional<int>(10) << "x"
                                 << QStringList({"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"});
        // Bounds the wrong way round give a scale without steps, and the tap below is skipped.
        QTest::newRow("7 to 3") << std::optional<int>(7) << std::optional<int>(3) << "" << QStringList();
    }
    void scales()
    {
        QFETCH(std::optional<int>, minimo);
        QFETCH(std::optional<int>, maximo);
        QFETCH(QString, answer);
        QFETCH(QStringList, choices);
        InputScreen s(pregunta(TipoPregunta::escala, {}, minimo, maximo), RespuestaPreguntaDto({"q-1", answer, {}}));
        QCOMPARE(s.choices(), choices);
        if (!choices.isEmpty()) {
            // remove() edits the last entry in place. In these rows that entry is "5" or "10"
            // without a star, so the list stays as it was.
            s.tap(choices.last().remove('*'));
            QCOMPARE(s.sent.last().texto(), std::optional<QString>(choices.last().remove('*')));
        }
    }

    void desktopScaleCaption()
    {
        PreguntaAdmision p({.id = QString("q-1"), .pregunta = "Ánimo", .tipo = TipoPregunta::escala,
                            .minimo = 1, .maximo = 5, .etiquetaMaximo = QString("Mucho")});
        InputScreen s(p, std::nullopt, true);
        // Only the upper end has a label here, so the caption names that end alone, with its
        // number before the label.
        QCOMPARE(s.input->findChild<TextLine *>("pregunta-input-scale-caption")->text(), QString("5: Mucho"));
        auto *title = s.input->findChild<TextLine *>("pregunta-input-title");
        QCOMPARE(title->displayText(), QString("Ánimo"));
    }

    // A refused question makes room for its error once; mending the answer
    // takes the error away but not its room, so the questions below stay
    // under the pointer. A question never refused takes no room for it.
    void aMendedRefusalMovesNothingBelow()
    {
        InputScreen s(pregunta(TipoPregunta::textoCorto));
        // Posted events run first because a changed layout announces itself through them. The
        // height is asked at a width of 380 if it depends on the width, and is otherwise the size
        // hint.
        const auto tall = [&] {
            QCoreApplication::sendPostedEvents();
            return s.input->hasHeightForWidth() ? s.input->heightForWidth(380) : s.input->sizeHint().height();
        };
        const int untouched = tall();
        PreguntaAdmisionInput::Params params = s.input->params();
        params.error = QString("Respondé esta pregunta.");
        s.input->setParams(params);
        const int refused = tall();
        QVERIFY2(refused > untouched, qPrintable(QString("%1 vs %2").arg(refused).arg(untouched)));
        // Only the error is cleared; question, answer and callback stay the same, so any change in
        // height would come from the error line.
        params.error = std::nullopt;
        s.input->setParams(params);
        QCOMPARE(tall(), refused);
        auto *error = s.input->findChild<TextLine *>("pregunta-input-error");
        // The line is still there with no text in it, which is how its room stays taken.
        QVERIFY(error->text().isEmpty());
        QVERIFY_GEOMETRY(s.input->window());
    }

    void numbersTakeOnlyNumberCharacters()
    {
        InputScreen s(pregunta(TipoPregunta::numero));
        auto *line = s.input->findChild<QLineEdit *>();
        QVERIFY(line);
        line->setFocus();
        // Letters are refused one by one as they are typed, so the field stays empty.
        QTest::keyClicks(line, "ab");
        QCOMPARE(line->text(), QString());
        QTest::keyClicks(line, "-1,5x");
        // The sign and the decimal comma pass and the final x is dropped. The answer below keeps
        // the comma as typed and does not turn it into a point.
        QCOMPARE(line->text(), QString("-1,5"));
        QCOMPARE(s.sent.last().texto(), std::optional<QString>("-1,5"));
        QVERIFY(s.sent.last().valores().isEmpty());
    }

    void textAnswersWithoutIdAreKeyedByTheQuestion()
    {
        InputScreen s(pregunta(TipoPregunta::textoCorto, {}, {}, {}, std::nullopt));
        auto *line = s.input->findChild<QLineEdit *>();
        QTest::keyClicks(line, "Hola");
        // Without an id the question's own wording identifies the answer in the record.
        QCOMPARE(s.sent.last(), RespuestaPreguntaDto({"¿Cómo estás?", QString("Hola"), {}}));
        // A rebuild with the answer does not overwrite what is being typed.
        s.input->setParams({s.input->params().pregunta, RespuestaPreguntaDto({"¿Cómo estás?", QString("Ho"), {}}),
                            {}, QString("Falta"), false});
        // The update brought "Ho", an older state of the answer, while the field already held
        // "Hola". Taking it over would delete letters under the user's hands.
        QCOMPARE(line->text(), QString("Hola"));
        auto *error = s.input->findChild<TextLine *>("pregunta-input-error");
        // The same update does bring in the error: only the typed text is protected, not the rest
        // of the parameters.
        QVERIFY(error->isVisible());
        QCOMPARE(error->text(), QString("Falta"));
    }

    // The field shows the chosen day in words and the calendar opens on it;
    // a date of birth cannot be picked ahead of today.
    void datesArePickedWithinTheirRange_data()
    {
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QDate>("initial"); // none: today
        QTest::addColumn<bool>("birth");
        QTest::newRow("a chosen day") << "¿Cuándo empezó?" << "2024-03-09" << "9 de marzo de 2024" << QDate(2024, 3, 9)
                                      << false;
        QTest::newRow("nothing chosen") << "¿Cuándo empezó?" << "" << "Elegir fecha" << QDate() << false;
        QTest::newRow("a date of birth") << "Fecha de nacimiento" << "1988-11-30" << "30 de noviembre de 1988"
                                         << QDate(1988, 11, 30) << true;
    }
    void datesArePickedWithinTheirRange()
    {
        QFETCH(QString, question);
        QFETCH(QString, answer);
        QFETCH(QString, shown);
        QFETCH(QDate, initial);
        QFETCH(bool, birth);
        const PreguntaAdmision p({.id = QString("q-1"), .pregunta = question, .tipo = TipoPregunta::fecha});
        // An empty answer column means no record at all, not a record with an empty text.
        InputScreen s(p, answer.isEmpty() ? std::nullopt : std::optional(RespuestaPreguntaDto({"q-1", answer, {}})));
        const QDate today = ClinicTime::now().date();
        // An invalid date in the table stands for today, which can be known only when the test
        // runs.
        if (!initial.isValid())
            initial = today;
        // A birth date ends today; other dates end on 1 January five years ahead, so a run in 2030
        // would expect 2035-01-01.
        const QDate last = birth ? today : QDate(today.year() + 5, 1, 1);
        auto *field = s.input->findChild<TapSurface *>("intake-fecha");
        // The prompt is read out alone, while a chosen day gets a prefix that says what it is.
        QCOMPARE(field->accessibleName(), shown == "Elegir fecha" ? shown : "Fecha elegida: " + shown);
        // The answer is prepared before the tap, because the picker gives it back without anyone
        // choosing a day.
        s.rig.datePicker->answer = QDate(1995, 3, 5);
        field->tap();
        QVERIFY(spinUntil([&] { return !s.sent.isEmpty(); }));
        // The record carries year, month and day as digits, although the field shows the day in
        // words.
        QCOMPARE(s.sent.last().texto(), std::optional<QString>("1995-03-05"));
        QCOMPARE(s.rig.datePicker->requests[0].initial, initial);
        QCOMPARE(s.rig.datePicker->requests[0].first, QDate(1900, 1, 1));
        QCOMPARE(s.rig.datePicker->requests[0].last, last);
        // The caller's rebuild with the picked day: the same field shows it,
        // and the calendar opens on it next time.
        s.input->setParams({p, s.sent.last(), s.input->params().onChanged, {}, false});
        QCOMPARE(s.input->findChild<TapSurface *>("intake-fecha"), field);
        QCOMPARE(field->accessibleName(), QString("Fecha elegida: 5 de marzo de 1995"));
        s.rig.datePicker->answer.reset(); // dismissed: nothing is sent
        field->tap();
        // Waiting for the second request proves that the calendar was opened; settling afterwards
        // gives a mistaken record time to arrive before they are counted.
        QVERIFY(spinUntil([&] { return s.rig.datePicker->requests.size() == 2; }));
        s.rig.settle();
        QCOMPARE(s.sent.size(), 1);
        QCOMPARE(s.rig.datePicker->requests[1].initial, QDate(1995, 3, 5));
    }

    void previewHints_data()
    {
        QTest::addColumn<PreguntaAdmision>("p");
        QTest::addColumn<QString>("pista");
        // A scale without bounds shows the same 1 to 5 that the answer input uses for it.
        QTest::newRow("scale") << PreguntaAdmision({.tipo = TipoPregunta::escala}) << "1 – 5";
        QTest::newRow("scale labels")
            << PreguntaAdmision({.tipo = TipoPregunta::escala, .etiquetaMinimo = QString("Poco"),
                                 .etiquetaMaximo = QString("Mucho")})
            << "1 – 5 · Poco → Mucho";
        // With no lower label its place stays empty, hence the two spaces before the arrow.
        QTest::newRow("scale high only")
            << PreguntaAdmision({.tipo = TipoPregunta::escala, .etiquetaMaximo = QString("Mucho")})
            << "1 – 5 ·  → Mucho";
        // Each bound adds its own part. The lower one is 0 here, so a zero has to count as given
        // and not as missing.
        QTest::newRow("number") << PreguntaAdmision({.tipo = TipoPregunta::numero, .minimo = 0, .maximo = 120})
                                << "Número ≥ 0 ≤ 120";
        QTest::newRow("plain number") << PreguntaAdmision({.tipo = TipoPregunta::numero}) << "Número";
        QTest::newRow("date") << PreguntaAdmision({.tipo = TipoPregunta::fecha}) << "dd/mm/aaaa";
    }
    void previewHints()
    {
        QFETCH(PreguntaAdmision, p);
        QFETCH(QString, pista);
        QCOMPARE(FormularioVistaPreviaPregunta::pista(p), pista);
    }

    void kidDialogs_data()
    {
        QTest::addColumn<bool>("desktop");
        // A row without a button name presses Escape instead, which must count as a refusal.
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("result");
        QTest::newRow("desktop confirm") << true << "kid-form-confirm" << true;
        QTest::newRow("desktop other") << true << "kid-form-choose-other" << false;
        QTest::newRow("desktop escape") << true << "" << false;
        QTest::newRow("compact confirm") << false << "kid-form-confirm" << true;
        QTest::newRow("compact other") << false << "kid-form-choose-other" << false;
        QTest::newRow("compact escape") << false << "" << false;
    }
    void kidDialogs()
    {
        QFETCH(bool, desktop);
        QFETCH(QString, button);
        QFETCH(bool, result);
        IntakeFormsRig rig(desktop, desktop ? QSize(1280, 800) : QSize(420, 800));
        auto *page = rig.put(new QWidget);
        // Empty until the dialog closes, so "not answered yet" differs from "answered no". It is
        // shared because the coroutine writes to it and may outlast this function if a check fails
        // early.
        auto answer = std::make_shared<std::optional<bool>>();
        // The lambda captures nothing and takes everything as parameters: those are copied into
        // the coroutine's frame, while captures would stay in the lambda object.
        const auto ask = [](QWidget *context, std::shared_ptr<std::optional<bool>> out) -> core::Task<> {
            // The name is only blanks, and the text must then open with the general words "Este
            // formulario lo completa".
            const FormularioAdmision f = form("f", "   ", false, true);
            const bool value = co_await showKidFormConfirmationDialog(context, f);
            *out = value;
        };
        core::spawn(ask(page, answer), "test");
        // The dialog does not have to be there as soon as the coroutine is spawned, so the test
        // waits for its button.
        auto *confirm = rig.await<TapSurface>("kid-form-confirm");
        QVERIFY(confirm);
        const QString text = rig.visible<TextLine>("kid-form-text")->displayText();
        QVERIFY2(text.startsWith("Este formulario lo completa"), qPrintable(text));
        if (button.isEmpty())
            QTest::keyClick(confirm, Qt::Key_Escape);
        else
            rig.visible<TapSurface>(button)->tap();
        QVERIFY(spinUntil([&] { return answer->has_value(); }));
        // The first star reaches through the shared pointer, the second through the optional,
        // which the line above has shown to be filled.
        QCOMPARE(**answer, result);
    }

    void kidDialogScreens_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<bool>("dark");
        // Two layouts by two themes make four rows, named like "desktop-dark"; the test names its
        // pictures the same way.
        for (bool d : {false, true})
            for (bool dark : {false, true})
                QTest::newRow(qPrintable(QString("%1-%2").arg(d ? "desktop" : "compact", dark ? "dark" : "light")))
                    << d << dark;
    }
    void kidDialogScreens()
    {
        QFETCH(bool, desktop);
        QFETCH(bool, dark);
        // Set before the rig, so the widgets are built in this theme, and released after the rig
        // is gone.
        testing_support::ScreenTheme theme(dark);
        IntakeFormsRig rig(desktop, desktop ? QSize(1280, 800) : QSize(420, 800));
        auto *page = rig.put(new QWidget);
        core::spawn(askOnly(page, form("f", "Niños y adolescentes", false, true)), "test");
        QVERIFY(rig.await<QWidget>("kid-form-confirm"));
        QWidget *dialog = rig.visible<QWidget>(desktop ? "kid-form-desktop-dialog" : "kid-form-dialog");
        QVERIFY(dialog);
        // The limit holds in both windows, 1280 and 420 pixels wide: the desktop dialog does not
        // spread with the window.
        QVERIFY(dialog->width() <= 460);
        QVERIFY_GEOMETRY(dialog);
        QVERIFY(!testing_support::saveScreen(rig.scope.get(), QString("kid-form-%1-%2")
                                                                  .arg(desktop ? "desktop" : "compact",
                                                                       dark ? "dark" : "light"))
                     .isEmpty());
        // Answers the dialog so that its coroutine can finish while the rig still exists.
        rig.visible<TapSurface>("kid-form-choose-other")->tap();
        rig.settle();
    }

    void thePreviewSheetStartsOnTheLinksForm()
    {
        IntakeFormsRig rig(false, QSize(420, 800));
        auto *page = rig.put(new QWidget);
        // One form for adults, one for children and one with the link, which comes last so that
        // starting on it cannot be confused with starting on the first.
        QList<FormularioAdmision> forms = {form("a", "Adultos", false, false), form("k", "Chicos", false, true),
                                           form("l", "Link", true, false)};
        // The outer optional fills when the sheet closes; the inner one is the form it returned,
        // which may be none.
        auto chosen = std::make_shared<std::optional<std::optional<FormularioAdmision>>>();
        const auto open = [](QWidget *context, QList<FormularioAdmision> list,
                             std::shared_ptr<std::optional<std::optional<FormularioAdmision>>> out) -> core::Task<> {
            const std::optional<FormularioAdmision> f = co_await showPreviewIntakeFormSheet(context, list);
            *out = f;
        };
        core::spawn(open(page, forms, chosen), "test");
        auto *sheet = rig.await<PreviewIntakeFormSheet>("preview-intake-sheet");
        QVERIFY(sheet);
        QCOMPARE(sheet->selectedId(), std::optional<QString>("l"));
        rig.find<TapSurface>("preview-intake-row-a")->tap();
        QCOMPARE(sheet->selectedId(), std::optional<QString>("a"));
        rig.find<TapSurface>("preview-intake-row-k")->tap();
        // Choosing a form for children first asks for confirmation; choosing another instead must
        // leave the earlier choice, "a", in place.
        QVERIFY(rig.await<QWidget>("kid-form-choose-other"));
        rig.visible<TapSurface>("kid-form-choose-other")->tap();
        // The dialog takes a moment to go, so the selection is read only once it is no longer
        // visible.
        QVERIFY(spinUntil([&] { return !rig.visible<QWidget>("kid-form-dialog"); }));
        QCOMPARE(sheet->selectedId(), std::optional<QString>("a"));
        QVERIFY_GEOMETRY(sheet);
        testing_support::saveScreen(rig.scope.get(), "preview-intake-sheet");
        rig.find<TapSurface>("preview-intake-confirm")->tap();
        QVERIFY(spinUntil([&] { return chosen->has_value(); }));
        QCOMPARE((**chosen)->id(), QString("a"));

        // None has the link: the first; an empty list: nothing to confirm.
        PreviewIntakeFormSheet first({form("a", "A", false, true)}, [](const core::SheetResponse &) {});
        // The only form here is one for children, and it starts out selected all the same: the
        // question is asked on a tap, not on the first selection.
        QCOMPARE(first.selectedId(), std::optional<QString>("a"));
        PreviewIntakeFormSheet empty({}, [](const core::SheetResponse &) {});
        QVERIFY(!empty.selectedId());
        QVERIFY(empty.findChild<TapSurface *>("preview-intake-confirm")->looksDisabled());
    }

    void answerInputScreens_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<bool>("dark");
        for (bool d : {false, true})
            for (bool dark : {false, true})
                QTest::newRow(qPrintable(QString("%1-%2").arg(d ? "desktop" : "compact", dark ? "dark" : "light")))
                    << d << dark;
    }
    void answerInputScreens()
    {
        QFETCH(bool, desktop);
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        // Tall enough to lay the eight questions out one under another in a single picture.
        IntakeFormsRig rig(desktop, QSize(desktop ? 720 : 420, 1500));
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        column->setSpacing(22);
        column->setContentsMargins(20, 20, 20, 20);
        // One question of each of eight types, with ids of their own. The paragraph, the list and
        // the number have no answer, so the picture shows empty and filled inputs together.
        const QList<QPair<PreguntaAdmision, std::optional<RespuestaPreguntaDto>>> all = {
            {pregunta(TipoPregunta::textoCorto, {}, {}, {}, QString("t")), RespuestaPreguntaDto({"t", QString("Ansiedad"), {}})},
            {pregunta(TipoPregunta::parrafo, {}, {}, {}, QString("p")), std::nullopt},
            {pregunta(TipoPregunta::opcionUnica, {"Sí", "No"}, {}, {}, QString("o")), RespuestaPreguntaDto({"o", QString("Sí"), {}})},
            {pregunta(TipoPregunta::casillas, {"Ansiedad", "Duelo", "Vínculos"}, {}, {}, QString("c")), RespuestaPreguntaDto({"c", {}, {"Duelo"}})},
            {pregunta(TipoPregunta::lista, {"Presencial", "Videollamada"}, {}, {}, QString("l")), std::nullopt},
            {pregunta(TipoPregunta::fecha, {}, {}, {}, QString("f")), RespuestaPreguntaDto({"f", QString("1991-06-14"), {}})},
            {pregunta(TipoPregunta::numero, {}, {}, {}, QString("n")), std::nullopt},
            {PreguntaAdmision({.id = QString("e"), .pregunta = "¿Cuánto te afecta?", .descripcion = "Del 1 al 10",
                               .tipo = TipoPregunta::escala, .minimo = 1, .maximo = 10,
                               .etiquetaMinimo = QString("Nada"), .etiquetaMaximo = QString("Muchísimo")}),
             RespuestaPreguntaDto({"e", QString("7"), {}})},
        };
        // Only the number question gets an error, which shows the refused look beside the normal
        // one. The callback stays empty, as nothing is tapped here.
        for (const auto &[p, r] : all)
            column->addWidget(new PreguntaAdmisionInput({p, r, {}, p.tipo() == TipoPregunta::numero
                                                                       ? std::optional<QString>("Escribí un número")
                                                                       : std::nullopt,
                                                         desktop}));
        column->addStretch(1);
        rig.put(page);
        QVERIFY_GEOMETRY(rig.scope.get());
        QVERIFY(!testing_support::saveScreen(rig.scope.get(), QString("intake-answer-input-%1-%2")
                                                                  .arg(desktop ? "desktop" : "compact",
                                                                       dark ? "dark" : "light"))
                     .isEmpty());
    }
};

QTEST_MAIN(TestIntakeFormWidgets)
#include "test_intake_form_widgets.moc"
