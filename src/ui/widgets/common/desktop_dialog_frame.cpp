#include "ui/widgets/common/desktop_dialog_frame.h"

#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "ui/theme/app_palette.h"
#include "ui/widgets/common/desktop_surface_footer.h"
#include "ui/widgets/common/desktop_surface_header.h"
#include "ui/widgets/common/responsive_box.h"
#include "ui/widgets/common/app_scroll_area.h"

#include <QEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Closes whatever is on top of the navigator: the overlay this frame is in.
void closeTopRoute()
{
    if (core::locator().isRegistered<core::NavigationService>())
        core::locator().get<core::NavigationService>().back();
}

class Divider final : public QWidget
{
public:
    explicit Divider(QWidget *parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), AppPalette::current().border); }
};

// The body's scroll area wishes for the body's whole height at its width
// (QScrollArea caps its wish at 24 lines and keeps it while the body
// changes), so the dialog is as tall as its body up to the overlay's limit;
// it may be shorter, the body then scrolling.
class BodyScroll final : public AppScrollArea
{
public:
    using AppScrollArea::AppScrollArea;

    QSize sizeHint() const override
    {
        const QWidget *body = widget();
        if (!body)
            return AppScrollArea::sizeHint();
        const int width = viewport()->width() > 0 ? viewport()->width() : body->sizeHint().width();
        const int height = body->hasHeightForWidth() ? body->heightForWidth(width) : -1;
        return QSize(body->sizeHint().width(), height < 0 ? body->sizeHint().height() : height);
    }
    QSize minimumSizeHint() const override { return QSize(0, 0); }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        AppScrollArea::resizeEvent(event);
        // A body that wraps is taller when narrower.
        if (event->size().width() != event->oldSize().width())
            updateGeometry();
    }
};

} // namespace

DesktopDialogFrame::DesktopDialogFrame(Params params, QWidget *parent) : QWidget(parent), _params(params)
{
    setObjectName(QStringLiteral("desktop-dialog-frame"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _header = new DesktopSurfaceHeader(
        {params.title, params.subtitle, params.eyebrow, params.onClose ? params.onClose : std::function<void()>(&closeTopRoute)},
        this);
    column->addWidget(_header);
    column->addWidget(new Divider(this));

    _body = new QWidget;
    _body->setObjectName(QStringLiteral("desktop-surface-body"));
    _body->setAutoFillBackground(false);
    auto *bodyLayout = new QVBoxLayout(_body);
    bodyLayout->setContentsMargins(params.bodyPadding);
    bodyLayout->setSpacing(0);
    if (params.body)
        bodyLayout->addWidget(params.body);
    bodyLayout->addStretch(1);
    // The body sits in a scroll area, which keeps its content's size changes
    // to itself: the frame listens for them and asks its overlay for the
    // height they need.
    _body->installEventFilter(this);
    auto *scroll = new BodyScroll(this);
    _scroll = scroll;
    scroll->setContent(_body);
    column->addWidget(_scroll, 1);

    if (!params.actions.isEmpty() || params.footnote) {
        _footer = new DesktopSurfaceFooter({params.footnote, params.actions}, this);
        _footer->setBottomRadius(kRadius);
        column->addWidget(_footer);
    }
    _params.body = nullptr;
    _params.footnote = nullptr;
    _params.actions.clear();
}

int DesktopDialogFrame::widthIn(double wanted, const QSize &window)
{
    const int limit = window.isValid() ? qMax(0, window.width() - kWindowMargin) : int(std::lround(wanted));
    return qMin(int(std::lround(wanted)), limit);
}

int DesktopDialogFrame::maxHeightIn(const QSize &window)
{
    return window.isValid() ? int(window.height() * kMaxHeightShare) : QWIDGETSIZE_MAX;
}

QSize DesktopDialogFrame::windowSize() const
{
    // The area the dialog is shown over (the page area inside the shell).
    for (const QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (w->isWindow() || w->objectName() == QLatin1String("overlay-host"))
            return w->size();
    return {};
}

int DesktopDialogFrame::contentHeight(int width) const
{
    int height = _header->heightForWidth(width);
    if (height < 0)
        height = _header->sizeHint().height();
    height += 1;
    const QMargins padding = _params.bodyPadding;
    const QWidget *body = _body->layout()->count() > 1 ? _body->layout()->itemAt(0)->widget() : nullptr;
    height += padding.top() + padding.bottom() + ResponsiveBox::heightOf(body, width - padding.left() - padding.right());
    if (_footer)
        height += _footer->sizeHint().height();
    return height;
}

int DesktopDialogFrame::heightForWidth(int width) const
{
    return qMin(contentHeight(width), maxHeightIn(windowSize()));
}

QSize DesktopDialogFrame::sizeHint() const
{
    const int width = widthIn(_params.width, windowSize());
    return QSize(width, heightForWidth(width));
}

bool DesktopDialogFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _body && event->type() == QEvent::LayoutRequest) {
        _scroll->updateGeometry();
        updateGeometry();
    }
    return QWidget::eventFilter(watched, event);
}

void DesktopDialogFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(rect().toRectF(), kRadius, kRadius);
    painter.fillPath(shape, AppPalette::current().surface);
}

#include "moc_desktop_dialog_frame.cpp"
