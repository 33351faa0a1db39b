#pragma once

#include "app_export.h"

#include <QDateTime>
#include <QString>

#include <utility>

namespace models {

// One line of the coordination chat on the patient's side. The booking-flow
// state keeps these in memory only; they never travel over the network.
class APP_EXPORT ClientChatMessage
{
public:
    ClientChatMessage(QString text, bool fromPatient, QDateTime sentAt, bool isNotice)
        : _text(std::move(text)), _fromPatient(fromPatient), _sentAt(std::move(sentAt)), _isNotice(isNotice)
    {
    }

    const QString &text() const { return _text; }
    // The patient wrote it (drawn on the patient's side); false for lines
    // from the therapist's side.
    bool fromPatient() const { return _fromPatient; }
    // When it was written, on the device's clock; shown as hours and minutes.
    const QDateTime &sentAt() const { return _sentAt; }
    // A notice about the chat itself, drawn as a centred line, not a bubble.
    bool isNotice() const { return _isNotice; }

private:
    QString _text;
    bool _fromPatient;
    QDateTime _sentAt;
    bool _isNotice;
};

} // namespace models
