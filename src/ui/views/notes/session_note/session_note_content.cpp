/*
 * Builds the body of the session note page, for the phone or the desktop depending on one flag,
 * out of what the view model reports. The constructor makes the fixed blocks (failure, no audio,
 * no note, loading, the note) a single time, and refresh() then picks the block to show and fills
 * it. The section cards and the extra cards are replaced instead, and just when a text key of
 * their contents has changed, so an editor in use survives unrelated updates. Nothing here listens
 * to the model, so refresh() has to be called after a change in it. Work that waits runs as
 * spawned coroutines holding a guarded model pointer.
 */
#include "ui/views/notes/session_note/session_note_content.h"

#include "core/bottom_sheet_service.h"
#include "core/focus_keeper.h"
#include "core/service_locator.h"
#include "models/notes/contenido_nota_dto.h"
#include "services/shell/desktop_dialog_service.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/notes/session_note/note_notas_terapeuta_card.h"
#include "ui/views/notes/session_note/note_sugerencias_card.h"
#include "ui/views/notes/session_note/session_note_view_model.h"
#include "ui/widgets/common/ai_block.h"
#include "ui/widgets/common/ai_label.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/reload_failed_bar.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/app_skeleton.h"
#include "ui/widgets/common/circle_icon_button.h"
#include "ui/widgets/common/draggable_sheet.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/notes/note_editor.h"
#include "ui/widgets/notes/note_markdown_view.h"
#include "ui/widgets/notes/note_section_badge.h"
#include "ui/widgets/notes/note_versions_sheet.h"
#include "ui/widgets/common/desktop_side_panel.h"
#include "ui/widgets/notes/note_save_failure.h"
#include "ui/widgets/notes/note_toolbar.h"
#include "ui/widgets/notes/razonamiento_card.h"
#include "ui/widgets/notes/reasoning_stream.h"
#include "ui/widgets/notes/risk_pager.h"
#include "ui/widgets/templates/plantilla_nota_picker.h"
#include "ui/widgets/templates/plantilla_nota_picker_desktop.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QTextEdit>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Narrows the orders that the widgets report to the int lists taken by the view model's calls.
// Order and duplicates are kept, so {3, 12, 3} stays {3, 12, 3}; the values have to fit an int.
QList<int> asInts(const QList<qint64> &orders)
{
    QList<int> ints;
    for (qint64 o : orders)
        ints.append(int(o));
    return ints;
}

// Stacks the widgets without margins. The layout gives them the new widget as parent, so the
// caller hands over their ownership. A hidden child takes neither height nor spacing, which is
// what lets refresh() switch parts of such a box on and off without leaving gaps.
QWidget *vbox(QList<QWidget *> children, int spacing = 10)
{
    auto *w = new QWidget;
    auto *l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    for (QWidget *c : children)
        l->addWidget(c);
    return w;
}

QWidget *aiBlock(const QString &label, QList<QWidget *> children)
{
    AiBlock::Params p;
    p.label = label;
    p.children = std::move(children);
    return new AiBlock(p);
}

// A notice: a bordered box with an icon beside its text and, when given, a
// button below. A failure has the border and the icon in the danger colour;
// any other notice a neutral border and the AI icon.
QWidget *avisoCard(TextLine *text, AppButton *button, bool error)
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto *icon = new IconGlyph(AppIcon(error ? LucideIcons::alertCircle : LucideIcons::sparkles), 18,
                               error ? PaletteRole::danger : PaletteRole::ai);
    icon->setObjectName(QStringLiteral("note-notice-icon"));
    row->addWidget(icon, 0, Qt::AlignTop);
    // The text takes the width left by the icon, and the icon is held to the top, so it stays
    // beside the first line when the text wraps.
    row->addWidget(text, 1);
    column->addLayout(row);
    if (button)
        column->addWidget(button, 0, Qt::AlignLeft);
    AppCard::Params card;
    card.child = body;
    if (error)
        card.borderColor = ThemeColor(PaletteRole::danger);
    card.padding = QMargins(14, 12, 14, 12);
    card.radius = 12;
    return new AppCard(card);
}

// Empties the layout and disposes of its widgets, except for `keep`. That one is taken out of the
// layout but stays a visible child of the same parent, so the caller has to add it again at its
// place.
void clearLayout(QVBoxLayout *layout, const QWidget *keep = nullptr)
{
    while (layout->count() > 0) {
        QLayoutItem *item = layout->takeAt(0);
        // Off the screen at once: an editor on its way out must not keep the
        // focus from the editor built in its place.
        if (item->widget() && item->widget() != keep) {
            item->widget()->hide();
            // Deferred, because the rebuild may have been started by a press on this very widget,
            // whose event handler has to return before the widget goes.
            item->widget()->deleteLater();
        }
        // takeAt() passes the item to the caller. Deleting it frees the layout's record, not the
        // widget it pointed to.
        delete item;
    }
}

// Asks for a template in the picker, then starts the writing of the note with the choice. It
// serves a first note as well as a regeneration. The pointer is taken by value so that the
// coroutine's frame has its own guard while the picker is open.
core::Task<> runRegenerar(QPointer<SessionNoteViewModel> model, bool desktop)
{
    // Checked here as well as in the button's state, because the empty-note and retry buttons
    // reach this flow without a handler that depends on canRegenerate().
    if (!model || !model->canRegenerate())
        co_return;
    const models::PlantillaNotaPickerRequest request = model->pickerRequest();
    std::optional<models::PlantillaNotaPickerResult> result;
    if (desktop) {
        DesktopDialogService *dialogs = core::locator().isRegistered<DesktopDialogService>()
                                            ? &core::locator().get<DesktopDialogService>()
                                            : nullptr;
        result = co_await showPlantillaNotaPickerDesktop(request, dialogs);
    } else {
        result = co_await showPlantillaNotaPicker(request);
    }
    // The picker can stay open for long: by now the model may have been destroyed, or may still
    // exist but be disposed. No result means nothing was chosen. In these cases the note is left
    // as it was.
    if (!model || !result || model->isDisposed())
        co_return;
    const models::PlantillaNotaPickerResult choice = *result;
    co_await model->aplicarEleccionPlantilla(choice);
}

// Asks the model for a new address for a note's picture. With the model gone the answer is
// nullopt, so a picture that outlives the page gets a plain "no address" instead of a call on a
// dead object.
core::Task<std::optional<QString>> refrescarImagen(QPointer<SessionNoteViewModel> model, QString id)
{
    if (!model)
        co_return std::nullopt;
    const std::optional<QString> url = co_await model->refrescarImagen(id);
    co_return url;
}

core::Task<> guardarSeccionDe(QPointer<SessionNoteViewModel> model)
{
    if (!model)
        co_return;
    co_await model->guardarSeccion();
}

// Fetches the list for the versions sheet, which may ask for it after the page has gone; it then
// receives an empty list.
core::Task<QList<models::NotaVersionDto>> loadVersions(QPointer<SessionNoteViewModel> model)
{
    if (!model)
        co_return QList<models::NotaVersionDto>();
    const QList<models::NotaVersionDto> list = co_await model->versiones();
    co_return list;
}

// Keys under which the two sheet builders are registered. They have to differ from each other, and
// showNoteSheet() must show the same type that it has just registered.
constexpr int kReasoningSheetType = 2001;
constexpr int kVersionsSheetType = 2002;
// The compact reasoning and versions sheets open at 55 % and are dragged between 35 % and 85 %.
constexpr core::SheetExtent kNoteSheetExtent{0.55, 0.35, 0.85};

// Opens `build`'s content in a draggable bottom sheet; the content closes it
// through the completer it is given.
core::Task<> showNoteSheet(int type, std::function<QWidget *(core::SheetCompleter)> build)
{
    core::BottomSheetService &sheets = core::locator().get<core::BottomSheetService>();
    // Registered again for each opening, since the builder carries the content of this particular
    // call: the steps or the version list as they were at the press.
    QHash<int, core::SheetBuilder> builders;
    builders.insert(type, [build](const core::SheetRequest &, core::SheetCompleter completer) -> QWidget * {
        DraggableSheet::Params params;
        params.body = build(std::move(completer));
        params.extent = kNoteSheetExtent;
        return new DraggableSheet(params);
    });
    sheets.registerCustomSheetBuilders(builders);
    core::SheetRequest request;
    // The request carries the same extent as the DraggableSheet built above, so the service and
    // the sheet work with one set of limits.
    request.extent = kNoteSheetExtent;
    co_await sheets.showCustomSheet(type, request);
}

// Tells whether bottom sheets can be used. Without that service, the phone layout falls through to
// the side panel path of the desktop.
bool compactSheets()
{
    return core::locator().isRegistered<core::BottomSheetService>();
}

// Takes over `content`, which arrives without a parent. If there is no dialog service to show it,
// it is deleted here, because nothing else holds it.
core::Task<> showPanel(QWidget *content)
{
    if (!core::locator().isRegistered<DesktopDialogService>()) {
        delete content;
        co_return;
    }
    co_await core::locator().get<DesktopDialogService>().showSidePanel(content);
}

} // namespace

// Makes the callback that section texts and editors use to renew a picture's address. It captures
// a guarded pointer and not `model` itself, so the callback may be kept longer than the model
// lives.
NoteImageState::Refresh sessionNoteImageRefresh(SessionNoteViewModel *model)
{
    QPointer<SessionNoteViewModel> guarded(model);
    return [guarded](QString id) { return refrescarImagen(guarded, id); };
}

// Creates the blocks in the order in which they appear on the page, including those that do not
// apply at the moment; visibility is left to refresh(). On the desktop `_stream` stays null, so
// code that uses it has to test it first.
SessionNoteContent::SessionNoteContent(SessionNoteViewModel *model, bool desktop, QWidget *parent)
    : QWidget(parent), _model(model), _desktop(desktop)
{
    setObjectName(QStringLiteral("note-content"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    // What a reference to the transcript does. The desktop call returns at once, while openRef()
    // is a task and has to be spawned to run. refresh() gives the risk pager an equal callback
    // whenever it renews the pager's parameters.
    auto openRef = [this](const QList<qint64> &orders) {
        if (_desktop)
            _model->verCitaEnPanel(asInts(orders));
        else
            core::spawn(_model->openRef(asInts(orders)), "SessionNoteContent.openRef");
    };

    // The reasoning once the note is written (compact), above everything else.
    if (!_desktop) {
        ReasoningStream::Params stream;
        // The same height is written again in refresh(), because setParams() there passes a
        // complete new set. Change both together.
        stream.maxAlto = 140;
        stream.onOcultar = [this] { _model->toggleThinking(); };
        _stream = new ReasoningStream(stream);
        column->addWidget(_stream);
    }

    // The note's own failure, over the note (a regeneration that failed).
    // A regeneration that got no answer is asked for again from here, with
    // what was chosen for it.
    _error = new TextLine(QString(), AppTextStyles::body(), PaletteRole::text);
    _error->setObjectName(QStringLiteral("note-error"));
    AppButton::Params again;
    again.label = QStringLiteral("Reintentar la nota");
    again.icon = AppIcon(LucideIcons::sparkles);
    again.variant = AppButtonVariant::secondary;
    again.size = AppButtonSize::small;
    again.onPressed = [this] { reintentarFlow(); };
    _reintentarRegeneracion = new AppButton(again);
    _reintentarRegeneracion->setObjectName(QStringLiteral("note-error-retry"));
    _errorBox = avisoCard(_error, _reintentarRegeneracion, true);
    _errorBox->setObjectName(QStringLiteral("note-error-box"));
    column->addWidget(_errorBox);

    // F5 or "Reintentar" could not reload the note: the note on screen stays,
    // and a bar at the foot of the page says it may not be the latest.
    const QPointer<SessionNoteViewModel> note(_model);
    // The handler holds the guarded model and not `this`. The busy() test drops a press made while
    // a page load is still running, so two loads of the same note do not overlap.
    _recargaFallida = new ReloadFailedBar(QStringLiteral("note-reload-error"), _desktop, [note] {
        if (note && !note->busy(note->pageLoadKey()))
            core::spawn(note->recargar(), "SessionNoteContent.recargar");
    });
    _recargaFallida->goesWith(this);

    // Text this therapist typed and never saved, kept until the section is
    // opened again.
    _recuperadoText = new TextLine(QString(), AppTextStyles::body(), PaletteRole::text);
    _recuperadoText->setObjectName(QStringLiteral("note-recovered-text"));
    _recuperado = avisoCard(_recuperadoText, nullptr, false);
    _recuperado->setObjectName(QStringLiteral("note-recovered"));
    _recuperado->setVisible(false);
    column->addWidget(_recuperado);

    // State blocks: on the phone inside the AI block "Nota clínica", on the
    // desktop as notice cards with the AI button.
    auto *sinAudio = new TextLine(QStringLiteral("Esta sesión no tiene audio para transcribir. No se puede generar la nota."),
                                  AppTextStyles::body(), PaletteRole::text);
    _blockSinAudio = _desktop ? avisoCard(sinAudio, nullptr, false) : aiBlock(QStringLiteral("Nota clínica"), {sinAudio});
    _blockSinAudio->setObjectName(QStringLiteral("note-no-audio"));
    column->addWidget(_blockSinAudio);

    _blockErrorText = new TextLine(QString(), AppTextStyles::body(), PaletteRole::text);
    _blockErrorText->setObjectName(QStringLiteral("note-error-message"));
    AppButton::Params retry;
    retry.label = QStringLiteral("Reintentar la nota");
    retry.icon = AppIcon(LucideIcons::sparkles);
    if (_desktop) {
        retry.variant = AppButtonVariant::ai;
        retry.size = AppButtonSize::medium;
    }
    retry.onPressed = [this] { reintentarFlow(); };
    _reintentar = new AppButton(retry);
    _reintentar->setObjectName(QStringLiteral("note-retry"));
    if (_desktop) {
        _blockError = avisoCard(_blockErrorText, _reintentar, true);
    } else {
        // On the phone the danger box holds the message alone and the button goes below it as a
        // second child of the AI block; on the desktop both share one notice card.
        QWidget *box = avisoCard(_blockErrorText, nullptr, true);
        box->setObjectName(QStringLiteral("note-error-box"));
        _blockError = aiBlock(QStringLiteral("Nota clínica"), {box, _reintentar});
    }
    _blockError->setObjectName(QStringLiteral("note-error-block"));
    column->addWidget(_blockError);

    AppButton::Params generar;
    generar.label = QStringLiteral("Generar nota");
    generar.icon = AppIcon(LucideIcons::sparkles);
    if (_desktop) {
        generar.variant = AppButtonVariant::ai;
        generar.size = AppButtonSize::medium;
    }
    // A first note goes through the same flow as a regeneration: the template picker, then the
    // model.
    generar.onPressed = [this] { regenerarFlow(); };
    auto *generarButton = new AppButton(generar);
    generarButton->setObjectName(QStringLiteral("note-generate"));
    auto *sinNota = new TextLine(QStringLiteral("Esta sesión todavía no tiene nota. Se redacta a partir de la transcripción."),
                                 AppTextStyles::body(), PaletteRole::text);
    _blockSinNota = _desktop ? avisoCard(sinNota, generarButton, false)
                             : aiBlock(QStringLiteral("Nota clínica"), {sinNota, generarButton});
    _blockSinNota->setObjectName(QStringLiteral("note-empty"));
    column->addWidget(_blockSinNota);

    // The note could not be loaded: said so, with the way to try again; never
    // the no-note card, whose button would write a new note over this one.
    _blockCargaText = new TextLine(QString(), AppTextStyles::body(), PaletteRole::text);
    _blockCargaText->setObjectName(QStringLiteral("note-load-error-message"));
    AppButton::Params recargar;
    recargar.label = QStringLiteral("Reintentar");
    recargar.variant = AppButtonVariant::secondary;
    recargar.size = _desktop ? AppButtonSize::medium : AppButtonSize::small;
    recargar.onPressed = [this] { core::spawn(_model->recargar(), "SessionNoteContent.recargar"); };
    auto *recargarButton = new AppButton(recargar);
    recargarButton->setObjectName(QStringLiteral("note-load-retry"));
    _blockCarga = _desktop ? avisoCard(_blockCargaText, recargarButton, true)
                           : aiBlock(QStringLiteral("Nota clínica"), {avisoCard(_blockCargaText, nullptr, true),
                                                                      recargarButton});
    _blockCarga->setObjectName(QStringLiteral("note-load-error"));
    column->addWidget(_blockCarga);

    // Skeleton: sample sections under a shimmer
    _skeletonLabel = new TextLine(QString(), AppTextStyles::body(), PaletteRole::textMuted);
    _skeletonLabel->setObjectName(QStringLiteral("note-transcribing"));
    QList<QWidget *> samples;
    const QList<ui::NoteSection> sample = {
        {QStringLiteral("S"), QStringLiteral("Subjetivo"), QStringLiteral("El paciente describe cómo llegó a la sesión y qué quiere trabajar.")},
        {QStringLiteral("O"), QStringLiteral("Objetivo"), QStringLiteral("Observaciones de la sesión y del estado del paciente.")},
        {QStringLiteral("A"), QStringLiteral("Apreciación"), QStringLiteral("Lectura clínica provisoria mientras se redacta la nota.")},
    };
    // The samples use the real card builder, so the placeholder has the shape of the note to come.
    // `false` leaves out the pencil and the click that would open an editor on sample text.
    for (const ui::NoteSection &s : sample)
        samples.append(sectionCard(s, false));
    AppSkeleton::Params skeleton;
    skeleton.loading = true;
    skeleton.child = vbox(samples, 12);
    auto *shimmer = new AppSkeleton(skeleton);
    _skeleton = vbox({_skeletonLabel, shimmer}, 12);
    _skeleton->setObjectName(QStringLiteral("note-skeleton"));
    column->addWidget(_skeleton);

    // The note
    _meta = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::textMuted);
    _meta->setObjectName(QStringLiteral("note-meta"));
    auto *metaLine = new QWidget;
    _metaLine = metaLine;
    auto *metaLayout = new QHBoxLayout(metaLine);
    metaLayout->setContentsMargins(0, 0, 0, 0);
    metaLayout->addWidget(new IconGlyph(AppIcon(LucideIcons::sparkles), 14, PaletteRole::ai));
    metaLayout->addWidget(_meta, 1);
    _metaButtons = new QWidget;
    auto *buttons = new QHBoxLayout(_metaButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    AppButton::Params razon;
    razon.label = QStringLiteral("Razonamiento");
    razon.variant = AppButtonVariant::secondary;
    razon.size = AppButtonSize::small;
    razon.onPressed = [this] { abrirRazonamiento(); };
    auto *razonButton = new AppButton(razon);
    razonButton->setObjectName(QStringLiteral("note-reasoning"));
    AppButton::Params vers;
    vers.label = QStringLiteral("Versiones");
    vers.variant = AppButtonVariant::secondary;
    vers.size = AppButtonSize::small;
    vers.onPressed = [this] { abrirVersiones(); };
    auto *versButton = new AppButton(vers);
    versButton->setObjectName(QStringLiteral("note-versions"));
    AppButton::Params regen;
    regen.label = QStringLiteral("Regenerar");
    regen.variant = AppButtonVariant::ai;
    regen.size = AppButtonSize::small;
    regen.icon = AppIcon(LucideIcons::sparkles);
    // Built without a handler. refresh() sets regenerarFlow() on it while the model allows a
    // regeneration, and an empty function otherwise.
    _regenerar = new AppButton(regen);
    _regenerar->setObjectName(QStringLiteral("note-regenerate"));
    buttons->addWidget(razonButton, 1);
    buttons->addWidget(versButton, 1);
    buttons->addWidget(_regenerar, 1);
    _draftLabel = new AiLabel({QStringLiteral("Version borrador inicial"), QString()});
    _draftLabel->setObjectName(QStringLiteral("note-draft-label"));
    RiskPager::Params risks;
    risks.onRef = openRef;
    _risks = new RiskPager(risks);
    auto *sectionsBox = new QWidget;
    // These two layouts, `_sections` and `_extras`, start empty. rebuildSections() and
    // rebuildExtras() own what goes in them and may clear them whole, so a fixed widget must not
    // be added to either.
    _sections = new QVBoxLayout(sectionsBox);
    _sections->setContentsMargins(0, 0, 0, 0);
    _sections->setSpacing(12);
    auto *extrasBox = new QWidget;
    _extras = new QVBoxLayout(extrasBox);
    _extras->setContentsMargins(0, 0, 0, 0);
    _extras->setSpacing(12);
    auto *privacyBox = new QWidget;
    auto *privacyRow = new QHBoxLayout(privacyBox);
    privacyRow->setContentsMargins(0, 0, 0, 0);
    privacyRow->addWidget(new IconGlyph(AppIcon(LucideIcons::lock), 14, PaletteRole::textMuted), 0, Qt::AlignTop);
    _privacy = new TextLine(QStringLiteral("Solo tú puedes ver esta nota y su transcripción."), AppTextStyles::meta(),
                            PaletteRole::textMuted);
    _privacy->setObjectName(QStringLiteral("note-privacy"));
    privacyRow->addWidget(_privacy, 1);
    // The widget that enters the page and the Tab order: the bare row on the phone, the card
    // around it on the desktop.
    QWidget *privacy = privacyBox;
    if (_desktop) {
        AppCard::Params privacyCard;
        privacyCard.child = privacyBox;
        privacyCard.padding = QMargins(12, 10, 12, 10);
        privacyCard.radius = 12;
        privacy = new AppCard(privacyCard);
    }

    // Desktop: the banner over an earlier version.
    auto *banner = new QWidget;
    auto *bannerRow = new QHBoxLayout(banner);
    bannerRow->setContentsMargins(0, 0, 0, 0);
    bannerRow->setSpacing(10);
    bannerRow->addWidget(new IconGlyph(AppIcon(LucideIcons::history), 18, PaletteRole::ai));
    // The version and its date are one sentence: a narrow banner wraps it as
    // one paragraph, never into two columns side by side.
    _versionBannerText = new TextLine(QString(), AppTextStyles::label(), PaletteRole::text);
    _versionBannerText->setObjectName(QStringLiteral("note-version-banner-text"));
    bannerRow->addWidget(_versionBannerText, 1);
    AppButton::Params bannerBack;
    bannerBack.label = QStringLiteral("Volver a la actual");
    bannerBack.variant = AppButtonVariant::text;
    bannerBack.size = AppButtonSize::small;
    bannerBack.onPressed = [this] { _model->volverAActual(); };
    auto *bannerButton = new AppButton(bannerBack);
    bannerButton->setObjectName(QStringLiteral("note-version-banner-back"));
    bannerRow->addWidget(bannerButton);
    AppCard::Params bannerCard;
    bannerCard.child = banner;
    bannerCard.backgroundColor = ThemeColor(PaletteRole::aiSoft);
    bannerCard.borderColor = ThemeColor(PaletteRole::aiSoft);
    bannerCard.padding = QMargins(14, 10, 10, 10);
    bannerCard.radius = 12;
    _versionBanner = new AppCard(bannerCard);
    _versionBanner->setObjectName(QStringLiteral("note-version-banner"));
    _noteView = vbox({_versionBanner, metaLine, _metaButtons, _draftLabel, _risks, sectionsBox, extrasBox, privacy}, 14);
    _noteView->setObjectName(QStringLiteral("note-view"));
    column->addWidget(_noteView);
    // Takes the spare height, so that a short block stays at the top of a tall page instead of
    // being stretched.
    column->addStretch();
    // Sections and suggestions are rebuilt as the note changes, each after
    // whatever was built before: Tab reads the note from the top all the same.
    core::FocusKeeper::keepOrder(this, [this, sectionsBox, extrasBox, privacy] {
        // The boxes are listed, not the cards in them, so replacing the cards needs no change
        // here. A new block with something to focus has to be added to this list at its place on
        // the page.
        return QList<QWidget *>{_stream,         _recuperado, _errorBox, _blockSinAudio, _blockError,  _blockSinNota, _blockCarga, _skeleton,
                                _versionBanner, _metaButtons, _risks,      sectionsBox, extrasBox,     privacy};
    });
    // Has to come last: refresh() uses the blocks created above without testing most of them for
    // null.
    refresh();
}

// Brings the page in line with the model. It first reduces the model's state to a few flags, then
// lets at most one main block be visible, and goes on to the note's contents just when the note is
// that block. It can be called as often as needed, since the costly rebuilds compare keys first.
void SessionNoteContent::refresh()
{
    const auto &nota = _model->nota();
    const bool hayNota = nota.has_value();
    // Loading covers two waits: the transcription itself, and a known session whose note has not
    // been fetched yet. With no session and nothing being transcribed, no block at all is shown.
    const bool cargando = _model->transcribing() || (_model->sesionId() && !_model->notaCargada());
    // A note in state 5 takes the error block although it exists. A local error takes that block
    // only when there is no note; with a note on screen it appears in `_errorBox` above it, so a
    // failed regeneration does not hide the existing text.
    const bool fallida = (hayNota && nota->estado() == 5) || (!hayNota && _model->errorLocal());
    const bool sinAudio = _model->sinAudio() && !hayNota && _model->notaCargada();
    const bool errorCarga = !hayNota && _model->errorCarga().has_value();
    // Needs a finished load without an error. Until then it is unknown whether a note exists, and
    // offering to generate one would be premature.
    const bool sinNota =
        !hayNota && !errorCarga && !_model->transcribing() && _model->sesionId() && _model->notaCargada();
    if (_stream) {
        const bool stream = !_model->razonamiento().isEmpty() && _model->showThinking();
        if (stream)
            _stream->setParams({_model->razonamiento(), 140, [this] { _model->toggleThinking(); }});
        _stream->setVisible(stream);
    }

    // The first matching block is shown (no audio, error, no note, the note, loading).
    // A first load that could not even learn whether the session is still
    // being transcribed says so too, instead of loading for ever.
    const bool showCarga = errorCarga;
    const bool showSinAudio = !showCarga && sinAudio;
    const bool showError = !showCarga && !showSinAudio && fallida;
    // Several flags can hold at once, so the order decides: with no note, a finished load and a
    // local error, both `fallida` and `sinNota` are true, and the error block wins. `showCarga`
    // need not be tested here or for the note, because `errorCarga` implies that there is no note
    // and already makes `sinNota` false.
    const bool showSinNota = !showSinAudio && !showError && sinNota;
    const bool showNote = !showSinAudio && !showError && !showSinNota && hayNota;
    // Loading comes last, so a note that is already there stays visible while something is still
    // being transcribed.
    const bool showSkeleton = !showCarga && !showSinAudio && !showError && !showSinNota && !showNote && cargando;
    _blockCarga->setVisible(showCarga);
    if (showCarga)
        _blockCargaText->setText(QStringLiteral("No se pudo cargar la nota. ") + *_model->errorCarga());
    _blockSinAudio->setVisible(showSinAudio);
    _blockError->setVisible(showError);
    _blockErrorText->setText(_model->mensajeError());
    _reintentar->setVisible(_model->canRegenerate());
    _blockSinNota->setVisible(showSinNota);
    _skeleton->setVisible(showSkeleton);
    _skeletonLabel->setText(_model->transcribingLabel());
    // During a plain load the skeleton stands without this line, which speaks of the
    // transcription.
    _skeletonLabel->setVisible(_model->transcribing());
    _noteView->setVisible(showNote);
    _errorBox->setVisible(showNote && _model->errorLocal().has_value());
    _error->setText(_model->mensajeError());
    // Offered when the regeneration's outcome is unknown and a new one is allowed at present. For
    // other errors over the note the message stands alone.
    _reintentarRegeneracion->setVisible(_model->regeneracionIncierta() && _model->canRegenerate());
    const bool recargaFallida = showNote && _model->errorRecarga().has_value();
    // Without a parent there is no page to lay the bar over, as can happen in the refresh() made
    // by the constructor; the bar is then kept hidden.
    if (recargaFallida && parentWidget()) {
        QString detail = *_model->errorRecarga() + QStringLiteral(" Lo que ves es la nota como se cargó antes.");
        // Tried again and failed again: when, so the press does not look ignored.
        if (const QString again = _model->pageRetryNote(); !again.isEmpty())
            detail += QLatin1Char(' ') + again;
        // trimmed() removes the leading space that remains when the reload error has an empty
        // text.
        _recargaFallida->showOver(this, QStringLiteral("No se pudo actualizar la nota."), detail.trimmed(), false, true);
    } else if (_recargaFallida) {
        _recargaFallida->hideBar();
    }
    // Left empty unless the note is shown, which also hides the notice. The joined text closes and
    // reopens the quotes between names: Subjetivo and Objetivo become «Subjetivo», «Objetivo».
    const QStringList recuperadas = showNote ? _model->seccionesRecuperadas() : QStringList();
    _recuperado->setVisible(!recuperadas.isEmpty());
    if (!recuperadas.isEmpty())
        _recuperadoText->setText(QStringLiteral("Texto recuperado en «") + recuperadas.join(QStringLiteral("», «"))
                                 + QStringLiteral("»: lo que habías escrito no se había guardado. Abrí la sección "
                                                  "para revisarlo y guardarlo."));
    // From here on the note is read without further tests, which holds because `showNote` requires
    // one. Returning also leaves the section cards and their key alone, so an open editor is still
    // there when the note block shows again.
    if (!showNote)
        return;

    // True while the current note is on screen, false while an earlier version is viewed.
    // Regenerating, editing and suggestions depend on it.
    const bool actual = !_model->versionVista().has_value();
    _meta->setText(_model->notaMetaLabel());
    // The desktop header and menu carry these.
    _metaLine->setVisible(!_desktop);
    _metaButtons->setVisible(!_desktop);
    _regenerar->setVisible(actual && _model->sesionDisponible());
    const std::optional<QString> version = _model->versionEnPantalla();
    _versionBanner->setVisible(_desktop && version.has_value());
    if (_desktop && version) {
        _versionBannerText->setText(QStringLiteral("Estás viendo la ") + *version);
        _versionBannerText->setRuns({TextLine::Run{QStringLiteral(" · ") + _model->generadaElLabel(),
                                                   AppTextStyles::meta(), PaletteRole::textMuted}});
    }
    _privacy->setText(_desktop && actual ? QStringLiteral("Solo tú puedes ver esta nota y su transcripción. Haz clic en "
                                                          "cualquier sección para editarla.")
                                         : QStringLiteral("Solo tú puedes ver esta nota y su transcripción."));
    _regenerar->setOnPressed(_model->canRegenerate() ? std::function<void()>([this] { regenerarFlow(); })
                                                     : std::function<void()>());
    _draftLabel->setVisible(!_desktop && actual && nota->estado() == 3);
    const auto contenido = _model->contenidoEnPantalla();
    RiskPager::Params risks = RiskPager::Params{};
    // Content may be missing; the pager then gets an empty list, which clears the risks of a note
    // shown before.
    risks.riesgos = contenido ? contenido->indicadoresRiesgo() : QList<models::IndicadorRiesgoDto>();
    risks.maxOrden = _model->maxOrden();
    risks.onRef = [this](const QList<qint64> &orders) {
        if (_desktop)
            _model->verCitaEnPanel(asInts(orders));
        else
            core::spawn(_model->openRef(asInts(orders)), "SessionNoteContent.openRef");
    };
    _risks->setParams(risks);
    // The order matters: rebuildSections() may create the editor card, whose save button has no
    // label or handler until refreshEditorCard() fills it in.
    rebuildSections();
    refreshEditorCard();
    rebuildExtras();
}

// Replaces the section cards when something they show has changed. The state is written into one
// string, for example "actual|S|0|42|" followed by the sections; if it equals the string of the
// last build, nothing is touched. On the desktop the section being edited gets the editor card at
// its place in the list, and that card is carried over when its own part of the state is
// unchanged.
void SessionNoteContent::rebuildSections()
{
    // The first three fields, version, edited section and edit-all flag, are read back by position
    // further down. A new field has to go after them.
    QString key = _model->versionVista() ? _model->versionVista()->id() : QStringLiteral("actual");
    key += QLatin1Char('|') + _model->seccionEditando().value_or(QString());
    key += QLatin1Char('|') + QString::number(int(_model->editandoTodo()));
    // Fourth on purpose: it lies outside the part that the editor's key takes over, so a change in
    // it renews the cards but not the open editor. -1 stands for a length that is not known.
    key += QLatin1Char('|') + QString::number(_model->maxOrden().value_or(-1));
    // The separator inside a section keeps its parts distinct: title "ab" with body "c" must not
    // give the same key as title "a" with body "bc". Whether the section can be opened is included
    // because it decides whether there is a pencil.
    for (const ui::NoteSection &s : _model->sections())
        key += QLatin1Char('|') + s.codigo + QLatin1Char('\x1f') + s.titulo + QLatin1Char('\x1f') + s.cuerpo
               + QLatin1Char('\x1f') + QString::number(int(_model->seccionAbrible(s.codigo)));
    if (key == _sectionsKey)
        return;
    _sectionsKey = key;
    // The editor the therapist is writing in stays as it is when only the rest
    // changes (the transcript's length arriving after the pencil): built
    // again, it would drop the keys typed meanwhile and the caret's place.
    QString editorKey = key.section(QLatin1Char('|'), 0, 2);
    if (const std::optional<QString> editing = _model->seccionEditando())
        for (const ui::NoteSection &s : _model->sections())
            if (s.codigo == *editing)
                editorKey += QLatin1Char('|') + s.codigo + QLatin1Char('\x1f') + s.titulo + QLatin1Char('\x1f') + s.cuerpo;
    const QWidget *keep = _editorCard && _editorCardKey == editorKey ? _editorCard.data() : nullptr;
    // The section whose editor closes while the focus is in it (saved,
    // cancelled, discarded): its pencil takes the focus back, as a dialog
    // gives it back to the control that opened it.
    QString closing;
    // Has to be read before clearLayout(), which hides the old editor and so moves the focus. No
    // focused widget at all counts as having been in the editor.
    if (_editorCard && !keep) {
        QWidget *focused = QApplication::focusWidget();
        // Taken from the old card's key, since the model has already moved on: "actual|S|0|..."
        // gives "S".
        if (!focused || _editorCard->isAncestorOf(focused))
            closing = _editorCardKey.section(QLatin1Char('|'), 1, 1);
    }
    clearLayout(_sections, keep);
    const bool actual = !_model->versionVista().has_value();
    // On the desktop, while a section is edited in place the other cards stay closed.
    const bool editorAbierto = _desktop && _model->seccionEditando().has_value();
    for (const ui::NoteSection &s : _model->sections()) {
        // On the phone the edited section keeps an ordinary card here; the editor in place belongs
        // to the desktop.
        if (_desktop && _model->seccionEditando() == s.codigo) {
            if (!keep) {
                _editorCard = editorCard(s);
                _editorCardKey = editorKey;
            }
            // A kept card is added again as well, because the layout was emptied; this puts it
            // back between its neighbours.
            _sections->addWidget(_editorCard);
            // Shown now, not when the layout gets round to it: its text takes
            // the focus as it shows, before any key the therapist types can
            // land where the focus fell when the pencil went.
            if (!keep && _sections->parentWidget()->isVisible()) {
                // Filled before it is shown, so the card does not appear with a blank save button.
                refreshEditorCard();
                _editorCard->show();
            }
        } else {
            // A card can be edited when the current note is shown, no editor is open on the
            // desktop, and the model lets this section be opened. An earlier version therefore has
            // no pencils.
            _sections->addWidget(sectionCard(s, actual && !editorAbierto && _model->seccionAbrible(s.codigo)));
        }
    }
    // When saving leads straight on to the next section, an editor is still open and takes the
    // focus itself, so the return to the pencil is skipped.
    if (!editorAbierto) {
        // The old card lives until its deferred deletion runs. Clearing the pointer now keeps the
        // next rebuild from taking it for an editor that is still open.
        _editorCard = nullptr;
        if (!closing.isEmpty()) {
            // Cards cleared above are still children of this box for a moment, but those built
            // while the editor was open had no pencil, so the name leads to the new card's button.
            if (QWidget *pencil = _sections->parentWidget()->findChild<QWidget *>(QStringLiteral("note-edit-") + closing)) {
                // Once the new card shows (a layout shows what it takes in later).
                QTimer::singleShot(0, pencil, [pencil] {
                    if (pencil->isVisible() && pencil->isEnabled())
                        pencil->setFocus(Qt::OtherFocusReason);
                });
            } else if (_errorBox) {
                // A read-only note (its session deleted) has no pencil to go
                // back to: the focus goes to what says why.
                QTimer::singleShot(0, _errorBox, [box = QPointer<QWidget>(_errorBox)] {
                    if (box && box->isVisible()) {
                        box->setFocus(Qt::OtherFocusReason);
                        // Walks up through the parents and scrolls those areas whose content holds
                        // the box, with 24 pixels to spare above and below, so the explanation is
                        // in view even in nested areas.
                        for (QWidget *up = box->parentWidget(); up; up = up->parentWidget())
                            if (auto *area = qobject_cast<QScrollArea *>(up); area && area->widget()
                                                                               && area->widget()->isAncestorOf(box))
                                area->ensureWidgetVisible(box, 0, 24);
                    }
                });
            }
        }
    }
}

// Builds the reading card of a section: caption, rendered text and, when `editable`, the ways into
// the editor. Callers have to settle `editable` beforehand, since the card does not follow the
// model after it is built.
QWidget *SessionNoteContent::sectionCard(const ui::NoteSection &section, bool editable)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(_desktop ? 10 : 8);
    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    if (_desktop)
        header->addWidget(new NoteSectionBadge(section.codigo, 28));
    auto *caption = new TextLine(section.codigo + QStringLiteral(" · ") + section.titulo,
                                 _desktop ? AppTextStyles::overline().withLetterSpacing(1.2) : AppTextStyles::overline(),
                                 PaletteRole::primary);
    caption->setObjectName(QStringLiteral("note-section-caption"));
    caption->setUpperCase(true);
    header->addWidget(caption, 1, Qt::AlignVCenter);
    // The handlers run long after the reference passed in may have ended, so they keep their own
    // copy. The editor thus opens with the section as this card showed it.
    const ui::NoteSection copy = section;
    QPointer<SessionNoteViewModel> model(_model);
    auto edit = [model, copy] {
        if (model)
            model->editSection(copy);
    };
    if (editable) {
        CircleIconButton::Params button;
        button.icon = AppIcon(LucideIcons::pencil);
        button.label = QStringLiteral("Editar ") + section.titulo;
        button.onTap = edit;
        auto *editButton = new CircleIconButton(button);
        // rebuildSections() looks the pencil up by this name to give the focus back; the two
        // spellings have to stay equal.
        editButton->setObjectName(QStringLiteral("note-edit-") + section.codigo);
        editButton->setToolTip(button.label);
        header->addWidget(editButton);
    }
    column->addLayout(header);
    NoteMarkdown::Params body;
    body.texto = section.cuerpo;
    if (_desktop)
        body.estilo = AppTextStyles::bodyLg();
    body.maxOrden = _model->maxOrden();
    body.imagenUrls = _model->imagenUrls();
    body.onRefrescarImagen = sessionNoteImageRefresh(_model);
    // Copied so that the handler depends on the guarded model and a plain flag, and not on `this`.
    const bool desktop = _desktop;
    body.onCita = [model, desktop](const QList<qint64> &orders) {
        if (!model)
            return;
        if (desktop)
            model->verCitaEnPanel(asInts(orders));
        else
            core::spawn(model->openRef(asInts(orders)), "SessionNoteContent.openRef");
    };
    auto *markdown = new NoteMarkdown(body);
    markdown->setObjectName(QStringLiteral("note-section-body"));
    column->addWidget(markdown);
    AppCard::Params card;
    card.child = box;
    // Desktop: a click anywhere on an editable card opens its editor (a
    // click on a reference or a photo stays theirs).
    if (_desktop && editable)
        card.onTap = edit;
    auto *result = new AppCard(card);
    result->setObjectName(QStringLiteral("note-section-") + section.codigo);
    if (_desktop && editable)
        result->setCursor(Qt::IBeamCursor);
    return result;
}

// Builds the desktop editor that stands in the place of a section's card. It stores the position
// line, buttons and message boxes in members, and leaves their texts and handlers to
// refreshEditorCard(). A new card overwrites those members, so they refer to the latest editor.
QWidget *SessionNoteContent::editorCard(const ui::NoteSection &section)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(new NoteSectionBadge(section.codigo, 28));
    auto *caption = new TextLine(section.codigo + QStringLiteral(" · ") + section.titulo,
                                 AppTextStyles::overline().withLetterSpacing(1.2), PaletteRole::primary);
    caption->setObjectName(QStringLiteral("note-section-caption"));
    caption->setUpperCase(true);
    header->addWidget(caption, 1, Qt::AlignVCenter);
    _editorPosition = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::textMuted);
    _editorPosition->setObjectName(QStringLiteral("note-editor-position"));
    header->addWidget(_editorPosition, 0, Qt::AlignVCenter);
    column->addLayout(header);

    // The text is held by the model's controller, which the toolbar and the editor share, so
    // formatting acts on what is being typed. Without a controller the card has its heading,
    // messages and buttons but no text box.
    NoteTextController *controller = _model->editor(section.codigo);
    // Reset first, so that a card built without a controller does not leave the previous card's
    // toolbar in the member.
    _editorToolbar = nullptr;
    if (controller) {
        // The toolbar over the text, in one bordered box.
        auto *frame = new QWidget;
        auto *frameColumn = new QVBoxLayout(frame);
        frameColumn->setContentsMargins(0, 0, 0, 0);
        frameColumn->setSpacing(0);
        NoteToolbar::Params toolbar;
        toolbar.controller = controller;
        _editorToolbar = new NoteToolbar(toolbar);
        _editorToolbar->setObjectName(QStringLiteral("note-toolbar"));
        auto *toolbarRow = new QWidget;
        auto *toolbarLayout = new QHBoxLayout(toolbarRow);
        toolbarLayout->setContentsMargins(8, 6, 8, 6);
        toolbarLayout->addWidget(_editorToolbar);
        toolbarLayout->addStretch();
        frameColumn->addWidget(toolbarRow);
        auto *divider = new QWidget;
        divider->setObjectName(QStringLiteral("note-editor-divider"));
        divider->setFixedHeight(1);
        // A plain widget paints its background only when asked to. The one-pixel line is the
        // Window colour of its own palette, resolved from the theme when the card is built.
        divider->setAutoFillBackground(true);
        QPalette line = divider->palette();
        line.setColor(QPalette::Window, ThemeColor(PaletteRole::border).resolve());
        divider->setPalette(line);
        frameColumn->addWidget(divider);
        NoteEditor::Params editor;
        editor.controller = controller;
        editor.placeholder = QStringLiteral("Escribí la sección");
        const QString codigo = section.codigo;
        editor.onFocus = [this, codigo] { _model->enfocar(codigo); };
        editor.onCita = [this](const QList<qint64> &orders) { _model->verCitaEnPanel(asInts(orders)); };
        editor.imagenUrls = _model->imagenUrls();
        editor.onRefrescarImagen = sessionNoteImageRefresh(_model);
        auto *editorWidget = new NoteEditor(editor);
        editorWidget->setObjectName(QStringLiteral("note-section-editor"));
        editorWidget->setMinimumHeight(120);
        // Opened to be written in: the caret is in the text as it shows.
        core::FocusKeeper::markEntry(editorWidget->textEdit());
        auto *editorHolder = new QWidget;
        auto *editorHolderLayout = new QVBoxLayout(editorHolder);
        editorHolderLayout->setContentsMargins(12, 8, 12, 8);
        editorHolderLayout->addWidget(editorWidget);
        frameColumn->addWidget(editorHolder);
        AppCard::Params frameCard;
        frameCard.child = frame;
        frameCard.padding = QMargins(0, 0, 0, 0);
        frameCard.radius = 10;
        column->addWidget(new AppCard(frameCard));
    }

    auto *actions = new QHBoxLayout;
    actions->addStretch();
    AppButton::Params cancel;
    cancel.label = QStringLiteral("Cancelar");
    cancel.variant = AppButtonVariant::secondary;
    cancel.size = AppButtonSize::small;
    _editorCancel = new AppButton(cancel);
    _editorCancel->setObjectName(QStringLiteral("note-editor-cancel"));
    AppButton::Params save;
    save.size = AppButtonSize::small;
    save.icon = AppIcon(LucideIcons::check);
    _editorSave = new AppButton(save);
    _editorSave->setObjectName(QStringLiteral("note-editor-save"));
    actions->addWidget(_editorCancel);
    actions->addWidget(_editorSave);
    _editorNotice = new NoteSaveFailure;
    _editorNotice->setObjectName(QStringLiteral("note-section-notice"));
    _editorNotice->setNotice(true);
    // Index 1 is right below the heading, with or without the text box, so the notice reads before
    // the text, while a failed save is reported under it, next to the buttons.
    column->insertWidget(1, _editorNotice);
    _editorFailure = new NoteSaveFailure;
    column->addWidget(_editorFailure);
    column->addLayout(actions);
    AppCard::Params card;
    card.child = box;
    card.borderColor = ThemeColor(PaletteRole::primary);
    auto *result = new AppCard(card);
    result->setObjectName(QStringLiteral("note-section-editing-") + section.codigo);
    return result;
}

// Brings the open editor's position line, messages and buttons up to date without rebuilding the
// card, so the text and the caret are not disturbed while a save runs or fails.
void SessionNoteContent::refreshEditorCard()
{
    // With no section being edited, the members may point to a card that is already being removed,
    // so they must not be used.
    if (!_desktop || !_editorSave || !_model->seccionEditando())
        return;
    // "Sección i de n" while editing all; the save button says what comes next.
    const QList<ui::NoteSection> sections = _model->sections();
    // Stays -1 when the edited section is not in the list, which also turns off the "edit all"
    // wording. With four sections and the second open, the line reads "Sección 2 de 4" and the
    // button "Guardar y seguir"; on the fourth, 3 + 1 equals the size and the button says
    // "Guardar".
    int index = -1;
    for (int i = 0; i < sections.size(); ++i)
        if (sections[i].codigo == *_model->seccionEditando())
            index = i;
    const bool todo = _model->editandoTodo() && index >= 0;
    _editorPosition->setVisible(todo);
    if (todo)
        _editorPosition->setText(QStringLiteral("Sección %1 de %2").arg(index + 1).arg(sections.size()));
    const bool guardando = _model->guardandoSeccion();
    const auto &fallo = _model->falloGuardado();
    QPointer<SessionNoteViewModel> model(_model);
    const bool eliminada = _model->notaEliminada();
    if (_editorFailure) {
        // Set on each refresh, with empty texts when there is no failure, so that an earlier
        // message does not remain after a later save succeeds.
        _editorFailure->setFailure(fallo ? fallo->mensaje : QString(), fallo ? fallo->detalle : QString());
        // Nothing can be saved any more: the text is offered to copy instead.
        _editorFailure->setAction(eliminada ? QStringLiteral("Copiar el texto") : QString(), [model] {
            if (model)
                model->copiarTextoDeSeccion();
        });
    }
    _editorSave->setVisible(!eliminada);
    const auto &aviso = _model->avisoSeccion();
    if (_editorNotice)
        _editorNotice->setFailure(aviso ? aviso->mensaje : QString(), aviso ? aviso->detalle : QString());
    _editorSave->setLabel(guardando                                      ? QStringLiteral("Guardando")
                          : todo && index + 1 < int(sections.size()) ? QStringLiteral("Guardar y seguir")
                                                                       : QStringLiteral("Guardar"));
    // While a save runs, a conflict question is open or dictation is busy, both buttons get an
    // empty handler. A second save, or a cancel in the middle of one, cannot be started from here.
    const bool inert =
        guardando || _model->preguntandoConflicto() || _model->busy(NotaGeneralEditing::busyDictado());
    _editorSave->setOnPressed(inert ? std::function<void()>() : std::function<void()>([model] {
        if (model)
            core::spawn(guardarSeccionDe(model), "SessionNoteContent.guardar");
    }));
    _editorCancel->setOnPressed(inert ? std::function<void()>() : std::function<void()>([model] {
        if (model)
            core::spawn(model->cancelarEdicion(), "SessionNoteContent.cancelar");
    }));
}

// Replaces the cards below the sections, the suggestions and the therapist's remarks, by the same
// compare-and-rebuild method as the sections.
void SessionNoteContent::rebuildExtras()
{
    const auto &nota = _model->nota();
    const bool actual = !_model->versionVista().has_value();
    const auto contenido = _model->contenidoEnPantalla();
    // The first letter separates the current note from an earlier version: with the same remarks
    // in both, the key still changes and the suggestions, which belong to the current note, are
    // removed. The note's whole text form is added for the current one, so a vote or newly arrived
    // suggestions also count as a change.
    QString key = actual ? QStringLiteral("a") : QStringLiteral("v");
    if (nota && actual)
        key += nota->toString();
    if (contenido)
        for (const models::NotaTerapeutaDto &n : contenido->notasTerapeuta())
            key += n.texto();
    if (key == _extrasKey)
        return;
    _extrasKey = key;
    clearLayout(_extras);
    QPointer<SessionNoteViewModel> model(_model);

    // Suggestions
    if (nota && actual && (nota->sugerenciasPendientes() || !nota->sugerencias().isEmpty())) {
        auto onOpen = [model](std::optional<QString> sesion, QList<int> turnos) {
            if (model)
                core::spawn(model->openSugerencia(sesion, turnos), "SessionNoteContent.sugerencia");
        };
        auto onVote = [model](QString id, int voto) {
            if (model)
                core::spawn(model->votarSugerencia(id, voto), "SessionNoteContent.votar");
        };
        _extras->addWidget(new NoteSugerenciasCard(*nota, onOpen, onVote));
    }

    // The therapist's remarks
    if (contenido && !contenido->notasTerapeuta().isEmpty()) {
        auto onOpen = [model](std::optional<QString> sesion, QList<int> turnos) {
            if (model)
                core::spawn(model->openSugerencia(sesion, turnos), "SessionNoteContent.nota");
        };
        _extras->addWidget(new NoteNotasTerapeutaCard(contenido->notasTerapeuta(), onOpen));
    }
}

void SessionNoteContent::regenerarFlow()
{
    core::spawn(runRegenerar(QPointer<SessionNoteViewModel>(_model), _desktop), "SessionNoteContent.regenerar");
}

void SessionNoteContent::reintentarFlow()
{
    // After a regeneration that got no answer, what was chosen for it is
    // asked for again (once the note shows it has not begun); otherwise the
    // template picker opens.
    if (_model->regeneracionIncierta())
        core::spawn(_model->reintentarRegeneracion(), "SessionNoteContent.reintentarRegeneracion");
    else
        regenerarFlow();
}

void SessionNoteContent::abrirRazonamiento()
{
    // A copy of the steps for the version on screen at the press. The open panel goes on showing
    // them even if the page turns to another version.
    const auto pasos = _model->pasosEnPantalla();
    // Shared by the phone's sheet and the desktop's panel. `cerrar` is what the card's own close
    // control calls; the text for a version without steps makes no use of it.
    auto content = [pasos](std::function<void()> cerrar) -> QWidget * {
        if (pasos.isEmpty()) {
            auto *none = new TextLine(QStringLiteral("Esta versión no guardó el razonamiento."), AppTextStyles::body(),
                                      PaletteRole::textMuted);
            none->setObjectName(QStringLiteral("note-reasoning-none"));
            return none;
        }
        RazonamientoCard::Params card;
        card.pasos = pasos;
        card.onCerrar = std::move(cerrar);
        card.llenarAlto = true;
        return new RazonamientoCard(card);
    };
    if (!_desktop && compactSheets()) {
        core::spawn(showNoteSheet(kReasoningSheetType,
                                  [content](core::SheetCompleter completer) {
                                      QWidget *inner = content([completer] { completer(core::SheetResponse{}); });
                                      auto *panel = vbox({inner}, 0);
                                      panel->setObjectName(QStringLiteral("note-reasoning-panel"));
                                      panel->layout()->setContentsMargins(16, 8, 16, 16);
                                      return panel;
                                  }),
                    "SessionNoteContent.razonamiento");
        return;
    }
    // Desktop: a panel against the right edge, its card filling the height.
    DesktopSidePanel::Params panel;
    panel.title = QStringLiteral("Razonamiento de Halvora");
    panel.subtitle = _model->versionEnPantalla().value_or(QString());
    // The card gets an empty close callback, as closing here is a matter of the surrounding panel
    // and the dialog service.
    panel.body = content({});
    // Scrolling is on just for the short text. The card is set to fill the height, which needs a
    // body of fixed extent rather than one that scrolls.
    panel.scrollable = pasos.isEmpty();
    auto *frame = new DesktopSidePanel(panel);
    frame->setObjectName(QStringLiteral("note-reasoning-panel"));
    core::spawn(showPanel(frame), "SessionNoteContent.razonamiento");
}

void SessionNoteContent::abrirVersiones()
{
    // Without a current version there is nothing to compare or return to, so no list is opened.
    const auto actual = _model->versionActual();
    if (!actual)
        return;
    NoteVersionsSheet::Params params;
    params.actual = *actual;
    // The id of the earlier version being viewed, for the list to mark; nullopt says that the
    // current one is on screen.
    params.vistaId = _model->versionVista() ? std::optional<QString>(_model->versionVista()->id()) : std::nullopt;
    QPointer<SessionNoteViewModel> model(_model);
    // The list is fetched when the sheet calls this, not before it opens, and the guard covers a
    // page that closes in the meantime.
    params.cargar = [model] { return loadVersions(model); };
    if (!_desktop && compactSheets()) {
        params.embedded = false;
        auto build = [params, model](core::SheetCompleter completer) -> QWidget * {
            // The captured parameters are constant inside the lambda, so a copy is made to add
            // onSelect, which needs the completer that exists only once the sheet is being built.
            NoteVersionsSheet::Params p = params;
            // The sheet closes first; then the chosen version is shown.
            p.onSelect = [model, completer](std::optional<models::NotaVersionDto> version) {
                completer(core::SheetResponse{});
                if (model)
                    model->verVersion(version);
            };
            return new NoteVersionsSheet(p);
        };
        core::spawn(showNoteSheet(kVersionsSheetType, build), "SessionNoteContent.versiones");
        return;
    }
    // Desktop: the list in a panel with its heading and close button (Esc
    // closes it too); a choice closes the panel, then shows the version.
    params.embedded = true;
    params.onSelect = [model](std::optional<models::NotaVersionDto> version) {
        // Looked up again at the moment of the choice, and not captured, so the handler holds no
        // reference to a service that may have been unregistered.
        if (core::locator().isRegistered<DesktopDialogService>())
            core::locator().get<DesktopDialogService>().close();
        if (model)
            model->verVersion(version);
    };
    DesktopSidePanel::Params panel;
    panel.title = QStringLiteral("Versiones");
    panel.body = new NoteVersionsSheet(params);
    auto *frame = new DesktopSidePanel(panel);
    frame->setObjectName(QStringLiteral("note-versions-panel"));
    core::spawn(showPanel(frame), "SessionNoteContent.versiones");
}
