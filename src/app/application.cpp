#include "app/application.h"

#include "core/async.h"

#include <QEvent>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QMetaEnum>
#include <QTranslator>

namespace {
Q_LOGGING_CATEGORY(lcTranslation, "halvora.translation")

struct Handlers {
    Application::UnhandledErrorHandler unhandled;
    Application::FrameworkErrorHandler framework;
};

Handlers &handlers()
{
    static Handlers instance;
    return instance;
}

// Events through which a widget paints itself or lays out its children.
bool isFrameworkEvent(const QObject *receiver, const QEvent *event)
{
    if (!receiver || !receiver->isWidgetType())
        return false;
    switch (event->type()) {
    case QEvent::Paint:
    case QEvent::UpdateRequest:
    case QEvent::UpdateLater:
    case QEvent::Resize:
    case QEvent::LayoutRequest:
    case QEvent::Polish:
    case QEvent::PolishRequest:
    case QEvent::StyleChange:
    case QEvent::Show:
        return true;
    default:
        return false;
    }
}

QString eventName(const QEvent *event)
{
    const char *key = QMetaEnum::fromType<QEvent::Type>().valueToKey(event->type());
    return key ? QString::fromLatin1(key) : QString::number(int(event->type()));
}

QString receiverName(const QObject *receiver)
{
    if (!receiver)
        return QStringLiteral("(no receiver)");
    QString name = QString::fromLatin1(receiver->metaObject()->className());
    if (!receiver->objectName().isEmpty())
        name += QStringLiteral(" \"") + receiver->objectName() + QLatin1Char('"');
    return name;
}
} // namespace

Application::Application(int &argc, char **argv) : QApplication(argc, argv)
{
    installPlatformTranslation();
}

QStringList Application::platformTranslationFolders()
{
    QStringList folders;
    if (QCoreApplication::instance())
        folders << QCoreApplication::applicationDirPath() + QStringLiteral("/translations");
    folders << QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    return folders;
}

QTranslator *Application::installPlatformTranslation()
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application)
        return nullptr;
    auto *translator = new QTranslator(application);
    for (const QString &folder : platformTranslationFolders()) {
        if (translator->load(QLatin1String(kPlatformCatalogue), folder)) {
            QCoreApplication::installTranslator(translator);
            return translator;
        }
    }
    qCWarning(lcTranslation) << "Qt's Spanish texts were not found in" << platformTranslationFolders()
                             << "- the file dialogs speak English";
    delete translator;
    return nullptr;
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    if (!errorHandlersInstalled())
        return QApplication::notify(receiver, event);
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        reportEventError(receiver, event, std::current_exception());
        return false;
    }
}

void Application::reportEventError(QObject *receiver, QEvent *event, const std::exception_ptr &error)
{
    const QString text = core::errorText(error);
    // A C++ exception carries no stack; where it surfaced is what we can tell.
    const QString where = QStringLiteral("while delivering %1 to %2").arg(eventName(event), receiverName(receiver));
    if (isFrameworkEvent(receiver, event)) {
        if (handlers().framework)
            handlers().framework(QStringLiteral("Exception caught by the widgets library ") + where + QStringLiteral(": ")
                                 + text);
        return;
    }
    if (handlers().unhandled)
        handlers().unhandled(text, where);
}

void Application::setErrorHandlers(UnhandledErrorHandler unhandled, FrameworkErrorHandler framework)
{
    handlers().unhandled = std::move(unhandled);
    handlers().framework = std::move(framework);
}

bool Application::errorHandlersInstalled()
{
    return bool(handlers().unhandled);
}

void Application::clearErrorHandlersForTests()
{
    handlers() = Handlers{};
}
