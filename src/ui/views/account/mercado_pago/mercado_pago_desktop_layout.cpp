/*
 * Assembles the desktop page for Mercado Pago once, in the constructor: a settings header, and a
 * card around MercadoPagoDesktopPanel. It has no refresh of its own; the panel follows the view
 * model's changes.
 */
#include "ui/views/account/mercado_pago/mercado_pago_desktop_layout.h"

#include "ui/views/account/mercado_pago/mercado_pago_desktop_panel.h"
#include "ui/views/account/mercado_pago/mercado_pago_view_model.h"
#include "ui/widgets/common/back_link.h"
#include "ui/widgets/account/settings_card.h"
#include "ui/widgets/account/settings_page_header.h"
#include "ui/widgets/common/desktop_page.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

MercadoPagoDesktopLayout::MercadoPagoDesktopLayout(MercadoPagoViewModel *viewModel, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("mercado-pago-desktop"));
    QPointer<MercadoPagoViewModel> guard(viewModel);
    // Stays null when there is nowhere to go back to, and the header then receives no back link.
    // This is settled at construction, so viewModel must not be null.
    BackLink *back = nullptr;
    if (viewModel->canGoBack())
        back = new BackLink(QStringLiteral("Reservas y cobros"), [guard] {
            if (guard)
                guard->goBack();
        });
    auto *header = new SettingsPageHeader({.title = QStringLiteral("Mercado Pago"),
                                           .subtitle = QStringLiteral("Vincula tu cuenta y cobra las sesiones desde la app."),
                                           .backLink = back});
    auto *card = new SettingsCard({.title = QStringLiteral("Cobros"), .children = {new MercadoPagoDesktopPanel(viewModel)}});
    card->setObjectName(QStringLiteral("mercado-pago-cobros"));
    card->setMaximumWidth(560);
    auto *holder = new QWidget;
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    // No alignment flags: the row gives the card the height its width needs.
    row->addWidget(card, 1);
    // Takes the width the card cannot use: in a holder of 900 pixels the card stops at its maximum
    // of 560 and the remaining 340 stay empty on its right.
    row->addStretch(0);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new DesktopPage({.header = header, .children = {holder}}));
}

#include "moc_mercado_pago_desktop_layout.cpp"
