/*
 * Lays out the colleague invitation page for the desktop, with the link card beside the card of
 * steps. The header and the slot are built once in the constructor, while sync() makes new slot
 * content from the view model each time it signals a change. No widget built by sync() is kept in
 * a member, so everything shown there must be derivable from the view model. The failure handling
 * and the steps card come from static helpers on InvitarColegasView, which the compact layout uses
 * as well.
 */
#include "ui/views/account/invitar_colegas/invitar_colegas_desktop_layout.h"

#include "core/async.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "ui/theme/app_desktop_text.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/account/invitar_colegas/invitar_colegas_view.h"
#include "ui/views/account/invitar_colegas/invitar_colegas_view_model.h"
#include "ui/widgets/account/account_back_button.h"
#include "ui/widgets/account/account_link_field.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/app_skeleton.h"
#include "ui/widgets/common/desktop_columns.h"
#include "ui/widgets/common/desktop_page.h"
#include "ui/widgets/common/desktop_page_header.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/templates/widget_slot.h"

#include <QPointer>
#include <QVBoxLayout>

InvitarColegasDesktopLayout::InvitarColegasDesktopLayout(InvitarColegasViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _vm(viewModel)
{
    setObjectName(QStringLiteral("invitar-colegas-desktop"));
    QPointer<InvitarColegasViewModel> guard(_vm);
    DesktopPageHeader::Params header;
    header.title = QStringLiteral("Invita a colegas");
    header.subtitle = QStringLiteral("Comparte tu link con otros profesionales. Cada colega que se suma queda "
                                     "registrado como tu invitado.");
    // Evaluated once, here: sync() does not touch the header, so a later change in the navigation
    // history does not add or remove the back button.
    header.leading = AccountBackButton::maybeOf(core::locator().get<core::NavigationService>(), [guard] {
        if (guard)
            guard->goBack();
    });
    _content = new WidgetSlot(QStringLiteral("invitar-colegas-content"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new DesktopPage({.header = new DesktopPageHeader(header), .children = {_content}}));
    connect(_vm, &core::BaseViewModel::changed, this, &InvitarColegasDesktopLayout::sync);
    // Fills the slot for the first time, because the signal connected above only reports later
    // changes. The view model must not be null, as both steps use it directly.
    sync();
}

void InvitarColegasDesktopLayout::sync()
{
    // The button callbacks fire after sync() has returned, so they capture this guard and not the
    // layout or its raw pointer.
    QPointer<InvitarColegasViewModel> guard(_vm);
    // Drives both the label and the icon of the copy button. Pressing it sets the flag, and the
    // resulting notification brings control back here to draw "Copiado"; when the timer clears the
    // flag, another pass restores "Copiar".
    const bool copied = _vm->copied();
    auto *copy = new AppButton({.label = copied ? QStringLiteral("Copiado") : QStringLiteral("Copiar"),
                                .onPressed = [guard] {
                                    if (guard)
                                        guard->copyLink();
                                },
                                .icon = copied ? LucideIcons::check : LucideIcons::copy,
                                .variant = AppButtonVariant::secondary,
                                .size = AppButtonSize::small,
                                .height = 36});
    copy->setObjectName(QStringLiteral("invitar-colegas-copy"));
    AppButton::Params shareParams{.label = QStringLiteral("Compartir"),
                                  .icon = LucideIcons::share,
                                  .size = AppButtonSize::small,
                                  .height = 36};
    // While a share is running the button is left without a handler. share() makes the same check
    // itself, so a press that still gets through starts nothing.
    if (!_vm->busy(InvitarColegasViewModel::shareKey()))
        shareParams.onPressed = [guard] {
            if (guard)
                core::spawn(guard->share(), "InvitarColegasDesktop.share");
        };
    auto *share = new AppButton(shareParams);
    share->setObjectName(QStringLiteral("invitar-colegas-share"));
    auto *field = new AccountLinkField({.text = _vm->inviteLinkLabel(), .trailing = {copy, share}});
    field->setObjectName(QStringLiteral("invitar-colegas-link"));
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(new TextLine(QStringLiteral("Tu link de invitación"), AppDesktopText::heading(), PaletteRole::text));
    column->addWidget(field);
    column->addWidget(new TextLine(QStringLiteral("Es distinto de tu link de admisión para pacientes."),
                                   AppDesktopText::meta(), PaletteRole::textMuted));
    // The card is handed over for good: linkOrFailure returns it, stacks it under the failure
    // notice or deletes it. Only the returned widget may be used from here on.
    QWidget *linkCard = InvitarColegasView::linkOrFailure(
        _vm,
        new AppSkeleton({.loading = _vm->busy(InvitarColegasViewModel::loadKey()),
                         .child = new AppCard({.child = body, .padding = QMargins(22, 20, 22, 20)})}),
        true);
    // openPageOf gives an empty function while there is no link, which leaves the page link out of
    // the steps card. It is asked again on each pass, so the link appears once the profile has
    // been read.
    auto *pasos = InvitarColegasView::pasosCard(InvitarColegasView::openPageOf(_vm), 14);
    _content->setChild(new DesktopColumns({.first = linkCard,
                                           .second = pasos,
                                           .firstFlex = 3,
                                           .secondFlex = 2,
                                           .firstMinWidth = 480,
                                           .secondMinWidth = 360,
                                           .gap = 20}));
}

#include "moc_invitar_colegas_desktop_layout.cpp"
