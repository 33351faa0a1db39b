/*
 * Hosts the colleague invitation page and holds the pieces its two layouts share.
 * InvitarColegasView owns the view model, offers LayoutHost a factory for each layout and starts
 * the load; the layouts only listen to the view model and redraw. InvitarColegasCompact keeps its
 * title bar and a slot, and its sync() builds the slot's content anew on each change. The static
 * helpers take fresh widgets or callbacks and decide what is shown when the load failed or no link
 * exists yet.
 */
#include "ui/views/account/invitar_colegas/invitar_colegas_view.h"

#include "core/async.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/account/invitar_colegas/invitar_colegas_desktop_layout.h"
#include "ui/views/account/invitar_colegas/invitar_colegas_view_model.h"
#include "ui/widgets/account/account_text_link.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/app_screen.h"
#include "ui/widgets/common/app_skeleton.h"
#include "ui/widgets/common/collapsing_title_bar.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/layout_host.h"
#include "ui/widgets/common/load_failed_notice.h"
#include "ui/widgets/common/numbered_step.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/templates/widget_slot.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

InvitarColegasView::InvitarColegasView(InvitarColegasViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _vm(viewModel ? viewModel : new InvitarColegasViewModel)
{
    setObjectName(QStringLiteral("invitar-colegas-view"));
    // The view becomes the owner, also of a view model supplied by the caller. This has to hold
    // before the factories below capture the plain pointer, since nothing else ties its lifetime
    // to the layouts.
    _vm->setParent(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    InvitarColegasViewModel *vm = _vm;
    layout->addWidget(new LayoutHost([vm] { return new InvitarColegasCompact(vm); },
                                     [vm] { return new InvitarColegasDesktopLayout(vm); }));
    // Runs without being awaited. A layout built before or after the load ends still shows the
    // right state, because each one calls its own sync() on construction and again on every change
    // signal.
    core::spawn(_vm->load(), "InvitarColegasView.load");
}

InvitarColegasView::~InvitarColegasView()
{
    // The view model is a child and is still alive here; the base destructor deletes it
    // afterwards. Disposing it first cancels the pending "Copiado" timer before the widgets start
    // to go away.
    _vm->dispose();
}

// Builds the card from fixed texts, numbering each step from its index. Only the spacing and the
// presence of the page link vary between callers. The returned card has no parent, so the caller
// must place it in a layout or slot.
QWidget *InvitarColegasView::pasosCard(std::function<void()> openPage, int spacing)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    auto *heading = new TextLine(QStringLiteral("Qué ve tu colega"), AppTextStyles::title(), PaletteRole::text);
    heading->setHeading(true);
    column->addWidget(heading);
    const QStringList steps = {QStringLiteral("Una bienvenida con tu nombre y acceso con Google o Apple."),
                               QStringLiteral("Completa nombre, teléfono, caja profesional y documento."),
                               QStringLiteral("Descarga la app y entra con la misma cuenta.")};
    for (qsizetype i = 0; i < steps.size(); ++i) {
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        // The index starts at 0 and the badge at 1, so the three steps read 1, 2 and 3.
        auto *badge = new TextLine(QString::number(i + 1), AppTextStyles::label(), PaletteRole::primary);
        badge->setAlignment(Qt::AlignCenter);
        badge->setFixedSize(26, 26);
        badge->setStyleSheet(QString());
        row->addWidget(badge, 0, Qt::AlignTop);
        row->addWidget(new TextLine(steps[i], AppTextStyles::body(), PaletteRole::text), 1);
        column->addLayout(row);
    }
    // An empty function is how openPageOf says that there is no link. The test has to come before
    // the move below, after which openPage can no longer be relied on.
    if (!openPage)
        return new AppCard({.child = box, .padding = QMargins(18, 18, 18, 14)});
    auto *link = new AccountTextLink({.label = QStringLiteral("Ver la página de invitación"),
                                      .onTap = std::move(openPage),
                                      .icon = LucideIcons::externalLink});
    link->setObjectName(QStringLiteral("invitar-colegas-open-page"));
    column->addWidget(link, 0, Qt::AlignLeft);
    return new AppCard({.child = box, .padding = QMargins(18, 18, 18, 14)});
}

// Takes ownership of linkCard in every case and returns one parentless widget to place. Callers
// build the card before knowing the outcome, so this is where an unwanted one is disposed of.
QWidget *InvitarColegasView::linkOrFailure(InvitarColegasViewModel *viewModel, QWidget *linkCard, bool desktop)
{
    if (!viewModel->pageLoadFailed())
        return linkCard;
    auto *notice = new LoadFailedNotice(viewModel, {.name = QStringLiteral("invitar-colegas-load-error"),
                                                    .message = QStringLiteral("No se pudo cargar tu link de invitación."),
                                                    .desktop = desktop});
    auto *failure = new AppCard({.child = notice});
    // Nothing was read before the failure, so there is no link to show. The card has not been
    // given a parent yet, and without this delete nobody would free it.
    if (viewModel->failureStandsAlone()) {
        delete linkCard;
        return failure;
    }
    // An earlier load did succeed: the failure goes first and the link card stays usable 12 pixels
    // below it.
    auto *both = new QWidget;
    auto *column = new QVBoxLayout(both);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(failure);
    column->addWidget(linkCard);
    return both;
}

std::function<void()> InvitarColegasView::openPageOf(InvitarColegasViewModel *viewModel)
{
    // The empty function doubles as the "no link" signal for pasosCard, so a returned function
    // that is not empty means a link existed at the time of the call. openInvitePage() checks
    // again when pressed.
    if (!viewModel->hasLink())
        return {};
    QPointer<InvitarColegasViewModel> guard(viewModel);
    return [guard] {
        if (guard)
            guard->openInvitePage();
    };
}

InvitarColegasCompact::InvitarColegasCompact(InvitarColegasViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _vm(viewModel)
{
    setObjectName(QStringLiteral("invitar-colegas-compact"));
    QPointer<InvitarColegasViewModel> guard(_vm);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    CollapsingTitleBar::Params bar;
    bar.title = QStringLiteral("Invitar colegas");
    // Decided once at construction. Without a page to return to, onBack stays empty, and sync()
    // never revisits the title bar.
    if (_vm->canGoBack())
        bar.onBack = [guard] {
            if (guard)
                guard->goBack();
        };
    // The slot stays in place for the life of the layout, so sync() can exchange everything below
    // the title bar without rebuilding the screen around it.
    _content = new WidgetSlot(QStringLiteral("invitar-colegas-content"));
    layout->addWidget(new AppScreen({.children = {_content}, .titleBar = new CollapsingTitleBar(bar)}));
    connect(_vm, &core::BaseViewModel::changed, this, &InvitarColegasCompact::sync);
    sync();
}

// Rebuilds the whole content from the view model's current state: the introduction, the link card
// or its failure, then the steps. The widgets are created without parents and joined bottom up,
// and the finished box enters the slot as the last step.
void InvitarColegasCompact::sync()
{
    QPointer<InvitarColegasViewModel> guard(_vm);
    auto *intro = new TextLine(QStringLiteral("Comparte tu link con otros profesionales. Cada colega que se suma queda "
                                              "registrado como tu invitado."),
                               AppTextStyles::body(), PaletteRole::textMuted);
    auto *linkBox = new QWidget;
    linkBox->setObjectName(QStringLiteral("invitar-colegas-link"));
    auto *linkRow = new QHBoxLayout(linkBox);
    linkRow->setContentsMargins(12, 10, 12, 10);
    linkRow->addWidget(new IconGlyph(LucideIcons::link, 18, PaletteRole::primary));
    // Shows the address without its scheme; copying and opening use the full address from
    // inviteUrl().
    auto *label = new TextLine(_vm->inviteLinkLabel(), AppTextStyles::label(), PaletteRole::text);
    label->setObjectName(QStringLiteral("invitar-colegas-link-text"));
    linkRow->addWidget(label, 1);
    const bool copied = _vm->copied();
    auto *copy = new AppButton({.label = copied ? QStringLiteral("Copiado") : QStringLiteral("Copiar"),
                                .onPressed = [guard] {
                                    if (guard)
                                        guard->copyLink();
                                },
                                .icon = copied ? LucideIcons::check : LucideIcons::copy,
                                .variant = AppButtonVariant::secondary,
                                .size = AppButtonSize::medium,
                                .fullWidth = true});
    copy->setObjectName(QStringLiteral("invitar-colegas-copy"));
    AppButton::Params shareParams{.label = QStringLiteral("Compartir"),
                                  .icon = LucideIcons::share,
                                  .size = AppButtonSize::medium,
                                  .fullWidth = true};
    // No handler while a share is in progress, so the button cannot start a second one; it returns
    // on the first redraw after the busy key is released.
    if (!_vm->busy(InvitarColegasViewModel::shareKey()))
        shareParams.onPressed = [guard] {
            if (guard)
                core::spawn(guard->share(), "InvitarColegas.share");
        };
    auto *share = new AppButton(shareParams);
    share->setObjectName(QStringLiteral("invitar-colegas-share"));
    auto *buttons = new QWidget;
    auto *buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(10);
    // Equal stretch splits the row evenly: with 310 pixels and the gap of 10, each button gets
    // 150.
    buttonRow->addWidget(copy, 1);
    buttonRow->addWidget(share, 1);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(new TextLine(QStringLiteral("Tu link de invitación"), AppTextStyles::title(), PaletteRole::text));
    column->addWidget(linkBox);
    column->addWidget(buttons);
    column->addWidget(new TextLine(QStringLiteral("Es distinto de tu link de admisión para pacientes."),
                                   AppTextStyles::meta(), PaletteRole::textMuted));
    // The skeleton wraps the real card and is loading only while the load key is busy. Ownership
    // passes to linkOrFailure, which may delete it, so only the result is added to the column.
    QWidget *card = InvitarColegasView::linkOrFailure(
        _vm,
        new AppSkeleton({.loading = _vm->busy(InvitarColegasViewModel::loadKey()), .child = new AppCard({.child = body})}),
        false);
    auto *pasos = InvitarColegasView::pasosCard(InvitarColegasView::openPageOf(_vm), 12);
    auto *box = new QWidget;
    auto *outer = new QVBoxLayout(box);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(14);
    outer->addWidget(intro);
    outer->addWidget(card);
    outer->addWidget(pasos);
    _content->setChild(box);
}

#include "moc_invitar_colegas_view.cpp"
