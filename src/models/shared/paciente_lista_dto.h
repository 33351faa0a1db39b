#pragma once

#include "app_export.h"
#include "core/json.h"
#include "models/shared/record_codes.h"
#include "models/shared/sesion_reciente_dto.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <optional>
#include <utility>

namespace models {

// A patient as the therapist sees them: contact, the settings that steer the
// notes (style or own template, approach or own framework), the consent to
// record, the general note and a summary of the therapy so far.
//
// Its text form carries contact data, summaries and the general note: never
// log it.
class APP_EXPORT PacienteListaDto
{
public:
    struct Fields {
        QString id;
        QString nombre;
        QString apellido;
        QString nombreCompleto;
        std::optional<QString> telefono;
        std::optional<QString> email;
        std::optional<int> duracionSesionMinutos;
        std::optional<double> precioSesion;
        bool whatsAppRecordatoriosOptOut = false;
        EstiloNota estiloNota = EstiloNota::soap;
        std::optional<QString> plantillaNotaId;
        std::optional<QString> plantillaNombre;
        std::optional<QString> marcoTerapeuticoId;
        std::optional<QString> marcoNombre;
        // None: the approach of the therapist's own profile.
        std::optional<EnfoqueTerapeutico> enfoqueTerapeutico;
        std::optional<QString> ultimaSesionId;
        std::optional<QDateTime> ultimaSesionEn; // UTC
        std::optional<QString> resumenUltimaSesion;
        QStringList hitosUltimaSesion;
        std::optional<QDate> enTerapiaDesde;
        int cantidadSesiones = 0; // 0: the next session is the first
        std::optional<int> ultimaSesionNumero;
        QList<SesionRecienteDto> sesionesRecientes; // newest first
        int sesionesPrevias = 0; // held before the patient was registered here
        std::optional<Modality> modalidadHabitual;
        std::optional<QString> notaGeneral; // markdown
        std::optional<QDateTime> notaGeneralActualizadaEn; // UTC
        bool consentimientoNotas = false;
        std::optional<QDateTime> consentimientoNotasEn; // UTC
        int proximaSesionNumero = 1;
        bool tieneCuenta = false;

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    PacienteListaDto() = default;
    explicit PacienteListaDto(Fields fields) : _f(std::move(fields)) {}

    // Throws core::JsonTypeError when `id`, `nombre` or `nombreCompleto` is
    // missing or null, any value has the wrong kind, or one recent session
    // cannot be read.
    static PacienteListaDto fromJson(const core::Json &json);
    static PacienteListaDto fromJson(const core::JsonReader &reader);
    core::Json toJson() const;

    const QString &id() const { return _f.id; }
    const QString &nombre() const { return _f.nombre; }
    const QString &apellido() const { return _f.apellido; }
    const QString &nombreCompleto() const { return _f.nombreCompleto; }
    const std::optional<QString> &telefono() const { return _f.telefono; }
    const std::optional<QString> &email() const { return _f.email; }
    const std::optional<int> &duracionSesionMinutos() const { return _f.duracionSesionMinutos; }
    const std::optional<double> &precioSesion() const { return _f.precioSesion; }
    bool whatsAppRecordatoriosOptOut() const { return _f.whatsAppRecordatoriosOptOut; }
    EstiloNota estiloNota() const { return _f.estiloNota; }
    const std::optional<QString> &plantillaNotaId() const { return _f.plantillaNotaId; }
    const std::optional<QString> &plantillaNombre() const { return _f.plantillaNombre; }
    const std::optional<QString> &marcoTerapeuticoId() const { return _f.marcoTerapeuticoId; }
    const std::optional<QString> &marcoNombre() const { return _f.marcoNombre; }
    const std::optional<EnfoqueTerapeutico> &enfoqueTerapeutico() const { return _f.enfoqueTerapeutico; }
    const std::optional<QString> &ultimaSesionId() const { return _f.ultimaSesionId; }
    const std::optional<QDateTime> &ultimaSesionEn() const { return _f.ultimaSesionEn; }
    const std::optional<QString> &resumenUltimaSesion() const { return _f.resumenUltimaSesion; }
    const QStringList &hitosUltimaSesion() const { return _f.hitosUltimaSesion; }
    const std::optional<QDate> &enTerapiaDesde() const { return _f.enTerapiaDesde; }
    int cantidadSesiones() const { return _f.cantidadSesiones; }
    const std::optional<int> &ultimaSesionNumero() const { return _f.ultimaSesionNumero; }
    const QList<SesionRecienteDto> &sesionesRecientes() const { return _f.sesionesRecientes; }
    int sesionesPrevias() const { return _f.sesionesPrevias; }
    const std::optional<Modality> &modalidadHabitual() const { return _f.modalidadHabitual; }
    const std::optional<QString> &notaGeneral() const { return _f.notaGeneral; }
    const std::optional<QDateTime> &notaGeneralActualizadaEn() const { return _f.notaGeneralActualizadaEn; }
    bool consentimientoNotas() const { return _f.consentimientoNotas; }
    const std::optional<QDateTime> &consentimientoNotasEn() const { return _f.consentimientoNotasEn; }
    int proximaSesionNumero() const { return _f.proximaSesionNumero; }
    bool tieneCuenta() const { return _f.tieneCuenta; }

    const Fields &fields() const { return _f; }

    // The usual modality is online (code 1); absent or any other code is in person.
    bool isUsuallyOnline() const { return _f.modalidadHabitual && isOnline(*_f.modalidadHabitual); }

    friend bool operator==(const PacienteListaDto &, const PacienteListaDto &) = default;
    std::size_t hash() const;
    QString toString() const;

private:
    Fields _f;
};

inline std::size_t qHash(const PacienteListaDto &record, std::size_t seed = 0) noexcept
{
    return record.hash() ^ seed;
}

} // namespace models
