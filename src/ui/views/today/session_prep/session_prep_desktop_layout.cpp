/*
 * Lays out the desktop page shown before a session: a header, then two columns, with the patient
 * and the recap in one and the assistant, general note, note style and consent in the other. The
 * constructor builds the widgets once, with empty texts; refresh() fills them from the view model,
 * on every change it signals and each time the page is shown. The pieces whose widgets vary (back
 * link, recap body, template tile) are built again only when they differ from what was last drawn.
 * Presses go the other way, as calls on the view model.
 */
#include "ui/views/today/session_prep/session_prep_desktop_layout.h"

#include "core/async.h"
#include "core/focus_keeper.h"
#include "ui/theme/app_desktop_text.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/today/session_prep/session_prep_view_model.h"
#include "ui/widgets/common/back_link.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/app_skeleton.h"
#include "ui/widgets/common/box_rows.h"
#include "ui/widgets/common/desktop_columns.h"
#include "ui/widgets/common/desktop_page.h"
#include "ui/widgets/common/desktop_page_header.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/load_failed_notice.h"
#include "ui/widgets/common/screen_keys.h"
#include "ui/widgets/common/source_chip.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/common/wrap_row.h"
#include "ui/widgets/templates/plantilla_siglas.h"
#include "ui/widgets/today/today_initials_circle.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

using models::PrepRecapSource;

namespace {

// A "•" and the text.
QWidget *bullet(const QString &text)
{
    // The stretches give the dot its own width and the text the rest, so wrapped lines stay clear
    // of the dot.
    auto *line = new TextLine(text, AppDesktopText::body());
    return BoxRows::row({new TextLine(QStringLiteral("•"), AppDesktopText::body(), PaletteRole::ai), line}, 8, {0, 1});
}

// A square tile with an icon, in place of a template's letters.
QWidget *iconTile(char16_t icon, int side)
{
    // The icon's 14 and a padding of 6 on each side make 26, the side refreshNoteStyle() asks for;
    // a smaller side would need a smaller padding to leave the icon its room.
    auto *tile = new AppCard({.child = new IconGlyph(icon, 14, ThemeColor(PaletteRole::primary)),
                              .padding = QMargins(6, 6, 6, 6),
                              .radius = 6,
                              .backgroundColor = ThemeColor(PaletteRole::primarySoft),
                              .borderColor = ThemeColor(PaletteRole::primarySoft)});
    tile->setFixedSize(side, side);
    return tile;
}

} // namespace

// The widgets here belong to the widget tree and are only pointed at, so deleting this struct
// frees none of them. The plain values among them (`backLabel`, `backShown`, `recapKey`,
// `styleTileKey`) remember what was last drawn, and must change together with the widgets they
// describe.
struct SessionPrepDesktopLayout::Parts {
    QVBoxLayout *backSlot = nullptr;
    QString backLabel;
    bool backShown = false;
    DesktopPageHeader *header = nullptr;
    TextLine *eyebrow = nullptr;
    TextLine *error = nullptr;
    LoadFailedNotice *failure = nullptr;

    TodayInitialsCircle *initials = nullptr;
    TextLine *name = nullptr;
    TextLine *meta = nullptr;
    AppButton *openPatient = nullptr;

    TextLine *recapTitle = nullptr;
    QVBoxLayout *recapBody = nullptr;
    QString recapKey;

    AppCard *ask = nullptr;
    TextLine *askText = nullptr;
    AppCard *generalNote = nullptr;
    TextLine *generalNoteTitle = nullptr;
    AppCard *generalNoteArea = nullptr;
    TextLine *generalNoteText = nullptr;
    AppCard *noteStyle = nullptr;
    AppButton *change = nullptr;
    QHBoxLayout *styleTileSlot = nullptr;
    QString styleTileKey;
    TextLine *templateName = nullptr;
    TextLine *frameworkLabel = nullptr;
    IconGlyph *consentIcon = nullptr;
    TextLine *consentText = nullptr;
};

// The order matters near the end: the widgets exist before refresh() is connected and called,
// because it writes to nearly all of them without a null check. A null view model is accepted and
// leaves the page with its empty texts.
SessionPrepDesktopLayout::SessionPrepDesktopLayout(SessionPrepViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _viewModel(viewModel), _p(new Parts)
{
    setObjectName(QStringLiteral("session-prep-desktop"));
    setAccessibleName(QStringLiteral("Antes de la sesión"));
    // Becomes null when the view model is destroyed, so a press that comes later does nothing.
    QPointer<SessionPrepViewModel> vm(viewModel);
    // Turns a method of the view model into a press handler. The view model is looked up at the
    // time of the press, and `where` is kept as a bare pointer, so it has to be a string that
    // outlives the button, as a literal does.
    const auto run = [vm](core::Task<> (SessionPrepViewModel::*operation)(), const char *where) {
        return [vm, operation, where] {
            if (vm)
                core::spawn((vm.data()->*operation)(), where);
        };
    };

    // The back link lives outside the placeholder.
    auto *back = new QWidget;
    // An empty slot that refresh() fills or clears; the rest of the page keeps its place in the
    // widget tree when the link comes or goes.
    _p->backSlot = new QVBoxLayout(back);
    _p->backSlot->setContentsMargins(0, 0, 0, 0);

    AppButton::Params start;
    start.label = QStringLiteral("Iniciar sesión y grabar");
    start.icon = LucideIcons::mic;
    start.size = AppButtonSize::small;
    start.onPressed = run(&SessionPrepViewModel::startSession, "SessionPrepViewModel.startSession");
    auto *startButton = new AppButton(start);
    startButton->setObjectName(QStringLiteral("session-prep-start"));
    DesktopPageHeader::Params header;
    header.title = QStringLiteral("Antes de la sesión");
    // The line is there from the start and hidden while it has nothing to say.
    header.eyebrow = QStringLiteral(" ");
    header.actions = {startButton};
    _p->header = new DesktopPageHeader(header);
    _p->header->setObjectName(QStringLiteral("session-prep-header"));
    // Found by object name among the header's children. findChild() gives null when the name is
    // not there, which is why refresh() tests this pointer and not the others.
    _p->eyebrow = _p->header->findChild<TextLine *>(QStringLiteral("desktop-page-eyebrow"));

    _p->error = new TextLine(QString(), AppDesktopText::body(), PaletteRole::danger);
    _p->error->setObjectName(QStringLiteral("session-prep-error"));

    // Left column: the patient and the recap.
    _p->initials = new TodayInitialsCircle(QString(), 52, TodayInitialsCircle::Tone::primary);
    _p->name = new TextLine(QString(), AppDesktopText::heading());
    _p->name->setMaxLines(1);
    // The name takes the free width of the card's row and is cut with an ellipsis, so the initials
    // and “Ver ficha” keep theirs.
    _p->name->setElide(true);
    _p->name->setObjectName(QStringLiteral("session-prep-name"));
    _p->meta = new TextLine(QString(), AppDesktopText::meta(), PaletteRole::textMuted);
    _p->meta->setObjectName(QStringLiteral("session-prep-patient-line"));
    AppButton::Params ficha;
    ficha.label = QStringLiteral("Ver ficha");
    ficha.variant = AppButtonVariant::text;
    ficha.size = AppButtonSize::small;
    ficha.onPressed = run(&SessionPrepViewModel::openPatient, "SessionPrepViewModel.openPatient");
    _p->openPatient = new AppButton(ficha);
    _p->openPatient->setObjectName(QStringLiteral("session-prep-open-patient"));
    auto *texts = new QWidget;
    {
        auto *column = new QVBoxLayout(texts);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        column->addWidget(_p->name);
        column->addWidget(_p->meta);
    }
    auto *patientCard = new AppCard({.child = BoxRows::row({_p->initials, texts, _p->openPatient}, 14, {0, 1, 0})});
    patientCard->setObjectName(QStringLiteral("session-prep-patient-card"));

    _p->recapTitle = new TextLine(QString(), AppDesktopText::headingSm());
    _p->recapTitle->setObjectName(QStringLiteral("session-prep-recap-title"));
    auto *recapContent = new QWidget;
    auto *recapColumn = new QVBoxLayout(recapContent);
    recapColumn->setContentsMargins(0, 0, 0, 0);
    recapColumn->setSpacing(12);
    recapColumn->addWidget(BoxRows::row({new IconGlyph(LucideIcons::sparkles, 18, ThemeColor(PaletteRole::ai)), _p->recapTitle},
                                8, {0, 1}));
    auto *recapBody = new QWidget;
    // The body has a layout of its own so that refreshRecap() can clear it without touching the
    // icon and the title above.
    _p->recapBody = new QVBoxLayout(recapBody);
    _p->recapBody->setContentsMargins(0, 0, 0, 0);
    _p->recapBody->setSpacing(8);
    recapColumn->addWidget(recapBody);
    auto *recapCard = new AppCard({.child = recapContent});
    recapCard->setObjectName(QStringLiteral("session-prep-recap"));

    auto *left = new QWidget;
    left->setObjectName(QStringLiteral("session-prep-main-column"));
    {
        auto *column = new QVBoxLayout(left);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(16);
        column->addWidget(patientCard);
        column->addWidget(recapCard);
        column->addStretch(1);
    }

    // Right column: the assistant, the general note, the note style and the consent.
    _p->askText = new TextLine(QString(), AppDesktopText::body(), PaletteRole::textMuted);
    _p->askText->setMaxLines(1);
    _p->askText->setElide(true);
    // The whole card is the button. Its radius of 26 is half the fixed height of 52, which rounds
    // the ends fully; the two have to change together.
    _p->ask = new AppCard({.child = BoxRows::row({new IconGlyph(LucideIcons::sparkles, 18, ThemeColor(PaletteRole::ai)), _p->askText,
                                          new IconGlyph(LucideIcons::arrowRight, 16, ThemeColor(PaletteRole::textMuted))},
                                         10, {0, 1, 0}),
                           .onTap = run(&SessionPrepViewModel::askAboutPatient, "SessionPrepViewModel.askAboutPatient"),
                           .padding = QMargins(16, 0, 16, 0),
                           .radius = 26});
    _p->ask->setFixedHeight(52);
    _p->ask->setObjectName(QStringLiteral("session-prep-ask"));

    _p->generalNoteTitle = new TextLine(QString(), AppDesktopText::headingSm());
    _p->generalNoteTitle->setMaxLines(1);
    _p->generalNoteTitle->setElide(true);
    _p->generalNoteText = new TextLine(QString(), AppDesktopText::body());
    // A longer note is cut after six lines, so it cannot push the note style and the consent far
    // down the column.
    _p->generalNoteText->setMaxLines(6);
    _p->generalNoteText->setElide(true);
    _p->generalNoteText->setObjectName(QStringLiteral("session-prep-general-note-text"));
    {
        auto *pencil = new IconGlyph(LucideIcons::pencil, 16, ThemeColor(PaletteRole::textMuted));
        auto *row = new QWidget;
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(10);
        line->addWidget(_p->generalNoteText, 1);
        line->addWidget(pencil, 0, Qt::AlignTop);
        _p->generalNoteArea = new AppCard({.child = row,
                                           .onTap = run(&SessionPrepViewModel::openGeneralNote,
                                                        "SessionPrepViewModel.openGeneralNote"),
                                           .padding = QMargins(12, 12, 12, 12),
                                           .radius = 12,
                                           .backgroundColor = ThemeColor(PaletteRole::surfaceMuted)});
    }
    _p->generalNoteArea->setObjectName(QStringLiteral("session-prep-general-note"));
    _p->generalNoteArea->setMinimumHeight(96);
    auto *generalContent = new QWidget;
    {
        auto *column = new QVBoxLayout(generalContent);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(10);
        column->addWidget(BoxRows::row({_p->generalNoteTitle,
                                new TextLine(QStringLiteral("Solo la ves tú"), AppDesktopText::caption(),
                                             PaletteRole::textMuted)},
                               8, {1, 0}));
        column->addWidget(_p->generalNoteArea);
    }
    _p->generalNote = new AppCard({.child = generalContent});
    _p->generalNote->setObjectName(QStringLiteral("session-prep-general-note-card"));

    AppButton::Params change;
    change.label = QStringLiteral("Cambiar");
    change.variant = AppButtonVariant::text;
    change.size = AppButtonSize::small;
    change.onPressed = run(&SessionPrepViewModel::chooseNoteStyle, "SessionPrepViewModel.chooseNoteStyle");
    _p->change = new AppButton(change);
    _p->change->setObjectName(QStringLiteral("session-prep-change-style"));
    _p->templateName = new TextLine(QString(), AppDesktopText::label());
    _p->templateName->setObjectName(QStringLiteral("session-prep-template"));
    _p->frameworkLabel = new TextLine(QString(), AppDesktopText::meta(), PaletteRole::textMuted);
    _p->frameworkLabel->setObjectName(QStringLiteral("session-prep-framework"));
    auto *tileHolder = new QWidget;
    // Holds one tile, either the template's letters or a plain icon; refreshNoteStyle() swaps it.
    _p->styleTileSlot = new QHBoxLayout(tileHolder);
    _p->styleTileSlot->setContentsMargins(0, 0, 0, 0);
    auto *styleTexts = new QWidget;
    {
        auto *column = new QVBoxLayout(styleTexts);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        column->addWidget(_p->templateName);
        column->addWidget(_p->frameworkLabel);
    }
    auto *styleContent = new QWidget;
    {
        auto *column = new QVBoxLayout(styleContent);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(10);
        column->addWidget(BoxRows::row({new TextLine(QStringLiteral("Cómo se escribirá la nota"), AppDesktopText::headingSm()),
                                _p->change},
                               8, {1, 0}));
        column->addWidget(BoxRows::row({tileHolder, styleTexts}, 12, {0, 1}));
    }
    _p->noteStyle = new AppCard({.child = styleContent});
    _p->noteStyle->setObjectName(QStringLiteral("session-prep-note-style"));

    _p->consentIcon = new IconGlyph(LucideIcons::shieldCheck, 16, ThemeColor(PaletteRole::primary));
    _p->consentText = new TextLine(QString(), AppDesktopText::meta(), PaletteRole::primary);
    _p->consentText->setObjectName(QStringLiteral("session-prep-consent"));
    // Kept as a local: refresh() changes its icon and text but not its visibility, which is left
    // to the failure notice.
    auto *consent = BoxRows::row({_p->consentIcon, _p->consentText}, 8, {0, 1});

    auto *right = new QWidget;
    right->setObjectName(QStringLiteral("session-prep-side-column"));
    {
        auto *column = new QVBoxLayout(right);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(16);
        column->addWidget(_p->ask);
        column->addWidget(_p->generalNote);
        column->addWidget(_p->noteStyle);
        column->addWidget(consent);
        column->addStretch(1);
    }

    // Both columns at their least width need 460 + 24 + 300 = 784; beyond their minimums they are
    // weighted five to three.
    _columns = new DesktopColumns({.first = left,
                                   .second = right,
                                   .firstFlex = 5,
                                   .secondFlex = 3,
                                   .firstMinWidth = 460,
                                   .secondMinWidth = 300,
                                   .gap = 24});
    _columns->setObjectName(QStringLiteral("session-prep-columns"));

    // A patient that could not be read: the failure under the header, and no
    // recap or consent it did not receive (the general note and the note
    // style follow it in `refresh`).
    _p->failure = new LoadFailedNotice(viewModel, {.name = QStringLiteral("session-prep-load-error"),
                                                   .message = QStringLiteral("No se pudo cargar el paciente."),
                                                   .desktop = true});
    // Its own height: the page's spare height stays below the columns.
    _p->failure->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    _p->failure->withhold(recapCard);
    _p->failure->withhold(consent);

    auto *body = new QWidget;
    {
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(20);
        column->addWidget(_p->header);
        column->addWidget(_p->error);
        column->addWidget(_p->failure);
        column->addWidget(_columns);
    }
    // Starts without the placeholder; the refresh() at the end of the constructor sets it from the
    // view model's state.
    _skeleton = new AppSkeleton({.loading = false, .child = body});
    _skeleton->setObjectName(QStringLiteral("session-prep-loading"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new DesktopPage({.children = {back, _skeleton}, .spacing = 12}));

    // The back link and the recap come with the session, after the side
    // column was built: Tab still reads the page from the top, the main
    // column before the side one.
    QWidget *pageHeader = _p->header;
    QWidget *error = _p->error;
    QWidget *failure = _p->failure;
    core::FocusKeeper::keepOrder(this, [back, pageHeader, error, failure, left, right] {
        return QList<QWidget *>{back, pageHeader, error, failure, left, right};
    });

    auto *keys = new ScreenKeys(this);
    // The shortcut is built from the same method as the button, so both start the session the same
    // way. Qt reads CTRL as Command on macOS.
    keys->add({QKeySequence(Qt::CTRL | Qt::Key_R)}, run(&SessionPrepViewModel::startSession, "SessionPrepViewModel.startSession"));
    if (viewModel)
        connect(viewModel, &core::BaseViewModel::changed, this, &SessionPrepDesktopLayout::refresh);
    refresh();
}

SessionPrepDesktopLayout::~SessionPrepDesktopLayout()
{
    delete _p;
}

void SessionPrepDesktopLayout::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The pages below may have changed while this one was hidden.
    refresh();
}

// Runs after any change, without being told which, so it copies the whole state each time. With no
// view model it returns at once and leaves the page as it was.
void SessionPrepDesktopLayout::refresh()
{
    if (!_viewModel)
        return;
    const SessionPrepViewModel &vm = *_viewModel;
    // For the handlers made below: they outlive this call, so they hold a pointer that turns null
    // with the view model rather than the reference above.
    QPointer<SessionPrepViewModel> guard(_viewModel);

    // Back link, only when there is somewhere to go back to.
    const bool showBack = vm.canGoBack();
    const QString backLabel = vm.backLabel();
    // Rebuilding only on a difference keeps the same link, and a keyboard focus on it, through
    // unrelated changes. Both values are compared, since the label can change while the link stays
    // shown.
    if (showBack != _p->backShown || backLabel != _p->backLabel) {
        _p->backShown = showBack;
        _p->backLabel = backLabel;
        BoxRows::clear(_p->backSlot);
        if (showBack) {
            auto *link = new BackLink(backLabel, [guard] {
                if (guard)
                    guard->goBack();
            });
            link->setObjectName(QStringLiteral("session-prep-back"));
            _p->backSlot->addWidget(link, 0, Qt::AlignLeft);
        }
    }

    // Only work under the content key raises the placeholder; a change of note style has a key of
    // its own and leaves the page visible.
    _skeleton->setLoading(vm.busy(SessionPrepViewModel::contentKey()));
    _p->header->titleLine()->setText(vm.desktopTitle());
    const QString eyebrow = vm.desktopEyebrow();
    if (_p->eyebrow) {
        _p->eyebrow->setText(eyebrow.isEmpty() ? QStringLiteral(" ") : eyebrow);
        _p->eyebrow->setVisible(!eyebrow.isEmpty());
    }
    _p->error->setVisible(vm.errorMessage().has_value());
    _p->error->setText(vm.errorMessage().value_or(QString()));

    // An id is enough for “Ver ficha” and the assistant; the general note and the note style need
    // `read` as well. With an id but a patient that failed to load, `known` is true and `read`
    // false, so the first two stay and the other two go.
    const bool known = vm.patientId().has_value();
    // The patient's own parts wait for a read of the patient that worked.
    const bool read = known && !vm.failureStandsAlone();
    _p->initials->setInitials(vm.displayInitials());
    _p->name->setText(vm.displayName());
    _p->meta->setText(vm.patientMeta());
    _p->openPatient->setVisible(known);

    refreshRecap();

    _p->ask->setVisible(known);
    _p->askText->setText(QStringLiteral("Pregúntale algo sobre ") + vm.displayFirstName() + QStringLiteral("…"));
    _p->generalNote->setVisible(read);
    _p->generalNoteTitle->setText(QStringLiteral("Tu nota sobre ") + vm.displayFirstName());
    const QString note = vm.generalNote();
    // The hint stands in for an empty note, in the muted colour set below; the note itself is not
    // changed.
    _p->generalNoteText->setText(
        note.isEmpty() ? QStringLiteral("Escribe lo que quieras tener presente: motivo de consulta, acuerdos, temas "
                                        "pendientes.")
                       : note);
    _p->generalNoteText->setColor(note.isEmpty() ? ThemeColor(PaletteRole::textMuted) : ThemeColor(PaletteRole::text));
    // A screen reader hears whether the tap writes a first note or edits the present one.
    _p->generalNoteArea->setAccessibleName(note.isEmpty() ? QStringLiteral("Escribir nota general")
                                                          : QStringLiteral("Editar nota general"));
    _p->noteStyle->setVisible(read);
    refreshNoteStyle();

    // Icon and colour change together: a shield with a check in the primary colour with consent,
    // an alert shield in the warning colour without.
    const ThemeColor consentColour = vm.hasConsent() ? ThemeColor(PaletteRole::primary) : ThemeColor(PaletteRole::warning);
    _p->consentIcon->setIcon(vm.hasConsent() ? LucideIcons::shieldCheck : LucideIcons::shieldAlert);
    _p->consentIcon->setColor(consentColour);
    _p->consentText->setColor(consentColour);
    _p->consentText->setText(vm.consentLabel());
}

// Called from refresh(), which has checked the view model; it is dereferenced here without a test.
void SessionPrepDesktopLayout::refreshRecap()
{
    const SessionPrepViewModel &vm = *_viewModel;
    QPointer<SessionPrepViewModel> guard(_viewModel);
    const QStringList points = vm.recapPoints();
    const QList<PrepRecapSource> links = vm.recapLinks();
    const QString title = points.isEmpty() ? QStringLiteral("Repaso") : vm.recapHeading();
    // The key lists everything the card shows: two points and one source give the title, the
    // points and `s1|Sesión 4` on separate lines. The session id is part of it because two sources
    // may carry the same label and open different sessions.
    QString key = title + u'\n' + (points.isEmpty() ? vm.noRecapMessage() : points.join(u'\n'));
    for (const PrepRecapSource &link : links)
        key += u'\n' + link.sesionId + u'|' + link.label;
    if (key == _p->recapKey)
        return;
    _p->recapKey = key;
    _p->recapTitle->setText(title);
    BoxRows::clear(_p->recapBody);
    // Without points the message takes the whole body and sources are not shown, even if there are
    // some.
    if (points.isEmpty()) {
        auto *empty = new TextLine(vm.noRecapMessage(), AppDesktopText::body(), PaletteRole::textMuted);
        empty->setObjectName(QStringLiteral("session-prep-no-recap"));
        _p->recapBody->addWidget(empty);
        return;
    }
    for (const QString &point : points)
        _p->recapBody->addWidget(bullet(point));
    if (links.isEmpty())
        return;
    QList<QWidget *> chips;
    int index = 0;
    for (const PrepRecapSource &link : links) {
        // The chip's handler copies `link`, since the list it comes from ends with this call, and
        // checks the guard when tapped.
        auto *chip = new SourceChip({.label = link.label, .onTap = [guard, link] {
                                         if (guard)
                                             core::spawn(guard->openRecapSource(link),
                                                         "SessionPrepViewModel.openRecapSource");
                                     }});
        chip->setObjectName(QStringLiteral("session-prep-source-%1").arg(index++));
        chips.append(chip);
    }
    _p->recapBody->addSpacing(4);
    // Chips that do not fit on a line go on to the next, so many sources make the card taller, not
    // wider.
    _p->recapBody->addWidget(new WrapRow({.items = chips, .spacing = 8, .runSpacing = 8}));
}

// The texts are set on every call and only the tile is kept when its key is the same. Like
// refreshRecap(), it relies on refresh() for a view model that is not null.
void SessionPrepDesktopLayout::refreshNoteStyle()
{
    const SessionPrepViewModel &vm = *_viewModel;
    // No second choice can be started from here while the view model is busy with the note style.
    _p->change->setEnabled(!vm.busy(SessionPrepViewModel::noteStyleKey()));
    _p->templateName->setText(QStringLiteral("Plantilla ") + vm.noteTemplateName());
    _p->frameworkLabel->setText(vm.noteFrameworkLabel());
    const QStringList letters = vm.noteTemplateLetters();
    // S, O, A and P give `S,O,A,P`. A template without letters gives `-`: the stored key starts
    // out empty, so an empty key would match it on the first call and no tile would be drawn.
    const QString tileKey = letters.isEmpty() ? QStringLiteral("-") : letters.join(u',');
    if (tileKey == _p->styleTileKey)
        return;
    _p->styleTileKey = tileKey;
    BoxRows::clear(_p->styleTileSlot);
    // Both kinds are asked for at 26 and get the same object name, so either can take the other's
    // place in the row.
    QWidget *tile = letters.isEmpty() ? iconTile(LucideIcons::fileText, 26) : new PlantillaSiglas(letters, false, 26);
    tile->setObjectName(QStringLiteral("session-prep-template-tiles"));
    _p->styleTileSlot->addWidget(tile);
}

#include "moc_session_prep_desktop_layout.cpp"
