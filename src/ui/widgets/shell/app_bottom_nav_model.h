#pragma once

#include "app_export.h"
#include "core/base_view_model.h"

#include <QPointer>

class ShellServices;

// The badges of the bottom navigation: pending booking requests on "Hoy" and
// unread chat messages on "Chat". A change of either service notifies only
// when its count really changed, so the bar is not repainted for nothing.
class APP_EXPORT AppBottomNavModel : public core::BaseViewModel
{
    Q_OBJECT

public:
    // Without services both counts stay 0.
    explicit AppBottomNavModel(ShellServices *services, QObject *parent = nullptr);
    ~AppBottomNavModel() override;

    int unreadTotal() const { return _unreadTotal; }
    int pendingCount() const { return _pendingCount; }

    void dispose() override;

private:
    void onChatChanged();
    void onAgendaChanged();

    QPointer<ShellServices> _services;
    int _unreadTotal = 0;
    int _pendingCount = 0;
};
