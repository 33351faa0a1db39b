#pragma once

#include "app_export.h"

#include <QWidget>

class AppButton;
class AppSkeleton;
class ClientDesktopStep;
class ClientPersonRow;
class IntakeConsentRow;
class IntakeWelcomeViewModel;
class QVBoxLayout;
class TextLine;

// The desktop layout of the intake welcome: the brand bar, the introduction
// card (therapist, text, steps) beside the consent card (consent, "Comenzar",
// the emergency notice).
class APP_EXPORT IntakeWelcomeDesktop : public QWidget
{
    Q_OBJECT

public:
    explicit IntakeWelcomeDesktop(IntakeWelcomeViewModel *viewModel, QWidget *parent = nullptr);

private:
    void refresh();

    IntakeWelcomeViewModel *_vm;
    AppSkeleton *_skeleton;
    QWidget *_introBody;
    ClientPersonRow *_therapist = nullptr;
    TextLine *_intro;
    QVBoxLayout *_stepsColumn;
    TextLine *_failure;
    IntakeConsentRow *_consent;
    AppButton *_start;
};
