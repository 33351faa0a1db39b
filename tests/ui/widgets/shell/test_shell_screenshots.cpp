/*
 * Renders the application shell, a popup over it, a desktop page frame and a pair of dialog
 * surfaces to image files, and spot-checks sizes and a few pixel colours instead of comparing
 * against stored pictures. Free functions build the widget trees with fixed sample texts, and the
 * test methods show them, let the layout settle and hand them to save(). Each rendering test
 * installs its theme before it builds widgets, because code such as surfaces() reads the current
 * palette while building. The data functions cross light and dark with the widths at which the
 * layout is to be seen.
 */
#include "fakes/fake_system_theme.h"
#include "support/run_sync.h"
#include "support/screenshots.h"
#include "support/shell_window.h"
#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/lucide_icons.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/shell/app_bottom_nav.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_switch.h"
#include "ui/widgets/common/desktop_ai_hint.h"
#include "ui/widgets/common/desktop_back_button.h"
#include "ui/widgets/common/desktop_collapsible_card.h"
#include "ui/widgets/common/desktop_columns.h"
#include "ui/widgets/common/desktop_danger_button.h"
#include "ui/widgets/common/desktop_dialog_frame.h"
#include "ui/widgets/common/desktop_drag_handle.h"
#include "ui/widgets/common/desktop_editor_card.h"
#include "ui/widgets/common/desktop_editor_header.h"
#include "ui/widgets/common/desktop_editor_message.h"
#include "ui/widgets/common/desktop_field.h"
#include "ui/widgets/common/desktop_field_grid.h"
#include "ui/widgets/common/desktop_grid.h"
#include "ui/widgets/common/desktop_icon_button.h"
#include "ui/widgets/common/desktop_list_add_button.h"
#include "ui/widgets/common/desktop_list_badges.h"
#include "ui/widgets/common/desktop_list_card.h"
#include "ui/widgets/common/desktop_list_detail.h"
#include "ui/widgets/common/desktop_list_icon.h"
#include "ui/widgets/common/desktop_list_label.h"
#include "ui/widgets/common/desktop_list_note.h"
#include "ui/widgets/common/desktop_list_tile.h"
#include "ui/widgets/common/desktop_page.h"
#include "ui/widgets/common/desktop_page_header.h"
#include "ui/widgets/common/desktop_reorderable_list.h"
#include "ui/widgets/common/desktop_section_title.h"
#include "ui/widgets/common/desktop_setting_row.h"
#include "ui/widgets/common/desktop_side_panel.h"
#include "ui/widgets/common/desktop_surface_footer.h"
#include "ui/widgets/common/desktop_tag.h"
#include "ui/widgets/common/desktop_text_field.h"
#include "ui/widgets/common/text_line.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QTest>
#include <QVBoxLayout>

using testing_support::ShellWindow;

namespace {

// Fills the callback slots the widgets ask for. No test here clicks anything, so it only has to be
// callable.
void noop() {}

// The button comes back without a parent, so the caller has to put it into a container that takes
// it over.
AppButton *button(const QString &label, AppButtonVariant variant, AppIcon icon = {})
{
    AppButton::Params params;
    params.label = label;
    params.onPressed = noop;
    params.icon = icon;
    params.variant = variant;
    params.size = AppButtonSize::medium;
    return new AppButton(params);
}

// A card of the day, as the dashboard would show it.
QWidget *dayCard(const QString &time, const QString &patient, const QString &detail)
{
    // From top to bottom: the time in the primary colour, the patient as a heading in the line's
    // default colour, and the detail in the muted one.
    auto *card = new DesktopEditorCard({new TextLine(time, AppDesktopText::metaStrong(), PaletteRole::primary),
                                        new TextLine(patient, AppDesktopText::heading()),
                                        new TextLine(detail, AppDesktopText::body(), PaletteRole::textMuted)});
    return card;
}

// A therapist's page: header with the date, actions and the day's cards, and
// the bottom navigation of the compact view.
QWidget *todayPage(ShellServices *services)
{
    // The services pointer is needed only by the bottom navigation further down. The header and
    // the cards use fixed texts, so the page looks the same whatever state the services hold.
    DesktopPageHeader::Params header;
    header.title = QStringLiteral("Buen día, María José");
    header.eyebrow = QStringLiteral("Jueves 12 de marzo");
    header.subtitle = QStringLiteral("Tenés 4 sesiones hoy y 2 solicitudes nuevas.");
    header.actions = {button(QStringLiteral("Agendar"), AppButtonVariant::secondary, LucideIcons::calendarPlus),
                      button(QStringLiteral("Iniciar sesión"), AppButtonVariant::primary, AppIcon(char16_t(0xE118)))};
    auto *grid = new DesktopGrid({{dayCard("09:00", "Ana Pérez", "Presencial · 50 min"),
                                   dayCard("10:30", "Lucía Gómez", "En línea · 50 min"),
                                   dayCard("14:00", "Pedro Ruiz", "Presencial · 45 min"),
                                   dayCard("16:00", "Sofía Díaz", "En línea · 50 min")},
                                  260, 3, 12});
    auto *page = new DesktopPage({new DesktopPageHeader(header), {grid}, 24, std::nullopt, true});
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    // Without margins or spacing the page reaches the edges of its area and sits directly on the
    // navigation bar.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The stretch of 1 gives the page all the height the bar below does not need, so the bar stays
    // at the bottom.
    layout->addWidget(page, 1);
    layout->addWidget(new AppBottomNav({AppTab::today, {}}, services));
    return column;
}

DesktopListTile *tile(const QString &title, const QString &subtitle, bool selected, QList<QWidget *> trailing = {})
{
    // The same flag goes to the tile and to its icon, so the two cannot disagree about which row
    // is selected.
    return new DesktopListTile({title, selected, DesktopListDetail::now(noop),
                                new DesktopListIcon({AppIcon(char16_t(0xE0CC)), selected}), trailing, subtitle});
}

QWidget *editorSide()
{
    // Builds the detail half of the list-detail view: one card with the template's own fields, and
    // below it one with its sections.
    auto *header = new DesktopEditorHeader(QStringLiteral("Plantilla propia"), QStringLiteral("Nota de seguimiento"),
                                           {new DesktopIconButton({LucideIcons::copy, QStringLiteral("Duplicar"), noop}),
                                            button(QStringLiteral("Guardar"), AppButtonVariant::primary)});
    auto *nameField = new DesktopField(QStringLiteral("Nombre"),
                                       new DesktopTextField({QStringLiteral("Nota de seguimiento"), {}, {}, 1, 1}));
    auto *styleField = new DesktopField(QStringLiteral("Estilo"),
                                        new DesktopTextField({QStringLiteral("Narrativo"), {}, {}, 1, 1, true}));
    auto *grid = new DesktopFieldGrid({{nameField, styleField}, 2, 14, 12, 440, {2, 1}});
    // Unlike the two fields above, this one also gets a muted line of explanation as its third
    // argument.
    auto *description = new DesktopField(
        QStringLiteral("Descripción"),
        new DesktopTextField({QStringLiteral("Para sesiones de seguimiento semanales."), {}, {}, 2, 4}),
        new TextLine(QStringLiteral("Visible solo para vos."), AppDesktopText::meta(), PaletteRole::textMuted));
    auto *first = new DesktopEditorCard(
        {header, new DesktopEditorMessage(QStringLiteral("La sección 2 no tiene explicación.")), grid, description,
         new DesktopSettingRow(QStringLiteral("Usar por defecto"), QStringLiteral("Se elige sola en las sesiones nuevas"),
                               new AppSwitch({true, [](bool) {}, QStringLiteral("Usar por defecto")}))},
        noop);

    // Both lambdas below copy this list, because the reorderable list keeps them for use after
    // this function has returned. Capturing it by reference would leave them with a dead local.
    QStringList sections{"Motivo de consulta", "Evolución", "Plan"};
    // The 3 has to equal the number of entries in sections, since the lambdas index the list
    // without a range check. The title of the section card further down repeats the same number as
    // text.
    auto *list = new DesktopReorderableList(
        {3, [sections](int i) { return sections[i]; },
         [sections](int index, QWidget *existing) -> QWidget * {
             // An existing row is handed back untouched, so its number and title stay as first
             // built. That holds here because the move callback is empty and the order never
             // changes.
             if (existing)
                 return existing;
             // Only index 1 gets a body. Traced through: index 0 becomes card 1 with a hint and no
             // body, index 1 becomes card 2 with an empty hint and a text field, index 2 becomes
             // card 3 with neither. Card 2 is the one the message in the first card speaks of.
             QWidget *body = nullptr;
             if (index == 1)
                 body = new DesktopTextField({QStringLiteral("Cómo evolucionó desde la última sesión."), {}, {}, 2, 4, false, true});
             return new DesktopCollapsibleCard({index + 1, sections[index], {},
                                                index == 0 ? QStringLiteral("Qué trae a la persona a consulta") : QString(),
                                                index == 1, noop, body, new DesktopDragHandle(index)});
         },
         [](int, int) {}, 12});
    auto *second = new DesktopEditorCard(
        {new DesktopSectionTitle(QStringLiteral("Secciones"), QStringLiteral("3")),
         new DesktopAiHint(QStringLiteral("Halvora lee el nombre y la explicación de cada sección para decidir qué "
                                          "escribir en ella. Cuanto más concreta la explicación, mejor la nota.")),
         list, new DesktopDangerButton({QStringLiteral("Eliminar plantilla"), noop})});
    // The layout makes this widget the parent of both cards, so deleting the column deletes them
    // too.
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(20);
    layout->addWidget(first);
    layout->addWidget(second);
    return column;
}

// Every element of the desktop page frame and the list-detail kit on one page.
QWidget *framePage()
{
    // Header, two columns and the list with its editor are stacked in one page so that a single
    // picture shows how they line up.
    DesktopPageHeader::Params header;
    header.title = QStringLiteral("Plantillas de nota");
    header.eyebrow = QStringLiteral("Ajustes");
    header.subtitle = QStringLiteral("Cómo se escriben las notas de tus sesiones.");
    // The last crumb stands for the page being shown, so it has an empty callback where the others
    // have one.
    header.breadcrumbs = {{QStringLiteral("Ajustes"), noop}, {QStringLiteral("Notas"), noop}, {QStringLiteral("Plantillas"), {}}};
    header.leading = new DesktopBackButton(noop);
    header.actions = {button(QStringLiteral("Importar"), AppButtonVariant::secondary),
                      button(QStringLiteral("Nueva plantilla"), AppButtonVariant::primary, LucideIcons::plus)};
    // The selected tile carries the same title as the template open in editorSide(). Change both
    // together, or the picture shows a list and an editor that do not match.
    auto *listCard = new DesktopListCard(
        {new DesktopListLabel(QStringLiteral("Estilos estándar")),
         tile(QStringLiteral("SOAP"), QStringLiteral("Subjetivo, objetivo, evaluación y plan"), false,
              {new DesktopTag({QStringLiteral("Estándar")})}),
         tile(QStringLiteral("Nota de seguimiento"), QStringLiteral("Para sesiones semanales"), true,
              {new DesktopListBadges({{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}})}),
         new DesktopListLabel(QStringLiteral("Propias")), new DesktopListNote(QStringLiteral("Todavía no creaste plantillas.")),
         new DesktopListAddButton(QStringLiteral("Nueva plantilla"), DesktopListDetail::now(noop))});
    auto *listDetail = new DesktopListDetail({listCard, editorSide()});
    // The weights 3 and 2 share the width as 3/5 and 2/5, which is what the texts on the two cards
    // say. Other weights need other texts.
    auto *columns = new DesktopColumns({dayCard("Columna", "Primera", "Tres quintos del ancho"),
                                        dayCard("Columna", "Segunda", "Dos quintos"), 3, 2, 460, 320, 24});
    return new DesktopPage({new DesktopPageHeader(header), {columns, listDetail}, 24, std::nullopt, true});
}

QWidget *surfaces()
{
    // Puts the dialog frame and the side panel next to each other on a plain widget, so both can
    // be drawn without a shell or a navigation stack.
    auto *holder = new QWidget;
    holder->setAutoFillBackground(true);
    QPalette palette = holder->palette();
    // The colour is read once, at this moment. The theme therefore has to be installed before the
    // call, and a later change of theme would not reach this widget.
    palette.setColor(QPalette::Window, AppPalette::current().background);
    holder->setPalette(palette);
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(24, 24, 24, 24);
    row->setSpacing(24);
    auto *dialog = new DesktopDialogFrame(
        {QStringLiteral("Cancelar turno"), QStringLiteral("Jueves 12 de marzo, 09:00"), QStringLiteral("Agenda"),
         new TextLine(QStringLiteral("La persona recibe un aviso por correo."), AppDesktopText::body()),
         {button(QStringLiteral("Volver"), AppButtonVariant::secondary), button(QStringLiteral("Cancelar turno"), AppButtonVariant::primary)},
         DesktopSurfaceFooter::footnoteText(QStringLiteral("No se cobra la seña.")), 520, noop});
    // The height is what the content needs at 520, the same width that was passed to the frame
    // above, so the numbers have to change together. The frame must support height for width, as
    // QWidget otherwise answers -1.
    dialog->setFixedSize(520, dialog->heightForWidth(520));
    auto *panel = new DesktopSidePanel({QStringLiteral("Turno"), QStringLiteral("Ana Pérez"), QStringLiteral("Detalle"),
                                        new TextLine(QStringLiteral("Presencial · 50 min"), AppDesktopText::body()),
                                        {button(QStringLiteral("Guardar"), AppButtonVariant::primary)}, nullptr, noop});
    panel->setFixedSize(440, 420);
    // With both sizes fixed the holder's size hint is settled as well: 24 + 520 + 24 + 440 + 24
    // makes 1032 across. Aligning to the top keeps the shorter surface level with the taller one.
    row->addWidget(dialog, 0, Qt::AlignTop);
    row->addWidget(panel, 0, Qt::AlignTop);
    return holder;
}

// The result is part of both the data row names and the file names, so other words here would
// rename the images.
QString themeName(bool dark)
{
    return dark ? QStringLiteral("dark") : QStringLiteral("light");
}

// Writes the PNG and checks it came out whole.
void save(QWidget *widget, const QString &name)
{
    // An empty path is the sign that nothing was written. The check macros below leave only this
    // function when they fail: the test is marked as failed, but its method goes on after the
    // call.
    const QString path = testing_support::saveScreenshot(widget, name);
    QVERIFY2(!path.isEmpty(), qPrintable(name + QStringLiteral(" could not be rendered")));
    // Reads the picture back from disk, so a missing or damaged file is noticed and not just a
    // failed call.
    const QImage written(path);
    QVERIFY(!written.isNull());
    // The image is measured in device pixels and the widget in logical ones. A 1200 by 800 window
    // at a ratio of 2 has to give 2400 by 1600.
    QCOMPARE(written.size(), widget->size() * widget->devicePixelRatio());
}

} // namespace

class TestShellScreenshots : public QObject
{
    Q_OBJECT

private slots:
    // Anything in the returned list fails the start, and Qt Test then skips the test methods, so
    // no pictures are taken with the wrong fonts.
    void initTestCase() { QCOMPARE(AppFonts::loadAll(), QStringList()); }

    void shell_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("width");
        // Two themes and three widths make six rows, from "light-839" to "dark-1200". 839 and 840
        // lie on either side of the width at which the sidebar appears.
        for (const bool dark : {false, true})
            for (const int width : {839, 840, 1200})
                QTest::newRow(qPrintable(QStringLiteral("%1-%2").arg(themeName(dark)).arg(width))) << dark << width;
    }
    void shell()
    {
        QFETCH(bool, dark);
        QFETCH(int, width);
        // The controller keeps working with this object through a pointer, so it is declared first
        // and destroyed last. The shell window comes after both, so its widgets are built under
        // the chosen theme and are gone before the theme objects.
        FakeSystemTheme system(dark ? FakeSystemTheme::Scheme::dark : FakeSystemTheme::Scheme::light);
        ThemeController controller(&system);
        controller.install();

        ShellWindow ui(width, 800);
        // The counts are set before the window is shown, one with a single digit and one with
        // three, so the picture covers a short and a long number.
        ui.services.pending = 3;
        ui.services.unread = 150;
        // The factory ignores the route and builds the same page for any path. It holds a
        // reference to ui, whose own navigation calls it.
        ui.navigation.setPageFactory([&ui](const QString &, const QVariant &) { return todayPage(&ui.services); });
        ui.show(QStringLiteral("/today-view"));
        // The balance arrives some time after the window is shown. Without this wait the picture
        // could be taken before or after it, and differ from run to run.
        QVERIFY(testing_support::spinUntil([&] { return ui.shell->model()->creditBalance().has_value(); }));
        ShellWindow::settle();
        // At 839 the sidebar must be absent, at 840 and 1200 present.
        QCOMPARE(ui.shell->sidebarShown(), width >= 840);
        QVERIFY(QTest::qWaitForWindowExposed(ui.shell.get()));
        save(ui.shell.get(), QStringLiteral("shell-today-%1-%2").arg(width).arg(themeName(dark)));
        const QImage image = ui.shell->grab().toImage();
        // The point is in image pixels: 4 from the left edge and, at a ratio of 1, 10 above the
        // bottom of the 800 high window. Below 840 there is no sidebar to sample.
        if (width >= 840) {
            // The sidebar's surface beside the page's background.
            QCOMPARE(image.pixelColor(4, 790), AppPalette::current().surface);
        }
    }

    void shellWithAPopup()
    {
        FakeSystemTheme system(FakeSystemTheme::Scheme::light);
        ThemeController controller(&system);
        controller.install();
        ShellWindow ui(1200, 800);
        ui.navigation.setPageFactory([&ui](const QString &, const QVariant &) { return todayPage(&ui.services); });
        ui.show(QStringLiteral("/agenda-view"));
        // The dialog is started without waiting for its answer, which nobody gives before the
        // picture is taken. The handle is kept so the pending call lives until the end of the
        // test.
        auto dialog = testing_support::start(ui.dialogs.showDialog(
            {QStringLiteral("¿Cancelar el turno?"), QStringLiteral("La persona recibe un aviso."), QStringLiteral("Cancelar turno"),
             QStringLiteral("Volver"), {}, true, 0, {}}));
        ShellWindow::settle();
        QVERIFY(QTest::qWaitForWindowExposed(ui.shell.get()));
        save(ui.shell.get(), QStringLiteral("shell-popup-1200-light"));
        // Goes back while the window and the pending dialog still exist, before the locals are
        // destroyed.
        ui.navigation.back();
    }

    void pageFrame_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("width");
        for (const bool dark : {false, true})
            for (const int width : {780, 1160})
                QTest::newRow(qPrintable(QStringLiteral("%1-%2").arg(themeName(dark)).arg(width))) << dark << width;
    }
    void pageFrame()
    {
        QFETCH(bool, dark);
        QFETCH(int, width);
        FakeSystemTheme system(dark ? FakeSystemTheme::Scheme::dark : FakeSystemTheme::Scheme::light);
        ThemeController controller(&system);
        controller.install();
        // The page has no parent and is shown as its own window, so the test owns it. Being
        // declared after the controller, it is deleted before it.
        std::unique_ptr<QWidget> page(framePage());
        auto *content = page->findChild<QWidget *>(QStringLiteral("desktop-page-column"));
        // The first size only serves to lay the page out at the wanted width. The content's width
        // is not settled until then, and the height computed below depends on it.
        page->resize(width, 900);
        page->show();
        ShellWindow::settle();
        // Tall enough to show everything without scrolling.
        page->resize(width, content->heightForWidth(content->width()) + 28 + 48 + 4);
        // The new height needs a second layout pass before the picture is taken.
        ShellWindow::settle();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        save(page.get(), QStringLiteral("desktop-page-frame-%1-%2").arg(width).arg(themeName(dark)));
        const QImage image = page->grab().toImage();
        QCOMPARE(image.pixelColor(2, 2), AppPalette::current().background);

        // The surfaces do not depend on the page's width, so the file name carries only the theme,
        // and both widths of a theme write to the same name.
        std::unique_ptr<QWidget> overlays(surfaces());
        overlays->resize(overlays->sizeHint());
        overlays->show();
        ShellWindow::settle();
        save(overlays.get(), QStringLiteral("desktop-surfaces-%1").arg(themeName(dark)));
    }
};

QTEST_MAIN(TestShellScreenshots)
#include "test_shell_screenshots.moc"
