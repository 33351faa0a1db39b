#pragma once

#include "app_export.h"

#include <QPointer>
#include <QWidget>

class AppButton;
class AppSkeleton;
class DesktopListCard;
class DesktopListDetail;
class FormularioAdmisionEditorView;
class FormulariosAdmisionViewModel;

// The desktop form list: the forms at the left, the selected form's editor
// (embedded) at the right, and "Compartir link" in the page's header.
class APP_EXPORT FormulariosAdmisionDesktop : public QWidget
{
    Q_OBJECT

public:
    explicit FormulariosAdmisionDesktop(FormulariosAdmisionViewModel *viewModel, QWidget *parent = nullptr);

    // The editor shown now, or nullptr while the placeholder is.
    FormularioAdmisionEditorView *editor() const;

private:
    void sync();
    void rebuildList();

    FormulariosAdmisionViewModel *_vm;
    AppButton *_share;
    AppSkeleton *_skeleton;
    DesktopListCard *_list;
    DesktopListDetail *_split;
    QString _detailKey;
};
