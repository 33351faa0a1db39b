#pragma once

#include "app_export.h"
#include "ui/widgets/shell/desktop_section_group.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

// A destination of the therapist's sidebar: label, icon, group and the route
// that selecting it shows. The shell route map decides which routes are shown
// inside the desktop shell at all and which section a stack of routes lights.
class APP_EXPORT DesktopSection
{
public:
    enum Value {
        hoy,
        pacientes,
        agenda,
        solicitudes,
        chat,
        plantillas,
        marcos,
        formularios,
        reservasCobros,
        notificaciones,
        comunidad,
        invitarColegas,
        creditos,
        cuenta,
    };

    constexpr DesktopSection(Value value = hoy) : _value(value) {} // NOLINT(google-explicit-constructor)

    constexpr Value value() const { return _value; }
    constexpr int index() const { return int(_value); }
    // The value's name as written in code ("reservasCobros").
    QString name() const;
    QString label() const;
    // Code point of the section's glyph in the Lucide icon font.
    char16_t icon() const;
    DesktopSectionGroup group() const;
    QString rootRoute() const;

    constexpr bool operator==(const DesktopSection &other) const = default;
    constexpr bool operator==(Value other) const { return _value == other; }

    // Every section in declaration order.
    static QList<DesktopSection> values();
    // The sections of one group, in declaration order.
    static QList<DesktopSection> inGroup(DesktopSectionGroup group);

    // The routes shown inside the shell, in order; each with its section, or
    // none for the session screens that light the section below them.
    static const QList<QPair<QString, std::optional<DesktopSection>>> &shellRouteMap();
    // Whether the route (an empty name counts as absent) is shown inside the shell.
    static bool isShellRoute(const QString &route);
    // The section a route lights by itself; none for routes outside the map
    // and for those that map to no section.
    static std::optional<DesktopSection> sectionOf(const QString &route);
    // The section to light for the stack (bottom to top): that of the topmost
    // route that has one, `hoy` when none has.
    static DesktopSection forStack(const QStringList &stack);

private:
    Value _value;
};
