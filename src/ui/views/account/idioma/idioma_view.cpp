/*
 * Builds the language page in one of two forms, handing LayoutHost a factory for the compact
 * column and another for the desktop layout. Both factories work on the same view model, which the
 * view owns. The rows come from the fixed list in IdiomaViewModel::languages() and have no press
 * handler, so the back button is the only control in the compact form.
 */
#include "ui/views/account/idioma/idioma_view.h"

#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/account/idioma/idioma_desktop_layout.h"
#include "ui/views/account/idioma/idioma_view_model.h"
#include "ui/views/account/more/more_parts.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/app_screen.h"
#include "ui/widgets/common/app_top_bar.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/layout_host.h"
#include "ui/widgets/common/text_line.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

IdiomaView::IdiomaView(IdiomaViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _vm(viewModel ? viewModel : new IdiomaViewModel)
{
    setObjectName(QStringLiteral("idioma-view"));
    // Takes ownership even of a view model passed in by the caller, so one instance must not serve
    // two views. The factories below can then capture the plain pointer, as they are held by a
    // child of this same view.
    _vm->setParent(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    IdiomaViewModel *vm = _vm;
    layout->addWidget(new LayoutHost([vm] { return buildCompact(vm); }, [vm] { return new IdiomaDesktopLayout(vm); }));
}

QWidget *IdiomaView::buildCompact(IdiomaViewModel *vm)
{
    // The bar's callback runs long after this static method returns and may outlive the view
    // model, so it holds a QPointer that turns null.
    QPointer<IdiomaViewModel> guard(vm);
    AppTopBar::Params bar;
    bar.onLeading = [guard] {
        if (guard)
            guard->goBack();
    };
    bar.leadingIcon = LucideIcons::chevronLeft;
    bar.leadingLabel = QStringLiteral("Volver");
    auto *title = new TextLine(QStringLiteral("Idioma"), AppTextStyles::title(), PaletteRole::text);
    title->setHeading(true);
    bar.middle = title;
    auto *intro = new TextLine(QStringLiteral("La nota se escribe en español. Otros idiomas llegan más adelante."),
                               AppTextStyles::meta(), PaletteRole::textMuted);
    auto *rows = new QWidget;
    auto *column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const IdiomaViewModel::Language &language : IdiomaViewModel::languages()) {
        // Puts dividers between rows only: the count is 0 before the first language, so three
        // languages give three rows and two dividers.
        if (column->count() > 0)
            column->addWidget(new MoreDivider);
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("idioma-") + language.name);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(16, 14, 16, 14);
        line->addWidget(new TextLine(language.name, AppTextStyles::label(),
                                     language.selected ? PaletteRole::text : PaletteRole::textMuted),
                        1);
        if (language.selected)
            line->addWidget(new IconGlyph(LucideIcons::check, 18, PaletteRole::primary));
        else
            line->addWidget(new TextLine(QStringLiteral("Próximamente"), AppTextStyles::caption(), PaletteRole::textMuted));
        column->addWidget(row);
    }
    auto *card = new AppCard({.child = rows, .padding = QMargins(0, 4, 0, 4)});
    auto *screen = new AppScreen({.children = {new AppTopBar(bar), intro, card}, .topPadding = 12});
    screen->setObjectName(QStringLiteral("idioma-compact"));
    return screen;
}

#include "moc_idioma_view.cpp"
