// The note editor and the transcript on screen, offscreen, with a 65 KB note
// (lists, bold, transcript references, 10 photos) and a 2,000-turn transcript.
// Targets: opening the editor to its first painted frame under 50 ms, the
// read-only note under 30 ms (both beside a plain QTextEdit of the same text);
// a keystroke mid-note with its change handling and repaint, median under
// 4 ms and 99th percentile under 16 ms; the transcript's first paint under
// 100 ms and a new search highlighted under 16 ms.

#include "text/cita_marking.h"
#include "text/note_markdown.h"
#include "text/reference_grammar.h"
#include "ui/widgets/notes/note_editor.h"
#include "ui/widgets/notes/note_markdown_view.h"
#include "ui/widgets/notes/note_text_controller.h"
#include "ui/widgets/notes/transcript_chat.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QTextEdit>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// Built once and shared by the benchmarks. The fixed seed repeats the same draws on every run, so
// timings from different runs are of comparable text.
QString longNote()
{
    static const QString note = [] {
        std::mt19937 random(7);
        // Gives 0 to n - 1; n must be positive.
        auto pick = [&](int n) { return int(random() % unsigned(n)); };
        const QStringList words{"paciente", "refiere", "ansiedad", "insomnio", "vínculo", "madre", "trabajo",
                                "sesión", "angustia", "duelo", "síntomas", "semana", "pareja", "sueño"};
        auto sentence = [&] {
            QString s;
            const int count = 8 + pick(12);
            for (int w = 0; w < count; ++w) {
                if (w > 0)
                    s += u' ';
                // Of twelve kinds, one makes the word bold, one puts a reference from 1 to 400 in
                // its place, and ten leave it plain.
                const int kind = pick(12);
                const QString word = words[pick(int(words.size()))];
                if (kind == 0)
                    s += QStringLiteral("**") + word + QStringLiteral("**");
                else if (kind == 1)
                    s += QStringLiteral("(ver %1)").arg(1 + pick(400));
                else
                    s += word;
            }
            return s + u'.';
        };
        QString md;
        int photos = 0;
        int section = 0;
        // The size is tested only between sections, so the note ends on a whole section and runs
        // somewhat past 65,000 characters.
        while (md.size() < 65000) {
            md += QStringLiteral("**Sección %1**\n\n").arg(++section);
            for (int p = 0; p < 3; ++p)
                md += sentence() + u' ' + sentence() + QStringLiteral("\n\n");
            for (int i = 0; i < 4; ++i)
                md += QStringLiteral("- ") + sentence() + u'\n';
            md += u'\n';
            for (int i = 0; i < 3; ++i)
                md += QString::number(i + 1) + QStringLiteral(". ") + sentence() + u'\n';
            md += u'\n';
            // A photo follows every third section, so the tenth would come after section 30.
            if (section % 3 == 0 && photos < 10)
                md += QStringLiteral("![](nota-imagen:%1)\n\n").arg(++photos);
        }
        return md;
    }();
    return note;
}

// Built anew on each call, unlike longNote(), which is why callers fetch it before their timing
// loop.
QList<models::TurnoDto> longTranscript()
{
    QList<models::TurnoDto> turnos;
    for (int i = 1; i <= 2000; ++i) {
        models::TurnoDto::Fields f;
        f.orden = i;
        f.rol = models::RolTurno(i % 2 ? 1 : 2);
        f.hablante = QStringLiteral("h%1").arg(i % 2);
        // Turns start six seconds apart and last five, leaving a second of silence. The last one
        // ends at 12,005,000 ms, well within an int.
        f.inicioMs = i * 6000;
        f.finMs = f.inicioMs + 5000;
        f.texto = i % 2 ? QStringLiteral("¿Y cómo te sentiste cuando eso pasó durante la semana?")
                        : QStringLiteral("Me siento triste, pero dormí un poco mejor; el martes hablé con mi hermana y "
                                         "quedamos en vernos el domingo.");
        turnos.append(models::TurnoDto(f));
    }
    return turnos;
}

// Takes its own copy of the samples, in milliseconds, because it sorts them.
void report(benchmark::State &state, std::vector<double> samples)
{
    if (samples.empty())
        return;
    std::sort(samples.begin(), samples.end());
    // With an even count this is the upper of the two middle samples: index 150 of 300.
    state.counters["median_ms"] = samples[samples.size() / 2];
    // For 300 samples this is index 297, the third slowest. For the runs of 10, 15 or 50 it lands
    // on the last index, so there the figure is simply the slowest sample.
    state.counters["p99_ms"] = samples[std::min(samples.size() - 1, size_t(double(samples.size()) * 0.99))];
}

void BM_OpenEditorToFirstFrame(benchmark::State &state)
{
    const QString markdown = longNote();
    std::vector<double> samples;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // Inside the timed part, so converting the markdown counts as opening. Declared before the
        // page, it is destroyed after it, and the editor never outlives the controller it points
        // to.
        NoteTextController controller(ui::markdownToDelta(markdown));
        // As on the note screens: the editor grows with its text inside the page's scroll view.
        QScrollArea page;
        page.setWidgetResizable(true);
        // The scroll area takes ownership and deletes the editor with the page.
        page.setWidget(new NoteEditor({&controller}));
        page.resize(760, 900);
        // Renders the widget into a pixmap, laying it out first, without a window having to be
        // shown.
        const QPixmap frame = page.grab();
        benchmark::DoNotOptimize(frame.cacheKey());
        // Taken before the page is destroyed, so the reported median leaves out the teardown that
        // the benchmark's own mean includes.
        samples.push_back(timer.nsecsElapsed() / 1e6);
    }
    report(state, samples);
}
BENCHMARK(BM_OpenEditorToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(15);

void BM_OpenNoteMarkdownToFirstFrame(benchmark::State &state)
{
    const QString markdown = longNote();
    std::vector<double> samples;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QScrollArea page;
        page.setWidgetResizable(true);
        // The view gets the raw markdown, so the work of turning it into a formatted note is timed
        // too.
        page.setWidget(new NoteMarkdown({markdown, {}, [](const QList<qint64> &) {}, {}, {}, {}}));
        page.resize(760, 900);
        const QPixmap frame = page.grab();
        benchmark::DoNotOptimize(frame.cacheKey());
        samples.push_back(timer.nsecsElapsed() / 1e6);
    }
    report(state, samples);
}
BENCHMARK(BM_OpenNoteMarkdownToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(15);

void BM_PlainTextEditBaseline(benchmark::State &state)
{
    const QString markdown = longNote();
    std::vector<double> samples;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QTextEdit edit;
        // The markdown signs stay as literal characters, giving the cost of the text without
        // formatting. This widget scrolls its own content and is not stretched inside a page.
        edit.setPlainText(markdown);
        edit.resize(760, 900);
        const QPixmap frame = edit.grab();
        benchmark::DoNotOptimize(frame.cacheKey());
        samples.push_back(timer.nsecsElapsed() / 1e6);
    }
    report(state, samples);
}
BENCHMARK(BM_PlainTextEditBaseline)->Unit(benchmark::kMillisecond)->Iterations(15);

// One character typed mid-note, what the note screen does on each change
// (the quote-picker trigger, marcarCitas) and the repaint.
void BM_KeystrokeMidNote(benchmark::State &state)
{
    NoteTextController controller(ui::markdownToDelta(longNote()));
    QScrollArea page;
    page.setWidgetResizable(true);
    auto *editorWidget = new NoteEditor({&controller});
    page.setWidget(editorWidget);
    NoteEditor &editor = *editorWidget;
    page.resize(760, 900);
    page.show();
    // Showing the page and handling its events gets the first layout and paint over with before
    // anything is timed.
    QCoreApplication::processEvents();
    // Marks the whole note once beforehand, so the first keystroke does not carry that initial
    // work.
    ui::marcarCitas(controller);
    const int middle = controller.length() / 2;
    controller.setCaret(middle);
    // Brings the caret's line into the visible part of the page, so that the repaint covers the
    // text being changed.
    page.ensureVisible(0, editor.textEdit()->cursorRect().center().y());
    page.grab();
    std::vector<double> samples;
    QString lastInserted;
    // Sender and receiver live in the same thread, so the slot runs inside typeText() and
    // lastInserted is already current when the trigger check reads it.
    QObject::connect(&controller, &NoteTextController::changed, &controller,
                     [&](const NoteChange &change) { lastInserted = change.inserted; });
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        controller.typeText(QStringLiteral("a"));
        const QString text = controller.plainText();
        const int caret = controller.selection().start();
        benchmark::DoNotOptimize(ui::disparadorCita(lastInserted, text.left(caret)));
        ui::marcarCitas(controller);
        // repaint() paints before returning. With update() the painting would wait for the event
        // loop and fall outside the sample.
        editor.textEdit()->viewport()->repaint();
        samples.push_back(timer.nsecsElapsed() / 1e6);
    }
    report(state, samples);
}
// Enough keystrokes for the 99th percentile to differ from the slowest one. They all go into the
// same note, which ends 300 letters longer.
BENCHMARK(BM_KeystrokeMidNote)->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_TranscriptFirstPaint(benchmark::State &state)
{
    const QList<models::TurnoDto> turnos = longTranscript();
    std::vector<double> samples;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QScrollArea scroll;
        scroll.setWidgetResizable(true);
        TranscriptChat::Params params;
        // QList shares its data, so this does not copy the 2,000 turns.
        params.turnos = turnos;
        scroll.setWidget(new TranscriptChat(params));
        scroll.resize(760, 900);
        const QPixmap frame = scroll.grab();
        benchmark::DoNotOptimize(frame.cacheKey());
        samples.push_back(timer.nsecsElapsed() / 1e6);
    }
    report(state, samples);
}
BENCHMARK(BM_TranscriptFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_TranscriptNewSearch(benchmark::State &state)
{
    QScrollArea scroll;
    scroll.setWidgetResizable(true);
    TranscriptChat::Params params;
    params.turnos = longTranscript();
    // One widget serves all the searches, so only the change of query is timed and not the
    // building of the chat.
    auto *chat = new TranscriptChat(params);
    scroll.setWidget(chat);
    scroll.resize(760, 900);
    scroll.show();
    QCoreApplication::processEvents();
    scroll.grab();
    const QStringList searches{"triste", "hermana", "semana", "domingo", "mejor"};
    std::vector<double> samples;
    int i = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // Cycling through five words makes each query differ from the one before. Every word
        // occurs in half of the turns, so each search has 1,000 turns to highlight.
        params.consulta = searches[i++ % searches.size()];
        chat->setParams(params);
        scroll.viewport()->repaint();
        samples.push_back(timer.nsecsElapsed() / 1e6);
    }
    report(state, samples);
}
BENCHMARK(BM_TranscriptNewSearch)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

int main(int argc, char **argv)
{
    // Has to be set before QApplication is constructed, since that is when Qt picks its platform
    // plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Widgets need a QApplication, hence a main() of its own here. It comes first and removes the
    // arguments Qt knows, then the benchmark library reads the rest.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
