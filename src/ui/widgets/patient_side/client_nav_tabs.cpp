#include "ui/widgets/patient_side/client_nav_tabs.h"

const QList<ClientNavTab> &clientNavTabs()
{
    static const QList<ClientNavTab> tabs{
        {ClientTab::home, QStringLiteral("Inicio"), QStringLiteral("client-tab-home")},
        {ClientTab::sessions, QStringLiteral("Sesiones"), QStringLiteral("client-tab-sessions")},
        {ClientTab::chat, QStringLiteral("Chat"), QStringLiteral("client-tab-chat")},
        {ClientTab::profile, QStringLiteral("Perfil"), QStringLiteral("client-tab-profile")},
    };
    return tabs;
}

AppIcon clientTabIcon(ClientTab tab)
{
    switch (tab) {
    case ClientTab::home:
        return AppIcon(char16_t(57589));
    case ClientTab::sessions:
        return AppIcon(char16_t(57443));
    case ClientTab::chat:
        return AppIcon(char16_t(57622));
    case ClientTab::profile:
        return AppIcon(char16_t(57759));
    }
    return {};
}
