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
