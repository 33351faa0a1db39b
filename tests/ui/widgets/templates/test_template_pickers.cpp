/*
 * Opens the note-template pickers, compact and desktop, and the framework picker over a test rig,
 * drives them by object name and checks what they answer. A test that shows a picker builds a rig,
 * starts the picker as a pending result, spins until its widget is in the overlay, reads texts and
 * marks, taps, then spins until the result is done. The answer is an optional: a value for a
 * choice or a request to manage the frameworks, nothing when the picker is closed. Four of the
 * tests repeat the whole path in a light and a dark theme and save a picture of each.
 */
#include "ui/widgets/templates/marco_terapeutico_picker.h"
#include "ui/widgets/templates/plantilla_nota_picker.h"
#include "ui/widgets/templates/plantilla_nota_picker_desktop.h"

#include "support/geometry_check.h"
#include "support/templates_rig.h"
#include "support/widget_render.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_switch.h"
#include "ui/widgets/common/status_chip.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/templates/plantilla_siglas.h"

#include <QTest>

using models::PlantillaNotaPickerModo;
using models::PlantillaNotaPickerRequest;
using models::PlantillaNotaPickerResult;
using testing_support::runSync;
using testing_support::spinUntil;
using testing_support::TemplatesRig;

namespace {

// The demo practice's summaries, as a caller holds them.
PlantillaNotaPickerRequest request(PlantillaNotaPickerModo modo, bool conMarcos = true)
{
    // The lists come from the services in core::locator(), and the tests here build their rig
    // before they call this.
    PlantillaNotaPickerRequest r;
    r.plantillas = runSync(core::locator().get<PlantillasNotaApiService>().list());
    if (conMarcos)
        r.marcos = runSync(core::locator().get<MarcosTerapeuticosApiService>().list());
    // Note and patient share style code 0, which is SOAP, so the SOAP card qualifies both as the
    // current template and as the patient's. Which of the two marks it shows then depends on the
    // mode alone.
    r.estiloActual = 0;
    r.estiloPaciente = 0;
    r.nombrePaciente = QStringLiteral("Lucía Fernández");
    r.numeroSesion = 7;
    // Code 0 is Integrativo here, the framework the summaries name before any chip is tapped.
    r.enfoqueActual = 0;
    r.enfoquePaciente = 0;
    r.modo = modo;
    // Rewriting an existing note offers no scope choice. The profile mode starts with "always" on
    // and the other two with it off, which the checks on siempre rely on.
    r.mostrarAlcance = modo != PlantillaNotaPickerModo::regenerar;
    r.siempreInicial = modo == PlantillaNotaPickerModo::perfil;
    return r;
}

// Searches the overlay only, where the pickers are shown, not the whole window. It gives null when
// no child has both the name and the type T; with the default T any widget of that name will do,
// which is enough to test for presence.
template<class T = QWidget>
T *find(TemplatesRig &rig, const char *name)
{
    return rig.app.overlay->findChild<T *>(QString::fromLatin1(name));
}

// False when no TapSurface has that name or when the surface refuses the tap, so a QVERIFY around
// it also proves that the control was there and took the tap.
bool tap(TemplatesRig &rig, const char *name)
{
    auto *surface = find<TapSurface>(rig, name);
    if (!surface || !surface->tap())
        return false;
    // A tap can change texts and marks, so the layout settles before the caller reads them. A
    // refused tap returns earlier and skips this.
    TemplatesRig::settle();
    return true;
}

QString text(TemplatesRig &rig, const char *name)
{
    auto *line = find<TextLine>(rig, name);
    return line ? line->text() : QStringLiteral("<none>");
}

} // namespace

// Qt Test runs the private slots as tests and feeds a slot from the one that has its name plus
// "_data".
class TestTemplatePickers : public QObject
{
    Q_OBJECT

private slots:
    // One row per mode. The chips column stands for the framework chips and also for the button
    // that manages frameworks, since the compact picker shows both or neither.
    void compactPickerPerMode_data()
    {
        QTest::addColumn<int>("modo");
        QTest::addColumn<bool>("chips");
        QTest::addColumn<bool>("gestionarPlantillas");
        QTest::addColumn<QString>("subtitulo");
        QTest::addColumn<QString>("resumen");
        QTest::newRow("perfil") << int(PlantillaNotaPickerModo::perfil) << false << true
                                << "Cómo organizar la nota de la sesión 7 con Lucía." << "<none>";
        QTest::newRow("generar") << int(PlantillaNotaPickerModo::generar) << true << true
                                 << "Plantilla y marco para la sesión 7 con Lucía."
                                 << "Plantilla SOAP · marco Integrativo · solo esta sesión";
        // The summary ends after the framework here: with the scope choice hidden there is no
        // "only this session" part to add.
        QTest::newRow("regenerar") << int(PlantillaNotaPickerModo::regenerar) << true << false
                                   << "Se vuelve a escribir la nota de la sesión 7 a partir de la transcripción."
                                   << "Plantilla SOAP · marco Integrativo";
    }
    // Checks what the compact picker shows in a mode, then chooses DAP and checks the answer. The
    // mode travels as an int in the data table and is cast back to the enum for the request.
    void compactPickerPerMode()
    {
        QFETCH(int, modo);
        QFETCH(bool, chips);
        QFETCH(bool, gestionarPlantillas);
        QFETCH(QString, subtitulo);
        QFETCH(QString, resumen);
        for (const bool dark : {false, true}) {
            // Declared before the rig, so it is destroyed after it: the theme holds for as long as
            // the rig's widgets exist.
            testing_support::ScreenTheme theme(dark);
            TemplatesRig rig;
            testing_support::showScreen(&rig.app.window, QSize(420, 860));
            // The picker answers later, so start() hands back a holder whose value may be read
            // only once done is true. Both spins below wait on that path: first for the picker to
            // appear, then for its answer.
            auto result = testing_support::start(showPlantillaNotaPicker(request(PlantillaNotaPickerModo(modo))));
            QVERIFY(spinUntil([&] { return find(rig, "note-style-picker") != nullptr; }));
            TemplatesRig::settle();
            QCOMPARE(text(rig, "note-style-subtitulo"), subtitulo);
            QCOMPARE(text(rig, "note-style-resumen"), resumen);
            QCOMPARE(find(rig, "note-style-marco-0") != nullptr, chips);
            QCOMPARE(find(rig, "note-style-gestionar-plantillas") != nullptr, gestionarPlantillas);
            QCOMPARE(find(rig, "note-style-gestionar-marcos") != nullptr, chips);
            // The field for instructions to the rewrite belongs to the regenerate mode alone.
            QCOMPARE(find(rig, "note-style-indicaciones") != nullptr, modo == int(PlantillaNotaPickerModo::regenerar));
            // The patient's template carries their first name, the note's current one "Actual".
            auto *marca = find(rig, "note-style-soap")->findChild<StatusChip *>("note-style-marca");
            QVERIFY(marca);
            QCOMPARE(marca->params().label, modo == int(PlantillaNotaPickerModo::regenerar) ? QStringLiteral("Actual")
                                                                                             : QStringLiteral("De Lucía"));
            // The geometry is checked before the tap, on the same state that the picture records.
            QVERIFY_GEOMETRY(&rig.app.window);
            testing_support::saveScreen(&rig.app.window,
                                        QStringLiteral("note-style-picker-compact-%1-%2")
                                            .arg(QString::fromLatin1(QTest::currentDataTag()), dark ? "dark" : "light"));
            QVERIFY(tap(rig, "note-style-dap"));
            // In the profile mode the button names the chosen template, so its label has to follow
            // the tap from SOAP to DAP.
            if (modo == int(PlantillaNotaPickerModo::perfil))
                QCOMPARE(find<AppButton>(rig, "note-style-use")->params().label, QStringLiteral("Usar DAP"));
            QVERIFY(tap(rig, "note-style-use"));
            QVERIFY(spinUntil([&] { return result->done; }));
            // The holder's value is itself an optional: empty would mean that the picker was
            // dismissed. This has to pass before the double dereference below.
            QVERIFY(result->value->has_value());
            const PlantillaNotaPickerResult chosen = **result->value;
            // DAP is style 1. A standard style answers by its code and leaves the template id
            // empty.
            QCOMPARE(chosen.estiloNota, 1);
            QCOMPARE(chosen.plantillaNotaId, std::nullopt);
            // Nothing touched the scope, so siempre comes back as the request set it: true for the
            // profile, false for the other two modes.
            QCOMPARE(chosen.siempre, modo == int(PlantillaNotaPickerModo::perfil));
        }
    }

    // Three pickers in turn on one rig, each waited to its end before the next opens, so that a
    // lookup by name meets one picker at a time.
    void compactPickerChipsScopeAndDismissal()
    {
        TemplatesRig rig;
        testing_support::showScreen(&rig.app.window, QSize(420, 860));
        auto chosen = testing_support::start(showPlantillaNotaPicker(request(PlantillaNotaPickerModo::generar)));
        QVERIFY(spinUntil([&] { return find(rig, "note-style-picker") != nullptr; }));
        // Integrativo first, then the other standards, then the own framework (index 6).
        QVERIFY(tap(rig, "note-style-marco-6"));
        // Flips the scope from this session to always; the summary must then end in "siempre con"
        // and the patient's first name.
        QVERIFY(tap(rig, "note-style-always"));
        QCOMPARE(text(rig, "note-style-resumen"),
                 QStringLiteral("Plantilla SOAP · marco TCC para ansiedad · siempre con Lucía"));
        QVERIFY(tap(rig, "note-style-use"));
        QVERIFY(spinUntil([&] { return chosen->done; }));
        // An own framework answers by id and leaves the standard code empty. The two fields
        // exclude each other, so a caller can tell from them which kind was chosen.
        QCOMPARE((*chosen->value)->marcoTerapeuticoId, QStringLiteral("mc-tcc-ansiedad"));
        QCOMPARE((*chosen->value)->enfoqueTerapeutico, std::nullopt);
        QVERIFY((*chosen->value)->siempre);

        auto managed = testing_support::start(showPlantillaNotaPicker(request(PlantillaNotaPickerModo::regenerar)));
        QVERIFY(spinUntil([&] { return find(rig, "note-style-gestionar-marcos") != nullptr; }));
        // Tapped as an AppButton, which bypasses the tap() helper and its settling; the spin on
        // done takes care of the wait.
        find<AppButton>(rig, "note-style-gestionar-marcos")->tap();
        QVERIFY(spinUntil([&] { return managed->done; }));
        // Asking to manage the frameworks ends the picker too, with a marker result in place of a
        // choice.
        QCOMPARE(**managed->value, PlantillaNotaPickerResult::gestionarLosMarcos());

        auto closed = testing_support::start(showPlantillaNotaPicker(request(PlantillaNotaPickerModo::perfil)));
        QVERIFY(spinUntil([&] { return find(rig, "note-style-cerrar") != nullptr; }));
        QVERIFY(tap(rig, "note-style-cerrar"));
        QVERIFY(spinUntil([&] { return closed->done; }));
        // Closing yields an empty optional, which a caller can tell apart from any choice.
        QCOMPARE(*closed->value, std::nullopt);
    }

    // In both split cases the two columns leave 24 of the width free: 700 gives 398 + 278 = 676
    // and 664 gives 380 + 260 = 640. The 36 extra pixels between them are shared equally, 18 to
    // each column. At 600 there is no second column, reported as width 0.
    void desktopColumnsSplitFrom664()
    {
        QCOMPARE(PlantillaNotaPickerDesktopDialog::columnas(700), std::make_pair(398, 278));
        QCOMPARE(PlantillaNotaPickerDesktopDialog::columnas(664), std::make_pair(380, 260));
        QCOMPARE(PlantillaNotaPickerDesktopDialog::columnas(600).second, 0);
    }

    // Here the scope control is set by the row and not derived from the mode, so the generate mode
    // can be tried without it.
    void desktopPickerPerMode_data()
    {
        QTest::addColumn<int>("modo");
        QTest::addColumn<bool>("alcance");
        QTest::addColumn<QString>("resumen");
        QTest::addColumn<QString>("boton");
        QTest::newRow("perfil") << int(PlantillaNotaPickerModo::perfil) << true << "Plantilla SOAP" << "Usar SOAP";
        // With no scope control to ask the user, a generated note's choice counts as "always", and
        // the summary says so.
        QTest::newRow("generar-sin-alcance") << int(PlantillaNotaPickerModo::generar) << false
                                             << "Plantilla SOAP · marco Integrativo · siempre con Lucía" << "Confirmar";
        QTest::newRow("regenerar") << int(PlantillaNotaPickerModo::regenerar) << false << "SOAP · Integrativo"
                                   << "Regenerar nota";
    }
    void desktopPickerPerMode()
    {
        QFETCH(int, modo);
        QFETCH(bool, alcance);
        QFETCH(QString, resumen);
        QFETCH(QString, boton);
        for (const bool dark : {false, true}) {
            testing_support::ScreenTheme theme(dark);
            TemplatesRig rig;
            testing_support::showScreen(&rig.app.window, QSize(1280, 860));
            PlantillaNotaPickerRequest r = request(PlantillaNotaPickerModo(modo));
            // Overrides what request() derived from the mode. As siempreInicial is false in every
            // row, a true siempre in the answer can come only from the hidden scope control.
            r.mostrarAlcance = alcance;
            r.siempreInicial = false;
            auto result = testing_support::start(showPlantillaNotaPickerDesktop(r, rig.desktopDialogs));
            QVERIFY(spinUntil([&] { return find(rig, "note-style-picker-desktop") != nullptr; }));
            TemplatesRig::settle();
            QCOMPARE(text(rig, "note-style-resumen"), resumen);
            QCOMPARE(find<AppButton>(rig, "note-style-use")->params().label, boton);
            QCOMPARE(find(rig, "note-style-always") != nullptr, alcance);
            QCOMPARE(find(rig, "note-style-gestionar-plantillas") != nullptr,
                     modo != int(PlantillaNotaPickerModo::regenerar));
            // The scope control is replaced by a line of text in this row, so the user still
            // learns that the choice will be kept.
            if (modo == int(PlantillaNotaPickerModo::generar))
                QCOMPARE(text(rig, "note-style-se-guarda"), QStringLiteral("Se guarda para las próximas notas con Lucía."));
            QVERIFY_GEOMETRY(&rig.app.window);
            testing_support::saveScreen(&rig.app.window,
                                        QStringLiteral("note-style-picker-desktop-%1-%2")
                                            .arg(QString::fromLatin1(QTest::currentDataTag()), dark ? "dark" : "light"));
            if (modo == int(PlantillaNotaPickerModo::regenerar)) {
                auto *dialog = find<PlantillaNotaPickerDesktopDialog>(rig, "note-style-picker-desktop");
                // Suggestions add up: the second is appended to the first with ". " between them
                // and no full stop at the end.
                dialog->sugerir(QStringLiteral("Más breve"));
                dialog->sugerir(QStringLiteral("Sin jerga técnica"));
                QCOMPARE(dialog->indicaciones(), QStringLiteral("Más breve. Sin jerga técnica"));
                // Turns on the switch that the answer reports as profundo; no other row touches
                // it, and the check below expects true for this mode only.
                find<AppSwitch>(rig, "note-style-profundo-switch")->tap();
                TemplatesRig::settle();
            }
            QVERIFY(tap(rig, "note-style-use"));
            QVERIFY(spinUntil([&] { return result->done; }));
            const PlantillaNotaPickerResult chosen = **result->value;
            // No card was tapped, so the answer is the preselected SOAP, style 0.
            QCOMPARE(chosen.estiloNota, 0);
            // True in one row only, the generate mode without a scope control.
            QCOMPARE(chosen.siempre, modo == int(PlantillaNotaPickerModo::generar) && !alcance);
            QCOMPARE(chosen.profundo, modo == int(PlantillaNotaPickerModo::regenerar));
            QCOMPARE(chosen.indicaciones.has_value(), modo == int(PlantillaNotaPickerModo::regenerar));
        }
    }

    // The selected card is tinted like the letter tiles: there the tiles
    // take the accent, so "S O A P" stay tiles and do not become bare letters.
    void desktopSelectedCardKeepsItsTiles()
    {
        for (const bool dark : {false, true}) {
            testing_support::ScreenTheme theme(dark);
            TemplatesRig rig;
            testing_support::showScreen(&rig.app.window, QSize(1280, 860));
            const PlantillaNotaPickerRequest r = request(PlantillaNotaPickerModo::generar);
            auto result = testing_support::start(showPlantillaNotaPickerDesktop(r, rig.desktopDialogs));
            QVERIFY(spinUntil([&] { return find(rig, "note-style-picker-desktop") != nullptr; }));
            TemplatesRig::settle();
            // Every card, chosen in turn: its tiles are seen on it, and the
            // others' on theirs.
            QStringList cards;
            // Card names are kept, not widget pointers, and the tiles are looked up afresh after
            // each tap. The test therefore does not depend on the same widgets surviving a change
            // of selection.
            for (PlantillaSiglas *tiles : rig.app.overlay->findChildren<PlantillaSiglas *>())
                cards.append(tiles->parentWidget()->objectName());
            // With fewer than two cards there would be no unselected tiles to compare with.
            QVERIFY(cards.size() >= 2);
            int seenChosen = 0;
            for (const QString &card : cards) {
                QVERIFY(tap(rig, qPrintable(card)));
                // Taken after the tap has settled, so one picture serves for all the tiles checked
                // in this round.
                const QImage picture = rig.app.window.grab().toImage();
                int selected = 0;
                for (PlantillaSiglas *tiles : rig.app.overlay->findChildren<PlantillaSiglas *>()) {
                    const bool chosen = tiles->parentWidget()->objectName() == card;
                    // The selection flag is checked on every card, also on those that the contrast
                    // check below skips.
                    QCOMPARE(tiles->isSelected(), chosen);
                    selected += chosen ? 1 : 0;
                    // Cards scrolled under the footer are not looked at.
                    if (!tiles->isVisible() || tiles->visibleRegion() != QRegion(tiles->rect()))
                        continue;
                    // Counts the rounds in which the chosen card's tiles were in full view. The
                    // check after the loop wants at least two, otherwise the skip above could
                    // leave the strict contrast limit untested.
                    seenChosen += chosen ? 1 : 0;
                    const double contrast = testing_support::tilesContrast(picture, &rig.app.window, tiles);
                    // The chosen card's tiles must stand out strongly, at 3.0 or more; on the
                    // others a faint 1.15 is enough to tell a tile from its card. A failure prints
                    // the card, its letters and the measured contrast.
                    QVERIFY2(contrast >= (chosen ? 3.0 : 1.15),
                             qPrintable(QStringLiteral("%1 %2: %3").arg(tiles->parentWidget()->objectName(),
                                                                         tiles->paintedText()).arg(contrast)));
                }
                QCOMPARE(selected, 1);
            }
            QVERIFY(seenChosen >= 2);
            testing_support::saveScreen(&rig.app.window, QStringLiteral("note-style-picker-desktop-selected-tiles-%1")
                                                             .arg(dark ? "dark" : "light"));
            // Ends the pending picker before the rig it lives in is destroyed.
            QVERIFY(tap(rig, "note-style-cancelar"));
            QVERIFY(spinUntil([&] { return result->done; }));
        }
    }

    // The framework picker numbers its rows differently from the chips of the note picker. Row 0
    // is the profile and row 1 the own framework, so standard code n sits on row n + 2: Sistémico,
    // 4 + 2 = 6. Among the chips the own framework comes last, at index 6.
    void frameworkPickerMarksAndAnswers()
    {
        for (const bool dark : {false, true}) {
            testing_support::ScreenTheme theme(dark);
            TemplatesRig rig;
            testing_support::showScreen(&rig.app.window, QSize(420, 860));
            models::MarcoTerapeuticoPickerRequest r;
            r.marcos = runSync(core::locator().get<MarcosTerapeuticosApiService>().list());
            r.enfoqueActual = 4;
            auto result = testing_support::start(showMarcoTerapeuticoPicker(r));
            QVERIFY(spinUntil([&] { return find(rig, "marco-picker") != nullptr; }));
            TemplatesRig::settle();
            // Profile, the own framework, then the six standards: Sistémico (4) is row 6.
            QVERIFY(find<TapSurface>(rig, "marco-picker-opcion-6")->accessibleChecked().value_or(false));
            // The button names the framework preselected by the request, before any tap.
            QCOMPARE(find<AppButton>(rig, "marco-picker-usar")->params().label, QStringLiteral("Usar Sistémico"));
            QVERIFY_GEOMETRY(&rig.app.window);
            testing_support::saveScreen(&rig.app.window,
                                        QStringLiteral("marco-picker-compact-%1").arg(dark ? "dark" : "light"));
            // Row 1 is the own framework, so the answer carries its id and no standard code, as in
            // the note picker.
            QVERIFY(tap(rig, "marco-picker-opcion-1"));
            QVERIFY(tap(rig, "marco-picker-usar"));
            QVERIFY(spinUntil([&] { return result->done; }));
            QCOMPARE((*result->value)->marcoTerapeuticoId, QStringLiteral("mc-tcc-ansiedad"));
            QCOMPARE((*result->value)->enfoqueTerapeutico, std::nullopt);
        }
    }
};

// Creates the application object that widgets need and then runs the slots. The moc include below
// is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestTemplatePickers)
#include "test_template_pickers.moc"
