#pragma once

#include "app_export.h"

#include <QList>
#include <QString>

// The five tabs of the therapist's compact screens, left to right.
enum class AppTab { today, patients, comunidad, chat, more };

// What each tab shows and where it leads.
class APP_EXPORT AppTabs
{
public:
    AppTabs() = delete;

    static QList<AppTab> all();
    static QString label(AppTab tab);
    // Lucide code point.
    static char16_t icon(AppTab tab);
    // Object name of the tab's item in the bottom navigation.
    static QString elementKey(AppTab tab);
    // The screen the tab opens on a cleared stack.
    static QString rootRoute(AppTab tab);
};
