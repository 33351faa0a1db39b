/*
 * Shows the coming blocks in a compact or a desktop page and starts loading them the first time
 * the view is shown. LayoutHost gets a factory for each page, and both pages work on the one view
 * model that DiasLibresView holds. On each changed signal the page asks buildBlockList for a new
 * widget tree made from the view model's current state, so rows are never updated in place.
 * Presses go back to the view model as spawned tasks.
 */
#include "ui/views/availability/dias_libres/dias_libres_view.h"

#include "core/async.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/availability/dias_libres/dias_libres_desktop.h"
#include "ui/views/availability/dias_libres/dias_libres_view_model.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/app_screen.h"
#include "ui/widgets/common/app_top_bar.h"
#include "ui/widgets/common/desktop_icon_button.h"
#include "ui/widgets/common/layout_host.h"
#include "ui/widgets/common/load_failed_notice.h"
#include "ui/widgets/common/reload_key.h"
#include "ui/widgets/common/text_line.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// The compact page: top bar, "Nuevo bloqueo" and the list.
class DiasLibresCompact : public QWidget
{
public:
    explicit DiasLibresCompact(DiasLibresViewModel *vm) : _vm(vm)
    {
        setObjectName(QStringLiteral("dias-libres-compact"));
        auto *topBar = new AppTopBar(AppTopBar::Params{.onLeading = [vm] { vm->goBack(); },
                                                       .leadingIcon = AppIcon(LucideIcons::chevronLeft),
                                                       .leadingLabel = QStringLiteral("Volver"),
                                                       .showLeadingLabel = true});
        auto *title = new TextLine(QStringLiteral("Días libres"), AppTextStyles::displayMd());
        title->setHeading(true);
        _header = new QWidget;
        auto *headerLayout = new QVBoxLayout(_header);
        headerLayout->setContentsMargins(0, 0, 0, 0);
        headerLayout->setSpacing(8);
        headerLayout->addWidget(topBar);
        headerLayout->addWidget(title);
        _add = new AppButton(AppButton::Params{
            .label = QStringLiteral("Nuevo bloqueo"),
            .onPressed = [vm] { core::spawn(vm->addBlock(), "DiasLibresViewModel.addBlock"); },
            .icon = AppIcon(LucideIcons::plus),
            .fullWidth = true});
        _add->setObjectName(QStringLiteral("dias-libres-add"));
        // Starts without a list; the refresh at the end of the constructor adds the first one.
        _screen = new AppScreen(AppScreen::Params{.children = {_header, _add}});
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(_screen);
        connect(vm, &DiasLibresViewModel::changed, this, [this] { refresh(); });
        refresh();
    }

private:
    void refresh()
    {
        // Works on a copy of the screen's current parameters and changes only the children, so the
        // other settings carry over. The header and the add button are the same widgets each time;
        // only the list is new.
        AppScreen::Params params = _screen->params();
        params.children = {_header, _add, DiasLibresView::buildBlockList(_vm)};
        _screen->setParams(std::move(params));
    }

    DiasLibresViewModel *_vm;
    AppScreen *_screen;
    QWidget *_header;
    AppButton *_add;
};

} // namespace

DiasLibresView::DiasLibresView(DiasLibresViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _viewModel(viewModel ? viewModel : new DiasLibresViewModel)
{
    setObjectName(QStringLiteral("dias-libres-view"));
    // The view becomes the parent of a view model passed in as well as of one it made itself, so
    // either is deleted with the view and the caller must not delete it again.
    _viewModel->setParent(this);
    bindReloadKey(this, _viewModel);
    DiasLibresViewModel *vm = _viewModel;
    // The factories capture the view model and not the view, so whichever page is built shows the
    // same blocks and the same load state.
    _host = new LayoutHost([vm] { return new DiasLibresCompact(vm); }, [vm] { return new DiasLibresDesktop(vm); },
                           LayoutHost::Rule::shellSidebar, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_host);
}

DiasLibresView::~DiasLibresView()
{
    // Runs while the view model still exists: as a child object it is deleted only after this
    // body, in the base class destructor.
    _viewModel->dispose();
}

void DiasLibresView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_loaded)
        return;
    // Set before the load is spawned, so hiding and showing the view again doesn't start a second
    // load, even while the first is still running or after it failed.
    _loaded = true;
    core::spawn(_viewModel->load(), "DiasLibresViewModel.load");
}

// Picks one of three results: the failure notice alone, the blocks alone, or the notice above the
// blocks. The caller gets a new widget without a parent and has to place it in a layout or delete
// it.
QWidget *DiasLibresView::buildBlockList(DiasLibresViewModel *vm, bool desktop)
{
    LoadFailedNotice *failure = nullptr;
    if (vm->pageLoadFailed())
        failure = new LoadFailedNotice(vm, {.name = QStringLiteral("dias-libres-load-error"),
                                            .message = QStringLiteral("No se pudieron cargar tus bloqueos."),
                                            .desktop = desktop});
    // Counts on pageLoadFailed being true whenever failureStandsAlone is, because the notice
    // exists only in that case. Returning here also avoids building a list that nobody would own.
    if (vm->failureStandsAlone())
        return failure;
    QWidget *shown = blockList(vm);
    if (!failure)
        return shown;
    // A failed reload: the failure above the blocks that were received.
    auto *both = new QWidget;
    auto *column = new QVBoxLayout(both);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(failure);
    column->addWidget(shown);
    return both;
}

// Tells an unread list from one that is really empty: the first gives a blank widget, the second
// the "No hay bloqueos próximos." line. Saying there are no blocks before the content is known
// could be untrue.
QWidget *DiasLibresView::blockList(DiasLibresViewModel *vm)
{
    const QList<models::DateBlock> blocks = vm->blocks();
    // Not read yet: nothing to say about it.
    if (blocks.isEmpty() && !vm->pageContentKnown())
        return new QWidget;
    if (blocks.isEmpty()) {
        auto *none = new TextLine(QStringLiteral("No hay bloqueos próximos."), AppTextStyles::body(), PaletteRole::textMuted);
        none->setObjectName(QStringLiteral("dias-libres-empty"));
        return none;
    }
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    for (int i = 0; i < blocks.size(); ++i) {
        const models::DateBlock &block = blocks.at(i);
        // The line goes before each row except the first, so three blocks get two dividers and
        // none at the card's edges.
        if (i > 0) {
            // Rebuilt on every notification, so the theme's colour is read fresh.
            auto *divider = new QWidget;
            divider->setFixedHeight(1);
            divider->setAttribute(Qt::WA_StyledBackground);
            divider->setStyleSheet(QStringLiteral("background: %1;").arg(AppPalette::current().border.name()));
            column->addWidget(divider);
        }
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("dias-libres-row"));
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        auto *texts = new QWidget;
        auto *textLayout = new QVBoxLayout(texts);
        textLayout->setContentsMargins(0, 0, 0, 0);
        textLayout->setSpacing(2);
        auto *title = new TextLine(DiasLibresViewModel::titleOf(block), AppTextStyles::bodyLg().withWeight(600));
        title->setObjectName(QStringLiteral("dias-libres-title"));
        auto *subtitle = new TextLine(DiasLibresViewModel::subtitleOf(block), AppTextStyles::meta(), PaletteRole::textMuted);
        subtitle->setObjectName(QStringLiteral("dias-libres-subtitle"));
        textLayout->addWidget(title);
        textLayout->addWidget(subtitle);
        // The texts take the spare width, which keeps the remove button at the right end of the
        // row.
        texts->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // The id is copied for the handler because block refers into the local list, which is gone
        // once this function returns, while the button can be pressed much later.
        const QString groupId = block.groupId;
        auto *remove = new DesktopIconButton(DesktopIconButton::Params{
            .icon = AppIcon(LucideIcons::trash2),
            .tooltip = QStringLiteral("Eliminar bloqueo"),
            .onPressed = [vm, groupId] { core::spawn(vm->removeBlock(groupId), "DiasLibresViewModel.removeBlock"); }});
        remove->setObjectName(QStringLiteral("dias-libres-remove"));
        rowLayout->addWidget(texts);
        rowLayout->addWidget(remove);
        column->addWidget(row);
    }
    return new AppCard(AppCard::Params{.child = list});
}

#include "moc_dias_libres_view.cpp"
