/*
 * Converts the credit balance to and from JSON, leaving the nested purchase, pack and consumption
 * entries to their own types. Reading fills a local Fields first, so an exception from a nested
 * entry leaves no half-built object behind.
 */
#include "models/account/mis_creditos_dto.h"

namespace models {

MisCreditosDto MisCreditosDto::fromJson(const core::JsonReader &r)
{
    Fields f;
    f.saldo = r.optReal("saldo", 0.0);
    f.consumidos = r.optReal("consumidos", 0.0);
    f.totalCargado = r.optReal("totalCargado", 0.0);
    // The fallbacks 60 here and 6.0 below repeat the initialisers in Fields; change them together,
    // or an empty reply and a default-constructed value will differ.
    f.minutosSesion = r.opt<int>("minutosSesion").value_or(60);
    // Both weekly figures stay unset when absent, which keeps "unknown" apart from a real 0.
    f.sesionesPorSemana = r.opt<double>("sesionesPorSemana");
    f.creditosPorSemana = r.opt<double>("creditosPorSemana");
    f.avisoSaldoBajo = r.optReal("avisoSaldoBajo", 6.0);
    if (const auto compra = r.optObj("ultimaCompra"))
        f.ultimaCompra = UltimaCompraCreditosDto::fromJson(*compra);
    f.ultimosConsumos =
        r.list("ultimosConsumos", [](const core::JsonReader &item) { return ConsumoCreditosDto::fromJson(item); });
    if (const auto pack = r.optObj("packDesde"))
        f.packDesde = PackDesdeDto::fromJson(*pack);
    return MisCreditosDto(std::move(f));
}

core::Json MisCreditosDto::toJson() const
{
    core::JsonWriter w;
    w.put("saldo", _f.saldo)
        .put("consumidos", _f.consumidos)
        .put("totalCargado", _f.totalCargado)
        .put("minutosSesion", _f.minutosSesion)
        .put("sesionesPorSemana", _f.sesionesPorSemana)
        .put("creditosPorSemana", _f.creditosPorSemana)
        .put("avisoSaldoBajo", _f.avisoSaldoBajo);
    // An absent purchase is written as an explicit null, so the key appears either way;
    // `packDesde` follows the same rule.
    if (_f.ultimaCompra)
        w.put("ultimaCompra", _f.ultimaCompra->toJson());
    else
        w.putNull("ultimaCompra");
    w.putList("ultimosConsumos", _f.ultimosConsumos, [](const ConsumoCreditosDto &item) { return item.toJson(); });
    if (_f.packDesde)
        w.put("packDesde", _f.packDesde->toJson());
    else
        w.putNull("packDesde");
    return w.json();
}

} // namespace models
