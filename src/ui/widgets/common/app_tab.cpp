/*
 * Gives each tab its name, label, icon, key and route by looking its index up in one constant
 * table, so the accessors hold no cases of their own.
 */
#include "ui/widgets/common/app_tab.h"

#include <array>

namespace {

struct TabInfo {
    const char *name;
    const char *label;
    char16_t icon;
    const char *rootRoute;
};

// Rows stand in the order of AppTab::Value, since the index picks the row: patients is 1 and reads
// the second.
constexpr std::array<TabInfo, 5> kTabs{{
    {"today", "Hoy", 0xE0F5, "/today-view"},
    {"patients", "Pacientes", 0xE1A4, "/patients-view"},
    {"comunidad", "Comunidad", 0xE46E, "/comunidad-view"},
    {"chat", "Chat", 0xE116, "/chat-view"},
    {"more", "Más", 0xE0B6, "/more-view"},
}};

} // namespace

QString AppTab::name() const
{
    return QString::fromLatin1(kTabs[size_t(index())].name);
}

QString AppTab::label() const
{
    // UTF-8 here, since "Más" is not ASCII.
    return QString::fromUtf8(kTabs[size_t(index())].label);
}

char16_t AppTab::icon() const
{
    return kTabs[size_t(index())].icon;
}

QString AppTab::key() const
{
    return QStringLiteral("tab-") + name();
}

QString AppTab::rootRoute() const
{
    return QString::fromLatin1(kTabs[size_t(index())].rootRoute);
}

QList<AppTab> AppTab::values()
{
    QList<AppTab> all;
    for (int i = 0; i < int(kTabs.size()); ++i)
        all.append(AppTab(Value(i)));
    return all;
}
