#pragma once

#include <QHash>
#include <QString>

#include <optional>

// Firebase ID tokens the stand-in accepts on "sso_connect/token". Tests mint one
// for an account (as a Firebase sign-in would yield it); any other token is
// refused, so the exchange is known to send the token it was given.
class DevFirebaseIdentities
{
public:
    // The one-character user name and password the exchange sends as filler. A
    // plain password grant with it is refused.
    static QString exchangePlaceholder() { return QStringLiteral("_"); }

    QString mint(const QString &userId);
    std::optional<QString> userFor(const QString &idToken) const;
    void clear() { _tokens.clear(); }

private:
    QHash<QString, QString> _tokens;
    int _serial = 0;
};
