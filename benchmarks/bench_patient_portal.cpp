// A patient with 500 past and 20 upcoming sessions: reading their list from
// the reply's bytes, against a plain parse of the same bytes into a JSON tree
// (target: at most twice as long), and filling the desktop sessions cards
// with every row and laying them out (target: under 50 ms).
#include "models/patient_side/mis_sesiones_dto.h"
#include "ui/theme/app_fonts.h"
#include "ui/views/client_sessions/client_sessions_rows.h"

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <QApplication>
#include <QVBoxLayout>
#include <QWidget>

namespace {

QByteArray replyBytes()
{
    nlohmann::ordered_json body;
    body["proximas"] = nlohmann::ordered_json::array();
    body["pasadas"] = nlohmann::ordered_json::array();
    const QDateTime base(QDate(2026, 12, 14), QTime(13, 0), Qt::UTC);
    const auto item = [&](int days, int estado, int modalidad) {
        nlohmann::ordered_json one;
        one["inicioUtc"] = base.addDays(days).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")).toStdString();
        one["finUtc"] = base.addDays(days).addSecs(50 * 60).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")).toStdString();
        one["terapeutaNombre"] = "Lucía Fernández";
        one["estado"] = estado;
        one["modalidad"] = modalidad;
        return one;
    };
    for (int i = 1; i <= 20; ++i)
        body["proximas"].push_back(item(i * 7, i % 3 == 0 ? 1 : 2, i % 2));
    for (int i = 1; i <= 500; ++i)
        body["pasadas"].push_back(item(-i * 7, i % 5 == 0 ? 3 : 4, i % 2));
    return QByteArray::fromStdString(body.dump());
}

void BM_MisSesionesRead(benchmark::State &state)
{
    const QByteArray bytes = replyBytes();
    for (auto _ : state) {
        const std::optional<core::JsonDocument> document = core::JsonDocument::parse(bytes);
        models::MisSesionesDto list = models::MisSesionesDto::fromJson(core::JsonReader(*document));
        benchmark::DoNotOptimize(list);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

void BM_PlainJsonParse(benchmark::State &state)
{
    const QByteArray bytes = replyBytes();
    for (auto _ : state) {
        nlohmann::json tree = nlohmann::json::parse(bytes.constBegin(), bytes.constEnd());
        benchmark::DoNotOptimize(tree);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

void BM_SessionsDesktopRows(benchmark::State &state)
{
    const QByteArray bytes = replyBytes();
    const models::MisSesionesDto list =
        models::MisSesionesDto::fromJson(core::JsonReader(*core::JsonDocument::parse(bytes)));
    for (auto _ : state) {
        QWidget page;
        auto *columns = new QHBoxLayout(&page);
        auto *upcoming = new QVBoxLayout;
        auto *past = new QVBoxLayout;
        columns->addLayout(upcoming);
        columns->addLayout(past);
        client_sessions_rows::fill(upcoming, list.proximas(), QString(), client_sessions_rows::Face::desktop);
        client_sessions_rows::fill(past, list.pasadas(), QString(), client_sessions_rows::Face::desktop);
        page.resize(1120, 800);
        page.layout()->activate();
        benchmark::DoNotOptimize(page.sizeHint());
    }
}

} // namespace

BENCHMARK(BM_MisSesionesRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainJsonParse)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SessionsDesktopRows)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppFonts::loadAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
