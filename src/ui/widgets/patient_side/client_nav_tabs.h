#pragma once

#include "app_export.h"
#include "ui/common/client_tab.h"
#include "ui/theme/app_icon.h"

#include <QList>
#include <QString>

// The patient's tabs as both navigations label them.
struct ClientNavTab {
    ClientTab tab;
    QString label;
    QString key;
};

APP_EXPORT const QList<ClientNavTab> &clientNavTabs();
// The tab's glyph: a house, a calendar, a speech bubble, a person.
APP_EXPORT AppIcon clientTabIcon(ClientTab tab);
