/*
 * Shows a labelled time box and runs the dialog that changes it. A tap spawns pick(), which waits
 * on showAppTimePicker; that puts an AppTimePicker and two buttons in a dialog frame and waits for
 * the dialog service's answer. A picked time goes out through onChanged, and the box shows it once
 * setParams brings it back. Both coroutines hold widgets through QPointer, because those can be
 * destroyed while the dialog is open. The label, box and error heights come from shared helpers,
 * so the size hint and the painting agree.
 */
#include "ui/widgets/availability/app_time_field.h"

#include "core/service_locator.h"
#include "services/shell/desktop_dialog_service.h"
#include "time/time_of_day.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/widgets/availability/app_time_picker.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/desktop_dialog_frame.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

core::Task<std::optional<int>> showAppTimePicker(int minutes)
{
    core::ServiceLocator &locator = core::locator();
    // Checked before any widget is created, so this early return leaves nothing to delete.
    if (!locator.isRegistered<DesktopDialogService>())
        co_return std::nullopt;
    DesktopDialogService &dialogs = locator.get<DesktopDialogService>();
    auto *picker = new AppTimePicker(minutes);
    // The accept callback can be called by a button that outlives the picker; the guard then reads
    // null and the press does nothing.
    QPointer<AppTimePicker> guard(picker);
    auto *cancel = new AppButton(AppButton::Params{.label = QStringLiteral("Cancelar"),
                                                   .onPressed = [&dialogs] { dialogs.close(); },
                                                   .variant = AppButtonVariant::secondary,
                                                   .size = AppButtonSize::small});
    cancel->setObjectName(QStringLiteral("time-picker-cancel"));
    auto *accept = new AppButton(AppButton::Params{.label = QStringLiteral("Aceptar"),
                                                   .onPressed =
                                                       [&dialogs, guard] {
                                                           // Reads the value at the moment of the press, so it
                                                           // includes every change made since the dialog
                                                           // opened.
                                                           if (guard)
                                                               dialogs.pop(guard->value());
                                                       },
                                                   .size = AppButtonSize::small});
    accept->setObjectName(QStringLiteral("time-picker-ok"));
    auto *frame = new DesktopDialogFrame(DesktopDialogFrame::Params{.title = QStringLiteral("Elegir hora"),
                                                                    .body = picker,
                                                                    .actions = {cancel, accept},
                                                                    .width = 440});
    frame->setObjectName(QStringLiteral("time-picker"));
    const std::optional<QVariant> answer = co_await dialogs.showDialog(frame);
    // Ends without a time both when the dialog gives no answer and when its answer cannot be read
    // as an int.
    if (!answer || !answer->canConvert<int>())
        co_return std::nullopt;
    const std::optional<int> picked = answer->toInt();
    co_return picked;
}

AppTimeField::AppTimeField(Params params, QWidget *parent) : TapSurface(WithoutAction::disabled, parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleRole(QAccessible::Button);
    setCursor(Qt::PointingHandCursor);
    // The action is set once and reads the params only when it runs, so setParams need not set it
    // again.
    setAction([this] { core::spawn(pick(), "AppTimeField.pick"); });
    setParams(std::move(params));
}

void AppTimeField::setParams(Params params)
{
    _params = std::move(params);
    setAccessibleName(_params.label + QStringLiteral(", ") + valueText());
    // An absent error writes an empty description, which clears the text of an earlier one.
    setAccessibleDescription(_params.error.value_or(QString()));
    // An error appearing or going changes the height in sizeHint, so the layout has to ask again.
    updateGeometry();
    update();
}

QString AppTimeField::valueText() const
{
    return time_of_day::formatHm(_params.value);
}

QColor AppTimeField::borderColor() const
{
    const AppPalette &palette = AppPalette::current();
    return _params.error ? palette.danger : palette.textMuted;
}

int AppTimeField::labelHeight() const
{
    return QFontMetrics(AppTextStyles::titleSm().font()).height();
}

int AppTimeField::errorHeight() const
{
    // Includes the gap above the text: a 15-high font gives 19, and no error gives 0, leaving no
    // empty strip under the box.
    return _params.error ? kErrorGap + QFontMetrics(AppTextStyles::meta().font()).height() : 0;
}

QRectF AppTimeField::boxRect() const
{
    // With a 20-high label the box starts at 28 and its bottom is 80; QRectF's bottom is y plus
    // height, without the one-pixel difference of QRect.
    return QRectF(0, labelHeight() + kLabelGap, width(), kBoxHeight);
}

QSize AppTimeField::sizeHint() const
{
    return QSize(200, labelHeight() + kLabelGap + kBoxHeight + errorHeight());
}

void AppTimeField::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before the first drawing, so it applies to the label, box and error alike.
    painter.setOpacity(paintOpacity());
    painter.setFont(AppTextStyles::titleSm().font());
    painter.setPen(palette.text);
    painter.drawText(QRectF(0, 0, width(), labelHeight()), Qt::AlignLeft | Qt::AlignVCenter, _params.label);

    // Half the pen's width, to keep the whole border inside boxRect: 0.75 with an error, 0.5
    // without.
    const double inset = borderWidth() / 2;
    const QRectF box = boxRect().adjusted(inset, inset, -inset, -inset);
    QPainterPath shape;
    shape.addRoundedRect(box, kRadius, kRadius);
    painter.fillPath(shape, palette.surface);
    painter.setPen(QPen(borderColor(), borderWidth()));
    painter.drawPath(shape);
    paintStateLayer(painter, shape, palette.text);
    painter.setFont(AppTextStyles::body().font());
    painter.setPen(palette.text);
    painter.drawText(box.adjusted(kInset, 0, -kInset, 0), Qt::AlignLeft | Qt::AlignVCenter, valueText());
    paintFocusRing(painter, shape);

    if (_params.error) {
        painter.setFont(AppTextStyles::meta().font());
        painter.setPen(palette.danger);
        // errorHeight() counts the gap that the top already skips, so it is taken off again here.
        painter.drawText(QRectF(0, boxRect().bottom() + kErrorGap, width(), errorHeight() - kErrorGap),
                         Qt::AlignLeft | Qt::AlignVCenter, *_params.error);
    }
}

core::Task<> AppTimeField::pick()
{
    // The field may be deleted while the dialog is open, and the coroutine resumes afterwards all
    // the same.
    QPointer<AppTimeField> self(this);
    const int start = _params.value;
    const std::optional<int> picked = co_await showAppTimePicker(start);
    // self has to be tested first: _params belongs to the field and cannot be read once it is
    // gone.
    if (!self || !picked || !_params.onChanged)
        co_return;
    // Called through a local copy, because the owner may answer with setParams, which replaces the
    // stored function while it is still running, or may delete the field.
    const std::function<void(int)> onChanged = _params.onChanged;
    onChanged(*picked);
}

#include "moc_app_time_field.cpp"
