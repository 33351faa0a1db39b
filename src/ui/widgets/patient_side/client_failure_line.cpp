#include "ui/widgets/patient_side/client_failure_line.h"

#include <algorithm>

ClientFailureLine::ClientFailureLine(const QString &reserve, const AppTextStyle &style, QWidget *parent)
    : TextLine(QString(), style, PaletteRole::danger, parent), _reserve(reserve, style)
{
    // Its own window, never shown: it takes no place among the page's
    // widgets and is not read by assistive technology.
    _reserve.setAttribute(Qt::WA_DontShowOnScreen);
}

void ClientFailureLine::setFailure(const std::optional<QString> &text)
{
    setText(text.value_or(QString()));
}

int ClientFailureLine::heightForWidth(int width) const
{
    return std::max(TextLine::heightForWidth(width), _reserve.heightForWidth(width));
}
