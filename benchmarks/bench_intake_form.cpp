// The intake form page with a 60-question form: building the desktop page
// once (view model loaded, every answer input made, laid out and painted)
// against one answer edit (setAnswer, its coalesced notification, the inputs,
// errors, choice tiles and the step rail updated, then a paint), same run.
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "services/patient_side/booking_flow_service.h"
#include "time/clinic_time.h"
#include "ui/theme/app_fonts.h"
#include "ui/views/patient_side/intake_form/intake_form_view.h"
#include "ui/views/patient_side/intake_form/intake_form_view_model.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPixmap>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

models::FormularioAdmision sixtyQuestions()
{
    models::FormularioAdmision::Fields form;
    form.id = QStringLiteral("F60");
    form.nombre = QStringLiteral("Admisión adultos");
    form.descripcion = QStringLiteral("Unas preguntas antes de la primera sesión.");
    // The order matters: question i gets type i % 4, so each type appears 15 times and q0, q4, q8
    // and so on are short text. The edit step in main relies on that.
    const QList<models::TipoPregunta> types = {models::TipoPregunta::textoCorto, models::TipoPregunta::parrafo,
                                               models::TipoPregunta::opcionUnica, models::TipoPregunta::casillas};
    for (int i = 0; i < 60; ++i) {
        models::PreguntaAdmision::Fields q;
        q.id = QStringLiteral("q%1").arg(i);
        q.pregunta = QStringLiteral("Pregunta %1: ¿cómo describirías lo que te trae a consulta?").arg(i + 1);
        q.tipo = types[i % types.size()];
        if (q.tipo == models::TipoPregunta::opcionUnica || q.tipo == models::TipoPregunta::casillas)
            q.opciones = {QStringLiteral("Nunca"), QStringLiteral("A veces"), QStringLiteral("Seguido")};
        // Every third question is required, 20 of the 60. As 3 and 4 share no factor, each type
        // gets required and optional ones.
        q.obligatoria = i % 3 == 0;
        form.preguntas.append(models::PreguntaAdmision(q));
    }
    return models::FormularioAdmision(form);
}

// Returns the median, so a slow first run or a stray pause does not shift the result: 7 runs give
// the fourth smallest sample, 31 the sixteenth. runs must be at least 1, since an empty list has
// no middle element.
template<typename F>
double timeMs(F &&work, int runs)
{
    std::vector<double> samples;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        samples.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

// No answer is set here, so validation runs with the required questions not filled in by this
// benchmark. main has to put the form into BookingFlowService before this runs.
void BM_ValidateSixty(benchmark::State &state)
{
    IntakeFormViewModel vm;
    vm.load();
    vm.setPatientName(QStringLiteral("Ana"));
    for (auto _ : state)
        benchmark::DoNotOptimize(vm.validate());
}
BENCHMARK(BM_ValidateSixty)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // Keeps a platform chosen by the caller and falls back to offscreen. It must come before
    // QApplication, which reads the variable.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    ClinicTime::ensureInitialized();
    AppFonts::loadAll();
    core::locator().replace<core::NavigationService>(new core::NavigationService);
    // The pointer stays in use after registration to fill in the form and the name, which must
    // happen before any view or view model is created.
    auto *flow = new BookingFlowService;
    core::locator().replace<BookingFlowService>(flow);
    flow->form = sixtyQuestions();
    flow->patientName = QStringLiteral("Ana");

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Each run creates its own view and destroys it on return, so teardown counts towards the
    // build time. Rendering into a pixmap forces a full paint.
    const auto build = [] {
        IntakeFormView view;
        view.resize(1280, 800);
        view.show();
        QCoreApplication::processEvents();
        QPixmap frame(view.size());
        view.render(&frame);
        benchmark::DoNotOptimize(frame);
    };
    const double buildMs = timeMs(build, 7);

    // This view is shown and settled outside the timing and serves all the edits, so they carry no
    // build cost.
    IntakeFormView view;
    view.resize(1280, 800);
    view.show();
    QCoreApplication::processEvents();
    // Shared by both measurements below and never reset, so each answer text is new and no edit
    // repeats the value already there.
    int n = 0;
    const auto edit = [&] {
        ++n;
        // Steps of four land on short-text questions only: n = 1 gives q4, n = 14 gives q56, n =
        // 15 wraps to q0. Free text would not fit a choice question.
        const QString key = QStringLiteral("q%1").arg((n * 4) % 60);
        view.viewModel()->setAnswer(models::RespuestaPreguntaDto({key, QStringLiteral("Respuesta %1").arg(n), {}}));
        QCoreApplication::processEvents(); // the coalesced notification and the widgets' update
    };
    const double editMs = timeMs(edit, 31);
    // Includes the edit itself, so the cost of the repaint is the difference from editMs.
    const double paintedMs = timeMs([&] {
        edit();
        QPixmap frame(view.size());
        view.render(&frame);
        benchmark::DoNotOptimize(frame);
    }, 31);
    // The share compares two medians: an edit of 1 ms against a build of 50 ms prints 2.0 %.
    std::printf("intake form, 60 questions: page built once %.1f ms; one answer edit %.3f ms (target < 2), "
                "%.1f %% of the build (target < 5 %%); with a full repaint of the window %.3f ms\n",
                buildMs, editMs, 100.0 * editMs / buildMs, paintedMs);
    return 0;
}
