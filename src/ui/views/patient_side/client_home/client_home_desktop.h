#pragma once

#include "app_export.h"

#include <QString>
#include <QWidget>

class AppAvatar;
class AppSkeleton;
class ClientHomeViewModel;
class ClientTopNav;
class ClientUnreadPill;
class QVBoxLayout;
class TextLine;

// The patient home on the desktop: the top bar, the greeting, and two columns:
// the next appointment and the other sessions at the left; booking another
// session, the chat and the submitted answers at the right.
class APP_EXPORT ClientHomeDesktop : public QWidget
{
    Q_OBJECT

public:
    explicit ClientHomeDesktop(ClientHomeViewModel *viewModel, QWidget *parent = nullptr);

    ClientTopNav *topNav() const { return _nav; }

private:
    void refresh();
    void rebuildSessions();

    ClientHomeViewModel *_vm;
    ClientTopNav *_nav;
    TextLine *_title;
    AppSkeleton *_skeleton;
    QVBoxLayout *_left;
    TextLine *_anotherSubtitle;
    AppAvatar *_chatAvatar;
    TextLine *_chatTitle;
    TextLine *_chatTime;
    TextLine *_chatPreview;
    ClientUnreadPill *_unread;
    QWidget *_intakeCard;
    TextLine *_intakeTitle;
    TextLine *_intakeDate;
    QString _shownSessions = QStringLiteral("\x01");
};
