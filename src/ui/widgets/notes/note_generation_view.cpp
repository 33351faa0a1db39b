#include "ui/widgets/notes/note_generation_view.h"

#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/session_note/session_note_view_model.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/status_chip.h"
#include "ui/widgets/common/step_progress.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/notes/note_section_badge.h"
#include "ui/widgets/notes/razonamiento_card.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

NoteGenerationView::NoteGenerationView(SessionNoteViewModel *model, bool desktop, QWidget *parent)
    : QWidget(parent), _model(model), _desktop(desktop)
{
    setObjectName(desktop ? QStringLiteral("note-generation-desktop") : QStringLiteral("note-generation-view"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(desktop ? 24 : 16);

    // Header
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    if (!desktop)
        titleRow->addStretch();
    titleRow->addWidget(new IconGlyph(AppIcon(LucideIcons::sparkles), desktop ? 24 : 32, PaletteRole::ai));
    auto *title = new TextLine(desktop ? QStringLiteral("Generando tu nota") : QStringLiteral("Generando notas"),
                               AppTextStyles::displayMd(), PaletteRole::text);
    title->setObjectName(QStringLiteral("note-generation-title"));
    title->setHeading(true);
    titleRow->addWidget(title, desktop ? 1 : 0);
    if (desktop) {
        titleRow->addWidget(new IconGlyph(AppIcon(LucideIcons::shieldCheck), 16, PaletteRole::primary));
        titleRow->addWidget(new TextLine(QStringLiteral("El audio ya se borró"), AppTextStyles::meta(), PaletteRole::textMuted));
    } else {
        titleRow->addStretch();
    }
    column->addLayout(titleRow);
    _subtitulo = new TextLine(QString(), AppTextStyles::body(), PaletteRole::textMuted);
    _subtitulo->setObjectName(QStringLiteral("note-generation-subtitle"));
    if (!desktop)
        _subtitulo->setAlignment(Qt::AlignHCenter);
    column->addWidget(_subtitulo);

    // Steps
    auto *stepsBox = new QWidget;
    auto *stepsColumn = new QVBoxLayout(stepsBox);
    stepsColumn->setContentsMargins(0, 0, 0, 0);
    stepsColumn->setSpacing(10);
    auto *pasoRow = new QHBoxLayout;
    _live = new StatusChip({QStringLiteral("En vivo"), AppIcon(), StatusChipTone::ai});
    _live->setObjectName(QStringLiteral("note-generation-live"));
    _live->setVisible(false);
    pasoRow->addWidget(_live);
    _paso = new TextLine(QString(), AppTextStyles::bodyMd(), PaletteRole::text);
    _paso->setObjectName(QStringLiteral("note-generation-step"));
    pasoRow->addWidget(_paso, 1);
    _seconds = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::textMuted);
    _seconds->setObjectName(QStringLiteral("note-generation-seconds"));
    pasoRow->addWidget(_seconds);
    _progress = new StepProgress({1, 5, true});
    stepsColumn->addWidget(_progress);
    stepsColumn->addLayout(pasoRow);
    if (desktop) {
        auto *five = new QHBoxLayout;
        five->setSpacing(12);
        for (int i = 0; i < 5; ++i) {
            auto *step = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::textMuted);
            step->setObjectName(QStringLiteral("note-generation-step-%1").arg(i + 1));
            step->setMaxLines(3);
            five->addWidget(step, 1, Qt::AlignTop);
            _steps.append(step);
        }
        stepsColumn->addLayout(five);
        AppCard::Params card;
        card.child = stepsBox;
        column->addWidget(new AppCard(card));
    } else {
        column->addWidget(stepsBox);
    }

    // Reasoning and preview
    auto *middle = new QBoxLayout(desktop ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    middle->setSpacing(desktop ? 24 : 16);
    RazonamientoCard::Params razonamiento;
    razonamiento.enVivo = true;
    _razonamiento = new RazonamientoCard(razonamiento);
    middle->addWidget(_razonamiento, desktop ? 2 : 0, Qt::AlignTop);
    _preview = new QWidget;
    _preview->setObjectName(QStringLiteral("note-generation-preview"));
    auto *previewColumn = new QVBoxLayout(_preview);
    previewColumn->setContentsMargins(0, 0, 0, 0);
    auto *previewHead = new QHBoxLayout;
    previewHead->addWidget(new TextLine(QStringLiteral("Vista previa"), AppTextStyles::titleSm(), PaletteRole::text), 1);
    previewHead->addWidget(new StatusChip({desktop ? QStringLiteral("Escribiendo") : QStringLiteral("Borrador"), AppIcon(),
                                           StatusChipTone::ai}));
    previewColumn->addLayout(previewHead);
    _previewList = new QVBoxLayout;
    _previewList->setSpacing(10);
    previewColumn->addLayout(_previewList);
    AppCard::Params previewCard;
    previewCard.child = _preview;
    auto *previewWrap = new AppCard(previewCard);
    previewWrap->setObjectName(QStringLiteral("note-generation-preview-card"));
    middle->addWidget(previewWrap, desktop ? 3 : 0, Qt::AlignTop);
    column->addLayout(middle);

    // The way out
    auto *leave = new QWidget;
    auto *leaveColumn = new QVBoxLayout(leave);
    leaveColumn->setContentsMargins(0, 0, 0, 0);
    leaveColumn->setSpacing(8);
    auto *leaveHead = new QHBoxLayout;
    leaveHead->addWidget(new IconGlyph(AppIcon(LucideIcons::bell), 18, PaletteRole::primary));
    leaveHead->addWidget(new TextLine(desktop ? QStringLiteral("Puedes seguir trabajando")
                                              : QStringLiteral("Puedes salir de esta pantalla"),
                                      AppTextStyles::bodyMd(), PaletteRole::text),
                         1);
    leaveColumn->addLayout(leaveHead);
    leaveColumn->addWidget(new TextLine(QStringLiteral("La nota se sigue generando y te avisamos cuando esté lista. Si te "
                                                       "quedas, la ves escribirse en vivo."),
                                        AppTextStyles::body(), PaletteRole::textMuted));
    AppButton::Params salir;
    salir.label = desktop ? QStringLiteral("Seguir trabajando") : QStringLiteral("Salir y avisarme al terminar");
    salir.variant = desktop ? AppButtonVariant::secondary : AppButtonVariant::primary;
    salir.size = desktop ? AppButtonSize::small : AppButtonSize::regular;
    salir.fullWidth = !desktop;
    salir.onPressed = [this] { core::spawn(_model->salirYAvisar(), "NoteGenerationView.salirYAvisar"); };
    auto *salirButton = new AppButton(salir);
    salirButton->setObjectName(QStringLiteral("note-generation-leave"));
    leaveColumn->addWidget(salirButton, 0, desktop ? Qt::AlignLeft : Qt::Alignment());
    AppCard::Params leaveCard;
    leaveCard.child = leave;
    column->addWidget(new AppCard(leaveCard));
    column->addStretch();
    refresh();
}

void NoteGenerationView::refresh()
{
    const int paso = std::min(5, _model->pasoActual());
    const QStringList pasos = _model->pasosGeneracion();
    _subtitulo->setText(_model->subtitulo());
    _progress->setParams({paso, 5, true});
    _paso->setText(QStringLiteral("Paso ") + QString::number(paso) + QStringLiteral(" de 5 · ")
                   + (_desktop ? pasos.value(paso - 1) : _model->pasoLabel()));
    _live->setVisible(_desktop && _model->realtimeConnected());
    const int seconds = _model->thinkingSeconds();
    _seconds->setVisible(_desktop && seconds > 0);
    _seconds->setText(QString::number(seconds) + QStringLiteral(" s"));
    for (int i = 0; i < _steps.size(); ++i) {
        _steps[i]->setText(pasos.value(i));
        _steps[i]->setColor(i + 1 > paso ? PaletteRole::textMuted : PaletteRole::text);
    }
    RazonamientoCard::Params razonamiento;
    razonamiento.pasos = _model->razonamientoPasos();
    razonamiento.enVivo = true;
    _razonamiento->setParams(razonamiento);
    syncPreview();
}

void NoteGenerationView::syncPreview()
{
    const QList<models::SeccionNotaDto> secciones = _model->seccionesPreview();
    _preview->parentWidget()->setVisible(_desktop || _model->vistaPreviaVisible());
    while (_previewRows.size() < secciones.size()) {
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("note-generation-section"));
        auto *layout = new QVBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(4);
        auto *caption = new TextLine(QString(), AppTextStyles::overline(), PaletteRole::primary);
        caption->setUpperCase(true);
        auto *body = new TextLine(QString(), AppTextStyles::body(), PaletteRole::text);
        body->setMaxLines(_desktop ? 6 : 3);
        body->setElide(true);
        layout->addWidget(caption);
        layout->addWidget(body);
        _previewList->addWidget(row);
        _previewRows.append(qMakePair(caption, body));
    }
    for (int i = 0; i < _previewRows.size(); ++i) {
        const bool shown = i < secciones.size();
        _previewRows[i].first->parentWidget()->setVisible(shown);
        if (!shown)
            continue;
        const models::SeccionNotaDto &s = secciones[i];
        _previewRows[i].first->setText(s.codigo() + QStringLiteral(" · ") + s.titulo());
        const QString cuerpo = s.cuerpo().trimmed();
        _previewRows[i].second->setText(cuerpo.isEmpty() ? QStringLiteral(" ") : cuerpo);
    }
}

