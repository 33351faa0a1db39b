/*
 * Shows the progress of a note being written, in a desktop layout or a single-column one, and
 * redraws it from a NoteGenerationState. The constructor builds the widgets once and ends by
 * applying the default state; the parts that belong to one layout only are tested before use. From
 * then on setState stores each new state and passes it to the step displays, the reasoning and the
 * preview, while setThinkingSeconds touches just the timer. The small widgets at the top start and
 * stop their own animations according to their state and whether they are on screen.
 */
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
#include "ui/widgets/notes/note_spinner.h"
#include "ui/widgets/notes/razonamiento_card.h"
#include "ui/widgets/notes/razonamiento_desktop.h"
#include "ui/widgets/common/desktop_columns.h"

#include "core/motion.h"
#include "text/note_markdown.h"
#include "ui/theme/theme_color.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

// Half a pulse: sync() asks for twice this, so fading in and out again takes 1800 ms before the
// motion setting is applied.
constexpr int kPulseMs = 900;
// Used both when the desktop reasoning is built and on each update, so the box keeps its height.
constexpr int kReasoningDesktopHeight = 420;
constexpr int kPasoBarHeight = 6;
constexpr int kPasoMarkerSize = 26;
// Time for one run of the segment across the bar, before the motion setting is applied.
constexpr int kPasoSweepMs = 1400;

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
        // The first and last values are equal, so the endless loop has no jump where it starts
        // again. Full opacity is reached halfway, 900 ms into a pulse of 1800.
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
        // Needed on its own because the colour changes too: with animations off no value arrives
        // to cause a repaint.
        update();
    }
    bool pulsing() const { return _animation->state() == QAbstractAnimation::Running; }

protected:
    // Qt has already updated isVisible() when these events arrive, so sync() sees the new
    // visibility and a hidden placeholder costs no timer ticks.
    void showEvent(QShowEvent *) override { sync(); }
    void hideEvent(QHideEvent *) override { sync(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // Bars that merely wait ignore _opacity and are drawn solid.
        painter.setOpacity(_writing ? _opacity : 1.0);
        painter.setBrush(ThemeColor(_writing ? PaletteRole::aiSoft : PaletteRole::border).resolve());
        // At a width of 200 the bars are 188 and 132 long. They take up rows 0 to 10 and 16 to 26,
        // inside the fixed height of 28.
        painter.drawRoundedRect(QRectF(0, 0, width() * 0.94, 10), 5, 5);
        painter.drawRoundedRect(QRectF(0, 16, width() * 0.66, 10), 5, 5);
    }

private:
    // The one place that starts or stops the pulse, called whenever the writing flag or the
    // visibility changes. A pulse already running is left alone, so repeated calls do not throw it
    // back to its beginning.
    void sync()
    {
        const int duration = core::Motion::duration(2 * kPulseMs);
        // A duration of zero means no motion: the bars then stay still in the writing colour.
        const bool run = _writing && isVisible() && duration > 0;
        if (run && _animation->state() != QAbstractAnimation::Running) {
            _animation->setDuration(duration);
            _animation->start();
        } else if (!run && _animation->state() == QAbstractAnimation::Running) {
            _animation->stop();
            // Without this the bars would stay at whatever faded value the pulse had when it
            // stopped.
            _opacity = 1.0;
        }
    }

    QVariantAnimation *_animation;
    bool _writing = false;
    double _opacity = 1.0;
};

// The three states a step can be in; setState derives them by comparing a step's number with the
// current one.
enum class EstadoPaso { hecho, actual, pendiente };

// A step's thin bar: empty while pending, a segment running along it while
// current, full once done.
class PasoBar : public QWidget
{
public:
    PasoBar()
    {
        setObjectName(QStringLiteral("note-generation-step-bar"));
        setFixedHeight(kPasoBarHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        _run = new QVariantAnimation(this);
        _run->setStartValue(0.0);
        _run->setEndValue(1.0);
        // The segment is outside the bar at both ends of the range, so the jump from 1 back to 0
        // cannot be seen.
        _run->setLoopCount(-1);
        _run->setEasingCurve(QEasingCurve::InOutSine);
        QObject::connect(_run, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            _phase = value.toDouble();
            update();
        });
    }

    void setEstado(EstadoPaso estado)
    {
        if (estado == _estado)
            return;
        _estado = estado;
        sync();
        // Done and pending bars have no animation to repaint them, so the change of state has to
        // ask for it.
        update();
    }
    EstadoPaso estado() const { return _estado; }

protected:
    void showEvent(QShowEvent *) override { sync(); }
    void hideEvent(QHideEvent *) override { sync(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const double r = height() / 2.0;
        painter.setBrush(ThemeColor(PaletteRole::border).resolve());
        // The track is drawn in every state; the done and current states paint over it.
        painter.drawRoundedRect(QRectF(rect()), r, r);
        painter.setBrush(ThemeColor(PaletteRole::ai).resolve());
        if (_estado == EstadoPaso::hecho) {
            painter.drawRoundedRect(QRectF(rect()), r, r);
        } else if (_estado == EstadoPaso::actual) {
            // A segment of a third of the bar sweeping across it (still at
            // the start when animations are off).
            const double segment = width() / 3.0;
            // For a bar 300 wide the segment is 100 and x runs from -100 to 300. At the resting
            // phase of 0.35 x is -100 + 0.35 * 400 = 40, so the segment is fully in view from 40
            // to 140.
            const double x = -segment + _phase * (width() + segment);
            painter.setClipRect(rect());
            painter.drawRoundedRect(QRectF(x, 0, segment, height()), r, r);
        }
    }

private:
    // Runs the sweep only for the current step, while it is visible and motion is allowed. The
    // duration is read again at each start, so a changed motion setting applies from the next
    // start and not to a sweep under way.
    void sync()
    {
        const int duration = core::Motion::duration(kPasoSweepMs);
        const bool run = _estado == EstadoPaso::actual && isVisible() && duration > 0;
        if (run && _run->state() != QAbstractAnimation::Running) {
            _run->setDuration(duration);
            _run->start();
        } else if (!run && _run->state() == QAbstractAnimation::Running) {
            _run->stop();
            // Back to the resting phase, so that a current step without animation still shows its
            // segment instead of an empty track.
            _phase = 0.35;
        }
    }

    QVariantAnimation *_run;
    EstadoPaso _estado = EstadoPaso::pendiente;
    double _phase = 0.35;
};

// The round marker under a step's bar: a check on the AI colour once done, a
// spinning ring around the number while current, the number on the border
// colour while pending.
class PasoMarker : public QWidget
{
public:
    explicit PasoMarker(int number)
    {
        setObjectName(QStringLiteral("note-generation-step-marker"));
        setFixedSize(kPasoMarkerSize, kPasoMarkerSize);
        _check = new IconGlyph(AppIcon(LucideIcons::check), 14, PaletteRole::onAi, this);
        // Centres the 14 pixel check in the 26 pixel marker: (26 - 14) / 2 = 6 on each side.
        _check->setGeometry((kPasoMarkerSize - 14) / 2, (kPasoMarkerSize - 14) / 2, 14, 14);
        _ring = new NoteSpinner(kPasoMarkerSize, PaletteRole::ai, 2.0, this);
        _ring->move(0, 0);
        // Created after the ring and with the marker's full size, so the number lies above the
        // ring and in its centre.
        _number = new TextLine(QString::number(number), AppTextStyles::label(), PaletteRole::textMuted, this);
        _number->setAlignment(Qt::AlignCenter);
        _number->setGeometry(0, 0, kPasoMarkerSize, kPasoMarkerSize);
        // Hides the check and the ring before the marker is first shown.
        setEstado(EstadoPaso::pendiente);
    }

    // There is no early return for an unchanged state, unlike in the bar: the constructor passes
    // the value _estado already has and needs the visibilities set all the same.
    void setEstado(EstadoPaso estado)
    {
        _estado = estado;
        _check->setVisible(estado == EstadoPaso::hecho);
        _ring->setVisible(estado == EstadoPaso::actual);
        _number->setVisible(estado != EstadoPaso::hecho);
        _number->setColor(estado == EstadoPaso::actual ? PaletteRole::ai : PaletteRole::textMuted);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The disc is painted by the marker itself, and its children (check, ring and number) are
        // drawn on top of it.
        const PaletteRole disc = _estado == EstadoPaso::hecho     ? PaletteRole::ai
                                 : _estado == EstadoPaso::actual ? PaletteRole::aiSoft
                                                                  : PaletteRole::border;
        painter.setBrush(ThemeColor(disc).resolve());
        painter.drawEllipse(QRectF(rect()));
    }

private:
    EstadoPaso _estado = EstadoPaso::pendiente;
    IconGlyph *_check;
    NoteSpinner *_ring;
    TextLine *_number;
};

// One of the desktop page's five steps: its bar, its marker and its text.
class Paso : public QWidget
{
public:
    // The number counts from 1 and is used in the object names and in the marker. The parts are
    // created without a parent; adding them to the layout makes them children of this widget.
    explicit Paso(int number)
    {
        setObjectName(QStringLiteral("note-generation-paso-%1").arg(number));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        _bar = new PasoBar;
        column->addWidget(_bar);
        _marker = new PasoMarker(number);
        column->addWidget(_marker, 0, Qt::AlignLeft);
        _text = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::textMuted);
        _text->setObjectName(QStringLiteral("note-generation-step-%1").arg(number));
        // At most three lines, then an ellipsis, so a long text cannot make one step much taller
        // than the others.
        _text->setMaxLines(3);
        _text->setElide(true);
        column->addWidget(_text);
        column->addStretch();
    }

    // Bar, marker and text are changed together here, so the three cannot show different states.
    // Colour and weight are set on each call, which also undoes the bold text of a step that is no
    // longer current.
    void set(EstadoPaso estado, const QString &text)
    {
        _bar->setEstado(estado);
        _marker->setEstado(estado);
        _text->setText(text);
        _text->setColor(estado == EstadoPaso::pendiente ? PaletteRole::textMuted : PaletteRole::text);
        _text->setStyle(estado == EstadoPaso::actual ? AppTextStyles::meta().withWeight(QFont::DemiBold)
                                                     : AppTextStyles::meta());
    }
    // The bar holds the step's state; no second copy is kept here.
    EstadoPaso estado() const { return _bar->estado(); }

private:
    PasoBar *_bar;
    PasoMarker *_marker;
    TextLine *_text;
};

} // namespace

// Builds the whole page for the chosen layout, which cannot be changed later. Widgets that
// setState needs again are kept in fields, the others are left to their parents.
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
    // Stretches on both sides centre the title here; on the desktop the title takes the free width
    // itself and pushes the audio message to the right.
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
    // Filled before its place is known: it goes above the five steps on the desktop and below the
    // progress bar in the other layout.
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
    if (desktop) {
        stepsColumn->addLayout(pasoRow);
        auto *five = new QHBoxLayout;
        five->setSpacing(12);
        for (int i = 0; i < 5; ++i) {
            auto *paso = new Paso(i + 1);
            five->addWidget(paso, 1, Qt::AlignTop);
            // The list must hold nothing but Paso objects, in step order: setState casts its
            // entries back and takes the step number from the index.
            _steps.append(paso);
        }
        stepsColumn->addLayout(five);
        AppCard::Params card;
        card.child = stepsBox;
        auto *stepsCard = new AppCard(card);
        stepsCard->setObjectName(QStringLiteral("note-generation-steps"));
        column->addWidget(stepsCard);
    } else {
        _progress = new StepProgress({1, 5, true});
        stepsColumn->addWidget(_progress);
        stepsColumn->addLayout(pasoRow);
        column->addWidget(stepsBox);
    }

    // Reasoning and preview
    QWidget *reasoning = nullptr;
    if (desktop) {
        RazonamientoDesktop::Params razonamiento;
        razonamiento.enVivo = true;
        // The list scrolls inside its box, anchored at its newest step.
        razonamiento.maxAlto = kReasoningDesktopHeight;
        // Built without steps; they arrive with the first setState.
        _razonamientoDesktop = new RazonamientoDesktop(razonamiento);
        reasoning = _razonamientoDesktop;
    } else {
        RazonamientoCard::Params razonamiento;
        razonamiento.enVivo = true;
        // "Ocultar" appears with the preview; the card is built again then.
        _razonamiento = new RazonamientoCard(razonamiento);
        reasoning = _razonamiento;
    }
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
    if (desktop) {
        // Side by side while both columns fit, one under the other otherwise.
        auto *reasoningBox = new QWidget;
        auto *reasoningColumn = new QVBoxLayout(reasoningBox);
        reasoningColumn->setContentsMargins(0, 0, 0, 0);
        reasoningColumn->addWidget(reasoning);
        reasoningColumn->addStretch();
        auto *previewBox = new QWidget;
        auto *previewBoxColumn = new QVBoxLayout(previewBox);
        previewBoxColumn->setContentsMargins(0, 0, 0, 0);
        previewBoxColumn->addWidget(previewWrap);
        previewBoxColumn->addStretch();
        DesktopColumns::Params columns;
        columns.first = reasoningBox;
        columns.second = previewBox;
        columns.firstFlex = 2;
        columns.secondFlex = 3;
        // The two minimum widths add up to 740 pixels, so a narrower page cannot show the columns
        // beside each other.
        columns.firstMinWidth = 320;
        columns.secondMinWidth = 420;
        _desktopColumns = new DesktopColumns(columns);
        column->addWidget(_desktopColumns);
    } else {
        // The reasoning has a layout of its own so that setState can swap the card in place
        // without disturbing the order of the page.
        _reasoningSlot = new QVBoxLayout;
        _reasoningSlot->setContentsMargins(0, 0, 0, 0);
        _reasoningSlot->addWidget(reasoning);
        column->addLayout(_reasoningSlot);
        column->addWidget(previewWrap);
    }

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
    // The callback is looked up at the moment of the click, and a missing one makes the button do
    // nothing.
    salir.onPressed = [this] {
        if (_actions.onSalir)
            _actions.onSalir();
    };
    auto *salirButton = new AppButton(salir);
    salirButton->setObjectName(QStringLiteral("note-generation-leave"));
    // An empty alignment lets the button fill the row, as its fullWidth setting needs; the desktop
    // button keeps its own width at the left.
    leaveColumn->addWidget(salirButton, 0, desktop ? Qt::AlignLeft : Qt::Alignment());
    AppCard::Params leaveCard;
    leaveCard.child = leave;
    auto *leaveWrap = new AppCard(leaveCard);
    leaveWrap->setObjectName(QStringLiteral("note-generation-leave-card"));
    if (desktop) {
        // On the desktop the way out sits above what grows as the note is
        // written (the reasoning's steps, the preview's sections), so it
        // stays where it was while they arrive instead of sliding down and
        // out of the window.
        column->insertWidget(column->indexOf(_desktopColumns), leaveWrap);
    } else {
        column->addWidget(leaveWrap);
    }
    // Takes up the spare height, so the cards stay together at the top of a tall window.
    column->addStretch();
    // Must come last, as it touches widgets from all the sections above. With the default state it
    // also creates the first preview rows.
    setState(_state);
}

// A light path for the ticking clock that leaves steps, reasoning and preview alone. The value
// lives in _state, so the next setState replaces it with the seconds it brings.
void NoteGenerationView::setThinkingSeconds(int seconds)
{
    _state.thinkingSeconds = seconds;
    refreshSeconds();
}

void NoteGenerationView::refreshSeconds()
{
    const int seconds = _state.thinkingSeconds;
    // Zero seconds show nothing on the desktop, 12 show "12 s"; the other layout keeps the field
    // hidden.
    _seconds->setVisible(_desktop && seconds > 0);
    _seconds->setText(QString::number(seconds) + QStringLiteral(" s"));
}

// Replaces the whole state and brings the page in line with it. It can be called as often as the
// state changes, since the widgets are updated in place; the exception is the reasoning card,
// rebuilt when its toggle comes or goes.
void NoteGenerationView::setState(const NoteGenerationState &state)
{
    _state = state;
    // Keeps the index below within 0 to 4 whatever the state says: a step of 0 is shown as 1 and a
    // step of 7 as 5.
    const int paso = std::clamp(_state.paso, 1, 5);
    const QStringList &pasos = _state.pasosGeneracion;
    _subtitulo->setText(_state.subtitulo);
    // Only a change of step reaches the progress bar, so updates that merely bring new text do not
    // touch it.
    if (_progress && paso != _shownPaso) {
        _shownPaso = paso;
        _progress->setParams({paso, 5, true});
    }
    // value() gives an empty text when the list is too short, as in the default state, where the
    // list is empty; indexing with [] would be out of range.
    _paso->setText(QStringLiteral("Paso ") + QString::number(paso) + QStringLiteral(" de 5 · ")
                   + (_desktop ? pasos.value(paso - 1) : _state.pasoLabel));
    _live->setVisible(_desktop && _state.realtimeConnected);
    refreshSeconds();
    for (int i = 0; i < _steps.size(); ++i) {
        // With step 3 current, steps 1 and 2 are done, 3 is current and 4 and 5 are pending.
        const EstadoPaso estado = i + 1 < paso ? EstadoPaso::hecho : i + 1 == paso ? EstadoPaso::actual : EstadoPaso::pendiente;
        static_cast<Paso *>(_steps[i])->set(estado, pasos.value(i));
    }
    if (_razonamientoDesktop) {
        RazonamientoDesktop::Params razonamiento;
        razonamiento.pasos = _state.razonamientoPasos;
        razonamiento.enVivo = true;
        // Live mode and height are repeated because a fresh Params would otherwise bring back
        // their defaults.
        razonamiento.maxAlto = kReasoningDesktopHeight;
        _razonamientoDesktop->setParams(razonamiento);
    }
    if (_razonamiento) {
        // "Ocultar" only once the preview shows: the card is built again when
        // that changes (its opened steps are kept).
        const bool toggle = _state.vistaPreviaVisible && bool(_actions.onToggleThinking);
        if (toggle != _razonamientoToggle) {
            _razonamientoToggle = toggle;
            RazonamientoCard::Params razonamiento;
            razonamiento.enVivo = true;
            razonamiento.pasos = _state.razonamientoPasos;
            if (toggle)
                razonamiento.onToggle = _actions.onToggleThinking;
            auto *card = new RazonamientoCard(razonamiento);
            // The new card starts with its steps closed, so toggling the ones open in the old card
            // opens them again. This has to happen while the old card is still reachable.
            for (int orden : _razonamiento->abiertos())
                card->toggleStep(orden);
            _reasoningSlot->replaceWidget(_razonamiento, card);
            // Deleted later and not at once, because this call may have begun with a click inside
            // that very card, whose code still has to return.
            _razonamiento->deleteLater();
            // From here on the field points to the new card, so the update below reaches that one.
            _razonamiento = card;
        }
        RazonamientoCard::Params razonamiento;
        razonamiento.pasos = _state.razonamientoPasos;
        razonamiento.enVivo = true;
        _razonamiento->setParams(razonamiento);
    }
    // Reads _state, which was stored at the top of this method.
    syncPreview();
}

// Rows are matched to sections by position and used again on each call. They are created when
// needed and kept afterwards, so frequent updates while the text grows do not rebuild the list.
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
        // The template decides what is shown and in which order: a written section whose code is
        // not in it gets no row, and a template entry with no written section gets an empty body.
        // If two written sections have the code S, the second is ignored.
        for (const models::SeccionNotaDto &s : escritas)
            if (s.codigo() == codigo) {
                cuerpo = ui::markdownPlano(s.cuerpo());
                break;
            }
        secciones.append(models::SeccionNotaDto(models::SeccionNotaDto::Fields{codigo, titulo, cuerpo}));
    }
    // Hiding the parent is meant to remove the card around the preview as well, so it relies on
    // AppCard being the direct parent of its child. The rows below are updated even while hidden
    // and are current once shown.
    _preview->parentWidget()->setVisible(_desktop || _state.vistaPreviaVisible);
    // The constructor's default state makes four rows. A template of six sections then adds two,
    // and a later one of three leaves three rows unused, which the last loop hides.
    while (_previewRows.size() < secciones.size()) {
        PreviewRow r;
        r.row = new QWidget;
        r.row->setObjectName(QStringLiteral("note-generation-section"));
        auto *layout = new QVBoxLayout(r.row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(_desktop ? 8 : 4);
        auto *head = new QHBoxLayout;
        head->setSpacing(8);
        // Badge, writing label and placeholder are created for the desktop alone; the loop below
        // must not touch them in the other layout.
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
    // The loop ends at the first match. With the first and third of four sections filled, the
    // second is marked, although a later one already has text. Text made only of spaces counts as
    // empty.
    for (int i = 0; _desktop && i < secciones.size() && writing < 0; ++i)
        if (secciones[i].cuerpo().trimmed().isEmpty())
            writing = i;
    // Runs over the rows and not the sections, since surplus rows have to be hidden too.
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
            // This layout has no placeholder bars, so a single space stands in for the missing
            // text.
            r.body->setText(cuerpo.isEmpty() ? QStringLiteral(" ") : cuerpo);
            continue;
        }
        r.badge->setCodigo(s.codigo());
        r.caption->setText(s.titulo());
        r.writing->setVisible(i == writing);
        r.body->setText(cuerpo);
        // The text and the placeholder bars take turns: exactly one of them is shown in each
        // desktop row.
        r.body->setVisible(!cuerpo.isEmpty());
        r.placeholder->setVisible(cuerpo.isEmpty());
        // Only the row being written pulses, and the other empty rows keep still grey bars. When
        // its text arrives, the mark moves on to the next empty section and this call turns the
        // pulse off here. The cast is valid because the placeholder is created as a Pulso above.
        static_cast<Pulso *>(r.placeholder)->setWriting(i == writing);
    }
}
