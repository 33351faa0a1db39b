#pragma once

#include "app_export.h"
#include "core/async.h"

#include <QList>
#include <QMap>
#include <QString>

#include <functional>

class QObject;
class QWidget;

// Session replay and usage reporting. The desktop build has no native SDK for
// it: the switch stays off and every hook passes straight through.
APP_EXPORT bool logRocketEnabled();

// Prints "LogRocket skipped (desktop has no native SDK)" and runs `body` at once.
APP_EXPORT core::Task<> startLogRocket(std::function<core::Task<>()> body);
APP_EXPORT core::Task<> identifyLogRocket(QString userId, QMap<QString, QString> traits);
// The root unchanged while replay is off.
APP_EXPORT QWidget *wrapLogRocket(QWidget *root);
// Route observers of the replay service; none while replay is off.
APP_EXPORT QList<QObject *> logRocketNavigatorObservers();
