#pragma once

#include "app_export.h"

#include <QApplication>
#include <QString>
#include <QStringList>

#include <functional>

class QTranslator;

// The application object. It speaks Spanish also in what Qt draws itself (see
// installPlatformTranslation). Once start-up has installed the error handlers, an
// exception thrown while an event is delivered is caught here, reported, and
// the event counts as handled, so the application keeps running: a failure
// while painting or laying out a widget goes to the framework handler, every
// other one to the unhandled-error handler. Before that, exceptions take
// Qt's default path.
class APP_EXPORT Application : public QApplication
{
    Q_OBJECT

public:
    using UnhandledErrorHandler = std::function<void(const QString &error, const QString &stack)>;
    using FrameworkErrorHandler = std::function<void(const QString &details)>;

    Application(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    static void setErrorHandlers(UnhandledErrorHandler unhandled, FrameworkErrorHandler framework);
    static bool errorHandlersInstalled();
    // Tests only.
    static void clearErrorHandlersForTests();

    // The handling of a caught exception, also usable where no Application
    // object exists (tests).
    static void reportEventError(QObject *receiver, QEvent *event, const std::exception_ptr &error);

    // The program speaks only Spanish, also in what Qt draws itself: the file
    // dialogs' "Abrir", "Cancelar", "Ver en", the text fields' context
    // menus. Qt's Spanish catalogue ships in the "translations" folder beside
    // the program (the build and windeployqt put it there); where it is
    // missing, Qt's installed translations (Debian's qt6-translations-l10n)
    // serve. The constructor installs it, whatever the system's language.
    static constexpr const char *kPlatformCatalogue = "qtbase_es";
    static QStringList platformTranslationFolders();
    // The installed translator (owned by the application; it reads the
    // catalogue the first time Qt asks for one of its texts), or nullptr when
    // no folder holds the catalogue: Qt's English stays, and that is logged.
    static QTranslator *installPlatformTranslation();
};
