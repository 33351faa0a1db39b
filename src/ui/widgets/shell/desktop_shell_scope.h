#pragma once

#include "app_export.h"

#include <QWidget>

// The page area of the desktop shell. Every page inside it can ask whether
// the shell shows its sidebar: the therapist's screens show their desktop
// layout exactly then, and their compact view (with its bottom navigation)
// otherwise. Dependants hear of it only when the answer changes.
class APP_EXPORT DesktopShellScope : public QWidget
{
    Q_OBJECT

public:
    explicit DesktopShellScope(QWidget *parent = nullptr);

    bool hasSidebar() const { return _hasSidebar; }
    void setHasSidebar(bool hasSidebar);

    // The nearest shell page area around `widget` (itself included), or nullptr.
    static DesktopShellScope *of(const QWidget *widget);
    // Whether an enclosing shell shows its sidebar; false outside any shell.
    static bool hasSidebarOf(const QWidget *widget);

signals:
    void hasSidebarChanged(bool hasSidebar);

private:
    bool _hasSidebar = false;
};
