#pragma once

#include "app_export.h"
#include "ui/widgets/common/model_state_layout.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class AppSkeleton;
class DesktopEditorMessage;
class DesktopReorderableList;
class PlantillaNotaEditorViewModel;
class QVBoxLayout;

// The template editor of the desktop: an editor card with the header and its
// actions, the name and when-to-use fields, the default setting, the sections
// as collapsible cards that are dragged into order, and the add and delete
// actions. Used embedded beside the template list and inside its own page.
// Text fields are made again only when the template's texts were replaced
// (`revision`) or for a section that is new to the list; typing keeps them.
class APP_EXPORT PlantillaNotaEditorDesktop : public QWidget
{
    Q_OBJECT

public:
    explicit PlantillaNotaEditorDesktop(PlantillaNotaEditorViewModel *viewModel, QWidget *parent = nullptr);

    DesktopReorderableList *seccionesList() const { return _secciones; }

private:
    void sync();
    void rebuildHeader();
    void rebuildFields();
    void rebuildSetting();
    void rebuildFooter();
    void syncSecciones();
    QWidget *seccionItem(int index, QWidget *existing);
    int indexOf(int seccionId) const;
    void save();

    PlantillaNotaEditorViewModel *_vm;
    AppSkeleton *_skeleton;
    QVBoxLayout *_column;
    QWidget *_headerSlot;
    DesktopEditorMessage *_message;
    QWidget *_retry;
    QWidget *_fieldsSlot;
    QWidget *_settingSlot;
    QWidget *_sectionTitleSlot;
    QWidget *_listSlot;
    DesktopReorderableList *_secciones = nullptr;
    QWidget *_footerSlot;

    // What the parts were last built for.
    QString _headerKey;
    int _fieldsRevision = -1;
    bool _fieldsEditable = false;
    QString _settingKey;
    QString _footerKey;
    int _sectionCount = -1;
    bool _listEditable = false;
    QList<int> _ids;
};

// The editor as a page of its own inside the desktop shell: at most 900 wide,
// with the breadcrumbs "Plantillas de nota" and the template's title.
class APP_EXPORT PlantillaNotaEditorDesktopPage : public QWidget, public ModelStateLayout
{
    Q_OBJECT

public:
    explicit PlantillaNotaEditorDesktopPage(PlantillaNotaEditorViewModel *viewModel, QWidget *parent = nullptr);

    void showModelState() override;

private:
    void rebuildHeader();

    PlantillaNotaEditorViewModel *_vm;
    QWidget *_headerSlot;
    QString _headerKey;
};
