#include "ui/views/notes/session_note/session_note_desktop.h"

#include "core/focus_keeper.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/notes/session_note/session_note_content.h"
#include "ui/views/notes/session_note/session_note_generation.h"
#include "ui/views/notes/session_note/session_note_side.h"
#include "ui/views/notes/session_note/session_note_view_model.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/ends_wrap.h"
#include "ui/widgets/common/app_menu.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/app_scroll_area.h"
#include "ui/widgets/common/back_link.h"
#include "ui/widgets/common/desktop_columns.h"
#include "ui/widgets/common/segmented_tabs.h"
#include "ui/widgets/common/status_chip.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/notes/note_busy_overlay.h"
#include "ui/widgets/notes/note_generation_desktop.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QStackedWidget>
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

// The side panel's scroll areas: the window's height less the header and
// margins, never under 360.
int heightBudget(const QWidget *widget)
{
    const QWidget *window = widget->window();
    return std::max(360, (window ? window->height() : 800) - 320);
}

} // namespace

SessionNoteDesktop::SessionNoteDesktop(SessionNoteViewModel *model, QWidget *parent) : QWidget(parent), _model(model)
{
    setObjectName(QStringLiteral("session-note-desktop"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _pages = new QStackedWidget;
    outer->addWidget(_pages);

    // ---- While the note is written: the generation page alone.
    auto *generationPage = new PageScrollArea;
    auto *generationBody = new QWidget;
    generationPage->setContent(generationBody);
    auto *generationColumn = new QVBoxLayout(generationBody);
    generationColumn->setContentsMargins(32, 24, 32, 32);
    _generation = new NoteGenerationDesktop(generationActionsOf(_model));
    followThinkingTick(_model, _generation);
    generationColumn->addWidget(_generation);
    _pages->addWidget(generationPage);

    // ---- The note page
    auto *body = new QWidget;
    // The page goes into its scroll area before it is filled: placed there
    // full, it would be measured at the area's size before any is given
    // (a long note laid out at a width nobody sees).
    auto *scroll = new PageScrollArea;
    scroll->setContent(body);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(32, 24, 32, 32);
    column->setSpacing(20);

    // The way back to the patient's record.
    _ficha = new BackLink(QString(), {});
    _ficha->setObjectName(QStringLiteral("note-ficha"));
    auto *backRow = new QHBoxLayout;
    backRow->addWidget(_ficha);
    backRow->addStretch();
    column->addLayout(backRow);

    // The title and its chip on one line, the detail line under them, with
    // the actions at their end; when the page is too narrow for both (1000
    // px with the sidebar), the actions go under the title and its detail
    // instead of breaking the title over two lines (never between the two).
    auto *titleBox = new QWidget;
    auto *titleLines = new QVBoxLayout(titleBox);
    titleLines->setContentsMargins(0, 0, 0, 0);
    titleLines->setSpacing(4);
    auto *titleRow = new QHBoxLayout;
    titleLines->addLayout(titleRow);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(10);
    _title = new TextLine(QString(), AppTextStyles::displayMd(), PaletteRole::text);
    _title->setObjectName(QStringLiteral("note-title"));
    _title->setHeading(true);
    titleRow->addWidget(_title);
    _chip = new StatusChip({});
    _chip->setObjectName(QStringLiteral("note-chip"));
    titleRow->addWidget(_chip, 0, Qt::AlignVCenter);
    titleRow->addStretch();
    auto *actions = new QWidget;
    actions->setObjectName(QStringLiteral("note-actions"));
    auto *header = new QHBoxLayout(actions);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(12);
    AppButton::Params volver;
    volver.label = QStringLiteral("Volver a la actual");
    volver.size = AppButtonSize::small;
    volver.onPressed = [this] { _model->volverAActual(); };
    _volver = new AppButton(volver);
    _volver->setObjectName(QStringLiteral("note-back-to-current"));
    header->addWidget(_volver, 0, Qt::AlignTop);
    AppButton::Params regen;
    regen.label = QStringLiteral("Regenerar");
    regen.variant = AppButtonVariant::secondary;
    regen.size = AppButtonSize::small;
    regen.icon = AppIcon(LucideIcons::sparkles);
    _regenerar = new AppButton(regen);
    _regenerar->setObjectName(QStringLiteral("note-regenerate"));
    header->addWidget(_regenerar, 0, Qt::AlignTop);
    AppButton::Params approve;
    approve.size = AppButtonSize::small;
    approve.icon = AppIcon(LucideIcons::check);
    _approve = new AppButton(approve);
    _approve->setObjectName(QStringLiteral("note-approve"));
    header->addWidget(_approve, 0, Qt::AlignTop);
    AppButton::Params more;
    more.variant = AppButtonVariant::secondary;
    more.size = AppButtonSize::small;
    more.icon = AppIcon(LucideIcons::moreHorizontal);
    more.onPressed = [this] { openMenu(); };
    _more = new AppButton(more);
    _more->setObjectName(QStringLiteral("note-more"));
    _more->setToolTip(QStringLiteral("Más acciones"));
    _more->setAccessibleName(QStringLiteral("Más acciones"));
    header->addWidget(_more, 0, Qt::AlignTop);
    _detail = new TextLine(QString(), AppTextStyles::body(), PaletteRole::textMuted);
    _detail->setObjectName(QStringLiteral("note-detail"));
    // The title line alone decides whether the actions fit beside it; the
    // detail wraps in what is left.
    QSizePolicy detailPolicy = _detail->sizePolicy();
    detailPolicy.setHorizontalPolicy(QSizePolicy::Ignored);
    _detail->setSizePolicy(detailPolicy);
    titleLines->addWidget(_detail);
    auto *headerWrap = new EndsWrap(titleBox, actions, 12);
    headerWrap->setObjectName(QStringLiteral("note-header"));
    column->addWidget(headerWrap);
    _menu = new AppMenu(this);
    _menu->setObjectName(QStringLiteral("note-more-menu"));

    // Note and side panel
    _content = new SessionNoteContent(_model, true);
    auto *side = new QWidget;
    side->setObjectName(QStringLiteral("note-side-panel"));
    auto *sideColumn = new QVBoxLayout(side);
    sideColumn->setContentsMargins(0, 0, 0, 0);
    sideColumn->setSpacing(12);
    _sideTabs = new SegmentedTabs({{QStringLiteral("Transcripción"), QStringLiteral("Resumen")},
                                   0,
                                   [this](int i) { _model->verPanelResumen(i == 1); },
                                   {QStringLiteral("note-transcript-tab"), QStringLiteral("note-summary-tab")}});
    sideColumn->addWidget(_sideTabs);
    _transcript = new SessionNoteSide(_model, SessionNoteSide::Panel::transcripcion, true);
    _resumen = new SessionNoteSide(_model, SessionNoteSide::Panel::resumen, true);
    sideColumn->addWidget(_transcript);
    sideColumn->addWidget(_resumen);
    AppCard::Params sideCard;
    sideCard.child = side;
    auto *sideBox = new AppCard(sideCard);
    // Each column keeps its natural height, aligned at the top.
    auto *sideHolder = new QWidget;
    auto *sideHolderColumn = new QVBoxLayout(sideHolder);
    sideHolderColumn->setContentsMargins(0, 0, 0, 0);
    sideHolderColumn->addWidget(sideBox);
    sideHolderColumn->addStretch();
    DesktopColumns::Params columns;
    columns.first = _content;
    columns.second = sideHolder;
    columns.firstFlex = 3;
    columns.secondFlex = 2;
    columns.firstMinWidth = 460;
    columns.secondMinWidth = 340;
    column->addWidget(new DesktopColumns(columns));
    column->addStretch();
    _pages->addWidget(scroll);
    // The note column before the side panel, whichever was filled last.
    core::FocusKeeper::keepOrder(this, [this, sideHolder] {
        return QList<QWidget *>{_generation, _ficha, _volver, _regenerar, _approve, _more, _content, sideHolder};
    });

    _busy = new NoteBusyOverlay(this);
    refresh();
}

void SessionNoteDesktop::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _transcript->setHeightBudget(heightBudget(this));
    _resumen->setHeightBudget(heightBudget(this));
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

void SessionNoteDesktop::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _transcript->setHeightBudget(heightBudget(this));
    _resumen->setHeightBudget(heightBudget(this));
}

QList<SessionNoteDesktop::Accion> SessionNoteDesktop::acciones() const
{
    const auto &nota = _model->nota();
    const bool actual = !_model->versionVista().has_value();
    QList<Accion> list;
    if (nota && !nota->isGenerating() && nota->estado() != 5 && actual && _model->notaEditable())
        list.append(Accion::editarTodo);
    if (nota) {
        list.append(Accion::razonamiento);
        list.append(Accion::versiones);
    }
    if (_model->sesionDisponible())
        list.append(Accion::eliminar);
    return list;
}

void SessionNoteDesktop::openMenu()
{
    if (_model->busy(SessionNoteViewModel::busyDelete()))
        return;
    _menu->clear();
    for (const Accion accion : acciones()) {
        switch (accion) {
        case Accion::editarTodo:
            _menu->addAction(AppIcon(LucideIcons::pencil), QStringLiteral("Editar todo"), [this] { _model->editAll(); });
            break;
        case Accion::razonamiento:
            _menu->addAction(AppIcon(LucideIcons::sparkles), QStringLiteral("Razonamiento de Halvora"),
                             [this] { _content->abrirRazonamiento(); });
            break;
        case Accion::versiones:
            _menu->addAction(AppIcon(LucideIcons::history), QStringLiteral("Versiones"), [this] { _content->abrirVersiones(); });
            break;
        case Accion::eliminar:
            if (!_menu->isEmpty())
                _menu->addDivider();
            _menu->addAction(
                AppIcon(LucideIcons::trash2), QStringLiteral("Eliminar sesión"),
                [this] { core::spawn(_model->eliminarSesion(), "SessionNoteDesktop.delete"); }, true);
            break;
        }
    }
    _menu->popup(_more, Qt::AlignRight);
}

void SessionNoteDesktop::refresh()
{
    const auto &nota = _model->nota();
    const bool generando = nota && nota->isGenerating();
    const bool actual = !_model->versionVista().has_value();
    const bool deleting = _model->busy(SessionNoteViewModel::busyDelete());
    _busy->setActive(deleting || _model->busy(SessionNoteViewModel::busyQuote()));
    if (const int shown = generando ? 0 : 1; _pages->currentIndex() != shown) {
        QWidget *focused = QApplication::focusWidget();
        const bool focusHere = !focused || isAncestorOf(focused);
        _pages->setCurrentIndex(shown);
        // The note being written and the note are two pages to the person:
        // the one shown now starts on its heading, as a page does, not on
        // whichever button the focus fell to ("Seguir trabajando" leaves).
        if (focusHere)
            core::FocusKeeper::enterPage(_pages->currentWidget());
    }
    if (generando) {
        _generation->setState(generationStateOf(*_model));
        return;
    }

    const std::optional<QString> ficha = _model->fichaLabel();
    _ficha->setVisible(ficha.has_value());
    _ficha->setLabel(ficha.value_or(QString()));
    _ficha->setAction(deleting ? std::function<void()>()
                                  : std::function<void()>([this] {
                                        core::spawn(_model->abrirFicha(), "SessionNoteDesktop.ficha");
                                    }));
    _title->setText(_model->tituloEscritorio());
    _detail->setText(_model->detalleEscritorio());
    // No chip while an earlier version is shown, nor on a deleted
    // session's note (neither a draft nor approved any more).
    const bool borrador = actual && nota && nota->estado() == 3 && !_model->notaEliminada();
    const bool aprobada = nota && nota->estado() == 4 && !_model->notaEliminada();
    if (borrador)
        _chip->setParams({QStringLiteral("Borrador"), AppIcon(), StatusChipTone::warn});
    else if (actual && aprobada)
        _chip->setParams({QStringLiteral("Aprobada"), AppIcon(LucideIcons::check), StatusChipTone::primary});
    _chip->setVisible(borrador || (actual && aprobada));

    const bool notaLista = nota && nota->estado() != 5;
    _volver->setVisible(!actual);
    _regenerar->setVisible(actual && notaLista && _model->canRegenerate());
    _regenerar->setOnPressed(deleting ? std::function<void()>()
                                      : std::function<void()>([this] { _content->regenerarFlow(); }));
    // Stays live while a section editor is open: approval saves its text first.
    _approve->setVisible(actual && notaLista && _model->sesionDisponible());
    _approve->setLabel(aprobada ? QStringLiteral("Guardada") : QStringLiteral("Aprobar y guardar"));
    _approve->setOnPressed(aprobada || deleting ? std::function<void()>()
                                                : std::function<void()>([this] {
                                                      core::spawn(_model->approveAndSave(), "SessionNoteDesktop.approve");
                                                  }));
    _more->setVisible(!acciones().isEmpty());
    _more->setOnPressed(deleting ? std::function<void()>() : std::function<void()>([this] { openMenu(); }));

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
