#pragma once

#include "app_export.h"

#include <QPointer>
#include <QWidget>

class AppSkeleton;
class FormulariosAdmisionViewModel;
class LayoutHost;
class QVBoxLayout;

// The intake form list: the compact list (a tap opens the editor page), or,
// beside the shell's sidebar, the list with the editor at its side.
class APP_EXPORT FormulariosAdmisionView : public QWidget
{
    Q_OBJECT

public:
    explicit FormulariosAdmisionView(FormulariosAdmisionViewModel *viewModel = nullptr, QWidget *parent = nullptr);
    ~FormulariosAdmisionView() override;

    FormulariosAdmisionViewModel *viewModel() const { return _vm; }
    LayoutHost *layouts() const { return _host; }

private:
    FormulariosAdmisionViewModel *_vm;
    LayoutHost *_host;
};

// The compact list.
class APP_EXPORT FormulariosAdmisionCompact : public QWidget
{
    Q_OBJECT

public:
    explicit FormulariosAdmisionCompact(FormulariosAdmisionViewModel *viewModel, QWidget *parent = nullptr);

private:
    void sync();

    FormulariosAdmisionViewModel *_vm;
    AppSkeleton *_skeleton;
    QVBoxLayout *_rows;
};
