/*
 * Renders the shared controls, page blocks and a whole compact screen into picture files in both
 * themes, and checks that each picture was written at the right size and on the theme's
 * background. Builder functions return widget trees without a parent, filled with fixed sample
 * texts. The test's list of shots pairs each builder with a name, a size and a scroll position,
 * and one loop builds, shows, sizes, scrolls and saves them in turn. Fonts are loaded once
 * beforehand, and the theme is installed before any builder runs, so the widgets are created under
 * the palette they are checked against.
 */
#include "fakes/fake_system_theme.h"
#include "support/screenshots.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/common/ai_block.h"
#include "ui/widgets/common/ai_label.h"
#include "ui/widgets/common/app_avatar.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/app_screen.h"
#include "ui/widgets/common/app_skeleton.h"
#include "ui/widgets/common/app_top_bar.h"
#include "ui/widgets/common/brand_mark.h"
#include "ui/widgets/common/collapsing_title_bar.h"
#include "ui/widgets/common/notice_banner.h"
#include "ui/widgets/common/numbered_step.h"
#include "ui/widgets/common/section_header.h"
#include "ui/widgets/common/step_progress.h"
#include "ui/widgets/common/sticky_bottom_bar.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_switch.h"
#include "ui/widgets/common/app_text_area.h"
#include "ui/widgets/common/circle_icon_button.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/segmented_tabs.h"
#include "ui/widgets/common/select_chip.h"
#include "ui/widgets/common/selectable_person_card.h"
#include "ui/widgets/common/source_chip.h"
#include "ui/widgets/common/status_chip.h"
#include "ui/widgets/common/text_line.h"

#include <QFileInfo>
#include <QScrollArea>
#include <QScrollBar>
#include <QHBoxLayout>
#include <QImage>
#include <QTest>
#include <QVBoxLayout>

namespace {

// An action that does nothing. Giving it to a control makes the control count as usable, while an
// empty {} in the same place leaves it without an action, as in the samples labelled Deshabilitado
// and Sin acción.
void noop() {}

// Lines up widgets from left to right in a box of their own. The widgets come without a parent and
// the layout hands them to the box, which then deletes them; a null parent is fine when the box
// itself is about to be placed in something else.
QWidget *row(QWidget *parent, const QList<QWidget *> &widgets)
{
    auto *box = new QWidget(parent);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    for (QWidget *w : widgets)
        layout->addWidget(w, 0, Qt::AlignVCenter);
    // The stretch takes the spare width, so the widgets stay together at the left instead of
    // spreading out.
    layout->addStretch(1);
    return box;
}

// Heading above a group of samples. The text itself is turned to capitals here, so callers can
// write a control's name as it is spelled in code. The column it is added to takes ownership.
TextLine *caption(const QString &text)
{
    auto *line = new TextLine(text.toUpper(), AppTextStyles::overline(), PaletteRole::textMuted);
    return line;
}

// Every shared control in its usual states.
QWidget *buildControls()
{
    // Created without a parent, so whoever calls the builder owns the page and everything in it.
    auto *page = new QWidget;
    // Fills the page with its palette's background. The 24 px margins keep the corner free of
    // content, and the test reads its background pixel there, at (2, 2).
    page->setAutoFillBackground(true);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(14);

    column->addWidget(caption(QStringLiteral("AppButton")));
    // The parameters are filled by position here and below, so a change in the order of a
    // control's fields has to be followed in these lists. This row shows the same button in its
    // different variants.
    column->addWidget(row(page, {
        new AppButton({QStringLiteral("Guardar"), noop, LucideIcons::check}),
        new AppButton({QStringLiteral("Cancelar"), noop, {}, nullptr, AppButtonVariant::secondary}),
        new AppButton({QStringLiteral("Generar nota"), noop, LucideIcons::sparkles, nullptr, AppButtonVariant::ai}),
        new AppButton({QStringLiteral("Grabar"), noop, LucideIcons::mic, nullptr, AppButtonVariant::record}),
        new AppButton({QStringLiteral("Ver más"), noop, {}, nullptr, AppButtonVariant::text}),
    }));
    // Shows the other sizes, and the disabled look in two variants: those two buttons get {} where
    // the others get noop.
    column->addWidget(row(page, {
        new AppButton({QStringLiteral("Mediano"), noop, LucideIcons::plus, nullptr, AppButtonVariant::primary,
                       AppButtonSize::medium}),
        new AppButton({QStringLiteral("Chico"), noop, {}, nullptr, AppButtonVariant::secondary, AppButtonSize::small}),
        new AppButton({QStringLiteral("Deshabilitado"), {}, {}, nullptr, AppButtonVariant::primary}),
        new AppButton({QStringLiteral("Deshabilitado"), {}, {}, nullptr, AppButtonVariant::secondary,
                       AppButtonSize::medium}),
    }));
    auto *full = new AppButton({QStringLiteral("Continuar"), noop, {}, nullptr, AppButtonVariant::primary,
                                AppButtonSize::regular, std::nullopt, true});
    // Added straight to the column and not through row(), whose closing stretch would take up the
    // width this button is meant to fill.
    column->addWidget(full);

    column->addWidget(caption(QStringLiteral("CircleIconButton · AppSwitch")));
    // The numbers 7 and 120 show the same button with a short and a long count. The last circle
    // button and the last switch have no action, for the look of a control that cannot be used.
    column->addWidget(row(page, {
        new CircleIconButton({LucideIcons::arrowLeft, QStringLiteral("Volver"), noop}),
        new CircleIconButton({LucideIcons::bell, QStringLiteral("Avisos"), noop, true}),
        new CircleIconButton({LucideIcons::messageCircle, QStringLiteral("Chat"), noop, false, 7}),
        new CircleIconButton({LucideIcons::messageCircle, QStringLiteral("Chat"), noop, true, 120}),
        new CircleIconButton({LucideIcons::settings, QStringLiteral("Ajustes"), {}}),
        new AppSwitch({true, [](bool) {}, QStringLiteral("Activo")}),
        new AppSwitch({false, [](bool) {}, QStringLiteral("Inactivo")}),
        new AppSwitch({true, {}, QStringLiteral("Sin acción")}),
    }));

    column->addWidget(caption(QStringLiteral("SegmentedTabs")));
    column->addWidget(new SegmentedTabs({{QStringLiteral("Día"), QStringLiteral("Semana"), QStringLiteral("Mes")},
                                         1,
                                         [](int) {},
                                         {}}));

    column->addWidget(caption(QStringLiteral("SelectChip · SourceChip · StatusChip")));
    // The first two chips show the chosen and the unchosen state side by side; the third adds an
    // icon in front of its label.
    column->addWidget(row(page, {
        new SelectChip({QStringLiteral("Presencial"), true, noop}),
        new SelectChip({QStringLiteral("Online"), false, noop}),
        new SelectChip({QStringLiteral("Con ícono"), false, noop, new IconGlyph(LucideIcons::video)}),
        new SourceChip({QStringLiteral("Sesión del 3 de mayo"), noop}),
    }));
    // One chip per tone, so a change in the palette can be compared across the whole row. Only two
    // carry an icon; the empty {} stands for none.
    column->addWidget(row(page, {
        new StatusChip({QStringLiteral("Neutral"), {}, StatusChipTone::neutral}),
        new StatusChip({QStringLiteral("Confirmado"), LucideIcons::check, StatusChipTone::primary}),
        new StatusChip({QStringLiteral("IA"), LucideIcons::sparkles, StatusChipTone::ai}),
        new StatusChip({QStringLiteral("Pendiente"), {}, StatusChipTone::warn}),
        new StatusChip({QStringLiteral("Borde"), {}, StatusChipTone::outline}),
        new StatusChip({QStringLiteral("Superficie"), {}, StatusChipTone::surface}),
    }));

    column->addWidget(caption(QStringLiteral("AppAvatar")));
    // The same initials appear at 28 and 44 px to show how the text follows the circle's size; the
    // larger two show other tones.
    column->addWidget(row(page, {
        new AppAvatar({QStringLiteral("MG"), {}, 28, AppAvatarTone::primary}),
        new AppAvatar({QStringLiteral("MG"), {}, 44, AppAvatarTone::primary}),
        new AppAvatar({QStringLiteral("LR"), {}, 48, AppAvatarTone::neutral}),
        new AppAvatar({QStringLiteral("AP"), {}, 56, AppAvatarTone::surface}),
    }));

    column->addWidget(caption(QStringLiteral("AppTextArea")));
    // Left empty so that its placeholder is what gets drawn. The area after it is the opposite
    // case: no label, and a text already filled in.
    column->addWidget(new AppTextArea({QStringLiteral("Motivo de consulta"), QStringLiteral("Lo verá solo tu terapeuta."),
                                       QStringLiteral("Contanos brevemente…"), QString(), nullptr, {}, {}, 3, 6}));
    column->addWidget(new AppTextArea({QString(), QString(), QStringLiteral("Teléfono"), QStringLiteral("+598 99 123 456"),
                                       nullptr, {}, {}, 1, 1}));

    column->addWidget(caption(QStringLiteral("SelectablePersonCard")));
    // The chosen card carries a status chip; the one after it is not chosen and passes
    // std::nullopt, which leaves the chip out.
    column->addWidget(new SelectablePersonCard({QStringLiteral("MG"), QStringLiteral("María González"),
                                                QStringLiteral("Última sesión: 12 de marzo"), true, noop,
                                                StatusChip::Params{QStringLiteral("Activa"), {}, StatusChipTone::primary}}));
    column->addWidget(new SelectablePersonCard({QStringLiteral("JP"), QStringLiteral("Juan Pérez"),
                                                QStringLiteral("Sin sesiones"), false, noop, std::nullopt}));
    // Takes the height left over when the page is taller than its content, so the samples keep
    // their natural height.
    column->addStretch(1);
    return page;
}

// Sample content for cards and skeletons: an avatar, two lines of text and a status chip. It is
// returned without a parent, and the card or skeleton it is given to places it.
QWidget *personRow(const QString &initials, const QString &name, const QString &detail)
{
    auto *box = new QWidget;
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(new AppAvatar({initials, {}, 44, AppAvatarTone::primary}));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new TextLine(name, AppTextStyles::titleSm()));
    texts->addWidget(new TextLine(detail, AppTextStyles::meta(), PaletteRole::textMuted));
    // The factor 1 gives the texts all the spare width, which pushes the status chip to the right
    // edge.
    layout->addLayout(texts, 1);
    layout->addWidget(new StatusChip({QStringLiteral("Confirmada"), {}, StatusChipTone::primary}));
    return box;
}

// The blocks pages are made of.
QWidget *buildPageBlocks()
{
    // Same frame as the controls page, with no parent and the same 24 px margins, so the corner
    // pixel the test reads stays free here too.
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);

    column->addWidget(row(page, {new BrandMark({28, false}), new BrandMark({32, false})}));
    column->addWidget(new SectionHeader({QStringLiteral("Próximas sesiones"), QStringLiteral("3 hoy")}));
    column->addWidget(new SectionHeader({QStringLiteral("Solicitudes"), QString(),
                                         StatusChip::Params{QStringLiteral("2 nuevas"), {}, StatusChipTone::warn}}));
    // The card takes an action as well as its content, which shows it in its tappable form. The
    // card inside the skeleton further down is given content only.
    column->addWidget(new AppCard({personRow(QStringLiteral("MG"), QStringLiteral("María González"),
                                             QStringLiteral("Hoy · 10:00 a 10:50")),
                                   noop}));
    column->addWidget(new AppCard({new TextLine(QStringLiteral("Agregar un horario"), AppTextStyles::label(),
                                                PaletteRole::textMuted),
                                   noop, {16, 16, 16, 16}, 16, std::nullopt, std::nullopt, 1, true}));
    // A skeleton is given real content to stand in for. It is shown twice, around a bare row here
    // and around a whole card next, because the two have different outlines to imitate.
    column->addWidget(new AppSkeleton({true, personRow(QStringLiteral("JP"), QStringLiteral("Juan Pérez"),
                                                       QStringLiteral("Mañana · 9:00 a 9:50"))}));
    column->addWidget(new AppSkeleton({true, new AppCard({personRow(QStringLiteral("AL"), QStringLiteral("Ana López"),
                                                                     QStringLiteral("Viernes · 18:00"))})}));
    column->addWidget(new NoticeBanner({QStringLiteral("Te quedan 3 créditos. Recargá para seguir generando notas."),
                                        LucideIcons::alertTriangle, NoticeBannerTone::warn}));
    column->addWidget(new NoticeBanner({QStringLiteral("Tenés 2 solicitudes de turno para revisar"), LucideIcons::bell,
                                        NoticeBannerTone::primary, noop}));
    // Built ahead of the block because it goes into the block's list of children, next to a row
    // holding the source chip.
    auto *answer = new TextLine(QStringLiteral("La paciente refiere mejoría en el sueño y menor ansiedad anticipatoria "
                                               "desde la última sesión."),
                                AppTextStyles::bodyMd());
    column->addWidget(new AiBlock({QStringLiteral("Resumen"), new TextLine(QStringLiteral("hace 2 min"),
                                                                           AppTextStyles::caption(), PaletteRole::ai),
                                   {answer, row(nullptr, {new SourceChip({QStringLiteral("Sesión del 3 de mayo"), noop})})}}));
    column->addWidget(new AiLabel({QStringLiteral("Nota generada"), QStringLiteral("versión 2")}));
    column->addWidget(new NumberedStep({1, QStringLiteral("Elegí un horario disponible")}));
    column->addWidget(new NumberedStep({2, QStringLiteral("Completá el formulario"),
                                        QStringLiteral("Te lleva unos cinco minutos")}));
    // Step 2 of 4 falls in the middle, so finished and remaining steps are both visible. The top
    // bar below uses the same numbers in its text.
    column->addWidget(new StepProgress({2, 4, true}));
    column->addWidget(new AppTopBar({noop, LucideIcons::arrowLeft, QStringLiteral("Volver"), QStringLiteral("Paso 2 de 4")}));
    column->addStretch(1);
    return page;
}

// A compact screen with a collapsing title, a bottom bar and a floating button.
QWidget *buildScreen(double scroll)
{
    // Cards are collected first and handed over together, since the screen takes its children as
    // one list in its parameters.
    QList<QWidget *> children;
    // The index starts at 0 while the texts start at 1, so the cards read Paciente 1 to Paciente
    // 6, with 2 to 7 days since the last session.
    for (int i = 0; i < 6; ++i)
        children << new AppCard({personRow(QStringLiteral("P%1").arg(i + 1), QStringLiteral("Paciente %1").arg(i + 1),
                                           QStringLiteral("Última sesión hace %1 días").arg(i + 2)),
                                 noop});
    // Filled by name, unlike the short parameter lists above, so fields not mentioned keep their
    // defaults.
    AppScreen::Params params;
    params.children = children;
    params.titleBar = new CollapsingTitleBar({QStringLiteral("Pacientes"), QStringLiteral("24 activos"),
                                              QStringLiteral("3 con solicitudes"), noop, QStringLiteral("Ordenar")});
    // The bar takes a list of widgets, hence the doubled braces: the inner pair is the list with
    // its single button, and 16 is a separate value after it.
    params.bottomBar = new StickyBottomBar({{new AppButton({QStringLiteral("Nuevo paciente"), noop, LucideIcons::plus,
                                                            nullptr, AppButtonVariant::primary, AppButtonSize::regular,
                                                            std::nullopt, true})},
                                            16});
    params.floatingButton = new CircleIconButton({LucideIcons::search, QStringLiteral("Buscar"), noop});
    auto *screen = new AppScreen(params);
    screen->setProperty("initialScroll", scroll);
    return screen;
}

} // namespace

// One data-driven test renders every shot, so adding a picture means adding a builder and a line
// to the list inside render(), not another slot.
class TestKitScreenshots : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the other slots. Text measures depend on the fonts, so they
    // have to be loaded before any widget is built; the check accepts only an empty list from
    // loadAll().
    void initTestCase() { QCOMPARE(AppFonts::loadAll(), QStringList()); }

    // The column has to be a bool called "dark", as render() fetches it under that name. With two
    // rows the whole list of shots is rendered twice.
    void render_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    // Takes each shot through the same steps: build, show, settle the size, scroll if asked, save,
    // then read the file back. A failed check leaves the function at once, so the shots after it
    // are not rendered in that theme.
    void render()
    {
        QFETCH(bool, dark);
        // Stands for the system's light or dark setting, so the result does not depend on the
        // machine. It is declared before the controller that holds its address, and is therefore
        // destroyed after it.
        FakeSystemTheme system(dark ? FakeSystemTheme::Scheme::dark : FakeSystemTheme::Scheme::light);
        ThemeController controller(&system);
        // Has to come before the shots are built, so that the widgets and AppPalette::current() in
        // the last check refer to the same theme.
        controller.install();
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");

        // One picture to take. It holds a builder rather than a finished widget, so each tree is
        // made only when its turn comes and no two exist at once.
        struct Shot {
            // Also the start of the file name, so it must be unique in the list or one picture
            // would replace another.
            QString name;
            std::function<QWidget *()> build;
            QSize size; // height 0: as high as the content asks
            // Pixels to move the page down before saving. It is applied only to an AppScreen and
            // only when above 0; other shots stay at the top.
            double scroll;
        };
        // Five shots in two themes make ten pictures. The two pages leave their height open with
        // 0, while the screens have a fixed one because their bars belong at its top and bottom.
        const QList<Shot> shots{
            {QStringLiteral("kit-controls"), buildControls, QSize(820, 0), 0},
            {QStringLiteral("kit-page-blocks"), buildPageBlocks, QSize(560, 0), 0},
            {QStringLiteral("kit-screen-expanded"), [] { return buildScreen(0); }, QSize(420, 760), 0},
            {QStringLiteral("kit-screen-collapsed"), [] { return buildScreen(200); }, QSize(420, 760), 200},
            {QStringLiteral("kit-screen-wide"), [] { return buildScreen(0); }, QSize(1200, 760), 0},
        };
        for (const Shot &shot : shots) {
            // Owns the tree for one round. It is destroyed at the end of the round, also when a
            // failed check returns early, and its children go with it.
            std::unique_ptr<QWidget> widget(shot.build());
            // A height of 0 means the right one is not known yet, so 100 px serves until the
            // layout can be asked after the widget is shown.
            widget->resize(shot.size.width(), shot.size.height() > 0 ? shot.size.height() : 100);
            widget->show();
            // Rendering before the window is exposed could catch it without its final layout, so
            // the test waits and fails if the window never appears.
            QVERIFY(QTest::qWaitForWindowExposed(widget.get()));
            // Wrapped text makes the height depend on the width, so the layout is asked for the
            // height at exactly this width, 820 px for the controls. It answers -1 when nothing in
            // it depends on width, and then the size hint is used. Shots with height 0 therefore
            // need a widget with a layout.
            if (shot.size.height() == 0)
                widget->resize(shot.size.width(), widget->layout()->heightForWidth(shot.size.width()) > 0
                                                      ? widget->layout()->heightForWidth(shot.size.width())
                                                      : widget->sizeHint().height());
            // The cast gives null for the plain pages, which skips the block for them even if a
            // scroll were set.
            if (auto *screen = qobject_cast<AppScreen *>(widget.get()); screen && shot.scroll > 0) {
                // The scroll bar learns its range only once the layout has run. Setting 200
                // earlier would be cut down to the old maximum, possibly 0, and the title would
                // not collapse.
                QCoreApplication::processEvents();
                screen->scrollArea()->verticalScrollBar()->setValue(int(shot.scroll));
            }
            // Lets the new size and scroll position take effect before the picture is taken.
            QCoreApplication::processEvents();
            // The theme is added to the name, giving for example kit-screen-wide-dark. An empty
            // path means that nothing was saved.
            const QString path = testing_support::saveScreenshot(widget.get(), shot.name + QLatin1Char('-') + theme);
            QVERIFY2(!path.isEmpty(), qPrintable(shot.name + QStringLiteral(" could not be rendered")));
            // The checks below read the file from disk and not the widget, so they also cover the
            // writing itself.
            const QImage written(path);
            QVERIFY(!written.isNull());
            // The widget's size is in logical pixels and the picture's in real ones, so this holds
            // only when the picture is saved at a scale of 1.
            QCOMPARE(written.size(), widget->size());
            // The page background is the theme's.
            QCOMPARE(written.pixelColor(2, 2), AppPalette::current().background);
        }
    }
};

// Supplies main() and the application object. The generated moc code is included after it because
// the Q_OBJECT class lives in this .cpp file.
QTEST_MAIN(TestKitScreenshots)
#include "test_kit_screenshots.moc"
