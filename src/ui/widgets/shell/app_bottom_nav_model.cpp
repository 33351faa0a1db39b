#include "ui/widgets/shell/app_bottom_nav_model.h"

#include "ui/widgets/shell/shell_services.h"

AppBottomNavModel::AppBottomNavModel(ShellServices *services, QObject *parent)
    : core::BaseViewModel(parent), _services(services)
{
    if (!_services)
        return;
    _unreadTotal = _services->unreadChatCount();
    _pendingCount = _services->pendingRequestsCount();
    connect(_services, &ShellServices::chatChanged, this, &AppBottomNavModel::onChatChanged);
    connect(_services, &ShellServices::agendaChanged, this, &AppBottomNavModel::onAgendaChanged);
}

AppBottomNavModel::~AppBottomNavModel()
{
    if (!isDisposed())
        dispose();
}

void AppBottomNavModel::dispose()
{
    if (isDisposed())
        return;
    if (_services)
        disconnect(_services, nullptr, this, nullptr);
    core::BaseViewModel::dispose();
}

void AppBottomNavModel::onChatChanged()
{
    const int unread = _services ? _services->unreadChatCount() : 0;
    if (unread == _unreadTotal)
        return;
    _unreadTotal = unread;
    notifyListeners();
}

void AppBottomNavModel::onAgendaChanged()
{
    const int pending = _services ? _services->pendingRequestsCount() : 0;
    if (pending == _pendingCount)
        return;
    _pendingCount = pending;
    notifyListeners();
}

#include "moc_app_bottom_nav_model.cpp"
