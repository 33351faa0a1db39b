#pragma once

#include "app_export.h"

#include <QWidget>

class ClientChatViewModel;
class ClientCounterpartCard;
class ClientTopNav;
class ClientTurnCard;
class QScrollArea;
class QVBoxLayout;

// The coordination chat on the desktop: the top bar and, when the content is
// at least 820 wide, a side column (the appointment and the therapist) beside
// the conversation; below that, the conversation alone.
class APP_EXPORT ClientChatDesktop : public QWidget
{
    Q_OBJECT

public:
    explicit ClientChatDesktop(ClientChatViewModel *viewModel, QWidget *parent = nullptr);

    ClientTopNav *topNav() const { return _nav; }
    QWidget *sideColumn() const { return _side; }
    QWidget *conversation() const { return _conversation; }

private:
    void refresh();

    ClientChatViewModel *_vm;
    ClientTopNav *_nav;
    QWidget *_side;
    QWidget *_conversation;
    ClientTurnCard *_turn;
    QWidget *_zoneHolder;
    ClientCounterpartCard *_counterpart;
    QVBoxLayout *_lines;
    QScrollArea *_linesScroll;
};
