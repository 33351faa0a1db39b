#include "ui/widgets/common/failure_line.h"

#include <algorithm>

FailureLine::FailureLine(const QString &reserve, const AppTextStyle &style, QWidget *parent)
    : FailureLine(reserve, style, PaletteRole::danger, parent)
{
}

FailureLine::FailureLine(const QString &reserve, const AppTextStyle &style, ThemeColor color, QWidget *parent)
    : TextLine(QString(), style, color, parent), _reserve(reserve, style)
{
    // Its own window, never shown: it takes no place among the page's
    // widgets and is not read by assistive technology.
    _reserve.setAttribute(Qt::WA_DontShowOnScreen);
}

void FailureLine::setFailure(const std::optional<QString> &text)
{
    setText(text.value_or(QString()));
}

int FailureLine::heightForWidth(int width) const
{
    return std::max(TextLine::heightForWidth(width), _reserve.heightForWidth(width));
}
