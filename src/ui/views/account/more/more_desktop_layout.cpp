/*
 * Builds the desktop account page and rebuilds it whole each time the view model emits `changed`.
 * The constructor lays down a fixed frame, a header above a slot; `sync` then reads the view
 * model, makes fresh cards, tiles and footer, and puts the finished column into the slot. No card
 * is updated in place, so each one holds the values of a single pass. Control flows back through
 * callbacks that hold a guarded pointer to the view model: plain actions are called directly,
 * asynchronous ones are started with `core::spawn`.
 */
#include "ui/views/account/more/more_desktop_layout.h"

#include "core/async.h"
#include "ui/theme/app_desktop_text.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/account/more/more_parts.h"
#include "ui/views/account/more/more_view_model.h"
#include "ui/widgets/account/account_icon_tile.h"
#include "ui/widgets/account/account_link_field.h"
#include "ui/widgets/account/account_nav_tile.h"
#include "ui/widgets/account/account_tag.h"
#include "ui/widgets/account/account_text_link.h"
#include "ui/widgets/common/app_avatar.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/app_skeleton.h"
#include "ui/widgets/common/desktop_columns.h"
#include "ui/widgets/common/desktop_grid.h"
#include "ui/widgets/common/desktop_page.h"
#include "ui/widgets/common/desktop_page_header.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/load_failed_notice.h"
#include "ui/widgets/common/part_failure.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/common/wrap_row.h"
#include "ui/widgets/templates/widget_slot.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// Stacks widgets from top to bottom without outer margins. Adding a child to the layout makes the
// box its parent, so the box owns what it was given; the box itself is returned without a parent
// and the caller has to place it.
QWidget *column(const QList<QWidget *> &children, int spacing)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget *child : children)
        layout->addWidget(child);
    return box;
}

// Sets widgets side by side, centred on each other. With `stretchEnd` the spare width goes after
// the last child and keeps the group to the left. The footer passes false, since it adds its own
// stretch after the group. Ownership is as in `column`.
QWidget *row(const QList<QWidget *> &children, int spacing, bool stretchEnd = true)
{
    auto *box = new QWidget;
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget *child : children)
        layout->addWidget(child, 0, Qt::AlignVCenter);
    if (stretchEnd)
        layout->addStretch(1);
    return box;
}

} // namespace

// `viewModel` must not be null: it is kept as a plain pointer, and `sync` already reads it before
// the constructor returns.
MoreDesktopLayout::MoreDesktopLayout(MoreViewModel *viewModel, QWidget *parent) : QWidget(parent), _vm(viewModel)
{
    setObjectName(QStringLiteral("more-desktop"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    DesktopPageHeader::Params header;
    header.title = QStringLiteral("Tu cuenta");
    auto *pageHeader = new DesktopPageHeader(header);
    pageHeader->setObjectName(QStringLiteral("more-shell"));
    // The one part of the frame that changes. `sync` gives it a new child on each pass, while the
    // header stays as built here.
    _content = new WidgetSlot(QStringLiteral("more-content"));
    // Designated initialisers have to follow the order in which the struct declares its fields,
    // here and in the other parameter lists below; a swapped pair does not compile.
    layout->addWidget(new DesktopPage({.header = pageHeader, .children = {_content}}));
    // One signal covers every kind of change, so there is a single handler. With `this` as the
    // receiver the connection ends with the widget.
    connect(_vm, &core::BaseViewModel::changed, this, &MoreDesktopLayout::sync);
    // A connection does not replay earlier signals, so the first page is built by hand from
    // whatever the view model knows now.
    sync();
}

// Builds the page from top to bottom and hands it over at the very end. Widgets are created
// without a parent and get one when a layout or card takes them. One that is made and then not
// used must therefore be deleted here, as the unread branches below do.
void MoreDesktopLayout::sync()
{
    MoreViewModel *vm = _vm;
    // Callbacks capture this pointer by value. It turns null when the view model is destroyed, so
    // a click that comes later does nothing instead of reaching a dead object.
    QPointer<MoreViewModel> guard(vm);
    QList<QWidget *> parts;
    // A profile that did not load shows no name it does not know; after a
    // good load, a failed reload keeps what was right in view. The link and
    // the balance do not depend on it: each says so when it could not be read.
    const bool failed = vm->pageLoadFailed() && !vm->profileKnown();
    // Tests `pageLoadFailed` alone, not `failed`. If the first load fails, the notice shows and
    // the profile card is hidden further down; if a reload fails once the profile is known, the
    // notice and the card show together.
    if (vm->pageLoadFailed())
        parts << new LoadFailedNotice(vm, {.name = QStringLiteral("more-load-error"),
                                           .message = QStringLiteral("No se pudo cargar el perfil."),
                                           .desktop = true});

    // Profile card.
    auto *avatar = new AppAvatar({.initials = vm->initials(),
                                  .photoUrl = vm->photoUrl().value_or(QString()),
                                  .size = 72,
                                  .tone = AppAvatarTone::primary});
    avatar->setObjectName(QStringLiteral("more-avatar"));
    auto *name = new TextLine(vm->displayName(), AppDesktopText::headingLg(), PaletteRole::text);
    name->setObjectName(QStringLiteral("more-display-name"));
    QList<QWidget *> who = {name};
    // The line under the name is either the retry notice or the specialty, not both: an unread
    // record wins, even if a specialty is at hand. A record that was read but has an empty
    // specialty adds no line at all.
    if (vm->recordUnread())
        who << partFailure(
            MoreViewModel::recordUnreadText(),
            [guard] {
                if (guard)
                    core::spawn(guard->retryRecord(), "MoreDesktop.retryRecord");
            },
            vm->busy(MoreViewModel::recordKey()), QStringLiteral("more-record-unread"), true);
    else if (!vm->specialty().isEmpty())
        who << new TextLine(vm->specialty(), AppDesktopText::body(), PaletteRole::textMuted);
    if (!vm->email().isEmpty())
        who << new TextLine(vm->email(), AppDesktopText::meta(), PaletteRole::textMuted);
    QList<QWidget *> tags;
    if (vm->verified()) {
        auto *verified = new AccountTag({.label = QStringLiteral("Verificado"),
                                         .background = PaletteRole::primarySoft,
                                         .foreground = PaletteRole::primary,
                                         .icon = LucideIcons::badgeCheck});
        verified->setObjectName(QStringLiteral("more-verified-badge"));
        tags << verified;
    }
    // The test is for presence, then the value is dereferenced: 50 reads "50 min", and no value
    // leaves the tag out.
    if (vm->slotDuration()) {
        auto *slot = new AccountTag(
            {.label = QString::number(*vm->slotDuration()) + QStringLiteral(" min"), .outlined = true});
        slot->setObjectName(QStringLiteral("more-slot-duration"));
        tags << slot;
    }
    // An empty row would still take up the column's spacing of 4, so it is added only when there
    // is a tag to show.
    if (!tags.isEmpty())
        who << row(tags, 8);
    auto *profileBody = new QWidget;
    auto *profileRow = new QHBoxLayout(profileBody);
    profileRow->setContentsMargins(0, 0, 0, 0);
    profileRow->setSpacing(18);
    // Held to the top, so the avatar stays level with the name when the notice, email or tags make
    // the text column taller. The text column has the only stretch and takes the remaining width.
    profileRow->addWidget(avatar, 0, Qt::AlignTop);
    profileRow->addWidget(column(who, 4), 1);
    auto *profileCard = new AppCard({.child = profileBody, .padding = QMargins(22, 22, 22, 22)});
    profileCard->setObjectName(QStringLiteral("more-profile"));

    // Admission card.
    auto *admissionTitle = new TextLine(QStringLiteral("Tu link de admisión"), AppDesktopText::heading(), PaletteRole::text);
    // Made before it is settled whether there is a link. Both branches without one delete it
    // again, so it must not be used after them.
    auto *receiving = new AccountTag({.label = QStringLiteral("Recibiendo solicitudes"),
                                      .background = PaletteRole::primarySoft,
                                      .foreground = PaletteRole::primary});
    receiving->setObjectName(QStringLiteral("more-receiving-tag"));
    auto *titleRow = new QWidget;
    auto *titleLayout = new QHBoxLayout(titleRow);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->addWidget(admissionTitle, 1);
    titleLayout->addWidget(receiving, 0, Qt::AlignVCenter);
    auto *copy = new AppButton({.label = QStringLiteral("Copiar"),
                                .onPressed = [guard] {
                                    if (guard)
                                        guard->copyLink();
                                },
                                .icon = LucideIcons::copy,
                                .variant = AppButtonVariant::secondary,
                                .size = AppButtonSize::small});
    copy->setObjectName(QStringLiteral("more-copy-link"));
    auto *share = new AppButton({.label = QStringLiteral("Compartir"),
                                 .onPressed = [guard] {
                                     if (guard)
                                         core::spawn(guard->shareOrCopyIntakeForm(), "MoreDesktop.shareOrCopyIntakeForm");
                                 },
                                 .icon = LucideIcons::share,
                                 .variant = AppButtonVariant::primary,
                                 .size = AppButtonSize::small});
    share->setObjectName(QStringLiteral("more-share-intake"));
    auto *linkField = new AccountLinkField({.text = vm->admissionLink(), .trailing = {copy, share}});
    linkField->setObjectName(QStringLiteral("more-admission-link"));

    // Both optionals are read once into locals, so the presence tests and the dereferences below
    // work on the same value.
    const std::optional<QString> defaultForm = vm->defaultFormularioNombre();
    const std::optional<QString> pendingLabel = vm->pendingRequestsLabel();
    auto *summary = new TextLine(QString(), AppDesktopText::meta(), PaletteRole::textMuted);
    summary->setObjectName(QStringLiteral("more-admission-summary"));
    // The summary is put together from styled pieces. With a default form "Ingreso" and a pending
    // label "2 nuevas" it reads "Por defecto: Ingreso · 2 nuevas". With just one of them the dot
    // is left out, and with neither the general sentence about the patient takes their place.
    QList<TextLine::Run> runs;
    if (defaultForm) {
        runs << TextLine::Run{QStringLiteral("Por defecto: "), AppDesktopText::meta(), PaletteRole::textMuted};
        runs << TextLine::Run{*defaultForm, AppDesktopText::metaStrong(), PaletteRole::text};
    }
    if (defaultForm && pendingLabel)
        runs << TextLine::Run{QStringLiteral(" · "), AppDesktopText::meta(), PaletteRole::textMuted};
    if (pendingLabel)
        runs << TextLine::Run{*pendingLabel, AppDesktopText::meta(), PaletteRole::textMuted};
    if (runs.isEmpty())
        runs << TextLine::Run{QStringLiteral("El paciente lo completa antes de pedir turno."), AppDesktopText::meta(),
                              PaletteRole::textMuted};
    summary->setRuns(runs);
    auto *preview = new AccountTextLink({.label = QStringLiteral("Vista previa"),
                                         .onTap = [guard] {
                                             if (guard)
                                                 core::spawn(guard->previewIntake(), "MoreDesktop.previewIntake");
                                         },
                                         .icon = LucideIcons::eye});
    preview->setObjectName(QStringLiteral("more-admission"));
    auto *change = new AccountTextLink({.label = QStringLiteral("Cambiar formulario"), .onTap = [guard] {
                                            if (guard)
                                                guard->openFormularios();
                                        }});
    change->setObjectName(QStringLiteral("more-change-form"));
    // Without a public link yet (an application in review) the card says so,
    // and offers nothing to copy or share.
    QWidget *linkPart = linkField;
    // `linkPart` ends up as one of three widgets: the link field, the retry notice or the pending
    // text. The unread case is tested first, because until the staff data is read a missing link
    // cannot be told from one that does not exist yet.
    if (vm->staffUnread()) {
        // The link is not known: nothing to copy or share.
        delete linkField;
        // The tag already sits in the title row. Deleting a widget also takes it out of its parent
        // and layout, so the title then has the whole row.
        delete receiving;
        linkPart = partFailure(
            MoreViewModel::staffUnreadText(),
            [guard] {
                if (guard)
                    core::spawn(guard->retryStaff(), "MoreDesktop.retryStaff");
            },
            vm->busy(MoreViewModel::staffKey()), QStringLiteral("more-staff-unread"), true);
    } else if (!vm->hasAdmissionLink()) {
        auto *pending = new TextLine(MoreViewModel::admissionLinkPendingText(), AppDesktopText::body(),
                                     PaletteRole::textMuted);
        pending->setObjectName(QStringLiteral("more-admission-pending"));
        // The field has not been placed in a layout, so no parent would free it.
        delete linkField;
        delete receiving;
        linkPart = pending;
    }
    // The title, summary and the two text links stay in all three cases; only `linkPart` and the
    // tag differ.
    auto *admissionCard =
        new AppCard({.child = column({titleRow, linkPart, summary, row({preview, change}, 12)}, 12),
                     .padding = QMargins(22, 20, 22, 16)});
    admissionCard->setObjectName(QStringLiteral("more-admission-card"));

    // Credits card.
    auto *creditsHeader = new QWidget;
    auto *creditsHeaderRow = new QHBoxLayout(creditsHeader);
    creditsHeaderRow->setContentsMargins(0, 0, 0, 0);
    creditsHeaderRow->setSpacing(10);
    auto *creditsIcon = new AccountIconTile({.icon = LucideIcons::coins, .size = 32, .iconSize = 16});
    creditsIcon->setObjectName(QStringLiteral("more-creditos-icon"));
    creditsHeaderRow->addWidget(creditsIcon, 0, Qt::AlignVCenter);
    // The title on the middle of its icon.
    auto *creditsTitle = new TextLine(QStringLiteral("Mis créditos"), AppDesktopText::title());
    creditsTitle->setObjectName(QStringLiteral("more-creditos-title"));
    creditsHeaderRow->addWidget(creditsTitle, 1, Qt::AlignVCenter);
    creditsHeaderRow->addWidget(new IconGlyph(LucideIcons::chevronRight, 18, PaletteRole::textMuted), 0, Qt::AlignVCenter);
    auto *balance = new TextLine(QString(), AppDesktopText::body(), PaletteRole::text);
    // Two runs on one line, so the figure can be large and the word beside it small and muted. The
    // two leading spaces in the second run are the gap between them.
    balance->setRuns({{vm->saldoCreditosLabel(), AppDesktopText::pageTitle(), PaletteRole::text},
                      {QStringLiteral("  disponibles"), AppDesktopText::body(), PaletteRole::textMuted}});
    balance->setObjectName(QStringLiteral("more-creditos-saldo"));
    const QString consumed = QString::number(vm->consumedPercentage()) + QStringLiteral(" % consumido del último pack");
    // The label takes the percentage as it is, the bar takes a fraction: 35 gives "35 %" and 0.35.
    // The bar clamps its value, so 130 would paint a full bar while the text still says 130.
    auto *bar = new MoreProgressBar(vm->consumedPercentage() / 100.0);
    // The bar is only painted and has no text of its own, so assistive tools get the same sentence
    // that is shown below it.
    bar->setAccessibleName(consumed);
    QList<QWidget *> creditsParts{creditsHeader, balance, bar,
                                  new TextLine(consumed, AppDesktopText::meta(), PaletteRole::textMuted)};
    // Keeps the header at index 0 and deletes the other three, which have no parent yet. `balance`
    // and `bar` point to deleted widgets after this and must not be touched further down.
    if (vm->creditsUnread()) {
        // No balance is shown that was never read.
        for (QWidget *part : creditsParts.mid(1))
            delete part;
        creditsParts = {creditsHeader};
    }
    auto *creditsBody = column(creditsParts, 10);
    // The whole card is one tap target. Letting the mouse pass through every descendant sends a
    // click on the icon, title or balance to the card, whose `onTap` opens the credits page. The
    // search is recursive, so it also reaches the widgets inside the header.
    for (QWidget *child : creditsBody->findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Added after the loop on purpose: placed before it, the notice would be made transparent to
    // the mouse too, and its retry could not be clicked apart from the card.
    if (vm->creditsUnread())
        creditsBody->layout()->addWidget(partFailure(
            MoreViewModel::creditsUnreadText(),
            [guard] {
                if (guard)
                    core::spawn(guard->retryCredits(), "MoreDesktop.retryCredits");
            },
            vm->busy(MoreViewModel::creditsKey()), QStringLiteral("more-creditos-unread"), true));
    auto *creditsCard = new AppCard({.child = creditsBody, .onTap = [guard] {
                                         if (guard)
                                             guard->openMiSuscripcion();
                                     }, .padding = QMargins(20, 18, 20, 18)});
    creditsCard->setObjectName(QStringLiteral("more-creditos"));

    auto *comunidad = new AccountNavTile({.icon = LucideIcons::usersRound,
                                          .title = QStringLiteral("Comunidad"),
                                          .subtitle = QStringLiteral("Red profesional, supervisiones y chat · Pronto"),
                                          .onTap = [guard] {
                                              if (guard)
                                                  guard->openComunidad();
                                          },
                                          .tone = AccountTileTone::ai});
    comunidad->setObjectName(QStringLiteral("more-comunidad"));
    auto *invite = new AccountNavTile({.icon = LucideIcons::userPlus,
                                       .title = QStringLiteral("Invitar colegas"),
                                       .subtitle = QStringLiteral("Comparte tu link con otros profesionales"),
                                       .onTap = [guard] {
                                           if (guard)
                                               guard->openInvitarColegas();
                                       },
                                       .tone = AccountTileTone::ai});
    invite->setObjectName(QStringLiteral("more-invite-colleague"));

    // Hidden before they have a parent; never shown here, which would open
    // each as a window of its own.
    if (failed)
        profileCard->hide();
    // A hidden widget takes neither room nor spacing in a box layout, so without the profile card
    // the admission card moves up to the top. The explicit `hide()` also holds when the parent is
    // shown later. The two minimum widths and the gap add up to 520 + 20 + 320 = 860.
    auto *columns = new DesktopColumns({.first = column({profileCard, admissionCard}, 16),
                                        .second = column({creditsCard, comunidad, invite}, 12),
                                        .firstFlex = 9,
                                        .secondFlex = 5,
                                        .firstMinWidth = 520,
                                        .secondMinWidth = 320,
                                        .gap = 20});

    // Settings grid.
    struct TileEntry {
        AppIcon icon;
        QString title;
        QString subtitle;
        // A pointer to a member function keeps the table plain data and lets one loop build all
        // the callbacks. Only actions that return void and take no arguments fit; one that returns
        // a `core::Task` would need another field and `core::spawn`.
        void (MoreViewModel::*action)();
        // Object name for the tile; an empty one leaves the tile unnamed.
        QString key;
    };
    const QList<TileEntry> entries = {
        {LucideIcons::fileText, QStringLiteral("Plantillas de nota"), QStringLiteral("Cómo se organiza cada nota"),
         &MoreViewModel::openPlantillas, QString()},
        {LucideIcons::bookOpen, QStringLiteral("Marcos terapéuticos"),
         QStringLiteral("El vocabulario con el que se escribe la nota"), &MoreViewModel::openMarcos, QString()},
        {LucideIcons::clipboardList, QStringLiteral("Formularios de admisión"),
         QStringLiteral("Las preguntas que responde un paciente nuevo"), &MoreViewModel::openFormularios,
         QStringLiteral("more-formularios")},
        {LucideIcons::settings, QStringLiteral("General"), QStringLiteral("Plantillas, marcos e idioma de la nota"),
         &MoreViewModel::openGeneral, QStringLiteral("more-general")},
        {LucideIcons::calendarDays, QStringLiteral("Agenda"), QStringLiteral("Horarios, modalidad y días libres"),
         &MoreViewModel::openAgenda, QStringLiteral("more-agenda")},
        {LucideIcons::slidersHorizontal, QStringLiteral("Reservas y cobros"),
         QStringLiteral("Reservas, cancelaciones y cobros"), &MoreViewModel::openConfiguraciones,
         QStringLiteral("more-configuraciones")},
        {LucideIcons::bell, QStringLiteral("Notificaciones"), QStringLiteral("Solicitudes, notas listas y recordatorios"),
         &MoreViewModel::openNotifications, QStringLiteral("more-notificaciones")},
    };
    QList<QWidget *> tiles;
    for (const TileEntry &entry : entries) {
        // The callback outlives `entries`, which is gone when this function returns, so it
        // captures its own copy of the member pointer and not a reference to the entry.
        auto action = entry.action;
        auto *tile = new AccountNavTile({.icon = entry.icon,
                                         .title = entry.title,
                                         .subtitle = entry.subtitle,
                                         .onTap = [guard, action] {
                                             if (guard)
                                                 (guard.data()->*action)();
                                         },
                                         .tone = AccountTileTone::primary});
        if (!entry.key.isEmpty())
            tile->setObjectName(entry.key);
        tiles << tile;
    }
    auto *settingsHeading = new TextLine(QStringLiteral("Ajustes"), AppDesktopText::heading(), PaletteRole::text);
    settingsHeading->setHeading(true);
    // The grid is capped at three columns; at that width the seven tiles fall into rows of three,
    // three and one.
    auto *settings = column(
        {settingsHeading, new DesktopGrid({.children = tiles, .minTileWidth = 300, .maxColumns = 3, .gap = 10})}, 12);

    // Footer.
    auto *logout = new MoreDangerButton(QStringLiteral("Cerrar sesión"), LucideIcons::logOut, [guard] {
        if (guard)
            core::spawn(guard->logout(), "MoreDesktop.logout");
    }, false);
    logout->setObjectName(QStringLiteral("more-logout"));
    // While the deletion runs, the link changes its label and gets no `onTap`, so a second
    // deletion cannot be started from it. As the page is rebuilt on `changed`, the normal link
    // returns with the first pass that finds the key no longer busy.
    const bool deleting = vm->busy(MoreViewModel::deleteAccountKey());
    AccountTextLink::Params deleteParams;
    deleteParams.label = deleting ? QStringLiteral("Eliminando cuenta...") : QStringLiteral("Eliminar cuenta");
    deleteParams.color = PaletteRole::danger;
    if (!deleting)
        deleteParams.onTap = [guard] {
            if (guard)
                core::spawn(guard->deleteAccount(), "MoreDesktop.deleteAccount");
        };
    auto *deleteAccount = new AccountTextLink(deleteParams);
    deleteAccount->setObjectName(QStringLiteral("more-delete-account"));
    auto *footer = new QWidget;
    auto *footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(0, 8, 0, 0);
    footerRow->addWidget(row({logout, deleteAccount}, 14, false));
    footerRow->addStretch(1);
    // The stretch added just before pushes the version to the right edge. Without a version text
    // nothing is added and the buttons stay on the left.
    if (!vm->versionText().isEmpty()) {
        auto *version = new TextLine(QStringLiteral("Halvora para escritorio · versión ") + vm->versionText(),
                                     AppDesktopText::meta(), PaletteRole::textMuted);
        version->setObjectName(QStringLiteral("more-version"));
        footerRow->addWidget(version, 0, Qt::AlignVCenter);
    }

    // Only the two columns go under the skeleton. The settings and the footer are added beside it,
    // so a running load does not cover navigation or logout.
    parts << new AppSkeleton({.loading = vm->busy(MoreViewModel::contentKey()), .child = columns});
    parts << settings << footer;
    // The swap comes last, when the tree is complete. What the earlier widgets held for
    // themselves, such as keyboard focus, is not carried over here.
    _content->setChild(column(parts, 24));
}

#include "moc_more_desktop_layout.cpp"
