#include "ui/views/patients/nuevo_paciente/nuevo_paciente_view.h"

#include "support/geometry_check.h"
#include "ui/theme/app_fonts.h"
#include "support/nuevo_paciente_rig.h"
#include "support/person_walk.h"
#include "support/run_sync.h"
#include "services/shell/current_route_service.h"
#include "time/clinic_time.h"
#include "ui/views/patients/nuevo_paciente/nuevo_paciente_campos.h"
#include "ui/views/patients/nuevo_paciente/nuevo_paciente_desktop.h"
#include "ui/views/patients/nuevo_paciente/nuevo_paciente_viewmodel.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/desktop_page.h"
#include "ui/widgets/common/field_prefix.h"
#include "ui/widgets/common/layout_host.h"
#include "ui/widgets/common/month_year_picker.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_controller.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/notes/note_text_controller.h"
#include "ui/widgets/patients/share_intake_link.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <functional>

using testing_support::NuevoPacienteRig;
using testing_support::runSync;
using testing_support::spinUntil;

namespace {

// Passes over hidden widgets that share the name, and returns null when none shows, which is how
// tests assert that something is absent. isVisible() also needs every ancestor shown, but stays
// true for a widget that is merely scrolled out of view. The root itself is not searched, only
// what is below it.
template<class T = QWidget>
T *visible(QWidget *root, const QString &name)
{
    for (T *widget : root->findChildren<T *>(name))
        if (widget->isVisible())
            return widget;
    return nullptr;
}

QString textOf(QWidget *root, const QString &name)
{
    auto *line = visible<TextLine>(root, name);
    return line ? line->text() : QStringLiteral("<none>");
}

// Calls the surface's own tap() without aiming a mouse event, so the target need not be scrolled
// into view. It gives false both when no such surface shows and when the surface reports that the
// tap did nothing. Tests that care where the pointer lands use PersonWalk or a real mouse click
// instead.
bool tap(QWidget *root, const QString &name)
{
    auto *surface = visible<TapSurface>(root, name);
    return surface && surface->tap();
}

// The wizard opened and loaded.
struct Wizard {
    // `before` prepares the stand-in's records before the wizard loads them.
    explicit Wizard(QSize size, bool desktop, QStringList locales = {QStringLiteral("es_UY")},
                    const std::function<void(NuevoPacienteRig &)> &before = {})
    {
        if (before)
            before(rig);
        view = rig.open(size, desktop, locales);
        QVERIFY2(view, "the wizard did not open");
        // A recorded request does not mean that its answer has been applied, which is why the next
        // two waits look at what the answers change in the view model. A second request for the
        // frameworks would also keep this from passing.
        QVERIFY(spinUntil([&] { return rig.server().requestsTo("/api/app/marcos-terapeuticos").size() == 1; }));
        // The price is filled in after the view opens. Waiting for it here keeps a test that
        // clears the field and types its own amount from being overwritten by the late value.
        QVERIFY(spinUntil([&] { return vm()->precioController()->text() == QStringLiteral("2.500"); }));
        // The frameworks' answer changes the page's chips and height: the
        // page is only checked once it has been applied.
        QVERIFY(spinUntil([&] { return vm()->marcos() != NuevoPacienteViewModel::marcosFallback(); }));
        NuevoPacienteRig::settle();
    }
    NuevoPacienteViewModel *vm() const { return view->viewModel(); }
    QWidget *root() { return &rig.app.window; }
    QLineEdit *field(const char *name) { return visible<QLineEdit>(root(), QString::fromLatin1(name)); }
    // Types at the caret and adds to what the field already holds: nothing is cleared first, so a
    // test that wants a fresh value has to clear the field itself, as the price check does.
    void type(const char *name, const QString &text)
    {
        QLineEdit *line = field(name);
        QVERIFY(line);
        line->setFocus();
        // Key clicks only know ASCII; other text is inserted (still through the filter).
        bool ascii = true;
        // One character at 128 or above sends the whole text through insert(): "Sofía" goes that
        // way because í is 237, while "+54a-9b 11" is typed key by key.
        for (const QChar c : text)
            ascii = ascii && c.unicode() < 128;
        if (ascii)
            QTest::keyClicks(line, text);
        else
            line->insert(text);
    }

    NuevoPacienteRig rig;
    // Borrowed from the rig that opened it: the struct does not delete it, and it has no use
    // beyond the rig's life.
    NuevoPacienteView *view = nullptr;
};

} // namespace

// The private slots are run by Qt Test in the order they are declared. Each test builds its own
// Wizard or rig, so it does not lean on the form left by an earlier one. A slot ending in _data
// feeds rows to the slot of the same name without the ending, and the column names and types there
// must match the QFETCH calls.
class TestNuevoPacienteView : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the tests. The empty list is the passing result; the fonts have to be in
    // place first because later tests compare heights, positions and clipping, which depend on
    // text metrics.
    void initTestCase() { QCOMPARE(AppFonts::loadAll(), QStringList()); }

    void compactStepsAndTheBackKey()
    {
        Wizard w({420, 860}, false);
        QVERIFY(!w.view->host()->showsDesktop());
        QCOMPARE(textOf(w.root(), "nuevo-paciente-paso"), QStringLiteral("NUEVO PACIENTE · PASO 1 DE 4"));
        QVERIFY(!visible(w.root(), "nuevo-paciente-atras"));
        // Continuing with both names empty must leave the heading on step 1 and show the message,
        // so both are checked after the tap.
        QVERIFY(tap(w.root(), "nuevo-paciente-continuar"));
        NuevoPacienteRig::settle();
        QCOMPARE(textOf(w.root(), "nuevo-paciente-error"), NuevoPacienteViewModel::errorNombre());
        QCOMPARE(textOf(w.root(), "nuevo-paciente-paso"), QStringLiteral("NUEVO PACIENTE · PASO 1 DE 4"));
        w.type("nuevo-paciente-nombre", QStringLiteral("Sofía"));
        w.type("nuevo-paciente-apellido", QStringLiteral("Méndez"));
        NuevoPacienteRig::settle();
        QCOMPARE(textOf(w.root(), "nuevo-paciente-vista-previa"), QStringLiteral("Sofía Méndez"));
        // The second tap needs no typing in between: with the values loaded at the start, step 2
        // lets the wizard go on, so two taps lead from step 1 to step 3.
        QVERIFY(tap(w.root(), "nuevo-paciente-continuar"));
        QVERIFY(tap(w.root(), "nuevo-paciente-continuar"));
        NuevoPacienteRig::settle();
        QCOMPARE(textOf(w.root(), "nuevo-paciente-paso"), QStringLiteral("NUEVO PACIENTE · PASO 3 DE 4"));
        QCOMPARE(textOf(w.root(), "nuevo-paciente-titulo"), QStringLiteral("Cómo escribir sus notas"));
        // The back key goes one step back and clears the message.
        QTest::keyClick(w.view, Qt::Key_Escape);
        NuevoPacienteRig::settle();
        // paso() counts from 0 while the heading counts from 1: "PASO 3 DE 4" is paso() 2, and one
        // step back gives 1.
        QCOMPARE(w.vm()->paso(), 1);
        // Key_Back is what Qt delivers for the Android back button, so it has to lead the same way
        // as Esc.
        QTest::keyClick(w.view, Qt::Key_Back);
        NuevoPacienteRig::settle();
        QCOMPARE(w.vm()->paso(), 0);
        // On the first step it leaves.
        QTest::keyClick(w.view, Qt::Key_Escape);
        QVERIFY(spinUntil([&] { return w.rig.app.navigation->currentRoute() == QStringLiteral("/patients-view"); }));
    }

    // A typed name and general note are not lost by leaving: Esc, the close
    // button and another section of the sidebar ask first; "Seguir editando"
    // keeps the form as typed and "Descartar" leaves.
    void leavingWithTypedTextAsksFirst_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<QString>("leaving");
        // Esc is tried in both layouts, the close button only in the compact one and the sidebar
        // only in the desktop one.
        QTest::newRow("compact, Esc") << false << "esc";
        QTest::newRow("compact, close button") << false << "close";
        QTest::newRow("desktop, Esc") << true << "esc";
        QTest::newRow("desktop, sidebar") << true << "sidebar";
    }

    // Goes twice over one filled form: the first pass answers that editing goes on and checks that
    // nothing was lost, the second discards. The second pass therefore also shows that the
    // question comes up again after it has been declined.
    void leavingWithTypedTextAsksFirst()
    {
        QFETCH(bool, desktop);
        QFETCH(QString, leaving);
        NuevoPacienteRig rig;
        auto *routes = new CurrentRouteService;
        // Put in the locator and set to observe before the view opens, so that it sees the
        // navigation to the wizard from the start.
        core::locator().replace<CurrentRouteService>(routes);
        routes->observe(*rig.app.navigation);
        NuevoPacienteView *view = rig.open(desktop ? QSize(1280, 900) : QSize(420, 860), desktop);
        QVERIFY(view);
        // The view is opened straight from the rig, without the Wizard's waits for loaded data, so
        // the route is what tells that the page has been reached.
        QVERIFY(spinUntil([&] { return rig.app.navigation->currentRoute() == u"/nuevo-paciente-view"; }));
        NuevoPacienteRig::settle();
        testing_support::PersonWalk walk(&rig.app.window);
        NuevoPacienteViewModel *vm = view->viewModel();
        // Nothing typed: nothing to ask.
        QVERIFY(runSync(routes->confirmLeave()));
        vm->nombreController()->setText(QStringLiteral("Sofía"));
        // Both numbers are zero, so nothing is taken away and the text goes in at the start of the
        // still empty note.
        vm->editing().notaController()->replaceText(0, 0, QStringLiteral("Viene por ansiedad."));
        NuevoPacienteRig::settle();
        // Staying has to come first: in the Esc and close button rows discarding leaves the page,
        // and there would be no form left to ask about.
        for (const bool descartar : {false, true}) {
            // Shared with the coroutine below, which writes to it only when the dialog has been
            // answered. The optional keeps "not answered yet" apart from "answered no".
            auto answer = std::make_shared<std::optional<bool>>();
            if (leaving == u"sidebar") {
                // Spawned and not run with runSync, which would wait here for an answer that only
                // the clicks further down can give. The lambda captures nothing and takes its
                // values as parameters: parameters are copied into the coroutine's frame, whereas
                // captures would live in a temporary that is gone once this statement ends.
                core::spawn([](CurrentRouteService *r, std::shared_ptr<std::optional<bool>> out) -> core::Task<> {
                    *out = co_await r->confirmLeave();
                }(routes, answer), "test.confirmLeave");
            } else if (leaving == u"esc") {
                QTest::keyClick(view, Qt::Key_Escape);
            } else {
                QVERIFY2(walk.click(QStringLiteral("nuevo-paciente-cerrar")), qPrintable(walk.why()));
            }
            QVERIFY2(walk.waitFor(QStringLiteral("dialog-secondary")), qPrintable(walk.why()));
            QVERIFY2(walk.shows(QStringLiteral("¿Descartar los cambios?")), qPrintable(walk.describe()));
            // In this dialog the main button discards and the secondary one keeps the form.
            QVERIFY2(walk.click(descartar ? QStringLiteral("dialog-main") : QStringLiteral("dialog-secondary")),
                     qPrintable(walk.why()));
            NuevoPacienteRig::settle();
            if (!descartar) {
                QCOMPARE(rig.app.navigation->currentRoute(), QStringLiteral("/nuevo-paciente-view"));
                QCOMPARE(vm->nombreController()->text(), QStringLiteral("Sofía"));
                QVERIFY(vm->editing().notaTexto().contains(QStringLiteral("Viene por ansiedad.")));
                // For the sidebar the refusal has to reach the caller as a false answer, since the
                // caller decides whether to move on; an answer still missing would not do.
                if (leaving == u"sidebar")
                    QVERIFY(answer->has_value() && !**answer);
            }
        }
        // This row calls confirmLeave() itself and asks for no navigation afterwards, so there is
        // no change of route to wait for.
        if (leaving == u"sidebar")
            return;
        QVERIFY(spinUntil([&] { return rig.app.navigation->currentRoute() == u"/patients-view"; }));
    }

    void nothingMovesWhileCreating()
    {
        Wizard w({420, 860}, false);
        w.vm()->nombreController()->setText(QStringLiteral("Ana"));
        w.vm()->apellidoController()->setText(QStringLiteral("Sosa"));
        // Three steps lead from paso() 0 to 3, where the create button is. The names have to be
        // set before, as the first step refuses to go on without them.
        for (int i = 0; i < 3; ++i)
            w.vm()->continuar();
        NuevoPacienteRig::settle();
        QVERIFY(visible(w.root(), "nuevo-paciente-despues"));
        // Keeps the create unanswered, so that creando() stays true for as long as the widgets are
        // being looked at.
        w.rig.faults().hold("/api/app/pacientes");
        QVERIFY(tap(w.root(), "nuevo-paciente-crear"));
        QVERIFY(spinUntil([&] { return w.vm()->creando(); }));
        NuevoPacienteRig::settle();
        QCOMPARE(visible<AppButton>(w.root(), "nuevo-paciente-crear")->params().label, QStringLiteral("Creando…"));
        // Without an action a second press cannot send another create. Back, the create-for-later
        // button and close are locked with it, since each would start something else or leave
        // while the outcome is still open.
        QVERIFY(!visible<TapSurface>(w.root(), "nuevo-paciente-crear")->hasAction());
        QVERIFY(!visible<TapSurface>(w.root(), "nuevo-paciente-atras")->hasAction());
        QVERIFY(!visible<TapSurface>(w.root(), "nuevo-paciente-despues")->hasAction());
        QVERIFY(!visible<TapSurface>(w.root(), "nuevo-paciente-cerrar")->hasAction());
        // The key does not go through any of the buttons checked above, so their being locked does
        // not prove that Esc is ignored too; the step and the route must both stay.
        QTest::keyClick(w.view, Qt::Key_Escape);
        NuevoPacienteRig::settle();
        QCOMPARE(w.vm()->paso(), 3);
        QCOMPARE(w.rig.app.navigation->currentRoute(), QStringLiteral("/nuevo-paciente-view"));
    }

    void fieldFiltersAndCountryHints_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<QString>("locale");
        QTest::newRow("compact uy") << false << "es_UY";
        QTest::newRow("desktop ar") << true << "es_AR";
    }
    void fieldFiltersAndCountryHints()
    {
        QFETCH(bool, desktop);
        QFETCH(QString, locale);
        const bool ar = locale == QStringLiteral("es_AR");
        // The directory does not answer: the device decides the country.
        NuevoPacienteRig *rigPtr = nullptr;
        Q_UNUSED(rigPtr);
        // The record has to be changed before the wizard opens, because it is read while loading.
        // In the Argentine row the device's locale and the professional's country both say AR; in
        // the other row only the locale is given and the store stays as it is.
        Wizard w(desktop ? QSize(1280, 900) : QSize(420, 860), desktop, {locale}, [ar](NuevoPacienteRig &rig) {
            if (ar)
                rig.server().store().setProfessionalCountry(QString::fromLatin1(devdemo::professionalId),
                                                            QStringLiteral("AR"));
        });
        NuevoPacienteRig::settle();
        auto *telefono = visible<QLineEdit>(w.root(), "nuevo-paciente-telefono");
        QVERIFY(telefono);
        QCOMPARE(telefono->placeholderText(), ar ? QStringLiteral("11 2345 6789") : QStringLiteral("99 123 456"));
        auto *prefix = w.root()->findChild<FieldPrefix *>("nuevo-paciente-telefono-prefijo");
        QVERIFY(prefix && prefix->isVisible());
        QCOMPARE(prefix->text(), ar ? QStringLiteral("+54") : QStringLiteral("+598"));
        // Inside the field's box, before what is typed.
        QCOMPARE(prefix->parentWidget(), static_cast<QWidget *>(telefono));
        // Letters are dropped and digits, plus, hyphen and space stay: from "+54a-9b 11" the a and
        // the b go, which leaves "+54-9 11".
        w.type("nuevo-paciente-telefono", QStringLiteral("+54a-9b 11"));
        QCOMPARE(w.vm()->telefonoController()->text(), QStringLiteral("+54-9 11"));
        // In the compact layout the price is on the second step, reached only with both names
        // given; the desktop page has it on view from the start.
        if (!desktop) {
            w.vm()->nombreController()->setText(QStringLiteral("Ana"));
            w.vm()->apellidoController()->setText(QStringLiteral("Sosa"));
            w.vm()->continuar();
            NuevoPacienteRig::settle();
        }
        auto *precio = visible<QLineEdit>(w.root(), "nuevo-paciente-precio");
        QVERIFY(precio);
        // The field still holds the loaded price, and typing would add to it.
        precio->clear();
        // Here digits, dot and comma stay, while the letter, the plus and the hyphen go:
        // "1a.+5-0,5" becomes "1.50,5". The filter looks at single characters only, so the result
        // need not be a well-formed amount and is not regrouped.
        w.type("nuevo-paciente-precio", QStringLiteral("1a.+5-0,5"));
        QCOMPARE(w.vm()->precioController()->text(), QStringLiteral("1.50,5"));
    }

    void indexWidthsAndPlacement()
    {
        QCOMPARE(NuevoPacienteDesktop::anchoIndice(1000), 260);
        QCOMPARE(NuevoPacienteDesktop::anchoIndice(1200), 300);
        QCOMPARE(NuevoPacienteDesktop::anchoIndice(864), 240);
        // The figures agree with a gap of 6 between entries and a least width of 160: (800 - 18) /
        // 4 is 195 rounded down, (640 - 6) / 2 is 317, and 658 is the first width at which four
        // entries fit, since 658 - 18 = 640 = 4 x 160. One pixel less gives two per row.
        QCOMPARE(NuevoPacienteDesktop::entradasPorFila(800), 4);
        QCOMPARE(NuevoPacienteDesktop::anchoEntrada(800), 195);
        QCOMPARE(NuevoPacienteDesktop::entradasPorFila(640), 2);
        QCOMPARE(NuevoPacienteDesktop::anchoEntrada(640), 317);
        QCOMPARE(NuevoPacienteDesktop::entradasPorFila(658), 4);
        QCOMPARE(NuevoPacienteDesktop::entradasPorFila(657), 2);

        Wizard w({1280, 900}, true);
        QVERIFY(w.view->host()->showsDesktop());
        auto *cuerpo = visible(w.root(), "nuevo-paciente-cuerpo");
        auto *indice = visible(w.root(), "nuevo-paciente-indice");
        QVERIFY(cuerpo && indice);
        // The body is resized directly, with the height it asks for at that width, so the limit
        // can be met to the pixel without working back from a window size. At 864 the index stands
        // beside the form, 240 wide, and the sections begin at least 24 further on.
        cuerpo->resize(864, cuerpo->heightForWidth(864));
        QCOMPARE(indice->geometry().topLeft(), QPoint(0, 0));
        QCOMPARE(indice->width(), 240);
        QVERIFY(visible(w.root(), "nuevo-paciente-seccion-0")->mapTo(cuerpo, QPoint(0, 0)).x() >= 240 + 24);
        // One pixel below the limit the index takes the whole width and the sections start at the
        // left edge.
        cuerpo->resize(863, cuerpo->heightForWidth(863));
        QCOMPARE(indice->width(), 863);
        QCOMPARE(visible(w.root(), "nuevo-paciente-seccion-0")->mapTo(cuerpo, QPoint(0, 0)).x(), 0);
        // With the index on top, its entries follow the static functions checked above: at 800 all
        // four share a row of 195 each, and at 640 there are two per row, so the fourth drops to a
        // second one.
        cuerpo->resize(800, cuerpo->heightForWidth(800));
        auto *first = visible(w.root(), "nuevo-paciente-indice-0");
        auto *fourth = visible(w.root(), "nuevo-paciente-indice-3");
        QCOMPARE(first->width(), 195);
        QCOMPARE(fourth->y(), first->y());
        cuerpo->resize(640, cuerpo->heightForWidth(640));
        QCOMPARE(first->width(), 317);
        QVERIFY(fourth->y() > first->y());
    }

    void indexFollowsTheScrollAndClicks()
    {
        Wizard w({1280, 800}, true);
        auto *desktop = visible<NuevoPacienteDesktop>(w.root(), "nuevo-paciente-desktop");
        QVERIFY(desktop);
        QScrollBar *bar = desktop->page()->scrollArea()->verticalScrollBar();
        // The window is low enough for the page to overflow. Without a range to scroll, the checks
        // that follow would show nothing.
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(desktop->seccionActual(), 0);
        // The end of the page makes the last section current.
        bar->setValue(bar->maximum() - 3);
        QCOMPARE(desktop->seccionActual(), 3);
        bar->setValue(0);
        QCOMPARE(desktop->seccionActual(), 0);
        // A click highlights at once and scrolls the card to the top.
        auto *entry = visible<TapSurface>(w.root(), "nuevo-paciente-indice-2");
        QVERIFY(entry->tap());
        // Read straight after the tap, with no settling in between, because the highlight must not
        // wait for the scrolling to finish.
        QCOMPARE(desktop->seccionActual(), 2);
        QCOMPARE(entry->accessibleChecked(), std::optional<bool>(true));
        QWidget *card = desktop->seccion(2);
        // Two outcomes are right: the card's top meets the top of the visible area, or the bar has
        // reached its maximum because too little page is left below the card to bring it that far.
        QVERIFY(spinUntil([&] {
            return card->mapTo(desktop->page()->scrollArea()->widget(), QPoint(0, 0)).y() == bar->value()
                   || bar->value() == bar->maximum();
        }));
        // Names typed: the first entry reads complete; a malformed e-mail takes it back.
        w.vm()->nombreController()->setText(QStringLiteral("Ana"));
        w.vm()->apellidoController()->setText(QStringLiteral("Sosa"));
        NuevoPacienteRig::settle();
        QCOMPARE(visible(w.root(), "nuevo-paciente-indice-0")->accessibleName(), QStringLiteral("Datos, completo"));
        // An empty e-mail did not stop the section from being complete a moment ago, but a filled
        // one that is not valid does, even with both names in place.
        w.vm()->emailController()->setText(QStringLiteral("ana@correo"));
        NuevoPacienteRig::settle();
        QCOMPARE(visible(w.root(), "nuevo-paciente-indice-0")->accessibleName(), QStringLiteral("Datos"));
    }

    void gridsAndTemplateCards()
    {
        Wizard w({1280, 900}, true);
        auto *grilla = visible<nuevo_paciente::Grilla>(w.root(), "nuevo-paciente-grilla-datos");
        QVERIFY(grilla);
        // The switch lies between 599 and 600: side by side the two fields share a y, in one
        // column the surname comes lower. Positions are mapped to the grid because the fields may
        // sit deeper than its direct children.
        grilla->resize(600, grilla->heightForWidth(600));
        QVERIFY(grilla->twoColumns());
        auto *nombre = visible(w.root(), "nuevo-paciente-nombre");
        auto *apellido = visible(w.root(), "nuevo-paciente-apellido");
        QCOMPARE(nombre->mapTo(grilla, QPoint(0, 0)).y(), apellido->mapTo(grilla, QPoint(0, 0)).y());
        grilla->resize(599, grilla->heightForWidth(599));
        QVERIFY(!grilla->twoColumns());
        QVERIFY(apellido->mapTo(grilla, QPoint(0, 0)).y() > nombre->mapTo(grilla, QPoint(0, 0)).y());

        // Pins down the limits: one column at 400, two at 410 and up to 619, three from 620, and
        // still three at 2000, so wide pages do not get a fourth.
        QCOMPARE(columnasPlantillas(400), 1);
        QCOMPARE(columnasPlantillas(410), 2);
        QCOMPARE(columnasPlantillas(619), 2);
        QCOMPARE(columnasPlantillas(620), 3);
        QCOMPARE(columnasPlantillas(2000), 3);
        auto *plantillas = visible(w.root(), "nuevo-paciente-grilla-plantillas");
        QVERIFY(plantillas);
        const int options = int(w.vm()->plantillas().size());
        // The cards 0, 1 and 3 are used below, so fewer than four templates would leave a null
        // pointer there.
        QVERIFY(options >= 4);
        plantillas->resize(620, plantillas->heightForWidth(620));
        auto *c0 = visible(w.root(), "nuevo-paciente-plantilla-0");
        auto *c1 = visible(w.root(), "nuevo-paciente-plantilla-1");
        auto *c3 = visible(w.root(), "nuevo-paciente-plantilla-3");
        QCOMPARE(c0->height(), c1->height());
        QCOMPARE(c0->y(), c1->y());
        // Three columns and four cards make rows of three and one. With more templates the last
        // row would be shared, so the width is only checked for exactly four.
        if (options == 4)
            QCOMPARE(c3->width(), 620); // the fourth card alone takes the last row
        plantillas->resize(400, plantillas->heightForWidth(400));
        QVERIFY(c1->y() > c0->y());
        QCOMPARE(c0->width(), 400);

        // Marks: first letters for a standard template, numbers for an own one, at most 6.
        QCOMPARE(marcasDePlantilla({QStringLiteral("SOAP"), QStringLiteral("Subjetivo · Objetivo · Análisis · Plan"), 0, {}, true}),
                 (QStringList{"S", "O", "A", "P"}));
        // Splitting at the middle dots gives four parts, one of them blank. The blank one is
        // skipped and the numbers close up, so the marks are 1, 2, 3 and not 1, 2, 4.
        QCOMPARE(marcasDePlantilla({QStringLiteral("Mía"), QStringLiteral("a · b · · c"), {}, QStringLiteral("x"), false}),
                 (QStringList{"1", "2", "3"}));
        // The dots separate without spaces around them as well, and of the eight parts only the
        // first six get a mark.
        QCOMPARE(marcasDePlantilla({QStringLiteral("Larga"), QStringLiteral("a·b·c·d·e·f·g·h"), {}, QStringLiteral("x"), false}),
                 (QStringList{"1", "2", "3", "4", "5", "6"}));
        QVERIFY(marcasDePlantilla({QStringLiteral("Vacía"), QString(), 2, {}, false}).isEmpty());
        // The habitual card says so.
        const int habitual = w.vm()->indicePlantilla();
        auto *card = visible(w.root(), QStringLiteral("nuevo-paciente-plantilla-%1").arg(habitual));
        // The search starts at the habitual card, so a badge on another card would not satisfy it.
        QVERIFY(visible(card, "tu-habitual"));
    }

    void headingChipsAndCounter()
    {
        Wizard w({1280, 900}, true);
        QVERIFY(visible(w.root(), "nuevo-paciente-apartado-Motivo de consulta"));
        QCOMPARE(textOf(w.root(), "nuevo-paciente-nota-placeholder"), QStringLiteral("Escribe aquí lo que sepas."));
        w.vm()->nombreController()->setText(QStringLiteral("Ana"));
        NuevoPacienteRig::settle();
        QCOMPARE(textOf(w.root(), "nuevo-paciente-nota-placeholder"), QStringLiteral("Escribe aquí lo que sepas de Ana."));
        // The chip writes its heading into the note, which has two visible effects: the chip goes
        // because its heading is now used, and the placeholder goes because the note is no longer
        // empty.
        QVERIFY(tap(w.root(), "nuevo-paciente-apartado-Motivo de consulta"));
        NuevoPacienteRig::settle();
        QVERIFY(!visible(w.root(), "nuevo-paciente-apartado-Motivo de consulta"));
        QVERIFY(!visible(w.root(), "nuevo-paciente-nota-placeholder"));
        // These headings are written as text, without touching a chip, and still count as used.
        // Once every suggested heading is in the note, the title above the chips goes as well.
        for (const QString &apartado : NotaGeneralEditing::apartadosSugeridos())
            w.vm()->editing().insertarEnNota(QStringLiteral("\n") + apartado + QStringLiteral(":"));
        NuevoPacienteRig::settle();
        QVERIFY(!visible(w.root(), "nuevo-paciente-agregar-apartado"));

        QVERIFY(!visible<TapSurface>(w.root(), "nuevo-paciente-sesiones-menos")->hasAction());
        // The count starts at 0, where the minus has no action. The ten presses follow each other
        // without settling, and each one has to count; only then does the minus come alive.
        for (int i = 0; i < 10; ++i)
            QVERIFY(tap(w.root(), "nuevo-paciente-sesiones-mas"));
        NuevoPacienteRig::settle();
        QCOMPARE(w.vm()->sesionesPrevias(), 10);
        QVERIFY(visible<TapSurface>(w.root(), "nuevo-paciente-sesiones-menos")->hasAction());
    }

    // A therapist adds two headings with the chips and types after each:
    // the letters land in the note, after the heading just added and a blank.
    void generalNoteTypedAfterTwoChips()
    {
        Wizard w({1280, 900}, true);
        testing_support::PersonWalk walk(w.root());
        QVERIFY2(walk.click(QStringLiteral("nuevo-paciente-apartado-Motivo de consulta")), qPrintable(walk.why()));
        // The focus has to have left the chip for the note, or the keys typed next, spaces
        // included, would go to the chip.
        QVERIFY2(walk.focusInside(QStringLiteral("nuevo-paciente-nota")), qPrintable(walk.describe()));
        // The caret waits after the heading and a blank: the person types
        // straight away, without a space of their own.
        QVERIFY(walk.type(QStringLiteral("hola que tal")));
        // This click comes while the caret is at the end of the first text. The chip has to move
        // it behind the new heading, so that "ninguno" lands after "Antecedentes: " and not where
        // typing stopped.
        QVERIFY2(walk.click(QStringLiteral("nuevo-paciente-apartado-Antecedentes")), qPrintable(walk.why()));
        QVERIFY(walk.type(QStringLiteral("ninguno")));
        NuevoPacienteRig::settle();
        // Traced through: the first chip writes "Motivo de consulta: ", the typed words follow,
        // and the second chip adds an empty line before "Antecedentes: ".
        QCOMPARE(w.vm()->editing().cuerpo(),
                 QStringLiteral("Motivo de consulta: hola que tal\n\nAntecedentes: ninguno"));
        // The spaces pressed no chip: only the two headings are in the note.
        for (const QString &apartado : {QStringLiteral("Medicación"), QStringLiteral("Red de apoyo"),
                                        QStringLiteral("Objetivos"), QStringLiteral("Acuerdos")}) {
            QVERIFY2(!w.vm()->editing().apartadoUsado(apartado), qPrintable(apartado));
            QVERIFY(visible(w.root(), QStringLiteral("nuevo-paciente-apartado-") + apartado));
        }
    }

    // A heading chip goes once its heading is in the note, but the chips
    // beside it and the note below stay where they were: a second click at
    // the same place adds nothing (no other chip has slid under the pointer).
    void aChosenHeadingLeavesEverythingInPlace_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void aChosenHeadingLeavesEverythingInPlace()
    {
        QFETCH(bool, dark);
        // Declared before the Wizard on purpose: the theme is in force when the widgets are built
        // and, as locals are destroyed in reverse order, it outlasts them. The other tests that
        // take pictures keep the same order.
        testing_support::ScreenTheme theme(dark);
        Wizard w({1280, 900}, true);
        testing_support::PersonWalk walk(w.root());
        // The first chip brings the row into view and the caret into the note.
        QVERIFY2(walk.click(QStringLiteral("nuevo-paciente-apartado-Motivo de consulta")), qPrintable(walk.why()));
        NuevoPacienteRig::settle();
        QWidget *window = w.root();
        // Measures in window coordinates, so a page that scrolls shows up as a change just as a
        // widget that moves does.
        const auto where = [window](QWidget *widget) {
            return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
        };
        // Leaves out "Motivo de consulta", already used above, and "Antecedentes", whose chip is
        // about to be clicked.
        const QStringList others{QStringLiteral("Medicación"), QStringLiteral("Red de apoyo"),
                                 QStringLiteral("Objetivos"), QStringLiteral("Acuerdos")};
        QHash<QString, QRect> before;
        for (const QString &apartado : others)
            before.insert(apartado, where(visible(window, QStringLiteral("nuevo-paciente-apartado-") + apartado)));
        QWidget *box = visible(window, "nuevo-paciente-nota-box");
        QVERIFY(box);
        // The note grows downwards as headings go in; its top stays.
        const QPoint boxBefore = where(box).topLeft();
        auto *chip = visible(window, "nuevo-paciente-apartado-Antecedentes");
        QVERIFY(chip);
        // Taken once, before the first click. The second click goes to the same point after the
        // chip has gone, which is where a neighbour would have slid in if the row had closed up.
        const QPoint pointer = where(chip).center();
        // A click at a place of the window, on whatever lies there now.
        const auto clickAt = [window](QPoint at) {
            // childAt() gives the innermost visible widget at that point at the moment of the
            // click, so the mouse event goes to whatever lies there and not to a remembered chip.
            // Where nothing lies, the window itself takes it.
            QWidget *target = window->childAt(at);
            if (!target)
                target = window;
            QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(window, at));
            NuevoPacienteRig::settle();
        };
        for (int click = 0; click < 2; ++click) {
            clickAt(pointer);
            for (const QString &apartado : others) {
                QCOMPARE(where(visible(window, QStringLiteral("nuevo-paciente-apartado-") + apartado)),
                         before.value(apartado));
                QVERIFY2(!w.vm()->editing().apartadoUsado(apartado), qPrintable(apartado));
            }
            QCOMPARE(where(box).topLeft(), boxBefore);
            QVERIFY(!visible(window, "nuevo-paciente-apartado-Antecedentes"));
        }
        // The first of the two clicks wrote the heading and the second added nothing, so it
        // appears once.
        QCOMPARE(w.vm()->editing().cuerpo().count(QStringLiteral("Antecedentes")), 1);
        QVERIFY_GEOMETRY(window);
        testing_support::saveScreen(window, QStringLiteral("nuevo-paciente-apartados-usados-") + (dark ? QStringLiteral("dark") : QStringLiteral("light")));

        // The rest, each brought into view first as a person scrolls to it:
        // the note keeps its distance from the headings, the last one too.
        auto *title = window->findChild<QWidget *>(QStringLiteral("nuevo-paciente-agregar-apartado"));
        QVERIFY(title);
        // From here on each click may scroll the page, so fixed window positions no longer serve.
        // The distance from the title to the note stays the same however far the page has moved.
        const int distance = where(box).top() - where(title).top();
        for (const QString &apartado : others) {
            QVERIFY2(walk.click(QStringLiteral("nuevo-paciente-apartado-") + apartado), qPrintable(walk.why()));
            NuevoPacienteRig::settle();
            // After the last chip the title no longer shows, yet its position is still measured
            // here: the room it took has to be kept, or the note would jump up.
            QCOMPARE(where(box).top() - where(title).top(), distance);
        }
        for (const QString &apartado : NotaGeneralEditing::apartadosSugeridos())
            QVERIFY2(w.vm()->editing().cuerpo().count(apartado) == 1, qPrintable(w.vm()->editing().cuerpo()));
        QVERIFY(!visible(window, "nuevo-paciente-agregar-apartado"));
    }

    void noteButtonsLockWhileNotesAreRead()
    {
        Wizard w({1280, 900}, true);
        auto *dictar = visible<AppButton>(w.root(), "nuevo-paciente-dictar");
        auto *adjuntar = visible<AppButton>(w.root(), "nuevo-paciente-adjuntar");
        auto *chip = visible<TapSurface>(w.root(), "nuevo-paciente-apartado-Objetivos");
        QVERIFY(dictar && adjuntar && chip);
        QCOMPARE(dictar->params().label, QStringLiteral("Dictar"));
        // The starting point: all three can be used, so losing their action further down is due to
        // the busy state alone.
        QVERIFY(dictar->hasAction() && adjuntar->hasAction() && chip->hasAction());
        // Handwritten notes being read: both buttons and the headings wait.
        w.vm()->setNotaBusy(NotaGeneralEditing::busyTranscribiendo(), true);
        NuevoPacienteRig::settle();
        QCOMPARE(adjuntar->params().label, QStringLiteral("Leyendo tus notas…"));
        QVERIFY(!adjuntar->hasAction() && !dictar->hasAction() && !chip->hasAction());
        // Ended before the next state begins, so that each one is seen locking the controls by
        // itself.
        w.vm()->setNotaBusy(NotaGeneralEditing::busyTranscribiendo(), false);
        // A dictation being corrected.
        w.vm()->setNotaBusy(NotaGeneralEditing::busyDictado(), true);
        NuevoPacienteRig::settle();
        QCOMPARE(dictar->params().label, QStringLiteral("Corrigiendo el dictado…"));
        QVERIFY(!dictar->hasAction() && !chip->hasAction());
        w.vm()->setNotaBusy(NotaGeneralEditing::busyDictado(), false);
        NuevoPacienteRig::settle();
        // With both states over, everything can be used again; a lock left behind by either would
        // show here.
        QVERIFY(dictar->hasAction() && adjuntar->hasAction() && chip->hasAction());
    }

    void monthPickerKeepsTheMonthAndStopsAtToday()
    {
        Wizard w({1280, 900}, true);
        QVERIFY(tap(w.root(), "nuevo-paciente-desde"));
        QVERIFY(spinUntil([&] { return visible(w.root(), "month-year-picker") != nullptr; }));
        auto *picker = visible<MonthYearPicker>(w.root(), "month-year-picker");
        // Today is taken from the clinic's clock and not from the machine's date, because the two
        // can fall on different days around midnight.
        const QDate today = ClinicTime::now().date();
        QCOMPARE(picker->year(), today.year());
        QVERIFY(!visible<TapSurface>(w.root(), "month-year-picker-siguiente")->hasAction());
        // In December there is no later month in the same year: month + 1 would be 13.
        if (today.month() < 12)
            QVERIFY(!picker->monthEnabled(today.month() + 1));
        // A year below the range is brought up to the lowest one and not refused: 1900 gives 1950,
        // and there the button for the previous year has no action.
        picker->setYear(1900);
        QCOMPARE(picker->year(), 1950);
        QVERIFY(!visible<TapSurface>(w.root(), "month-year-picker-anterior")->hasAction());
        picker->setYear(2023);
        // The month buttons count from 1, so 4 is April. Only a month is chosen, and it is kept as
        // its first day: 2023-04-01. The choice also closes the picker, which is waited for
        // further on.
        QVERIFY(tap(w.root(), "month-year-picker-mes-4"));
        QVERIFY(spinUntil([&] { return w.vm()->enTerapiaDesde().has_value(); }));
        QCOMPARE(*w.vm()->enTerapiaDesde(), QDate(2023, 4, 1));
        QVERIFY(spinUntil([&] { return !visible(w.root(), "month-year-picker"); }));
        NuevoPacienteRig::settle();
        QCOMPARE(visible<nuevo_paciente::Selector>(w.root(), "nuevo-paciente-desde")->label(), QStringLiteral("Abr 2023"));
    }

    void desktopCreateWithMissingDataScrollsBackThenCreates()
    {
        Wizard w({1280, 800}, true);
        auto *desktop = visible<NuevoPacienteDesktop>(w.root(), "nuevo-paciente-desktop");
        QScrollBar *bar = desktop->page()->scrollArea()->verticalScrollBar();
        // Only the surname is missing; errorNombre() is the message for that as well as for both
        // names being empty.
        w.vm()->nombreController()->setText(QStringLiteral("Ana"));
        // Starts from the end of the page, so that the way back to the first card can be seen as a
        // movement.
        bar->setValue(bar->maximum());
        QVERIFY(tap(w.root(), "nuevo-paciente-crear"));
        // The data section's card comes to the top of the visible area.
        QWidget *datos = desktop->seccion(0);
        QVERIFY(spinUntil([&] { return bar->value() == datos->mapTo(desktop->page()->scrollArea()->widget(), QPoint(0, 0)).y(); }));
        // Rules out that the wait above passed only because the bar was already resting at the
        // end.
        QVERIFY(bar->value() < bar->maximum());
        QCOMPARE(desktop->seccionActual(), 0);
        // The same message shows in two places: in the data card, where the gap is, and by the
        // buttons that were pressed.
        QCOMPARE(textOf(w.root(), "nuevo-paciente-error-datos"), NuevoPacienteViewModel::errorNombre());
        QCOMPARE(textOf(w.root(), "nuevo-paciente-error"), NuevoPacienteViewModel::errorNombre());
        QVERIFY(w.rig.server().requestsTo("/api/app/pacientes").isEmpty()
                || w.rig.lastBody("POST", "/api/app/pacientes") == QByteArray("<none>"));
        w.type("nuevo-paciente-apellido", QStringLiteral("Sosa"));
        QVERIFY(tap(w.root(), "nuevo-paciente-crear"));
        QVERIFY(spinUntil([&] { return w.rig.listo.has_value(); }));
        QCOMPARE(w.rig.listo->paciente().nombreCompleto(), QStringLiteral("Ana Sosa"));
    }

    // A create the server received but never answered: the page says that it
    // is not known whether the patient was made, with "Crear paciente" still
    // there; pressed again, it looks first and makes one patient (pictures:
    // nuevo-paciente-sin-respuesta-<compact|desktop>-<theme>).
    void aCreateWithNoAnswerIsToldThenMadeOnce_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        // Two sizes and two themes make four rows. The limit of 840 names the row here and picks
        // the layout in the test itself, so both have to change together.
        for (const QSize size : {QSize(420, 900), QSize(1280, 900)})
            for (const bool dark : {false, true})
                QTest::addRow("%s, %s", size.width() >= 840 ? "desktop" : "compact", dark ? "dark" : "light") << size << dark;
    }
    void aCreateWithNoAnswerIsToldThenMadeOnce()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        const bool desktop = size.width() >= 840;
        Wizard w(size, desktop);
        w.vm()->nombreController()->setText(QStringLiteral("Ana"));
        w.vm()->apellidoController()->setText(QStringLiteral("Suárez"));
        if (!desktop) {
            // The create button is on the last step of the compact layout, which is kPasos - 1
            // steps after the first; on the desktop it is on the one page.
            for (int paso = 0; paso < NuevoPacienteViewModel::kPasos - 1; ++paso)
                w.vm()->continuar();
        }
        NuevoPacienteRig::settle();
        const QByteArray path = "/api/app/pacientes";
        // Counts only the POSTs, since other requests go to the same path and would blur how many
        // creates were sent.
        const auto posts = [&] {
            int count = 0;
            for (const auto &request : w.rig.server().requestsTo(path))
                count += request.method == "POST" ? 1 : 0;
            return count;
        };
        w.rig.faults().hold(path);
        QVERIFY(tap(w.root(), "nuevo-paciente-crear"));
        // The request has to be at the server before the clock moves; a timeout ahead of that
        // would be a different case from the one tested here.
        QVERIFY(spinUntil([&] { return posts() == 1; }));
        // Moves the backend's clock on in steps until the view model gives up. The bound of 70
        // turns makes a create that does not give up fail at the next wait, where the loop would
        // otherwise not end.
        for (int i = 0; i < 70 && w.vm()->creando(); ++i)
            w.rig.app.backend.time.advance(1000);
        const QString told =
            NuevoPacienteViewModel::errorSinRespuesta(QStringLiteral("el servidor no respondió a tiempo"));
        QVERIFY(spinUntil([&] { return textOf(w.root(), "nuevo-paciente-error") == told; }));
        NuevoPacienteRig::settle();
        QVERIFY(visible(w.root(), "nuevo-paciente-crear"));
        if (desktop) {
            // The notice sits above the buttons, at the end of the page.
            QScrollBar *bar = visible<NuevoPacienteDesktop>(w.root(), "nuevo-paciente-desktop")->page()->scrollArea()->verticalScrollBar();
            bar->setValue(bar->maximum());
            NuevoPacienteRig::settle();
        }
        // The result is left unused on purpose: this only gives the layout time to come right, and
        // the check on the next line is the one that fails and says what is wrong.
        spinUntil([&] { return testing_support::checkGeometry(w.view).isEmpty(); }, 10000);
        QVERIFY_GEOMETRY(w.view);
        // saveScreen() gives back an empty text when no picture was written, so that counts as a
        // failure too.
        QVERIFY(!testing_support::saveScreen(w.root(), QStringLiteral("nuevo-paciente-sin-respuesta-%1-%2")
                                                          .arg(desktop ? QStringLiteral("desktop") : QStringLiteral("compact"),
                                                               theme.name()))
                     .isEmpty());

        QVERIFY(tap(w.root(), "nuevo-paciente-crear"));
        QVERIFY(spinUntil([&] { return w.rig.listo.has_value(); }));
        QCOMPARE(w.rig.listo->paciente().nombreCompleto(), QStringLiteral("Ana Suárez"));
        PacientesApiService &pacientes = core::locator().get<PacientesApiService>();
        // Asked of the service and not of the page, so the number of patients does not depend on
        // what the view believes.
        QCOMPARE(runSync(pacientes.list(QStringLiteral("Ana Suárez"))).items().size(), 1);
        // One POST for each press reached the server, yet the list above holds a single patient.
        QCOMPARE(posts(), 2);
    }

    void completarDespuesFromTheDesktop()
    {
        Wizard w({1280, 800}, true);
        w.vm()->nombreController()->setText(QStringLiteral("Bruno"));
        w.vm()->apellidoController()->setText(QStringLiteral("Díaz"));
        // A note is prepared so that there is something to hold back: the create-for-later button
        // must not send it, as the request's body further down shows.
        w.vm()->editing().prepararNota(QStringLiteral("Algo"));
        QVERIFY(tap(w.root(), "nuevo-paciente-despues"));
        QVERIFY(spinUntil([&] { return w.rig.listo.has_value(); }));
        QCOMPARE(w.rig.listo->notaGeneralResumen(), QStringLiteral("Para completar después"));
        // Looks for the bare name anywhere in the body, so the note must not be sent even as an
        // empty field.
        QVERIFY(!w.rig.lastBody("POST", "/api/app/pacientes").contains("notaGeneral"));
    }

    // The shared rows have to supply the columns "size" and "dark", which everySize() fetches.
    void everySize_data() { testing_support::addScreenRows(); }
    void everySize()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        // The width alone picks the layout, with the same limit of 840 that chooses the picture's
        // name below.
        Wizard w(size, size.width() >= 840);
        w.vm()->nombreController()->setText(QStringLiteral("Sofía"));
        w.vm()->apellidoController()->setText(QStringLiteral("Méndez"));
        // The form's own grids pass a size change up one event-loop turn at a time.
        spinUntil([&] { return testing_support::checkGeometry(w.view).isEmpty(); }, 10000);
        QVERIFY_GEOMETRY(w.view);
        const QString name = size.width() >= 840 ? QStringLiteral("nuevo-paciente-desktop") : QStringLiteral("nuevo-paciente-compact");
        QVERIFY(!testing_support::saveScreen(w.root(), testing_support::screenName(name, size, dark)).isEmpty());
    }

    // A date typed wrong in the month picker: its error line shows whole
    // under the field, the dialog grown to hold it, never cut or scrolled
    // (pictures: month-year-picker-error-<compact|desktop>-<theme>).
    void theMonthPickerShowsItsErrorLineWhole_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        for (const QSize size : {QSize(420, 900), QSize(1280, 900)})
            for (const bool dark : {false, true})
                QTest::addRow("%s, %s", size.width() >= 840 ? "desktop" : "compact", dark ? "dark" : "light") << size << dark;
    }

    void theMonthPickerShowsItsErrorLineWhole()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        const bool desktop = size.width() >= 840;
        Wizard w(size, desktop);
        w.vm()->nombreController()->setText(QStringLiteral("Sofía"));
        NuevoPacienteRig::settle();
        testing_support::PersonWalk walk(w.root());
        QVERIFY2(walk.click(QStringLiteral("nuevo-paciente-desde")), qPrintable(walk.why()));
        QVERIFY2(walk.click(QStringLiteral("month-year-picker-fecha")), qPrintable(walk.why()));
        // Complete and in the right shape, but February has no 31st, so the text gets as far as
        // being checked as a date and is refused there. Return is what submits it.
        QVERIFY(walk.type(QStringLiteral("31/02/2020")));
        QVERIFY(walk.key(Qt::Key_Return));
        QVERIFY2(walk.waitFor([&] {
                     auto *error = qobject_cast<TextLine *>(walk.find(QStringLiteral("month-year-picker-error")));
                     return error && error->isVisible();
                 }, QStringLiteral("the picker's error line")),
                 qPrintable(walk.why()));
        // The error line shows before the dialog has necessarily finished growing, so its clipping
        // is only measured after a pause.
        QTest::qWait(400);
        // Looked up afresh after the pause, as the pointer in the wait above is local to its
        // lambda.
        auto *error = qobject_cast<TextLine *>(walk.find(QStringLiteral("month-year-picker-error")));
        QVERIFY(walk.shows(error->text()));
        // Whole: nothing of it is clipped by the dialog around it.
        QCOMPARE(error->visibleRegion().boundingRect(), error->rect());
        QVERIFY(!testing_support::saveScreen(w.root(), QStringLiteral("month-year-picker-error-%1-%2")
                                                          .arg(desktop ? QStringLiteral("desktop") : QStringLiteral("compact"),
                                                               theme.name()))
                     .isEmpty());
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
        testing_support::ScreenTheme theme(dark);
        const QString suffix = dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        {
            // The inner braces end this Wizard, with its rig and window, before the desktop one is
            // built, so the two do not exist at the same time.
            Wizard w({420, 900}, false);
            w.vm()->nombreController()->setText(QStringLiteral("Sofía"));
            w.vm()->apellidoController()->setText(QStringLiteral("Méndez"));
            for (int paso = 0; paso < 4; ++paso) {
                NuevoPacienteRig::settle();
                QVERIFY(!testing_support::saveScreen(w.root(), QStringLiteral("nuevo-paciente-paso-%1-compact").arg(paso) + suffix)
                             .isEmpty());
                // Also called after the fourth picture, when the wizard is already on its last
                // step and has nowhere further to go. That is why three steps back are enough to
                // reach the first one.
                w.vm()->continuar();
            }
            // The intake-link sheet over the first step.
            w.vm()->atras();
            w.vm()->atras();
            w.vm()->atras();
            NuevoPacienteRig::settle();
            QVERIFY(tap(w.root(), "nuevo-paciente-link-admision"));
            QVERIFY(spinUntil([&] { return visible(w.root(), "share-intake-sheet") != nullptr; }));
            // The sheet counts as visible as soon as it begins to open; the pause lets it come to
            // rest before the picture is taken.
            QTest::qWait(400);
            QVERIFY(!testing_support::saveScreen(w.root(), QStringLiteral("share-intake-sheet-compact") + suffix).isEmpty());
        }
        {
            Wizard w({1280, 900}, true);
            w.vm()->nombreController()->setText(QStringLiteral("Sofía"));
            w.vm()->apellidoController()->setText(QStringLiteral("Méndez"));
            NuevoPacienteRig::settle();
            QVERIFY(!testing_support::saveScreen(w.root(), QStringLiteral("nuevo-paciente-desktop") + suffix).isEmpty());
            auto *desktop = visible<NuevoPacienteDesktop>(w.root(), "nuevo-paciente-desktop");
            QScrollBar *bar = desktop->page()->scrollArea()->verticalScrollBar();
            bar->setValue(bar->maximum());
            NuevoPacienteRig::settle();
            QVERIFY(!testing_support::saveScreen(w.root(), QStringLiteral("nuevo-paciente-desktop-end") + suffix).isEmpty());
            // Back to the start, so that the pictures of the dialogs have the top of the page
            // behind them and not its end.
            bar->setValue(0);
            QVERIFY(tap(w.root(), "nuevo-paciente-link-admision"));
            QVERIFY(spinUntil([&] { return visible(w.root(), "share-intake-sheet") != nullptr; }));
            QTest::qWait(400);
            QVERIFY(!testing_support::saveScreen(w.root(), QStringLiteral("share-intake-dialog-desktop") + suffix).isEmpty());
            // The link dialog has to be gone before the month picker opens, or both would be in
            // the last picture.
            w.rig.desktopDialogs->close();
            NuevoPacienteRig::settle();
            QVERIFY(tap(w.root(), "nuevo-paciente-desde"));
            QVERIFY(spinUntil([&] { return visible(w.root(), "month-year-picker") != nullptr; }));
            QTest::qWait(400);
            QVERIFY(!testing_support::saveScreen(w.root(), QStringLiteral("month-year-picker-desktop") + suffix).isEmpty());
        }
    }
};

// Supplies main() with the application object that widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file: without it the class's
// meta-object code would not be built in, and the name has to follow this file's own.
QTEST_MAIN(TestNuevoPacienteView)
#include "test_nuevo_paciente_view.moc"
