/*
 * An endless animation runs an angle from 0 to 360 and asks for a repaint at each value, and
 * paintEvent() draws the arc at that angle. Showing and hiding both go through sync(), which alone
 * starts and stops the animation.
 */
#include "ui/widgets/notes/note_spinner.h"

#include "core/motion.h"

#include <QPainter>
#include <QVariantAnimation>

namespace {
constexpr int kTurnMs = 1000;
}

NoteSpinner::NoteSpinner(int size, ThemeColor color, double stroke, QWidget *parent)
    : QWidget(parent), _color(color), _stroke(stroke), _spin(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("note-spinner"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(size, size);
    _spin->setStartValue(0.0);
    _spin->setEndValue(360.0);
    _spin->setLoopCount(-1);
    connect(_spin, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        _angle = value.toDouble();
        update();
    });
}

bool NoteSpinner::turning() const
{
    return _spin->state() == QAbstractAnimation::Running;
}

void NoteSpinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    sync();
}

void NoteSpinner::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    sync();
}

void NoteSpinner::sync()
{
    const int duration = core::Motion::duration(kTurnMs);
    // A duration of 0 means no motion, and the arc rests at its last angle. An animation already
    // running is left alone, so the turn does not jump.
    const bool run = isVisible() && duration > 0;
    if (run && !turning()) {
        _spin->setDuration(duration);
        _spin->start();
    } else if (!run && turning()) {
        _spin->stop();
    }
}

void NoteSpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its outline, so half of it falls outside the box: a stroke of 2.5 needs
    // an inset of 1.75 to stay unclipped.
    const double inset = _stroke / 2 + 0.5;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QColor color = _color.resolve();
    QColor track = color;
    track.setAlphaF(0.2);
    painter.setPen(QPen(track, _stroke));
    painter.drawEllipse(box);
    // Angle 0 starts the arc at 90 degrees, the top, and angle 90 starts it at 0, the right side,
    // so it turns clockwise.
    painter.setPen(QPen(color, _stroke, Qt::SolidLine, Qt::RoundCap));
    // Qt counts angles counter-clockwise in sixteenths of a degree.
    painter.drawArc(box, int((90 - _angle) * 16), -270 * 16);
}
