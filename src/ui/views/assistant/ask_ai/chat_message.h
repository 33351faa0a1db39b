#pragma once

#include "models/assistant/conversacion_resumen_dto.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// The AI assistant's own display types, apart from the patient chat's.
namespace ai {

// One line of a conversation with the assistant as the screen shows it.
struct ChatMessage {
    // "local-" + question for a question typed here, "generando-" + question
    // for its answer's placeholder, "error-" + question for a local failure,
    // otherwise the server's message id.
    QString id;
    // Answers: without source marks, still with session marks.
    QString text;
    bool isAnswer = false;
    QStringList sources; // labels, one per distinct session
    QMap<QString, QString> sessionsByLabel;
    bool generating = false;
    bool failed = false;
    std::optional<QString> question; // what an answer answers, to retry it
    std::optional<QString> status;   // status line of a generating answer

    ChatMessage copyWith(QString newId, bool newGenerating, std::optional<QString> newText = std::nullopt,
                         std::optional<bool> newFailed = std::nullopt, std::optional<QString> newStatus = std::nullopt,
                         bool clearStatus = false) const
    {
        ChatMessage m = *this;
        m.id = std::move(newId);
        m.generating = newGenerating;
        if (newText)
            m.text = std::move(*newText);
        if (newFailed)
            m.failed = *newFailed;
        if (newStatus)
            m.status = std::move(newStatus);
        if (clearStatus)
            m.status.reset();
        return m;
    }

    bool operator==(const ChatMessage &) const = default;
};

// History entries under one label ("HOY", "ESTA SEMANA", a month).
struct ChatHistoryGroup {
    QString label;
    QList<models::ConversacionResumenDto> chats;

    bool operator==(const ChatHistoryGroup &) const = default;
};

} // namespace ai
