#pragma once

#include "app_export.h"

class QWidget;

// The application's one top-level window. The entry records it before start-up
// so the platform layers that act on "the window" (window manager, lifecycle)
// find it without being handed it through every service.
APP_EXPORT void setMainWindow(QWidget *window);
// Null until the entry recorded it, and again once the window is destroyed.
APP_EXPORT QWidget *mainWindow();
