/*
 * Holds the pieces that the compact and the desktop layout of the sent page have in common: the
 * badge, the explanatory sentence and the block with date, modality and professional.
 * RequestDetails builds its rows once, in one of two arrangements, and refresh() then changes the
 * values in place. The time zone notice is the exception, as it is deleted and made again on each
 * refresh. The block does not listen to the view model itself, so the layout that owns it has to
 * call refresh() when something changes.
 */
#include "ui/views/patient_side/intake_sent/intake_sent_parts.h"

#include "core/service_locator.h"
#include "services/patient_side/booking_flow_service.h"
#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_icon.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/views/patient_side/intake_sent/intake_sent_view_model.h"
#include "ui/widgets/agenda/booking_zone_notice.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/text_line.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace intake_sent_parts {

namespace {

// A 64 by 64 circle with the icon painted after it, so that the icon lies on top. The palette is
// read at each paint, so a repaint after a theme change uses the new colours.
class Badge final : public QWidget
{
public:
    Badge()
    {
        setObjectName(QStringLiteral("intake-sent-badge"));
        setFixedSize(64, 64);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppPalette &palette = AppPalette::current();
        // Without this the painter's default pen would draw an outline around the circle.
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette.primarySoft);
        painter.drawEllipse(rect());
        AppIcon(char16_t(57452)).paint(painter, QRectF(rect()), 30, palette.primary);
    }
};

// A separator line one pixel high; its width comes from the layout that holds it.
class Rule final : public QWidget
{
public:
    Rule() { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), AppPalette::current().border);
    }
};

} // namespace

// Returns a new widget without a parent. The caller must add it to a layout or give it a parent,
// which then owns it.
QWidget *checkBadge()
{
    return new Badge;
}

// The fixed text begins with a space because the name is put directly before it: "Lucía" gives
// "Lucía revisará tu formulario...".
QString explanation(const QString &therapistFirstName)
{
    return therapistFirstName
           + QStringLiteral(" revisará tu formulario y te confirmará el turno. Abrimos un chat por si necesitan coordinar algo.");
}

// vm must not be null, since the refresh() at the end reads it. The rows appear in the order in
// which row() is called.
RequestDetails::RequestDetails(IntakeSentViewModel *vm, bool desktop) : _vm(vm), _desktop(desktop)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(desktop ? 12 : 14);
    // Builds one row in the chosen arrangement and returns its value line, which the caller keeps
    // for refresh(). The key becomes the object name of the value, and the icon is used in the
    // compact arrangement alone. Capturing by reference is fine because the lambda does not
    // outlive the constructor.
    const auto row = [&](char16_t icon, const QString &caption, const QString &key) {
        auto *value = new TextLine(QString(), desktop ? AppDesktopText::label() : AppTextStyles::label());
        value->setObjectName(key);
        auto *label = new TextLine(caption, desktop ? AppDesktopText::meta() : AppTextStyles::meta(), PaletteRole::textMuted);
        if (desktop) {
            column->addWidget(new Rule);
            column->addWidget(label);
            column->addWidget(value);
        } else {
            auto *line = new QHBoxLayout;
            line->setSpacing(12);
            line->addWidget(new IconGlyph(AppIcon(icon), 18, ThemeColor(PaletteRole::primary)), 0, Qt::AlignTop);
            auto *texts = new QVBoxLayout;
            texts->setSpacing(2);
            texts->addWidget(label);
            texts->addWidget(value);
            line->addLayout(texts, 1);
            column->addLayout(line);
        }
        return value;
    };
    _when = row(char16_t(57443), QStringLiteral("Fecha y hora"), QStringLiteral("intake-sent-when"));
    // An empty holder reserves the place between date and modality, so a notice created later
    // still appears there and not at the end of the column.
    _zoneHolder = new QWidget;
    auto *zone = new QVBoxLayout(_zoneHolder);
    zone->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_zoneHolder);
    _modality = row(char16_t(57622), QStringLiteral("Modalidad"), QStringLiteral("intake-sent-modality"));
    _professional = row(char16_t(57759), QStringLiteral("Profesional"), QStringLiteral("intake-sent-professional"));
    refresh();
}

void RequestDetails::refresh()
{
    _when->setText(_vm->dateTimeLabel());
    _modality->setText(_vm->modalityLabel());
    _professional->setText(_vm->therapistName());
    QLayout *zone = _zoneHolder->layout();
    // The previous notice goes first; otherwise each refresh would add another one below it. The
    // widget is deleted separately because the layout item does not own it.
    while (QLayoutItem *item = zone->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The view model offers finished labels, while the notice needs the start and end as instants,
    // so the reservation is read from the booking flow directly.
    const BookingFlowService &flow = core::locator().get<BookingFlowService>();
    if (flow.currentReservation && _vm->deviceZoneDiffers()) {
        zone->addWidget(new BookingZoneNotice(BookingZoneNotice::Params{
            .start = core::Instant::fromQDateTime(flow.currentReservation->startDate()),
            .end = core::Instant::fromQDateTime(flow.currentReservation->endDate()),
            .showSummary = true}));
    }
    // A hidden holder is skipped by the column together with its spacing, so no gap is left when
    // there is no notice.
    _zoneHolder->setVisible(zone->count() > 0);
}

} // namespace intake_sent_parts
