#pragma once

#include "app_export.h"
#include "ui/common/client_tab.h"

#include <QWidget>

#include <functional>

class ClientBottomNavModel;
class ClientDesktopBar;

// The header of the patient desktop pages: the brand mark at the left, the
// four tabs in the middle (a group announced "Principal", the chat tab with
// an unread pill) and the account button with the patient's initials and
// first name at the right, which does what the "Perfil" tab does.
class APP_EXPORT ClientTopNav : public QWidget
{
    Q_OBJECT

public:
    ClientTopNav(ClientTab selected, std::function<void(ClientTab)> onSelect, QWidget *parent = nullptr);
    ~ClientTopNav() override;

    ClientTab selected() const { return _selected; }
    int unreadCount() const;
    ClientBottomNavModel *model() const { return _model; }
    ClientDesktopBar *bar() const { return _bar; }

private:
    void _refresh();

    ClientTab _selected;
    ClientBottomNavModel *_model;
    ClientDesktopBar *_bar;
    QWidget *_badge = nullptr;
    QWidget *_account = nullptr;
};
