// The patient search palette over 2,000 loaded patients: each keystroke's
// filter (the query folded, the names folded once per load) must stay under
// 2 ms; the load's sorting and folding is timed apart.
#include "ui/views/today/search_palette/search_palette_dialog_model.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

using models::PacienteListaDto;

namespace {

const char *const kNombres[] = {"Martín", "Ana", "Federico", "Carolina", "Santiago", "Florencia", "Matías", "Gimena",
                                "Nicolás", "Agustina", "Bruno", "Paula", "Joaquín", "Sofía", "Álvaro", "Begoña"};
const char *const kApellidos[] = {"Pereira", "Sosa", "Giménez", "Benítez", "Olivera", "Acosta", "Cabrera", "Torres",
                                  "Fagúndez", "Ferreira", "Castro", "Techera", "Núñez", "Méndez", "Píriz", "Suárez"};

QList<PacienteListaDto> patients(int count)
{
    QList<PacienteListaDto> list;
    for (int n = 0; n < count; ++n) {
        PacienteListaDto::Fields f;
        f.id = QStringLiteral("p-%1").arg(n);
        f.nombre = QString::fromUtf8(kNombres[n % 16]);
        f.apellido = QString::fromUtf8(kApellidos[(n / 16) % 16]) + QLatin1Char(' ') + QString::number(n);
        f.nombreCompleto = f.nombre + QLatin1Char(' ') + f.apellido;
        f.cantidadSesiones = n % 30;
        list.append(PacienteListaDto(f));
    }
    return list;
}

void BM_PaletteLoad2000(benchmark::State &state)
{
    const QList<PacienteListaDto> list = patients(2000);
    SearchPaletteDialogModel model;
    for (auto _ : state)
        model.applyPatients(list);
}
BENCHMARK(BM_PaletteLoad2000)->Unit(benchmark::kMillisecond);

// One keystroke: the query set and the results read, as the dialog does. The
// queries go from a common prefix (many candidates) to a rare one.
void BM_PaletteKeystroke2000(benchmark::State &state)
{
    SearchPaletteDialogModel model;
    model.applyPatients(patients(2000));
    const QStringList queries{QStringLiteral("m"), QStringLiteral("ma"), QStringLiteral("mar"), QStringLiteral("MART"),
                              QStringLiteral("martín p"), QStringLiteral("nunez 19"), QStringLiteral("zzz")};
    qsizetype i = 0;
    for (auto _ : state) {
        model.setQuery(queries.at(i++ % queries.size()));
        benchmark::DoNotOptimize(model.results());
    }
}
BENCHMARK(BM_PaletteKeystroke2000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
