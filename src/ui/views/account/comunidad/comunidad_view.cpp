/*
 * Builds the community page in a compact and a desktop form from shared pieces. Free functions
 * assemble the hero and the three feature cards with their sample illustrations; buildCompact and
 * buildDesktop then place them in a screen with bottom navigation or in a page with a grid, and
 * the constructor hands both builders to a LayoutHost. The texts are fixed, so the view model
 * serves only for actions and for the busy state of the compact invitation. Callbacks reach it
 * through a QPointer and do nothing once it is gone.
 */
#include "ui/views/account/comunidad/comunidad_view.h"

#include "core/async.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/account/comunidad/comunidad_illustrations.h"
#include "ui/views/account/comunidad/comunidad_view_model.h"
#include "ui/widgets/account/account_back_button.h"
#include "ui/widgets/account/account_icon_tile.h"
#include "ui/widgets/account/account_tag.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/app_screen.h"
#include "ui/widgets/common/desktop_grid.h"
#include "ui/widgets/common/desktop_page.h"
#include "ui/widgets/common/layout_host.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/common/wrap_row.h"
#include "ui/widgets/shell/app_bottom_nav.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// One text serves both layouts; only its style differs.
const QString kHeroText = QStringLiteral("Un espacio para no trabajar en soledad: conéctate con colegas, supervisa casos y "
                                         "conversa, siempre cuidando la confidencialidad de tus pacientes.");

// Stacks the children from top to bottom in a new box. The box starts without a parent, and its
// layout makes each child a child of the box, so whoever adopts the box gets the whole column with
// it.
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

// The desktop hero is the text column alone, while the compact one sets the same column beside the
// network drawing. Card and border share the primary role, so no outline shows, and the texts on
// it use onPrimary.
QWidget *hero(bool desktop)
{
    auto *pill = new AccountTag({.label = QStringLiteral("Próximamente"),
                                 .background = PaletteRole::ai,
                                 .foreground = PaletteRole::onAi});
    auto *heading = new TextLine(QStringLiteral("Comunidad"), desktop ? AppDesktopText::pageTitle() : AppTextStyles::displayMd(),
                                 PaletteRole::onPrimary);
    heading->setObjectName(QStringLiteral("comunidad-shell"));
    heading->setHeading(true);
    auto *text = new TextLine(kHeroText, desktop ? AppDesktopText::body() : AppTextStyles::body(), PaletteRole::onPrimary);
    // The pill gets a row of its own with a stretch behind it. Placed directly in the column it
    // would be given the full column width; here the stretch takes the spare width and the pill
    // stays at the left.
    auto *pillRow = new QWidget;
    auto *pillLayout = new QHBoxLayout(pillRow);
    pillLayout->setContentsMargins(0, 0, 0, 0);
    pillLayout->addWidget(pill);
    pillLayout->addStretch(1);
    auto *texts = column({pillRow, heading, text}, 10);
    QWidget *body = texts;
    if (!desktop) {
        body = new QWidget;
        auto *row = new QHBoxLayout(body);
        row->setContentsMargins(0, 0, 0, 0);
        // Only the texts have a stretch factor, so they take whatever width the fixed 96 × 80
        // drawing leaves.
        row->addWidget(texts, 1);
        auto *drawing = new ComunidadNetworkDrawing;
        drawing->setFixedSize(96, 80);
        // The effect fades the finished picture as one, so the line ends under the discs stay
        // hidden. Fading each colour in the painting code would let them show through.
        auto *opacity = new QGraphicsOpacityEffect(drawing);
        opacity->setOpacity(0.55);
        drawing->setGraphicsEffect(opacity);
        row->addWidget(drawing, 0, Qt::AlignTop);
    }
    auto *card = new AppCard({.child = body,
                              .padding = QMargins(22, 22, 22, 22),
                              .backgroundColor = PaletteRole::primary,
                              .borderColor = PaletteRole::primary});
    card->setObjectName(QStringLiteral("comunidad-hero"));
    return card;
}

// Shows a made-up case summary: a header row, one paragraph with emphasised words, a set of tags
// and a comment count. The layout changes the title's case and style, the mark beside it and the
// break after the first sentence.
QWidget *summaryIllustration(bool desktop)
{
    QList<QWidget *> parts;
    auto *title = new TextLine(desktop ? QStringLiteral("Resumen del caso") : QStringLiteral("RESUMEN DEL CASO"),
                               desktop ? AppDesktopText::title() : AppTextStyles::overline(), PaletteRole::text);
    auto *header = new QWidget;
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->addWidget(title, 1);
    // On desktop the mark beside the title is a filled tag; the compact header uses a plain
    // caption in the same colour role. The title's stretch factor pushes either one to the right
    // edge.
    if (desktop)
        headerRow->addWidget(new AccountTag({.label = QStringLiteral("Generado por Halvora"),
                                             .background = PaletteRole::aiSoft,
                                             .foreground = PaletteRole::ai}));
    else
        headerRow->addWidget(new TextLine(QStringLiteral("Resumen automático"), AppTextStyles::caption(), PaletteRole::ai));
    parts << header;
    auto *summary = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::text);
    // The text begins with the full stop that closes the opening phrase. The compact version then
    // breaks the line, while the desktop one runs on in the same paragraph.
    const QString rest = desktop ? QStringLiteral(". Consulta por ataques de pánico tras un cambio laboral. Mejoró el "
                                                  "sueño; persiste la evitación del transporte.")
                                 : QStringLiteral(".\nConsulta por ataques de pánico tras un cambio laboral. Mejoró el "
                                                  "sueño; persiste la evitación del transporte.");
    // The line is created empty because its content comes from these runs. Joined, they read
    // "Mujer de 30 a 35 años, profesional." followed by the rest, with the two emphasised parts in
    // the ai colour. The comma is a run of its own so that it keeps the ordinary style.
    summary->setRuns({{QStringLiteral("Mujer de 30 a 35 años"), AppTextStyles::label(), PaletteRole::ai},
                      {QStringLiteral(", "), AppTextStyles::meta(), PaletteRole::text},
                      {QStringLiteral("profesional"), AppTextStyles::label(), PaletteRole::ai},
                      {rest, AppTextStyles::meta(), PaletteRole::text}});
    parts << summary;
    QList<QWidget *> tagItems;
    // These are plain char literals with accented letters, so they must be decoded as UTF-8; read
    // as Latin-1, the á in "pánico" would become two wrong characters.
    for (const char *tag : {"Mujer", "Profesional", "Ataques de pánico", "Problemas de sueño"})
        tagItems << new AccountTag({.label = QString::fromUtf8(tag), .outlined = true});
    parts << new WrapRow({.items = tagItems, .spacing = 6, .runSpacing = 6});
    parts << new TextLine(QStringLiteral("4 colegas comentaron"), AppTextStyles::caption(), PaletteRole::textMuted);
    return column(parts, 8);
}

// An own message is filled with the primary colour and its border matches the fill; a received one
// has the surface colour and needs a visible border to stand out.
QWidget *bubble(const QString &text, bool own)
{
    auto *line = new TextLine(text, AppTextStyles::meta(), own ? PaletteRole::onPrimary : PaletteRole::text);
    return new AppCard({.child = line,
                        .padding = QMargins(12, 8, 12, 8),
                        .radius = 14,
                        .backgroundColor = own ? PaletteRole::primary : PaletteRole::surface,
                        .borderColor = own ? PaletteRole::primary : PaletteRole::border});
}

// Lays out a short exchange: the received message with its sender at the left, the own reply at
// the right and a status pill in the middle below. Both layouts get the same picture.
QWidget *chatIllustration(bool desktop)
{
    auto *sender = new TextLine(QStringLiteral("Lic. Mariana Ruiz"), AppTextStyles::caption(), PaletteRole::textMuted);
    auto *incoming = bubble(QStringLiteral("¿Tienes lugar los jueves? Tengo una paciente que se muda a tu zona."), false);
    auto *own = bubble(QStringLiteral("Sí, jueves a las 16. Pásame la transferencia y lo coordinamos."), true);
    auto *inRow = new QWidget;
    auto *inLayout = new QHBoxLayout(inRow);
    inLayout->setContentsMargins(0, 0, 0, 0);
    // The factors 17 and 3 share the row as 85 and 15 per cent: in a row 300 wide the bubble gets
    // about 255 and 45 stay empty. The reply row puts the stretch first, which moves its bubble to
    // the right.
    inLayout->addWidget(column({sender, incoming}, 4), 17);
    inLayout->addStretch(3);
    auto *outRow = new QWidget;
    auto *outLayout = new QHBoxLayout(outRow);
    outLayout->setContentsMargins(0, 0, 0, 0);
    outLayout->addStretch(3);
    outLayout->addWidget(own, 17);
    auto *pill = new AccountTag({.label = QStringLiteral("Transferencia solicitada"),
                                 .background = PaletteRole::primarySoft,
                                 .foreground = PaletteRole::primary});
    auto *pillRow = new QWidget;
    auto *pillLayout = new QHBoxLayout(pillRow);
    pillLayout->setContentsMargins(0, 0, 0, 0);
    // Equal stretches on both sides centre the pill at its natural width.
    pillLayout->addStretch(1);
    pillLayout->addWidget(pill);
    pillLayout->addStretch(1);
    Q_UNUSED(desktop);
    return column({inRow, outRow, pillRow}, 8);
}

// The caption is the same in both layouts; only the avatars change their shape and colours with
// the flag.
QWidget *networkIllustration(bool desktop)
{
    return column({new ComunidadAvatars(desktop),
                   new TextLine(QStringLiteral("Psicólogos, psiquiatras y terapeutas de toda Latinoamérica"),
                                AppTextStyles::caption(), PaletteRole::textMuted)},
                  8);
}

// Nests two cards: a muted inner box around the illustration, and an outer card around the whole
// column. The flag only selects the styles of title and body here, so the caller must build the
// illustration for the same layout.
QWidget *featureCard(AppIcon icon, const QString &label, const QString &heading, const QString &text,
                     QWidget *illustration, bool desktop)
{
    auto *head = new QWidget;
    auto *headRow = new QHBoxLayout(head);
    headRow->setContentsMargins(0, 0, 0, 0);
    headRow->setSpacing(10);
    headRow->addWidget(new AccountIconTile({.icon = icon, .background = PaletteRole::aiSoft, .iconColor = PaletteRole::ai,
                                            .size = 32, .iconSize = 16}));
    auto *caption = new TextLine(label, AppTextStyles::overline(), PaletteRole::ai);
    // Callers pass the label in ordinary case, such as "Red profesional"; the capitals are set
    // here.
    caption->setUpperCase(true);
    headRow->addWidget(caption, 1);
    auto *title = new TextLine(heading, desktop ? AppDesktopText::heading() : AppTextStyles::title(), PaletteRole::text);
    auto *body = new TextLine(text, desktop ? AppDesktopText::body() : AppTextStyles::body(), PaletteRole::textMuted);
    auto *box = new AppCard({.child = illustration,
                             .padding = QMargins(14, 14, 14, 14),
                             .radius = 12,
                             .backgroundColor = PaletteRole::surfaceMuted,
                             .borderColor = PaletteRole::surfaceMuted});
    box->setAccessibleName(QString());
    // The cast below relies on column() installing a QVBoxLayout; a different layout there would
    // make the cast invalid.
    auto *content = column({head, title, body, box}, 10);
    // Cards of one grid row share its height: the spare height goes below.
    static_cast<QVBoxLayout *>(content->layout())->addStretch(1);
    return new AppCard({.child = content});
}

// Creates new widgets on each call, because a widget can sit in only one parent and each layout
// needs its own set. The list order is the order of the cards on the page. Of the wording passed
// to the cards, only the supervision text depends on the layout, with a shorter version for the
// desktop.
QList<QWidget *> features(bool desktop)
{
    const QString supervision =
        desktop ? QStringLiteral("Halvora genera un resumen del caso omitiendo toda la información personal sensible. Lo "
                                 "refinas, lo compartes con los colegas que quieras y conversan en la plataforma.")
                : QStringLiteral("Halvora te ayuda a generar automáticamente un resumen del caso, omitiendo toda la "
                                 "información personal sensible del paciente, que puedes refinar y posteriormente "
                                 "compartir con los colegas que quieras, e interactuar a través de la plataforma.");
    return {featureCard(LucideIcons::users, QStringLiteral("Red profesional"),
                        QStringLiteral("La primera red de profesionales de la salud mental en Latinoamérica"),
                        QStringLiteral("Encuentra colegas por enfoque, especialidad o país, y arma tu propia red de "
                                       "derivación y consulta."),
                        networkIllustration(desktop), desktop),
            featureCard(LucideIcons::fileText, QStringLiteral("Supervisiones"),
                        QStringLiteral("Supervisa casos sin exponer a tu paciente"), supervision,
                        summaryIllustration(desktop), desktop),
            featureCard(LucideIcons::messageCircle, QStringLiteral("Chat"),
                        QStringLiteral("Contacto directo con tus colegas"),
                        QStringLiteral("Solicita transferencias, discute casos o simplemente comparte opiniones y "
                                       "experiencias."),
                        chatIllustration(desktop), desktop)};
}

} // namespace

// The view takes over the view model, whether it was passed in or created here: as a child it is
// deleted with the view. A caller must therefore not delete it afterwards or give it to a second
// view.
ComunidadView::ComunidadView(ComunidadViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _vm(viewModel ? viewModel : new ComunidadViewModel)
{
    setObjectName(QStringLiteral("comunidad-view"));
    _vm->setParent(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ComunidadViewModel *vm = _vm;
    // The pages go in as functions, so the host can build one when it needs it. Page and view
    // model both end with this view, and the page's callbacks check their guards instead of
    // relying on which is deleted first.
    layout->addWidget(new LayoutHost([vm] { return buildCompact(vm); }, [vm] { return buildDesktop(vm); }));
}

// Puts hero, feature cards and invitation card in one scroll order above the bottom navigation.
// The view model must not be null, since the button connects to its signal.
QWidget *ComunidadView::buildCompact(ComunidadViewModel *vm)
{
    QPointer<ComunidadViewModel> guard(vm);
    QList<QWidget *> children{hero(false)};
    children << features(false);
    // No press handler is given here, because sync() below sets it according to the busy state.
    auto *invite = new AppButton({.label = QStringLiteral("Invita a tus colegas para que se sumen"),
                                  .icon = LucideIcons::userPlus,
                                  .fullWidth = true});
    invite->setObjectName(QStringLiteral("comunidad-invitar"));
    // Matches the button to the view model: no handler while an invitation is running, the sharing
    // handler otherwise. invitarColegas() checks the same key again, so a tap that slips in before
    // an update starts no second share.
    auto sync = [guard, invite] {
        if (!guard)
            return;
        if (guard->busy(ComunidadViewModel::invitarKey()))
            invite->setOnPressed({});
        else
            invite->setOnPressed([guard] {
                // The guard is tested again at the press, which can come long after sync() ran.
                // The handler cannot wait for the task, so it spawns it and returns.
                if (guard)
                    core::spawn(guard->invitarColegas(), "ComunidadView.invitarColegas");
            });
    };
    // The first call covers a page built while an invitation is already running; waiting for the
    // next change would leave the button without the right state until then.
    sync();
    // With the button as context the connection ends when the button is destroyed. That lets sync
    // keep a plain pointer to it, even though the view model may outlive this page.
    QObject::connect(vm, &core::BaseViewModel::changed, invite, sync);
    children << new AppCard({.child = column({new TextLine(QStringLiteral("Sé de los primeros en entrar"),
                                                           AppTextStyles::title(), PaletteRole::text),
                                              new TextLine(QStringLiteral("Te avisamos apenas Comunidad esté disponible."),
                                                           AppTextStyles::body(), PaletteRole::textMuted),
                                              invite},
                                             10)});
    AppBottomNav::Params nav;
    nav.currentTab = AppTab::comunidad;
    // A tap is only passed on as a task; the view model decides where it leads, and the view
    // changes no page itself.
    nav.onTap = [guard](AppTab tab) {
        if (guard)
            core::spawn(guard->onTabSelected(tab), "ComunidadView.onTabSelected");
    };
    auto *screen = new AppScreen({.children = children, .topPadding = 16, .bottomNavigation = new AppBottomNav(nav)});
    screen->setObjectName(QStringLiteral("comunidad-compact"));
    return screen;
}

// Stacks an optional back row, the hero, the feature grid and the invitation card. There is no
// bottom navigation here.
QWidget *ComunidadView::buildDesktop(ComunidadViewModel *vm)
{
    QPointer<ComunidadViewModel> guard(vm);
    QList<QWidget *> children;
    // The result may be null, and the page then starts with the hero. Otherwise the button gets a
    // row of its own, where the stretch keeps it at the left.
    if (auto *back = AccountBackButton::maybeOf(core::locator().get<core::NavigationService>(), [guard] {
            if (guard)
                guard->goBack();
        })) {
        auto *row = new QWidget;
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(back);
        layout->addStretch(1);
        children << row;
    }
    children << hero(true);
    // By these limits three cards fit side by side from a width of 992: three times 320 plus two
    // gaps of 16.
    children << new DesktopGrid({.children = features(true), .minTileWidth = 320, .maxColumns = 3, .gap = 16});
    // This button opens the invitations page instead of sharing at once, so it does not follow the
    // busy key and its handler is set only once.
    auto *invite = new AppButton({.label = QStringLiteral("Invitar colegas"),
                                  .onPressed = [guard] {
                                      if (guard)
                                          guard->openInvitarColegas();
                                  },
                                  .icon = LucideIcons::userPlus,
                                  .size = AppButtonSize::medium});
    // The compact button has the same object name, so a lookup by name works in either layout.
    invite->setObjectName(QStringLiteral("comunidad-invitar"));
    auto *inviteRow = new QWidget;
    auto *inviteLayout = new QHBoxLayout(inviteRow);
    inviteLayout->setContentsMargins(0, 0, 0, 0);
    // The texts take the spare width, which leaves the button at its natural size at the right
    // edge, centred against the two lines.
    inviteLayout->addWidget(column({new TextLine(QStringLiteral("Sé de los primeros en entrar"), AppDesktopText::heading(),
                                                 PaletteRole::text),
                                    new TextLine(QStringLiteral("Te avisamos apenas Comunidad esté disponible."),
                                                 AppDesktopText::body(), PaletteRole::textMuted)},
                                   4),
                            1);
    inviteLayout->addWidget(invite, 0, Qt::AlignVCenter);
    children << new AppCard({.child = inviteRow, .padding = QMargins(22, 18, 22, 18)});
    auto *page = new DesktopPage({.children = children});
    page->setObjectName(QStringLiteral("comunidad-desktop"));
    return page;
}

#include "moc_comunidad_view.cpp"
