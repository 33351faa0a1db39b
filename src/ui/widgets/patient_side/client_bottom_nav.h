#pragma once

#include "app_export.h"
#include "ui/common/client_tab.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class ClientBottomNavModel;

// The patient's tab bar on narrow windows: four tabs of icon over label, the
// current one lit, the unread chat total as a badge on the chat icon (up to
// 99, then "99+"). From 840 wide it shows nothing and takes no space. Tapping
// a tab, the current one too, calls the callback with it.
class APP_EXPORT ClientBottomNav : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kHideFromWidth = 840;

    ClientBottomNav(ClientTab selected, std::function<void(ClientTab)> onSelect, QWidget *parent = nullptr);
    ~ClientBottomNav() override;

    ClientTab selected() const { return _selected; }
    int unreadCount() const;
    ClientBottomNavModel *model() const { return _model; }
    // Hidden because the window is of the expanded class.
    bool collapsed() const { return _collapsed; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void _followWindowWidth();
    void _refreshBadge();

    ClientTab _selected;
    ClientBottomNavModel *_model;
    QWidget *_badge = nullptr;
    QPointer<QWidget> _watchedWindow;
    bool _collapsed = false;
};
