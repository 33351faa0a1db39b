#pragma once

#include "app_export.h"

#include <QString>

#include <optional>

// The outcome of one Apple hand-off: cancelled (only `cancelled`), failed
// (`errorText`) or completed (`idToken` and `rawNonce`).
struct APP_EXPORT AppleWebHandoff {
    std::optional<QString> idToken;
    std::optional<QString> authorizationCode;
    // Apple's user object of the first authorization, as JSON text.
    std::optional<QString> userJson;
    std::optional<QString> errorText;
    std::optional<QString> rawNonce;
    bool cancelled = false;

    static AppleWebHandoff cancel()
    {
        AppleWebHandoff h;
        h.cancelled = true;
        return h;
    }
    static AppleWebHandoff failed(QString text)
    {
        AppleWebHandoff h;
        h.errorText = std::move(text);
        return h;
    }
    bool isCompleted() const { return !cancelled && !errorText && idToken && rawNonce; }
};
