#pragma once

#include "app_export.h"

#include <QWidget>

#include <functional>

class TapSurface;

// The head of a desktop dialog or side panel: eyebrow, title and subtitle,
// and the close button at the right.
class APP_EXPORT DesktopSurfaceHeader : public QWidget
{
    Q_OBJECT

public:
    struct Params {
        QString title;
        QString subtitle;
        QString eyebrow;
        std::function<void()> onClose;
    };

    explicit DesktopSurfaceHeader(Params params, QWidget *parent = nullptr);

    TapSurface *closeButton() const { return _close; }

private:
    TapSurface *_close;
};
