#include "ui/views/notes/session_note/session_note_desktop.h"

#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/notes/session_note/session_note_content.h"
#include "ui/views/notes/session_note/session_note_generation.h"
#include "ui/views/notes/session_note/session_note_side.h"
#include "ui/views/notes/session_note/session_note_view_model.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/app_scroll_area.h"
#include "ui/widgets/common/desktop_columns.h"
#include "ui/widgets/common/segmented_tabs.h"
#include "ui/widgets/common/status_chip.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/common/text_link.h"
#include "ui/widgets/notes/note_generation_desktop.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The page's scroll area fills the window whatever its content: asking the
// content for its preferred size would lay a long note out at a width
// nobody sees.
class PageScrollArea final : public AppScrollArea
{
public:
    QSize sizeHint() const override { return {640, 480}; }
};

} // namespace

SessionNoteDesktop::SessionNoteDesktop(SessionNoteViewModel *model, QWidget *parent) : QWidget(parent), _model(model)
{
    setObjectName(QStringLiteral("session-note-desktop"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *body = new QWidget;
    // The page goes into its scroll area before it is filled: placed there
    // full, it would be measured at the area's size before any is given
    // (a long note laid out at a width nobody sees).
    auto *scroll = new PageScrollArea;
    scroll->setContent(body);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(32, 24, 32, 32);
    column->setSpacing(20);

    // Header
    auto *back = new AppButton({QStringLiteral("Volver"), [this] { core::spawn(_model->goBack(), "SessionNoteDesktop.back"); },
                                AppIcon(LucideIcons::arrowLeft), nullptr, AppButtonVariant::text, AppButtonSize::small});
    back->setObjectName(QStringLiteral("note-back"));
    auto *backRow = new QHBoxLayout;
    backRow->addWidget(back);
    backRow->addStretch();
    column->addLayout(backRow);
    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    auto *titleRow = new QHBoxLayout;
    _title = new TextLine(QString(), AppTextStyles::displayMd(), PaletteRole::text);
    _title->setObjectName(QStringLiteral("note-title"));
    _title->setHeading(true);
    titleRow->addWidget(_title);
    _chip = new StatusChip({});
    _chip->setObjectName(QStringLiteral("note-chip"));
    titleRow->addWidget(_chip);
    titleRow->addStretch();
    titles->addLayout(titleRow);
    _detail = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::textMuted);
    _detail->setObjectName(QStringLiteral("note-detail"));
    titles->addWidget(_detail);
    header->addLayout(titles, 1);
    AppButton::Params regen;
    regen.label = QStringLiteral("Regenerar");
    regen.variant = AppButtonVariant::secondary;
    regen.size = AppButtonSize::small;
    regen.icon = AppIcon(LucideIcons::sparkles);
    regen.onPressed = [this] { _content->regenerarFlow(); };
    _regenerar = new AppButton(regen);
    _regenerar->setObjectName(QStringLiteral("note-regenerate"));
    header->addWidget(_regenerar, 0, Qt::AlignTop);
    AppButton::Params volver;
    volver.label = QStringLiteral("Volver a la actual");
    volver.size = AppButtonSize::small;
    volver.onPressed = [this] { _model->volverAActual(); };
    _volver = new AppButton(volver);
    _volver->setObjectName(QStringLiteral("note-back-to-current"));
    header->addWidget(_volver, 0, Qt::AlignTop);
    AppButton::Params approve;
    approve.size = AppButtonSize::small;
    approve.icon = AppIcon(LucideIcons::check);
    _approve = new AppButton(approve);
    _approve->setObjectName(QStringLiteral("note-approve"));
    header->addWidget(_approve, 0, Qt::AlignTop);
    AppButton::Params more;
    more.label = QStringLiteral("Más acciones");
    more.variant = AppButtonVariant::secondary;
    more.size = AppButtonSize::small;
    more.icon = AppIcon(LucideIcons::moreHorizontal);
    _menu = new QMenu(this);
    _menu->setObjectName(QStringLiteral("note-more-menu"));
    _menu->addAction(QStringLiteral("Razonamiento"), this, [this] { _content->abrirRazonamiento(); });
    _menu->addAction(QStringLiteral("Versiones"), this, [this] { _content->abrirVersiones(); });
    _menu->addAction(QStringLiteral("Editar todo"), this, [this] { _model->editAll(); });
    _menu->addSeparator();
    _menu->addAction(QStringLiteral("Eliminar sesión"), this,
                     [this] { core::spawn(_model->eliminarSesion(), "SessionNoteDesktop.delete"); });
    more.onPressed = [this] { _menu->popup(_more->mapToGlobal(QPoint(0, _more->height()))); };
    _more = new AppButton(more);
    _more->setObjectName(QStringLiteral("note-more"));
    header->addWidget(_more, 0, Qt::AlignTop);
    column->addLayout(header);

    // Generation
    _generation = new NoteGenerationDesktop(generationActionsOf(_model));
    followThinkingTick(_model, _generation);
    column->addWidget(_generation);

    // Note and side panel
    _content = new SessionNoteContent(_model, true);
    auto *side = new QWidget;
    side->setObjectName(QStringLiteral("note-side-panel"));
    auto *sideColumn = new QVBoxLayout(side);
    sideColumn->setContentsMargins(0, 0, 0, 0);
    sideColumn->setSpacing(12);
    _ficha = new TextLine(QString(), AppTextStyles::bodyMd(), PaletteRole::primary);
    _ficha->setObjectName(QStringLiteral("note-ficha"));
    _sideTabs = new SegmentedTabs({{QStringLiteral("Transcripción"), QStringLiteral("Resumen")},
                                   0,
                                   [this](int i) { _model->selectTab(i == 0 ? 2 : 1); },
                                   {QStringLiteral("note-transcript-tab"), QStringLiteral("note-summary-tab")}});
    sideColumn->addWidget(_sideTabs);
    _transcript = new SessionNoteSide(_model, SessionNoteSide::Panel::transcripcion, true);
    _resumen = new SessionNoteSide(_model, SessionNoteSide::Panel::resumen, true);
    sideColumn->addWidget(_transcript);
    sideColumn->addWidget(_resumen);
    AppCard::Params sideCard;
    sideCard.child = side;
    auto *sideBox = new AppCard(sideCard);
    DesktopColumns::Params columns;
    columns.first = _content;
    columns.second = sideBox;
    columns.firstFlex = 3;
    columns.secondFlex = 2;
    columns.firstMinWidth = 420;
    columns.secondMinWidth = 320;
    _columns = new DesktopColumns(columns);
    column->addWidget(_columns);
    column->addStretch();
    outer->addWidget(scroll);
    refresh();
}

void SessionNoteDesktop::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_transcriptAsked)
        return;
    _transcriptAsked = true;
    // The transcript is asked for after the first frame.
    QPointer<SessionNoteDesktop> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->_model->cargarTranscripcion();
    });
}

void SessionNoteDesktop::refresh()
{
    const auto &nota = _model->nota();
    const bool generando = nota && nota->isGenerating();
    const bool actual = !_model->versionVista().has_value();
    _title->setText(_model->tituloEscritorio());
    _detail->setText(_model->detalleEscritorio());
    if (generando && _model->realtimeConnected())
        _chip->setParams({QStringLiteral("En vivo"), AppIcon(), StatusChipTone::ai});
    else if (nota && nota->estado() == 3)
        _chip->setParams({QStringLiteral("Borrador"), AppIcon(LucideIcons::sparkles), StatusChipTone::ai});
    else if (nota && nota->estado() == 4)
        _chip->setParams({QStringLiteral("Aprobada"), AppIcon(LucideIcons::check), StatusChipTone::primary});
    _chip->setVisible((generando && _model->realtimeConnected()) || (nota && (nota->estado() == 3 || nota->estado() == 4)));
    _regenerar->setVisible(!generando && actual && nota && _model->canRegenerate());
    _volver->setVisible(!actual);
    // Stays live while a section editor is open: approval saves its text first.
    _approve->setVisible(!generando && actual && nota && (nota->estado() == 3 || nota->estado() == 4));
    const bool aprobada = nota && nota->estado() == 4;
    _approve->setLabel(aprobada ? QStringLiteral("Guardada") : QStringLiteral("Aprobar y guardar"));
    _approve->setOnPressed(aprobada ? std::function<void()>()
                                    : std::function<void()>([this] {
                                          core::spawn(_model->approveAndSave(), "SessionNoteDesktop.approve");
                                      }));
    _more->setVisible(!generando && _model->sesionId().has_value());
    _generation->setVisible(generando);
    _columns->setVisible(!generando);
    if (generando) {
        _generation->setState(generationStateOf(*_model));
        return;
    }
    _content->refresh();
    // Asked once the transcription is done (the model loads it once).
    if (_transcriptAsked)
        _model->cargarTranscripcion();
    const bool resumen = _model->selectedTab() == 1;
    _sideTabs->setSelectedIndex(resumen ? 1 : 0);
    _transcript->setVisible(!resumen);
    _resumen->setVisible(resumen);
    if (resumen)
        _resumen->refresh();
    else
        _transcript->refresh();
}
