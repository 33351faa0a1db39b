#pragma once

#include "app_export.h"

#include <QWidget>

class AppSkeleton;
class ClientSessionsViewModel;
class ClientTopNav;
class QVBoxLayout;
class TextLine;

// The sessions on the desktop: the top bar, the title, and the cards
// "Próximas" and "Anteriores" side by side (stacked below 744).
class APP_EXPORT ClientSessionsDesktop : public QWidget
{
    Q_OBJECT

public:
    explicit ClientSessionsDesktop(ClientSessionsViewModel *viewModel, QWidget *parent = nullptr);

    ClientTopNav *topNav() const { return _nav; }

private:
    void refresh();

    ClientSessionsViewModel *_vm;
    ClientTopNav *_nav;
    AppSkeleton *_skeleton;
    QVBoxLayout *_upcoming;
    QVBoxLayout *_past;
    TextLine *_upcomingCount;
    TextLine *_pastCount;
};
