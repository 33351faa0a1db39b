/*
 * Shows an upload's progress as a bar with a label and a percentage below it, or as a sweeping
 * piece while no share is known. Parameters enter through applyParams, which updates the texts and
 * the accessible state at once and lets the painted share glide to its target. The inner bar keeps
 * no share of its own for painting: it reads the owner's parameters and `_shown`, so it must not
 * outlive the owner. Two animations run apart from each other, the owner's for the share and the
 * bar's for the sweep.
 */
#include "ui/widgets/recording/upload_progress_bar.h"

#include "core/motion.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/widgets/common/text_line.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
// Steps of the integer range given to QProgressBar: a share of 0.5 becomes 500.
constexpr int kRange = 1000;
constexpr int kSweepMs = 1400;
} // namespace

// The bar itself: a QProgressBar for assistive technology (name, value,
// busy state), painted in the kit's shape.
class UploadProgressBar::Bar final : public QProgressBar
{
public:
    explicit Bar(UploadProgressBar &owner) : QProgressBar(&owner), _owner(owner), _sweep(new QVariantAnimation(this))
    {
        setFixedHeight(kBarHeight);
        setTextVisible(false);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        _sweep->setStartValue(0.0);
        _sweep->setEndValue(1.0);
        _sweep->setDuration(kSweepMs);
        // Loops without end until syncSweep stops it.
        _sweep->setLoopCount(-1);
        connect(_sweep, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            _phase = v.toDouble();
            update();
        });
    }

    // Brings the sweep in line with the present state. It has to be called whenever one of the
    // conditions may have changed, which is why showing, hiding and applyParams all end in it. The
    // sweep runs only while it can be seen and motion is enabled.
    void syncSweep()
    {
        const bool run = _owner.isIndeterminate() && isVisible() && core::Motion::enabled();
        if (run && _sweep->state() != QAbstractAnimation::Running)
            _sweep->start();
        else if (!run && _sweep->state() == QAbstractAnimation::Running)
            _sweep->stop();
    }
    bool isSweeping() const { return _sweep->state() == QAbstractAnimation::Running; }

protected:
    void showEvent(QShowEvent *event) override
    {
        QProgressBar::showEvent(event);
        syncSweep();
    }
    void hideEvent(QHideEvent *event) override
    {
        QProgressBar::hideEvent(event);
        syncSweep();
    }
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &palette = AppPalette::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF track(rect());
        const double radius = track.height() / 2;
        QPainterPath trackPath;
        trackPath.addRoundedRect(track, radius, radius);
        painter.fillPath(trackPath, palette.surfaceMuted);
        // Keeps the sweeping piece inside the track's rounded ends as it enters and leaves.
        painter.setClipPath(trackPath);
        const QColor fill = _owner._params.color.resolve(palette);
        if (_owner.isIndeterminate()) {
            // A third of the track sweeping from left to right.
            const double w = track.width() / 3;
            // On a track 300 wide the piece is 100 wide and goes from x = -100 to x = 300. It is
            // out of sight at both ends, so the jump back at each loop doesn't show.
            const double x = -w + (track.width() + w) * _phase;
            QPainterPath piece;
            piece.addRoundedRect(QRectF(x, 0, w, track.height()), radius, radius);
            painter.fillPath(piece, fill);
        } else if (_owner._shown > 0) {
            // At least as wide as the bar is high, so a tiny share shows as a full dot and not as
            // a sliver.
            const double w = std::max(track.height(), track.width() * _owner._shown);
            QPainterPath piece;
            piece.addRoundedRect(QRectF(0, 0, w, track.height()), radius, radius);
            painter.fillPath(piece, fill);
        }
    }

private:
    UploadProgressBar &_owner;
    QVariantAnimation *_sweep;
    // The place of the piece before any sweep has run. With motion off, a 300 wide track shows it
    // from 40 to 140, so a busy bar doesn't look empty.
    double _phase = 0.35;
};

UploadProgressBar::UploadProgressBar(Params params, QWidget *parent)
    : QWidget(parent), _params(std::move(params)), _animation(new QVariantAnimation(this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kGap);
    _bar = new Bar(*this);
    _bar->setObjectName(QStringLiteral("upload-progress-bar"));
    column->addWidget(_bar);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    _label = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::textMuted, this);
    _label->setObjectName(QStringLiteral("upload-progress-label"));
    _label->setMaxLines(1);
    _label->setElide(true);
    row->addWidget(_label, 1);
    _percent = new TextLine(QString(), AppTextStyles::meta().withWeight(700), PaletteRole::text, this);
    _percent->setObjectName(QStringLiteral("upload-progress-percent"));
    _percent->setMaxLines(1);
    row->addWidget(_percent, 0);
    column->addLayout(row);

    _animation->setEasingCurve(QEasingCurve::OutCubic);
    // `_shown` is what gets painted and trails the target during a glide, while the percentage and
    // the accessible value are already at the target.
    connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        _shown = v.toDouble();
        _bar->update();
    });
    // Must come after the bar, label and percentage have been created, as it writes to all three.
    applyParams(true);
}

UploadProgressBar::~UploadProgressBar()
{
    // The bar reads its owner when it is hidden; closing this widget's window
    // from the base destructor would hide it after this part is gone.
    delete std::exchange(_bar, nullptr);
}

void UploadProgressBar::setParams(Params params)
{
    _params = std::move(params);
    applyParams(false);
}

double UploadProgressBar::targetValue() const
{
    return _params.value ? std::clamp(*_params.value, 0.0, 1.0) : 0.0;
}

QString UploadProgressBar::percentFor(double value)
{
    // Rounds to the nearest whole, so 0.996 already reads "100%". Shares outside 0 to 1 are
    // clamped first.
    const int percent = int(std::lround(std::clamp(value, 0.0, 1.0) * 100));
    return QString::number(percent) + QLatin1Char('%');
}

QString UploadProgressBar::percentText() const
{
    return _params.value ? percentFor(*_params.value) : QString();
}

QWidget *UploadProgressBar::bar() const
{
    return _bar;
}

void UploadProgressBar::applyParams(bool first)
{
    _label->setText(_params.label);
    _percent->setText(percentText());
    _percent->setVisible(_params.value.has_value());
    _bar->setAccessibleName(_params.label);
    if (_params.value) {
        const double target = targetValue();
        // Set on each update because the busy state leaves the range at 0 to 0, which QProgressBar
        // treats as busy.
        _bar->setRange(0, kRange);
        _bar->setValue(int(std::lround(target * kRange)));
        _bar->setAccessibleDescription(percentText());
        // A duration of 0 sets the share directly, with no animation.
        const int duration = core::Motion::duration(kAnimationMs);
        // The first share is drawn at once; later ones glide from the one shown.
        if (first || !_hasShownValue || duration == 0) {
            _animation->stop();
            _shown = target;
        } else if (!qFuzzyCompare(1.0 + target, 1.0 + _shown)) {
            _animation->stop();
            _animation->setDuration(duration);
            // Starts from the share on screen, so a new target in mid-glide carries on from there
            // without a jump.
            _animation->setStartValue(_shown);
            _animation->setEndValue(target);
            _animation->start();
        }
        // Isn't reset by the busy state, so a share that arrives after it glides from the last one
        // shown.
        _hasShownValue = true;
    } else {
        // Busy: a moving bar without a value.
        _bar->setRange(0, 0);
        _bar->setAccessibleDescription(QString());
    }
    // Runs after the new parameters and range are in place, so the sweep starts or stops to match
    // them.
    _bar->syncSweep();
    _bar->update();
}
