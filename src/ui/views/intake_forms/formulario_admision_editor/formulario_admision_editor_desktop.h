#pragma once

#include "app_export.h"
#include "ui/widgets/common/model_state_layout.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

class AppButton;
class AppSkeleton;
class AppSwitch;
class DesktopDangerButton;
class DesktopEditorCard;
class DesktopEditorHeader;
class DesktopEditorMessage;
class DesktopReorderableList;
class FormularioAdmisionEditorViewModel;
class QVBoxLayout;
class TextLine;

// The desktop editor of an intake form, one editor card: the form's data and
// audience, the fixed contact data, the questions (dragged by their handles)
// and the form's actions; Ctrl+S saves while nothing runs. Embedded in the
// desktop form list as it is, and inside the editor's desktop page.
class APP_EXPORT FormularioAdmisionEditorDesktop : public QWidget
{
    Q_OBJECT

public:
    explicit FormularioAdmisionEditorDesktop(FormularioAdmisionEditorViewModel *viewModel, QWidget *parent = nullptr);

    DesktopReorderableList *questionList() const { return _list; }
    DesktopEditorCard *card() const { return _card; }
    // Updates every part from the view model (done on each notification).
    void sync();

    // The load of the form the title and description fields were made for.
    int fieldsLoad() const { return _fieldsCargas; }

private:
    QWidget *buildItem(int index, QWidget *existing);
    void rebuildFields();
    void rebuildAudience();

    FormularioAdmisionEditorViewModel *_vm;
    AppSkeleton *_skeleton;
    DesktopEditorCard *_card;
    DesktopEditorHeader *_header;
    AppButton *_guardar;
    DesktopEditorMessage *_message;
    AppButton *_retry;
    QWidget *_fieldsHost;
    QVBoxLayout *_fieldsLayout;
    QPointer<QWidget> _fields;
    int _fieldsCargas = -1;
    QWidget *_audienceHost;
    QVBoxLayout *_audienceLayout;
    QPointer<QWidget> _audience;
    QWidget *_sectionHost;
    QVBoxLayout *_sectionLayout;
    QPointer<QWidget> _section;
    QString _sectionText;
    DesktopReorderableList *_list;
    DesktopDangerButton *_eliminar = nullptr;
};

// The editor as a page of its own inside the desktop shell: header with
// breadcrumbs, the editor card below, at most 900 wide.
class APP_EXPORT FormularioAdmisionEditorDesktopPage : public QWidget, public ModelStateLayout
{
    Q_OBJECT

public:
    explicit FormularioAdmisionEditorDesktopPage(FormularioAdmisionEditorViewModel *viewModel,
                                                 QWidget *parent = nullptr);

    void showModelState() override;
    FormularioAdmisionEditorDesktop *editor() const { return _editor; }

private:
    void sync();

    FormularioAdmisionEditorViewModel *_vm;
    QVBoxLayout *_headerLayout;
    QPointer<QWidget> _header;
    QString _headerFor;
    FormularioAdmisionEditorDesktop *_editor;
};
