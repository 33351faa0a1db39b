/*
 * Pins down the fixed list of sidebar sections and the route lookups built on it. One table states
 * what each section carries and in which order; the shell route map then says which routes belong
 * to the shell and which section, if any, each of them lights. isShellRoute() answers for a single
 * route, while forStack() turns a whole page stack into the one section to light. Nothing here
 * keeps state between tests, so they can run in any order.
 */
#include "ui/widgets/shell/desktop_section.h"

#include <QTest>

// Lets the type travel inside a QVariant, which the "section" column of forStack_data() and its
// QFETCH rely on.
Q_DECLARE_METATYPE(DesktopSection)

class TestDesktopSection : public QObject
{
    Q_OBJECT

private slots:
    void eachSectionCarriesItsLabelIconGroupAndRoot()
    {
        // The name is plain ASCII and read as Latin-1; the label may hold accents ("Marcos
        // terapéuticos") and has to be read as UTF-8.
        struct Row {
            DesktopSection section;
            const char *name;
            const char *label;
            char16_t icon;
            DesktopSectionGroup group;
            const char *root;
        };
        // The order of the rows is part of the expectation: row i is compared with values()[i] and
        // with index() i, so a section put in the middle moves the index of all that follow.
        const QList<Row> rows{
            {DesktopSection::hoy, "hoy", "Hoy", 0xE0F5, DesktopSectionGroup::main, "/today-view"},
            {DesktopSection::pacientes, "pacientes", "Pacientes", 0xE1A4, DesktopSectionGroup::main, "/patients-view"},
            {DesktopSection::agenda, "agenda", "Agenda", 0xE063, DesktopSectionGroup::main, "/agenda-view"},
            {DesktopSection::solicitudes, "solicitudes", "Solicitudes", 0xE0F7, DesktopSectionGroup::main,
             "/booking-request-view"},
            {DesktopSection::chat, "chat", "Chat", 0xE116, DesktopSectionGroup::main, "/chat-view"},
            {DesktopSection::plantillas, "plantillas", "Plantillas de nota", 0xE0CC, DesktopSectionGroup::ajustes,
             "/plantillas-nota-view"},
            {DesktopSection::marcos, "marcos", "Marcos terapéuticos", 0xE529, DesktopSectionGroup::ajustes,
             "/marcos-terapeuticos-view"},
            {DesktopSection::formularios, "formularios", "Formularios", 0xE086, DesktopSectionGroup::ajustes,
             "/formularios-admision-view"},
            {DesktopSection::reservasCobros, "reservasCobros", "Reservas y cobros", 0xE162,
             DesktopSectionGroup::ajustes, "/configuraciones-view"},
            {DesktopSection::notificaciones, "notificaciones", "Notificaciones", 0xE059, DesktopSectionGroup::ajustes,
             "/notificaciones-view"},
            {DesktopSection::comunidad, "comunidad", "Comunidad", 0xE0E8, DesktopSectionGroup::red, "/comunidad-view"},
            {DesktopSection::invitarColegas, "invitarColegas", "Invitar colegas", 0xE1A2, DesktopSectionGroup::red,
             "/invitar-colegas-view"},
            {DesktopSection::creditos, "creditos", "Mis créditos", 0xE097, DesktopSectionGroup::footer,
             "/mi-suscripcion-view"},
            {DesktopSection::cuenta, "cuenta", "Tu cuenta", 0xE154, DesktopSectionGroup::footer, "/more-view"},
        };
        const QList<DesktopSection> values = DesktopSection::values();
        // QCOMPARE leaves the test when the sizes differ, so values[i] in the loop stays within
        // range.
        QCOMPARE(values.size(), rows.size());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const Row &row = rows[i];
            QCOMPARE(values[i], row.section);
            QCOMPARE(row.section.index(), int(i));
            QCOMPARE(row.section.name(), QString::fromLatin1(row.name));
            QCOMPARE(row.section.label(), QString::fromUtf8(row.label));
            QCOMPARE(int(row.section.icon()), int(row.icon));
            QCOMPARE(row.section.group(), row.group);
            QCOMPARE(row.section.rootRoute(), QString::fromLatin1(row.root));
            // Every root route lights its own section.
            QCOMPARE(DesktopSection::forStack({row.section.rootRoute()}), row.section);
        }
        QCOMPARE(DesktopSection::inGroup(DesktopSectionGroup::footer),
                 (QList<DesktopSection>{DesktopSection::creditos, DesktopSection::cuenta}));
        // With the two footer sections above and the five of the main group, 2 and 5 make up the
        // 14 rows of the table.
        QCOMPARE(DesktopSection::inGroup(DesktopSectionGroup::red).size(), 2);
        QCOMPARE(DesktopSection::inGroup(DesktopSectionGroup::ajustes).size(), 5);
    }

    void theShellRouteMapHoldsFortyRoutesInOrder()
    {
        // The map is a list of pairs, not a hash: first(), last() and map[1] below depend on its
        // order. An entry with an empty optional is a shell route that lights no section.
        const auto &map = DesktopSection::shellRouteMap();
        QCOMPARE(map.size(), 40);
        int withoutSection = 0;
        QStringList routes;
        for (const auto &entry : map) {
            routes.append(entry.first);
            if (!entry.second)
                ++withoutSection;
        }
        QCOMPARE(withoutSection, 4);
        // removeDuplicates() returns how many entries it took out, so 0 means that no route is
        // listed twice.
        QCOMPARE(routes.removeDuplicates(), 0);
        QCOMPARE(map.first().first, QStringLiteral("/today-view"));
        QCOMPARE(map.last().first, QStringLiteral("/idioma-view"));
        QCOMPARE(map[1], (QPair<QString, std::optional<DesktopSection>>("/session-prep-view", std::nullopt)));
    }

    void shellRoutes_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<bool>("shell");
        QTest::newRow("today") << "/today-view" << true;
        QTest::newRow("session prep maps to no section") << "/session-prep-view" << true;
        QTest::newRow("pending uploads") << "/pending-uploads-view" << true;
        QTest::newRow("language") << "/idioma-view" << true;
        // A null string and an empty one are separate rows: neither is a shell route.
        QTest::newRow("absent") << QString() << false;
        QTest::newRow("empty") << "" << false;
        for (const char *route : {"/startup-view", "/login-view", "/role-chooser-view", "/in-review-view",
                                  "/professional-apply-view", "/waiting-therapist-view", "/client-home-view",
                                  "/client-sessions-view", "/client-pending-intake-view", "/client-chat-view",
                                  "/intake-welcome-view", "/intake-form-view", "/intake-schedule-view",
                                  "/intake-sent-view"})
            QTest::newRow(route) << route << false;
        // Routes are matched exactly; a capital T is enough to fall outside the shell.
        QTest::newRow("case matters") << "/Today-view" << false;
    }
    void shellRoutes()
    {
        QFETCH(QString, route);
        QFETCH(bool, shell);
        QCOMPARE(DesktopSection::isShellRoute(route), shell);
    }

    void forStack_data()
    {
        QTest::addColumn<QStringList>("stack");
        // The rows wrap the enumerator in DesktopSection(...) because the type streamed into a row
        // has to be the column's own type.
        QTest::addColumn<DesktopSection>("section");
        QTest::newRow("note over a patient")
            << QStringList{"/patients-view", "/patient-detail-view", "/session-note-view"}
            << DesktopSection(DesktopSection::pacientes);
        QTest::newRow("recording over today")
            << QStringList{"/today-view", "/session-recording-view"} << DesktopSection(DesktopSection::hoy);
        // With no section found in the stack, or no stack at all, the answer falls back to hoy;
        // the caller always gets a section.
        QTest::newRow("login only") << QStringList{"/login-view"} << DesktopSection(DesktopSection::hoy);
        QTest::newRow("empty stack") << QStringList{} << DesktopSection(DesktopSection::hoy);
        QTest::newRow("credits card") << QStringList{"/mi-suscripcion-view"}
                                      << DesktopSection(DesktopSection::creditos);
        QTest::newRow("account row") << QStringList{"/more-view", "/idioma-view"}
                                     << DesktopSection(DesktopSection::cuenta);
        QTest::newRow("topmost section wins")
            << QStringList{"/agenda-view", "/chat-thread-view"} << DesktopSection(DesktopSection::chat);
        // The search goes from the top down: "/pending-uploads-view" and "/login-view" decide
        // nothing, so "/agenda-view" at the bottom does.
        QTest::newRow("unknown routes are skipped")
            << QStringList{"/agenda-view", "/login-view", "/pending-uploads-view"}
            << DesktopSection(DesktopSection::agenda);
    }
    void forStack()
    {
        QFETCH(QStringList, stack);
        QFETCH(DesktopSection, section);
        QCOMPARE(DesktopSection::forStack(stack), section);
    }
};

// No widget is made here, so the application object without a GUI is enough.
QTEST_GUILESS_MAIN(TestDesktopSection)
#include "test_desktop_section.moc"
