#include "ui/widgets/shell/desktop_shell.h"

#include "core/app_time.h"
#include "core/clock.h"
#include "core/dialog_service.h"
#include "core/motion.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/window_size_context.h"
#include "ui/common/app_tab.h"
#include "ui/widgets/common/app_avatar.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_scroll_area.h"
#include "services/shell/current_route_service.h"
#include "ui/widgets/common/brand_mark.h"
#include "ui/widgets/shell/current_route_source.h"
#include "ui/widgets/shell/desktop_shell_scope.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/key_hint.h"
#include "ui/widgets/shell/navigation_route_source.h"
#include "ui/widgets/shell/shell_route_source.h"
#include "ui/widgets/shell/shell_services.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>
#include <utility>

namespace {

constexpr char16_t kStartSessionIcon = 0xE118;
constexpr char16_t kSearchIcon = 0xE151;
constexpr char16_t kCreditsIcon = 0xE097;
constexpr char16_t kAccountIcon = 0xE154;

QPainterPath roundedBox(const QRectF &box, double radius)
{
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    return path;
}

// The veil of a pressed item, in the colour of its content.
void paintPressVeil(QPainter &painter, const QPainterPath &shape, QColor content)
{
    content.setAlphaF(float(content.alphaF() * 0.12));
    painter.fillPath(shape, content);
}

// A count in a `primary` pill, hidden below 1; "99+" from 100.
class CountBadge final : public QWidget
{
public:
    explicit CountBadge(const QString &name, QWidget *parent = nullptr) : QWidget(parent)
    {
        setObjectName(name);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

    void setCount(int count)
    {
        const QString text = count >= 1 ? DesktopShell::countLabel(count) : QString();
        setVisible(!text.isEmpty());
        if (text == _text)
            return;
        _text = text;
        setAccessibleName(text);
        updateGeometry();
        update();
    }
    QString text() const { return _text; }

    QSize sizeHint() const override
    {
        const double width = qMax(22.0, 7 + TextLine::advance(_text, style()) + 7);
        return QSize(int(std::ceil(width)), 22);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &palette = AppPalette::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = rect().toRectF();
        painter.fillPath(roundedBox(box, box.height() / 2), palette.primary);
        const double textWidth = TextLine::advance(_text, style());
        TextLine::paintLine(painter, QPointF((box.width() - textWidth) / 2, (box.height() - style().lineHeight()) / 2),
                            _text, style(), palette.onPrimary);
    }

private:
    static AppTextStyle style() { return AppDesktopText::caption().withWeight(700); }

    QString _text;
};

// "PRONTO" in the AI colours: a section that is not open yet.
class SoonTag final : public QWidget
{
public:
    explicit SoonTag(QWidget *parent = nullptr) : QWidget(parent)
    {
        setObjectName(QStringLiteral("desktop-nav-comunidad-pronto"));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAccessibleName(text());
    }

    static QString text() { return QStringLiteral("PRONTO"); }

    QSize sizeHint() const override
    {
        const AppTextStyle &style = AppDesktopText::tag();
        return QSize(int(std::ceil(8 + TextLine::advance(text(), style) + 8)), int(std::ceil(3 + style.lineHeight() + 3)));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &palette = AppPalette::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(roundedBox(rect().toRectF(), 8), palette.aiSoft);
        TextLine::paintLine(painter, QPointF(8, 3), text(), AppDesktopText::tag(), palette.ai);
    }
};

// A thin bar of `primary` on a `surfaceMuted` track.
class CreditsBar final : public QWidget
{
public:
    explicit CreditsBar(QWidget *parent = nullptr) : QWidget(parent)
    {
        setObjectName(QStringLiteral("desktop-credits-bar"));
        setFixedHeight(6);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void setValue(double value)
    {
        value = qBound(0.0, value, 1.0);
        if (value == _value)
            return;
        _value = value;
        update();
    }
    double value() const { return _value; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &palette = AppPalette::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF track = rect().toRectF();
        const double radius = track.height() / 2;
        painter.fillPath(roundedBox(track, radius), palette.surfaceMuted);
        if (_value > 0) {
            QRectF bar = track;
            bar.setWidth(track.width() * _value);
            painter.setClipPath(roundedBox(track, radius));
            painter.fillPath(roundedBox(bar, radius), palette.primary);
        }
    }

private:
    double _value = 0;
};

// One section of the sidebar: icon, label and an optional badge or tag.
class NavItem final : public TapSurface
{
public:
    NavItem(DesktopSection section, QWidget *trailing, std::function<void()> onTap, QWidget *parent)
        : TapSurface(WithoutAction::disabled, parent), _section(section)
    {
        setObjectName(QStringLiteral("desktop-nav-") + section.name());
        setAccessibleName(section.label());
        setFixedHeight(38);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 0, 12, 0);
        row->setSpacing(12);
        _icon = new IconGlyph(AppIcon(section.icon()), 20.0, PaletteRole::textMuted, this);
        _label = new TextLine(section.label(), AppDesktopText::label(), PaletteRole::textMuted, this);
        _label->setMaxLines(1);
        _label->setElide(true);
        _label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        row->addWidget(_icon, 0, Qt::AlignVCenter);
        row->addWidget(_label, 1, Qt::AlignVCenter);
        if (trailing)
            row->addWidget(trailing, 0, Qt::AlignVCenter);
        setAction(std::move(onTap));
        setAccessibleChecked(false);
    }

    DesktopSection section() const { return _section; }
    bool isSelected() const { return _selected; }

    void setSelected(bool selected)
    {
        if (selected == _selected)
            return;
        _selected = selected;
        const ThemeColor content = selected ? PaletteRole::primary : PaletteRole::textMuted;
        _icon->setColor(content);
        _label->setColor(content);
        setAccessibleChecked(selected);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &palette = AppPalette::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPainterPath shape = roundedBox(rect().toRectF(), 10);
        if (_selected)
            painter.fillPath(shape, palette.primarySoft);
        else if (isHovered())
            painter.fillPath(shape, palette.background);
        if (isPressed())
            paintPressVeil(painter, shape, _selected ? palette.primary : palette.textMuted);
        paintFocusRing(painter, shape);
    }

private:
    DesktopSection _section;
    IconGlyph *_icon;
    TextLine *_label;
    bool _selected = false;
};

// The search field of the sidebar: a button that opens the patient palette.
class SearchField final : public TapSurface
{
public:
    SearchField(std::function<void()> onTap, QWidget *parent) : TapSurface(WithoutAction::disabled, parent)
    {
        setObjectName(QStringLiteral("desktop-search"));
        setAccessibleName(placeholder());
        setFixedHeight(40);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(10, 0, 10, 0);
        row->setSpacing(8);
        auto *label = new TextLine(placeholder(), AppDesktopText::body(), PaletteRole::textMuted, this);
        label->setMaxLines(1);
        label->setElide(true);
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        row->addWidget(new IconGlyph(AppIcon(kSearchIcon), 18.0, PaletteRole::textMuted, this), 0, Qt::AlignVCenter);
        row->addWidget(label, 1, Qt::AlignVCenter);
        row->addWidget(new KeyHint(KeyHint::primary(QStringLiteral("K")), this), 0, Qt::AlignVCenter);
        setAction(std::move(onTap));
    }

    static QString placeholder() { return QStringLiteral("Buscar paciente"); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &palette = AppPalette::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = rect().toRectF();
        const QPainterPath shape = roundedBox(box, 10);
        painter.fillPath(shape, palette.background);
        paintStateLayer(painter, shape, palette.text);
        painter.setPen(QPen(palette.border, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 9.5, 9.5);
        paintFocusRing(painter, shape);
    }
};

// Balance and share of the last pack used, at the foot of the sidebar.
class CreditsCard final : public TapSurface
{
public:
    CreditsCard(std::function<void()> onTap, QWidget *parent) : TapSurface(WithoutAction::disabled, parent)
    {
        setObjectName(QStringLiteral("desktop-nav-creditos"));
        setAccessibleName(DesktopSection(DesktopSection::creditos).label());
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(12, 12, 12, 12);
        column->setSpacing(8);
        auto *row = new QHBoxLayout;
        row->setSpacing(6);
        auto *title = new TextLine(QStringLiteral("Créditos"), AppDesktopText::metaStrong(), PaletteRole::primary, this);
        title->setMaxLines(1);
        _balance = new TextLine(QStringLiteral("—"), AppDesktopText::metaStrong(), PaletteRole::text, this);
        _balance->setObjectName(QStringLiteral("desktop-credits-balance"));
        _balance->setMaxLines(1);
        _balance->setElide(true);
        _balance->setAlignment(Qt::AlignRight);
        _balance->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        row->addWidget(new IconGlyph(AppIcon(kCreditsIcon), 16.0, PaletteRole::primary, this), 0, Qt::AlignVCenter);
        row->addWidget(title, 0, Qt::AlignVCenter);
        row->addWidget(_balance, 1, Qt::AlignVCenter);
        column->addLayout(row);
        _bar = new CreditsBar(this);
        column->addWidget(_bar);
        _caption = new TextLine(QStringLiteral("Ver mis créditos"), AppDesktopText::caption(), PaletteRole::textMuted, this);
        _caption->setObjectName(QStringLiteral("desktop-credits-caption"));
        _caption->setMaxLines(1);
        _caption->setElide(true);
        _caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        column->addWidget(_caption);
        setAction(std::move(onTap));
        setAccessibleChecked(false);
    }

    void present(const DesktopShellModel &model)
    {
        const bool selected = model.currentSection() == DesktopSection::creditos;
        if (selected != _selected) {
            _selected = selected;
            setAccessibleChecked(selected);
            update();
        }
        _balance->setText(model.creditsLabel());
        const bool loaded = model.creditBalance().has_value();
        _bar->setValue(loaded ? model.consumedPercent() / 100.0 : 0.0);
        _caption->setText(loaded ? QString::number(model.consumedPercent()) + QStringLiteral(" % consumido del último pack")
                                 : QStringLiteral("Ver mis créditos"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &palette = AppPalette::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = rect().toRectF();
        const QPainterPath shape = roundedBox(box, 12);
        painter.fillPath(shape, _selected ? palette.primarySoft : palette.background);
        paintStateLayer(painter, shape, palette.text);
        painter.setPen(QPen(palette.border, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 11.5, 11.5);
        paintFocusRing(painter, shape);
    }

private:
    TextLine *_balance;
    CreditsBar *_bar;
    TextLine *_caption;
    bool _selected = false;
};

// The signed-in therapist: avatar, name and the way to the account pages.
class AccountRow final : public TapSurface
{
public:
    AccountRow(std::function<void()> onTap, QWidget *parent) : TapSurface(WithoutAction::disabled, parent)
    {
        setObjectName(QStringLiteral("desktop-nav-cuenta"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(8, 8, 8, 8);
        row->setSpacing(10);
        _avatar = new AppAvatar({QStringLiteral("—"), QString(), 36, AppAvatarTone::primary}, this);
        _avatar->setObjectName(QStringLiteral("desktop-account-avatar"));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        _name = new TextLine(caption(), AppDesktopText::label(), PaletteRole::text, this);
        _name->setObjectName(QStringLiteral("desktop-account-name"));
        _name->setMaxLines(1);
        _name->setElide(true);
        _name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        auto *under = new TextLine(caption(), AppDesktopText::caption(), PaletteRole::textMuted, this);
        under->setMaxLines(1);
        texts->addWidget(_name);
        texts->addWidget(under);
        row->addWidget(_avatar, 0, Qt::AlignVCenter);
        row->addLayout(texts, 1);
        row->addWidget(new IconGlyph(AppIcon(kAccountIcon), 18.0, PaletteRole::textMuted, this), 0, Qt::AlignVCenter);
        setAction(std::move(onTap));
        setAccessibleName(caption());
        setAccessibleChecked(false);
    }

    static QString caption() { return QStringLiteral("Tu cuenta"); }

    void present(const DesktopShellModel &model)
    {
        const bool selected = model.currentSection() == DesktopSection::cuenta;
        if (selected != _selected) {
            _selected = selected;
            setAccessibleChecked(selected);
            update();
        }
        const QString name = model.accountName().isEmpty() ? caption() : model.accountName();
        _name->setText(name);
        const AppAvatar::Params avatar{model.initials(), model.photoUrl().value_or(QString()), 36,
                                       selected ? AppAvatarTone::surface : AppAvatarTone::primary};
        const AppAvatar::Params &shown = _avatar->params();
        if (shown.initials != avatar.initials || shown.photoUrl != avatar.photoUrl || shown.tone != avatar.tone)
            _avatar->setParams(avatar);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &palette = AppPalette::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPainterPath shape = roundedBox(rect().toRectF(), 12);
        if (_selected)
            painter.fillPath(shape, palette.primarySoft);
        paintStateLayer(painter, shape, palette.text);
        paintFocusRing(painter, shape);
    }

private:
    AppAvatar *_avatar;
    TextLine *_name;
    bool _selected = false;
};

// The sidebar's own surface, with a hairline on its right edge.
class SidebarPanel final : public QWidget
{
public:
    explicit SidebarPanel(QWidget *parent) : QWidget(parent) { setObjectName(QStringLiteral("desktop-sidebar")); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &palette = AppPalette::current();
        QPainter painter(this);
        painter.fillRect(rect(), palette.surface);
        painter.fillRect(QRect(width() - 1, 0, 1, height()), palette.border);
    }
};

// Dims the sidebar while a popup is open, as the popup's barrier dims the page.
class SidebarScrim final : public QWidget
{
public:
    explicit SidebarScrim(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("desktop-sidebar-scrim"));
        hide();
    }

    void setProgress(double progress)
    {
        _progress = progress;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QColor color = AppPalette::current().scrim;
        color.setAlphaF(float(color.alphaF() * _progress));
        QPainter(this).fillRect(rect(), color);
    }
    // While it blocks, nothing under it reacts.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent *event) override { event->accept(); }
    void wheelEvent(QWheelEvent *event) override { event->accept(); }

private:
    double _progress = 0;
};

} // namespace

struct DesktopShell::Sidebar {
    // Whether the sidebar's contents are made (see buildSidebar()).
    bool built = false;
    // The sections wait beside their scroll area until the sidebar first
    // shows: placing them lays them out, which measures every section's
    // text and so loads the fonts, work the splash and the sign-in pages,
    // which have no sidebar, should not wait for.
    AppScrollArea *sectionsScroll = nullptr;
    QWidget *pendingSections = nullptr;
    QList<NavItem *> items;
    CountBadge *requestsBadge = nullptr;
    CountBadge *chatBadge = nullptr;
    CreditsCard *credits = nullptr;
    AccountRow *account = nullptr;
};

namespace {

DesktopShellModel::Dependencies locatorDependencies(QObject *owner)
{
    core::ServiceLocator &locator = core::locator();
    DesktopShellModel::Dependencies dependencies;
    auto *navigation = locator.isRegistered<core::NavigationService>() ? &locator.get<core::NavigationService>() : nullptr;
    dependencies.navigation = navigation;
    // The application's route tracking when it is in place (it also knows the
    // editors' leave guards), else the navigation's own route events.
    if (locator.isRegistered<CurrentRouteService>())
        dependencies.routes = new CurrentRouteSource(&locator.get<CurrentRouteService>(), owner);
    else
        dependencies.routes = new NavigationRouteSource(navigation, owner);
    dependencies.dialogs = locator.isRegistered<core::DialogService>() ? &locator.get<core::DialogService>() : nullptr;
    dependencies.services = locator.isRegistered<ShellServices>() ? &locator.get<ShellServices>() : nullptr;
    dependencies.clock = &core::appClock();
    return dependencies;
}

} // namespace

DesktopShell::DesktopShell(QWidget *page, DesktopShellModel::Dependencies dependencies, QWidget *parent)
    : QWidget(parent)
{
    _model = std::make_unique<DesktopShellModel>(dependencies);
    build(page, dependencies.routes);
    installLastPageExit(dependencies.navigation);
}

DesktopShell::DesktopShell(QWidget *page, QWidget *parent) : QWidget(parent)
{
    const DesktopShellModel::Dependencies dependencies = locatorDependencies(this);
    _model = std::make_unique<DesktopShellModel>(dependencies);
    build(page, dependencies.routes);
    installLastPageExit(dependencies.navigation);
}

DesktopShell::~DesktopShell()
{
    if (_navigation)
        _navigation->setLastPageExit({});
    // Nothing may call back into a half-destroyed shell: the overlays among the
    // children close their popups while Qt deletes them, after our members are gone.
    if (_routes)
        disconnect(_routes, nullptr, this, nullptr);
    // The model goes first: its listeners must not reach a half-destroyed shell.
    if (_model)
        _model->dispose();
}

void DesktopShell::installLastPageExit(core::NavigationService *navigation)
{
    _navigation = navigation;
    if (!navigation)
        return;
    // A settings page opened from the sidebar is the only page of the stack;
    // narrowed, it has neither sidebar nor tab bar, so back takes the
    // therapist to the tab it belongs to instead of nowhere.
    const QPointer<DesktopShell> shell(this);
    navigation->setLastPageExit([shell](const QString &route) {
        if (!shell || shell->_sidebarShown)
            return QString();
        return compactExit(route);
    });
}

QString DesktopShell::compactExit(const QString &route)
{
    const std::optional<DesktopSection> section = DesktopSection::sectionOf(route);
    if (!section)
        return {};
    switch (section->value()) {
    case DesktopSection::solicitudes:
        return AppTabs::rootRoute(AppTab::today);
    case DesktopSection::plantillas:
    case DesktopSection::marcos:
    case DesktopSection::formularios:
    case DesktopSection::reservasCobros:
    case DesktopSection::notificaciones:
    case DesktopSection::invitarColegas:
    case DesktopSection::creditos:
        return AppTabs::rootRoute(AppTab::more);
    case DesktopSection::hoy:
    case DesktopSection::pacientes:
    case DesktopSection::agenda:
    case DesktopSection::chat:
    case DesktopSection::comunidad:
    case DesktopSection::cuenta:
        break;
    }
    return {};
}

void DesktopShell::build(QWidget *page, ShellRouteSource *routes)
{
    setObjectName(QStringLiteral("desktop-shell"));
    _parts = std::make_unique<Sidebar>();
    DesktopShellModel *model = _model.get();

    _content = new DesktopShellScope(this);
    auto *contentLayout = new QVBoxLayout(_content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    _page = page;
    if (page)
        contentLayout->addWidget(page);

    _sidebar = new SidebarPanel(this);
    _sidebar->hide();
    _scrim = new SidebarScrim(this);

    connect(model, &DesktopShellModel::changed, this, &DesktopShell::refresh);
    model->init();
    // The sidebar comes and goes in the same step as the route that asks for
    // it, so a page never sees its first layout chosen on the old answer.
    _routes = routes;
    if (routes)
        connect(routes, &ShellRouteSource::changed, this, &DesktopShell::relayout);
    // The sidebar's contents (some 150 widgets to make and polish, nearly a
    // megabyte) are made the first time the sidebar shows: the splash and the
    // sign-in pages never show it, and a patient's session never does.
    refresh();
}

void DesktopShell::buildSidebar()
{
    if (_parts->built)
        return;
    _parts->built = true;
    DesktopShellModel *model = _model.get();
    auto *column = new QVBoxLayout(_sidebar);
    column->setContentsMargins(14, 20, 14, 12);
    column->setSpacing(14);

    auto *brand = new QWidget(_sidebar);
    auto *brandLayout = new QHBoxLayout(brand);
    brandLayout->setContentsMargins(8, 4, 8, 4);
    brandLayout->addWidget(new BrandMark({28, false}, brand), 0, Qt::AlignLeft | Qt::AlignVCenter);
    brandLayout->addStretch(1);
    column->addWidget(brand);

    AppButton::Params start;
    start.label = QStringLiteral("Iniciar sesión");
    start.onPressed = [model] { model->startSession(); };
    start.icon = AppIcon(kStartSessionIcon);
    start.variant = AppButtonVariant::primary;
    start.size = AppButtonSize::medium;
    start.fullWidth = true;
    auto *startButton = new AppButton(start, _sidebar);
    startButton->setObjectName(QStringLiteral("desktop-start-session"));
    column->addWidget(startButton);

    column->addWidget(new SearchField([model] { core::spawn(model->openSearch(), "DesktopShellModel.openSearch"); },
                                      _sidebar));

    auto *scroll = new AppScrollArea(_sidebar);
    scroll->setObjectName(QStringLiteral("desktop-sections"));
    // The wheel scrolls the sections; a bar would narrow them on short
    // windows, so the sections fade out at an edge with more beyond it.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setEdgeFades(PaletteRole::surface);
    // Made inside the sidebar, so the sections keep their place in the
    // focus order when they move into the scroll area later.
    auto *groups = new QWidget(scroll);
    groups->hide();
    auto *groupsLayout = new QVBoxLayout(groups);
    groupsLayout->setContentsMargins(0, 0, 0, 0);
    groupsLayout->setSpacing(14);
    const auto select = [model](DesktopSection section) {
        return [model, section] { core::spawn(model->select(section), "DesktopShellModel.select"); };
    };
    for (const DesktopSectionGroup group : {DesktopSectionGroup::main, DesktopSectionGroup::ajustes, DesktopSectionGroup::red}) {
        auto *box = new QWidget(groups);
        auto *boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(0, 0, 0, 0);
        boxLayout->setSpacing(0);
        if (group == DesktopSectionGroup::ajustes) {
            auto *title = new TextLine(QStringLiteral("Ajustes"), AppDesktopText::overline(), PaletteRole::textMuted, box);
            title->setUpperCase(true);
            title->setMaxLines(1);
            title->setHeading(true);
            title->setContentsMargins(0, 0, 0, 0);
            auto *titleBox = new QWidget(box);
            auto *titleLayout = new QVBoxLayout(titleBox);
            titleLayout->setContentsMargins(12, 0, 12, 6);
            titleLayout->addWidget(title);
            boxLayout->addWidget(titleBox);
        }
        bool first = true;
        for (const DesktopSection section : DesktopSection::inGroup(group)) {
            QWidget *trailing = nullptr;
            if (section == DesktopSection::solicitudes)
                trailing = _parts->requestsBadge = new CountBadge(QStringLiteral("desktop-nav-solicitudes-badge"));
            else if (section == DesktopSection::chat)
                trailing = _parts->chatBadge = new CountBadge(QStringLiteral("desktop-nav-chat-badge"));
            else if (section == DesktopSection::comunidad)
                trailing = new SoonTag;
            if (!first)
                boxLayout->addSpacing(2);
            first = false;
            auto *item = new NavItem(section, trailing, select(section), box);
            _parts->items.append(item);
            boxLayout->addWidget(item);
        }
        groupsLayout->addWidget(box);
    }
    groupsLayout->addStretch(1);
    _parts->sectionsScroll = scroll;
    _parts->pendingSections = groups;
    column->addWidget(scroll, 1);

    _parts->credits = new CreditsCard(select(DesktopSection::creditos), _sidebar);
    column->addWidget(_parts->credits);
    _parts->account = new AccountRow(select(DesktopSection::cuenta), _sidebar);
    column->addWidget(_parts->account);

    presentSidebar();
}

// The sidebar is made after the page beside it (it first shows with a page
// already in place), so the page's controls came first in the focus order
// and took the focus first from a window with none. They move behind the
// sidebar's, so Tab walks the window as it reads, sidebar first. Each is put
// beside the sidebar's first control before going behind its last: the focus
// chain is a ring, and a control that already follows the last one round the
// ring would otherwise count as in place and stay at the front.
void DesktopShell::putSidebarFirstInFocusOrder()
{
    QList<QWidget *> sidebar;
    QList<QWidget *> page;
    for (QWidget *widget = nextInFocusChain(); widget && widget != this; widget = widget->nextInFocusChain()) {
        if (widget->focusPolicy() == Qt::NoFocus)
            continue;
        if (_sidebar->isAncestorOf(widget))
            sidebar.append(widget);
        else if (_content->isAncestorOf(widget))
            page.append(widget);
    }
    if (sidebar.isEmpty())
        return;
    QWidget *previous = sidebar.constLast();
    for (QWidget *widget : std::as_const(page)) {
        QWidget::setTabOrder(sidebar.constFirst(), widget);
        QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

int DesktopShell::sidebarWidth() const
{
    return _sidebarShown ? _sidebar->width() : 0;
}

bool DesktopShell::showsSidebar(bool shellActive, double windowWidth)
{
    return shellActive && windowWidth >= kSidebarFrom;
}

int DesktopShell::sidebarWidthFor(double windowWidth)
{
    return windowWidth >= kWideFrom ? kWideSidebarWidth : kSidebarWidth;
}

QString DesktopShell::countLabel(int count)
{
    return count >= 100 ? QStringLiteral("99+") : QString::number(count);
}

void DesktopShell::refresh()
{
    presentSidebar();
    relayout();
    updateScrim();
}

void DesktopShell::presentSidebar()
{
    if (!_parts->built)
        return;
    const DesktopShellModel &model = *_model;
    const DesktopSection current = model.currentSection();
    for (NavItem *item : std::as_const(_parts->items))
        item->setSelected(item->section() == current);
    _parts->requestsBadge->setCount(model.pendingRequestsCount());
    _parts->chatBadge->setCount(model.unreadChatCount());
    _parts->credits->present(model);
    _parts->account->present(model);
}

void DesktopShell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void DesktopShell::relayout()
{
    const double windowWidth = WindowSizeContext::mediaWidth(this);
    const bool shown = showsSidebar(_model->shellActive(), windowWidth);
    const int sidebarWidth = shown ? sidebarWidthFor(windowWidth) : 0;
    // The page decides its own size classes from the width left to it.
    WindowSizeContext::setMediaWidth(_content, qMax(0.0, windowWidth - sidebarWidth));
    _sidebarShown = shown;
    _content->setHasSidebar(shown);
    if (shown && !_parts->built) {
        buildSidebar();
        putSidebarFirstInFocusOrder();
    }
    if (shown && _parts->pendingSections)
        _parts->sectionsScroll->setContent(std::exchange(_parts->pendingSections, nullptr));
    _sidebar->setVisible(shown);
    if (shown)
        _sidebar->setGeometry(0, 0, sidebarWidth, height());
    _content->setGeometry(sidebarWidth, 0, qMax(0, width() - sidebarWidth), height());
    _scrim->setGeometry(0, 0, sidebarWidth, height());
    updateScrim();
}

void DesktopShell::updateScrim()
{
    const bool popup = _sidebarShown && _model->hasPopupOnTop();
    // Clicks are refused exactly while a popup is open, also during the fade.
    _scrim->setAttribute(Qt::WA_TransparentForMouseEvents, !popup);
    if (popup == _scrimTarget)
        return;
    _scrimTarget = popup;
    if (_scrimAnimation) {
        _scrimAnimation->disconnect(this);
        _scrimAnimation->stop();
    }
    const double target = popup ? 1.0 : 0.0;
    const int duration = core::Motion::duration(int(std::lround(kScrimMs * std::abs(target - _scrimProgress))));
    if (duration <= 0) {
        setScrimProgress(target);
        return;
    }
    auto *animation = new QVariantAnimation(this);
    animation->setStartValue(_scrimProgress);
    animation->setEndValue(target);
    animation->setDuration(duration);
    connect(animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setScrimProgress(value.toDouble()); });
    _scrimAnimation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void DesktopShell::setScrimProgress(double progress)
{
    _scrimProgress = progress;
    static_cast<SidebarScrim *>(_scrim)->setProgress(progress);
    const bool visible = progress > 0 || _scrimTarget;
    _scrim->setVisible(visible);
    if (visible)
        _scrim->raise();
}

#include "moc_desktop_shell.cpp"
