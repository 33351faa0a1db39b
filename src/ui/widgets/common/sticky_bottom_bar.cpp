#include "ui/widgets/common/sticky_bottom_bar.h"

#include "core/snackbar_service.h"
#include "ui/theme/app_palette.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

// Paints the bar's shadow above it, over whatever the bar sits under.
class StickyBottomBar::Shadow final : public QWidget
{
public:
    Shadow(StickyBottomBar *bar, QWidget *parent) : QWidget(parent), _bar(bar)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setObjectName(QStringLiteral("sticky-bottom-bar-shadow"));
    }

    static double reach()
    {
        double extent = 0;
        for (const BoxShadow &shadow : AppPalette::current().barShadow)
            extent = qMax(extent, shadow.extent());
        return std::ceil(extent);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!_bar)
            return;
        QPainter painter(this);
        const QRectF barBox(QPointF(_bar->x() - x(), _bar->y() - y()), QSizeF(_bar->size()));
        // Only what falls above the bar shows; the bar covers the rest.
        painter.setClipRect(QRectF(0, 0, width(), barBox.top()));
        for (const BoxShadow &shadow : AppPalette::current().barShadow)
            shadow.paint(painter, barBox, 0);
    }

private:
    QPointer<StickyBottomBar> _bar;
};

StickyBottomBar::StickyBottomBar(Params params, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setSpacing(12);
    // Its height is what its children need at its width (a note that wraps
    // to three lines beside a button on a narrow window): a fixed height
    // would hold it to the height of one line's layout and cut the rest. The
    // page above it takes any spare height, so the bar never grows past that.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setParams(std::move(params));
    core::SnackbarService::keepClearOf(this);
}

StickyBottomBar::~StickyBottomBar()
{
    delete _shadow.data();
}

void StickyBottomBar::setParams(Params params)
{
    auto *column = static_cast<QVBoxLayout *>(layout());
    for (const QPointer<QWidget> &old : std::as_const(_children)) {
        if (old && !params.children.contains(old.data()))
            old->deleteLater();
    }
    _children.clear();
    for (QWidget *child : std::as_const(params.children)) {
        column->removeWidget(child);
        column->addWidget(child);
        _children << child;
    }
    _params = std::move(params);
    applyPadding();
}

void StickyBottomBar::setBottomInset(double inset)
{
    _bottomInset = inset;
    applyPadding();
}

double StickyBottomBar::bottomPadding() const
{
    return qMax(_bottomInset + 8, 24.0);
}

void StickyBottomBar::applyPadding()
{
    // The bar spans the window, its actions stay over the page's column (at
    // most 760 wide and centred), so a wide window gets no button far from
    // the fields it acts on.
    const int side = 16 + qMax(0, (width() - kMaxContentWidth) / 2);
    const QMargins margins(side, int(std::lround(_params.topPadding)), side, int(std::lround(bottomPadding())));
    if (layout()->contentsMargins() != margins)
        layout()->setContentsMargins(margins);
}

QWidget *StickyBottomBar::shadowWidget() const
{
    return _shadow;
}

int StickyBottomBar::shadowReach()
{
    return int(Shadow::reach());
}

void StickyBottomBar::placeShadow()
{
    QWidget *host = parentWidget();
    if (!host || isWindow()) {
        if (_shadow)
            _shadow->hide();
        return;
    }
    if (_shadow && _shadow->parentWidget() != host) {
        delete _shadow.data();
    }
    if (!_shadow)
        _shadow = new Shadow(this, host);
    const int reach = shadowReach();
    _shadow->setGeometry(x() - reach, y() - reach, width() + 2 * reach, reach);
    _shadow->stackUnder(this);
    _shadow->setVisible(isVisible());
    _shadow->update();
}

bool StickyBottomBar::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    switch (event->type()) {
    case QEvent::Resize:
        applyPadding();
        placeShadow();
        break;
    case QEvent::Move:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
    case QEvent::ZOrderChange:
        placeShadow();
        break;
    default:
        break;
    }
    return handled;
}

void StickyBottomBar::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    QPainter painter(this);
    painter.fillRect(rect(), palette.surface);
    painter.fillRect(QRect(0, 0, width(), 1), palette.border);
    if (_shadow)
        _shadow->update();
}

#include "moc_sticky_bottom_bar.cpp"
