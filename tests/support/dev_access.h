#pragma once

// Access tokens of the in-process stand-in back-end, for tests that talk to it
// without going through the sign-in flow.

#include "dev_server.h"
#include "dev_store.h"

#include <QString>
#include <QStringList>

#include <stdexcept>

namespace testing_support {

inline QString devAccessToken(DevServer &server, const QString &userId = QString::fromLatin1(devdemo::therapistId))
{
    const std::optional<DevUser> user = server.store().userById(userId);
    if (!user)
        throw std::runtime_error("devAccessToken: no such account");
    const QStringList scopes{QStringLiteral("openid"), QStringLiteral("roles"), QStringLiteral("Mivano")};
    return server.tokens()
        .issue(*user, QStringLiteral("Mivano_App"), scopes, server.baseUrl().toString(), server.nowUtcMs())
        .accessToken;
}

} // namespace testing_support
