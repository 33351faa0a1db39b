#include "ui/widgets/patient_side/client_centred_band.h"

ClientCentredBand::ClientCentredBand(QWidget *content, QMargins inner, bool fillHeight, QWidget *parent)
    : ResponsiveBox(parent), _content(content), _inner(inner), _fillHeight(fillHeight)
{
    content->setParent(this);
}

QRect ClientCentredBand::contentRectFor(int width) const
{
    const int band = qMin(width, kMaxWidth);
    const int left = (width - band) / 2 + _inner.left();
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
