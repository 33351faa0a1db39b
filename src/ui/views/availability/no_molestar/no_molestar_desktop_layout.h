#pragma once

#include "app_export.h"

#include <QWidget>

class AppButton;
class DesktopPage;
class NoMolestarViewModel;
class QVBoxLayout;
class TextLine;

// The desktop do-not-disturb page: header with the save action, then the
// mode card and the exceptions beside (or above) the week card, each day of
// the week as a bar over the hours of the day.
class APP_EXPORT NoMolestarDesktopLayout : public QWidget
{
    Q_OBJECT

public:
    explicit NoMolestarDesktopLayout(NoMolestarViewModel *viewModel, QWidget *parent = nullptr);

private:
    void refresh();

    NoMolestarViewModel *_viewModel;
    DesktopPage *_page;
    AppButton *_save;
    TextLine *_error;
    QWidget *_body = nullptr;
    QVBoxLayout *_bodyLayout = nullptr;
    QWidget *_content = nullptr;
};
