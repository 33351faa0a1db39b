#pragma once

#include "app_export.h"
#include "services/session/apple_web_handoff.h"

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

// Reads the address Apple's hand-off returns to: scheme "halvora", host
// "apple-callback", its values in the query or in the fragment (read as a
// query string).
class APP_EXPORT AppleMobileCallback
{
public:
    using Params = QList<QPair<QString, QString>>;

    static QString scheme() { return QStringLiteral("halvora"); }
    static QString host() { return QStringLiteral("apple-callback"); }
    static QString returnUrl() { return QStringLiteral("halvora://apple-callback"); }

    // The non-empty "apple_handoff" of a callback address (query first, then
    // fragment); nothing for any other address.
    static std::optional<QString> handoffHandle(const QString &callbackUrl);
    // The query's values with the fragment's set over them.
    static Params callbackParams(const QString &callbackUrl);
    // A failed hand-off for another scheme or host; otherwise fromParams.
    static AppleWebHandoff parse(const QString &callbackUrl, const QString &expectedState, const QString &rawNonce);
    // The state is checked before anything else: a return that does not carry
    // this hand-off's state decides nothing, not even a cancellation or an
    // error text.
    static AppleWebHandoff fromParams(const Params &params, const QString &expectedState, const QString &rawNonce);

    static QString value(const Params &params, const QString &key);
    static void set(Params &params, const QString &key, const QString &value);
};
