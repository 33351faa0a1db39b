#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/base_view_model.h"
#include "core/scheduler.h"
#include "models/assistant/conversacion_dto.h"
#include "models/assistant/conversacion_resumen_dto.h"
#include "models/assistant/mensaje_consulta_dto.h"
#include "models/shared/sesion_dto.h"
#include "models/shared/turno_dto.h"
#include "ui/views/assistant/ask_ai/chat_message.h"

#include <QDate>
#include <QHash>
#include <QMetaObject>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class NotaHubEvent;
class TextController;

// "/ask-ai-view": questions to the AI assistant about one patient. Loads the
// patient's conversation, joins the patient's consult room of the notes hub
// so answers stream in, sends questions, keeps the history with its search
// and scope, and opens cited transcript passages and session notes.
//
// The hub delivers the events of every joined consult room, unfiltered. An
// event is matched to a message by id; an unknown id goes only to the
// placeholder of a question whose POST has not returned, never to an answer
// that a new conversation, another conversation or another patient replaced.
class APP_EXPORT AskAiViewModel : public core::BaseViewModel
{
    Q_OBJECT

public:
    static QString chatsKey() { return QStringLiteral("chats"); }
    static QString quoteKey() { return QStringLiteral("quote"); }
    static QString defaultTitle() { return QStringLiteral("Preguntale a Halvora"); }
    static QString failedAnswerText() { return QStringLiteral("No pude responder. Intentá de nuevo."); }
    // A question sent that got no answer (`causa`: "el servidor no respondió
    // a tiempo", …) and whose answer has not come: nothing can tell whether
    // it arrived, so it is sent again only when the therapist asks.
    static QString sinRespuestaText(const QString &causa)
    {
        return QStringLiteral("No sabemos si tu pregunta llegó: %1. Si no aparece la respuesta, podés volver a "
                              "enviarla con «Reintentar».")
            .arg(causa);
    }
    static constexpr int historyDebounceMs = 300;

    explicit AskAiViewModel(std::optional<QString> pacienteId, QObject *parent = nullptr);
    ~AskAiViewModel() override;

    const std::optional<QString> &pacienteId() const { return _pacienteId; }
    const std::optional<QString> &routePacienteId() const { return _routePacienteId; }
    const std::optional<QString> &conversacionId() const { return _conversacionId; }
    const QString &historyQuery() const { return _historyQuery; }
    bool historyAllPatients() const { return _historyAllPatients; }
    const QList<models::ConversacionResumenDto> &chats() const { return _chats; }
    const QList<ai::ChatHistoryGroup> &chatGroups() const { return _chatGroups; }
    bool chatsLoaded() const { return _chatsLoaded; }
    // The last load of the history failed and none runs: the list is not
    // known to be empty, and the history says it could not be loaded.
    bool chatsFailed() const { return hasErrorFor(chatsKey()) && !busy(chatsKey()); }
    const QString &title() const { return _title; }
    const QString &subtitle() const { return _subtitle; }
    const std::optional<QString> &patientName() const { return _patientName; }
    const std::optional<QString> &indexingNotice() const { return _indexingNotice; }
    const std::optional<QString> &loadError() const { return _loadError; }
    bool asking() const { return _asking; }
    QStringList suggestions() const;
    TextController *draft() const { return _draft; }
    QList<ai::ChatMessage> messages() const { return _messages; }

    QString patientFirstName() const;
    QString patientInitials() const;

    core::Task<> load();
    core::Task<> ask(QString text);
    core::Task<> sendDraft();
    core::Task<> retry(ai::ChatMessage message);
    core::Task<> abrirChat(models::ConversacionResumenDto chat);
    void nuevoChat();

    void setHistoryQuery(const QString &text);
    void setHistoryAllPatients(bool value);
    core::Task<> loadChats();
    // Groups by the clinic's today ("HOY", "ESTA SEMANA", month names).
    static QList<ai::ChatHistoryGroup> groupChats(const QList<models::ConversacionResumenDto> &chats);
    static QList<ai::ChatHistoryGroup> groupChats(const QList<models::ConversacionResumenDto> &chats, QDate today);

    core::Task<> openQuote(QString sesionId, QList<qint64> orders);
    void openSource(const QString &label, const ai::ChatMessage &message);
    void copyMessage(const QString &text);

    void goBack();
    void verFicha();

    void dispose() override;

    // The two marks of an answer text.
    static const QRegularExpression &citas();
    // The text without its source marks (nor the blanks before them).
    static QString sinCitas(QString text);
    static const QRegularExpression &sessionMark();
    static QString tituloCita(const models::SesionDto &session);

private:
    void _apply(const models::ConversacionDto &conversation);
    static ai::ChatMessage _fromDto(const models::MensajeConsultaDto &record, std::optional<QString> question);
    void _replaceAnswer(const models::MensajeConsultaDto &record, std::optional<QString> question);
    int _indiceGenerando(const QString &id) const;
    // The last answer shown is the server's answer to `question`.
    bool _answerCame(const QString &question) const;
    void _onHub(const std::shared_ptr<const NotaHubEvent> &event);
    void _refreshChatsIfNew();
    void _forgetGenerating();
    core::Task<> _cambiarPaciente(QString target);
    void _openSessionNote(const QString &sesionId);

    std::optional<QString> _pacienteId;
    std::optional<QString> _routePacienteId;
    std::optional<QString> _conversacionId;
    QString _historyQuery;
    bool _historyAllPatients = false;
    QList<models::ConversacionResumenDto> _chats;
    QList<ai::ChatHistoryGroup> _chatGroups;
    bool _chatsLoaded = false;
    // Titles the hub gave, numbered in the order they came: a list asked for
    // before a title came may still lack it, or carry the old one.
    struct TituloRecibido {
        quint64 seq = 0;
        QString titulo;
    };
    QHash<QString, TituloRecibido> _titulosRecibidos;
    quint64 _tituloSeq = 0;
    QString _title = defaultTitle();
    QString _subtitle;
    std::optional<QString> _patientName;
    std::optional<QString> _indexingNotice;
    std::optional<QString> _loadError;
    bool _asking = false;
    TextController *_draft;
    QList<ai::ChatMessage> _messages;
    // Ids of answers still generating when their list was replaced: their
    // late events belong to nothing shown.
    QSet<QString> _replacedIds;
    QHash<QString, QList<models::TurnoDto>> _transcripts;
    QHash<QString, models::SesionDto> _sessions;
    QMetaObject::Connection _subscription;
    core::TimerHandle _debounce;
};
