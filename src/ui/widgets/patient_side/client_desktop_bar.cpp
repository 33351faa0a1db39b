#include "ui/widgets/patient_side/client_desktop_bar.h"

#include "ui/theme/app_palette.h"
#include "ui/widgets/common/brand_mark.h"
#include "ui/widgets/common/responsive_box.h"
#include "ui/widgets/patient_side/client_centred_band.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {

// Leading | middle | trailing: the outer slots take equal halves of what the
// middle element and the gaps leave.
class BarRow final : public ResponsiveBox
{
public:
    BarRow(QWidget *leading, QWidget *middle, QWidget *trailing)
        : _leading(leading), _middle(middle), _trailing(trailing)
    {
        for (QWidget *child : {leading, middle, trailing})
            if (child)
                child->setParent(this);
    }

protected:
    int arrange(int width, bool apply) const override
    {
        const int middleWidth = _middle ? qMin(widthOf(_middle), width) : 0;
        const int gaps = _middle ? 2 * ClientDesktopBar::kSlotGap : ClientDesktopBar::kSlotGap;
        const int slot = qMax(0, (width - middleWidth - gaps) / 2);
        int height = 0;
        for (QWidget *child : {_leading.data(), _middle.data(), _trailing.data()})
            if (child)
                height = qMax(height, heightOf(child, child == _middle ? middleWidth : qMin(slot, widthOf(child))));
        if (!apply)
            return height;
        const auto centredV = [height](QWidget *child, int w) { return (height - heightOf(child, w)) / 2; };
        if (_leading) {
            const int w = qMin(slot, widthOf(_leading));
            place(_leading, QRect(0, centredV(_leading, w), w, heightOf(_leading, w)));
        }
        if (_middle) {
            const int x = slot + ClientDesktopBar::kSlotGap;
            place(_middle, QRect(x, centredV(_middle, middleWidth), middleWidth, heightOf(_middle, middleWidth)));
        }
        if (_trailing) {
            const int w = qMin(slot, widthOf(_trailing));
            place(_trailing, QRect(width - w, centredV(_trailing, w), w, heightOf(_trailing, w)));
        }
        return height;
    }

    int preferredWidth() const override
    {
        int width = 0;
        for (QWidget *child : {_leading.data(), _middle.data(), _trailing.data()})
            if (child)
                width += widthOf(child) + ClientDesktopBar::kSlotGap;
        return width;
    }

private:
    QPointer<QWidget> _leading;
    QPointer<QWidget> _middle;
    QPointer<QWidget> _trailing;
};

} // namespace

ClientDesktopBar::ClientDesktopBar(Params params, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("client-desktop-bar"));
    _leading = params.leading ? params.leading : new BrandMark(BrandMark::Params{.size = 28});
    _middle = params.middle;
    _trailing = params.trailing;
    _row = new BarRow(_leading, _middle, _trailing);
    _row->setObjectName(QStringLiteral("client-desktop-bar-row"));
    auto *band = new ClientCentredBand(
        _row, QMargins(kSidePadding, kVerticalPadding, kSidePadding, kVerticalPadding + 1));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(band);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ClientDesktopBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const AppPalette &palette = AppPalette::current();
    painter.fillRect(rect(), palette.surface);
    painter.fillRect(QRect(0, height() - 1, width(), 1), palette.border);
}
