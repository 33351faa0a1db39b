/*
 * Stacks header, hairline, body and an optional footer in one column without spacing. The
 * constructor builds it all from the params; the body goes either into a scroll area or straight
 * into the column. Painting relies on the header's laid-out geometry to place the hairline.
 */
#include "ui/widgets/common/desktop_side_panel.h"

#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "ui/theme/app_palette.h"
#include "ui/widgets/common/desktop_surface_footer.h"
#include "ui/widgets/common/desktop_surface_header.h"
#include "ui/widgets/common/app_scroll_area.h"

#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

void closeTopRoute()
{
    // Checked first, so that closing does nothing when no navigation service is registered.
    if (core::locator().isRegistered<core::NavigationService>())
        core::locator().get<core::NavigationService>().back();
}

} // namespace

DesktopSidePanel::DesktopSidePanel(Params params, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("desktop-side-panel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _header = new DesktopSurfaceHeader(
        {params.title, params.subtitle, params.eyebrow, params.onClose ? params.onClose : std::function<void()>(&closeTopRoute)},
        this);
    column->addWidget(_header);
    // This widget only reserves one pixel of height; paintEvent draws the line there. With a
    // header 90 high, bottom() is 89, so the line falls on y 90.
    auto *divider = new QWidget(this);
    divider->setFixedHeight(1);
    divider->setObjectName(QStringLiteral("desktop-surface-divider"));
    divider->setAttribute(Qt::WA_StyledBackground, false);
    column->addWidget(divider);

    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("desktop-surface-body"));
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(params.bodyPadding);
    bodyLayout->setSpacing(0);
    if (params.body)
        bodyLayout->addWidget(params.body);
    if (params.scrollable) {
        // Spare height goes below the content here; the branch without scrolling adds no stretch,
        // so its content can fill the height.
        bodyLayout->addStretch(1);
        auto *scroll = new AppScrollArea(this);
        scroll->setContent(body);
        column->addWidget(scroll, 1);
    } else {
        body->setParent(this);
        column->addWidget(body, 1);
    }
    // With neither actions nor a note no footer is made and footer() returns null.
    if (!params.actions.isEmpty() || params.footnote) {
        _footer = new DesktopSurfaceFooter({params.footnote, params.actions}, this);
        column->addWidget(_footer);
    }
}

void DesktopSidePanel::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    QPainter painter(this);
    painter.fillRect(rect(), palette.surface);
    // The hairline under the header.
    painter.fillRect(QRect(0, _header->geometry().bottom() + 1, width(), 1), palette.border);
}

#include "moc_desktop_side_panel.cpp"
