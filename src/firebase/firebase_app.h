#pragma once

#include "app_export.h"
#include "firebase/firebase_options.h"

#include <QList>
#include <QString>

#include <stdexcept>

// An initialisation the options do not allow (missing values, a name taken
// with other options).
class APP_EXPORT FirebaseException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The process-wide registry of configured Firebase apps. The desktop build has
// no Firebase SDK: an app is the validated set of options that the sign-in code
// reads (API key, project), nothing is contacted when it is created.
class APP_EXPORT FirebaseApp
{
public:
    static QString defaultAppName() { return QStringLiteral("[DEFAULT]"); }

    // Creates the app of that name. Every option must hold a value. Initialising
    // a name again with the same options gives the existing app; with other
    // options it fails.
    static FirebaseApp &initializeApp(const FirebaseOptions &options, const QString &name = defaultAppName());

    static QList<FirebaseApp *> apps();
    // Whether any app has been initialised.
    static bool exists();
    // The app of that name; fails when it was never initialised.
    static FirebaseApp &app(const QString &name = defaultAppName());

    QString name() const { return _name; }
    const FirebaseOptions &options() const { return _options; }

    // Tests only: forget every app.
    static void deleteAllForTests();

private:
    FirebaseApp(QString name, FirebaseOptions options) : _name(std::move(name)), _options(std::move(options)) {}

    QString _name;
    FirebaseOptions _options;
};
