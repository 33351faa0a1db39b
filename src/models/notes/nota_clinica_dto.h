#pragma once

#include "app_export.h"
#include "core/json.h"
#include "models/notes/contenido_nota_dto.h"
#include "models/notes/correccion_dto.h"
#include "models/notes/etapas_nota_dto.h"
#include "models/notes/nota_imagen_dto.h"
#include "models/notes/razonamiento_paso_dto.h"
#include "models/templates/seccion_plantilla_dto.h"
#include "models/notes/sugerencia_nota_dto.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <optional>
#include <utility>

namespace models {

// A session's clinical note as the server holds it: its state and style, the
// template and framework it follows, the content (current and as generated),
// the generation's progress and reasoning, speaker corrections, suggestions
// and images.
//
// States (`estado`): 0 queued, 1 correcting speakers, 2 writing (all three
// "being generated"), 3 ready for review, 4 approved (both "finished"),
// 5 failed (`error` holds the server's message when it has one).
//
// Its text form carries the note: never log it.
class APP_EXPORT NotaClinicaDto
{
public:
    struct Fields {
        QString id;
        QString sesionId;
        int estado = 0; // see the states above
        int estiloNota = 0; // 0 SOAP, 1 DAP, 2 BIRP, 3 GIRP
        int enfoqueTerapeutico = 0; // sent back on regeneration
        std::optional<QString> marcoTerapeuticoId;
        std::optional<QString> marcoNombre;
        std::optional<QString> plantillaNotaId;
        std::optional<QString> plantillaNombre;
        std::optional<ContenidoNotaDto> contenido; // with the therapist's edits
        std::optional<ContenidoNotaDto> contenidoGenerado; // exactly as the AI wrote it
        bool editadaPorTerapeuta = false;
        std::optional<QString> razonamiento;
        std::optional<QString> modelo;
        int duracionMs = 0;
        std::optional<QString> error;
        std::optional<QDateTime> generadaEn;
        std::optional<QDateTime> aprobadaEn;
        int numeroVersion = 0;
        QList<CorreccionDto> correcciones;
        bool transcripcionIncompleta = false; // written from an incomplete transcript
        EtapasNotaDto etapas; // the default stage record when missing
        QList<RazonamientoPasoDto> razonamientoPasos;
        QList<SeccionPlantillaDto> plantilla;
        QList<SugerenciaNotaDto> sugerencias;
        bool sugerenciasPendientes = false; // suggestions still being produced
        QList<NotaImagenDto> imagenes;

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    NotaClinicaDto() = default;
    explicit NotaClinicaDto(Fields fields) : _f(std::move(fields)) {}

    // Throws core::JsonTypeError when `id` or `sesionId` is missing or
    // null, or any value (nested records included) has the wrong kind.
    static NotaClinicaDto fromJson(const core::Json &json);
    static NotaClinicaDto fromJson(const core::JsonReader &reader);
    // Every key, in order; absent values as null.
    core::Json toJson() const;

    const QString &id() const { return _f.id; }
    const QString &sesionId() const { return _f.sesionId; }
    int estado() const { return _f.estado; }
    int estiloNota() const { return _f.estiloNota; }
    int enfoqueTerapeutico() const { return _f.enfoqueTerapeutico; }
    const std::optional<QString> &marcoTerapeuticoId() const { return _f.marcoTerapeuticoId; }
    const std::optional<QString> &marcoNombre() const { return _f.marcoNombre; }
    const std::optional<QString> &plantillaNotaId() const { return _f.plantillaNotaId; }
    const std::optional<QString> &plantillaNombre() const { return _f.plantillaNombre; }
    const std::optional<ContenidoNotaDto> &contenido() const { return _f.contenido; }
    const std::optional<ContenidoNotaDto> &contenidoGenerado() const { return _f.contenidoGenerado; }
    bool editadaPorTerapeuta() const { return _f.editadaPorTerapeuta; }
    const std::optional<QString> &razonamiento() const { return _f.razonamiento; }
    const std::optional<QString> &modelo() const { return _f.modelo; }
    int duracionMs() const { return _f.duracionMs; }
    const std::optional<QString> &error() const { return _f.error; }
    const std::optional<QDateTime> &generadaEn() const { return _f.generadaEn; }
    const std::optional<QDateTime> &aprobadaEn() const { return _f.aprobadaEn; }
    int numeroVersion() const { return _f.numeroVersion; }
    const QList<CorreccionDto> &correcciones() const { return _f.correcciones; }
    bool transcripcionIncompleta() const { return _f.transcripcionIncompleta; }
    const EtapasNotaDto &etapas() const { return _f.etapas; }
    const QList<RazonamientoPasoDto> &razonamientoPasos() const { return _f.razonamientoPasos; }
    const QList<SeccionPlantillaDto> &plantilla() const { return _f.plantilla; }
    const QList<SugerenciaNotaDto> &sugerencias() const { return _f.sugerencias; }
    bool sugerenciasPendientes() const { return _f.sugerenciasPendientes; }
    const QList<NotaImagenDto> &imagenes() const { return _f.imagenes; }

    const Fields &fields() const { return _f; }

    // The note a screen shows for a session before the server sent one: no
    // id, state 0, everything empty.
    static NotaClinicaDto placeholder(const QString &sesionId);

    bool isGenerating() const { return _f.estado >= 0 && _f.estado <= 2; }
    bool isFinished() const { return _f.estado == 3 || _f.estado == 4; }
    bool isFailed() const { return _f.estado == 5; }

    // Copies with one field replaced; none clears `contenido` or `error`.
    NotaClinicaDto withContenido(std::optional<ContenidoNotaDto> contenido) const;
    NotaClinicaDto withError(std::optional<QString> error) const;
    NotaClinicaDto withEstado(int estado) const;

    friend bool operator==(const NotaClinicaDto &, const NotaClinicaDto &) = default;
    std::size_t hash() const;
    QString toString() const;

private:
    Fields _f;
};

inline std::size_t qHash(const NotaClinicaDto &record, std::size_t seed = 0) noexcept
{
    return record.hash() ^ seed;
}

} // namespace models
