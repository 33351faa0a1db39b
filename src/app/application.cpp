#include "app/application.h"

#include "app/rioplatense_catalogue.h"

#include "core/async.h"

#include <QEvent>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QMetaEnum>
#include <QTranslator>

#include <atomic>
#include <mutex>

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

// Qt's catalogue, read the first time Qt asks for one of its texts (a text
// field's context menu, a file dialog) rather than while the program starts:
// some 160 kB to map and index that the splash and the sign-in page never
// need. Qt may ask from any thread.
class OnDemandTranslator final : public QTranslator
{
public:
    OnDemandTranslator(QString folder, QObject *parent) : QTranslator(parent), _folder(std::move(folder)) {}

    QString translate(const char *context, const char *sourceText, const char *disambiguation,
                      int n) const override
    {
        std::call_once(_loaded, [this] {
            if (!_catalogue.load(QLatin1String(Application::kPlatformCatalogue), _folder))
                qCWarning(lcTranslation) << "Qt's Spanish texts could not be read from" << _folder
                                         << "- the file dialogs speak English";
            _read = true;
        });
        return _catalogue.translate(context, sourceText, disambiguation, n);
    }

    // Empty until read: installed so, it has Qt ask for nothing yet (one with
    // texts has Qt ask at once whether the language reads right to left,
    // which would read the file; Spanish reads left to right, Qt's default).
    bool isEmpty() const override { return !_read || _catalogue.isEmpty(); }

private:
    const QString _folder;
    mutable std::once_flag _loaded;
    mutable std::atomic_bool _read = false;
    mutable QTranslator _catalogue;
};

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
    // Installed last, so Qt asks our words before Spain's.
    QCoreApplication::installTranslator(new RioplatenseCatalogue(this));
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
    const QString file = QLatin1String(kPlatformCatalogue) + QStringLiteral(".qm");
    for (const QString &folder : platformTranslationFolders()) {
        if (QFileInfo::exists(folder + QLatin1Char('/') + file)) {
            auto *translator = new OnDemandTranslator(folder, application);
            QCoreApplication::installTranslator(translator);
            return translator;
        }
    }
    qCWarning(lcTranslation) << "Qt's Spanish texts were not found in" << platformTranslationFolders()
                             << "- the file dialogs speak English";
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
