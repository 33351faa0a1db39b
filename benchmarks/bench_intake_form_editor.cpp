// The intake form editor with 100 questions on the desktop layout: building
// the whole editor card once; one keystroke in the open question's text (the
// model notifies, the card updates in place and is laid out again), with its
// ratio to the build; and dropping question 100 at the top.
//
// The keystroke fails the run when it recreates any text field: a keystroke
// must never rebuild the card.
#include "core/clock.h"
#include "core/scheduler.h"
#include "platform/network_transport.h"
#include "services/intake_forms/formularios_admision_service.h"
#include "services/session/api_service.h"
#include "ui/theme/app_fonts.h"
#include "ui/views/intake_forms/formulario_admision_editor/formulario_admision_editor_desktop.h"
#include "ui/views/intake_forms/formulario_admision_editor/formulario_admision_editor_view_model.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTextEdit>

#include <memory>

namespace {

constexpr int kQuestions = 100;

struct Chain {
    core::QtScheduler scheduler;
    core::SystemClock clock;
    platform::NetworkTransport transport{scheduler};
    ApiService api{QUrl(QStringLiteral("http://127.0.0.1:1/")), transport, scheduler, clock};
    FormulariosAdmisionService service{api};
};

// A new form grown to 100 questions, each with its text, the 50th open.
std::unique_ptr<FormularioAdmisionEditorViewModel> hundredQuestions(Chain &chain)
{
    auto model = std::make_unique<FormularioAdmisionEditorViewModel>(
        std::nullopt, FormularioAdmisionEditorViewModel::Callbacks{}, chain.service);
    model->setTitulo(QStringLiteral("Admisión adultos"));
    while (model->preguntas().size() < kQuestions)
        model->agregarPregunta();
    for (int i = 0; i < kQuestions; ++i)
        model->setPregunta(i, QStringLiteral("¿Qué te trae a consulta en este momento? (pregunta %1)").arg(i + 1));
    if (model->expandida() != 49)
        model->toggle(49);
    return model;
}

// The editor shown in a 1100 × 900 window, laid out and painted once.
struct Shown {
    QScrollArea window;
    QPointer<FormularioAdmisionEditorDesktop> editor;

    explicit Shown(FormularioAdmisionEditorViewModel *model)
    {
        window.setWidgetResizable(true);
        editor = new FormularioAdmisionEditorDesktop(model);
        window.setWidget(editor);
        window.resize(1100, 900);
        window.show();
        settle();
    }

    void settle()
    {
        QCoreApplication::processEvents();
        editor->grab(QRect(0, 0, 1, 1));
    }

    QList<QObject *> fields() const
    {
        QList<QObject *> out;
        for (QObject *o : editor->findChildren<QLineEdit *>())
            out.append(o);
        for (QObject *o : editor->findChildren<QPlainTextEdit *>())
            out.append(o);
        for (QObject *o : editor->findChildren<QTextEdit *>())
            out.append(o);
        return out;
    }
};

void BM_BuildHundredQuestionCard(benchmark::State &state)
{
    Chain chain;
    auto model = hundredQuestions(chain);
    for (auto _ : state) {
        Shown shown(model.get());
        benchmark::DoNotOptimize(shown.editor->height());
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildHundredQuestionCard)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_KeystrokeInQuestionText(benchmark::State &state)
{
    Chain chain;
    auto model = hundredQuestions(chain);
    Shown shown(model.get());
    const QList<QObject *> before = shown.fields();
    QString text = model->preguntas().at(49).pregunta;
    int n = 0;
    for (auto _ : state) {
        text += QChar(u'a' + (n++ % 26));
        model->setPregunta(49, text);
        shown.settle();
    }
    if (shown.fields() != before)
        state.SkipWithError("a keystroke recreated text fields");
}
BENCHMARK(BM_KeystrokeInQuestionText)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_DropLastQuestionAtTop(benchmark::State &state)
{
    Chain chain;
    auto model = hundredQuestions(chain);
    Shown shown(model.get());
    for (auto _ : state) {
        model->reordenar(kQuestions - 1, 0);
        shown.settle();
    }
}
BENCHMARK(BM_DropLastQuestionAtTop)->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("HALVORA_NO_ANIMATIONS", "1");
    QApplication app(argc, argv);
    AppFonts::loadAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
