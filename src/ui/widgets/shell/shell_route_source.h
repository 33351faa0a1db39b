#pragma once

#include "app_export.h"
#include "core/async.h"

#include <QObject>
#include <QString>
#include <QStringList>

// Where the desktop shell learns which named pages are on the navigator and
// how many popups are open above them, and asks the editors' leave guards
// before it switches section.
class APP_EXPORT ShellRouteSource : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~ShellRouteSource() override;

    // Name of the topmost page; empty when there is none.
    virtual QString current() const = 0;
    // Names of the pages, bottom to top.
    virtual QStringList stack() const = 0;
    // Open dialogs, sheets, side panels and menus.
    virtual int popupCount() const = 0;
    // Whether every editor with unsaved changes agrees to be left.
    virtual core::Task<bool> confirmLeave() = 0;

signals:
    // The stack or the popup count changed.
    void changed();
};
