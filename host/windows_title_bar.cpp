/*
 * Themes the title bar once at construction and again from a native event filter that stays
 * installed as long as the object lives; on platforms other than Windows the methods have no
 * effect.
 */
#include "host/windows_title_bar.h"

#include <QCoreApplication>
#include <QWidget>

#ifdef Q_OS_WIN
#include "host/win/title_bar.h"

#include <windows.h>
#endif

WindowsTitleBar::WindowsTitleBar(QWidget &window) : _window(window)
{
#ifdef Q_OS_WIN
    hostwin::applyTheme(reinterpret_cast<void *>(_window.winId()));
    QCoreApplication::instance()->installNativeEventFilter(this);
#endif
}

WindowsTitleBar::~WindowsTitleBar()
{
#ifdef Q_OS_WIN
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
#endif
}

bool WindowsTitleBar::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
#ifdef Q_OS_WIN
    if (eventType == "windows_generic_MSG") {
        const MSG *msg = static_cast<const MSG *>(message);
        // internalWinId() does not create a handle, so messages that come before the window has
        // one are passed over.
        if (msg->message == WM_DWMCOLORIZATIONCOLORCHANGED && _window.internalWinId()
            && msg->hwnd == reinterpret_cast<HWND>(_window.internalWinId()))
            hostwin::applyTheme(msg->hwnd);
    }
#else
    Q_UNUSED(eventType)
    Q_UNUSED(message)
#endif
    return false;
}
