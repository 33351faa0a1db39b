/*
 * Stacks an optional back link over a desktop page header, to which title, subtitle and actions
 * are handed on as given.
 */
#include "ui/widgets/account/settings_page_header.h"

#include "ui/widgets/common/back_link.h"
#include "ui/widgets/common/desktop_page_header.h"

#include <QVBoxLayout>

SettingsPageHeader::SettingsPageHeader(Params params, QWidget *parent)
    : QWidget(parent), _backLink(params.backLink)
{
    setObjectName(QStringLiteral("settings-page-header"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kBackLinkGap);
    // Without a link the header is the only item; a box layout puts spacing between items only, so
    // no gap is left above it.
    if (_backLink)
        layout->addWidget(_backLink, 0, Qt::AlignLeft);
    _header = new DesktopPageHeader(DesktopPageHeader::Params{.title = params.title,
                                                              .subtitle = params.subtitle,
                                                              .actions = params.actions});
    layout->addWidget(_header);
}

#include "moc_settings_page_header.cpp"
