#pragma once

#include "app_export.h"
#include "models/notes/etapas_nota_dto.h"
#include "models/assistant/mensaje_consulta_dto.h"
#include "models/notes/nota_clinica_dto.h"
#include "models/notes/razonamiento_paso_dto.h"
#include "models/notes/seccion_nota_dto.h"

#include <QList>
#include <QString>

// What the notes hub announces, one event per hub message. Events carry no
// room: every listener receives every event and keeps those of the session,
// answer or conversation it follows. Listeners tell the kinds apart by `kind`
// (or by casting to the subclass).
//
// The family is kept in one header on purpose: each subclass is a plain value
// with its fields and nothing else.

enum class NotaHubEventKind {
    estado,
    etapas,
    razonamientoPaso,
    parcial,
    correcciones,
    lista,
    error,
    consultaEstado,
    consultaParcial,
    consultaLista,
    consultaError,
    consultaTitulo,
};

class APP_EXPORT NotaHubEvent
{
public:
    virtual ~NotaHubEvent() = default;
    virtual NotaHubEventKind kind() const = 0;
};

// "EstadoNota": the note's state changed (a note state, 0 to 5).
class APP_EXPORT NotaEstadoEvent final : public NotaHubEvent
{
public:
    NotaEstadoEvent(QString sesionId, int estado) : sesionId(std::move(sesionId)), estado(estado) {}
    NotaHubEventKind kind() const override { return NotaHubEventKind::estado; }
    const QString sesionId;
    const int estado;
};

// "EtapasNota": progress by stage.
class APP_EXPORT NotaEtapasEvent final : public NotaHubEvent
{
public:
    NotaEtapasEvent(QString sesionId, models::EtapasNotaDto etapas) : sesionId(std::move(sesionId)), etapas(std::move(etapas)) {}
    NotaHubEventKind kind() const override { return NotaHubEventKind::etapas; }
    const QString sesionId;
    const models::EtapasNotaDto etapas;
};

// "RazonamientoPaso": one more reasoning step.
class APP_EXPORT NotaRazonamientoPasoEvent final : public NotaHubEvent
{
public:
    NotaRazonamientoPasoEvent(QString sesionId, models::RazonamientoPasoDto paso) : sesionId(std::move(sesionId)), paso(std::move(paso)) {}
    NotaHubEventKind kind() const override { return NotaHubEventKind::razonamientoPaso; }
    const QString sesionId;
    const models::RazonamientoPasoDto paso;
};

// "NotaParcial": the sections written so far (possibly none).
class APP_EXPORT NotaParcialEvent final : public NotaHubEvent
{
public:
    NotaParcialEvent(QString sesionId, QList<models::SeccionNotaDto> secciones) : sesionId(std::move(sesionId)), secciones(std::move(secciones)) {}
    NotaHubEventKind kind() const override { return NotaHubEventKind::parcial; }
    const QString sesionId;
    const QList<models::SeccionNotaDto> secciones;
};

// "CorreccionesListas": speaker corrections applied and only suggested.
class APP_EXPORT NotaCorreccionesEvent final : public NotaHubEvent
{
public:
    NotaCorreccionesEvent(QString sesionId, int aplicadas, int sugeridas)
        : sesionId(std::move(sesionId)), aplicadas(aplicadas), sugeridas(sugeridas) {}
    NotaHubEventKind kind() const override { return NotaHubEventKind::correcciones; }
    const QString sesionId;
    const int aplicadas;
    const int sugeridas;
};

// "NotaLista": the finished note.
class APP_EXPORT NotaListaEvent final : public NotaHubEvent
{
public:
    NotaListaEvent(QString sesionId, models::NotaClinicaDto nota) : sesionId(std::move(sesionId)), nota(std::move(nota)) {}
    NotaHubEventKind kind() const override { return NotaHubEventKind::lista; }
    const QString sesionId;
    const models::NotaClinicaDto nota;
};

// "NotaError": generation failed, with the server's reason.
class APP_EXPORT NotaErrorEvent final : public NotaHubEvent
{
public:
    NotaErrorEvent(QString sesionId, QString mensaje) : sesionId(std::move(sesionId)), mensaje(std::move(mensaje)) {}
    NotaHubEventKind kind() const override { return NotaHubEventKind::error; }
    const QString sesionId;
    const QString mensaje;
};

// "RespuestaEstado": what the assistant is doing for an answer ("buscando",
// "pensando", "escribiendo").
class APP_EXPORT ConsultaEstadoEvent final : public NotaHubEvent
{
public:
    ConsultaEstadoEvent(QString mensajeId, QString estado) : mensajeId(std::move(mensajeId)), estado(std::move(estado)) {}
    NotaHubEventKind kind() const override { return NotaHubEventKind::consultaEstado; }
    const QString mensajeId;
    const QString estado;
};

// "RespuestaParcial": the next piece of an answer, to be appended.
class APP_EXPORT ConsultaParcialEvent final : public NotaHubEvent
{
public:
    ConsultaParcialEvent(QString mensajeId, QString texto) : mensajeId(std::move(mensajeId)), texto(std::move(texto)) {}
    NotaHubEventKind kind() const override { return NotaHubEventKind::consultaParcial; }
    const QString mensajeId;
    const QString texto;
};

// "RespuestaLista": the finished answer.
class APP_EXPORT ConsultaListaEvent final : public NotaHubEvent
{
public:
    explicit ConsultaListaEvent(models::MensajeConsultaDto mensaje) : mensaje(std::move(mensaje)) {}
    NotaHubEventKind kind() const override { return NotaHubEventKind::consultaLista; }
    const models::MensajeConsultaDto mensaje;
};

// "RespuestaError": the answer failed.
class APP_EXPORT ConsultaErrorEvent final : public NotaHubEvent
{
public:
    ConsultaErrorEvent(QString mensajeId, QString error) : mensajeId(std::move(mensajeId)), error(std::move(error)) {}
    NotaHubEventKind kind() const override { return NotaHubEventKind::consultaError; }
    const QString mensajeId;
    const QString error;
};

// "ConsultaTitulo": a conversation got its title.
class APP_EXPORT ConsultaTituloEvent final : public NotaHubEvent
{
public:
    ConsultaTituloEvent(QString conversacionId, QString titulo) : conversacionId(std::move(conversacionId)), titulo(std::move(titulo)) {}
    NotaHubEventKind kind() const override { return NotaHubEventKind::consultaTitulo; }
    const QString conversacionId;
    const QString titulo;
};
