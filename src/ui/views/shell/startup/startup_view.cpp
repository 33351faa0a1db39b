/*
 * Paints the splash and places its parts by hand from the widget's size, without a layout. The
 * view model reports through its changed signal; showState() copies its state into the labels,
 * swaps the spinner for the failure and ends in layoutSplash(), which a resize runs too. The first
 * show event queues the start-up decision, and the retry button asks the model to run it again.
 * The view owns the model as its Qt parent and disposes of it on destruction.
 */
#include "ui/views/shell/startup/startup_view.h"

#include "core/async.h"
#include "core/motion.h"
#include "ui/views/shell/startup/startup_view_model.h"
#include "ui/theme/app_text_styles.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/brand_mark.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QVariantAnimation>

#include <algorithm>

namespace {

// The leading FF is the alpha byte, fully opaque. QColor::fromRgba() reads it, whereas QColor's
// constructor from a QRgb ignores it.
constexpr QRgb kBackground = 0xFF0E1513;
constexpr QRgb kSpinnerColor = 0xFF7FCBAE;
// Light text on the dark splash, whatever the theme.
constexpr QRgb kWaitingColor = 0xFFD7E3DE;
constexpr int kSpinnerSize = 36;
constexpr int kSpinnerStroke = 4;

// A turning arc, still when animations are off.
class Spinner final : public QWidget
{
public:
    explicit Spinner(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("startup-spinner"));
        setFixedSize(kSpinnerSize, kSpinnerSize);
        // Clicks on the spinner's square pass to the widget beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // A period of zero or less creates no animation, and the arc rests at angle 0. With 1000
        // ms unchanged, it makes one turn per second.
        const int period = core::Motion::duration(1000);
        if (period > 0) {
            auto *turn = new QVariantAnimation(this);
            turn->setStartValue(0);
            turn->setEndValue(360);
            turn->setDuration(period);
            // Loops until the spinner is destroyed, which deletes the animation as its child.
            turn->setLoopCount(-1);
            connect(turn, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
                _angle = value.toInt();
                update();
            });
            turn->start();
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen{QColor::fromRgba(kSpinnerColor)};
        pen.setWidth(kSpinnerStroke);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        // The pen is centred on the arc, so half its width falls outside. 4 / 2 + 1 gives 3 px per
        // side: a 30 px arc inside the 36 px widget, with its edge not cut off.
        const qreal inset = kSpinnerStroke / 2.0 + 1;
        const QRectF arc = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
        // Qt counts angles in sixteenths of a degree, counter-clockwise.
        painter.drawArc(arc, -_angle * 16, 270 * 16);
    }

private:
    // In degrees, from 0 to 360. It is negated when drawn, so the arc turns clockwise: at 90 it
    // starts at -1440 sixteenths.
    int _angle = 0;
};

} // namespace

StartupView::StartupView(QWidget *parent) : StartupView(new StartupViewModel, parent)
{
}

StartupView::StartupView(StartupViewModel *viewModel, QWidget *parent) : QWidget(parent), _viewModel(viewModel)
{
    setObjectName(QStringLiteral("startup-view"));
    // Takes ownership of a model handed in by the caller as well, so the caller must not delete
    // it.
    _viewModel->setParent(this);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(kBackground));
    setPalette(palette);

    _icon = new QLabel(this);
    _icon->setObjectName(QStringLiteral("startup-icon"));
    _icon->setFixedSize(kIconSize, kIconSize);
    // A null image leaves the label blank at its fixed size, and the other parts keep their
    // places.
    const QImage icon = BrandMark::iconImage(kIconSize);
    if (!icon.isNull())
        _icon->setPixmap(QPixmap::fromImage(icon));
    _spinner = new Spinner(this);
    _waiting = new QLabel(this);
    _waiting->setObjectName(QStringLiteral("startup-waiting"));
    _waiting->setFont(AppTextStyles::bodyMd().font());
    _waiting->setAlignment(Qt::AlignCenter);
    QPalette waitingPalette = _waiting->palette();
    waitingPalette.setColor(QPalette::WindowText, QColor::fromRgba(kWaitingColor));
    _waiting->setPalette(waitingPalette);
    _failure = new QLabel(this);
    _failure->setObjectName(QStringLiteral("startup-failure"));
    _failure->setFont(AppTextStyles::bodyMd().font());
    _failure->setAlignment(Qt::AlignCenter);
    _failure->setWordWrap(true);
    _failure->setPalette(waitingPalette);
    _failure->hide();
    AppButton::Params retry;
    retry.label = QStringLiteral("Reintentar");
    retry.onPressed = [this] { core::spawn(_viewModel->retry(), "StartupViewModel.retry"); };
    _retry = new AppButton(retry, this);
    _retry->setObjectName(QStringLiteral("startup-retry"));
    _retry->hide();
    connect(_viewModel, &StartupViewModel::changed, this, &StartupView::showState);
    // The signal tells only of later changes, so the state the model already has is shown by hand.
    showState();
}

void StartupView::showState()
{
    const QString text = _viewModel->waitingFor();
    _waiting->setText(text);
    _waiting->setAccessibleName(text);
    const std::optional<QString> failure = _viewModel->failureText();
    _failure->setText(failure.value_or(QString()));
    _failure->setAccessibleName(_failure->text());
    // layoutSplash() reads this flag through isHidden(), which is right even before the splash
    // itself is on screen. That is why the layout comes last here.
    _failure->setVisible(failure.has_value());
    _retry->setVisible(failure.has_value());
    _spinner->setVisible(!failure);
    _waiting->setVisible(!text.isEmpty() && !failure);
    layoutSplash();
}

// Runs before the base class deletes the model as a child, so the model is disposed of while it is
// still whole.
StartupView::~StartupView()
{
    _viewModel->dispose();
}

void StartupView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A splash hidden and shown again gets another show event; the flag keeps the decision from
    // being queued twice.
    if (_started)
        return;
    _started = true;
    // Queued behind the splash's first paint, so it is on screen before any work.
    QMetaObject::invokeMethod(
        this, [this] { core::spawn(_viewModel->runStartupLogic(), "StartupViewModel.runStartupLogic"); },
        Qt::QueuedConnection);
}

void StartupView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutSplash();
}

void StartupView::layoutSplash()
{
    // In a 1000 x 700 window the icon sits at (436, 286), the spinner at (482, 438) and the
    // waiting line at y 498.
    const QPoint iconTopLeft((width() - kIconSize) / 2, (height() - kIconSize) / 2);
    _icon->move(iconTopLeft);
    _spinner->move((width() - _spinner->width()) / 2, iconTopLeft.y() + kSpinnerOffset);
    // Measured only with words to show: measuring a line loads the system's
    // font database (a third of the start-up's work), which the first frame,
    // an icon and a spinner, does without.
    if (!_failure->isHidden()) {
        // In the spinner's place: what failed, and "Reintentar" below it.
        const int lineWidth = std::min(kFailureMaxWidth, std::max(0, width() - 48));
        // The width leaves 24 px on either side up to the maximum: a 300 px window gives 252, a
        // 1000 px one 400, and one under 48 gives 0. The height follows from how the text wraps at
        // that width.
        const int lineHeight = _failure->heightForWidth(lineWidth);
        _failure->setGeometry((width() - lineWidth) / 2, iconTopLeft.y() + kSpinnerOffset, lineWidth, lineHeight);
        const QSize button = _retry->sizeHint();
        // QRect::bottom() is the last row inside the rectangle, hence the 1 before the gap.
        _retry->setGeometry((width() - button.width()) / 2, _failure->geometry().bottom() + 1 + kRetryGap,
                            button.width(), button.height());
        return;
    }
    if (_waiting->text().isEmpty())
        return;
    _waiting->adjustSize();
    // The label spans the whole width, and its centred alignment puts the words in the middle. It
    // hangs from the spinner, which has been moved already.
    _waiting->setGeometry(0, _spinner->y() + kWaitingOffset, width(), _waiting->sizeHint().height());
}

#include "moc_startup_view.cpp"
