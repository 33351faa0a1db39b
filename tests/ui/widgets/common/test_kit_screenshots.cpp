#include "fakes/fake_system_theme.h"
#include "support/screenshots.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/common/app_avatar.h"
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
#include <QHBoxLayout>
#include <QImage>
#include <QTest>
#include <QVBoxLayout>

namespace {

void noop() {}

QWidget *row(QWidget *parent, const QList<QWidget *> &widgets)
{
    auto *box = new QWidget(parent);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    for (QWidget *w : widgets)
        layout->addWidget(w, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    return box;
}

TextLine *caption(const QString &text)
{
    auto *line = new TextLine(text.toUpper(), AppTextStyles::overline(), PaletteRole::textMuted);
    return line;
}

// Every shared control in its usual states.
QWidget *buildControls()
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(14);

    column->addWidget(caption(QStringLiteral("AppButton")));
    column->addWidget(row(page, {
        new AppButton({QStringLiteral("Guardar"), noop, LucideIcons::check}),
        new AppButton({QStringLiteral("Cancelar"), noop, {}, nullptr, AppButtonVariant::secondary}),
        new AppButton({QStringLiteral("Generar nota"), noop, LucideIcons::sparkles, nullptr, AppButtonVariant::ai}),
        new AppButton({QStringLiteral("Grabar"), noop, LucideIcons::mic, nullptr, AppButtonVariant::record}),
        new AppButton({QStringLiteral("Ver más"), noop, {}, nullptr, AppButtonVariant::text}),
    }));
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
    column->addWidget(full);

    column->addWidget(caption(QStringLiteral("CircleIconButton · AppSwitch")));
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
    column->addWidget(row(page, {
        new SelectChip({QStringLiteral("Presencial"), true, noop}),
        new SelectChip({QStringLiteral("Online"), false, noop}),
        new SelectChip({QStringLiteral("Con ícono"), false, noop, new IconGlyph(LucideIcons::video)}),
        new SourceChip({QStringLiteral("Sesión del 3 de mayo"), noop}),
    }));
    column->addWidget(row(page, {
        new StatusChip({QStringLiteral("Neutral"), {}, StatusChipTone::neutral}),
        new StatusChip({QStringLiteral("Confirmado"), LucideIcons::check, StatusChipTone::primary}),
        new StatusChip({QStringLiteral("IA"), LucideIcons::sparkles, StatusChipTone::ai}),
        new StatusChip({QStringLiteral("Pendiente"), {}, StatusChipTone::warn}),
        new StatusChip({QStringLiteral("Borde"), {}, StatusChipTone::outline}),
        new StatusChip({QStringLiteral("Superficie"), {}, StatusChipTone::surface}),
    }));

    column->addWidget(caption(QStringLiteral("AppAvatar")));
    column->addWidget(row(page, {
        new AppAvatar({QStringLiteral("MG"), {}, 28, AppAvatarTone::primary}),
        new AppAvatar({QStringLiteral("MG"), {}, 44, AppAvatarTone::primary}),
        new AppAvatar({QStringLiteral("LR"), {}, 48, AppAvatarTone::neutral}),
        new AppAvatar({QStringLiteral("AP"), {}, 56, AppAvatarTone::surface}),
    }));

    column->addWidget(caption(QStringLiteral("AppTextArea")));
    column->addWidget(new AppTextArea({QStringLiteral("Motivo de consulta"), QStringLiteral("Lo verá solo tu terapeuta."),
                                       QStringLiteral("Contanos brevemente…"), QString(), nullptr, {}, {}, 3, 6}));
    column->addWidget(new AppTextArea({QString(), QString(), QStringLiteral("Teléfono"), QStringLiteral("+598 99 123 456"),
                                       nullptr, {}, {}, 1, 1}));

    column->addWidget(caption(QStringLiteral("SelectablePersonCard")));
    column->addWidget(new SelectablePersonCard({QStringLiteral("MG"), QStringLiteral("María González"),
                                                QStringLiteral("Última sesión: 12 de marzo"), true, noop,
                                                StatusChip::Params{QStringLiteral("Activa"), {}, StatusChipTone::primary}}));
    column->addWidget(new SelectablePersonCard({QStringLiteral("JP"), QStringLiteral("Juan Pérez"),
                                                QStringLiteral("Sin sesiones"), false, noop, std::nullopt}));
    column->addStretch(1);
    return page;
}

} // namespace

class TestKitScreenshots : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QCOMPARE(AppFonts::loadAll(), QStringList()); }

    void render_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void render()
    {
        QFETCH(bool, dark);
        FakeSystemTheme system(dark ? FakeSystemTheme::Scheme::dark : FakeSystemTheme::Scheme::light);
        ThemeController controller(&system);
        controller.install();

        std::unique_ptr<QWidget> controls(buildControls());
        controls->resize(820, controls->sizeHint().height());
        controls->show();
        QVERIFY(QTest::qWaitForWindowExposed(controls.get()));
        const QString path = testing_support::saveScreenshot(
            controls.get(), QStringLiteral("kit-controls-%1").arg(dark ? QStringLiteral("dark") : QStringLiteral("light")));
        QVERIFY2(!path.isEmpty(), "the controls could not be rendered");
        QVERIFY(QFileInfo(path).size() > 0);
        const QImage written(path);
        QVERIFY(!written.isNull());
        // The page background is the theme's.
        QCOMPARE(written.pixelColor(2, 2), AppPalette::current().background);
    }
};

QTEST_MAIN(TestKitScreenshots)
#include "test_kit_screenshots.moc"
