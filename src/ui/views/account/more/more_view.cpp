/*
 * Builds the account hub over one view model and rebuilds the compact page's cards whenever that
 * model changes. MoreView adopts the view model, gives it the functions that open the intake
 * sheets, and only then starts the load. MoreCompact sets up a lasting frame of title, slot and
 * bottom navigation, and its sync reads the model's getters and puts a new widget tree into the
 * slot. Taps travel back as view model calls behind QPointer guards, coroutines through
 * core::spawn, and their results show up through the next changed signal.
 */
#include "ui/views/account/more/more_view.h"

#include "core/async.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/account/more/more_desktop_layout.h"
#include "ui/views/account/more/more_parts.h"
#include "ui/views/account/more/more_view_model.h"
#include "ui/widgets/common/app_avatar.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/app_screen.h"
#include "ui/widgets/common/app_skeleton.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/layout_host.h"
#include "ui/widgets/common/load_failed_notice.h"
#include "ui/widgets/common/part_failure.h"
#include "ui/widgets/common/reload_key.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/common/text_link.h"
#include "ui/widgets/intake_forms/preview_intake_form_sheet.h"
#include "ui/widgets/patients/share_intake_link.h"
#include "ui/widgets/shell/app_bottom_nav.h"
#include "ui/widgets/templates/widget_slot.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// A row of the settings card: icon, title over subtitle, chevron.
class SettingsRowItem : public TapSurface
{
public:
    // The base starts inert and gets its action in the body. The accessible name is set on the row
    // itself, because the visible title belongs to a child widget.
    SettingsRowItem(AppIcon icon, const QString &title, const QString &subtitle, std::function<void()> onTap)
        : TapSurface(WithoutAction::inert)
    {
        setAccessibleName(title);
        setAction(std::move(onTap));
        setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(14, 12, 12, 12);
        row->setSpacing(12);
        auto *tile = new IconGlyph(icon, 20, PaletteRole::primary);
        // A fixed tile keeps the texts of all rows on one vertical line: 14 of margin, 36 of tile
        // and 12 of spacing put them 62 pixels from the row's left edge.
        tile->setFixedSize(36, 36);
        row->addWidget(tile, 0, Qt::AlignVCenter);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(new TextLine(title, AppTextStyles::label(), PaletteRole::text));
        texts->addWidget(new TextLine(subtitle, AppTextStyles::meta(), PaletteRole::textMuted));
        row->addLayout(texts, 1);
        row->addWidget(new IconGlyph(LucideIcons::chevronRight, 18, PaletteRole::textMuted), 0, Qt::AlignVCenter);
        // Presses on the icon or the texts must reach the row, so the children let the mouse
        // through. This has to come last: findChildren sees the texts only once addLayout has
        // given them this row as parent.
        for (QWidget *child : findChildren<QWidget *>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
};

// Stacks the widgets in list order in a new box and makes the box their parent. The box itself has
// no parent yet, so the caller must place it in a layout or card. A widget left out of the list
// stays without an owner.
QWidget *column(const QList<QWidget *> &children, int spacing, QMargins margins = {})
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    for (QWidget *child : children)
        layout->addWidget(child);
    return box;
}

} // namespace

// A view model passed in is adopted just like one created here: setParent makes this widget its
// owner, so the caller must not delete it or keep it on the stack. Null means a fresh one.
MoreView::MoreView(MoreViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _vm(viewModel ? viewModel : new MoreViewModel)
{
    setObjectName(QStringLiteral("more-view"));
    _vm->setParent(this);
    QPointer<QWidget> self(this);
    // The view model knows no widgets, so the view lends it the sheet. The form list comes by
    // value, which keeps it alive in the coroutine while the sheet is open. With the page gone,
    // self is null and nothing opens.
    _vm->setIntakeLinkSharer([self](QList<models::FormularioAdmision> forms,
                                    std::function<void(const QString &)> onCopied) -> core::Task<> {
        if (!self)
            co_return;
        co_await shareOrCopyIntakeLink(self, forms, ShareIntakeLinkAction::share, onCopied);
    });
    // Same arrangement for the preview. An empty optional means that no form was chosen, and
    // previewIntake then stops without navigating.
    _vm->setPreviewFormChooser([self](QList<models::FormularioAdmision> forms)
                                   -> core::Task<std::optional<models::FormularioAdmision>> {
        std::optional<models::FormularioAdmision> none;
        if (!self)
            co_return none;
        const std::optional<models::FormularioAdmision> chosen = co_await showPreviewIntakeFormSheet(self, forms);
        co_return chosen;
    });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Both builders capture the same view model, so whichever layout gets built shows the state
    // already loaded instead of starting a load of its own.
    MoreViewModel *vm = _vm;
    layout->addWidget(new LayoutHost([vm] { return new MoreCompact(vm); }, [vm] { return new MoreDesktopLayout(vm); }));
    bindReloadKey(this, _vm);
    // A constructor cannot wait, so the load runs on by itself while the page already stands. The
    // version needs no service and is set directly afterwards.
    core::spawn(_vm->load(), "MoreView.load");
    _vm->loadVersion();
}

// Runs before the QWidget destructor deletes the children, the view model among them, so dispose
// still meets a whole object.
MoreView::~MoreView()
{
    _vm->dispose();
}

// The view model is borrowed, not owned, and must not be null: connect and the first sync use it
// at once.
MoreCompact::MoreCompact(MoreViewModel *viewModel, QWidget *parent) : QWidget(parent), _vm(viewModel)
{
    setObjectName(QStringLiteral("more-compact"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *title = new TextLine(QStringLiteral("Más"), AppTextStyles::displayMd(), PaletteRole::text);
    title->setHeading(true);
    title->setObjectName(QStringLiteral("more-title"));
    _content = new WidgetSlot(QStringLiteral("more-content"));
    // The closures below are handed to other widgets, so they hold a QPointer, which turns null
    // when the view model is destroyed, instead of a raw pointer.
    QPointer<MoreViewModel> vm(_vm);
    AppBottomNav::Params nav;
    nav.currentTab = AppTab::more;
    nav.onTap = [vm](AppTab tab) {
        if (vm)
            core::spawn(vm->onTabSelected(tab), "MoreView.onTabSelected");
    };
    AppScreen::Params screen;
    screen.children = {title, _content};
    screen.bottomNavigation = new AppBottomNav(nav);
    // Awaits the refresh instead of spawning it, so that the returned task ends only when the
    // reload has ended.
    screen.onRefresh = [vm]() -> core::Task<> {
        if (vm)
            co_await vm->refresh();
    };
    layout->addWidget(new AppScreen(screen));
    // The signal covers later changes only. Without the direct call after it, the slot would stay
    // empty until the next change, even with a view model that is already loaded.
    connect(_vm, &core::BaseViewModel::changed, this, &MoreCompact::sync);
    sync();
}

// Builds the whole content anew from the view model's getters. Nothing may be remembered in these
// widgets, since the next change replaces them; lasting state belongs in the view model. Nothing
// in here may cause a changed signal either, because that would call sync again from within
// itself.
void MoreCompact::sync()
{
    MoreViewModel *vm = _vm;
    QPointer<MoreViewModel> guard(vm);
    QList<QWidget *> parts;
    // A profile that did not load shows no name it does not know; after a
    // good load, a failed reload keeps what was right in view. The link and
    // the balance do not depend on it: each says so when it could not be read.
    const bool failed = vm->pageLoadFailed() && !vm->profileKnown();
    // The notice goes by the last load, while failed also asks whether a profile was ever known. A
    // first load that fails gives the notice and no profile; a good load followed by a failed
    // refresh gives the notice above the old profile.
    if (vm->pageLoadFailed())
        parts << new LoadFailedNotice(vm, {.name = QStringLiteral("more-load-error"),
                                           .message = QStringLiteral("No se pudo cargar el perfil.")});

    // Admission card: who is signed in, then the link band on the primary colour.
    auto *avatar = new AppAvatar({.initials = vm->initials(),
                                  .photoUrl = vm->photoUrl().value_or(QString()),
                                  .size = 52,
                                  .tone = AppAvatarTone::surface});
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(8);
    auto *name = new TextLine(vm->displayName(), AppTextStyles::title(), PaletteRole::text);
    name->setObjectName(QStringLiteral("more-display-name"));
    nameRow->addWidget(name, 0);
    if (vm->verified()) {
        auto *badge = new QWidget;
        badge->setObjectName(QStringLiteral("more-verified-badge"));
        auto *badgeRow = new QHBoxLayout(badge);
        badgeRow->setContentsMargins(8, 2, 8, 2);
        badgeRow->setSpacing(4);
        badgeRow->addWidget(new IconGlyph(LucideIcons::badgeCheck, 14, PaletteRole::primary));
        badgeRow->addWidget(new TextLine(QStringLiteral("Verificado"), AppTextStyles::tag(), PaletteRole::primary));
        nameRow->addWidget(badge, 0, Qt::AlignVCenter);
    }
    // Takes up the spare width, so the badge stays right beside the name instead of drifting to
    // the card's far edge.
    nameRow->addStretch(1);
    auto *who = new QVBoxLayout;
    who->setSpacing(2);
    who->addLayout(nameRow);
    // Only the specialty's place is taken by the failure line. The email comes from the profile,
    // not from the directory record, so it is still shown below.
    if (vm->recordUnread())
        who->addWidget(partFailure(
            MoreViewModel::recordUnreadText(),
            [guard] {
                if (guard)
                    core::spawn(guard->retryRecord(), "MoreView.retryRecord");
            },
            vm->busy(MoreViewModel::recordKey()), QStringLiteral("more-record-unread"), false));
    else if (!vm->specialty().isEmpty())
        who->addWidget(new TextLine(vm->specialty(), AppTextStyles::meta(), PaletteRole::textMuted));
    if (!vm->email().isEmpty())
        who->addWidget(new TextLine(vm->email(), AppTextStyles::meta(), PaletteRole::textMuted));
    auto *profile = new QWidget;
    auto *profileRow = new QHBoxLayout(profile);
    profileRow->setContentsMargins(16, 16, 16, 16);
    profileRow->setSpacing(12);
    profileRow->addWidget(avatar, 0, Qt::AlignTop);
    profileRow->addLayout(who, 1);

    auto *caption = new TextLine(QStringLiteral("TU LINK DE ADMISIÓN"), AppTextStyles::overline(), PaletteRole::onPrimary);
    auto *link = new TextLine(vm->admissionLink(), AppTextStyles::title(), PaletteRole::onPrimary);
    link->setObjectName(QStringLiteral("more-admission-link"));
    auto *statusRow = new QWidget;
    auto *statusLayout = new QHBoxLayout(statusRow);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLayout->setSpacing(6);
    statusLayout->addWidget(new IconGlyph(LucideIcons::inbox, 16, PaletteRole::onPrimary));
    auto *status = new TextLine(vm->requestStatus(), AppTextStyles::meta(), PaletteRole::onPrimary);
    status->setObjectName(QStringLiteral("more-request-status"));
    statusLayout->addWidget(status, 1);
    // The share button, the link and the status row are built in every case and thrown away
    // further down when there is no link to show.
    auto *share = new MoreOnPrimaryButton(QStringLiteral("Compartir"), LucideIcons::share, [guard] {
        if (guard)
            core::spawn(guard->shareOrCopyIntakeForm(), "MoreView.shareOrCopyIntakeForm");
    });
    share->setObjectName(QStringLiteral("more-share-intake"));
    // The preview is part of all three forms of the band: it needs an intake form, not a public
    // link.
    auto *preview = new TapSurface(TapSurface::WithoutAction::inert);
    preview->setObjectName(QStringLiteral("more-admission"));
    preview->setAccessibleName(QStringLiteral("Vista previa"));
    preview->setCursor(Qt::PointingHandCursor);
    preview->setAction([guard] {
        if (guard)
            core::spawn(guard->previewIntake(), "MoreView.previewIntake");
    });
    auto *previewRow = new QHBoxLayout(preview);
    previewRow->setContentsMargins(0, 6, 0, 6);
    auto *previewText = new TextLine(QStringLiteral("Vista previa"), AppTextStyles::label(), PaletteRole::onPrimary);
    // Text and icon let the mouse through, so a press anywhere on the line reaches the surface
    // that carries the action.
    previewText->setAttribute(Qt::WA_TransparentForMouseEvents);
    previewRow->addWidget(previewText, 1);
    auto *previewIcon = new IconGlyph(LucideIcons::chevronRight, 18, PaletteRole::onPrimary);
    previewIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    previewRow->addWidget(previewIcon);
    // Without padding the band can reach the card's edges. The params are created before the band
    // because the band takes its corner radius from them.
    AppCard::Params admissionCard{.padding = QMargins(0, 0, 0, 0)};
    // Without a public link yet (an application in review) the band says so,
    // and offers nothing to copy or share.
    QList<QWidget *> bandParts{caption, link, statusRow, share, preview};
    // Asked before hasAdmissionLink: while the public profile has never been read, it is not known
    // whether there is a link, and the text about a pending link would claim too much.
    if (vm->staffUnread()) {
        // The link is not known: the band says so, with "Reintentar" where
        // "Compartir" stands, and offers nothing to copy or share.
        auto *unread = new TextLine(MoreViewModel::staffUnreadText(), AppTextStyles::body(), PaletteRole::onPrimary);
        unread->setObjectName(QStringLiteral("more-staff-unread-message"));
        const bool retrying = vm->busy(MoreViewModel::staffKey());
        // While the retry runs the button gets an empty function and the waiting label, so a
        // second press starts nothing. The view model's own busy check holds the same rule.
        auto *retry = new MoreOnPrimaryButton(
            retrying ? QStringLiteral("Reintentando…") : QStringLiteral("Reintentar"), LucideIcons::refreshCw,
            retrying ? std::function<void()>() : std::function<void()>([guard] {
                if (guard)
                    core::spawn(guard->retryStaff(), "MoreView.retryStaff");
            }));
        retry->setObjectName(QStringLiteral("more-staff-unread-retry"));
        // These three have no parent yet, as column has not run, so no one else would free them.
        // Deleting statusRow takes its icon and its text along. The list that still names them is
        // replaced right after and must not be used before that.
        delete link;
        delete statusRow;
        delete share;
        bandParts = {caption, unread, retry, preview};
    } else if (!vm->hasAdmissionLink()) {
        auto *pending = new TextLine(MoreViewModel::admissionLinkPendingText(), AppTextStyles::body(),
                                     PaletteRole::onPrimary);
        pending->setObjectName(QStringLiteral("more-admission-pending"));
        // Same clean-up as in the branch above; here no retry is offered, because the profile was
        // read and simply brings no link.
        delete link;
        delete statusRow;
        delete share;
        bandParts = {caption, pending, preview};
    }
    auto *band = new MoreAdmissionBand(column(bandParts, 10), admissionCard.radius);
    // Zero spacing lets the band touch the profile part, so the two read as one card.
    admissionCard.child = column({profile, band}, 0);
    auto *admission = new AppCard(admissionCard);
    admission->setObjectName(QStringLiteral("more-admission-card"));

    // Colleague card.
    auto *colleagueBody = new QWidget;
    auto *colleagueRow = new QHBoxLayout(colleagueBody);
    colleagueRow->setContentsMargins(0, 0, 0, 0);
    colleagueRow->setSpacing(12);
    auto *colleagueIcon = new IconGlyph(LucideIcons::userPlus, 20, PaletteRole::ai);
    colleagueIcon->setFixedSize(40, 40);
    colleagueRow->addWidget(colleagueIcon);
    colleagueRow->addWidget(column({new TextLine(QStringLiteral("Invitar a un colega"), AppTextStyles::label()),
                                    new TextLine(QStringLiteral("Compartí tu link para que se sumen a Halvora"),
                                                 AppTextStyles::meta(), PaletteRole::textMuted)},
                                   2),
                            1);
    colleagueRow->addWidget(new IconGlyph(LucideIcons::share, 18, PaletteRole::textMuted));
    auto *colleague = new AppCard({.child = colleagueBody, .onTap = [guard] {
                                       if (guard)
                                           core::spawn(guard->shareColleagueInvite(), "MoreView.shareColleagueInvite");
                                   }});
    colleague->setObjectName(QStringLiteral("more-invite-colleague"));

    // Credits card.
    auto *credits = new TextLine(QString(), AppTextStyles::body(), PaletteRole::text);
    // Two runs in one line: the balance in the stronger label style, the word after it muted. The
    // space between them belongs to the second run.
    credits->setRuns({{vm->saldoCreditosLabel(), AppTextStyles::label(), PaletteRole::text},
                      {QStringLiteral(" disponibles"), AppTextStyles::body(), PaletteRole::textMuted}});
    credits->setObjectName(QStringLiteral("more-creditos-saldo"));
    // The same percentage feeds text and bar: 40 gives "40 % consumido del último pack" and a bar
    // value of 0.4. Dividing by 100.0 rather than 100 keeps the fraction even for a whole number.
    const QString consumed = QString::number(vm->consumedPercentage()) + QStringLiteral(" % consumido del último pack");
    QList<QWidget *> creditsParts{new TextLine(QStringLiteral("Mis créditos"), AppTextStyles::label()), credits,
                                  new MoreProgressBar(vm->consumedPercentage() / 100.0),
                                  new TextLine(consumed, AppTextStyles::meta(), PaletteRole::textMuted)};
    // The card's title, first in the list, stays; the balance, the bar and the percentage go. They
    // have no parent yet, so they are deleted by hand before the list is replaced.
    if (vm->creditsUnread()) {
        // No balance is shown that was never read.
        for (QWidget *part : creditsParts.mid(1))
            delete part;
        creditsParts = {creditsParts.first(),
                        partFailure(
                            MoreViewModel::creditsUnreadText(),
                            [guard] {
                                if (guard)
                                    core::spawn(guard->retryCredits(), "MoreView.retryCredits");
                            },
                            vm->busy(MoreViewModel::creditsKey()), QStringLiteral("more-creditos-unread"), false)};
    }
    // The card opens the subscription page in either state, also when the balance could not be
    // read.
    auto *creditsCard = new AppCard(
        {.child = column(creditsParts, 8),
         .onTap = [guard] {
             if (guard)
                 guard->openMiSuscripcion();
         }});
    creditsCard->setObjectName(QStringLiteral("more-creditos"));

    auto *heading = new TextLine(QStringLiteral("Configuración"), AppTextStyles::title(), PaletteRole::text);
    heading->setHeading(true);

    // One settings row as data. The action is a pointer to a view model method without arguments
    // or result, so only the plain open methods fit, not those returning a task. The key becomes
    // the row's object name.
    struct RowEntry {
        AppIcon icon;
        QString title;
        QString subtitle;
        void (MoreViewModel::*action)();
        QString key;
    };
    const QList<RowEntry> rows = {
        {LucideIcons::settings, QStringLiteral("General"), QStringLiteral("Plantilla de nota, idioma, privacidad y bloqueo"),
         &MoreViewModel::openGeneral, QStringLiteral("more-general")},
        {LucideIcons::clipboardList, QStringLiteral("Formularios de admisión"),
         QStringLiteral("Las preguntas que responde un paciente nuevo"), &MoreViewModel::openFormularios,
         QStringLiteral("more-formularios")},
        {LucideIcons::calendarDays, QStringLiteral("Agenda"), QStringLiteral("Horarios, modalidad y días libres"),
         &MoreViewModel::openAgenda, QStringLiteral("more-agenda")},
        {LucideIcons::slidersHorizontal, QStringLiteral("Configuraciones"),
         QStringLiteral("Reservas, cancelaciones y cobros"), &MoreViewModel::openConfiguraciones,
         QStringLiteral("more-configuraciones")},
        {LucideIcons::bell, QStringLiteral("Notificaciones"), QStringLiteral("Solicitudes, notas listas y recordatorios"),
         &MoreViewModel::openNotifications, QStringLiteral("more-notificaciones")},
    };
    QList<QWidget *> rowWidgets;
    for (const RowEntry &entry : rows) {
        // A divider goes in before each row but the first: five rows get four lines, with none at
        // the card's top or bottom.
        if (!rowWidgets.isEmpty())
            rowWidgets << new MoreDivider;
        // A copy of the method pointer is captured, not the entry, because rows ends with this
        // function while the closure lives on in the row widget.
        auto action = entry.action;
        auto *row = new SettingsRowItem(entry.icon, entry.title, entry.subtitle, [guard, action] {
            // QPointer has no operator for method pointers, hence data().
            if (guard)
                (guard.data()->*action)();
        });
        row->setObjectName(entry.key);
        rowWidgets << row;
    }
    auto *settings = new AppCard({.child = column(rowWidgets, 0), .padding = QMargins(0, 4, 0, 4)});

    auto *logout = new MoreDangerButton(QStringLiteral("Cerrar sesión"), LucideIcons::logOut, [guard] {
        if (guard)
            core::spawn(guard->logout(), "MoreView.logout");
    }, true);
    logout->setObjectName(QStringLiteral("more-logout"));

    // While the deletion runs the link changes its text, fades to half and has no action, so it
    // cannot be pressed twice. The flag is the one deleteAccount sets after the confirmation.
    const bool deleting = vm->busy(MoreViewModel::deleteAccountKey());
    TextLink::Params deleteParams;
    deleteParams.text = deleting ? QStringLiteral("Eliminando cuenta...") : QStringLiteral("Eliminar cuenta");
    deleteParams.style = AppTextStyles::label();
    deleteParams.color = PaletteRole::danger;
    if (!deleting)
        deleteParams.onPressed = [guard] {
            if (guard)
                core::spawn(guard->deleteAccount(), "MoreView.deleteAccount");
        };
    auto *deleteAccount = new TextLink(deleteParams);
    deleteAccount->setObjectName(QStringLiteral("more-delete-account"));
    if (deleting) {
        auto *fade = new QGraphicsOpacityEffect(deleteAccount);
        fade->setOpacity(0.5);
        // The widget takes ownership of the effect, so it goes when the link goes.
        deleteAccount->setGraphicsEffect(fade);
    }
    auto *deleteRow = new QWidget;
    auto *deleteLayout = new QHBoxLayout(deleteRow);
    deleteLayout->setContentsMargins(0, 0, 0, 0);
    // Equal stretches on both sides centre the link at its own width, so only the text reacts to a
    // press and not the whole line.
    deleteLayout->addStretch(1);
    deleteLayout->addWidget(deleteAccount);
    deleteLayout->addStretch(1);

    // Hidden before they have a parent; never shown here, which would open
    // each as a window of its own.
    if (failed) {
        // A hidden widget takes no room in its layout, so the band moves to the top of the card
        // and has to round its upper corners as well.
        profile->hide();
        band->setWholeCard(true);
    }
    QList<QWidget *> cards = {admission, colleague, creditsCard, heading, settings, logout, deleteRow};
    if (!vm->versionText().isEmpty()) {
        auto *version = new TextLine(QStringLiteral("Versión ") + vm->versionText(), AppTextStyles::caption(),
                                     PaletteRole::textMuted);
        version->setAlignment(Qt::AlignHCenter);
        version->setObjectName(QStringLiteral("more-version"));
        cards << version;
    }
    // The skeleton wraps the cards only. The failure notice stands outside it and stays readable
    // while a new load is running.
    parts << new AppSkeleton({.loading = vm->busy(MoreViewModel::contentKey()), .child = column(cards, 14)});
    _content->setChild(column(parts, 12));
}

#include "moc_more_view.cpp"
