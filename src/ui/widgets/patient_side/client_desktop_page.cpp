#include "ui/widgets/patient_side/client_desktop_page.h"

#include "ui/theme/app_palette.h"
#include "ui/widgets/common/app_scroll_area.h"
#include "ui/widgets/patient_side/client_centred_band.h"

#include <QPainter>
#include <QVBoxLayout>

ClientDesktopPage::ClientDesktopPage(Params params, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("client-desktop-page"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    _header = params.header ? params.header : params.topNav;
    if (_header)
        outer->addWidget(_header);

    _column = new QWidget;
    _column->setObjectName(QStringLiteral("client-desktop-column"));
    auto *column = new QVBoxLayout(_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(params.spacing);
    for (QWidget *child : std::as_const(params.children))
        column->addWidget(child);
    if (!params.scrollable && !params.children.isEmpty())
        column->setStretchFactor(params.children.last(), 1);

    const QMargins inner(kSideMargin, kTopMargin, kSideMargin,
                         params.scrollable ? kBottomMarginScrolling : kBottomMarginFixed);
    auto *band = new ClientCentredBand(_column, inner, !params.scrollable);
    band->setObjectName(QStringLiteral("client-desktop-band"));
    if (params.scrollable) {
        auto *holder = new QWidget;
        auto *holderLayout = new QVBoxLayout(holder);
        holderLayout->setContentsMargins(0, 0, 0, 0);
        holderLayout->setSpacing(0);
        holderLayout->addWidget(band);
        holderLayout->addStretch(1);
        auto *scroll = new AppScrollArea(this);
        scroll->setObjectName(QStringLiteral("client-desktop-scroll"));
        scroll->setContent(holder);
        band->setGutterOf(scroll);
        _scroll = scroll;
        outer->addWidget(scroll, 1);
    } else {
        outer->addWidget(band, 1);
    }
}

void ClientDesktopPage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppPalette::current().background);
}
