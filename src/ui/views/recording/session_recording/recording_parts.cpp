/*
 * Draws and drives the small widgets of the recording screen: tinted boxes, a progress mark, a
 * transcribing row and a scroll area that follows its end. The boxes paint their own background
 * and icon, while texts and buttons are child widgets in a layout whose margins leave room for the
 * icon. Colours are read from the current palette at each paint. The dots' animation needs the row
 * to be both visible and not still; setContent and the show and hide events each check this, so
 * either condition may change first.
 */
#include "ui/views/recording/session_recording/recording_parts.h"

#include "ui/theme/app_icon.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/recording/thin_progress_bar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

// ---- SlowConnectionBanner ------------------------------------------------------------------

SlowConnectionBanner::SlowConnectionBanner(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("recording-slow-connection-banner"));
    auto *row = new QHBoxLayout(this);
    // The left margin clears the painted icon, which starts at 14 and is 18 wide: it ends at 32,
    // leaving 10 before the text.
    row->setContentsMargins(42, 12, 14, 12);
    auto *line = new TextLine(text(), AppTextStyles::body(), PaletteRole::text, this);
    line->setObjectName(QStringLiteral("recording-slow-connection-text"));
    row->addWidget(line, 1);
}

void SlowConnectionBanner::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    // The half-pixel inset centres the 1 px pen on the outermost pixels; on the bare rect, half of
    // the border would fall outside the widget and be clipped.
    box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter.fillPath(box, palette.warningSoft);
    QColor border = palette.warning;
    border.setAlphaF(0.45);
    painter.setPen(QPen(border, 1));
    painter.drawPath(box);
    AppIcon(LucideIcons::alertTriangle).paint(painter, QRectF(14, (height() - 18) / 2.0, 18, 18), 18, palette.warning);
}

// ---- RecordingNotice -----------------------------------------------------------------------

RecordingNotice::RecordingNotice(const QString &key, Tone tone, QWidget *parent) : QWidget(parent), _tone(tone)
{
    setObjectName(key);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(42, 12, 14, 12);
    row->setSpacing(12);
    _text = new TextLine(QString(), AppTextStyles::body(), PaletteRole::text, this);
    _text->setObjectName(key + QStringLiteral("-text"));
    row->addWidget(_text, 1);
    _retry = new AppButton({.label = QStringLiteral("Reintentar"),
                            .icon = AppIcon(LucideIcons::refreshCw),
                            .variant = AppButtonVariant::secondary,
                            .size = AppButtonSize::small},
                           this);
    _retry->setObjectName(key + QStringLiteral("-retry"));
    row->addWidget(_retry, 0, Qt::AlignVCenter);
    // Stays hidden until setContent brings a text that is not empty.
    hide();
}

void RecordingNotice::setCompact()
{
    _text->setStyle(AppTextStyles::meta());
    // The left margin keeps its 42 because the icon is painted at the same place in both sizes.
    layout()->setContentsMargins(42, 10, 12, 10);
}

void RecordingNotice::setContent(const QString &text, std::function<void()> onRetry)
{
    _text->setText(text);
    _text->setAccessibleName(text);
    // onRetry has to be tested before the next line moves from it; after the move its state is
    // unspecified.
    _retry->setVisible(bool(onRetry));
    _retry->setOnPressed(std::move(onRetry));
    setVisible(!text.isEmpty());
}

QString RecordingNotice::text() const
{
    return _text->text();
}

void RecordingNotice::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    const QColor tint = _tone == Tone::danger ? palette.recordSoft : palette.warningSoft;
    const QColor accent = _tone == Tone::danger ? palette.danger : palette.warning;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter.fillPath(box, tint);
    QColor border = accent;
    border.setAlphaF(0.45);
    painter.setPen(QPen(border, 1));
    painter.drawPath(box);
    const AppIcon icon = _tone == Tone::danger ? AppIcon(LucideIcons::hardDrive) : AppIcon(LucideIcons::alertTriangle);
    // Pinned 12 px from the top, unlike the banner's centred icon, so a taller box does not move
    // it down.
    icon.paint(painter, QRectF(14, 12, 18, 18), 18, accent);
}

// ---- MinutesMark ---------------------------------------------------------------------------

MinutesMark::MinutesMark(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("recording-minutes-mark"));
    setFixedSize(16, 16);
}

void MinutesMark::setProgress(LiveTranscript::Progress progress)
{
    // An unchanged state costs no repaint, so this may be called on every refresh.
    if (progress == _progress)
        return;
    _progress = progress;
    update();
}

void MinutesMark::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    QPainter painter(this);
    switch (_progress) {
    case LiveTranscript::Progress::allTranscribed:
        AppIcon(LucideIcons::check).paint(painter, QRectF(rect()), 16, palette.primary);
        break;
    case LiveTranscript::Progress::waiting:
        AppIcon(LucideIcons::clock).paint(painter, QRectF(rect()), 16, palette.textMuted);
        break;
    case LiveTranscript::Progress::failed:
        AppIcon(LucideIcons::alertTriangle).paint(painter, QRectF(rect()), 16, palette.warning);
        break;
    }
}

// ---- TranscribingBubble --------------------------------------------------------------------

class TranscribingBubble::Dots final : public QWidget
{
public:
    // Three 7 px dots and two 4 px gaps make 29 px. The painting step of 11 is the same 7 + 4, so
    // the sizes must change together.
    explicit Dots(QWidget *parent) : QWidget(parent) { setFixedSize(7 * 3 + 4 * 2, 7); }
    void setValue(double value)
    {
        _value = value;
        update();
    }
    // Paused: every dot rests at the same faint opacity.
    void setStill(bool still)
    {
        _still = still;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        for (int i = 0; i < 3; ++i) {
            QColor color = AppPalette::current().record;
            // One shared value drives the three dots; their offsets in time come from dotOpacity,
            // not from separate animations.
            color.setAlphaF(_still ? 0.35 : TranscribingBubble::dotOpacity(i, _value));
            painter.setBrush(color);
            painter.drawEllipse(QRectF(i * 11, 0, 7, 7));
        }
    }

private:
    double _value = 0;
    bool _still = false;
};

// Without dots, _dots and _animation stay null. The other methods test _animation before using
// either, so the two must be created together.
TranscribingBubble::TranscribingBubble(bool withDots, QWidget *parent) : QWidget(parent), _withDots(withDots)
{
    setObjectName(QStringLiteral("recording-transcribing-bubble"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 14);
    column->setSpacing(8);
    if (withDots) {
        _dots = new Dots(this);
        column->addWidget(_dots, 0, Qt::AlignHCenter);
        // Only set up here; it starts in showEvent, or in setContent when a visible bubble stops
        // being still.
        _animation = new QVariantAnimation(this);
        _animation->setStartValue(0.0);
        _animation->setEndValue(1.0);
        _animation->setDuration(kPeriodMs);
        // Loops until stopped. The jump from 1 back to 0 is not seen, because dotOpacity gives the
        // same result at both ends.
        _animation->setLoopCount(-1);
        connect(_animation, &QVariantAnimation::valueChanged, this,
                [this](const QVariant &value) { _dots->setValue(value.toDouble()); });
    }
    _text = new TextLine(QString(), AppTextStyles::body(), PaletteRole::text, this);
    _text->setObjectName(QStringLiteral("recording-transcribing-text"));
    if (withDots)
        _text->setAlignment(Qt::AlignHCenter);
    column->addWidget(_text);
    _bar = new ThinProgressBar(4, PaletteRole::record, PaletteRole::border, this);
    _bar->setObjectName(QStringLiteral("recording-transcribing-progress"));
    column->addWidget(_bar);
}

TranscribingBubble::~TranscribingBubble() = default;

// A triangle wave from 0.25 to 1 and back, with each dot 0.2 of a period (180 ms) behind the one
// before. At v = 0.5, dot 0 has p = 0.5 and opacity 1, dot 1 has p = 0.3 and opacity 0.7, and dot
// 2 has p = 0.1 and opacity 0.4.
double TranscribingBubble::dotOpacity(int i, double v)
{
    double p = std::fmod(v - 0.2 * i, 1.0);
    // fmod keeps the sign of its first argument: dot 2 at v = 0.1 gives -0.3, which is wrapped to
    // 0.7.
    if (p < 0)
        p += 1.0;
    const double t = p < 0.5 ? 2 * p : 2 * (1 - p);
    return 0.25 + 0.75 * t;
}

void TranscribingBubble::setContent(const QString &text, double progress, bool still)
{
    if (_text->text() != text)
        _text->setText(text);
    // Comes before the early return, so the progress moves on even when `still` is the same as
    // last time.
    _bar->setValue(progress);
    if (still == _still)
        return;
    // Stored before the animation check, so still() is also right for the row without dots.
    _still = still;
    if (!_animation)
        return;
    _dots->setStill(_still);
    // Resuming while hidden starts nothing: the flag is already cleared, and the next showEvent
    // starts the animation.
    if (_still)
        _animation->stop();
    else if (isVisible())
        _animation->start();
}

QString TranscribingBubble::text() const
{
    return _text->text();
}

double TranscribingBubble::progress() const
{
    return _bar->value();
}

bool TranscribingBubble::animating() const
{
    return _animation && _animation->state() == QAbstractAnimation::Running;
}

void TranscribingBubble::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A still bubble that is shown again keeps its dots at rest until setContent clears the flag.
    if (_animation && !_still && _animation->state() != QAbstractAnimation::Running)
        _animation->start();
}

void TranscribingBubble::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Saves the timer ticks and updates while nothing can be seen; `_still` is left alone, so
    // showEvent knows whether to start again.
    if (_animation)
        _animation->stop();
}

void TranscribingBubble::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    painter.fillPath(box, palette.recordSoft);
    if (_withDots) {
        painter.setPen(QPen(palette.record, 1));
        painter.drawPath(box);
    }
}

// ---- BottomAnchoredScroll ------------------------------------------------------------------

BottomAnchoredScroll::BottomAnchoredScroll(QWidget *parent) : AppScrollArea(parent)
{
    QScrollBar *bar = verticalScrollBar();
    // Within 4 px of the end counts as the bottom. Scrolling back down passes through here too, so
    // following resumes by itself.
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) { _stick = value >= bar->maximum() - 4; });
    // Growing content changes the range but not the value, so `_stick` still tells where the
    // reader was before. At value 300 of 300, a new maximum of 340 moves the view to 340; at 200
    // of 300 it stays at 200.
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
        if (_stick)
            bar->setValue(maximum);
    });
}

void BottomAnchoredScroll::setPreferredHeight(int height)
{
    if (_preferredHeight == height)
        return;
    _preferredHeight = height;
    // Makes the parent layout ask for sizeHint again; without it the new height would wait for
    // some other relayout.
    updateGeometry();
}

QSize BottomAnchoredScroll::sizeHint() const
{
    QSize hint = QScrollArea::sizeHint();
    if (_preferredHeight >= 0)
        hint.setHeight(_preferredHeight);
    return hint;
}

bool BottomAnchoredScroll::atBottom() const
{
    // Uses the same 4 px tolerance as the constructor's handler; keep the two equal.
    return verticalScrollBar()->value() >= verticalScrollBar()->maximum() - 4;
}
