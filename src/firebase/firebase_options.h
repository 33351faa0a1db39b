#pragma once

#include "app_export.h"

#include <QString>
#include <QStringList>

// The web options of a Firebase project, as the deployment configures them.
struct APP_EXPORT FirebaseOptions {
    QString apiKey;
    QString appId;
    QString messagingSenderId;
    QString projectId;
    QString authDomain;
    QString storageBucket;

    // No value configured at all: Firebase is not used by this deployment.
    bool isEmpty() const;
    // Names of the values that are empty (after trimming), in declaration order.
    QStringList missingValues() const;

    bool operator==(const FirebaseOptions &) const = default;
};
