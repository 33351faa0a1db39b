/*
 * Hosts the general settings page and owns its view-model. The constructor gives LayoutHost one
 * builder for the compact page and one for the desktop page, both on the same view-model, and then
 * starts the load. The compact page is built here from tappable rows, whose actions call the
 * view-model through a guarded pointer. The destructor disposes of the view-model before Qt
 * deletes it as a child.
 */
#include "ui/views/account/general_settings/general_settings_view.h"

#include "core/async.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/account/general_settings/general_settings_desktop_layout.h"
#include "ui/views/account/general_settings/general_settings_view_model.h"
#include "ui/views/account/more/more_parts.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/app_screen.h"
#include "ui/widgets/common/app_top_bar.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/layout_host.h"
#include "ui/widgets/common/load_failed_notice.h"
#include "ui/widgets/common/reload_key.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// One compact entry: icon, title over subtitle, and a chevron, with the whole area acting as a
// single button.
class Row : public TapSurface
{
public:
    Row(AppIcon icon, const QString &title, const QString &subtitle, std::function<void()> onTap)
        : TapSurface(WithoutAction::inert)
    {
        // The title is drawn by a child widget, so the row needs a name of its own for screen
        // readers.
        setAccessibleName(title);
        setAction(std::move(onTap));
        setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(14, 12, 12, 12);
        row->setSpacing(12);
        row->addWidget(new IconGlyph(icon, 20, PaletteRole::primary), 0, Qt::AlignVCenter);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(new TextLine(title, AppTextStyles::label(), PaletteRole::text));
        texts->addWidget(new TextLine(subtitle, AppTextStyles::meta(), PaletteRole::textMuted));
        row->addLayout(texts, 1);
        row->addWidget(new IconGlyph(LucideIcons::chevronRight, 18, PaletteRole::textMuted), 0, Qt::AlignVCenter);
        // Lets clicks on the icons and texts fall through to the row. It has to come last: the two
        // text lines become descendants of the row only once their layout has been added.
        for (QWidget *child : findChildren<QWidget *>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
};

} // namespace

// Passing null is allowed and creates a view-model. A given one is taken over as well, so the
// caller must not delete it.
GeneralSettingsView::GeneralSettingsView(GeneralSettingsViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _vm(viewModel ? viewModel : new GeneralSettingsViewModel)
{
    setObjectName(QStringLiteral("general-settings-view"));
    _vm->setParent(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The builders capture this local pointer rather than the view, since they need nothing else
    // from it.
    GeneralSettingsViewModel *vm = _vm;
    layout->addWidget(new LayoutHost([vm] { return buildCompact(vm); },
                                     [vm] { return new GeneralSettingsDesktopLayout(vm); }));
    bindReloadKey(this, _vm);
    // A constructor cannot await, so the load runs as a spawned task and the page stands before
    // any reply arrives.
    core::spawn(_vm->load(), "GeneralSettingsView.load");
}

GeneralSettingsView::~GeneralSettingsView()
{
    // Runs while the view-model is still whole; as a child of this widget it is deleted only
    // later, in the base destructor.
    _vm->dispose();
}

QWidget *GeneralSettingsView::buildCompact(GeneralSettingsViewModel *vm)
{
    // The row and back button callbacks check this guard, so they do nothing once the view-model
    // is gone.
    QPointer<GeneralSettingsViewModel> guard(vm);
    AppTopBar::Params bar;
    bar.onLeading = [guard] {
        if (guard)
            guard->goBack();
    };
    bar.leadingIcon = LucideIcons::chevronLeft;
    bar.leadingLabel = QStringLiteral("Volver");
    auto *title = new TextLine(QStringLiteral("General"), AppTextStyles::title(), PaletteRole::text);
    title->setHeading(true);
    bar.middle = title;
    auto *intro = new TextLine(QStringLiteral("Ajustes de la cuenta que no cambian de paciente."), AppTextStyles::meta(),
                               PaletteRole::textMuted);
    auto *rows = new QWidget;
    auto *column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Adds a row, preceded by a divider unless it is the first: three rows get two dividers, with
    // none at the top or bottom. It captures locals by reference, so it must not outlive this
    // function.
    auto add = [&](AppIcon icon, const QString &t, const QString &s, void (GeneralSettingsViewModel::*action)(),
                   const QString &key) {
        if (column->count() > 0)
            column->addWidget(new MoreDivider);
        auto *row = new Row(icon, t, s, [guard, action] {
            if (guard)
                (guard.data()->*action)();
        });
        if (!key.isEmpty())
            row->setObjectName(key);
        column->addWidget(row);
    };
    add(LucideIcons::fileText, QStringLiteral("Plantillas de nota"), QStringLiteral("Cómo se organiza cada nota"),
        &GeneralSettingsViewModel::openPlantillas, QStringLiteral("general-plantillas"));
    add(LucideIcons::bookOpen, QStringLiteral("Marcos terapéuticos"),
        QStringLiteral("El vocabulario con el que se escribe la nota"), &GeneralSettingsViewModel::openMarcos,
        QStringLiteral("general-marcos"));
    add(LucideIcons::languages, QStringLiteral("Idioma"), QStringLiteral("El idioma en el que se escribe la nota"),
        &GeneralSettingsViewModel::openIdioma, QStringLiteral("general-idioma"));
    auto *card = new AppCard({.child = rows, .padding = QMargins(0, 4, 0, 4)});
    auto *failed = new LoadFailedNotice(vm, {.name = QStringLiteral("general-settings-load-error"),
                                             .message = GeneralSettingsView::failureMessage()});
    // The notice sits between the intro and the card, so a failed load is told above the entries
    // without replacing them.
    auto *screen = new AppScreen({.children = {new AppTopBar(bar), intro, failed, card}, .topPadding = 12});
    screen->setObjectName(QStringLiteral("general-settings-compact"));
    return screen;
}

#include "moc_general_settings_view.cpp"
