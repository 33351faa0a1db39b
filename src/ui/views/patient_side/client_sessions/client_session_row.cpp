/*
 * Draws one appointment as a single widget and computes its height for a given width. Text widths
 * and chip sizes come from caches shared by the rows; boxesFor() then divides the space, and since
 * heightForWidth() and paintEvent() both use it, the reserved height matches what is drawn.
 * Paragraph decides whether a text is drawn as a plain line, cut or wrapped. A change in the font
 * database empties the caches and makes the rows measure again.
 */
#include "ui/views/patient_side/client_sessions/client_session_row.h"

#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_icon.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/views/patient_side/client_sessions/client_sessions_view_model.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/patient_side/client_date_tile.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QTextLayout>

#include <cmath>
#include <mutex>
#include <utility>

namespace {

// Pixels between the time and the detail. Measuring and painting must use the same value, or the
// detail would leave its box.
constexpr int kTextSpacing = 2;

// Widths and chip sizes measured once for every row: a long history repeats
// the same few times, details and states. Emptied when the bundled faces
// arrive (just after the first frame), since texts are then measured in them.
struct SharedMeasures {
    // Keyed by the style's address, not its contents, so a style must be a long-lived object: a
    // reused address would return the width measured for another style.
    QHash<std::pair<const AppTextStyle *, QString>, double> advances;
    // The key is the label and whether there is an icon. Tone and choice of icon are left out, so
    // chips that differ only in those share one size.
    QHash<std::pair<QString, bool>, QSize> chips;
};

// The connection is attempted once, on the first measurement, so the application object has to
// exist by then for the caches to follow font changes.
SharedMeasures &shared()
{
    static SharedMeasures measures;
    static std::once_flag once;
    std::call_once(once, [] {
        if (qGuiApp)
            QObject::connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, qGuiApp, [] {
                measures.advances.clear();
                measures.chips.clear();
            });
    });
    return measures;
}

double advanceOf(const QString &text, const AppTextStyle &style)
{
    SharedMeasures &measures = shared();
    // Bounds the memory: once the map has grown past 4096 entries, the next lookup drops it whole.
    // A lost entry costs one more measurement.
    if (measures.advances.size() > 4096)
        measures.advances.clear();
    const std::pair<const AppTextStyle *, QString> key(&style, text);
    const auto found = measures.advances.constFind(key);
    if (found != measures.advances.cend())
        return *found;
    const double advance = TextLine::advance(text, style);
    measures.advances.insert(key, advance);
    return advance;
}

QSize chipSizeOf(const StatusChip::Params &chip)
{
    SharedMeasures &measures = shared();
    const std::pair<QString, bool> key(chip.label, !chip.icon.isNull());
    const auto found = measures.chips.constFind(key);
    if (found != measures.chips.cend())
        return *found;
    const QSize size = StatusChip::sizeFor(chip);
    measures.chips.insert(key, size);
    return size;
}

} // namespace

// A text of the row in one shared style: one line when it fits (drawn as a
// line without a layout of its own), else wrapped at word boundaries like
// TextLine, the layout kept until the width changes.
class ClientSessionRow::Paragraph
{
public:
    // What a text wider than its column does: wrap adds lines and height, elide stays at one line
    // and loses its end.
    enum class Overflow { wrap, elide };

    Paragraph(QString text, const AppTextStyle &style, Overflow overflow = Overflow::wrap)
        : _text(std::move(text)), _style(&style), _overflow(overflow)
    {
    }

    const QString &text() const { return _text; }
    const AppTextStyle &style() const { return *_style; }

    // A negative value means not yet measured, so an empty text with width 0 is still measured
    // only once.
    double natural() const
    {
        if (_natural < 0)
            _natural = advanceOf(_text, *_style);
        return _natural;
    }

    bool fits(double width) const { return natural() <= width; }

    // A text 180 wide takes one line in a column of 200, and no layout is built. In a column of
    // 100 a wrapping text builds its layout to count the lines, while an eliding one still answers
    // 1.
    int lines(double width) const
    {
        return fits(width) || _overflow == Overflow::elide ? 1 : qMax(1, wrapped(width).lineCount());
    }

    // Rounded up once, after multiplying: three lines of 19.5 make 58.5 and so 59, not 60.
    int height(double width) const { return int(std::ceil(lines(width) * _style->lineHeight())); }

    // The branches have to match those in lines(), otherwise the text would be drawn with a
    // different number of lines than its height allows for.
    void paint(QPainter &painter, const QPointF &topLeft, double width, const QColor &color) const
    {
        if (fits(width)) {
            TextLine::paintLine(painter, topLeft, _text, *_style, color);
            return;
        }
        if (_overflow == Overflow::elide) {
            const QString shown = QFontMetricsF(_style->font()).elidedText(_text, Qt::ElideRight, qMax(0.0, width));
            TextLine::paintLine(painter, topLeft, shown, *_style, color);
            return;
        }
        const QTextLayout &layout = wrapped(width);
        const double lh = _style->lineHeight();
        painter.save();
        painter.setPen(color);
        for (int i = 0; i < layout.lineCount(); ++i) {
            QTextLine line = layout.lineAt(i);
            const double ascent = line.ascent();
            const double descent = line.descent();
            // Spreads the style's line height around the glyphs in proportion to ascent and
            // descent. With a line height of 20, ascent 12 and descent 4, the first baseline is 20
            // * 12 / 16 = 15 and the line's top is 3; the second line's top is 23. The test avoids
            // dividing by zero for a font that reports no height.
            const double baseline = i * lh + (ascent + descent > 0 ? lh * ascent / (ascent + descent) : ascent);
            line.setPosition(QPointF(line.position().x(), baseline - ascent));
            line.draw(&painter, topLeft);
        }
        painter.restore();
    }

    void invalidate()
    {
        _natural = -1;
        _layout.reset();
    }

private:
    const QTextLayout &wrapped(double width) const
    {
        // qFuzzyCompare is unreliable when one value is 0, and a squeezed column does have width
        // 0, hence the 1 added to both sides.
        if (_layout && qFuzzyCompare(_layoutWidth + 1, width + 1))
            return *_layout;
        _layout = std::make_unique<QTextLayout>(_text, _style->font());
        _layoutWidth = width;
        QTextOption option;
        // A single word wider than the column is broken inside instead of running under the chip.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        _layout->setTextOption(option);
        _layout->beginLayout();
        while (true) {
            QTextLine line = _layout->createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(qMax(1.0, width));
        }
        _layout->endLayout();
        return *_layout;
    }

    QString _text;
    const AppTextStyle *_style;
    Overflow _overflow;
    // Caches filled from const methods while measuring and painting. _layout is valid only for
    // _layoutWidth, and invalidate() drops what depends on the font.
    mutable double _natural = -1;
    mutable std::unique_ptr<QTextLayout> _layout;
    mutable double _layoutWidth = -1;
};

// The session is read into texts here and not kept, so a changed record needs a new row.
ClientSessionRow::ClientSessionRow(const models::MisSesionHorarioDto &session, bool ruleAbove,
                                   client_sessions_rows::Face face, QWidget *parent)
    : QWidget(parent),
      _face(face),
      _ruleAbove(ruleAbove),
      _caption(ClientSessionsViewModel::weekdayShort(session)),
      _day(ClientSessionsViewModel::dayOfMonth(session))
{
    setObjectName(QStringLiteral("client-sessions-row"));
    const bool desktop = face == client_sessions_rows::Face::desktop;
    _time = std::make_unique<Paragraph>(ClientSessionsViewModel::timeText(session),
                                        desktop ? AppDesktopText::label() : AppTextStyles::label());
    // On a phone the detail stays one line beside the status chip, cut at
    // its end, rather than leaving the therapist's name alone on a line.
    _detail = std::make_unique<Paragraph>(ClientSessionsViewModel::detail(session),
                                          desktop ? AppDesktopText::meta() : AppTextStyles::meta(),
                                          desktop ? Paragraph::Overflow::wrap : Paragraph::Overflow::elide);
    const bool confirmed = session.isConfirmed();
    _chip = StatusChip::Params{.label = ClientSessionsViewModel::statusLabel(session),
                               .tone = confirmed ? StatusChipTone::primary : StatusChipTone::warn};
    // Whether there is an icon is part of the chip's cache key and affects its size, so it has to
    // be set before the first call to metrics().
    if (!desktop)
        _chip.icon = AppIcon(char16_t(confirmed ? 57452 : 57479));

    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The bundled faces load just after the first frame: measure again in them.
    if (qGuiApp)
        connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, this, [this] { invalidate(); });
}

// Defined here because Paragraph is complete only in this file, and unique_ptr needs the complete
// type to delete it.
ClientSessionRow::~ClientSessionRow() = default;

QString ClientSessionRow::paintedText() const
{
    return dateCaption() + QLatin1Char(' ') + dayOfMonth() + QStringLiteral(", ") + timeText() + QStringLiteral(", ")
           + detailText() + QStringLiteral(", ") + statusLabel();
}

QString ClientSessionRow::timeText() const
{
    return _time->text();
}

QString ClientSessionRow::detailText() const
{
    return _detail->text();
}

// Must only drop values, not measure. This slot can run before the one that empties the shared
// caches, and measuring now would bring back widths of the old font. The new measurements come
// with the layout and paint requested at the end.
void ClientSessionRow::invalidate()
{
    _time->invalidate();
    _detail->invalidate();
    _chipSize = QSize();
    _hfwWidth = -1;
    updateGeometry();
    update();
}

ClientSessionRow::Metrics ClientSessionRow::metrics() const
{
    const bool desktop = _face == client_sessions_rows::Face::desktop;
    // A default QSize is invalid, which marks the chip as not yet measured.
    if (!_chipSize.isValid())
        _chipSize = chipSizeOf(_chip);
    return Metrics{.tile = desktop ? 52 : 48, .margin = desktop ? 14 : 12, .gap = desktop ? 14 : 12, .chip = _chipSize};
}

ClientSessionRow::Boxes ClientSessionRow::boxesFor(int width) const
{
    const Metrics m = metrics();
    Boxes boxes;
    // On the desktop, a row 400 wide with a chip of 90 leaves 400 - 52 - 28 - 90 = 230 for the
    // texts. A row too narrow for its fixed parts gives 0, not a negative width.
    boxes.textWidth = qMax(0, width - m.tile - 2 * m.gap - m.chip.width());
    const int time = _time->height(boxes.textWidth);
    const int detail = _detail->height(boxes.textWidth);
    boxes.content = qMax(qMax(m.tile, m.chip.height()), time + kTextSpacing + detail);
    // The two texts share the column's height as a box layout shares it
    // between two growing items: evenly while both fit their half, else the
    // taller keeps its height and the other takes the rest.
    const int available = boxes.content - kTextSpacing;
    // Desktop example with content 52, so 50 available and a half of 25. Time 20 and detail 18
    // both fit their half, so the time gets 25 and the detail starts 27 below the margin. With a
    // detail of 27 the time gets 50 - 27 = 23. With a detail of 36 the content grows to 58, the
    // texts fill it exactly and the time keeps its 20.
    const int half = available / 2;
    if (time + detail >= available)
        boxes.time = time;
    else if (time <= half && detail <= available - half)
        boxes.time = half;
    else if (detail > time)
        boxes.time = available - detail;
    else
        boxes.time = time;
    return boxes;
}

// The width at which both texts fit on one line. It is rounded up so that fits() still holds when
// boxesFor() subtracts the fixed parts again.
QSize ClientSessionRow::sizeHint() const
{
    const Metrics m = metrics();
    const int width =
        m.tile + 2 * m.gap + m.chip.width() + int(std::ceil(qMax(_time->natural(), _detail->natural())));
    return QSize(width, heightForWidth(width));
}

// Grants the texts no width at all but the height of one line each. What a narrow row really needs
// comes from heightForWidth().
QSize ClientSessionRow::minimumSizeHint() const
{
    const Metrics m = metrics();
    const int texts = int(std::ceil(_time->style().lineHeight())) + kTextSpacing
                      + int(std::ceil(_detail->style().lineHeight()));
    return QSize(m.tile + 2 * m.gap + m.chip.width(), 2 * m.margin + qMax(qMax(m.tile, m.chip.height()), texts));
}

// A narrow column can wrap the time, and on the desktop the detail too, so the height depends on
// the width.
bool ClientSessionRow::hasHeightForWidth() const
{
    return true;
}

// Remembers the answer for the last width only. Any new state that affects the height has to reset
// _hfwWidth, as invalidate() does.
int ClientSessionRow::heightForWidth(int width) const
{
    if (width != _hfwWidth) {
        _hfwWidth = width;
        _hfwHeight = boxesFor(width).content + 2 * metrics().margin;
    }
    return _hfwHeight;
}

void ClientSessionRow::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    const Metrics m = metrics();
    const Boxes boxes = boxesFor(width());
    QPainter painter(this);
    // Drawn inside the top margin, so a row is equally high with or without the rule.
    if (_ruleAbove)
        painter.fillRect(QRect(0, 0, width(), 1), palette.border);
    // Placed as the box layouts placed the separate parts: the tile and the
    // chip centred on the content's height, the texts from its top.
    const int tileTop = m.margin + (boxes.content - m.tile) / 2;
    ClientDateTile::paintTile(painter, QRectF(0, tileTop, m.tile, m.tile), _caption, _day, false);
    const double textLeft = m.tile + m.gap;
    _time->paint(painter, QPointF(textLeft, m.margin), boxes.textWidth, palette.color(PaletteRole::text));
    _detail->paint(painter, QPointF(textLeft, m.margin + boxes.time + kTextSpacing), boxes.textWidth,
                   palette.color(PaletteRole::textMuted));
    const int chipTop = m.margin + (boxes.content - m.chip.height()) / 2;
    StatusChip::paintChip(painter, QRectF(QPoint(width() - m.chip.width(), chipTop), m.chip), _chip);
}

#include "moc_client_session_row.cpp"
