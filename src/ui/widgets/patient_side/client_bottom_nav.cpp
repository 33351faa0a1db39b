#include "ui/widgets/patient_side/client_bottom_nav.h"

#include "core/service_locator.h"
#include "ui/theme/app_icon.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/patient_side/client_nav_tabs.h"
#include "ui/widgets/shell/shell_services.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace {

AppIcon iconOf(ClientTab tab)
{
    switch (tab) {
    case ClientTab::home:
        return LucideIcons::home;
    case ClientTab::sessions:
        return LucideIcons::calendar;
    case ClientTab::chat:
        return LucideIcons::messageCircle;
    case ClientTab::profile:
        return LucideIcons::user;
    }
    return {};
}

class Tab final : public TapSurface
{
public:
    Tab(const ClientNavTab &tab, bool selected, std::function<int()> badge, QWidget *parent)
        : TapSurface(WithoutAction::inert, parent), _tab(tab), _selected(selected), _badge(std::move(badge))
    {
        setObjectName(tab.key);
        setAccessibleName(tab.label);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppPalette &palette = AppPalette::current();
        const QColor color = _selected ? palette.primary : palette.textMuted;
        const QRectF iconBox(width() / 2.0 - 12, 8, 24, 24);
        iconOf(_tab.tab).paint(painter, iconBox, 22, color);
        TextLine::paintLine(painter, QPointF((width() - TextLine::advance(_tab.label, AppTextStyles::caption())) / 2, 36),
                            _tab.label, AppTextStyles::caption(), color);
        const int count = _badge ? _badge() : 0;
        if (count > 0) {
            const QString text = QString::number(count);
            const double w = std::max(16.0, TextLine::advance(text, AppTextStyles::tag()) + 8);
            const QRectF pill(iconBox.right() - 6, 4, w, 16);
            QPainterPath path;
            path.addRoundedRect(pill, 8, 8);
            painter.fillPath(path, palette.primary);
            TextLine::paintLine(painter, QPointF(pill.left() + (w - TextLine::advance(text, AppTextStyles::tag())) / 2, pill.top() + 1),
                                text, AppTextStyles::tag(), palette.onPrimary);
        }
    }

private:
    ClientNavTab _tab;
    bool _selected;
    std::function<int()> _badge;
};

} // namespace

ClientBottomNav::ClientBottomNav(ClientTab selected, std::function<void(ClientTab)> onSelect, QWidget *parent)
    : QWidget(parent), _selected(selected)
{
    setObjectName(QStringLiteral("client-bottom-nav"));
    setFixedHeight(64);
    if (core::locator().isRegistered<ShellServices>()) {
        _services = &core::locator().get<ShellServices>();
        connect(_services, &ShellServices::chatChanged, this, [this] {
            for (QWidget *child : findChildren<QWidget *>())
                child->update();
        });
    }
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(0);
    for (const ClientNavTab &tab : clientNavTabs()) {
        std::function<int()> badge;
        if (tab.tab == ClientTab::chat)
            badge = [this] { return unreadCount(); };
        auto *button = new Tab(tab, tab.tab == selected, badge, this);
        const ClientTab which = tab.tab;
        button->setAction([onSelect, which] {
            if (onSelect)
                onSelect(which);
        });
        row->addWidget(button, 1);
    }
}

int ClientBottomNav::unreadCount() const
{
    return _services ? _services->unreadChatCount() : 0;
}

void ClientBottomNav::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const AppPalette &palette = AppPalette::current();
    painter.fillRect(rect(), palette.surface);
    painter.fillRect(QRect(0, 0, width(), 1), palette.border);
}
