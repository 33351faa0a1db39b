#include "ui/widgets/patient_side/client_desktop_page.h"

#include "ui/theme/app_palette.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

ClientDesktopPage::ClientDesktopPage(Params params, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("client-desktop-page"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    if (params.topNav)
        outer->addWidget(params.topNav);

    auto *band = new QWidget;
    auto *centre = new QHBoxLayout(band);
    centre->setContentsMargins(24, 24, 24, 24);
    _column = new QWidget(band);
    _column->setMaximumWidth(kMaxWidth);
    auto *column = new QVBoxLayout(_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(params.spacing);
    for (QWidget *child : params.children)
        column->addWidget(child, params.scrollable ? 0 : 1);
    if (params.scrollable)
        column->addStretch(1);
    centre->addStretch(0);
    centre->addWidget(_column, 1);
    centre->addStretch(0);

    if (params.scrollable) {
        _scroll = new QScrollArea(this);
        _scroll->setFrameShape(QFrame::NoFrame);
        _scroll->setWidgetResizable(true);
        _scroll->setWidget(band);
        outer->addWidget(_scroll, 1);
    } else {
        outer->addWidget(band, 1);
    }
}

void ClientDesktopPage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppPalette::current().background);
}
