/*
 * Builds the desktop page once, in the constructor: a header, a load failure notice and a grid of
 * three tiles. Taps and the breadcrumb go straight to methods of the view-model, and the layout
 * keeps no state of its own. The view-model is borrowed, must not be null, and is held by the
 * callbacks through a guarded pointer.
 */
#include "ui/views/account/general_settings/general_settings_desktop_layout.h"

#include "ui/theme/lucide_icons.h"
#include "ui/views/account/general_settings/general_settings_view.h"
#include "ui/views/account/general_settings/general_settings_view_model.h"
#include "ui/widgets/account/account_nav_tile.h"
#include "ui/widgets/common/desktop_grid.h"
#include "ui/widgets/common/desktop_page.h"
#include "ui/widgets/common/desktop_page_header.h"
#include "ui/widgets/common/load_failed_notice.h"

#include <QPointer>
#include <QVBoxLayout>

GeneralSettingsDesktopLayout::GeneralSettingsDesktopLayout(GeneralSettingsViewModel *vm, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("general-settings-desktop"));
    // Becomes null when the view-model is destroyed, so a tap that arrives later does nothing
    // instead of calling into a dead object.
    QPointer<GeneralSettingsViewModel> guard(vm);
    DesktopPageHeader::Params header;
    header.title = QStringLiteral("General");
    header.subtitle = QStringLiteral("Ajustes de la cuenta que no cambian de paciente.");
    // Read once, while building: the breadcrumbs do not follow later changes of the navigation
    // stack. The last crumb has an empty action because it is the page already shown.
    if (vm->canGoBack())
        header.breadcrumbs = {{QStringLiteral("Tu cuenta"),
                               [guard] {
                                   if (guard)
                                       guard->goBack();
                               }},
                              {QStringLiteral("General"), {}}};
    auto *pageHeader = new DesktopPageHeader(header);
    pageHeader->setObjectName(QStringLiteral("general-settings-header"));
    // Builds one tile from its texts and a view-model method. The method is passed as a member
    // pointer, so the three entries share a single guarded callback instead of repeating the
    // check.
    auto tile = [guard](AppIcon icon, const QString &title, const QString &subtitle,
                        void (GeneralSettingsViewModel::*action)(), const QString &key) {
        auto *item = new AccountNavTile({.icon = icon,
                                         .title = title,
                                         .subtitle = subtitle,
                                         .onTap = [guard, action] {
                                             // QPointer has no operator for member pointers, so
                                             // the raw pointer is taken out after the null check.
                                             if (guard)
                                                 (guard.data()->*action)();
                                         },
                                         .tone = AccountTileTone::primary});
        if (!key.isEmpty())
            item->setObjectName(key);
        return item;
    };
    // The object names are the same as those of the compact rows, so an entry is found by one name
    // in either layout. Three tiles of 300 with two gaps of 10 take 920 in width.
    auto *grid = new DesktopGrid(
        {.children = {tile(LucideIcons::fileText, QStringLiteral("Plantillas de nota"),
                           QStringLiteral("Cómo se organiza cada nota"), &GeneralSettingsViewModel::openPlantillas,
                           QStringLiteral("general-plantillas")),
                      tile(LucideIcons::bookOpen, QStringLiteral("Marcos terapéuticos"),
                           QStringLiteral("El vocabulario con el que se escribe la nota"),
                           &GeneralSettingsViewModel::openMarcos, QStringLiteral("general-marcos")),
                      tile(LucideIcons::languages, QStringLiteral("Idioma"),
                           QStringLiteral("El idioma en el que se escribe la nota"), &GeneralSettingsViewModel::openIdioma,
                           QStringLiteral("general-idioma"))},
         .minTileWidth = 300,
         .maxColumns = 3,
         .gap = 10});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Given the view-model itself, as the notice depends on its load. It stands before the grid in
    // the page, and the tiles stay in place whatever the load does.
    auto *failed = new LoadFailedNotice(vm, {.name = QStringLiteral("general-settings-load-error"),
                                             .message = GeneralSettingsView::failureMessage(),
                                             .desktop = true});
    layout->addWidget(new DesktopPage({.header = pageHeader, .children = {failed, grid}}));
}

#include "moc_general_settings_desktop_layout.cpp"
