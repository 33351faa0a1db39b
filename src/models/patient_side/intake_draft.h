#pragma once

#include "app_export.h"
#include "models/shared/respuesta_pregunta_dto.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace models {

// What a patient has typed into the intake form and not sent yet: their own
// data, the chosen modality and the answers (question key to answer, in the
// order first given), with the form they belong to.
struct APP_EXPORT IntakeDraft {
    std::optional<QString> formId;
    QString patientName;
    QString patientSurname;
    std::optional<QString> patientPhone;
    std::optional<QString> patientEmail;
    QString modality;
    QList<QPair<QString, RespuestaPreguntaDto>> answers;

    // Nothing typed and no answer given.
    bool isEmpty() const;

    QByteArray toJson() const;
    // None for anything that is not a draft written by toJson.
    static std::optional<IntakeDraft> fromJson(const QByteArray &text);

    friend bool operator==(const IntakeDraft &, const IntakeDraft &) = default;
};

} // namespace models
