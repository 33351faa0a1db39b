#include "ui/widgets/patient_side/client_centred_band.h"

#include "ui/widgets/common/app_scroll_area.h"

ClientCentredBand::ClientCentredBand(QWidget *content, QMargins inner, bool fillHeight, QWidget *parent)
    : ResponsiveBox(parent), _content(content), _inner(inner), _fillHeight(fillHeight)
{
    content->setParent(this);
}

void ClientCentredBand::setGutterOf(AppScrollArea *scroll)
{
    _gutterOf = scroll;
    updateGeometry();
}

QRect ClientCentredBand::contentRectFor(int width) const
{
    const int gutter = _gutterOf ? qMin(_gutterOf->gutterWidth(), _inner.right()) : 0;
    const int full = width + gutter;
    const int band = qMin(full, kMaxWidth);
    const int left = (full - band) / 2 + _inner.left();
    return QRect(left, _inner.top(), qMax(0, band - _inner.left() - _inner.right()), 0);
}

int ClientCentredBand::arrange(int width, bool apply) const
{
    QRect rect = contentRectFor(width);
    int contentHeight = _content ? heightOf(_content, rect.width()) : 0;
    if (_fillHeight)
        contentHeight = qMax(contentHeight, height() - _inner.top() - _inner.bottom());
    rect.setHeight(contentHeight);
    if (apply && _content)
        place(_content, rect);
    return contentHeight + _inner.top() + _inner.bottom();
}

int ClientCentredBand::preferredWidth() const
{
    const int natural = _content ? _content->sizeHint().width() : 0;
    return qMin(kMaxWidth, natural + _inner.left() + _inner.right());
}
