/*
 * Sizes an error line from up to three texts: the one showing, the reserve and the last failure
 * said. The two extra lines are only measured, and heightForWidth() takes the tallest, so clearing
 * the failure leaves the height as it was.
 */
#include "ui/widgets/common/failure_line.h"

#include <algorithm>

FailureLine::FailureLine(const QString &reserve, const AppTextStyle &style, QWidget *parent)
    : FailureLine(reserve, style, PaletteRole::danger, parent)
{
}

FailureLine::FailureLine(const QString &reserve, const AppTextStyle &style, ThemeColor color, QWidget *parent)
    : TextLine(QString(), style, color, parent), _reserve(reserve, style), _said(QString(), style)
{
    // Its own window, never shown: it takes no place among the page's
    // widgets and is not read by assistive technology.
    _reserve.setAttribute(Qt::WA_DontShowOnScreen);
    _said.setAttribute(Qt::WA_DontShowOnScreen);
}

void FailureLine::setFailure(const std::optional<QString> &text)
{
    const QString said = text.value_or(QString());
    // Clearing must not reach `_said`, which holds the room after the text has gone. No value and
    // an empty string both count as clearing.
    if (!said.isEmpty())
        _said.setText(said);
    setText(said);
    updateGeometry();
}

void FailureLine::setReserve(const QString &reserve)
{
    if (reserve == _reserve.text())
        return;
    _reserve.setText(reserve);
    updateGeometry();
}

int FailureLine::heightForWidth(int width) const
{
    int room = showsFailure() ? TextLine::heightForWidth(width) : 0;
    if (!_reserve.text().isEmpty())
        room = std::max(room, _reserve.heightForWidth(width));
    // Only the latest failure is measured, so a short one after a long one lets the room shrink,
    // though never below the reserve.
    if (!_said.text().isEmpty())
        room = std::max(room, _said.heightForWidth(width));
    return room;
}

QSize FailureLine::sizeHint() const
{
    const QSize natural = TextLine::sizeHint();
    // The height belongs to the width the line has now; at width 0 the natural width stands in.
    return QSize(natural.width(), width() > 0 ? heightForWidth(width()) : heightForWidth(natural.width()));
}

QSize FailureLine::minimumSizeHint() const
{
    const QSize least = TextLine::minimumSizeHint();
    // Nothing said and no reserve: no room at all.
    const bool roomless = !showsFailure() && _reserve.text().isEmpty() && _said.text().isEmpty();
    return roomless ? QSize(least.width(), 0) : least;
}
