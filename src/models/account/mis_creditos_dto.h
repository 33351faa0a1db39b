#pragma once

#include "app_export.h"
#include "core/json.h"
#include "models/account/consumo_creditos_dto.h"
#include "models/account/pack_desde_dto.h"
#include "models/account/ultima_compra_creditos_dto.h"

#include <QList>

#include <optional>
#include <utility>

namespace models {

// The therapist's credit balance as the server keeps it: what is left, what
// was used and loaded, the pace of use, the low-balance threshold and the
// latest consumptions.
class APP_EXPORT MisCreditosDto
{
public:
    struct Fields {
        double saldo = 0.0;
        double consumidos = 0.0;
        double totalCargado = 0.0;
        int minutosSesion = 60;
        std::optional<double> sesionesPorSemana;
        std::optional<double> creditosPorSemana;
        double avisoSaldoBajo = 6.0;
        std::optional<UltimaCompraCreditosDto> ultimaCompra;
        QList<ConsumoCreditosDto> ultimosConsumos;
        std::optional<PackDesdeDto> packDesde;

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    MisCreditosDto() = default;
    explicit MisCreditosDto(Fields fields) : _f(std::move(fields)) {}

    // Integers keep their integer part (90.7 reads 90); a value of another
    // JSON kind, a list element that is not an object or a `fecha` that is not
    // a date throws core::JsonTypeError, and nothing of the reply is kept.
    static MisCreditosDto fromJson(const core::JsonReader &reader);
    core::Json toJson() const;

    double saldo() const { return _f.saldo; }
    double consumidos() const { return _f.consumidos; }
    double totalCargado() const { return _f.totalCargado; }
    int minutosSesion() const { return _f.minutosSesion; }
    const std::optional<double> &sesionesPorSemana() const { return _f.sesionesPorSemana; }
    const std::optional<double> &creditosPorSemana() const { return _f.creditosPorSemana; }
    double avisoSaldoBajo() const { return _f.avisoSaldoBajo; }
    const std::optional<UltimaCompraCreditosDto> &ultimaCompra() const { return _f.ultimaCompra; }
    const QList<ConsumoCreditosDto> &ultimosConsumos() const { return _f.ultimosConsumos; }
    const std::optional<PackDesdeDto> &packDesde() const { return _f.packDesde; }
    const Fields &fields() const { return _f; }

    template <class M, class V>
    MisCreditosDto with(M Fields::*member, V &&value) const
    {
        Fields f = _f;
        f.*member = std::forward<V>(value);
        return MisCreditosDto(std::move(f));
    }

    friend bool operator==(const MisCreditosDto &, const MisCreditosDto &) = default;

private:
    Fields _f;
};

} // namespace models
