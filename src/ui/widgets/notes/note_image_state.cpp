/*
 * Takes a photo from an optional address to a picture, and sizes and paints whichever stage it has
 * reached. There are two separate waits: _loading covers asking the owner for an address,
 * _downloading covers fetching the bytes. A renewed address leads straight into a new download.
 * Both waits run as coroutines, which check that the object still exists before touching it. The
 * placeholder counts as a failure when neither wait is running and there is no picture to show.
 */
#include "ui/widgets/notes/note_image_state.h"

#include "ui/common/network_image_loader.h"
#include "ui/theme/app_icon.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/text_line.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace {

std::optional<QString> nonEmpty(std::optional<QString> url)
{
    if (url && url->isEmpty())
        return std::nullopt;
    return url;
}

const QString kCaption = QStringLiteral("No se pudo cargar la imagen");
const QString kRetry = QStringLiteral("Reintentar");

} // namespace

// _givenUrl is initialised from _url, which works because _url is declared before it in the class.
NoteImageState::NoteImageState(QString imagenId, std::optional<QString> url, Refresh onRefrescar, bool enEditor,
                               QObject *parent)
    : QObject(parent), _imagenId(std::move(imagenId)), _url(nonEmpty(url)), _givenUrl(_url),
      _onRefrescar(std::move(onRefrescar)), _enEditor(enEditor)
{
    startDownload();
    // A photo the note names without an address yet (a note reloaded or
    // written again): its address is asked for, never shown as failed unasked.
    if (!_url)
        askForUrl();
}

NoteImageState::~NoteImageState()
{
    // Makes the guards held by suspended coroutines read false, so they return without using the
    // destroyed members.
    _alive.kill();
}

void NoteImageState::setUrl(std::optional<QString> url)
{
    url = nonEmpty(url);
    if (url && url != _url) {
        _url = url;
        _failed = false;
        _loading = false;
        _givenUrl = url;
        startDownload();
        emit changed();
    } else if (!url && _givenUrl) {
        // _givenUrl holds the address the owner supplied, apart from one obtained by refreshing.
        // If the owner passes none again after a refresh succeeded, this branch is skipped and the
        // refreshed address stays in use.
        _givenUrl.reset();
        _url.reset();
        _image = QImage();
        // Makes a download still under way for the dropped address discard its result.
        ++_downloadEpoch;
        _downloading = false;
        askForUrl();
        emit changed();
    }
}

void NoteImageState::setOnRefrescar(Refresh onRefrescar)
{
    const bool had = bool(_onRefrescar);
    _onRefrescar = std::move(onRefrescar);
    // Asks only when the photo had failed for want of anyone to ask; replacing an existing action
    // does not start another request.
    if (!had && _onRefrescar && !_url && _failed && !_loading) {
        askForUrl();
        emit changed();
    }
}

void NoteImageState::askForUrl()
{
    if (_loading)
        return;
    if (!_onRefrescar) {
        // Nobody to ask: that is the failure.
        _failed = true;
        return;
    }
    // Set before the task starts, because runRetry() clears it at the end and a second request is
    // refused while it is true.
    _loading = true;
    _failed = false;
    core::spawn(runRetry(), "NoteImage.address");
}

void NoteImageState::startDownload()
{
    _image = QImage();
    // Each start gets a new number, so a slower download of an earlier address cannot overwrite
    // this one: if number 1 ends after number 2 has begun, its result is dropped.
    ++_downloadEpoch;
    if (!_url) {
        _downloading = false;
        return;
    }
    // A cached picture is used at once and no signal is sent from here; callers emit changed()
    // themselves where it is needed.
    if (const auto hit = NetworkImageLoader::shared().cached(*_url); hit && !hit->isNull()) {
        _image = *hit;
        _downloading = false;
        return;
    }
    _downloading = true;
    core::spawn(download(*_url), "NoteImage.download");
}

core::Task<> NoteImageState::download(QString url)
{
    const core::AliveToken::Guard alive = _alive.guard();
    const quint64 epoch = _downloadEpoch;
    const QImage image = co_await NetworkImageLoader::shared().load(url);
    if (!alive || epoch != _downloadEpoch)
        co_return;
    _downloading = false;
    if (image.isNull()) {
        // The failure content shows now; the flag is set after this frame.
        QTimer::singleShot(0, this, [this, epoch] {
            // The epoch is compared again because a new download may have started before the timer
            // fired.
            if (epoch == _downloadEpoch && !_failed) {
                _failed = true;
                emit changed();
            }
        });
    } else {
        _image = image;
    }
    emit changed();
}

void NoteImageState::retry()
{
    if (_loading || !_onRefrescar)
        return;
    askForUrl();
    emit changed();
}

core::Task<> NoteImageState::runRetry()
{
    const core::AliveToken::Guard alive = _alive.guard();
    // Copied into the coroutine so the action and the id outlive the wait, even if the action is
    // replaced or this object is destroyed meanwhile.
    const Refresh refresh = _onRefrescar;
    const QString id = _imagenId;
    std::optional<QString> fresh;
    try {
        fresh = co_await refresh(id);
    } catch (...) {
        // An exception from the owner's action is treated like an empty answer, so the photo ends
        // as failed instead of staying in the loading stage.
        fresh.reset();
    }
    if (!alive)
        co_return;
    _loading = false;
    _url = nonEmpty(fresh);
    _failed = !_url;
    startDownload();
    emit changed();
}

// A 1200 x 800 picture at width 300 gives 300 x 200, while one 200 wide stays 200 wide. Without a
// picture the height is 88 while waiting, 96 after a failure, and 120 when the retry button needs
// room too.
QSizeF NoteImageState::sizeFor(double width) const
{
    width = std::max(1.0, width);
    if (showsImage()) {
        const double w = std::min(width, double(_image.width()));
        return {w, w * _image.height() / std::max(1, _image.width())};
    }
    const bool failure = !_loading && !_downloading;
    const double height = failure ? (canRetry() ? 120.0 : 96.0) : double(kPlaceholderMinHeight);
    return {width, std::max<double>(kPlaceholderMinHeight, height)};
}

QRectF NoteImageState::retryRect(const QRectF &rect) const
{
    if (_loading || _downloading || showsImage() || !canRetry())
        return {};
    // The button is the label plus 12 pixels on each side. In a box 120 high it spans 76 to 108,
    // below the caption. paint() and the tap handling both use this rectangle, so the label is
    // drawn where taps are accepted.
    const double w = TextLine::advance(kRetry, AppTextStyles::label()) + 24;
    return QRectF(rect.center().x() - w / 2, rect.bottom() - 44, w, 32);
}

void NoteImageState::paint(QPainter &painter, const QRectF &rect) const
{
    const AppPalette &palette = AppPalette::current();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (showsImage()) {
        if (!_enEditor) {
            QPainterPath clip;
            clip.addRoundedRect(rect, 12, 12);
            painter.setClipPath(clip);
        }
        painter.drawImage(rect, _image);
        painter.restore();
        return;
    }
    // Moved in by half the pen's width so the one-pixel border falls inside the rectangle.
    const QRectF box = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(palette.border, 1));
    painter.setBrush(palette.surfaceMuted);
    painter.drawRoundedRect(box, 12, 12);
    const bool failure = !_loading && !_downloading;
    if (!failure) {
        // A small progress circle.
        painter.setPen(QPen(palette.primary, 2.5, Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        const QRectF spinner(rect.center().x() - 10, rect.center().y() - 10, 20, 20);
        // Angles are in sixteenths of a degree: the arc starts at twelve o'clock and runs
        // clockwise through 270 degrees, leaving the upper left quarter open.
        painter.drawArc(spinner, 90 * 16, -270 * 16);
        painter.restore();
        return;
    }
    const QRectF iconBox(rect.center().x() - 12, rect.top() + 14, 24, 24);
    AppIcon(LucideIcons::imageOff).paint(painter, iconBox, 22, palette.textMuted);
    const AppTextStyle &caption = AppTextStyles::caption();
    const double captionWidth = TextLine::advance(kCaption, caption);
    TextLine::paintLine(painter, QPointF(rect.center().x() - captionWidth / 2, iconBox.bottom() + 6), kCaption,
                        caption, palette.textMuted);
    const QRectF retry = retryRect(rect);
    if (!retry.isEmpty()) {
        const AppTextStyle &label = AppTextStyles::label();
        const double labelWidth = TextLine::advance(kRetry, label);
        TextLine::paintLine(painter,
                            QPointF(retry.center().x() - labelWidth / 2, retry.center().y() - label.lineHeight() / 2),
                            kRetry, label, palette.primary);
    }
    painter.restore();
}
