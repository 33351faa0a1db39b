#pragma once

#include "app_export.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace core {

// Addresses that a server reply asks us to open in another program (the
// credits checkout, the Mercado Pago authorization page). A reply must not
// decide what the computer launches: only absolute https addresses, and http
// to this computer (the development back-end), are opened. Anything else
// (file:, mailto:, custom protocol handlers, relative text) is refused.
class APP_EXPORT ExternalAddress
{
public:
    ExternalAddress() = delete;

    // The address to open, or none when the text is not one we open.
    static std::optional<QUrl> parseWeb(const QString &text);
    static bool isOpenable(const QUrl &url);
};

} // namespace core
