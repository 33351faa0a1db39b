/*
 * Finds out whether the desktop is set to light or dark and keeps the answer current. The
 * constructor takes a scheme pinned by the environment; failing that, it reads the registry and
 * listens for Windows messages, or queues the D-Bus portal query on other systems. What these
 * sources report goes through update(), the one place that emits schemeChanged, so a repeated
 * value stays silent. applyTitleBar() stands apart: it is static, uses none of this state and
 * styles one window.
 */
#include "platform/desktop_system_theme.h"

#include "platform/session_bus.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QWidget>

#ifdef Q_OS_WIN
#include <QSettings>
#include <qt_windows.h>
#include <dwmapi.h>
#ifdef _MSC_VER
#pragma comment(lib, "dwmapi.lib")
#endif
#endif

#ifdef HALVORA_HAVE_QTDBUS
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#endif

Q_LOGGING_CATEGORY(lcSystemTheme, "halvora.platform.theme")

namespace platform {

namespace {

#ifdef HALVORA_HAVE_QTDBUS
const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kColorScheme = QStringLiteral("color-scheme");

// The portal wraps the value in one or two variants depending on its version.
QVariant unwrap(QVariant value)
{
    // Peels one layer per pass: a plain value leaves at once, a doubly wrapped one after two
    // passes. Without this, toUInt() would be asked of the wrapper instead of the number inside.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}
#endif

} // namespace

// Windows announces a changed light/dark choice with WM_SETTINGCHANGE and the
// text "ImmersiveColorSet"; the filter never consumes the message.
class DesktopSystemTheme::NativeFilter final : public QAbstractNativeEventFilter
{
public:
    // The filter borrows its owner, which holds it in _filter and takes it off the application
    // before going away.
    explicit NativeFilter(DesktopSystemTheme *owner) : _owner(owner) {}

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
#ifdef Q_OS_WIN
        if (eventType == "windows_generic_MSG") {
            const MSG *msg = static_cast<const MSG *>(message);
            // lParam is tested before it is read as text, because this message may arrive without
            // one.
            if (msg->message == WM_SETTINGCHANGE && msg->lParam
                && QString::fromWCharArray(reinterpret_cast<const wchar_t *>(msg->lParam))
                    == QLatin1String("ImmersiveColorSet"))
                _owner->readWindowsSetting();
        }
#else
        Q_UNUSED(eventType)
        Q_UNUSED(message)
        Q_UNUSED(_owner)
#endif
        return false;
    }

private:
    DesktopSystemTheme *_owner;
};

DesktopSystemTheme::DesktopSystemTheme(QObject *parent) : SystemTheme(parent)
{
    // A pinned scheme returns before the filter or the portal is set up, so nothing is left
    // running that could report another one.
    if (const auto pinned = fromEnvironment(qgetenv("HALVORA_COLOR_SCHEME"))) {
        _scheme = *pinned;
        _pinned = true;
        return;
    }
#ifdef Q_OS_WIN
    // Read before the filter goes in: the filter reports only later changes, and the first value
    // must come from the registry itself.
    readWindowsSetting();
    if (QCoreApplication::instance()) {
        _filter = std::make_unique<NativeFilter>(this);
        QCoreApplication::instance()->installNativeEventFilter(_filter.get());
    }
#else
    // The bus and the portal's answer are not needed for the first frame
    // (the splash has its own colours): asked once the event loop runs.
    QMetaObject::invokeMethod(this, &DesktopSystemTheme::startPortal, Qt::QueuedConnection);
#endif
}

DesktopSystemTheme::~DesktopSystemTheme()
{
    // The application keeps a bare pointer to the filter, so it has to be removed before _filter
    // frees it. _filter is null when the scheme was pinned or no application existed.
    if (_filter && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(_filter.get());
}

void DesktopSystemTheme::update(Scheme scheme)
{
    // Windows may announce one change several times; comparing first keeps listeners from
    // restyling for nothing.
    if (_pinned || scheme == _scheme)
        return;
    _scheme = scheme;
    emit schemeChanged(_scheme);
}

void DesktopSystemTheme::readWindowsSetting()
{
#ifdef Q_OS_WIN
    QSettings personalize(
        QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"),
        QSettings::NativeFormat);
    const QVariant raw = personalize.value(QStringLiteral("AppsUseLightTheme"));
    // Stays empty when the entry is missing or is not a number, which leaves that case to
    // fromAppsUseLightTheme(). If that gives no scheme, the current one stands.
    std::optional<quint32> value;
    bool ok = false;
    const uint number = raw.toUInt(&ok);
    if (raw.isValid() && ok)
        value = number;
    if (const auto scheme = fromAppsUseLightTheme(value))
        update(*scheme);
#endif
}

void DesktopSystemTheme::startPortal()
{
#ifdef HALVORA_HAVE_QTDBUS
    // No bus, no portal: not even the connection's thread is started.
    if (!sessionBusReachable())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Subscribed before the first read, so a change made while the read is under way is not
    // missed. SLOT() matches the slot by its text at run time: renaming the slot or changing its
    // parameters still compiles but ends the notifications.
    bus.connect(kPortalService, kPortalPath, kSettingsInterface, QStringLiteral("SettingChanged"), this,
                SLOT(onPortalSettingChanged(QString, QString, QDBusVariant)));
    QDBusMessage read = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kSettingsInterface,
                                                       QStringLiteral("Read"));
    read << kAppearance << kColorScheme;
    // The call does not block; it gives up after 2000 ms. As a child of this object the watcher
    // goes with it, so the lambda cannot run on a destroyed theme.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(read, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        const QDBusMessage reply = call->reply();
        // An error, a time-out or an empty reply leaves the scheme as it was, light unless
        // something has changed it.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            qCDebug(lcSystemTheme) << "No colour scheme from the desktop portal";
            return;
        }
        const QVariant value = unwrap(reply.arguments().constFirst());
        bool ok = false;
        const uint scheme = value.toUInt(&ok);
        if (ok)
            update(fromPortalColorScheme(scheme));
    });
#endif
}

#ifdef HALVORA_HAVE_QTDBUS
void DesktopSystemTheme::onPortalSettingChanged(const QString &group, const QString &key, const QDBusVariant &value)
{
    // The signal covers the portal's other settings too, so both group and key must match before
    // the value is read as a number.
    if (group != kAppearance || key != kColorScheme)
        return;
    bool ok = false;
    const uint scheme = unwrap(value.variant()).toUInt(&ok);
    if (ok)
        update(fromPortalColorScheme(scheme));
}
#endif

// Asking for winId() creates the native window if there is none yet, so this can be called before
// the window is shown.
void DesktopSystemTheme::applyTitleBar(QWidget *window, bool dark)
{
#ifdef Q_OS_WIN
    if (!window)
        return;
    const BOOL value = dark ? TRUE : FALSE;
    // 20 is DWMWA_USE_IMMERSIVE_DARK_MODE (older SDKs lack the name).
    DwmSetWindowAttribute(reinterpret_cast<HWND>(window->winId()), 20, &value, sizeof(value));
#else
    Q_UNUSED(window)
    Q_UNUSED(dark)
#endif
}

} // namespace platform

#include "moc_desktop_system_theme.cpp"
