/*
 * Checks the screen shown once a patient is on the list: its wording, its desktop and compact
 * layouts, its decoration and the invitation it can send. The wording is read straight from a view
 * model built with null services, while tests that need a shell scope or a server make a
 * NuevoPacienteRig of their own. In the layout tests the sidebar flag is set on the rig's scope
 * first, the view is put inside it and shown, and host()->refresh() runs before widgets are looked
 * up by object name. The patient comes from paciente(), edited per case, so its id and name return
 * in the expected texts.
 */
#include "ui/views/patients/nuevo_paciente_listo/nuevo_paciente_listo_view.h"

#include "config/app_config.h"
#include "support/geometry_check.h"
#include "support/nuevo_paciente_rig.h"
#include "ui/theme/app_fonts.h"
#include "ui/views/patients/nuevo_paciente_listo/nuevo_paciente_listo_desktop.h"
#include "ui/views/patients/nuevo_paciente_listo/nuevo_paciente_listo_viewmodel.h"
#include "ui/widgets/common/desktop_columns.h"
#include "ui/widgets/common/layout_host.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"

#include "support/widget_render.h"
#include "ui/theme/app_palette.h"
#include "ui/widgets/patients/checked_avatar.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <cmath>

using models::PacienteListaDto;
using testing_support::NuevoPacienteRig;
using testing_support::runSync;
using testing_support::spinUntil;

namespace {

// Builds the DTO from a mutable Fields, so a test states only what differs from the default
// patient. The edit runs last and can overwrite or clear what was set here; the empty default is
// skipped, as calling an empty std::function throws.
PacienteListaDto paciente(std::function<void(PacienteListaDto::Fields &)> edit = {})
{
    PacienteListaDto::Fields fields;
    fields.id = QStringLiteral("p-9");
    fields.nombre = QStringLiteral("Sofía");
    fields.apellido = QStringLiteral("Méndez");
    fields.nombreCompleto = QStringLiteral("Sofía Méndez");
    fields.proximaSesionNumero = 1;
    if (edit)
        edit(fields);
    return PacienteListaDto(fields);
}

// The four texts are matched to the struct's fields by position alone, so a change of field order
// there would put them in the wrong places without a compile error.
NuevoPacienteListoResumenes resumenes()
{
    return {QStringLiteral("50 min · $ 2.500 · presencial"), QStringLiteral("WhatsApp 24 h antes"),
            QStringLiteral("Plantilla SOAP · marco Integrativo"), QStringLiteral("Para completar después")};
}

template<class T = QWidget>
T *visible(QWidget *root, const QString &name)
{
    // A name can belong to a widget that exists but is hidden, so the first visible match is
    // taken. isVisible() is also false while an ancestor is hidden, which means the screen has to
    // be shown before this can find anything.
    for (T *widget : root->findChildren<T *>(name))
        if (widget->isVisible())
            return widget;
    return nullptr;
}

} // namespace

class TestNuevoPacienteListo : public QObject
{
    Q_OBJECT

private slots:
    // Runs before the tests, and a failure here makes Qt Test skip them. The empty list is the
    // passing answer, so texts are not measured with a font that did not load.
    void initTestCase() { QCOMPARE(AppFonts::loadAll(), QStringList()); }

    void contactLine_data()
    {
        QTest::addColumn<QString>("telefono");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("contacto");
        // With both present the phone wins and the e-mail is left out. In the "blank phone" row
        // three spaces count as no phone, and the e-mail that takes its place loses the spaces
        // around it.
        QTest::newRow("phone and e-mail") << "+598 99 123 456" << "s@correo.com" << "Sofía Méndez · +598 99 123 456";
        QTest::newRow("e-mail only") << "" << "s@correo.com" << "Sofía Méndez · s@correo.com";
        QTest::newRow("blank phone") << "   " << " s@correo.com " << "Sofía Méndez · s@correo.com";
        QTest::newRow("neither") << "" << "" << "Sofía Méndez";
    }
    void contactLine()
    {
        QFETCH(QString, telefono);
        QFETCH(QString, email);
        QFETCH(QString, contacto);
        NuevoPacienteListoViewModel model(paciente([&](PacienteListaDto::Fields &f) {
                                              // An empty column leaves the field unset instead of
                                              // setting it to an empty text. The blank phone is
                                              // not empty, so it does reach the model and tests
                                              // the trimming there.
                                              if (!telefono.isEmpty())
                                                  f.telefono = telefono;
                                              if (!email.isEmpty())
                                                  f.email = email;
                                          }),
                                          nullptr, nullptr);
        QCOMPARE(model.contacto(), contacto);
    }

    void titleSubtitleAndInitials()
    {
        NuevoPacienteListoViewModel sinNota(paciente(), nullptr, nullptr);
        QCOMPARE(sinNota.titulo(), QStringLiteral("Sofía ya está en tu lista"));
        QCOMPARE(sinNota.bajada(), QStringLiteral("Su próxima sesión será la número 1. Puedes completar la nota general desde su ficha."));
        QCOMPARE(sinNota.iniciales(), QStringLiteral("SM"));
        // The note changes only the second sentence of the subtitle, while the session number is
        // carried into the first: 13 here, 1 in the default patient.
        NuevoPacienteListoViewModel conNota(paciente([](PacienteListaDto::Fields &f) {
                                                f.notaGeneral = QStringLiteral("Motivo de consulta: duelo.");
                                                f.proximaSesionNumero = 13;
                                            }),
                                            nullptr, nullptr);
        QCOMPARE(conNota.bajada(),
                 QStringLiteral("Su próxima sesión será la número 13. La nota general quedó al inicio de su línea de tiempo."));
        // A note made only of spaces is treated as no note, so the subtitle still invites the user
        // to write one.
        NuevoPacienteListoViewModel blanca(paciente([](PacienteListaDto::Fields &f) { f.notaGeneral = QStringLiteral("  "); }),
                                           nullptr, nullptr);
        QVERIFY(blanca.bajada().endsWith(QStringLiteral(" Puedes completar la nota general desde su ficha.")));
        NuevoPacienteListoViewModel sinApellido(paciente([](PacienteListaDto::Fields &f) { f.apellido.clear(); }), nullptr,
                                                nullptr);
        QCOMPARE(sinApellido.iniciales(), QStringLiteral("S"));
        // The emoji takes two UTF-16 units, so taking the first QChar of the name would give half
        // a character. The initial is the first letter after it, and Ñ is kept as a letter with
        // its tilde.
        NuevoPacienteListoViewModel conEmoji(paciente([](PacienteListaDto::Fields &f) {
                                                 f.nombre = QStringLiteral("\U0001F600Ana");
                                                 f.apellido = QStringLiteral("\u00D1andú");
                                             }),
                                             nullptr, nullptr);
        QCOMPARE(conEmoji.iniciales(), QStringLiteral("A\u00D1"));
        // With neither name there is still one character to draw.
        NuevoPacienteListoViewModel sinNada(paciente([](PacienteListaDto::Fields &f) {
                                                f.nombre.clear();
                                                f.apellido.clear();
                                            }),
                                            nullptr, nullptr);
        QCOMPARE(sinNada.iniciales(), QStringLiteral("?"));
        // An answer without the number reads as the first session.
        const PacienteListaDto leido = PacienteListaDto::fromJson(core::Json{{"id", "x"}, {"nombre", "Ana"}, {"apellido", "B"}, {"nombreCompleto", "Ana B"}});
        // The first 35 characters reach exactly to the full stop after the 1, so a number such as
        // 10 would not pass as 1.
        QCOMPARE(NuevoPacienteListoViewModel(leido, nullptr, nullptr).bajada().left(35),
                 QStringLiteral("Su próxima sesión será la número 1."));
    }

    void invitationCardOnlyWithoutAccount()
    {
        NuevoPacienteRig rig;
        // The two loops give four cases. The account decides whether the invitation shows, in both
        // layouts, and the layout must have no say in it.
        for (const bool desktop : {false, true}) {
            for (const bool cuenta : {false, true}) {
                rig.scope->setHasSidebar(desktop);
                NuevoPacienteListoView view(
                    new NuevoPacienteListoViewModel(paciente([&](PacienteListaDto::Fields &f) { f.tieneCuenta = cuenta; })),
                    resumenes());
                view.setParent(rig.scope);
                testing_support::showScreen(&view, desktop ? QSize(1200, 900) : QSize(420, 900));
                view.host()->refresh();
                // Guards the premise of the case: if the host had kept the other layout, the
                // checks below would pass without testing the one intended.
                QCOMPARE(view.host()->showsDesktop(), desktop);
                QCOMPARE(visible(&view, "nuevo-paciente-invitacion") != nullptr, !cuenta);
                QCOMPARE(visible(&view, "nuevo-paciente-enviar-link") != nullptr, !cuenta);
                QVERIFY(visible(&view, "nuevo-paciente-ver-ficha"));
                // The view is a stack object and a Qt parent deletes its children, so it leaves
                // rig.scope before its own lifetime ends. The next round then finds the scope
                // without it.
                view.setParent(nullptr);
            }
        }
    }

    void columnsSideBySideFrom844()
    {
        NuevoPacienteListoViewModel model(paciente(), nullptr, nullptr);
        NuevoPacienteListoDesktop desktop(&model, resumenes());
        // Pins both sides of the limit: at 843 the columns are stacked, at 844 they stand side by
        // side. The widths are passed in as arguments, so nothing has to be shown.
        QVERIFY(!desktop.columns()->sideBySideAt(843));
        QVERIFY(desktop.columns()->sideBySideAt(844));
    }

    void staffProfileIsAskedOnEveryUse()
    {
        NuevoPacienteRig rig;
        QStringList avisos;
        NuevoPacienteListoViewModel model(paciente(), rig.app.navigation, &core::locator().get<BookingApiService>());
        // The lambda holds avisos by reference, which is sound because avisos is declared before
        // the model and so outlives it.
        model.setSnackbar([&](const QString &text) { avisos.append(text); });
        // The failure is spent on one request: the second send below gets its profile with no
        // clearing in between.
        rig.faults().status("/api/app/staff/me", 500);
        runSync(model.enviarLink());
        QCOMPARE(avisos, QStringList{QStringLiteral("No se pudo armar el link. Revisá tu perfil público.")});
        QCOMPARE(rig.server().requestsTo("/api/app/staff/me").size(), 1);
        // With a slug the invitation opens with the patient's personal link.
        core::spawn(model.enviarLink(), "test.enviarLink");
        QVERIFY(spinUntil([&] { return visible(&rig.app.window, "share-patient-invite-sheet") != nullptr; }));
        // A second request for the same model shows that the profile is not kept from one use to
        // the next, so a profile corrected in the meantime is picked up.
        QCOMPARE(rig.server().requestsTo("/api/app/staff/me").size(), 2);
        auto *url = visible<TextLine>(&rig.app.window, "share-patient-invite-url");
        QVERIFY(url);
        QVERIFY(url->text().contains(QStringLiteral("/p/")));
        // The link ends in the id that paciente() gives, which ties it to this patient and not
        // only to the professional.
        QVERIFY(url->text().endsWith(QStringLiteral("/p-9")));
    }

    void dottedCircleHas18DashesClockwise()
    {
        const QList<QPair<int, int>> arcs = CirculoPunteado::arcos();
        QCOMPARE(arcs.size(), 18);
        // Each pair is a start and a span in sixteenths of a degree, as QPainter's arcs take them,
        // where negative means clockwise. Dash 1 starts at 20 degrees and spans 11, so a step of
        // 20 leaves a gap of 9, and 18 steps close the circle.
        QCOMPARE(arcs[1], qMakePair(-20 * 16, -11 * 16));
        CirculoPunteado circle;
        circle.resize(200, 200);
        QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, and the gaps are checked by their alpha, so it has
        // to start transparent.
        image.fill(Qt::transparent);
        // DrawChildren alone leaves out DrawWindowBackground, which is on by default and would
        // fill the gaps.
        circle.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        // The middle of the stroke, just inside the edge: 99.25 for a circle of radius 100.
        // Sampling at 100 could round to pixel 200, outside the image.
        const double r = 100 - 0.75;
        int dashes = 0;
        for (int k = 0; k < 18; ++k) {
            // Clockwise from three o'clock: screen y grows downwards.
            const double inDash = (k * 20 + 5.5) * M_PI / 180;
            // Both samples sit mid-way: 5.5 is half of the 11 degree dash, and 15.5 is those 11
            // plus half of the 9 degree gap. For k = 0 the dash is read at pixel (199, 110).
            const double inGap = (k * 20 + 15.5) * M_PI / 180;
            const QPoint dash(int(std::lround(100 + r * std::cos(inDash))), int(std::lround(100 + r * std::sin(inDash))));
            const QPoint gap(int(std::lround(100 + r * std::cos(inGap))), int(std::lround(100 + r * std::sin(inGap))));
            if (qAlpha(image.pixel(dash)) > 0)
                ++dashes;
            QCOMPARE(qAlpha(image.pixel(gap)), 0);
        }
        QCOMPARE(dashes, 18);
        // The first dash starts at three o'clock and runs downwards (clockwise), not upwards.
        QVERIFY(qAlpha(image.pixel(QPoint(199, 108))) > 0);
        // The mirror point, 8 pixels above the centre line, lies about 4.6 degrees before three
        // o'clock, in the gap that closes the circle. Arcs drawn the other way round would colour
        // it.
        QCOMPARE(qAlpha(image.pixel(QPoint(199, 92))), 0);
    }

    // "Resumen" stands as far above its rule as each row's texts stand below
    // theirs: the title reads as the head of the rows, not pressed on them.
    void theSummaryTitleKeepsTheRowsRhythm()
    {
        NuevoPacienteRig rig;
        rig.scope->setHasSidebar(true);
        auto *view = new NuevoPacienteListoView(new NuevoPacienteListoViewModel(paciente()), resumenes());
        view->setParent(rig.scope);
        testing_support::showScreen(view, QSize(1200, 800));
        view->host()->refresh();
        auto *resumen = visible(view, QStringLiteral("nuevo-paciente-listo-resumen"));
        auto *titulo = visible<TextLine>(view, QStringLiteral("nuevo-paciente-listo-resumen-titulo"));
        auto *contacto = visible(view, QStringLiteral("nuevo-paciente-listo-contacto"));
        QVERIFY(resumen && titulo && contacto);
        QWidget *primeraRegla = nullptr;
        // findChildren() follows the object tree, not the screen, so the topmost rule is found by
        // its y. That y is relative to the rule's parent, and the distances below mix it with
        // positions mapped to resumen, so the rules have to be direct children of resumen.
        for (QWidget *rule : resumen->findChildren<QWidget *>(QStringLiteral("nuevo-paciente-listo-regla")))
            if (!primeraRegla || rule->y() < primeraRegla->y())
                primeraRegla = rule;
        QVERIFY(primeraRegla);
        const int encimaDeLaRegla = primeraRegla->y() - (titulo->mapTo(resumen, QPoint(0, titulo->height())).y());
        QWidget *label = nullptr;
        // The label is found by its text within the contact row, since the rule's distance is to
        // the words and not to the row's own edge.
        for (TextLine *line : contacto->findChildren<TextLine *>())
            if (line->text() == QStringLiteral("Contacto"))
                label = line;
        QVERIFY(label);
        const int debajoDeLaRegla = label->mapTo(resumen, QPoint(0, 0)).y() - (primeraRegla->y() + primeraRegla->height());
        QCOMPARE(encimaDeLaRegla, debajoDeLaRegla);
        // Equal distances alone would also hold if both had moved together, so the value itself is
        // fixed too.
        QCOMPARE(encimaDeLaRegla, 12);
        delete view;
    }

    void screenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void screenshots()
    {
        QFETCH(bool, dark);
        // Set before the rig and the views are built, and kept as a named object so that it lasts
        // until the function returns.
        testing_support::ScreenTheme theme(dark);
        NuevoPacienteRig rig;
        const QString suffix = dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        for (const bool desktop : {false, true}) {
            rig.scope->setHasSidebar(desktop);
            auto *view = new NuevoPacienteListoView(
                new NuevoPacienteListoViewModel(paciente([](PacienteListaDto::Fields &f) { f.telefono = QStringLiteral("+598 99 123 456"); })),
                resumenes());
            view->setParent(rig.scope);
            testing_support::showScreen(view, desktop ? QSize(1200, 800) : QSize(420, 900));
            view->host()->refresh();
            QVERIFY_GEOMETRY(view);
            // The check badge shows whole over the avatar: its middle is the
            // primary colour, not the avatar's (it was drawn under it).
            const QList<CheckedAvatar *> avatars = view->findChildren<CheckedAvatar *>();
            QList<CheckedAvatar *> shown;
            for (CheckedAvatar *avatar : avatars)
                if (avatar->isVisible())
                    shown.append(avatar);
            // Only the layout on show may contribute an avatar; the badge to be measured is then
            // unambiguous.
            QCOMPARE(shown.size(), 1);
            QWidget *badge = shown.first()->badge();
            const QImage picture = view->grab().toImage();
            const QColor primary = AppPalette::current().primary;
            // The disc's fill, above the check's stroke.
            const QPoint fill = badge->mapTo(view, QPoint(badge->width() / 2, badge->height() / 5));
            // Compares with a tolerance of 24, not exactly.
            QVERIFY2(testing_support::near(picture.pixelColor(fill), primary, 24),
                     qPrintable(picture.pixelColor(fill).name() + QStringLiteral(" at the badge")));

            QVERIFY(!testing_support::saveScreen(view, QStringLiteral("nuevo-paciente-listo-") +
                                                           (desktop ? QStringLiteral("desktop") : QStringLiteral("compact")) + suffix)
                         .isEmpty());
            // Removes the view before the next round changes the sidebar, so each picture is taken
            // with one view in the scope.
            delete view;
        }
    }
};

// The class with Q_OBJECT lives in this .cpp, so its moc output has to be included here at the
// end, after the class is defined.
QTEST_MAIN(TestNuevoPacienteListo)
#include "test_nuevo_paciente_listo.moc"
