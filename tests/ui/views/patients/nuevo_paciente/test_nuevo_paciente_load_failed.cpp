// The new-patient wizard when what it loads does not arrive (an error
// status, or an answer that cannot be read): the failure shows with
// "Reintentar" where what is missing would be, nothing stands in for it (no
// habitual price, duration or reminder line, no stand-in template list, no
// reminder switch), nothing is created meanwhile, what the therapist typed
// stays, and a retry asks only for what is missing. The intake forms the
// link needs say so too. Pictures of the failed page in both layouts and
// themes, with the geometry check.
#include "ui/views/patients/nuevo_paciente/nuevo_paciente_aviso_carga.h"
#include "ui/views/patients/nuevo_paciente/nuevo_paciente_view.h"
#include "ui/views/patients/nuevo_paciente/nuevo_paciente_viewmodel.h"

#include "core/snackbar_service.h"
#include "support/geometry_check.h"
#include "support/nuevo_paciente_rig.h"
#include "support/person_walk.h"
#include "support/run_sync.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_switch.h"
#include "ui/widgets/common/load_failed_notice.h"
#include "ui/widgets/common/text_controller.h"
#include "ui/widgets/common/text_line.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using testing_support::NuevoPacienteRig;
using testing_support::runSync;
using testing_support::spinUntil;

namespace {

const QByteArray kSettings = "/api/app/staff/booking-settings";
const QByteArray kProfessional = "/api/app/professional";
const QByteArray kPlantillas = "/api/app/plantillas-nota";
const QByteArray kMarcos = "/api/app/marcos-terapeuticos";
const QList<QByteArray> kLoads{kSettings, kProfessional, kPlantillas, kMarcos};

// Every try of the request fails (the client may try a failed read again).
void failAll(NuevoPacienteRig &rig, const QByteArray &path, const QString &fault)
{
    constexpr int times = 20;
    if (fault == u"unreadable")
        rig.faults().answerNext(path, DevReply::text(200, "{\"sin cerrar\": [", "application/json"), times);
    else
        rig.faults().status(path, 500, times);
}

int gets(NuevoPacienteRig &rig, const QByteArray &path)
{
    int n = 0;
    for (const DevRequest &request : rig.server().requestsTo(path))
        if (request.method == "GET")
            ++n;
    return n;
}

template<class T = QWidget>
T *shown(QWidget *root, const QString &name)
{
    QCoreApplication::sendPostedEvents();
    for (T *widget : root->findChildren<T *>(name))
        if (widget->isVisibleTo(root))
            return widget;
    return nullptr;
}

QStringList shownTexts(QWidget *root)
{
    QCoreApplication::sendPostedEvents();
    QStringList texts;
    for (TextLine *line : root->findChildren<TextLine *>())
        if (line->isVisibleTo(root))
            texts << line->displayText();
    return texts;
}

int shownSwitches(QWidget *root)
{
    QCoreApplication::sendPostedEvents();
    int n = 0;
    for (AppSwitch *toggle : root->findChildren<AppSwitch *>())
        if (toggle->isVisibleTo(root))
            ++n;
    return n;
}

} // namespace

class TestNuevoPacienteLoadFailed : public QObject
{
    Q_OBJECT

private slots:
    // Each request of the load failing alone, and all of them, either way:
    // the part it belongs to did not arrive and nothing stands in for it;
    // the other part arrived. Typed text stays, nothing is created, and the
    // retry asks only for the part that is missing.
    void aMissingPartIsNeverStoodInFor_data()
    {
        QTest::addColumn<QList<QByteArray>>("failing");
        QTest::addColumn<QString>("fault");
        const QList<std::pair<const char *, QList<QByteArray>>> cases{
            {"settings", {kSettings}},         {"professional", {kProfessional}}, {"templates", {kPlantillas}},
            {"frameworks", {kMarcos}},         {"everything", kLoads},
        };
        for (const auto &[name, failing] : cases)
            for (const char *fault : {"500", "unreadable"})
                QTest::addRow("%s %s", name, fault) << failing << QString::fromLatin1(fault);
    }
    void aMissingPartIsNeverStoodInFor()
    {
        QFETCH(QList<QByteArray>, failing);
        QFETCH(QString, fault);
        NuevoPacienteRig rig;
        for (const QByteArray &path : failing)
            failAll(rig, path, fault);
        core::spawn(NuevoPacienteRig::opened(rig.app.navigation->navigateTo(QStringLiteral("/nuevo-paciente-view"))),
                    "test.open");
        NuevoPacienteViewModel model(rig.services());
        // Typed while the load runs.
        model.nombreController()->setText(QStringLiteral("Sofía"));
        model.apellidoController()->setText(QStringLiteral("Méndez"));
        model.emailController()->setText(QStringLiteral("sofia@correo.com"));
        runSync(model.init());

        const bool habituales = !failing.contains(kSettings) && !failing.contains(kProfessional);
        const bool opciones = !failing.contains(kPlantillas) && !failing.contains(kMarcos);
        QVERIFY(model.pageLoadFailed());
        QVERIFY(!model.pageLoadError().isEmpty());
        QCOMPARE(model.habitualesRecibidos(), habituales);
        QCOMPARE(model.opcionesRecibidas(), opciones);
        QVERIFY(!model.cargaCompleta());
        QVERIFY(!model.puedeCrear());
        if (!habituales)
            QCOMPARE(model.precioController()->text(), QString());
        else
            QCOMPARE(model.precioController()->text(), QStringLiteral("2.500"));
        if (failing.contains(kPlantillas))
            QVERIFY(model.plantillas().isEmpty());
        else
            QVERIFY(!model.plantillas().isEmpty());
        if (failing.contains(kMarcos))
            QVERIFY(model.marcos().isEmpty());
        else
            QVERIFY(!model.marcos().isEmpty());
        QCOMPARE(model.nombreController()->text(), QStringLiteral("Sofía"));
        QCOMPARE(model.emailController()->text(), QStringLiteral("sofia@correo.com"));

        // Nothing is created from what did not arrive.
        runSync(model.crear(true));
        QCOMPARE(rig.server().requestsTo("/api/app/pacientes").size(), 0);
        QVERIFY(!rig.listo);

        // The retry asks only for what is missing, and keeps what was typed.
        rig.faults().clear();
        QHash<QByteArray, int> before;
        for (const QByteArray &path : kLoads)
            before.insert(path, gets(rig, path));
        runSync(model.reload());
        QVERIFY(!model.pageLoadFailed());
        QVERIFY(model.cargaCompleta());
        QCOMPARE(gets(rig, kSettings) > before[kSettings], !habituales);
        QCOMPARE(gets(rig, kPlantillas) > before[kPlantillas], failing.contains(kPlantillas));
        QCOMPARE(gets(rig, kMarcos) > before[kMarcos], failing.contains(kMarcos));
        QCOMPARE(model.precioController()->text(), QStringLiteral("2.500"));
        QCOMPARE(model.duracion(), 50);
        QVERIFY(model.plantilla().habitual);
        QVERIFY(model.marco().habitual);
        QCOMPARE(model.nombreController()->text(), QStringLiteral("Sofía"));

        // Now it is created.
        runSync(model.crear(true));
        QVERIFY(spinUntil([&] { return rig.listo.has_value(); }));
        QCOMPARE(rig.listo->sesionesResumen(), QStringLiteral("50 min · $ 2.500 · presencial"));
    }

    // Choices made in the part that arrived survive the retry of the other.
    void aRetryReplacesNothingChosen()
    {
        NuevoPacienteRig rig;
        failAll(rig, kPlantillas, QStringLiteral("500"));
        auto model = rig.loaded();
        QVERIFY(model->habitualesRecibidos());
        model->setDuracion(45);
        model->precioController()->setText(QStringLiteral("3.000"));
        const int marco = model->marcos().size() - 1;
        model->elegirMarco(marco);
        rig.faults().clear();
        runSync(model->reload());
        QVERIFY(model->cargaCompleta());
        QCOMPARE(model->duracion(), 45);
        QCOMPARE(model->precioController()->text(), QStringLiteral("3.000"));
        QCOMPARE(model->indiceMarco(), marco);
    }

    // The intake forms that did not come: the therapist is told, with
    // "Reintentar", which asks again and then offers them.
    void theIntakeFormsSayTheyDidNotCome()
    {
        NuevoPacienteRig rig;
        auto *snackbar = new core::SnackbarService(rig.app.backend.time);
        core::locator().replace<core::SnackbarService>(snackbar);
        snackbar->attach(rig.app.overlay);
        auto model = rig.loaded();
        QList<int> seen;
        NuevoPacienteViewModel::AlElegir record = [&seen](QList<models::FormularioAdmision> forms) -> core::Task<> {
            seen.append(int(forms.size()));
            co_return;
        };
        rig.faults().status("/api/app/formulario-admision", 500);
        runSync(model->compartirLinkAdmision(record));
        QVERIFY(seen.isEmpty());
        QCOMPARE(snackbar->currentMessage(), NuevoPacienteViewModel::errorFormularios());
        auto *retry = rig.app.overlay->findChild<QAbstractButton *>(QStringLiteral("snackbar-button"));
        QVERIFY(retry);
        QCOMPARE(retry->text(), QStringLiteral("Reintentar"));
        retry->click();
        QVERIFY(spinUntil([&] { return seen.size() == 1; }));
        QVERIFY(seen.first() >= 3);
        QCOMPARE(rig.server().requestsTo("/api/app/formulario-admision").size(), 2);
    }

    // On screen, everything failing: the failure where what is missing would
    // be (above the steps in the compact wizard, in the sessions and notes
    // sections on the desktop), no switch, no create, the name as typed;
    // F5 and "Reintentar" load it.
    void onScreen_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<bool>("dark");
        for (const bool desktop : {false, true})
            for (const bool dark : {false, true})
                QTest::addRow("%s %s", desktop ? "desktop" : "compact", dark ? "dark" : "light") << desktop << dark;
    }
    void onScreen()
    {
        QFETCH(bool, desktop);
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        NuevoPacienteRig rig;
        for (const QByteArray &path : kLoads)
            failAll(rig, path, QStringLiteral("500"));
        NuevoPacienteView *view = rig.open(desktop ? QSize(1280, 900) : QSize(420, 900), desktop);
        QVERIFY(view);
        NuevoPacienteViewModel *vm = view->viewModel();
        QVERIFY(spinUntil([&] { return vm->pageLoadFailed(); }));
        NuevoPacienteRig::settle();
        QWidget *root = &rig.app.window;
        vm->nombreController()->setText(QStringLiteral("Sofía"));
        vm->apellidoController()->setText(QStringLiteral("Méndez"));

        const QStringList notices = desktop ? QStringList{QStringLiteral("nuevo-paciente-habituales-error"),
                                                          QStringLiteral("nuevo-paciente-opciones-error")}
                                            : QStringList{QStringLiteral("nuevo-paciente-carga-error")};
        for (const QString &notice : notices) {
            QVERIFY2(shown<LoadFailedNotice>(root, notice), qPrintable(notice));
            QVERIFY(shown(root, notice + QStringLiteral("-retry")));
        }
        const QStringList texts = shownTexts(root);
        if (desktop) {
            QVERIFY(texts.contains(NuevoPacienteAvisoCarga::mensajeHabituales()));
            QVERIFY(texts.contains(NuevoPacienteAvisoCarga::mensajeOpciones()));
        } else {
            QVERIFY(texts.contains(NuevoPacienteAvisoCarga::mensajeTodo()));
        }
        for (const QString &text : texts) {
            QVERIFY2(!text.startsWith(QStringLiteral("Le llega un mensaje")), qPrintable(text));
            QVERIFY2(!text.startsWith(QStringLiteral("Tu duración habitual")), qPrintable(text));
            QVERIFY2(!text.contains(QStringLiteral("TU HABITUAL")), qPrintable(text));
        }
        QCOMPARE(shownSwitches(root), 0);
        QVERIFY(!shown(root, QStringLiteral("nuevo-paciente-plantilla-0")));
        auto *nombre = shown<QLineEdit>(root, QStringLiteral("nuevo-paciente-nombre"));
        QVERIFY(nombre);
        QCOMPARE(nombre->text(), QStringLiteral("Sofía"));
        if (!desktop) {
            // The steps that need what is missing show nothing in its place.
            for (int paso = 0; paso < 3; ++paso)
                vm->continuar();
            NuevoPacienteRig::settle();
        }
        auto *crear = shown<AppButton>(root, QStringLiteral("nuevo-paciente-crear"));
        QVERIFY(crear);
        QVERIFY(!crear->params().onPressed);
        if (!desktop) {
            QCOMPARE(shownSwitches(root), 0);
            for (int paso = 0; paso < 3; ++paso)
                vm->atras();
            NuevoPacienteRig::settle();
        }
        testing_support::waitForSoundGeometry(view, 10000);
        QVERIFY_GEOMETRY(view);
        QVERIFY(!testing_support::saveScreen(root, QStringLiteral("nuevo-paciente-load-failed-%1-%2")
                                                       .arg(desktop ? QStringLiteral("desktop") : QStringLiteral("compact"),
                                                            theme.name()))
                     .isEmpty());

        // F5 asks again (still failing: one more try, the failure stays).
        const int before = gets(rig, kSettings);
        testing_support::PersonWalk walk(root);
        QVERIFY2(walk.key(Qt::Key_F5), qPrintable(walk.why()));
        QVERIFY(spinUntil([&] { return gets(rig, kSettings) > before && vm->pageLoadFailed(); }));

        // "Reintentar" with the server back: everything arrives.
        rig.faults().clear();
        QVERIFY2(walk.click(notices.first() + QStringLiteral("-retry")), qPrintable(walk.why()));
        QVERIFY(spinUntil([&] { return vm->cargaCompleta() && !vm->anyBusy(); }));
        NuevoPacienteRig::settle();
        for (const QString &notice : notices)
            QVERIFY(!shown(root, notice));
        QCOMPARE(nombre->text(), QStringLiteral("Sofía"));
        crear = shown<AppButton>(root, QStringLiteral("nuevo-paciente-crear"));
        if (crear)
            QVERIFY(bool(crear->params().onPressed));
        if (desktop)
            QCOMPARE(shownSwitches(root), 1);
    }
};

QTEST_MAIN(TestNuevoPacienteLoadFailed)
#include "test_nuevo_paciente_load_failed.moc"
