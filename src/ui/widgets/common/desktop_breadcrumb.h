#pragma once

#include <QString>

#include <functional>

// One step of the path above a desktop page's title; clickable with `onTap`.
struct DesktopBreadcrumb {
    QString label;
    std::function<void()> onTap;
};
