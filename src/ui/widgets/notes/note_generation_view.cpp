#include "ui/widgets/notes/note_generation_view.h"

#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/status_chip.h"
#include "ui/widgets/common/step_progress.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/notes/note_section_badge.h"
#include "ui/widgets/notes/razonamiento_card.h"

#include "core/motion.h"
#include "text/note_markdown.h"
#include "ui/theme/theme_color.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

constexpr int kPulseMs = 900;
constexpr int kReasoningDesktopHeight = 420;
constexpr int kReasoningCompactHeight = 200;

// The two grey bars standing for a section not written yet; the section
// being written draws them in the soft AI colour, pulsing between 35 % and
// full opacity while they are shown.
class Pulso : public QWidget
{
public:
    Pulso()
    {
        setObjectName(QStringLiteral("note-generation-placeholder"));
        setFixedHeight(28);
        _animation = new QVariantAnimation(this);
        _animation->setKeyValueAt(0.0, 0.35);
        _animation->setKeyValueAt(0.5, 1.0);
        _animation->setKeyValueAt(1.0, 0.35);
        _animation->setEasingCurve(QEasingCurve::InOutSine);
        _animation->setLoopCount(-1);
        QObject::connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            _opacity = value.toDouble();
            update();
        });
    }

    void setWriting(bool writing)
    {
        if (writing == _writing)
            return;
        _writing = writing;
        sync();
        update();
    }
    bool pulsing() const { return _animation->state() == QAbstractAnimation::Running; }

protected:
    void showEvent(QShowEvent *) override { sync(); }
    void hideEvent(QHideEvent *) override { sync(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setOpacity(_writing ? _opacity : 1.0);
        painter.setBrush(ThemeColor(_writing ? PaletteRole::aiSoft : PaletteRole::border).resolve());
        painter.drawRoundedRect(QRectF(0, 0, width() * 0.94, 10), 5, 5);
        painter.drawRoundedRect(QRectF(0, 16, width() * 0.66, 10), 5, 5);
    }

private:
    void sync()
    {
        const int duration = core::Motion::duration(2 * kPulseMs);
        const bool run = _writing && isVisible() && duration > 0;
        if (run && _animation->state() != QAbstractAnimation::Running) {
            _animation->setDuration(duration);
            _animation->start();
        } else if (!run && _animation->state() == QAbstractAnimation::Running) {
            _animation->stop();
            _opacity = 1.0;
        }
    }

    QVariantAnimation *_animation;
    bool _writing = false;
    double _opacity = 1.0;
};

} // namespace

NoteGenerationView::NoteGenerationView(Actions actions, bool desktop, QWidget *parent)
    : QWidget(parent), _actions(std::move(actions)), _desktop(desktop)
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
    // The list scrolls inside its box, anchored at its newest step.
    razonamiento.maxAlto = desktop ? kReasoningDesktopHeight : kReasoningCompactHeight;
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
    salir.onPressed = [this] {
        if (_actions.onSalir)
            _actions.onSalir();
    };
    auto *salirButton = new AppButton(salir);
    salirButton->setObjectName(QStringLiteral("note-generation-leave"));
    leaveColumn->addWidget(salirButton, 0, desktop ? Qt::AlignLeft : Qt::Alignment());
    AppCard::Params leaveCard;
    leaveCard.child = leave;
    column->addWidget(new AppCard(leaveCard));
    column->addStretch();
    setState(_state);
}

void NoteGenerationView::setThinkingSeconds(int seconds)
{
    _state.thinkingSeconds = seconds;
    refreshSeconds();
}

void NoteGenerationView::refreshSeconds()
{
    const int seconds = _state.thinkingSeconds;
    _seconds->setVisible(_desktop && seconds > 0);
    _seconds->setText(QString::number(seconds) + QStringLiteral(" s"));
}

void NoteGenerationView::setState(const NoteGenerationState &state)
{
    _state = state;
    const int paso = std::clamp(_state.paso, 1, 5);
    const QStringList &pasos = _state.pasosGeneracion;
    _subtitulo->setText(_state.subtitulo);
    if (paso != _shownPaso) {
        _shownPaso = paso;
        _progress->setParams({paso, 5, true});
    }
    _paso->setText(QStringLiteral("Paso ") + QString::number(paso) + QStringLiteral(" de 5 · ")
                   + (_desktop ? pasos.value(paso - 1) : _state.pasoLabel));
    _live->setVisible(_desktop && _state.realtimeConnected);
    refreshSeconds();
    for (int i = 0; i < _steps.size(); ++i) {
        _steps[i]->setText(pasos.value(i));
        _steps[i]->setColor(i + 1 > paso ? PaletteRole::textMuted : PaletteRole::text);
    }
    RazonamientoCard::Params razonamiento;
    razonamiento.pasos = _state.razonamientoPasos;
    razonamiento.enVivo = true;
    razonamiento.maxAlto = _desktop ? kReasoningDesktopHeight : kReasoningCompactHeight;
    _razonamiento->setParams(razonamiento);
    syncPreview();
}

void NoteGenerationView::syncPreview()
{
    // One row per template section (S, O, A, P without a template), with the
    // plain text of the first written section of that code.
    QList<QPair<QString, QString>> plantilla;
    for (const models::SeccionPlantillaDto &t : _state.seccionesPlantilla)
        plantilla.append({t.codigo(), t.titulo()});
    if (plantilla.isEmpty())
        plantilla = {{QStringLiteral("S"), QStringLiteral("Subjetivo")},
                     {QStringLiteral("O"), QStringLiteral("Objetivo")},
                     {QStringLiteral("A"), QStringLiteral("Análisis")},
                     {QStringLiteral("P"), QStringLiteral("Plan")}};
    const QList<models::SeccionNotaDto> &escritas = _state.seccionesPreview;
    QList<models::SeccionNotaDto> secciones;
    for (const auto &[codigo, titulo] : plantilla) {
        QString cuerpo;
        for (const models::SeccionNotaDto &s : escritas)
            if (s.codigo() == codigo) {
                cuerpo = ui::markdownPlano(s.cuerpo());
                break;
            }
        secciones.append(models::SeccionNotaDto(models::SeccionNotaDto::Fields{codigo, titulo, cuerpo}));
    }
    _preview->parentWidget()->setVisible(_desktop || _state.vistaPreviaVisible);
    while (_previewRows.size() < secciones.size()) {
        PreviewRow r;
        r.row = new QWidget;
        r.row->setObjectName(QStringLiteral("note-generation-section"));
        auto *layout = new QVBoxLayout(r.row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(_desktop ? 8 : 4);
        auto *head = new QHBoxLayout;
        head->setSpacing(8);
        if (_desktop) {
            r.badge = new NoteSectionBadge(QString(), 24);
            head->addWidget(r.badge);
        }
        r.caption = new TextLine(QString(), AppTextStyles::overline(), PaletteRole::primary);
        r.caption->setUpperCase(true);
        head->addWidget(r.caption, 1, Qt::AlignVCenter);
        if (_desktop) {
            r.writing = new TextLine(QStringLiteral("Redactando…"), AppTextStyles::meta(), PaletteRole::ai);
            r.writing->setObjectName(QStringLiteral("note-generation-writing"));
            head->addWidget(r.writing);
        }
        layout->addLayout(head);
        r.body = new TextLine(QString(), AppTextStyles::body(), PaletteRole::text);
        r.body->setMaxLines(_desktop ? 6 : 3);
        r.body->setElide(true);
        layout->addWidget(r.body);
        if (_desktop) {
            r.placeholder = new Pulso;
            layout->addWidget(r.placeholder);
        }
        _previewList->addWidget(r.row);
        _previewRows.append(r);
    }
    // On the desktop page: the first section without text is the one being written.
    int writing = -1;
    for (int i = 0; _desktop && i < secciones.size() && writing < 0; ++i)
        if (secciones[i].cuerpo().trimmed().isEmpty())
            writing = i;
    for (int i = 0; i < _previewRows.size(); ++i) {
        const PreviewRow &r = _previewRows[i];
        const bool shown = i < secciones.size();
        r.row->setVisible(shown);
        if (!shown)
            continue;
        const models::SeccionNotaDto &s = secciones[i];
        const QString cuerpo = s.cuerpo().trimmed();
        if (!_desktop) {
            r.caption->setText(s.codigo() + QStringLiteral(" · ") + s.titulo());
            r.body->setText(cuerpo.isEmpty() ? QStringLiteral(" ") : cuerpo);
            continue;
        }
        r.badge->setCodigo(s.codigo());
        r.caption->setText(s.titulo());
        r.writing->setVisible(i == writing);
        r.body->setText(cuerpo);
        r.body->setVisible(!cuerpo.isEmpty());
        r.placeholder->setVisible(cuerpo.isEmpty());
        static_cast<Pulso *>(r.placeholder)->setWriting(i == writing);
    }
}
