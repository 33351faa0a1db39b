#pragma once

#include "app_export.h"
#include "core/json.h"
#include "models/notes/contenido_nota_dto.h"
#include "models/notes/razonamiento_paso_dto.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <optional>
#include <utility>

namespace models {

// An earlier, stored version of a note.
//
// Its text form carries the note: never log it.
class APP_EXPORT NotaVersionDto
{
public:
    struct Fields {
        QString id;
        int numeroVersion = 0;
        int estado = 0; // a note state, as NotaClinicaDto::estado
        int estiloNota = 0; // 0 SOAP, 1 DAP, 2 BIRP, 3 GIRP
        int enfoqueTerapeutico = 0;
        std::optional<QString> marcoTerapeuticoId;
        std::optional<QString> marcoNombre;
        std::optional<ContenidoNotaDto> contenido;
        std::optional<QDateTime> creadaEn;
        std::optional<QDateTime> generadaEn;
        QList<RazonamientoPasoDto> razonamientoPasos;

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    NotaVersionDto() = default;
    explicit NotaVersionDto(Fields fields) : _f(std::move(fields)) {}

    // Throws core::JsonTypeError when `id` is missing or
    // null, or any value (nested records included) has the wrong kind.
    static NotaVersionDto fromJson(const core::Json &json);
    static NotaVersionDto fromJson(const core::JsonReader &reader);
    // Every key, in order; absent values as null.
    core::Json toJson() const;

    const QString &id() const { return _f.id; }
    int numeroVersion() const { return _f.numeroVersion; }
    int estado() const { return _f.estado; }
    int estiloNota() const { return _f.estiloNota; }
    int enfoqueTerapeutico() const { return _f.enfoqueTerapeutico; }
    const std::optional<QString> &marcoTerapeuticoId() const { return _f.marcoTerapeuticoId; }
    const std::optional<QString> &marcoNombre() const { return _f.marcoNombre; }
    const std::optional<ContenidoNotaDto> &contenido() const { return _f.contenido; }
    const std::optional<QDateTime> &creadaEn() const { return _f.creadaEn; }
    const std::optional<QDateTime> &generadaEn() const { return _f.generadaEn; }
    const QList<RazonamientoPasoDto> &razonamientoPasos() const { return _f.razonamientoPasos; }

    const Fields &fields() const { return _f; }

    friend bool operator==(const NotaVersionDto &, const NotaVersionDto &) = default;
    std::size_t hash() const;
    QString toString() const;

private:
    Fields _f;
};

inline std::size_t qHash(const NotaVersionDto &record, std::size_t seed = 0) noexcept
{
    return record.hash() ^ seed;
}

} // namespace models
