#include "ui/widgets/availability/copy_day_choices.h"

#include "ui/theme/app_icon.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

const QStringList kDayNames = {QStringLiteral("Lunes"),   QStringLiteral("Martes"), QStringLiteral("Miércoles"),
                               QStringLiteral("Jueves"),  QStringLiteral("Viernes"), QStringLiteral("Sábado"),
                               QStringLiteral("Domingo")};

class CheckRow : public TapSurface
{
public:
    CheckRow(const QString &label, std::function<bool()> isChecked, std::function<void()> onTap)
        : TapSurface(WithoutAction::inert), _label(label), _isChecked(std::move(isChecked))
    {
        setAccessibleRole(QAccessible::CheckBox);
        setAccessibleName(label);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(44);
        setAction(std::move(onTap));
    }

    void refresh()
    {
        setAccessibleChecked(_isChecked());
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &palette = AppPalette::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath row;
        row.addRoundedRect(QRectF(rect()), 10, 10);
        paintStateLayer(painter, row, palette.text);
        const QRectF box(8, (height() - 20) / 2.0, 20, 20);
        QPainterPath shape;
        shape.addRoundedRect(box.adjusted(1, 1, -1, -1), 5, 5);
        if (_isChecked()) {
            painter.fillPath(shape, palette.primary);
            AppIcon(LucideIcons::check).paint(painter, box, 14, palette.onPrimary);
        } else {
            painter.setPen(QPen(palette.borderStrong, 1.5));
            painter.drawPath(shape);
        }
        TextLine::paintLine(painter, QPointF(40, (height() - AppTextStyles::body().lineHeight()) / 2), _label,
                            AppTextStyles::body(), palette.text);
        paintFocusRing(painter, row);
    }

private:
    QString _label;
    std::function<bool()> _isChecked;
};

} // namespace

CopyDayChoices::CopyDayChoices(QList<QDate> dates, QWidget *parent) : QWidget(parent), _dates(std::move(dates))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    for (const QDate &date : std::as_const(_dates)) {
        auto *row = new CheckRow(
            labelOf(date), [this, date] { return _chosen.contains(date); }, [this, date] { toggle(date); });
        row->setObjectName(QStringLiteral("copy-day-") + date.toString(Qt::ISODate));
        column->addWidget(row);
        _rows << row;
    }
}

QString CopyDayChoices::labelOf(QDate date)
{
    return kDayNames.at(date.dayOfWeek() - 1) + QLatin1Char(' ') + QString::number(date.day());
}

QList<QDate> CopyDayChoices::chosenInOrder() const
{
    QList<QDate> chosen;
    for (const QDate &date : _dates)
        if (_chosen.contains(date))
            chosen << date;
    return chosen;
}

void CopyDayChoices::toggle(QDate date)
{
    if (!_chosen.remove(date))
        _chosen.insert(date);
    for (TapSurface *row : std::as_const(_rows))
        static_cast<CheckRow *>(row)->refresh();
    emit chosenChanged();
}

#include "moc_copy_day_choices.cpp"
