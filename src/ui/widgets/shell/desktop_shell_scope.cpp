/*
 * Holds a flag telling the widgets below it whether a sidebar is present, which they find by
 * walking up their parents.
 */
#include "ui/widgets/shell/desktop_shell_scope.h"

DesktopShellScope::DesktopShellScope(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("desktop-shell-content"));
}

void DesktopShellScope::setHasSidebar(bool hasSidebar)
{
    if (_hasSidebar == hasSidebar)
        return;
    _hasSidebar = hasSidebar;
    emit hasSidebarChanged(hasSidebar);
}

DesktopShellScope *DesktopShellScope::of(const QWidget *widget)
{
    // Starts at the widget itself, so a scope finds itself; a null widget gives null.
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (auto *scope = qobject_cast<DesktopShellScope *>(const_cast<QWidget *>(w)))
            return scope;
    return nullptr;
}

bool DesktopShellScope::hasSidebarOf(const QWidget *widget)
{
    const DesktopShellScope *scope = of(widget);
    return scope && scope->hasSidebar();
}

#include "moc_desktop_shell_scope.cpp"
