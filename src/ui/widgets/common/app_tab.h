#pragma once

#include "app_export.h"

#include <QList>
#include <QString>

// A tab of the bottom navigation of the therapist's compact screens, left to
// right: label, icon, element key and the root route that choosing it shows.
class APP_EXPORT AppTab
{
public:
    enum Value {
        today,
        patients,
        comunidad,
        chat,
        more,
    };

    constexpr AppTab(Value value = today) : _value(value) {} // NOLINT(google-explicit-constructor)

    constexpr Value value() const { return _value; }
    constexpr int index() const { return int(_value); }
    QString name() const;
    QString label() const;
    // Code point of the tab's glyph in the Lucide icon font.
    char16_t icon() const;
    // "tab-today" and so on.
    QString key() const;
    QString rootRoute() const;

    constexpr bool operator==(const AppTab &other) const = default;
    constexpr bool operator==(Value other) const { return _value == other; }

    static QList<AppTab> values();

private:
    Value _value;
};
