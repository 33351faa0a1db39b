/*
 * Builds the notice once, in its constructor: title and description in a column, the star badge
 * beside them and the confirm button below. The request's texts are copied into labels, and the
 * only result sent back is the button's confirmed response. The style sheet finds its targets by
 * object name, so those names and the selectors must change together.
 */
#include "ui/dialogs/info_alert_dialog.h"

#include "core/overlay_host.h"
#include "ui/theme/app_fonts.h"
#include "ui/widgets/common/button_look.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kPreferredWidth = 420;
// Twice the 30 px corner radius in the style sheet, which makes the badge a circle; change both
// together.
constexpr int kBadgeSize = 60;

QFont textFont(int pixelSize, QFont::Weight weight)
{
    QFont font(AppFonts::textFamily());
    // Sized in pixels, like the layout's fixed measures, rather than in points that depend on the
    // screen's DPI.
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}
} // namespace

InfoAlertDialog::InfoAlertDialog(const core::DialogRequest &request, core::DialogCompleter completer, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("info-alert-dialog"));
    setAttribute(Qt::WA_StyledBackground);
    // The theme's surface and text colours, so the alert follows dark mode;
    // `palette(...)` is read again whenever the theme changes.
    setStyleSheet(QStringLiteral("#info-alert-dialog { background: palette(base); border-radius: 10px; }"
                                 "#info-alert-badge { background: palette(alternate-base); border-radius: 30px; }"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(0);

    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(5);
    auto *title = new QLabel(request.title, this);
    title->setObjectName(QStringLiteral("info-alert-title"));
    // Server texts and names: shown as they are, never read as markup.
    title->setTextFormat(Qt::PlainText);
    // A palette role instead of a fixed colour lets the title follow the theme; the description
    // uses the placeholder role in the same way.
    title->setForegroundRole(QPalette::Text);
    title->setFont(textFont(16, QFont::Black));
    title->setWordWrap(true);
    texts->addWidget(title);

    _description = new QLabel(request.description, this);
    _description->setObjectName(QStringLiteral("info-alert-description"));
    _description->setTextFormat(Qt::PlainText);
    _description->setForegroundRole(QPalette::PlaceholderText);
    // Must be set before the height limit below, which is computed from this label's font.
    _description->setFont(textFont(14, QFont::Normal));
    _description->setWordWrap(true);
    _description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Whatever runs past the eighth line is cut off.
    _description->setMaximumHeight(QFontMetrics(_description->font()).lineSpacing() * kDescriptionMaxLines);
    texts->addWidget(_description);
    // Takes up spare height, keeping the texts at the top when the badge is taller than they are.
    texts->addStretch();
    // The stretch factor gives the texts all the width the fixed-size badge leaves.
    row->addLayout(texts, 1);

    auto *badge = new QLabel(QStringLiteral("⭐️"), this);
    badge->setObjectName(QStringLiteral("info-alert-badge"));
    badge->setFixedSize(kBadgeSize, kBadgeSize);
    badge->setAlignment(Qt::AlignCenter);
    QFont star = badge->font();
    star.setPixelSize(30);
    badge->setFont(star);
    row->addWidget(badge, 0, Qt::AlignTop);
    layout->addLayout(row);

    layout->addSpacing(25);
    auto *confirm = new QPushButton(QStringLiteral("Entendido"), this);
    confirm->setObjectName(QStringLiteral("info-alert-confirm"));
    // Its single dismiss action: Esc presses it.
    confirm->setProperty(core::OverlayHost::escapePropertyName().toLatin1().constData(), true);
    confirm->setFont(textFont(16, QFont::Bold));
    confirm->setFixedHeight(50);
    ButtonLook::apply(confirm, ButtonLook::primary);
    // The lambda holds its own copy of the completer, since the constructor's parameter is gone by
    // the time of a click.
    connect(confirm, &QPushButton::clicked, this, [completer] { completer(core::DialogResponse{true, {}}); });
    layout->addWidget(confirm);
}

QSize InfoAlertDialog::sizeHint() const
{
    // The wrapped labels make the height depend on the width, so it is asked of the layout at the
    // preferred width.
    return QSize(kPreferredWidth, heightForWidth(kPreferredWidth));
}

#include "moc_info_alert_dialog.cpp"
