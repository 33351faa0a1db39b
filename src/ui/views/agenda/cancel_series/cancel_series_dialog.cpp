/*
 * Shows the question of how much of a series to cancel and reports the answer. The constructor
 * stacks the icon, the title, a scrollable description and three buttons, and each button ends in
 * complete(), which packs the answer into a DialogResponse and passes it to the completer given at
 * construction. No appointment is cancelled here; that is left to the receiver of the response.
 * The widget paints its own rounded surface and derives its height from the fixed preferred width.
 */
#include "ui/views/agenda/cancel_series/cancel_series_dialog.h"

#include "core/overlay_host.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/text_line.h"

#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr double kRadius = 24;

// The 48-pixel warning square holding the icon.
class WarningMark : public QWidget
{
public:
    WarningMark()
    {
        setFixedSize(48, 48);
        setObjectName(QStringLiteral("cancel-series-icon"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The palette is read at each paint instead of being stored, so a repaint uses the colours
        // current at that moment.
        const AppPalette &palette = AppPalette::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath square;
        square.addRoundedRect(QRectF(rect()), 16, 16);
        painter.fillPath(square, palette.warningSoft);
        AppIcon(LucideIcons::calendarX).paint(painter, QRectF(rect()), 26, palette.warning);
    }
};

} // namespace

CancelSeriesDialog::CancelSeriesDialog(const core::DialogRequest &request, core::DialogCompleter completer,
                                       QWidget *parent)
    : QWidget(parent), _completer(std::move(completer))
{
    setObjectName(QStringLiteral("cancel-series-dialog"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    layout->addWidget(new WarningMark, 0, Qt::AlignLeft);

    // Only the title has a fallback; the description is shown as the request gives it.
    const QString titleText = request.title.isEmpty() ? QStringLiteral("Cancelar turnos de la serie") : request.title;
    auto *title = new TextLine(titleText, AppTextStyles::displayMd(), PaletteRole::text);
    title->setObjectName(QStringLiteral("cancel-series-title"));
    title->setHeading(true);
    layout->addWidget(title);

    auto *description = new TextLine(request.description, AppTextStyles::body(), PaletteRole::textMuted);
    description->setObjectName(QStringLiteral("cancel-series-description"));
    auto *scroll = new QScrollArea;
    // The text widget follows the width of the viewport, so it wraps and scrolls vertically only.
    // With the horizontal bar off, a wider widget would have its end out of reach.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(description);
    // Lets the surface painted by paintEvent() show through behind the text.
    scroll->setStyleSheet(QStringLiteral("background: transparent;"));
    // The text is read, not worked in: the keyboard goes to the answers.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setMaximumHeight(240);
    // The width available to the text is 400 - 32 = 368, the preferred width less the two 16-pixel
    // side margins. A text 90 pixels high gets a minimum of 90 and is not squeezed into scrolling;
    // one 600 pixels high gets 240, the same as the maximum, and scrolls. Changing the margins
    // means changing the 32 as well.
    scroll->setMinimumHeight(std::min(240, description->heightForWidth(kPreferredWidth - 32)));
    layout->addWidget(scroll);

    AppButton::Params series;
    series.label = QStringLiteral("Cancelar la serie");
    series.variant = AppButtonVariant::primary;
    series.fullWidth = true;
    series.onPressed = [this] { complete(true, CancelSeriesChoice::series); };
    auto *seriesButton = new AppButton(series);
    seriesButton->setObjectName(QStringLiteral("cancel-series-confirm-series"));
    layout->addWidget(seriesButton);

    AppButton::Params single;
    single.label = QStringLiteral("Solo este turno");
    single.variant = AppButtonVariant::secondary;
    single.fullWidth = true;
    single.onPressed = [this] { complete(true, CancelSeriesChoice::single); };
    auto *singleButton = new AppButton(single);
    singleButton->setObjectName(QStringLiteral("cancel-series-confirm-single"));
    layout->addWidget(singleButton);

    AppButton::Params back;
    back.label = QStringLiteral("Volver");
    back.variant = AppButtonVariant::text;
    back.fullWidth = true;
    // Not confirmed and without a choice, so the response carries no data.
    back.onPressed = [this] { complete(false, std::nullopt); };
    auto *backButton = new AppButton(back);
    backButton->setObjectName(QStringLiteral("cancel-series-dismiss"));
    // The safe answer: the dialog opens on it (Enter or Space pressed out of
    // habit cancels nothing) and Esc presses it.
    backButton->setProperty(core::OverlayHost::escapePropertyName().toLatin1().constData(), true);
    layout->addWidget(backButton);
    // Tab goes from it to the smaller cancellation before the whole series.
    setTabOrder(backButton, singleButton);
    // Together with the call before it, this makes the chain back, single, series, the reverse of
    // the order on screen. Qt places the second widget right after the first, so the pairs have to
    // be set from the start of the chain onwards.
    setTabOrder(singleButton, seriesButton);
}

// Common end of the three buttons. The receiver has to look at `confirmed` before reading `data`,
// because `data` holds a CancelSeriesChoice only when a choice was made.
void CancelSeriesDialog::complete(bool confirmed, std::optional<CancelSeriesChoice> choice)
{
    // Without a completer there is nobody to answer, and the press does nothing.
    if (!_completer)
        return;
    core::DialogResponse response;
    response.confirmed = confirmed;
    if (choice)
        response.data = QVariant::fromValue(*choice);
    // Stays the last step: the response is complete by now, and no member is read after the call,
    // whatever the receiver does with the dialog.
    _completer(response);
}

QSize CancelSeriesDialog::sizeHint() const
{
    // The description wraps, so the height depends on the width and is asked for at exactly the
    // width returned below. The layout's plain hint serves only when no item in it has such a
    // dependency.
    const int height = layout()->hasHeightForWidth() ? layout()->heightForWidth(kPreferredWidth)
                                                     : layout()->sizeHint().height();
    return QSize(kPreferredWidth, height);
}

void CancelSeriesDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The corners outside the path are left unpainted, so the dialog looks rounded against what
    // lies behind it.
    path.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.fillPath(path, AppPalette::current().surface);
}

#include "moc_cancel_series_dialog.cpp"
