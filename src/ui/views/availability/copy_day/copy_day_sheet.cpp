/*
 * Builds the compact sheet from the dates in the sheet request and answers through the completer
 * it was given. A change in the picker runs refresh, which sets or empties the copy button's
 * handler; the press then passes a confirmed response to the completer.
 */
#include "ui/views/availability/copy_day/copy_day_sheet.h"

#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/widgets/availability/copy_day_choices.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/text_line.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

CopyDaySheet::CopyDaySheet(const core::SheetRequest &request, core::SheetCompleter completer, QWidget *parent)
    : QWidget(parent), _completer(std::move(completer))
{
    setObjectName(QStringLiteral("copy-day-sheet"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 24);
    layout->setSpacing(12);
    auto *title = new TextLine(QStringLiteral("Copiar a"), AppTextStyles::title());
    title->setHeading(true);
    layout->addWidget(title);
    // A QVariant that can't be converted to QList<QDate> gives an empty list here, so the picker
    // would get no dates to offer.
    _choices = new CopyDayChoices(request.data.value<QList<QDate>>());
    layout->addWidget(_choices);
    _copy = new AppButton(AppButton::Params{.label = QStringLiteral("Copiar horarios"), .fullWidth = true});
    _copy->setObjectName(QStringLiteral("copy-day-confirm"));
    layout->addWidget(_copy);
    connect(_choices, &CopyDayChoices::chosenChanged, this, &CopyDaySheet::refresh);
    refresh();
}

void CopyDaySheet::refresh()
{
    if (_choices->chosen().isEmpty()) {
        _copy->setOnPressed({});
        return;
    }
    _copy->setOnPressed([this] {
        core::SheetResponse response;
        response.confirmed = true;
        response.data = QVariant::fromValue(_choices->chosenInOrder());
        _completer(response);
    });
}

void CopyDaySheet::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    const QRectF box(rect());
    // The box reaches 24 px below the widget, the same as the corner radius, so only the top
    // corners look round. In a sheet 300 px high the shape ends at 324 and its lower curves start
    // at 300, out of view.
    shape.addRoundedRect(box.adjusted(0, 0, 0, 24), 24, 24);
    painter.fillPath(shape, AppPalette::current().surface);
}

#include "moc_copy_day_sheet.cpp"
