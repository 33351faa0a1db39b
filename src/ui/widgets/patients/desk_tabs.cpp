/*
 * Shows a row of text tabs and underlines the one at the selected index. A tab's action reports
 * its index to onSelect and changes nothing itself; setSelectedIndex stores the index and tells
 * every tab whether it is the one. The widget paints the hairline in the bottom pixel row, which
 * the layout leaves free.
 */
#include "ui/widgets/patients/desk_tabs.h"

#include "ui/theme/app_text_styles.h"
#include "ui/theme/theme_color.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

const AppTextStyle &tabStyle()
{
    // Built on the first call and then shared, so measuring and painting use the same style.
    static const AppTextStyle style = AppTextStyles::sans(700, 15, 22);
    return style;
}

class Tab final : public TapSurface
{
public:
    Tab(const QString &label, std::function<void()> onTap) : TapSurface(WithoutAction::inert), _label(label)
    {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setAccessibleRole(QAccessible::Button);
        setAccessibleName(label);
        setAction(std::move(onTap));
    }

    void setSelected(bool selected)
    {
        _selected = selected;
        setAccessibleChecked(selected);
        update();
    }

    QSize sizeHint() const override
    {
        // A line height of 22 gives 34: the text starts 4 down and ends at 26, and the underline
        // takes the last 2 rows, from 32.
        return QSize(int(std::ceil(TextLine::advance(_label, tabStyle()))), int(tabStyle().lineHeight()) + 12);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QColor text = ThemeColor(_selected ? PaletteRole::text : PaletteRole::textMuted).resolve();
        TextLine::paintLine(painter, QPointF(0, 4), _label, tabStyle(), text);
        if (_selected)
            painter.fillRect(QRectF(0, height() - 2, width(), 2), ThemeColor(PaletteRole::primary).resolve());
        QPainterPath shape;
        shape.addRect(rect().toRectF());
        paintFocusRing(painter, shape);
    }

private:
    QString _label;
    bool _selected = false;
};

} // namespace

DeskTabs::DeskTabs(QStringList labels, int selectedIndex, std::function<void(int)> onSelect, QStringList keys,
                   QWidget *parent)
    : QWidget(parent), _selected(selectedIndex)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 1);
    row->setSpacing(28);
    for (int i = 0; i < labels.size(); ++i) {
        auto *tab = new Tab(labels[i], [onSelect, i] {
            if (onSelect)
                onSelect(i);
        });
        // Keys are optional and may be fewer than the labels; a tab with a missing or empty key is
        // given no object name.
        if (i < keys.size() && !keys[i].isEmpty())
            tab->setObjectName(keys[i]);
        _tabs.append(tab);
        row->addWidget(tab);
    }
    row->addStretch(1);
    setSelectedIndex(selectedIndex);
}

void DeskTabs::setSelectedIndex(int index)
{
    // The index is stored even when it is out of range; -1, say, equals no i below, so no tab is
    // underlined.
    _selected = index;
    for (int i = 0; i < _tabs.size(); ++i)
        static_cast<Tab *>(_tabs[i])->setSelected(i == index);
}

void DeskTabs::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(QRectF(0, height() - 1, width(), 1), ThemeColor(PaletteRole::border).resolve());
}

#include "moc_desk_tabs.cpp"
