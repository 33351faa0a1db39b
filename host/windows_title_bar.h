#pragma once

#include <QAbstractNativeEventFilter>

class QWidget;

// Windows: keeps the main window's title bar dark or light as the user's
// "AppsUseLightTheme" says, when the window is created and whenever Windows
// announces a new colourisation. Nothing elsewhere.
class WindowsTitleBar final : public QAbstractNativeEventFilter
{
public:
    explicit WindowsTitleBar(QWidget &window);
    ~WindowsTitleBar() override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    QWidget &_window;
};
