/*
 * Lists the blank option values and derives the emptiness test from that list.
 */
#include "firebase/firebase_options.h"

bool FirebaseOptions::isEmpty() const
{
    // Must equal the number of checks in missingValues(); an added option changes both.
    return missingValues().size() == 6;
}

QStringList FirebaseOptions::missingValues() const
{
    QStringList missing;
    const auto check = [&missing](const QString &value, const char *name) {
        if (value.trimmed().isEmpty())
            missing << QString::fromLatin1(name);
    };
    check(apiKey, "apiKey");
    check(appId, "appId");
    check(messagingSenderId, "messagingSenderId");
    check(projectId, "projectId");
    check(authDomain, "authDomain");
    check(storageBucket, "storageBucket");
    return missing;
}
