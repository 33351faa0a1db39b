// The AI assistant: the last chunk of a 20 KB answer streamed in 400 chunks
// (the message update, the rich text and the bubble's layout), against a
// plain QLabel given the same text; and grouping 1,000 history entries.
#include "ui/views/assistant/ask_ai/ask_ai_view_model.h"
#include "ui/views/assistant/ask_ai/chat_rich_text.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QVBoxLayout>

namespace {

const QString kMark = QStringLiteral("{s:0b1c2d3e-4f50-6172-8394-a5b6c7d8e9f0}");

// About 20 KB of answer with the markup answers carry.
QString longAnswer()
{
    QString text;
    int i = 0;
    while (text.size() < 20'000) {
        text += QStringLiteral("**Sueño** y trabajo: duerme peor los días de oficina [F1] (ver %1-%2)")
                    .arg(i % 90 + 1)
                    .arg(i % 90 + 3)
                + kMark + QStringLiteral(" y lo dice así: “me evalúan todo el tiempo” (ver %1)").arg(i % 90 + 2) + kMark
                + QStringLiteral(".\n");
        ++i;
    }
    return text.left(20'000);
}

void BM_LastChunkOfStreamedAnswer(benchmark::State &state)
{
    const QString answer = longAnswer();
    const qsizetype chunk = answer.size() / 400;
    QWidget bubble;
    auto *layout = new QVBoxLayout(&bubble);
    // The answer as the view model holds it before the last chunk: source
    // marks already taken out.
    QString before = answer.left(answer.size() - chunk);
    before.remove(AskAiViewModel::citas());
    auto *rich = new ai::ChatRichText(before, {});
    layout->addWidget(rich);
    bubble.resize(680, 400);
    bubble.show();
    layout->activate();
    for (auto _ : state) {
        state.PauseTiming();
        rich->setAnswer(before);
        layout->activate();
        state.ResumeTiming();
        QString text = answer.left(answer.size() - chunk);
        text += QStringView(answer).mid(answer.size() - chunk); // the message update
        text.remove(AskAiViewModel::citas());
        rich->setAnswer(text);
        benchmark::DoNotOptimize(bubble.layout()->heightForWidth(680));
        layout->activate();
    }
}
BENCHMARK(BM_LastChunkOfStreamedAnswer)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_PlainLabelBaseline(benchmark::State &state)
{
    const QString answer = longAnswer();
    QWidget bubble;
    auto *layout = new QVBoxLayout(&bubble);
    auto *label = new QLabel;
    label->setWordWrap(true);
    layout->addWidget(label);
    bubble.resize(680, 400);
    bubble.show();
    int flip = 0;
    for (auto _ : state) {
        label->setText(answer.left(answer.size() - (flip++ % 2)));
        benchmark::DoNotOptimize(bubble.layout()->heightForWidth(680));
        layout->activate();
    }
}
BENCHMARK(BM_PlainLabelBaseline)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_GroupThousandChats(benchmark::State &state)
{
    QList<models::ConversacionResumenDto> chats;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < 1000; ++i) {
        models::ConversacionResumenDto::Fields f;
        f.id = QString::number(i);
        f.ultimaActividadEn = now.addSecs(-qint64(i) * 7 * 3600);
        chats.append(models::ConversacionResumenDto(f));
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(AskAiViewModel::groupChats(chats));
}
BENCHMARK(BM_GroupThousandChats)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
