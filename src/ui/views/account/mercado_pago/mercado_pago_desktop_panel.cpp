/*
 * Shows the state of the Mercado Pago link and offers to connect, disconnect or change where
 * payments are collected. The constructor builds every widget once, many with empty texts, and
 * sync() then fills, shows or hides them from the view model. sync() runs once at the end of
 * construction and again on each change signal, so the widgets hold no state of their own. User
 * actions only start a task on the view model, and their effect comes back through the next
 * sync().
 */
#include "ui/views/account/mercado_pago/mercado_pago_desktop_panel.h"

#include "core/async.h"
#include "ui/theme/app_desktop_text.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/account/mercado_pago/mercado_pago_view_model.h"
#include "ui/widgets/account/account_tag.h"
#include "ui/widgets/account/mercado_pago_connect_button.h"
#include "ui/widgets/account/settings_toggle_row.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/status_chip.h"
#include "ui/widgets/common/text_line.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

MercadoPagoDesktopPanel::MercadoPagoDesktopPanel(MercadoPagoViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _vm(viewModel)
{
    setObjectName(QStringLiteral("mercado-pago-panel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    // Title row with the handshake tile.
    auto *image = new QLabel;
    image->setPixmap(QPixmap(QString::fromLatin1(MercadoPagoConnectButton::kImagePath))
                         .scaled(QSize(26, 26) * devicePixelRatioF(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    image->setAlignment(Qt::AlignCenter);
    auto *tile = new AppCard({.child = image, .padding = QMargins(0, 0, 0, 0), .radius = 12,
                              .backgroundColor = ThemeColor(PaletteRole::primarySoft),
                              .borderColor = ThemeColor(PaletteRole::primarySoft)});
    // The fixed size keeps the tile square, whatever the height of the titles beside it.
    tile->setFixedSize(48, 48);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(14);
    titleRow->addWidget(tile, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(new TextLine(QStringLiteral("Configuración MercadoPago"), AppDesktopText::title(), PaletteRole::text));
    _subtitle = new TextLine(QString(), AppDesktopText::meta(), PaletteRole::textMuted);
    _subtitle->setObjectName(QStringLiteral("mercado-pago-subtitle"));
    titles->addWidget(_subtitle);
    titleRow->addLayout(titles, 1);
    column->addLayout(titleRow);

    // The three lines share one container so that they can be hidden as a block. A hidden widget
    // takes no spacing in a Qt layout, so the column keeps no double gap when there is nothing to
    // tell.
    _details = new QWidget;
    auto *details = new QVBoxLayout(_details);
    details->setContentsMargins(0, 0, 0, 0);
    details->setSpacing(6);
    _user = new TextLine(QString(), AppDesktopText::body(), PaletteRole::text);
    _user->setObjectName(QStringLiteral("mercado-pago-user"));
    _vence = new TextLine(QString(), AppDesktopText::meta(), PaletteRole::textMuted);
    _vence->setObjectName(QStringLiteral("mercado-pago-vence"));
    _warning = new TextLine(QString(), AppDesktopText::body(), PaletteRole::warning);
    _warning->setObjectName(QStringLiteral("mercado-pago-warning"));
    details->addWidget(_user);
    details->addWidget(_vence);
    details->addWidget(_warning);
    column->addWidget(_details);

    _business = new SettingsToggleRow({.title = QStringLiteral("Cobrar los turnos de todos los profesionales en esta cuenta"),
                                       .subtitle = QString(),
                                       .switchKey = QStringLiteral("mercado-pago-business"),
                                       .topDivider = true});
    column->addWidget(_business);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(10);
    // The tag and the chip occupy the same place in the row, and sync() keeps exactly one of them
    // visible.
    _unlinkedTag = new AccountTag({.label = QStringLiteral("Sin vincular"), .outlined = true});
    _unlinkedTag->setObjectName(QStringLiteral("mercado-pago-status-tag"));
    _chip = new StatusChip({.label = QString()});
    _chip->setObjectName(QStringLiteral("mercado-pago-status"));
    actions->addWidget(_unlinkedTag, 0, Qt::AlignVCenter);
    actions->addWidget(_chip, 0, Qt::AlignVCenter);
    // Absorbs the free width, which holds the status at the left and the two buttons at the right.
    actions->addStretch(1);
    _disconnect = new AppButton({.label = QStringLiteral("Desconectar"),
                                 .variant = AppButtonVariant::text,
                                 .size = AppButtonSize::small});
    _disconnect->setObjectName(QStringLiteral("mercado-pago-disconnect"));
    _connect = new AppButton({.label = QString(), .icon = LucideIcons::link2, .size = AppButtonSize::small});
    _connect->setObjectName(QStringLiteral("mercado-pago-connect"));
    actions->addWidget(_disconnect);
    actions->addWidget(_connect);
    column->addLayout(actions);

    _error = new TextLine(QString(), AppDesktopText::body(), PaletteRole::danger);
    _error->setObjectName(QStringLiteral("mercado-pago-error"));
    column->addWidget(_error);

    // Comes after all the widgets exist, since sync() dereferences each of them without a check.
    // The direct call supplies the first texts; the connection ends when either object is
    // destroyed.
    connect(_vm, &core::BaseViewModel::changed, this, &MercadoPagoDesktopPanel::sync);
    sync();
}

void MercadoPagoDesktopPanel::sync()
{
    // The handlers set below run after this call, so they capture only this guard. The link
    // reference is meant for this pass alone and must not be captured.
    QPointer<MercadoPagoViewModel> guard(_vm);
    const models::MpLinkStatus &link = _vm->link();
    const bool busy = _vm->isBusy();
    _subtitle->setText(link.isBusinessAccount() ? QStringLiteral("Los cobros online se acreditan en la cuenta del negocio")
                                                : QStringLiteral("Vincula tu cuenta y cobra las sesiones desde la app"));
    // A missing user id and an empty one are treated alike: the line is hidden and its text
    // cleared, so no old id remains.
    const QString user = link.mpUserId().value_or(QString());
    _user->setVisible(!user.isEmpty());
    _user->setText(user.isEmpty() ? QString() : QStringLiteral("Usuario de Mercado Pago ") + user);
    const std::optional<QString> vence = _vm->vencimientoLabel();
    _vence->setVisible(vence.has_value());
    _vence->setText(vence.value_or(QString()));
    const std::optional<QString> warning = _vm->warning();
    _warning->setVisible(warning.has_value());
    _warning->setText(warning.value_or(QString()));
    // Must match the three conditions above: a further line in the container needs its own term
    // here, or it would stay hidden whenever the others are empty.
    _details->setVisible(!user.isEmpty() || vence || warning);

    _business->setVisible(link.canChangeCollectionMode());
    _business->setSubtitle(link.isLinked() ? QStringLiteral("Cuando está activo, los cobros online de cualquier "
                                                            "profesional se acreditan acá.")
                                           : QStringLiteral("Conectá tu cuenta para poder activarlo."));
    // The switch shows the link's state, not the position the user asked for; a press only starts
    // the request. When the view model does not allow the change, an empty function is passed in
    // place of a handler.
    _business->setValue(link.isBusinessAccount(), _vm->businessSwitchEnabled()
                                                      ? std::function<void(bool)>([guard](bool wanted) {
                                                            if (guard)
                                                                core::spawn(guard->setBusinessAccount(wanted),
                                                                            "MercadoPagoDesktop.setBusinessAccount");
                                                        })
                                                      : std::function<void(bool)>());

    // True only when the account is not linked and there is no status to report either. An
    // unlinked account that does carry a status gets the chip with its label.
    const bool nothing = !link.isLinked() && !link.status();
    _unlinkedTag->setVisible(nothing);
    _chip->setVisible(!nothing);
    // Being unlinked counts as a warning too. A linked account that is neither revoked nor
    // expiring soon gets the primary tone without an icon; one that expires soon gets the triangle
    // and the warning tone.
    const bool warn = link.isExpiringSoon() || link.isRevoked() || !link.isLinked();
    _chip->setParams({.label = link.statusLabel(),
                      .icon = warn ? AppIcon(LucideIcons::alertTriangle) : AppIcon(),
                      .tone = warn ? StatusChipTone::warn : StatusChipTone::primary});

    _disconnect->setVisible(_vm->canDisconnect());
    // Any running operation removes the handlers of both buttons, so connecting and disconnecting
    // cannot be started from here at the same time. Visibility is a separate matter and depends on
    // canDisconnect().
    _disconnect->setOnPressed(busy ? std::function<void()>() : std::function<void()>([guard] {
        if (guard)
            core::spawn(guard->disconnect(), "MercadoPagoDesktop.disconnect");
    }));
    _connect->setLabel(link.isLinked() ? QStringLiteral("Volver a conectar") : QStringLiteral("Vincular MercadoPago"));
    // The same three conditions as the chip's warning, so the button stands out exactly when
    // action is needed. An account close to expiry reads "Volver a conectar" in the primary style;
    // a healthy one has the same label in the secondary style.
    _connect->setVariant(!link.isLinked() || link.isRevoked() || link.isExpiringSoon() ? AppButtonVariant::primary
                                                                                        : AppButtonVariant::secondary);
    _connect->setOnPressed(busy ? std::function<void()>() : std::function<void()>([guard] {
        if (guard)
            core::spawn(guard->connect(), "MercadoPagoDesktop.connect");
    }));
    // With no error the line is hidden and emptied, so a message disappears on the first pass
    // after the view model drops it.
    _error->setVisible(_vm->errorText().has_value());
    _error->setText(_vm->errorText().value_or(QString()));
}

#include "moc_mercado_pago_desktop_panel.cpp"
