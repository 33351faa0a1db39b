#pragma once

#include <QString>
#include <QVariantMap>

namespace platform {

// A push notice as the messaging layer hands it over: its data map ("type",
// "conversationId", "sesionId", …, values as sent) and the notification's
// own title and body, when it has any.
struct PushMessage {
    QVariantMap data;
    QString title;
    QString body;
};

} // namespace platform
