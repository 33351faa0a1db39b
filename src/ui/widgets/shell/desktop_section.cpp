#include "ui/widgets/shell/desktop_section.h"

#include <array>

namespace {

struct SectionInfo {
    const char *name;
    const char *label;
    char16_t icon;
    DesktopSectionGroup group;
    const char *rootRoute;
};

// In declaration order of DesktopSection::Value.
constexpr std::array<SectionInfo, 14> kSections{{
    {"hoy", "Hoy", 0xE0F5, DesktopSectionGroup::main, "/today-view"},
    {"pacientes", "Pacientes", 0xE1A4, DesktopSectionGroup::main, "/patients-view"},
    {"agenda", "Agenda", 0xE063, DesktopSectionGroup::main, "/agenda-view"},
    {"solicitudes", "Solicitudes", 0xE0F7, DesktopSectionGroup::main, "/booking-request-view"},
    {"chat", "Chat", 0xE116, DesktopSectionGroup::main, "/chat-view"},
    {"plantillas", "Plantillas de nota", 0xE0CC, DesktopSectionGroup::ajustes, "/plantillas-nota-view"},
    {"marcos", "Marcos terapéuticos", 0xE529, DesktopSectionGroup::ajustes, "/marcos-terapeuticos-view"},
    {"formularios", "Formularios", 0xE086, DesktopSectionGroup::ajustes, "/formularios-admision-view"},
    {"reservasCobros", "Reservas y cobros", 0xE162, DesktopSectionGroup::ajustes, "/configuraciones-view"},
    {"notificaciones", "Notificaciones", 0xE059, DesktopSectionGroup::ajustes, "/notificaciones-view"},
    {"comunidad", "Comunidad", 0xE0E8, DesktopSectionGroup::red, "/comunidad-view"},
    {"invitarColegas", "Invitar colegas", 0xE1A2, DesktopSectionGroup::red, "/invitar-colegas-view"},
    {"creditos", "Mis créditos", 0xE097, DesktopSectionGroup::footer, "/mi-suscripcion-view"},
    {"cuenta", "Tu cuenta", 0xE154, DesktopSectionGroup::footer, "/more-view"},
}};

const SectionInfo &info(DesktopSection section)
{
    return kSections[size_t(section.index())];
}

} // namespace

QString DesktopSection::name() const
{
    return QString::fromLatin1(info(*this).name);
}

QString DesktopSection::label() const
{
    return QString::fromUtf8(info(*this).label);
}

char16_t DesktopSection::icon() const
{
    return info(*this).icon;
}

DesktopSectionGroup DesktopSection::group() const
{
    return info(*this).group;
}

QString DesktopSection::rootRoute() const
{
    return QString::fromLatin1(info(*this).rootRoute);
}

QList<DesktopSection> DesktopSection::values()
{
    QList<DesktopSection> all;
    for (int i = 0; i < int(kSections.size()); ++i)
        all.append(DesktopSection(Value(i)));
    return all;
}

QList<DesktopSection> DesktopSection::inGroup(DesktopSectionGroup group)
{
    QList<DesktopSection> sections;
    for (const DesktopSection section : values())
        if (section.group() == group)
            sections.append(section);
    return sections;
}

const QList<QPair<QString, std::optional<DesktopSection>>> &DesktopSection::shellRouteMap()
{
    using Entry = QPair<QString, std::optional<DesktopSection>>;
    static const QList<Entry> map = [] {
        QList<Entry> entries;
        const auto add = [&entries](std::optional<DesktopSection> section, std::initializer_list<const char *> routes) {
            for (const char *route : routes)
                entries.append(Entry(QString::fromLatin1(route), section));
        };
        add(hoy, {"/today-view"});
        // The session screens keep the section of whatever opened them.
        add(std::nullopt, {"/session-prep-view", "/session-recording-view", "/session-note-view", "/pending-uploads-view"});
        add(pacientes, {"/patients-view", "/patient-detail-view", "/ask-ai-view", "/transfer-patient-view",
                        "/nuevo-paciente-view", "/nuevo-paciente-listo-view", "/nota-general-view"});
        add(agenda, {"/agenda-view", "/disponibilidad-view", "/editar-dia-view", "/dias-libres-view", "/bloqueos-view",
                     "/turno-detalle-view", "/turno-manual-view"});
        add(solicitudes, {"/booking-request-view", "/refer-patient-view"});
        add(chat, {"/chat-view", "/chat-thread-view"});
        add(plantillas, {"/plantillas-nota-view", "/plantilla-nota-editor-view"});
        add(marcos, {"/marcos-terapeuticos-view", "/marco-terapeutico-editor-view"});
        add(formularios, {"/formularios-admision-view", "/formulario-admision-editor-view"});
        add(reservasCobros, {"/configuraciones-view", "/mercado-pago-view"});
        add(notificaciones, {"/notificaciones-view", "/no-molestar-view", "/no-molestar-dia-view"});
        add(comunidad, {"/comunidad-view"});
        add(invitarColegas, {"/invitar-colegas-view"});
        add(creditos, {"/mi-suscripcion-view"});
        add(cuenta, {"/more-view", "/general-settings-view", "/idioma-view"});
        return entries;
    }();
    return map;
}

bool DesktopSection::isShellRoute(const QString &route)
{
    if (route.isEmpty())
        return false;
    for (const auto &entry : shellRouteMap())
        if (entry.first == route)
            return true;
    return false;
}

std::optional<DesktopSection> DesktopSection::sectionOf(const QString &route)
{
    for (const auto &entry : shellRouteMap())
        if (entry.first == route)
            return entry.second;
    return std::nullopt;
}

DesktopSection DesktopSection::forStack(const QStringList &stack)
{
    for (qsizetype i = stack.size() - 1; i >= 0; --i)
        if (const auto section = sectionOf(stack[i]))
            return *section;
    return hoy;
}
