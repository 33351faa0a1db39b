/*
 * Lays out the recording page for a narrow window and keeps it in step with the view model. The
 * constructor builds the widget tree once, mostly with empty texts, subscribes refresh() to the
 * model's changed signal and then calls it once to fill everything in. Data flows one way from
 * there: refresh() reads the model and writes texts, visibility and button handlers. Input goes
 * the other way, as calls on the model, and its effect comes back through the next refresh().
 * Pause and finish run through two guarded actions that the buttons and the keys share.
 */
#include "ui/views/recording/session_recording/session_recording_compact.h"

#include "core/async.h"
#include "core/focus_keeper.h"
#include "models/recording/audio_place.h"
#include "ui/theme/app_icon.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/recording/session_recording/recording_parts.h"
#include "ui/views/recording/session_recording/session_recording_view_model.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_skeleton.h"
#include "ui/widgets/common/circle_icon_button.h"
#include "ui/widgets/common/screen_keys.h"
#include "ui/widgets/common/status_chip.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/notes/transcript_chat.h"
#include "ui/widgets/recording/thin_progress_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The recording panel's background: the record tint with rounded corners.
class RecordPanel final : public QWidget
{
public:
    explicit RecordPanel(QWidget *parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), 20, 20);
        // The colour is looked up at each paint and not stored, so a repaint after a theme change
        // picks up the new palette.
        painter.fillPath(box, AppPalette::current().recordSoft);
    }
};

// The transcript dock: the page background under a top border.
class Dock final : public QWidget
{
public:
    explicit Dock(QWidget *parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), AppPalette::current().background);
        painter.setPen(QPen(AppPalette::current().border, 1));
        // A pen 1 wide centred on y = 0.5 covers 0 to 1, exactly the first pixel row; at y = 0
        // half of it would fall outside the widget.
        painter.drawLine(QPointF(0, 0.5), QPointF(width(), 0.5));
    }
};

// A round badge with an icon, in the primary tint.
class EmptyBadge final : public QWidget
{
public:
    explicit EmptyBadge(QWidget *parent) : QWidget(parent) { setFixedSize(56, 56); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &palette = AppPalette::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette.primarySoft);
        painter.drawEllipse(QRectF(rect()));
        // The 24 px icon starts at 16 in both directions, which centres it in the fixed 56 px
        // badge: 16 + 24 + 16 = 56. Change the three numbers together.
        AppIcon(LucideIcons::audioLines).paint(painter, QRectF(16, 16, 24, 24), 24, palette.primary);
    }
};

// A small icon in front of a line of text.
QWidget *iconLine(const AppIcon &icon, ThemeColor iconColor, TextLine *text, QWidget *parent)
{
    // Local to the function because nothing else uses it. It holds a ThemeColor and resolves it
    // while painting, so the icon follows the palette as the text beside it does.
    class Icon final : public QWidget
    {
    public:
        Icon(AppIcon icon, ThemeColor color, QWidget *parent) : QWidget(parent), _icon(icon), _color(color)
        {
            setFixedSize(16, 16);
        }

    protected:
        void paintEvent(QPaintEvent *) override
        {
            QPainter painter(this);
            _icon.paint(painter, QRectF(rect()), 16, _color.resolve());
        }

    private:
        AppIcon _icon;
        ThemeColor _color;
    };
    // The stretches at both ends keep the icon and the text together in the middle of the row,
    // however wide the panel is.
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addStretch();
    // Aligned to the top so that the icon stays beside the first line when the text wraps onto
    // several.
    layout->addWidget(new Icon(icon, iconColor, row), 0, Qt::AlignTop);
    // The text may arrive without a parent; from here the row owns it and deletes it with itself.
    text->setParent(row);
    layout->addWidget(text, 0);
    layout->addStretch();
    return row;
}

// Rounds to a whole number, so 1.0 reads "1x" and 2.0 reads "2x". That fits the two speeds the
// toggle sets; a speed of 1.5 would read "2x" as well, so a fractional speed would need another
// format.
QString speedLabel(double speed)
{
    return QString::number(qRound(speed)) + QStringLiteral("x");
}

} // namespace

// The compact level bars: 3 wide with 1.5 on each side, in a box 36 high.
class SessionRecordingCompact::Waveform final : public QWidget
{
public:
    // Both the fixed height of the widget and the height of a bar at level 1; barHeight() and the
    // vertical centring in paintEvent() rely on the two being the same.
    static constexpr double kBox = 36;

    explicit Waveform(QWidget *parent) : QWidget(parent)
    {
        setFixedHeight(int(kBox));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // refresh() calls this on each change of the model, whatever changed, so equal input returns
    // early and costs no repaint.
    void setLevels(const QList<double> &levels, double opacity)
    {
        if (levels == _levels && opacity == _opacity)
            return;
        _levels = levels;
        _opacity = opacity;
        update();
    }
    // Scales a level from 0–1 to pixels and keeps it between 3 and 36. Level 0.5 gives 18; 0.05
    // would give 1.8 and is raised to 3, so silence still shows a dot as high as it is wide;
    // anything above 1 stops at 36.
    static double barHeight(double level) { return std::clamp(level * kBox, 3.0, kBox); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &palette = AppPalette::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setOpacity(_opacity);
        // One bar takes 1.5 + 3 + 1.5 = 6, its own width and the gap on each side.
        const double step = 6;
        // Centres the whole row, then skips the first bar's left gap. With 40 levels in a width of
        // 300 the row is 240 wide and x starts at 30 + 1.5 = 31.5. With more levels than fit, x
        // starts below zero and the row is cut equally at both ends.
        double x = (width() - step * _levels.size()) / 2.0 + 1.5;
        for (double level : _levels) {
            const double h = barHeight(level);
            // Level 0.18 is a bar about 6.5 high; bars at or below it are drawn muted, so quiet
            // stretches stand apart from speech-level sound.
            painter.setBrush(level > 0.18 ? palette.record : palette.textMuted);
            // Half of the height left over goes above the bar, so it grows both ways from the
            // middle line: a bar 18 high starts at y = 9. The radius of 1.5 is half the width and
            // gives round ends.
            painter.drawRoundedRect(QRectF(x, (kBox - h) / 2.0, 3, h), 1.5, 1.5);
            x += step;
        }
    }

private:
    QList<double> _levels;
    double _opacity = 1;
};

// The order of the tests decides the label: a reservation wins even when a patient id is present
// too. An empty patient id counts as none, so such a session is labelled a trial one.
QString SessionRecordingCompact::kindLabel(const SessionRecordingViewModel &model)
{
    if (model.args().reservation)
        return QStringLiteral("Turno confirmado");
    if (model.args().pacienteId && !model.args().pacienteId->isEmpty())
        return QStringLiteral("Sesión manual");
    return QStringLiteral("Sesión de prueba");
}

// The model is borrowed, not owned. It is used without a null check here and in the handlers set
// below, so it must be given and must outlive the page.
SessionRecordingCompact::SessionRecordingCompact(SessionRecordingViewModel *model, QWidget *parent)
    : QWidget(parent), _model(model)
{
    setObjectName(QStringLiteral("session-recording-compact"));
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *content = new QWidget(this);
    content->setMaximumWidth(kMaxContentWidth);
    outer->addWidget(content, 1, Qt::AlignHCenter);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // 1. Top bar.
    auto *top = new QWidget(content);
    auto *topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(12, 10, 16, 10);
    topRow->setSpacing(12);
    CircleIconButton::Params minimize;
    minimize.icon = LucideIcons::minimize2;
    minimize.label = QStringLiteral("Minimizar");
    minimize.onTap = [this] { core::spawn(_model->minimize(), "SessionRecordingCompact.minimize"); };
    auto *minimizeButton = new CircleIconButton(minimize, top);
    minimizeButton->setObjectName(QStringLiteral("recording-minimize"));
    // Its key asks to stop or throw away the recording.
    core::FocusKeeper::markOnlyByHand(minimizeButton);
    topRow->addWidget(minimizeButton);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    _title = new TextLine(QString(), AppTextStyles::title(), PaletteRole::text, top);
    _title->setObjectName(QStringLiteral("recording-patient"));
    // One elided line, so that a long patient name is shortened and does not push the modality
    // chip out of the bar or make the bar taller.
    _title->setMaxLines(1);
    _title->setElide(true);
    _title->setHeading(true);
    titles->addWidget(_title);
    _kind = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::textMuted, top);
    _kind->setObjectName(QStringLiteral("recording-kind"));
    titles->addWidget(_kind);
    topRow->addLayout(titles, 1);
    _modality = new StatusChip({QString(), {}, StatusChipTone::neutral}, top);
    _modality->setObjectName(QStringLiteral("recording-modality"));
    topRow->addWidget(_modality, 0, Qt::AlignVCenter);
    column->addWidget(top);

    // 2.–5. Panel, banner and error, under a skeleton while capture is set up.
    auto *body = new QWidget;
    // The body is created without a parent because the skeleton receives it as its child further
    // down. The transcript dock is added to it too, so it also goes under the skeleton.
    auto *bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(16, 4, 16, 12);
    bodyColumn->setSpacing(12);
    auto *panel = new RecordPanel(body);
    panel->setObjectName(QStringLiteral("recording-panel"));
    panel->setAccessibleName(QStringLiteral("Grabación"));
    auto *panelColumn = new QVBoxLayout(panel);
    panelColumn->setContentsMargins(20, 18, 20, 18);
    panelColumn->setSpacing(10);
    _status = new TextLine(QString(), AppTextStyles::overline(), PaletteRole::record, panel);
    _status->setObjectName(QStringLiteral("recording-status"));
    _status->setAlignment(Qt::AlignHCenter);
    panelColumn->addWidget(_status);
    // Either chip may be hidden by refresh(); the stretch on each side keeps whatever is left
    // centred.
    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    chips->addStretch();
    _immediateChip = new StatusChip({QStringLiteral("Procesar inmediato"), {}, StatusChipTone::neutral}, panel);
    _immediateChip->setObjectName(QStringLiteral("recording-immediate-chip"));
    chips->addWidget(_immediateChip);
    _systemAudioChip = new StatusChip({QString(), LucideIcons::volume2, StatusChipTone::neutral}, panel);
    _systemAudioChip->setObjectName(QStringLiteral("recording-system-audio"));
    _systemAudioChip->setCursor(Qt::PointingHandCursor);
    // The chip is used as a button here: its mouse events pass through this page's eventFilter(),
    // which makes the switch.
    _systemAudioChip->installEventFilter(this);
    chips->addWidget(_systemAudioChip);
    chips->addStretch();
    panelColumn->addLayout(chips);
    _elapsed = new TextLine(QString(), AppTextStyles::timer(), PaletteRole::text, panel);
    _elapsed->setObjectName(QStringLiteral("recording-elapsed"));
    _elapsed->setAlignment(Qt::AlignHCenter);
    _elapsed->setMaxLines(1);
    panelColumn->addWidget(_elapsed);

    // Holds what only a file recording needs, so refresh() can show or hide it in one call, in
    // exchange for the level bars.
    _fileBox = new QWidget(panel);
    auto *fileColumn = new QVBoxLayout(_fileBox);
    fileColumn->setContentsMargins(0, 0, 0, 0);
    fileColumn->setSpacing(8);
    _fileProgress = new ThinProgressBar(4, PaletteRole::record, PaletteRole::border, _fileBox);
    _fileProgress->setObjectName(QStringLiteral("recording-file-progress"));
    fileColumn->addWidget(_fileProgress);
    auto *fileRow = new QHBoxLayout;
    fileRow->setSpacing(8);
    _fileName = new TextLine(QString(), AppTextStyles::body(), PaletteRole::text, _fileBox);
    _fileName->setObjectName(QStringLiteral("recording-file-name"));
    _fileName->setMaxLines(1);
    _fileName->setElide(true);
    fileRow->addWidget(_fileName, 1);
    // The chip states the current speed, while the button next to it names the speed a press would
    // change to. The texts given here are placeholders until refresh() sets both.
    _speedChip = new StatusChip({QStringLiteral("1x"), {}, StatusChipTone::neutral}, _fileBox);
    _speedChip->setObjectName(QStringLiteral("recording-speed"));
    fileRow->addWidget(_speedChip);
    AppButton::Params speed;
    speed.label = QStringLiteral("2x");
    speed.variant = AppButtonVariant::secondary;
    speed.height = 32;
    _speedButton = new AppButton(speed, _fileBox);
    _speedButton->setObjectName(QStringLiteral("recording-speed-toggle"));
    fileRow->addWidget(_speedButton);
    fileColumn->addLayout(fileRow);
    panelColumn->addWidget(_fileBox);

    _waveform = new Waveform(panel);
    _waveform->setObjectName(QStringLiteral("recording-waveform"));
    panelColumn->addWidget(_waveform);

    // Created without a parent because its row does not exist yet; setParent() below hands it over
    // to the row.
    _minutesSent = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::text, nullptr);
    _minutesSent->setObjectName(QStringLiteral("recording-minutes-sent"));
    auto *sentRow = new QWidget(panel);
    auto *sentLayout = new QHBoxLayout(sentRow);
    sentLayout->setContentsMargins(0, 0, 0, 0);
    sentLayout->setSpacing(6);
    sentLayout->addStretch();
    _minutesMark = new MinutesMark(sentRow);
    // Aligned to the top so that the mark stays at the first line if the label wraps.
    sentLayout->addWidget(_minutesMark, 0, Qt::AlignTop);
    _minutesSent->setParent(sentRow);
    sentLayout->addWidget(_minutesSent, 0);
    sentLayout->addStretch();
    panelColumn->addWidget(sentRow);
    // Where the audio is: this computer (a narrow window is still the
    // desktop program), or only memory while the disk takes nothing.
    _privacy = new TextLine(privacyText(true), AppTextStyles::caption(), PaletteRole::textMuted, nullptr);
    _privacy->setObjectName(QStringLiteral("recording-privacy"));
    _privacy->setAlignment(Qt::AlignHCenter);
    // The width limit makes the sentence wrap into a readable block inside a panel that may be
    // much wider. The key notice below has the same limit.
    _privacy->setMaximumWidth(420);
    panelColumn->addWidget(iconLine(LucideIcons::lock, PaletteRole::textMuted, _privacy, panel));
    _keyNotice = new TextLine(SessionRecordingViewModel::audioKeyNoticeText(), AppTextStyles::caption(),
                              PaletteRole::textMuted, panel);
    _keyNotice->setObjectName(QStringLiteral("recording-key-notice"));
    _keyNotice->setAlignment(Qt::AlignHCenter);
    _keyNotice->setMaximumWidth(420);
    // Its text is fixed from the start; refresh() changes only whether it shows. It is hidden here
    // so that it takes no room before the model reports a notice.
    _keyNotice->hide();
    panelColumn->addWidget(_keyNotice, 0, Qt::AlignHCenter);
    bodyColumn->addWidget(panel);

    // Audio that the disk does not take is shown in the danger tone, trouble with uploading in the
    // warning tone below. Both get their words from refresh().
    _storeNotice = new RecordingNotice(QStringLiteral("recording-store-notice"), RecordingNotice::Tone::danger, body);
    _storeNotice->setCompact();
    bodyColumn->addWidget(_storeNotice);
    _uploadNotice = new RecordingNotice(QStringLiteral("recording-upload-notice"), RecordingNotice::Tone::warning, body);
    _uploadNotice->setCompact();
    bodyColumn->addWidget(_uploadNotice);
    _slowBanner = new SlowConnectionBanner(body);
    bodyColumn->addWidget(_slowBanner);
    _error = new TextLine(QString(), AppTextStyles::body(), PaletteRole::danger, body);
    _error->setObjectName(QStringLiteral("recording-error"));
    bodyColumn->addWidget(_error);

    // 6. The transcript dock.
    auto *dock = new Dock(body);
    dock->setObjectName(QStringLiteral("recording-transcript-dock"));
    auto *dockColumn = new QVBoxLayout(dock);
    dockColumn->setContentsMargins(16, 14, 16, 0);
    dockColumn->setSpacing(10);
    auto *dockTitle =
        new TextLine(QStringLiteral("Transcripción en vivo"), AppTextStyles::titleSm(), PaletteRole::text, dock);
    dockTitle->setHeading(true);
    dockColumn->addWidget(dockTitle);
    _transcriptScroll = new BottomAnchoredScroll(dock);
    _transcriptScroll->setObjectName(QStringLiteral("recording-transcript-scroll"));
    auto *scrolled = new QWidget;
    auto *scrolledColumn = new QVBoxLayout(scrolled);
    scrolledColumn->setContentsMargins(0, 0, 0, 12);
    scrolledColumn->setSpacing(12);
    // This stretch and the one after the empty state share the free height. They hold the turns or
    // the empty state in the middle and leave the bubble at the bottom edge.
    scrolledColumn->addStretch(1);
    TranscriptChat::Params chat;
    chat.estilo = TranscriptChatStyle::bubbles;
    chat.alineacion = 0.12;
    _chat = new TranscriptChat(chat, scrolled);
    _chat->setObjectName(QStringLiteral("recording-transcript"));
    scrolledColumn->addWidget(_chat);
    // The empty state and the chat sit in the same column, and refresh() shows one of the two
    // depending on whether there are turns.
    _empty = new QWidget(scrolled);
    _empty->setObjectName(QStringLiteral("recording-transcript-empty"));
    auto *emptyColumn = new QVBoxLayout(_empty);
    emptyColumn->setSpacing(8);
    emptyColumn->addWidget(new EmptyBadge(_empty), 0, Qt::AlignHCenter);
    auto *emptyTitle = new TextLine(QStringLiteral("La conversación aparece acá"), AppTextStyles::titleSm(),
                                    PaletteRole::text, _empty);
    emptyTitle->setAlignment(Qt::AlignHCenter);
    emptyColumn->addWidget(emptyTitle);
    auto *emptyLine = new TextLine(QStringLiteral("Terapeuta y paciente se muestran en tiempo real, a medida que se "
                                                  "transcribe cada minuto."),
                                   AppTextStyles::body(), PaletteRole::textMuted, _empty);
    emptyLine->setAlignment(Qt::AlignHCenter);
    emptyColumn->addWidget(emptyLine);
    scrolledColumn->addWidget(_empty);
    scrolledColumn->addStretch(1);
    // The bubble is inside the scrolled content, after the turns, so it moves with them. The
    // desktop page keeps its bubble outside the scroll area.
    _bubble = new TranscribingBubble(true, scrolled);
    scrolledColumn->addWidget(_bubble);
    _transcriptScroll->setWidget(scrolled);
    dockColumn->addWidget(_transcriptScroll, 1);
    bodyColumn->addWidget(dock, 1);

    // Only the body goes under the skeleton. The top and bottom bars are siblings of it, so
    // minimize, pause and finish stay in view while capture is being set up.
    _skeleton = new AppSkeleton({false, body}, content);
    _skeleton->setObjectName(QStringLiteral("recording-skeleton"));
    column->addWidget(_skeleton, 1);

    // Bottom bar.
    auto *bottom = new QWidget(content);
    bottom->setObjectName(QStringLiteral("recording-bottom-bar"));
    auto *bottomRow = new QHBoxLayout(bottom);
    bottomRow->setContentsMargins(16, 10, 16, 16);
    bottomRow->setSpacing(12);
    AppButton::Params pause;
    pause.label = QStringLiteral("Pausar");
    pause.icon = LucideIcons::pause;
    pause.variant = AppButtonVariant::secondary;
    pause.height = 52;
    pause.fullWidth = true;
    _pause = new AppButton(pause, bottom);
    _pause->setObjectName(QStringLiteral("recording-pause"));
    // Pause and finish both have stretch 1 and so share the width equally; when refresh() hides
    // pause, finish takes all of it.
    bottomRow->addWidget(_pause, 1);
    AppButton::Params finish;
    finish.label = QStringLiteral("Finalizar");
    finish.icon = LucideIcons::circleStop;
    finish.variant = AppButtonVariant::record;
    finish.height = 52;
    finish.fullWidth = true;
    _finish = new AppButton(finish, bottom);
    _finish->setObjectName(QStringLiteral("recording-finish"));
    core::FocusKeeper::markOnlyByHand(_finish);
    bottomRow->addWidget(_finish, 1);
    column->addWidget(bottom);

    // Keys: the same as on the desktop, from anywhere in the window while the
    // page shows, so Space never presses the control that holds the focus.
    auto *keys = new ScreenKeys(this);
    keys->add({QKeySequence(Qt::Key_Space)}, [this] { togglePauseAction(); });
    // Key_Return is the main Enter key; Qt reports the keypad's as Key_Enter. On macOS Qt maps
    // ControlModifier to the Command key.
    keys->add({QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key_Return))}, [this] { finishAction(); });

    // The signal tells only of later changes, so the current state has to be drawn by hand once.
    // This comes last because refresh() touches nearly every widget created above.
    connect(_model, &core::BaseViewModel::changed, this, &SessionRecordingCompact::refresh);
    refresh();
}

// The second half of the test repeats the condition under which refresh() gives the pause button
// its handler: a session id or an error, and canPause(). Keep the two in step, or a button that
// looks active would do nothing when pressed.
void SessionRecordingCompact::togglePauseAction()
{
    if (_model->canTogglePause() || ((_model->sesionId() || _model->error()) && _model->canPause()))
        core::spawn(_model->togglePause(), "SessionRecordingCompact.togglePause");
}

void SessionRecordingCompact::finishAction()
{
    // Checked again here because Ctrl+Enter arrives without passing the button, whose handler
    // refresh() removes when finishing is not possible.
    if (_model->canFinish())
        core::spawn(_model->finishSession(), "SessionRecordingCompact.finish");
}

bool SessionRecordingCompact::eventFilter(QObject *watched, QEvent *event)
{
    // The system-audio chip switches the source at any time.
    if (watched == _systemAudioChip && event->type() == QEvent::MouseButtonRelease) {
        _model->toggleCaptureSystemAudio();
        // Returning true ends the event here, so the chip does not handle the release as well.
        // Other events and other objects go on to the base class.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

QString SessionRecordingCompact::privacyText(bool onDisk)
{
    // The second sentence starts with its own space because the two are simply joined.
    return AudioPlaceTexts::privacyLine(onDisk) + QStringLiteral(" Podés bloquear la pantalla.");
}

// Writes the whole page from the model on each change, without asking what changed. The costly
// parts guard themselves: the level bars compare their input and the transcript compares its
// revision.
void SessionRecordingCompact::refresh()
{
    SessionRecordingViewModel &m = *_model;
    _title->setText(m.patientName());
    _kind->setText(kindLabel(m));
    _modality->setLabel(m.modality());
    _skeleton->setLoading(m.showCaptureSkeleton());

    _status->setText(m.recordingLabel());
    _immediateChip->setVisible(m.procesarInmediato());
    _systemAudioChip->setVisible(m.supportsSystemAudioCapture());
    if (m.supportsSystemAudioCapture())
        _systemAudioChip->setLabel(m.captureModeLabel());
    _elapsed->setText(m.elapsedLabel());

    _fileBox->setVisible(m.esArchivo());
    // The file's values are read only for a file recording. A progress that is not known yet shows
    // as 0.
    if (m.esArchivo()) {
        _fileProgress->setValue(m.audioProgress().value_or(0));
        _fileName->setText(m.fileLabel());
        // A file that is processed at once has no playback speed to choose, so the chip and the
        // button both go.
        const bool speedShown = !m.procesarInmediato();
        _speedChip->setVisible(speedShown);
        _speedButton->setVisible(speedShown);
        _speedChip->setLabel(speedLabel(m.speed()));
        // Speeds are doubles, so the test allows for rounding. At 1.0 the button reads "2x" and
        // sets 2.0; the refresh that follows finds 2.0, and the button then reads "1x" and sets
        // 1.0.
        const bool normal = qFuzzyCompare(m.speed(), 1.0);
        _speedButton->setLabel(normal ? QStringLiteral("2x") : QStringLiteral("1x"));
        // The flag is captured by value, so a press does what the label said when it was drawn.
        // The handler is replaced together with the label at each refresh.
        _speedButton->setOnPressed([this, normal] {
            core::spawn(_model->setSpeed(normal ? 2.0 : 1.0), "SessionRecordingCompact.setSpeed");
        });
    }
    _waveform->setVisible(!m.esArchivo());
    // While the microphone warms up the bars are drawn at 0.35 opacity, to tell them from a live
    // signal.
    if (!m.esArchivo())
        _waveform->setLevels(m.levels(), m.micWarming() ? 0.35 : 1.0);
    _minutesSent->setText(m.minutesSentLabel());
    _minutesMark->setProgress(m.minutesProgress());
    // The argument means "on disk", the opposite of what the model reports, hence the negation.
    _privacy->setText(privacyText(!m.storeFailing()));

    _storeNotice->setContent(m.storeNotice());
    // An empty function stands for a notice without a retry action. Both branches are written as
    // std::function because a lambda and an empty function have no common type for the conditional
    // operator.
    _uploadNotice->setContent(m.uploadTroubleNotice(),
                              m.canRetryUploads() ? std::function<void()>([this] { _model->retryUploads(); })
                                                  : std::function<void()>());
    _slowBanner->setVisible(m.showSlowConnectionBanner());
    // Errors that mention manifest.json are kept off the page. The flag also implies that an error
    // is present, which is what makes reading its value below valid.
    const bool errorShown = m.error() && !m.error()->contains(QLatin1String("manifest.json"));
    _error->setVisible(errorShown);
    _error->setText(errorShown ? *m.error() : QString());
    _keyNotice->setVisible(m.audioKeyNotice().has_value());

    // Asking for the turns is skipped while the revision stands still, which matters because the
    // clock and the levels change far more often. The stored revision starts at the largest
    // quint64, so the first refresh, with an ordinary revision, goes through and picks the chat or
    // the empty state.
    if (_shownRevision != m.transcriptRevision()) {
        _shownRevision = m.transcriptRevision();
        const QList<models::TurnoDto> turnos = m.liveTurnos();
        // A new revision may still bring the same turns; comparing them saves the chat from being
        // set up again.
        if (turnos != _chat->params().turnos) {
            TranscriptChat::Params chat = _chat->params();
            chat.turnos = turnos;
            _chat->setParams(chat);
        }
        _chat->setVisible(!turnos.isEmpty());
        _empty->setVisible(turnos.isEmpty());
    }
    const std::optional<QString> bubble =
        m.transcribingBubbleText(SessionRecordingViewModel::BubbleWording::compact);
    // No text means that no minute is being transcribed for display, and the bubble gives up its
    // place. The content is read only when there is a text.
    _bubble->setVisible(bubble.has_value());
    if (bubble)
        _bubble->setContent(*bubble, m.transcribingMinuteProgress(), m.transcribingBubbleStill());

    // An error counts as started, so that a session which failed before it got an id can still be
    // paused or resumed from here.
    const bool started = m.sesionId() || m.error();
    _pause->setVisible(!m.procesarInmediato());
    _pause->setLabel(m.isPaused() ? QStringLiteral("Reanudar") : QStringLiteral("Pausar"));
    _pause->setIcon(m.isPaused() ? AppIcon(LucideIcons::play) : AppIcon(LucideIcons::pause));
    // The handler is set or removed at each refresh, so the button follows the model. Space takes
    // the same action and relies on the checks inside it.
    if (started && m.canPause())
        _pause->setOnPressed([this] { togglePauseAction(); });
    else
        _pause->setOnPressed({});
    _finish->setLabel(m.isFinishing() ? QStringLiteral("Finalizando...") : QStringLiteral("Finalizar"));
    if (m.canFinish())
        _finish->setOnPressed([this] { finishAction(); });
    else
        _finish->setOnPressed({});
}
