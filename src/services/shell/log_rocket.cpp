#include "services/shell/log_rocket.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcLogRocket, "halvora.logrocket")

bool logRocketEnabled()
{
    return false;
}

core::Task<> startLogRocket(std::function<core::Task<>()> body)
{
    qCDebug(lcLogRocket).noquote() << QStringLiteral("LogRocket skipped (desktop has no native SDK)");
    co_await body();
}

core::Task<> identifyLogRocket(QString userId, QMap<QString, QString> traits)
{
    Q_UNUSED(userId);
    Q_UNUSED(traits);
    co_return;
}

QWidget *wrapLogRocket(QWidget *root)
{
    return root;
}

QList<QObject *> logRocketNavigatorObservers()
{
    return {};
}
