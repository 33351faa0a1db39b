#pragma once

#include "app_export.h"
#include "ui/common/client_tab.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class ShellServices;

// The patient's tab bar on narrow windows: four tabs, the selected one lit,
// the unread chat total on the chat tab.
class APP_EXPORT ClientBottomNav : public QWidget
{
    Q_OBJECT

public:
    ClientBottomNav(ClientTab selected, std::function<void(ClientTab)> onSelect, QWidget *parent = nullptr);
    ClientTab selected() const { return _selected; }
    int unreadCount() const;
    QSize sizeHint() const override { return {400, 64}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ClientTab _selected;
    QPointer<ShellServices> _services;
};
