/*
 * Draws the small recording panel and turns its buttons, shortcuts and mouse presses into calls on
 * the session view model. The constructor builds the widgets once; refresh() then fills in
 * whatever varies, first at the end of construction and again each time the model reports a
 * change. No recording state is kept here, so the panel shows what the model said at the last
 * refresh. Buttons and keys meet in togglePauseAction() and finishAction(), which check the model
 * themselves before they start its asynchronous work.
 */
#include "ui/views/recording/session_recording/session_recording_mini.h"

#include "core/async.h"
#include "core/focus_keeper.h"
#include "ui/theme/app_icon.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/recording/session_recording/session_recording_view_model.h"
#include "ui/widgets/common/screen_keys.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/recording/desktop_waveform.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

class MiniDot final : public QWidget
{
public:
    explicit MiniDot(QWidget *parent) : QWidget(parent) { setFixedSize(10, 10); }
    void setColor(QColor color)
    {
        _color = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Without this the default pen would add a dark outline around the dot.
        painter.setPen(Qt::NoPen);
        painter.setBrush(_color);
        painter.drawEllipse(QRectF(rect()));
    }

private:
    QColor _color = QColor::fromRgba(SessionRecordingMini::kRecording);
};

// "Abrir Halvora": a 28 square icon button in the secondary text colour.
class OpenButton final : public TapSurface
{
public:
    explicit OpenButton(QWidget *parent) : TapSurface(WithoutAction::disabled, parent)
    {
        setFixedSize(28, 28);
        setToolTip(QStringLiteral("Abrir Halvora"));
        setAccessibleName(QStringLiteral("Abrir Halvora"));
        setFocusRingFixedColor(QColor(Qt::white));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 8, 8);
        // The state layer goes under the icon so that it does not tint it; the focus ring comes
        // last, on top of both.
        paintStateLayer(painter, shape, Qt::white);
        // The offset of 6 centres the 16 px icon in the 28 px square: (28 - 16) / 2.
        AppIcon(LucideIcons::maximize2)
            .paint(painter, QRectF(6, 6, 16, 16), 16, QColor::fromRgba(SessionRecordingMini::kSecondaryText));
        paintFocusRing(painter, shape);
    }
};

} // namespace

// 38 high, corners of 10, icon and label centred in the foreground colour;
// without an action it is drawn at half opacity and ignores presses.
class SessionRecordingMini::MiniButton final : public TapSurface
{
public:
    explicit MiniButton(QWidget *parent) : TapSurface(WithoutAction::disabled, parent)
    {
        setFixedHeight(38);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFocusRingFixedColor(QColor(Qt::white));
    }
    // Changes the looks only. Whether the button can be pressed depends on setAction(), so
    // refresh() has to call both to keep them in step.
    void set(const QString &label, AppIcon icon, QColor background, QColor foreground)
    {
        _label = label;
        _icon = icon;
        _background = background;
        _foreground = foreground;
        setAccessibleName(label);
        update();
    }
    const QString &label() const { return _label; }
    QColor background() const { return _background; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Dims the fill, state layer, icon and text together; it is put back to 1 before the focus
        // ring, which therefore keeps its full strength on a dimmed button.
        painter.setOpacity(paintOpacity());
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 10, 10);
        painter.fillPath(shape, _background);
        paintStateLayer(painter, shape, _foreground);
        const AppTextStyle &style = AppTextStyles::label();
        const QFontMetricsF metrics(style.font());
        // Keeps 12 px free at each side (24) and room for the icon and its gap (16 + 6 = 22). A
        // button 160 wide leaves 114 for the text, and a longer label is cut with an ellipsis.
        const double available = width() - 24 - 22;
        const QString shown = metrics.elidedText(_label, Qt::ElideRight, available);
        // Measures the shortened text, not the full label, so that an elided label is still
        // centred.
        const double textWidth = TextLine::advance(shown, style);
        const double total = 16 + 6 + textWidth;
        // Icon, gap and text are centred as one block: with 160 of width and a text of 60 the
        // block is 82, the icon starts at 39 and the text at 61, which leaves 39 on the right.
        const double x = (width() - total) / 2.0;
        _icon.paint(painter, QRectF(x, (height() - 16) / 2.0, 16, 16), 16, _foreground);
        TextLine::paintLine(painter, QPointF(x + 22, (height() - style.lineHeight()) / 2.0), shown, style,
                            _foreground);
        painter.setOpacity(1);
        paintFocusRing(painter, shape);
    }

private:
    QString _label;
    AppIcon _icon;
    QColor _background;
    QColor _foreground;
};

// The model must not be null, as refresh() reads it before construction ends. The panel keeps a
// plain pointer and never deletes the model, so whoever owns it must keep it alive while the panel
// is in use.
SessionRecordingMini::SessionRecordingMini(SessionRecordingViewModel *model, QWidget *parent)
    : QWidget(parent), _model(model)
{
    setObjectName(QStringLiteral("session-recording-mini"));
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Grabación de la sesión"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);

    auto *statusRow = new QHBoxLayout;
    statusRow->setSpacing(8);
    _dot = new MiniDot(this);
    statusRow->addWidget(_dot, 0, Qt::AlignVCenter);
    _status = new TextLine(QString(), AppTextStyles::label(), PaletteRole::text, this);
    _status->setObjectName(QStringLiteral("recording-status"));
    _status->setMaxLines(1);
    _status->setElide(true);
    statusRow->addWidget(_status, 1, Qt::AlignVCenter);
    auto *open = new OpenButton(this);
    open->setObjectName(QStringLiteral("recording-exit-mini"));
    open->setAction([this] { core::spawn(_model->exitMiniWindow(), "SessionRecordingMini.exit"); });
    statusRow->addWidget(open, 0, Qt::AlignVCenter);
    column->addLayout(statusRow);
    // This stretch and the equal one below the clock row share the spare height, which holds the
    // clock midway between the status row and the buttons.
    column->addStretch(1);

    auto *clockRow = new QHBoxLayout;
    clockRow->setSpacing(12);
    auto *clockColumn = new QVBoxLayout;
    clockColumn->setSpacing(0);
    auto *caption = new TextLine(QStringLiteral("Sesión en curso"), AppTextStyles::caption(), PaletteRole::text, this);
    caption->setFixedColor(QColor::fromRgba(kSecondaryText));
    clockColumn->addWidget(caption);
    _elapsed = new TextLine(QString(), AppTextStyles::display(40, 44), PaletteRole::text, this);
    _elapsed->setObjectName(QStringLiteral("recording-elapsed"));
    _elapsed->setFixedColor(QColor(Qt::white));
    _elapsed->setMaxLines(1);
    clockColumn->addWidget(_elapsed);
    clockRow->addLayout(clockColumn, 1);
    // The sizes given here last: refresh() copies the params back and replaces only the levels,
    // the paused flag and the colour.
    _waveform = new DesktopWaveform({{}, false, 32, 3, 3, kRecentLevels, QColor::fromRgba(kRecording), 1.0}, this);
    _waveform->setObjectName(QStringLiteral("recording-waveform"));
    clockRow->addWidget(_waveform, 0, Qt::AlignBottom);
    column->addLayout(clockRow);
    column->addStretch(1);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    _pause = new MiniButton(this);
    _pause->setObjectName(QStringLiteral("recording-pause"));
    buttons->addWidget(_pause, 1);
    _finish = new MiniButton(this);
    _finish->setObjectName(QStringLiteral("recording-finish"));
    // Keeps the focus keeper from moving focus here by itself, where a key press meant for
    // something else could end the recording.
    core::FocusKeeper::markOnlyByHand(_finish);
    buttons->addWidget(_finish, 1);
    column->addLayout(buttons);
    column->addSpacing(10);

    _detail = new TextLine(QString(), AppTextStyles::caption(), PaletteRole::text, this);
    _detail->setObjectName(QStringLiteral("recording-mini-detail"));
    _detail->setFixedColor(QColor::fromRgba(kSecondaryText));
    _detail->setMaxLines(1);
    _detail->setElide(true);
    column->addWidget(_detail);

    // The keys call the same methods as the buttons but do not look at whether a button is enabled
    // or visible, so those methods need their own checks.
    auto *keys = new ScreenKeys(this);
    keys->add({QKeySequence(Qt::Key_Space)}, [this] { togglePauseAction(); });
    keys->add({QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key_Return))}, [this] { finishAction(); });

    connect(_model, &core::BaseViewModel::changed, this, &SessionRecordingMini::refresh);
    // The signal only covers later changes; without this call the texts would be blank and the
    // buttons without actions until the first one.
    refresh();
}

void SessionRecordingMini::togglePauseAction()
{
    // Space gets here even when the pause button is hidden or has no action, so the model is asked
    // again.
    if (_model->canTogglePause())
        core::spawn(_model->togglePause(), "SessionRecordingMini.togglePause");
}

void SessionRecordingMini::finishAction()
{
    // Not the same test as canFinish(), which decides the button's action. An error is enough even
    // with no session id, while a second Ctrl+Return during finishing does nothing.
    if ((_model->sesionId() || _model->error()) && !_model->isFinishing())
        core::spawn(_model->finishSession(), "SessionRecordingMini.finish");
}

// Sets every varying widget from the model without relying on earlier values, so it may run any
// number of times, but only once the constructor has created all the children.
void SessionRecordingMini::refresh()
{
    SessionRecordingViewModel &m = *_model;
    const QColor statusColor = QColor::fromRgba(m.isPaused() ? kPaused : kRecording);
    // The cast holds because the constructor always stores a MiniDot in _dot; the header can only
    // call it a QWidget, as the class is local to this source.
    static_cast<MiniDot *>(_dot)->setColor(statusColor);
    _status->setFixedColor(statusColor);
    _status->setText(m.liveStatusLabel());
    _elapsed->setText(SessionRecordingViewModel::formatClock(m.elapsedMs()));

    _waveform->setVisible(!m.esArchivo());
    if (!m.esArchivo()) {
        DesktopWaveform::Params wave = _waveform->params();
        const QList<double> &levels = m.levels();
        // Takes the last 12 levels: of 50 it keeps those from index 38 on. With only 5 the start
        // would be -7, so it is held at 0 and all 5 are shown.
        wave.levels = levels.mid(std::max<qsizetype>(0, levels.size() - kRecentLevels));
        // The flag stays false even during a pause, which the bars show through their colour
        // alone.
        wave.paused = false;
        wave.color = QColor::fromRgba(m.isPaused() ? kPausedBars : kRecording);
        _waveform->setParams(wave);
    }

    // The layout skips a hidden widget, so the finish button then fills the whole row.
    _pause->setVisible(!m.procesarInmediato());
    // The label names what a press will do, not the present state: a paused session offers to
    // resume.
    if (m.isPaused())
        _pause->set(QStringLiteral("Reanudar"), LucideIcons::play, QColor::fromRgba(kResume),
                    QColor::fromRgba(kResumeText));
    else
        _pause->set(QStringLiteral("Pausar"), LucideIcons::pause, QColor(255, 255, 255, 31), QColor(Qt::white));
    // An empty action is what disables the button, so the action is set or cleared on each
    // refresh.
    if (m.canTogglePause())
        _pause->setAction([this] { togglePauseAction(); });
    else
        _pause->setAction({});
    _finish->set(m.isFinishing() ? QStringLiteral("Finalizando...") : QStringLiteral("Finalizar"),
                 LucideIcons::circleStop, QColor::fromRgba(kFinish), QColor(Qt::white));
    if (m.canFinish())
        _finish->setAction([this] { finishAction(); });
    else
        _finish->setAction({});
    _detail->setText(m.miniStatusDetail());
    // A trouble with the audio reads in the warm paused colour, not as routine.
    const bool trouble = !m.isPaused() && (m.storeFailing() || m.uploadTrouble() != UploadTrouble::none);
    // A pause takes precedence: if the store is failing while paused, the line keeps the secondary
    // colour.
    _detail->setFixedColor(QColor::fromRgba(trouble ? kPaused : kSecondaryText));
}

void SessionRecordingMini::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // A plain QWidget subclass paints no background of its own, so the panel fills its whole area
    // here.
    painter.fillRect(rect(), QColor::fromRgba(kBackground));
}

void SessionRecordingMini::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // The move is handed to the model at the press itself; no mouse movement is followed here.
        // Other mouse buttons go to the base class.
        core::spawn(_model->startWindowDrag(), "SessionRecordingMini.drag");
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void SessionRecordingMini::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Puts focus on the panel itself each time it is shown, so that no button starts out as the
    // target of the keys.
    setFocus(Qt::OtherFocusReason);
}
