/*
 * Maps each AppTab to its Spanish label, icon code point, object name and root route, and lists
 * the tabs in display order. The functions hold no state and do not call one another, so a new tab
 * needs an entry in the list and in each switch. The switches have no default, which lets
 * compilers that warn about unhandled enumerators point at a forgotten one.
 */
#include "ui/common/app_tab.h"

QList<AppTab> AppTabs::all()
{
    return {AppTab::today, AppTab::patients, AppTab::comunidad, AppTab::chat, AppTab::more};
}

QString AppTabs::label(AppTab tab)
{
    switch (tab) {
    case AppTab::today:
        return QStringLiteral("Hoy");
    case AppTab::patients:
        return QStringLiteral("Pacientes");
    case AppTab::comunidad:
        return QStringLiteral("Comunidad");
    case AppTab::chat:
        return QStringLiteral("Chat");
    case AppTab::more:
        return QStringLiteral("Más");
    }
    // Reached only by a value outside the enumerators, such as a cast int; the caller then gets a
    // null string.
    return {};
}

char16_t AppTabs::icon(AppTab tab)
{
    switch (tab) {
    case AppTab::today:
        return 0xE0F5;
    case AppTab::patients:
        return 0xE1A4;
    case AppTab::comunidad:
        return 0xE46E;
    case AppTab::chat:
        return 0xE116;
    case AppTab::more:
        return 0xE0B6;
    }
    return 0;
}

QString AppTabs::elementKey(AppTab tab)
{
    switch (tab) {
    case AppTab::today:
        return QStringLiteral("tab-today");
    case AppTab::patients:
        return QStringLiteral("tab-patients");
    case AppTab::comunidad:
        return QStringLiteral("tab-comunidad");
    case AppTab::chat:
        return QStringLiteral("tab-chat");
    case AppTab::more:
        return QStringLiteral("tab-more");
    }
    return {};
}

QString AppTabs::rootRoute(AppTab tab)
{
    switch (tab) {
    case AppTab::today:
        return QStringLiteral("/today-view");
    case AppTab::patients:
        return QStringLiteral("/patients-view");
    case AppTab::comunidad:
        return QStringLiteral("/comunidad-view");
    case AppTab::chat:
        return QStringLiteral("/chat-view");
    case AppTab::more:
        return QStringLiteral("/more-view");
    }
    return {};
}
