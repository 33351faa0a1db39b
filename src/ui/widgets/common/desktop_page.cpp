#include "ui/widgets/common/desktop_page.h"

#include "core/focus_keeper.h"
#include "ui/theme/app_palette.h"
#include "ui/widgets/common/responsive_box.h"
#include "ui/widgets/common/app_scroll_area.h"

#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Holds the content column: full width, or capped and centred at the top.
class CappedColumn final : public ResponsiveBox
{
public:
    CappedColumn(QWidget *column, std::optional<double> maxWidth, QWidget *parent)
        : ResponsiveBox(parent), _column(column), _maxWidth(maxWidth)
    {
        column->setParent(this);
    }

protected:
    int arrange(int width, bool apply) const override
    {
        const int columnWidth = _maxWidth ? qMin(width, int(std::lround(*_maxWidth))) : width;
        const int height = heightOf(_column, columnWidth);
        if (apply)
            place(_column, QRect((width - columnWidth) / 2, 0, columnWidth, qMax(height, this->height())));
        return height;
    }
    int preferredWidth() const override
    {
        const int natural = _column ? _column->sizeHint().width() : 0;
        return _maxWidth ? qMin(natural, int(std::lround(*_maxWidth))) : natural;
    }

private:
    QPointer<QWidget> _column;
    std::optional<double> _maxWidth;
};

} // namespace

DesktopPage::DesktopPage(Params params, QWidget *parent) : QWidget(parent), _params(params)
{
    setObjectName(QStringLiteral("desktop-page"));
    // The page fills all of itself in the (opaque) background colour: what
    // lies under it is not painted first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    _column = new QWidget;
    _column->setObjectName(QStringLiteral("desktop-page-column"));
    _columnLayout = new QVBoxLayout(_column);
    _columnLayout->setContentsMargins(0, 0, 0, 0);
    _columnLayout->setSpacing(int(std::lround(params.spacing)));
    if (params.header)
        _columnLayout->addWidget(params.header);
    for (QWidget *child : std::as_const(params.children))
        _columnLayout->addWidget(child);
    if (!params.scrollable && params.stretchLast && !params.children.isEmpty())
        _columnLayout->setStretchFactor(params.children.last(), 1);
    else if (!params.scrollable)
        _columnLayout->addStretch(1);
    _params.header = nullptr;
    _params.children.clear();

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    _inset = new QWidget;
    auto *insetLayout = new QVBoxLayout(_inset);
    insetLayout->setSpacing(0);
    insetLayout->addWidget(new CappedColumn(_column, params.maxWidth, _inset));
    if (params.scrollable) {
        insetLayout->addStretch(1);
        auto *scroll = new AppScrollArea(this);
        _scroll = scroll;
        _scroll->setObjectName(QStringLiteral("desktop-page-scroll"));
        scroll->setContent(_inset);
        outer->addWidget(_scroll);
    } else {
        _inset->setParent(this);
        outer->addWidget(_inset);
    }
    applyInsets();

    // Tab goes down the page as it reads, the header first, whichever part
    // was built last (an action rebuilt in the header with each change).
    core::FocusKeeper::keepOrder(this, [column = _columnLayout] {
        QList<QWidget *> parts;
        for (int i = 0; i < column->count(); ++i)
            if (QWidget *part = column->itemAt(i)->widget())
                parts << part;
        return parts;
    });
}

QMargins DesktopPage::paddingFor(double width)
{
    const int side = width >= kWideFrom ? 40 : 24;
    return QMargins(side, 28, side, 48);
}

QMargins DesktopPage::insets() const
{
    QMargins margins = paddingFor(width());
    if (!_params.scrollable)
        margins.setBottom(margins.top());
    return margins;
}

void DesktopPage::addChild(QWidget *child)
{
    if (!_params.scrollable)
        _columnLayout->insertWidget(_columnLayout->count() - 1, child);
    else
        _columnLayout->addWidget(child);
}

void DesktopPage::applyInsets()
{
    QMargins margins = insets();
    // The scroll bar's gutter is part of the right padding: the content keeps
    // the same room on both sides of the window, bar or no bar.
    if (auto *scroll = qobject_cast<AppScrollArea *>(_scroll))
        margins.setRight(qMax(0, margins.right() - scroll->gutterWidth()));
    if (_inset->layout()->contentsMargins() != margins)
        _inset->layout()->setContentsMargins(margins);
}

void DesktopPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyInsets();
}

void DesktopPage::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), AppPalette::current().background);
}

#include "moc_desktop_page.cpp"
