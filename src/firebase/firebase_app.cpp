/*
 * Keeps the configured apps in one list for the whole process and finds them by name with a linear
 * search. Creation checks the options first, then the name, and only then adds an app, so a failed
 * call leaves the list as it was.
 */
#include "firebase/firebase_app.h"

#include <memory>
#include <vector>

namespace {
std::vector<std::unique_ptr<FirebaseApp>> &registry()
{
    // Held by pointer, so references already handed out stay valid when the vector grows.
    static std::vector<std::unique_ptr<FirebaseApp>> apps;
    return apps;
}
} // namespace

FirebaseApp &FirebaseApp::initializeApp(const FirebaseOptions &options, const QString &name)
{
    const QStringList missing = options.missingValues();
    if (!missing.isEmpty())
        throw FirebaseException(("Firebase options are incomplete, missing: " + missing.join(QStringLiteral(", ")))
                                    .toStdString());
    for (const auto &existing : registry()) {
        if (existing->_name != name)
            continue;
        if (existing->_options == options)
            return *existing;
        throw FirebaseException(
            ("A Firebase app named " + name + " already exists with different options").toStdString());
    }
    // The constructor is private, which rules out std::make_unique.
    registry().push_back(std::unique_ptr<FirebaseApp>(new FirebaseApp(name, options)));
    return *registry().back();
}

QList<FirebaseApp *> FirebaseApp::apps()
{
    QList<FirebaseApp *> result;
    for (const auto &app : registry())
        result << app.get();
    return result;
}

bool FirebaseApp::exists()
{
    return !registry().empty();
}

FirebaseApp &FirebaseApp::app(const QString &name)
{
    for (const auto &existing : registry()) {
        if (existing->_name == name)
            return *existing;
    }
    throw FirebaseException(("No Firebase app named " + name + " has been created").toStdString());
}

void FirebaseApp::deleteAllForTests()
{
    // Destroys the apps, so references and pointers obtained earlier dangle.
    registry().clear();
}
