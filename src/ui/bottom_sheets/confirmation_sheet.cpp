/*
 * Lays out a title, a description and one or two full-width buttons in a column, and reports the
 * choice through the completer. The buttons only call the completer; nothing here closes or
 * deletes the sheet. Its height follows from its width, since the column is measured anew for each
 * width asked about.
 */
#include "ui/bottom_sheets/confirmation_sheet.h"

#include "core/overlay_host.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/text_line.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
constexpr int kPadding = 24;
constexpr int kPreferredWidth = 480;
} // namespace

ConfirmationSheet::ConfirmationSheet(const core::SheetRequest &request, core::SheetCompleter completer, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("confirmation-sheet"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Tells a parent layout to ask heightForWidth instead of relying on the size hint's height
    // alone.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(8);
    // Created without a parent; addWidget makes the sheet its owner, as with the other widgets in
    // the column.
    _title = new TextLine(request.title, AppTextStyles::title());
    _title->setObjectName(QStringLiteral("confirmation-sheet-title"));
    _title->setHeading(true);
    column->addWidget(_title);
    _description = new TextLine(request.description, AppTextStyles::body(), PaletteRole::textMuted);
    _description->setObjectName(QStringLiteral("confirmation-sheet-description"));
    column->addWidget(_description);
    column->addSpacing(16);

    // The lambda keeps its own copy of the completer, because a press comes long after the
    // constructor's parameter is gone.
    _main = new AppButton(AppButton::Params{
        .label = request.mainButtonTitle.isEmpty() ? QStringLiteral("Aceptar") : request.mainButtonTitle,
        .onPressed = [completer] { completer(core::SheetResponse{true, {}}); },
        .fullWidth = true});
    _main->setObjectName(QStringLiteral("confirmation-sheet-main"));
    column->addWidget(_main);
    // With an empty title no button is made and _secondary stays null, so callers of
    // secondaryButton() must check it.
    if (!request.secondaryButtonTitle.isEmpty()) {
        _secondary = new AppButton(AppButton::Params{.label = request.secondaryButtonTitle,
                                                     .onPressed = [completer] { completer(core::SheetResponse{false, {}}); },
                                                     .variant = AppButtonVariant::secondary,
                                                     .fullWidth = true});
        _secondary->setObjectName(QStringLiteral("confirmation-sheet-secondary"));
        // The main action is often one that cannot be undone (signing out,
        // deleting, discarding), so the sheet opens on the way back: Enter
        // pressed out of habit leaves things as they were.
        _secondary->setProperty(core::OverlayHost::opensOnPropertyName().toLatin1().constData(), true);
        column->addWidget(_secondary);
    }
}

int ConfirmationSheet::heightForWidth(int width) const
{
    // The layout's total already includes the padding on all sides, so none is added here.
    return layout()->totalHeightForWidth(width);
}

QSize ConfirmationSheet::sizeHint() const
{
    return QSize(kPreferredWidth, heightForWidth(kPreferredWidth));
}

void ConfirmationSheet::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const QRectF r = rect();
    // The shape runs 16 pixels past the bottom edge, where the widget clips it, so only the top
    // corners look round: at height 200 the lower curves span 200 to 216.
    path.addRoundedRect(r.adjusted(0, 0, 0, 16), 16, 16);
    painter.fillPath(path, AppPalette::current().surface);
}
