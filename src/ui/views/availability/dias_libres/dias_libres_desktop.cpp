/*
 * Lays out the desktop page once and afterwards replaces only the block list inside it. The
 * header, its breadcrumbs and the add button stay; _listSlot is the fixed place whose content
 * refresh throws away and builds again each time the view model emits changed. The list itself
 * comes from DiasLibresView, which the compact page uses too.
 */
#include "ui/views/availability/dias_libres/dias_libres_desktop.h"

#include "core/async.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/availability/dias_libres/dias_libres_view.h"
#include "ui/views/availability/dias_libres/dias_libres_view_model.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/desktop_page.h"
#include "ui/widgets/common/desktop_page_header.h"

#include <QVBoxLayout>

DiasLibresDesktop::DiasLibresDesktop(DiasLibresViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _viewModel(viewModel)
{
    setObjectName(QStringLiteral("dias-libres-desktop"));
    DiasLibresViewModel *vm = viewModel;
    auto *add = new AppButton(AppButton::Params{
        .label = QStringLiteral("Nuevo bloqueo"),
        .onPressed = [vm] { core::spawn(vm->addBlock(), "DiasLibresViewModel.addBlock"); },
        .icon = AppIcon(LucideIcons::plus),
        .size = AppButtonSize::small});
    add->setObjectName(QStringLiteral("dias-libres-add"));
    auto *header = new DesktopPageHeader(DesktopPageHeader::Params{
        .title = QStringLiteral("Días libres y bloqueos"),
        .breadcrumbs = {DesktopBreadcrumb{QStringLiteral("Disponibilidad"), [vm] { vm->goBack(); }},
                        DesktopBreadcrumb{QStringLiteral("Días libres"), {}}},
        .actions = {add}});
    _listSlot = new QWidget;
    auto *slotLayout = new QVBoxLayout(_listSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    auto *page = new DesktopPage(DesktopPage::Params{.header = header, .children = {_listSlot}, .maxWidth = 760});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
    connect(vm, &DiasLibresViewModel::changed, this, &DiasLibresDesktop::refresh);
    refresh();
}

void DiasLibresDesktop::refresh()
{
    // Taking an item out of a layout deletes neither the item nor its widget, so both are deleted
    // here. Without the widget's delete, the old list would stay a child of _listSlot and remain
    // there beside the new one.
    QLayout *layout = _listSlot->layout();
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The flag asks for the desktop form of the load failure notice; the blocks themselves are
    // built the same way for both pages.
    layout->addWidget(DiasLibresView::buildBlockList(_viewModel, true));
}

#include "moc_dias_libres_desktop.cpp"
