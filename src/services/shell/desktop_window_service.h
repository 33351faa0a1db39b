#pragma once

#include "app_export.h"
#include "core/async.h"

#include <QObject>
#include <QRect>
#include <QSize>

#include <optional>

class WindowManager;

// The application's one window: initialised at start-up, shrunk to a small
// always-on-top mini window while a session is recorded (so the therapist keeps
// the video call in view) and restored afterwards.
class APP_EXPORT DesktopWindowService : public QObject
{
    Q_OBJECT

public:
    static constexpr QSize miniSize{392, 216};

    explicit DesktopWindowService(QObject *parent = nullptr);

    bool enabled() const { return _enabled; }
    void setEnabled(bool enabled) { _enabled = enabled; }
    bool initialized() const { return _initialized; }
    bool miniMode() const { return _miniMode; }
    std::optional<QRect> savedBounds() const { return _savedBounds; }
    bool wasMaximized() const { return _wasMaximized; }

    core::Task<> init();
    core::Task<> enterMiniMode();
    core::Task<> exitMiniMode();
    core::Task<> bringToFront();
    core::Task<> startDragging();

signals:
    // The mini flag changed; emitted before the window changes size, so the
    // recording screen switches layout first.
    void changed();

private:
    WindowManager &windowManager() const;
    // The work area of the display under the mouse cursor; the primary
    // display's when no display contains the cursor.
    static QRect workAreaUnderCursor(const WindowManager &wm);

    bool _enabled = true;
    bool _initialized = false;
    bool _miniMode = false;
    std::optional<QRect> _savedBounds;
    bool _wasMaximized = false;
    std::optional<QSize> _savedMinimumSize;
};
