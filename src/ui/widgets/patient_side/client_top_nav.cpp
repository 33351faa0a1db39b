#include "ui/widgets/patient_side/client_top_nav.h"

#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_icon.h"
#include "ui/theme/app_palette.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/patient_side/client_bottom_nav_model.h"
#include "ui/widgets/patient_side/client_desktop_bar.h"
#include "ui/widgets/patient_side/client_nav_tabs.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace {

AppTextStyle boldCaption()
{
    return AppDesktopText::caption().withWeight(700);
}

// The unread pill after the chat label: the count up to 99, then "99+", on
// the AI accent colour; heard as the full count and " sin leer". Its room
// stays when it goes (the messages read), so the tabs, centred together in
// the bar, stay where the pointer found them.
class UnreadBadge final : public QWidget
{
public:
    explicit UnreadBadge(QWidget *parent = nullptr) : QWidget(parent)
    {
        setObjectName(QStringLiteral("client-unread-badge"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        QSizePolicy policy = sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        setSizePolicy(policy);
        setFixedSize(20, 20);
        hide();
    }

    // Whether the badge's size or visibility changed (its row is laid out
    // again only then).
    bool setCount(int count)
    {
        const QString text = ClientBottomNavModel::badgeText(count);
        const bool visible = count > 0;
        const QString announcement = ClientBottomNavModel::unreadAnnouncement(count);
        if (text == _text && visible == !isHidden()) {
            setAccessibleName(announcement);
            return false;
        }
        const QSize before = size();
        _text = text;
        setProperty("shownText", _text);
        setAccessibleName(announcement);
        // Hidden, it keeps the size it last had.
        if (visible)
            setFixedSize(std::max(20, int(TextLine::advance(_text, boldCaption())) + 12), 20);
        const bool moved = before != size();
        setVisible(visible);
        update();
        return moved;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppPalette &palette = AppPalette::current();
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 10, 10);
        painter.fillPath(path, palette.ai);
        const AppTextStyle style = boldCaption();
        const double advance = TextLine::advance(_text, style);
        const double top = (height() - style.lineHeight()) / 2.0;
        TextLine::paintLine(painter, QPointF((width() - advance) / 2, top), _text, style, palette.onAi);
    }

private:
    QString _text;
};

class TopNavItem final : public TapSurface
{
public:
    TopNavItem(const ClientNavTab &tab, bool selected, QWidget *parent)
        : TapSurface(WithoutAction::inert, parent), _tab(tab), _selected(selected)
    {
        setObjectName(tab.key);
        setAccessibleName(tab.label);
        if (selected)
            setAccessibleDescription(QStringLiteral("seleccionado"));
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(40);
        _row = new QHBoxLayout(this);
        _row->setContentsMargins(14 + 18 + 8, 0, 14, 0);
        _row->setSpacing(8);
        auto *label = new TextLine(tab.label, AppDesktopText::label(),
                                   selected ? PaletteRole::primary : PaletteRole::textMuted, this);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        _row->addWidget(label, 0, Qt::AlignVCenter);
    }

    void addTrailing(QWidget *widget) { _row->addWidget(widget, 0, Qt::AlignVCenter); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppPalette &palette = AppPalette::current();
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 12, 12);
        if (_selected)
            painter.fillPath(path, palette.primarySoft);
        else if (isHovered())
            painter.fillPath(path, palette.background);
        clientTabIcon(_tab.tab).paint(painter, QRectF(14, (height() - 18) / 2.0, 18, 18), 18,
                                      _selected ? palette.primary : palette.textMuted);
    }

private:
    ClientNavTab _tab;
    bool _selected;
    QHBoxLayout *_row;
};

// The initials circle and the first name; heard as "Tu perfil".
class AccountButton final : public TapSurface
{
public:
    AccountButton(QString initials, const QString &firstName, QWidget *parent = nullptr)
        : TapSurface(WithoutAction::inert, parent), _initials(std::move(initials))
    {
        setObjectName(QStringLiteral("client-account-button"));
        setAccessibleName(QStringLiteral("Tu perfil"));
        setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(36 + 10, 2, 4, 2);
        row->setSpacing(0);
        _name = new TextLine(firstName, AppDesktopText::label(), PaletteRole::text, this);
        _name->setObjectName(QStringLiteral("client-account-name"));
        _name->setMaxLines(1);
        _name->setElide(true);
        _name->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(_name, 1, Qt::AlignVCenter);
        setMinimumHeight(40);
    }

    void setPatient(const QString &initials, const QString &firstName)
    {
        if (initials == _initials && firstName == _name->text())
            return;
        _initials = initials;
        _name->setText(firstName);
        update();
    }
    QString initials() const { return _initials; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppPalette &palette = AppPalette::current();
        const QRectF circle(0, (height() - 36) / 2.0, 36, 36);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette.aiSoft);
        painter.drawEllipse(circle);
        const AppTextStyle style = boldCaption();
        const double advance = TextLine::advance(_initials, style);
        TextLine::paintLine(painter, QPointF(circle.center().x() - advance / 2, circle.center().y() - style.lineHeight() / 2),
                            _initials, style, palette.ai);
    }

private:
    QString _initials;
    TextLine *_name;
};

} // namespace

ClientTopNav::ClientTopNav(ClientTab selected, std::function<void(ClientTab)> onSelect, QWidget *parent)
    : QWidget(parent), _selected(selected), _model(new ClientBottomNavModel(this))
{
    setObjectName(QStringLiteral("client-top-nav"));
    const auto select = [onSelect](ClientTab tab) {
        return [onSelect, tab] {
            if (onSelect)
                onSelect(tab);
        };
    };

    auto *tabs = new QWidget;
    tabs->setObjectName(QStringLiteral("client-top-nav-tabs"));
    tabs->setAccessibleName(QStringLiteral("Principal"));
    auto *tabRow = new QHBoxLayout(tabs);
    tabRow->setContentsMargins(0, 0, 0, 0);
    tabRow->setSpacing(4);
    for (const ClientNavTab &tab : clientNavTabs()) {
        auto *item = new TopNavItem(tab, tab.tab == selected, tabs);
        item->setAction(select(tab.tab));
        if (tab.tab == ClientTab::chat) {
            auto *badge = new UnreadBadge;
            item->addTrailing(badge);
            _badge = badge;
        }
        tabRow->addWidget(item);
    }

    auto *account = new AccountButton(_model->patientInitials(), _model->patientFirstName());
    account->setAction(select(ClientTab::profile));
    _account = account;

    _bar = new ClientDesktopBar(ClientDesktopBar::Params{.middle = tabs, .trailing = account});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_bar);

    connect(_model, &ClientBottomNavModel::changed, this, [this] { _refresh(); });
    _refresh();
}

ClientTopNav::~ClientTopNav()
{
    _model->dispose();
}

int ClientTopNav::unreadCount() const
{
    return _model->unreadCount();
}

void ClientTopNav::_refresh()
{
    if (static_cast<UnreadBadge *>(_badge)->setCount(unreadCount()))
        _badge->parentWidget()->updateGeometry();
    static_cast<AccountButton *>(_account)->setPatient(_model->patientInitials(), _model->patientFirstName());
}
