#include "ui/widgets/patient_side/client_bottom_nav.h"

#include "ui/theme/app_icon.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/patient_side/client_bottom_nav_model.h"
#include "ui/widgets/patient_side/client_nav_tabs.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

constexpr int kBarHeight = 10 + 30 + 2 + 16 + 10;

// The count on the chat icon: white on the error colour.
class NavBadge final : public QWidget
{
public:
    explicit NavBadge(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("client-tab-badge"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void setCount(int count)
    {
        _text = ClientBottomNavModel::badgeText(count);
        setProperty("shownText", _text);
        setAccessibleName(ClientBottomNavModel::unreadAnnouncement(count));
        const int w = std::max(16, int(TextLine::advance(_text, AppTextStyles::tag())) + 8);
        resize(w, 16);
        setVisible(count > 0);
        update();
    }
    QString text() const { return _text; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(path, AppPalette::current().danger);
        const double advance = TextLine::advance(_text, AppTextStyles::tag());
        TextLine::paintLine(painter, QPointF((width() - advance) / 2, 1), _text, AppTextStyles::tag(), Qt::white);
    }

private:
    QString _text;
};

class NavItem final : public TapSurface
{
public:
    NavItem(const ClientNavTab &tab, bool selected, QWidget *parent)
        : TapSurface(WithoutAction::inert, parent), _tab(tab), _selected(selected)
    {
        setObjectName(tab.key);
        setAccessibleName(tab.label);
        if (selected)
            setAccessibleDescription(QStringLiteral("seleccionado"));
        setCursor(Qt::PointingHandCursor);
    }

    // The icon box: 56 × 30, centred at the top.
    QRectF iconBox() const { return QRectF(width() / 2.0 - 28, 0, 56, 30); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppPalette &palette = AppPalette::current();
        const QColor color = _selected ? palette.primary : palette.textMuted;
        const QRectF box = iconBox();
        if (_selected) {
            QPainterPath pill;
            pill.addRoundedRect(box, 15, 15);
            painter.fillPath(pill, palette.primarySoft);
        }
        clientTabIcon(_tab.tab).paint(painter, box, 22, color);
        const AppTextStyle &style = AppTextStyles::caption();
        const QString label = _tab.label;
        TextLine::paintLine(painter, QPointF((width() - TextLine::advance(label, style)) / 2, 32), label, style, color);
    }

private:
    ClientNavTab _tab;
    bool _selected;
};

} // namespace

ClientBottomNav::ClientBottomNav(ClientTab selected, std::function<void(ClientTab)> onSelect, QWidget *parent)
    : QWidget(parent), _selected(selected), _model(new ClientBottomNavModel(this))
{
    setObjectName(QStringLiteral("client-bottom-nav"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(kBarHeight);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 10, 8, 10);
    row->setSpacing(0);
    for (const ClientNavTab &tab : clientNavTabs()) {
        auto *item = new NavItem(tab, tab.tab == selected, this);
        const ClientTab which = tab.tab;
        item->setAction([onSelect, which] {
            if (onSelect)
                onSelect(which);
        });
        row->addWidget(item, 1);
        if (tab.tab == ClientTab::chat) {
            auto *badge = new NavBadge(item);
            _badge = badge;
        }
    }
    connect(_model, &ClientBottomNavModel::changed, this, [this] { _refreshBadge(); });
    _refreshBadge();
}

ClientBottomNav::~ClientBottomNav()
{
    _model->dispose();
}

int ClientBottomNav::unreadCount() const
{
    return _model->unreadCount();
}

QSize ClientBottomNav::sizeHint() const
{
    return QSize(400, _collapsed ? 0 : kBarHeight);
}

void ClientBottomNav::_refreshBadge()
{
    auto *badge = static_cast<NavBadge *>(_badge);
    badge->setCount(unreadCount());
    auto *item = static_cast<NavItem *>(badge->parentWidget());
    const QRectF box = item->iconBox();
    // On the icon's top right corner, 4 right and 4 up.
    badge->move(int(box.center().x() + 11 + 4 - badge->width() / 2.0), 0);
}

void ClientBottomNav::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    QWidget *top = window();
    if (top != _watchedWindow) {
        if (_watchedWindow)
            _watchedWindow->removeEventFilter(this);
        _watchedWindow = top;
        if (top && top != this)
            top->installEventFilter(this);
    }
    _followWindowWidth();
    _refreshBadge();
}

bool ClientBottomNav::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _watchedWindow && event->type() == QEvent::Resize)
        _followWindowWidth();
    return QWidget::eventFilter(watched, event);
}

void ClientBottomNav::_followWindowWidth()
{
    const QWidget *top = window();
    const bool collapse = top && top != this && top->width() >= kHideFromWidth;
    if (collapse == _collapsed)
        return;
    _collapsed = collapse;
    setFixedHeight(collapse ? 0 : kBarHeight);
    for (QWidget *child : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        child->setVisible(!collapse);
    updateGeometry();
}

void ClientBottomNav::paintEvent(QPaintEvent *)
{
    if (_collapsed)
        return;
    QPainter painter(this);
    const AppPalette &palette = AppPalette::current();
    painter.fillRect(rect(), palette.surface);
    painter.fillRect(QRect(0, 0, width(), 1), palette.border);
}
