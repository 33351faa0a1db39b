/*
 * Draws the lock screen of a wide window: a generated, blurred sketch of the application under a
 * veil, and on top a scrollable card with the texts, the proof form, the unlock button and the
 * account line. The constructor builds the widgets once and ends with refresh(), which reads the
 * service and sets texts, visibility and handlers. The button and the form's submit both pass
 * through pressUnlock() to the host's actions, so nothing here changes the lock directly. Painting
 * takes its picture from blurredOutline(), whose static cache is shared by the covers and redrawn
 * when the width or a colour in it changes.
 */
#include "ui/widgets/session/desktop_privacy_cover.h"

#include "services/session/privacy_lock_service.h"
#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/box_shadow.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/session/privacy_proof_form.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/common/text_link.h"
#include "ui/widgets/common/app_scroll_area.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <array>
#include <cmath>
#include <vector>

namespace {

constexpr int kCardPadding = 36;
constexpr double kCardRadius = 24;
// With an opaque background colour, the veil leaves contrasts in the outline at 28 % of their
// strength.
constexpr double kVeilOpacity = 0.72;

// Three box blurs approximate a Gaussian of `sigma` (premultiplied ARGB).
std::array<int, 3> boxSizes(double sigma)
{
    // A box of width w has the variance (w * w - 1) / 12, and three passes add up to sigma
    // squared. For sigma 6 the ideal width is sqrt(145), about 12.04.
    const double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
    int lower = int(std::floor(ideal));
    // Widths must be odd so that a box has a centre pixel and the blur does not shift the picture:
    // 12 becomes 11, and upper is then 13.
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    // How many of the three passes use the narrower box. With sigma 6 and lower 11 this is (432 -
    // 363 - 132 - 9) / -48 = 1.5, rounded to 2, so the sizes are 11, 11 and 13.
    const double m = std::round((12 * sigma * sigma - 3.0 * lower * lower - 12.0 * lower - 9) / (-4.0 * lower - 4));
    std::array<int, 3> sizes{};
    for (int i = 0; i < 3; ++i)
        sizes[i] = i < m ? lower : upper;
    return sizes;
}

// `in` is contiguous; `out` steps by `stride`.
void boxBlurLine(const QRgb *in, QRgb *out, int count, int stride, int radius)
{
    // A running sum keeps the cost per pixel independent of the radius. `in` and `out` must not
    // overlap, because pixels already passed are read again when they leave the window.
    const double scale = 1.0 / (2 * radius + 1);
    std::array<double, 4> sum{};
    const auto channels = [](QRgb p) {
        return std::array<double, 4>{double(qAlpha(p)), double(qRed(p)), double(qGreen(p)), double(qBlue(p))};
    };
    // Past either end the edge pixel repeats, so the window holds 2 * radius + 1 samples
    // everywhere and the borders do not fade. The clamp needs a count of at least 1.
    const auto at = [&](int i) { return in[std::clamp(i, 0, count - 1)]; };
    for (int i = -radius; i <= radius; ++i) {
        const auto c = channels(at(i));
        for (int k = 0; k < 4; ++k)
            sum[k] += c[k];
    }
    for (int i = 0; i < count; ++i) {
        out[i * stride] = qRgba(int(std::lround(sum[1] * scale)), int(std::lround(sum[2] * scale)),
                                int(std::lround(sum[3] * scale)), int(std::lround(sum[0] * scale)));
        // Moves the window on by one pixel: with radius 5 at i = 10, pixel 16 enters and pixel 5
        // leaves. The sums are whole numbers held in doubles, so no rounding error builds up along
        // the line.
        const auto add = channels(at(i + radius + 1));
        const auto drop = channels(at(i - radius));
        for (int k = 0; k < 4; ++k)
            sum[k] += add[k] - drop[k];
    }
}

// Blurs in place. Each box size runs over the rows and then the columns, which matches a square
// box apart from rounding and costs far less.
void gaussianBlur(QImage &image, double sigma)
{
    // Averages are right only for premultiplied colours; otherwise the hidden colour of
    // transparent pixels would leak into their neighbours. The format also guarantees the 32 bits
    // per pixel that the QRgb casts below rely on.
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = image.width();
    const int h = image.height();
    if (w == 0 || h == 0)
        return;
    // Holds the unblurred copy of one row or one column at a time, hence the longer side.
    std::vector<QRgb> scratch(size_t(std::max(w, h)));
    for (const int size : boxSizes(sigma)) {
        const int radius = (size - 1) / 2;
        for (int y = 0; y < h; ++y) {
            auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
            std::copy(row, row + w, scratch.begin());
            boxBlurLine(scratch.data(), row, w, 1, radius);
        }
        // Counted in pixels and taken from the image, not from w, since scan lines may be padded.
        const int stride = int(image.bytesPerLine() / sizeof(QRgb));
        auto *bits = reinterpret_cast<QRgb *>(image.bits());
        for (int x = 0; x < w; ++x) {
            for (int y = 0; y < h; ++y)
                scratch[size_t(y)] = bits[y * stride + x];
            boxBlurLine(scratch.data(), bits + x, h, stride, radius);
        }
    }
}

// Scales the alpha the colour already has: 0.5 faded by 0.7 gives 0.35.
QColor faded(QColor color, double opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

} // namespace

QImage DesktopPrivacyCover::blurredOutline(int width)
{
    const AppPalette &palette = AppPalette::current();
    struct Cached {
        int width = -1;
        QRgb background = 0, surface = 0, muted = 0;
        QImage image;
    };
    // Holds a single picture, so switching between two widths redraws and blurs each time. Nothing
    // guards it against use from several threads.
    static Cached cache;
    // The key covers the three palette colours drawn below. A further colour in the drawing must
    // join it, or a theme change would keep showing the old picture.
    if (cache.width == width && cache.background == palette.background.rgba() &&
        cache.surface == palette.surface.rgba() && cache.muted == palette.surfaceMuted.rgba())
        return cache.image;

    // A width of 0 still gets a one-pixel image, so that the painter has something valid to draw
    // on.
    QImage image(std::max(1, width), int(kOutlineHeight), QImage::Format_ARGB32_Premultiplied);
    image.fill(palette.background);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The sidebar: a column 268 wide with its ten rows.
    painter.fillRect(QRectF(0, 0, 268, kOutlineHeight), palette.background);
    painter.setBrush(faded(palette.surfaceMuted, 0.7));
    const std::array<double, 10> rowHeights{26, 40, 30, 30, 30, 30, 30, 30, 30, 30};
    double y = 24;
    // The rows start at y = 24, 64, 118 and so on: each height plus a gap of 14.
    for (double h : rowHeights) {
        painter.drawRoundedRect(QRectF(20, y, 228, h), 10, 10);
        y += h + 14;
    }
    // The page: a title bar, a row of two cards (2 : 1) and one tall card.
    painter.setBrush(palette.surface);
    const double left = 268 + 32;
    // For a width of 1280 this is 948, split below into cards of about 618.7 and 309.3 with the
    // gap of 20 between them. The limits at 0 keep narrow widths from giving negative rectangles.
    const double contentWidth = std::max(0.0, width - left - 32);
    painter.drawRoundedRect(QRectF(left, 32, 216, 24), 8, 8);
    const double rowTop = 32 + 24 + 28;
    const double gap = 20;
    const double wide = std::max(0.0, (contentWidth - gap) * 2 / 3);
    painter.drawRoundedRect(QRectF(left, rowTop, wide, 256), 20, 20);
    painter.drawRoundedRect(QRectF(left + wide + gap, rowTop, std::max(0.0, contentWidth - wide - gap), 256), 20, 20);
    painter.drawRoundedRect(QRectF(left, rowTop + 256 + gap, contentWidth, 296), 20, 20);
    // The painter must let go of the image before the blur converts it and writes to its pixels.
    painter.end();
    gaussianBlur(image, kOutlineSigma);

    cache = {width, palette.background.rgba(), palette.surface.rgba(), palette.surfaceMuted.rgba(), image};
    return image;
}

namespace {

// The card with its shadow; it keeps room around itself for the shadow.
class CoverCard final : public QWidget
{
public:
    static constexpr int kShadowDrop = 24;
    static BoxShadow shadow()
    {
        return BoxShadow(faded(AppPalette::current().text, 0.16), QPointF(0, kShadowDrop), 64);
    }
    // Only the extent is used, so the black is never drawn. Drop and blur must stay equal to those
    // in shadow(), or the room would no longer fit the painted shadow.
    static int shadowRoom() { return int(std::ceil(BoxShadow(Qt::black, QPointF(0, kShadowDrop), 64).extent())); }

    explicit CoverCard(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("privacy-card"));
        const int room = shadowRoom();
        // The shadow falls below the card: above it, it reaches twice its
        // drop less far, and the room it does not need there keeps the card
        // (with the password's error line) inside an 800 px window.
        setContentsMargins(room, room - 2 * kShadowDrop, room, room);
        // The room on both sides comes on top of the card's width, so box() stays 440 wide and,
        // inside the padding of 36, the column gets 368.
        setFixedWidth(DesktopPrivacyCover::kCardWidth + 2 * room);
    }

    QRectF box() const { return QRectF(contentsRect()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppPalette &palette = AppPalette::current();
        shadow().paint(painter, box(), kCardRadius);
        QPainterPath path;
        // A one-pixel pen is centred on its path; the inset of half a pixel puts the straight
        // edges on whole pixels and keeps the border inside the box.
        path.addRoundedRect(box().adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius, kCardRadius);
        painter.fillPath(path, palette.surface);
        painter.setPen(QPen(palette.border, 1));
        painter.drawPath(path);
    }
};

// The lock in a 64 x 64 tile.
class LockTile final : public QWidget
{
public:
    explicit LockTile(QWidget *parent) : QWidget(parent) { setFixedSize(64, 64); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppPalette &palette = AppPalette::current();
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 20, 20);
        painter.fillPath(path, palette.primarySoft);
        AppIcon(LucideIcons::lock).paint(painter, QRectF(17, 17, 30, 30), 30, palette.primary);
    }
};

} // namespace

DesktopPrivacyCover::DesktopPrivacyCover(PrivacyLockService &service, PrivacyCoverActions actions, QWidget *parent)
    : QWidget(parent), _service(service), _actions(std::move(actions))
{
    setObjectName(QStringLiteral("privacy-cover"));
    // Qt does not clear the area before painting, so paintEvent() has to cover all of it.
    setAttribute(Qt::WA_OpaquePaintEvent);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new AppScrollArea(this);
    _scroll = scroll;
    outer->addWidget(_scroll);

    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *centre = new QVBoxLayout(content);
    centre->setContentsMargins(24, 24, 24, 24);
    centre->addStretch(1);

    auto *card = new CoverCard(content);
    auto *column = new QVBoxLayout(card);
    // The card keeps its shadow's room as its own margins; the padding comes inside.
    column->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
    column->setSpacing(20);

    auto *tile = new LockTile(card);
    column->addWidget(tile, 0, Qt::AlignHCenter);

    auto *title = new TextLine(QStringLiteral("Halvora está bloqueada"), AppTextStyles::display(26, 32),
                               PaletteRole::text, card);
    title->setObjectName(QStringLiteral("privacy-title"));
    title->setAlignment(Qt::AlignHCenter);
    title->setHeading(true);
    column->addWidget(title);

    // The number comes from the service's constant, so the text follows a change of the idle
    // limit.
    auto *explain = new TextLine(QStringLiteral("Protegiendo tu privacidad y la de tus pacientes. Se bloquea tras ") +
                                     QString::number(PrivacyLockService::idleMinutes) +
                                     QStringLiteral(" minutos sin uso."),
                                 AppDesktopText::body(), PaletteRole::textMuted, card);
    explain->setObjectName(QStringLiteral("privacy-explain"));
    explain->setAlignment(Qt::AlignHCenter);
    column->addWidget(explain);

    _noDeviceLock = new TextLine(QStringLiteral("Esta compu no tiene un bloqueo de pantalla configurado."),
                                 AppDesktopText::metaStrong(), PaletteRole::text, card);
    _noDeviceLock->setObjectName(QStringLiteral("privacy-no-device-lock"));
    _noDeviceLock->setAlignment(Qt::AlignHCenter);
    column->addWidget(_noDeviceLock);

    _proof = new PrivacyProofForm(false, card);
    // Submitting the form takes the same path as the button, including the check for a running
    // unlock.
    _proof->setOnSubmit([this] { pressUnlock(); });
    column->addWidget(_proof);

    AppButton::Params buttonParams;
    buttonParams.variant = AppButtonVariant::primary;
    buttonParams.size = AppButtonSize::regular;
    buttonParams.height = 48;
    buttonParams.fullWidth = true;
    _button = new AppButton(buttonParams, card);
    _button->setObjectName(QStringLiteral("privacy-unlock"));
    column->addWidget(_button);

    auto *account = new QWidget(card);
    auto *accountRow = new QHBoxLayout(account);
    accountRow->setContentsMargins(0, 0, 0, 0);
    accountRow->setSpacing(6);
    accountRow->addStretch(1);
    _email = new TextLine(QString(), AppDesktopText::meta(), PaletteRole::textMuted, account);
    _email->setObjectName(QStringLiteral("privacy-email"));
    _email->setMaxLines(1);
    accountRow->addWidget(_email);
    _signOut = new TextLink({QStringLiteral("Cerrar sesión"), AppDesktopText::meta().withWeight(600),
                             PaletteRole::primary, {}, true},
                            account);
    _signOut->setObjectName(QStringLiteral("privacy-sign-out"));
    accountRow->addWidget(_signOut);
    accountRow->addStretch(1);
    column->addWidget(account);

    // Centred by stretches, not by alignment, so the card's wrapping texts get
    // the height their width needs.
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(card);
    row->addStretch(1);
    centre->addLayout(row);
    centre->addStretch(1);
    scroll->setContent(content);

    // Must come last: refresh() uses the labels, form, button and link created above.
    refresh(false);
}

void DesktopPrivacyCover::pressUnlock()
{
    _actions.pressUnlock(_service, *_proof);
}

void DesktopPrivacyCover::clearProof()
{
    _proof->clear();
}

// Can be called repeatedly, since it sets each state outright and does not depend on the previous
// one.
void DesktopPrivacyCover::refresh(bool signingOut)
{
    const bool available = _service.deviceLockAvailable();
    const bool unlocking = _service.isUnlocking();
    const IdentityProofKind kind = _service.proofKind();
    _noDeviceLock->setVisible(!available);
    _proof->setVisible(!available);
    // The form is left as it was while the device lock is available, because it is hidden then.
    if (!available)
        _proof->refresh(kind, _service.proofError(), unlocking);

    // Starts from the current parameters so that the variant, size, height and full width set in
    // the constructor survive.
    AppButton::Params params = _button->params();
    params.label = available ? QStringLiteral("Desbloquear con Windows Hello") : QStringLiteral("Desbloquear");
    params.icon = available ? AppIcon(LucideIcons::fingerprint) : AppIcon();
    // An empty handler while an unlock runs keeps a second press from asking again.
    params.onPressed = unlocking ? std::function<void()>() : std::function<void()>([this] { pressUnlock(); });
    _button->setParams(params);
    // Without an authenticator and without a way to prove the session, only
    // signing out is offered.
    _button->setVisible(available || kind != IdentityProofKind::none);

    const std::optional<QString> email = _service.sessionEmail();
    _email->setVisible(email.has_value());
    // The dot separates the address from the sign-out link; without an address both go and the
    // link stands alone.
    _email->setText(email ? *email + QStringLiteral(" ·") : QString());
    _signOut->setText(signingOut ? QStringLiteral("Cerrando sesión…") : QStringLiteral("Cerrar sesión"));
    // The empty handler blocks a second request while signing out; refresh(false) puts the host's
    // action back.
    _signOut->setOnPressed(signingOut ? std::function<void()>() : _actions.signOut);
}

void DesktopPrivacyCover::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const AppPalette &palette = AppPalette::current();
    // The background goes first because the outline is only 1000 high: in a taller window the rest
    // would otherwise stay unpainted. The veil comes last and covers both parts alike.
    painter.fillRect(rect(), palette.background);
    painter.setClipRect(rect());
    painter.drawImage(QPointF(0, 0), blurredOutline(width()));
    painter.fillRect(rect(), faded(palette.background, kVeilOpacity));
}
