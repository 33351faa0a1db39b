/*
 * Issues made-up ID tokens and maps them back to their user; looking one up does not use it up.
 */
#include "dev_firebase_identities.h"

#include <QRandomGenerator>

QString DevFirebaseIdentities::mint(const QString &userId)
{
    // The serial keeps tokens distinct even if the random part repeats.
    const QString token = QStringLiteral("devfb.%1.%2")
                              .arg(++_serial)
                              .arg(QString::number(QRandomGenerator::system()->generate64(), 16));
    _tokens.insert(token, userId);
    return token;
}

std::optional<QString> DevFirebaseIdentities::userFor(const QString &idToken) const
{
    const auto it = _tokens.find(idToken);
    if (it == _tokens.end())
        return std::nullopt;
    return *it;
}
