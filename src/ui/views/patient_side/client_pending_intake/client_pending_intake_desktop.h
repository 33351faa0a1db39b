#pragma once

#include "app_export.h"

#include <QWidget>

class AppSkeleton;
class ClientDesktopStep;
class ClientPendingIntakeViewModel;
class ClientPersonRow;
class ClientTopNav;
class TextLine;

// The pending intake on the desktop: the top bar, the greeting, the form card
// at the left and the steps card at the right (stacked below 784).
class APP_EXPORT ClientPendingIntakeDesktop : public QWidget
{
    Q_OBJECT

public:
    explicit ClientPendingIntakeDesktop(ClientPendingIntakeViewModel *viewModel, QWidget *parent = nullptr);

    ClientTopNav *topNav() const { return _nav; }

private:
    void refresh();

    ClientPendingIntakeViewModel *_vm;
    ClientTopNav *_nav;
    TextLine *_title;
    AppSkeleton *_skeleton;
    ClientPersonRow *_person;
    TextLine *_explanation;
    TextLine *_keeping;
    TextLine *_formName;
    QWidget *_stepsBox;
    TextLine *_privacy;
};
