/*
 * Sets the compact settings widget under a desktop header in a page at most 720 wide, with the
 * view model passed straight to that widget, so both faces share one body.
 */
#include "ui/views/configuraciones/configuraciones_desktop_layout.h"

#include "ui/views/configuraciones/configuraciones_view.h"
#include "ui/views/configuraciones/configuraciones_view_model.h"
#include "ui/widgets/common/desktop_page.h"
#include "ui/widgets/common/desktop_page_header.h"

#include <QVBoxLayout>

ConfiguracionesDesktopLayout::ConfiguracionesDesktopLayout(ConfiguracionesViewModel *vm, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("configuraciones-desktop"));
    DesktopPageHeader::Params header;
    header.title = QStringLiteral("Reservas y cobros");
    header.subtitle = QStringLiteral("Ajusta cómo te piden turno y cómo cobras.");
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *compact = new ConfiguracionesCompact(vm);
    // Keeps the body at least 760 high, whatever smaller height the page's layout would settle on.
    compact->setMinimumHeight(760);
    layout->addWidget(new DesktopPage({.header = new DesktopPageHeader(header), .children = {compact}, .maxWidth = 720}));
}

#include "moc_configuraciones_desktop_layout.cpp"
