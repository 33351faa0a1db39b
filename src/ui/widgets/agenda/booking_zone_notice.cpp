/*
 * Warns about a zone difference with a tappable banner and, below it, a card giving the slot in
 * both zones. The constructor builds the widgets once; after that, rebuild() refills them from the
 * stored parameters and the shared ClinicTime preference. A new set of parameters and a change of
 * that preference both lead there. It settles the visibility first, then the banner's words, then
 * the card, and leaves early when a part is not to be shown. Tapping the banner goes the long way
 * round: it toggles the preference, whose notifier brings the control back to rebuild().
 */
#include "ui/widgets/agenda/booking_zone_notice.h"

#include "core/bool_notifier.h"
#include "time/clinic_time.h"
#include "text/whole_brackets.h"
#include "time/date_labels.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/notice_banner.h"
#include "ui/widgets/common/text_line.h"

#include <QEvent>
#include <QVBoxLayout>

namespace {

// Pads hour and minute to two digits, so 9:05 gives "09:05".
QString clock(const core::CivilDateTime &value)
{
    return QStringLiteral("%1:%2").arg(value.hour(), 2, 10, QLatin1Char('0')).arg(value.minute(), 2, 10, QLatin1Char('0'));
}

// Made without a parent; the layout that takes the line in gives it to the card's content widget.
TextLine *caption()
{
    auto *line = new TextLine(QString(), AppTextStyles::overline(), PaletteRole::textMuted);
    line->setUpperCase(true);
    line->setMaxLines(1);
    return line;
}

TextLine *value()
{
    auto *line = new TextLine(QString(), AppTextStyles::body().withWeight(700), PaletteRole::text);
    return line;
}

} // namespace

BookingZoneNotice::BookingZoneNotice(Params params, QWidget *parent) : QWidget(parent), _params(std::move(params))
{
    setObjectName(QStringLiteral("booking-zone-notice"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    NoticeBanner::Params banner;
    banner.icon = AppIcon(LucideIcons::globe);
    banner.tone = NoticeBannerTone::warn;
    // The tap captures nothing of this widget: the preference belongs to ClinicTime, and whoever
    // listens to it follows the change.
    banner.onTap = [] { ClinicTime::togglePreferDeviceLocal(); };
    _banner = new NoticeBanner(banner);
    _banner->setObjectName(QStringLiteral("booking-zone-banner"));
    column->addWidget(_banner);

    auto *lines = new QWidget;
    auto *linesColumn = new QVBoxLayout(lines);
    linesColumn->setContentsMargins(0, 0, 0, 0);
    linesColumn->setSpacing(2);
    _clinicCaption = caption();
    _clinicValue = value();
    _deviceCaption = caption();
    _deviceValue = value();
    linesColumn->addWidget(_clinicCaption);
    linesColumn->addWidget(_clinicValue);
    linesColumn->addSpacing(8);
    linesColumn->addWidget(_deviceCaption);
    linesColumn->addWidget(_deviceValue);
    AppCard::Params card;
    card.child = lines;
    card.padding = QMargins(14, 12, 14, 12);
    card.radius = 14;
    _summary = new AppCard(card);
    _summary->setObjectName(QStringLiteral("booking-zone-summary"));
    column->addWidget(_summary);

    // With this as the context object, the connection ends with the widget, so the shared notifier
    // cannot call into a destroyed notice.
    connect(&ClinicTime::preferDeviceLocal(), &core::BoolNotifier::valueChanged, this, [this] { rebuild(); });
    rebuild();
}

void BookingZoneNotice::setParams(Params params)
{
    _params = std::move(params);
    rebuild();
}

// The date is written once, for the start; a slot from 23:30 to 00:30 reads "23:30 a 00:30" after
// the first day's date.
QString BookingZoneNotice::rangeLabel(const core::CivilDateTime &start, const std::optional<core::CivilDateTime> &end)
{
    QString text = date_labels::shortDate(start.date()) + QStringLiteral(" · ") + clock(start);
    if (end)
        text += QStringLiteral(" a ") + clock(*end);
    return text;
}

// Returns the text kept by rebuild() before the brackets were treated for line breaking. A hidden
// notice keeps the words of its last showing, or none if it was never shown.
QString BookingZoneNotice::bannerText() const
{
    return _message;
}

// Joins caption and value with a bar, as in "Hora del terapeuta · UTC−3|Lun 5 ene · 10:00 a
// 11:00". isVisibleTo(this) asks about the card relative to the notice, so the answer does not
// wait for the page to be on screen.
QStringList BookingZoneNotice::summaryLines() const
{
    if (!_summary->isVisibleTo(this))
        return {};
    return {_clinicCaption->text() + QLatin1Char('|') + _clinicValue->text(),
            _deviceCaption->text() + QLatin1Char('|') + _deviceValue->text()};
}

// Applies the visibility that rebuild() held back while there was no parent; Qt also hides a
// widget when its parent changes, so it has to be set again here.
bool BookingZoneNotice::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange && parentWidget())
        setVisible(_shows);
    return QWidget::event(event);
}

void BookingZoneNotice::rebuild()
{
    _shows = ClinicTime::deviceZoneDiffers(_params.start);
    // Still without its page, a shown notice would be a window of its own for
    // a moment and take the activation from the program's window, and with it
    // the keyboard focus; it shows with the page that takes it in.
    if (parentWidget() || !_shows)
        setVisible(_shows);
    if (!_shows)
        return;
    const QString device = ClinicTime::formatOffset(ClinicTime::deviceOffset());
    const QString clinic = ClinicTime::formatOffset(ClinicTime::businessOffset());
    const QString place = ClinicTime::businessPlaceName();
    // Starting from the banner's present parameters keeps the icon, the tone and the tap action
    // set in the constructor; the message is what changes.
    NoticeBanner::Params banner = _banner->params();
    // Each sentence tells which time is being shown and ends by offering the other one.
    if (ClinicTime::preferDeviceLocal().value())
        _message = QStringLiteral("Mostrando tu hora local (") + device + QStringLiteral("). Ver horario de ") + place
                   + QStringLiteral(" (") + clinic + QLatin1Char(')');
    else
        _message = QStringLiteral("Tu zona horaria (") + device + QStringLiteral(") es distinta a la del consultorio (")
                   + place + QStringLiteral(", ") + clinic
                   + QStringLiteral("). Los horarios están en hora del terapeuta. Ver en tu hora local");
    // A narrow banner breaks its lines before a bracket, never inside
    // "(Montevideo, UTC−3)".
    banner.message = ui::keepBracketsWhole(_message);
    _banner->setParams(banner);
    // An end without a start gives no summary.
    const bool summary = _params.showSummary && _params.start;
    _summary->setVisible(summary);
    if (!summary)
        return;
    // The same instants are converted twice. A slot at 10:00 to 11:00 in UTC−3 reads 14:00 to
    // 15:00 on a computer in UTC+1. A missing end stays empty in both, and rangeLabel() then
    // leaves it out.
    std::optional<core::CivilDateTime> clinicEnd;
    std::optional<core::CivilDateTime> deviceEnd;
    if (_params.end) {
        clinicEnd = ClinicTime::wall(*_params.end);
        deviceEnd = ClinicTime::deviceLocal(*_params.end);
    }
    _clinicCaption->setText(QStringLiteral("Hora del terapeuta · ") + clinic);
    _clinicValue->setText(rangeLabel(ClinicTime::wall(*_params.start), clinicEnd));
    _deviceCaption->setText(QStringLiteral("Tu hora local · ") + device);
    _deviceValue->setText(rangeLabel(ClinicTime::deviceLocal(*_params.start), deviceEnd));
}

#include "moc_booking_zone_notice.cpp"
