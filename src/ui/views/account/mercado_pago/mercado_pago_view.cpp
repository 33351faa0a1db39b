/*
 * Shows the Mercado Pago link page and passes what the user does on it to the view model.
 * MercadoPagoView owns the model, gives LayoutHost one factory for the compact page and one for
 * the desktop layout, and starts the first load. The compact page builds its widgets once with
 * empty texts; sync() then copies the model's state into them, at construction and again on each
 * changed signal. Presses go the other way, as coroutines spawned on the model, and their results
 * come back through that same signal.
 */
#include "ui/views/account/mercado_pago/mercado_pago_view.h"

#include "core/async.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/account/mercado_pago/mercado_pago_desktop_layout.h"
#include "ui/views/account/mercado_pago/mercado_pago_view_model.h"
#include "ui/widgets/account/mercado_pago_connect_button.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/app_screen.h"
#include "ui/widgets/common/app_switch.h"
#include "ui/widgets/common/app_top_bar.h"
#include "ui/widgets/common/layout_host.h"
#include "ui/widgets/common/status_chip.h"
#include "ui/widgets/common/text_line.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// Used twice for the collection switch: as the visible text beside it and as the label given to
// the switch itself, so the two stay the same.
const QString kSwitchTitle = QStringLiteral("Cobrar los turnos de todos los profesionales en esta cuenta");

} // namespace

// Uses the given model or makes its own. Both layouts get the same pointer, so the link state
// lives in the model and does not depend on which page is built.
MercadoPagoView::MercadoPagoView(MercadoPagoViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _vm(viewModel ? viewModel : new MercadoPagoViewModel)
{
    setObjectName(QStringLiteral("mercado-pago-view"));
    // Makes the view the owner even of a model passed in by the caller, so that model has to be on
    // the heap and is deleted together with the view.
    _vm->setParent(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // A local copy lets the factories capture the model pointer by value instead of capturing the
    // view.
    MercadoPagoViewModel *vm = _vm;
    layout->addWidget(new LayoutHost([vm] { return new MercadoPagoCompact(vm); },
                                     [vm] { return new MercadoPagoDesktopLayout(vm); }));
    core::spawn(_vm->load(), "MercadoPagoView.load");
}

MercadoPagoView::~MercadoPagoView()
{
    // The model is a child, and children are deleted later, by the base destructor, so it still
    // exists here. Disposing it first drops its lifecycle listener before the widgets go.
    _vm->dispose();
}

// Builds the whole page without reading the link; texts, visibility and most handlers are left to
// sync(). The model is not owned here and must not be null, because sync() dereferences it at
// once.
MercadoPagoCompact::MercadoPagoCompact(MercadoPagoViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _vm(viewModel)
{
    setObjectName(QStringLiteral("mercado-pago-compact"));
    // Turns null when the model is destroyed, so a back press that comes later does nothing.
    QPointer<MercadoPagoViewModel> guard(_vm);

    auto *title = new TextLine(QStringLiteral("Mercado Pago"), AppTextStyles::title(), PaletteRole::text);
    title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto *topBar = new AppTopBar({.onLeading = [guard] {
                                      if (guard)
                                          guard->goBack();
                                  },
                                  .leadingIcon = LucideIcons::arrowLeft,
                                  .leadingLabel = QStringLiteral("Volver"),
                                  .middle = title});
    _subtitle = new TextLine(QString(), AppTextStyles::body(), PaletteRole::textMuted);
    _subtitle->setObjectName(QStringLiteral("mercado-pago-subtitle"));

    // The state card.
    _chip = new StatusChip({.label = QString()});
    _chip->setObjectName(QStringLiteral("mercado-pago-status"));
    _user = new TextLine(QString(), AppTextStyles::body(), PaletteRole::text);
    _user->setObjectName(QStringLiteral("mercado-pago-user"));
    _vence = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::textMuted);
    _vence->setObjectName(QStringLiteral("mercado-pago-vence"));
    _warning = new TextLine(QString(), AppTextStyles::body(), PaletteRole::warning);
    _warning->setObjectName(QStringLiteral("mercado-pago-warning"));
    auto *stateBox = new QWidget;
    auto *state = new QVBoxLayout(stateBox);
    state->setContentsMargins(0, 0, 0, 0);
    state->setSpacing(8);
    state->addWidget(_chip, 0, Qt::AlignLeft);
    state->addWidget(_user);
    state->addWidget(_vence);
    state->addWidget(_warning);
    auto *stateCard = new AppCard({.child = stateBox});

    // The collection switch.
    auto *switchBox = new QWidget;
    auto *switchRow = new QHBoxLayout(switchBox);
    switchRow->setContentsMargins(0, 0, 0, 0);
    switchRow->setSpacing(12);
    auto *switchTexts = new QVBoxLayout;
    switchTexts->setSpacing(2);
    switchTexts->addWidget(new TextLine(kSwitchTitle, AppTextStyles::label(), PaletteRole::text));
    _switchSubtitle = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::textMuted);
    switchTexts->addWidget(_switchSubtitle);
    switchRow->addLayout(switchTexts, 1);
    // The value is a placeholder and there is no handler yet. sync() sets both before the
    // constructor ends.
    _switch = new AppSwitch({.value = false, .label = kSwitchTitle});
    _switch->setObjectName(QStringLiteral("mercado-pago-business"));
    switchRow->addWidget(_switch, 0, Qt::AlignVCenter);
    _switchCard = new AppCard({.child = switchBox});

    _connect = new MercadoPagoConnectButton({});
    _connect->setObjectName(QStringLiteral("mercado-pago-connect"));
    _disconnect = new AppButton({.label = QStringLiteral("Desconectar cuenta"),
                                 .variant = AppButtonVariant::secondary,
                                 .size = AppButtonSize::medium,
                                 .fullWidth = true});
    _disconnect->setObjectName(QStringLiteral("mercado-pago-disconnect"));
    _error = new TextLine(QString(), AppTextStyles::body(), PaletteRole::danger);
    _error->setObjectName(QStringLiteral("mercado-pago-error"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *barBox = new QWidget;
    auto *barRow = new QHBoxLayout(barBox);
    barRow->setContentsMargins(16, 12, 16, 4);
    barRow->addWidget(topBar);
    layout->addWidget(barBox);
    layout->addWidget(new AppScreen(
        {.children = {_subtitle, stateCard, _switchCard, _connect, _disconnect, _error}, .topPadding = 12}));
    // Connected before the first sync() so that no later change is missed. The direct call is
    // needed because the model may already hold a link, and waiting for the next signal would
    // leave the texts empty.
    connect(_vm, &core::BaseViewModel::changed, this, &MercadoPagoCompact::sync);
    sync();
}

// Rewrites all the state-dependent parts from the model on each call, with no record of what
// changed, so it can run any number of times. A new piece of state shown on this page has to be
// set here in both directions, shown and hidden.
void MercadoPagoCompact::sync()
{
    QPointer<MercadoPagoViewModel> guard(_vm);
    const models::MpLinkStatus &link = _vm->link();
    const bool busy = _vm->isBusy();
    _subtitle->setText(link.isBusinessAccount() ? QStringLiteral("Los cobros online se acreditan en la cuenta del negocio")
                                                : QStringLiteral("Cobrá en tu cuenta a través de la app"));
    // The order matters: a link that is both linked and close to expiring takes the warn tone,
    // since that test comes first. With neither, the chip is neutral.
    const StatusChipTone tone = link.isExpiringSoon()                   ? StatusChipTone::warn
                                : link.isLinked()                       ? StatusChipTone::primary
                                                                        : StatusChipTone::neutral;
    _chip->setParams({.label = link.statusLabel(), .tone = tone});
    // A missing user id and an empty one are treated alike: both show the text for no linked
    // account.
    const QString user = link.mpUserId().value_or(QString());
    _user->setText(user.isEmpty() ? QStringLiteral("Todavía no vinculaste una cuenta.")
                                  : QStringLiteral("Usuario de Mercado Pago ") + user);
    // The optional lines are hidden when they have no value and also emptied, so an old date or
    // warning does not stay in a hidden widget.
    const std::optional<QString> vence = _vm->vencimientoLabel();
    _vence->setVisible(vence.has_value());
    _vence->setText(vence.value_or(QString()));
    const std::optional<QString> warning = _vm->warning();
    _warning->setVisible(warning.has_value());
    _warning->setText(warning.value_or(QString()));

    _switchCard->setVisible(link.canChangeCollectionMode());
    _switchSubtitle->setText(link.isLinked()
                                 ? QStringLiteral("Cuando está activo, los cobros online de cualquier profesional se "
                                                  "acreditan acá.")
                                 : QStringLiteral("Conectá tu cuenta para poder activarlo."));
    // Starts from the switch's current parameters so that the label given in the constructor is
    // kept; only the value and the handler are replaced.
    AppSwitch::Params switchParams = _switch->params();
    // The position comes from the link, not from the user's last press. If turning it on fails and
    // the link still says off, the next sync() puts the switch back to off.
    switchParams.value = link.isBusinessAccount();
    // An empty handler is passed while the model is busy, or when there is neither a linked
    // account nor an active business account to turn off.
    switchParams.onChanged = _vm->businessSwitchEnabled() ? std::function<void(bool)>([guard](bool wanted) {
        if (guard)
            core::spawn(guard->setBusinessAccount(wanted), "MercadoPago.setBusinessAccount");
    })
                                                          : std::function<void(bool)>();
    _switch->setParams(switchParams);

    // The button stays on the page when an account is linked, with a different label, because
    // connecting again is how a lost or expiring link is restored.
    _connect->setParams({.label = link.isLinked() ? QStringLiteral("Volver a conectar") : QStringLiteral("Conectar"),
                         .onPressed = [guard] {
                             if (guard)
                                 core::spawn(guard->connect(), "MercadoPago.connect");
                         },
                         .busy = busy});
    _disconnect->setVisible(_vm->canDisconnect());
    // While a request runs the button has no handler, so a press then cannot start a second
    // disconnect.
    _disconnect->setOnPressed(busy ? std::function<void()>() : std::function<void()>([guard] {
        if (guard)
            core::spawn(guard->disconnect(), "MercadoPago.disconnect");
    }));
    _error->setVisible(_vm->errorText().has_value());
    _error->setText(_vm->errorText().value_or(QString()));
}

#include "moc_mercado_pago_view.cpp"
