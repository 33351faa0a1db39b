// A long clinical note (about twenty pages, ~60 KB of markdown) loaded into
// the editor, saved back and parsed for transcript references. Each must stay
// well under a frame: target below 5 ms.

#include "text/cita_marking.h"
#include "text/note_markdown.h"
#include "text/reference_grammar.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

// Times four operations on one generated note: markdown to delta, delta back to markdown, parsing
// its references and marking them. The note is built on the first call and kept in a static. Each
// benchmark fetches it, and converts it where a delta is needed, before its timed loop, so
// generation never counts.
QString longNote()
{
    static const QString note = [] {
        // The fixed seed gives the same text on every run of one build, so its timings can be
        // compared between runs.
        std::mt19937 random(42);
        auto pick = [&](int n) { return int(random() % unsigned(n)); };
        const QStringList words{"paciente", "refiere", "ansiedad", "insomnio", "vínculo", "madre", "trabajo",
                                "sesión", "angustia", "duelo", "síntomas", "semana", "pareja", "sueño"};
        auto sentence = [&] {
            QString s;
            const int count = 8 + pick(12);
            for (int w = 0; w < count; ++w) {
                if (w > 0)
                    s += u' ';
                // Of the 14 kinds, 0 to 3 produce markup or references and the other ten leave a
                // plain word. A range takes its start from 0-199 and its end from 200-399, so it
                // always ascends.
                const int kind = pick(14);
                const QString word = words[pick(int(words.size()))];
                if (kind == 0)
                    s += QStringLiteral("**") + word + QStringLiteral("**");
                else if (kind == 1)
                    s += u'*' + word + u'*';
                else if (kind == 2)
                    s += QStringLiteral("(ver %1)").arg(pick(400));
                else if (kind == 3)
                    s += QStringLiteral("“%1 %2” (ver %3-%4)").arg(word, words[pick(int(words.size()))])
                             .arg(pick(200)).arg(200 + pick(200));
                else
                    s += word;
            }
            return s + u'.';
        };
        QString md;
        int section = 0;
        // The length is tested only between sections, so the note ends on a whole section somewhat
        // past 60000 UTF-16 units.
        while (md.size() < 60000) {
            md += QStringLiteral("## Sección %1\n\n").arg(++section);
            for (int p = 0; p < 3; ++p)
                md += sentence() + u' ' + sentence() + QStringLiteral("\n\n");
            for (int i = 0; i < 4; ++i)
                md += QStringLiteral("- ") + sentence() + u'\n';
            md += u'\n';
            for (int i = 0; i < 3; ++i)
                md += QString::number(i + 1) + QStringLiteral(". ") + sentence() + u'\n';
            md += QStringLiteral("\n> ") + sentence() + QStringLiteral("\n\n");
            if (section % 4 == 0)
                md += QStringLiteral("![](nota-imagen:%1)\n\n---\n\n").arg(section);
        }
        return md;
    }();
    return note;
}

// Shares its name with the function it times, so the ui:: prefix is needed to reach the
// conversion.
void markdownToDelta(benchmark::State &state)
{
    const QString md = longNote();
    for (auto _ : state)
        benchmark::DoNotOptimize(ui::markdownToDelta(md));
    // Counts UTF-8 bytes, which exceed md.size() because accented letters and curly quotes take
    // more than one byte.
    state.counters["bytes"] = double(md.toUtf8().size());
}

void deltaToMarkdown(benchmark::State &state)
{
    const ui::NoteDelta delta = ui::markdownToDelta(longNote());
    for (auto _ : state)
        benchmark::DoNotOptimize(ui::deltaToMarkdown(delta));
}

void parseNoteText(benchmark::State &state)
{
    const QString md = longNote();
    for (auto _ : state)
        benchmark::DoNotOptimize(ui::parseNoteText(md, 400));
}

void marcarCitas(benchmark::State &state)
{
    const ui::NoteDelta loaded = ui::markdownToDelta(longNote());
    for (auto _ : state) {
        // Marking changes the delta in place, so each iteration starts from a fresh unmarked copy.
        // That copy is part of the measured time.
        ui::NoteDelta delta = loaded;
        ui::marcarCitas(delta);
        benchmark::DoNotOptimize(delta);
    }
}

} // namespace

BENCHMARK(markdownToDelta)->Unit(benchmark::kMillisecond);
BENCHMARK(deltaToMarkdown)->Unit(benchmark::kMillisecond);
BENCHMARK(parseNoteText)->Unit(benchmark::kMillisecond);
BENCHMARK(marcarCitas)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
