#pragma once

#include "app_export.h"
#include "core/json.h"
#include "models/shared/record_codes.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <optional>
#include <utility>

namespace models {

// One recorded therapy session: the therapist, the appointment and patient it
// belongs to, the recording's times and length, how far its transcription has
// come, and its title, summary and key points.
//
// Its text form carries the summary and key points: never log it.
class APP_EXPORT SesionDto
{
public:
    struct Fields {
        QString id;
        QString terapeutaId;
        std::optional<QString> reservationId; // none when not started from an appointment
        std::optional<QString> pacienteId;
        std::optional<QString> pacienteNombre;
        std::optional<QString> titulo;
        std::optional<QString> resumen;
        QStringList hitos;
        bool esPrueba = false;  // a test recording, never a note to review
        bool esArchivo = false; // the audio came from a file
        EstadoTranscripcion estadoTranscripcion = EstadoTranscripcion::grabando;
        std::optional<QDateTime> grabacionIniciadaEn;   // UTC
        std::optional<QDateTime> grabacionFinalizadaEn; // UTC; none while the server keeps it open
        std::optional<int> duracionGrabadaSeg;
        std::optional<int> totalTramos;
        std::optional<int> numeroSesion;
        bool cerradaAutomaticamente = false;

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    SesionDto() = default;
    explicit SesionDto(Fields fields) : _f(std::move(fields)) {}

    // Throws core::JsonTypeError when `id` or `terapeutaId` is missing or
    // null, or any value has the wrong kind.
    static SesionDto fromJson(const core::Json &json);
    static SesionDto fromJson(const core::JsonReader &reader);
    core::Json toJson() const;

    const QString &id() const { return _f.id; }
    const QString &terapeutaId() const { return _f.terapeutaId; }
    const std::optional<QString> &reservationId() const { return _f.reservationId; }
    const std::optional<QString> &pacienteId() const { return _f.pacienteId; }
    const std::optional<QString> &pacienteNombre() const { return _f.pacienteNombre; }
    const std::optional<QString> &titulo() const { return _f.titulo; }
    const std::optional<QString> &resumen() const { return _f.resumen; }
    const QStringList &hitos() const { return _f.hitos; }
    bool esPrueba() const { return _f.esPrueba; }
    bool esArchivo() const { return _f.esArchivo; }
    EstadoTranscripcion estadoTranscripcion() const { return _f.estadoTranscripcion; }
    const std::optional<QDateTime> &grabacionIniciadaEn() const { return _f.grabacionIniciadaEn; }
    const std::optional<QDateTime> &grabacionFinalizadaEn() const { return _f.grabacionFinalizadaEn; }
    const std::optional<int> &duracionGrabadaSeg() const { return _f.duracionGrabadaSeg; }
    const std::optional<int> &totalTramos() const { return _f.totalTramos; }
    const std::optional<int> &numeroSesion() const { return _f.numeroSesion; }
    bool cerradaAutomaticamente() const { return _f.cerradaAutomaticamente; }

    const Fields &fields() const { return _f; }

    // The transcript is complete (with or without missing tramos), so a note
    // can exist.
    bool hasFinalTranscript() const { return isTranscripcionFinal(_f.estadoTranscripcion); }

    friend bool operator==(const SesionDto &, const SesionDto &) = default;
    std::size_t hash() const;
    QString toString() const;

private:
    Fields _f;
};

inline std::size_t qHash(const SesionDto &record, std::size_t seed = 0) noexcept
{
    return record.hash() ^ seed;
}

} // namespace models
