#include "ui/widgets/patient_side/client_top_nav.h"

#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/patient_side/client_nav_tabs.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace {

class TabButton final : public TapSurface
{
public:
    TabButton(const QString &label, bool selected, QWidget *parent)
        : TapSurface(WithoutAction::inert, parent), _selected(selected)
    {
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(14, 8, 14, 8);
        auto *text = new TextLine(label, AppTextStyles::label(), selected ? PaletteRole::primary : PaletteRole::textMuted,
                                  this);
        layout->addWidget(text);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(label);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!_selected)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        painter.fillPath(path, AppPalette::current().primarySoft);
    }

private:
    bool _selected;
};

} // namespace

ClientTopNav::ClientTopNav(ClientTab selected, std::function<void(ClientTab)> onSelect, QWidget *parent)
    : QWidget(parent), _selected(selected)
{
    setObjectName(QStringLiteral("client-top-nav"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(24, 12, 24, 12);
    row->setSpacing(6);
    row->addWidget(new TextLine(QStringLiteral("Halvora"), AppTextStyles::title(), PaletteRole::primary, this));
    row->addStretch(1);
    for (const ClientNavTab &tab : clientNavTabs()) {
        auto *button = new TabButton(tab.label, tab.tab == selected, this);
        button->setObjectName(tab.key);
        const ClientTab which = tab.tab;
        button->setAction([onSelect, which] {
            if (onSelect)
                onSelect(which);
        });
        row->addWidget(button);
    }
}

void ClientTopNav::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const AppPalette &palette = AppPalette::current();
    painter.fillRect(rect(), palette.surface);
    painter.fillRect(QRect(0, height() - 1, width(), 1), palette.border);
}
