#include "ui/widgets/common/text_line.h"

#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <cmath>
#include <limits>
#include <mutex>

struct TextLine::Layout {
    double width = -1;
    QTextLayout text;
    int shownLines = 0;
    bool elided = false;
    QString elidedLast; // replaces the last shown line when elided
    QList<QColor> runColours; // the run colours the formats were made with
    // Widths at which the text breaks into the same lines: every line still
    // fits from `keepFrom`, and below `keepBelow` no line can take the first
    // word of the next. Empty (keepFrom above keepBelow) where the lines
    // depend on the width in other ways.
    double keepFrom = 1;
    double keepBelow = 0;
    std::unique_ptr<Layout> older; // the layout used before this one, if kept
};

namespace {

// Layouts kept per text, each for the widths it serves.
constexpr int kKeptLayouts = 3;

// Keeps half a pixel clear of each limit: a glyph's overhang and rounding stay
// on the safe side, where the text is laid out again.
constexpr double kKeepMargin = 0.5;

// The font of the text at `position` in `layout`.
QFont fontAt(const QTextLayout &layout, int position)
{
    const QList<QTextLayout::FormatRange> formats = layout.formats();
    for (const QTextLayout::FormatRange &range : formats)
        if (position >= range.start && position < range.start + range.length && range.format.hasProperty(QTextFormat::FontFamilies))
            return range.format.font();
    return layout.font();
}

// Sets the widths over which `layout`'s lines stay as they are: the greedy
// line breaking gives the same lines while each line fits and no line could
// take the first word of the next (up to its next break opportunity).
void findKeptWidths(const QString &shown, const QTextLayout &layout, int lineCount, double &keepFrom,
                    double &keepBelow)
{
    keepFrom = 1;
    keepBelow = 0;
    double widest = 0;
    double below = std::numeric_limits<double>::infinity();
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, shown);
    for (int i = 0; i < lineCount; ++i) {
        const QTextLine line = layout.lineAt(i);
        widest = qMax(widest, line.naturalTextWidth());
        if (i + 1 == lineCount)
            break;
        const QTextLine next = layout.lineAt(i + 1);
        const int start = next.textStart();
        if (start > 0 && shown.at(start - 1) == QChar::LineSeparator)
            continue; // a break of the text's own
        breaks.setPosition(start);
        if (!breaks.isAtBoundary())
            return; // a word cut where it did not fit: the cut moves with the width
        int end = breaks.toNextBoundary();
        const int nextEnd = next.textStart() + next.textLength();
        if (end < 0 || end > nextEnd)
            end = nextEnd;
        while (end > start && shown.at(end - 1).isSpace())
            --end;
        const double word = next.cursorToX(end) - next.cursorToX(start);
        // The line's natural width leaves out the spaces it ends with; the
        // next word would come after them.
        int spaces = start;
        while (spaces > line.textStart() && shown.at(spaces - 1).isSpace())
            --spaces;
        const double gap = QFontMetricsF(fontAt(layout, spaces)).horizontalAdvance(shown.mid(spaces, start - spaces));
        below = qMin(below, line.naturalTextWidth() + gap + word);
    }
    keepFrom = widest + kKeepMargin;
    keepBelow = below - kKeepMargin;
}

} // namespace

TextLine::TextLine(QWidget *parent) : TextLine(QString(), AppTextStyles::body(), PaletteRole::text, parent) {}

TextLine::TextLine(const QString &text, const AppTextStyle &style, ThemeColor color, QWidget *parent)
    : QWidget(parent), _text(text), _style(style), _color(color)
{
    applySizePolicy();
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    // The bundled faces load just after the first frame: a text measured
    // before then is measured again in its own face.
    if (qGuiApp)
        connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, this, [this] { invalidate(); });
}

TextLine::~TextLine() = default;

QString TextLine::displayText() const
{
    QString shown = _upperCase ? _text.toUpper() : _text;
    for (const Run &run : _runs)
        shown += run.text;
    return shown;
}

namespace {

// QTextLayout breaks lines only at the Unicode line separator.
QString forLayout(QString text)
{
    return text.replace(QLatin1Char('\n'), QChar::LineSeparator);
}

} // namespace

void TextLine::applySizePolicy()
{
    // A wrapping paragraph must be allowed to grow to the height its width
    // needs: layouts cap height-for-width items at their maximum height.
    // A one-line text that elides asks for its whole width and shrinks
    // down to its floor (minimumSizeHint) when its row has less.
    QSizePolicy policy = sizePolicy();
    if (_elide && _maxLines == 1)
        policy.setHorizontalPolicy(QSizePolicy::Preferred);
    policy.setVerticalPolicy(_maxLines == 1 ? QSizePolicy::Fixed : QSizePolicy::Preferred);
    policy.setHeightForWidth(_maxLines != 1);
    setSizePolicy(policy);
}

void TextLine::invalidate()
{
    _layout.reset();
    _naturalWidth = -1;
    updateGeometry();
    update();
}

void TextLine::setText(const QString &text)
{
    if (text == _text)
        return;
    _text = text;
    invalidate();
}

void TextLine::setStyle(const AppTextStyle &style)
{
    if (style == _style)
        return;
    _style = style;
    invalidate();
}

void TextLine::setColor(ThemeColor color)
{
    if (color == _color)
        return;
    _color = color;
    update();
}

void TextLine::setFixedColor(std::optional<QColor> color)
{
    if (color == _fixedColor)
        return;
    _fixedColor = color;
    update();
}

void TextLine::setMaxLines(int maxLines)
{
    if (maxLines == _maxLines)
        return;
    _maxLines = qMax(0, maxLines);
    applySizePolicy();
    invalidate();
}

void TextLine::setElide(bool elide)
{
    if (elide == _elide)
        return;
    _elide = elide;
    applySizePolicy();
    invalidate();
}

void TextLine::setUpperCase(bool upperCase)
{
    if (upperCase == _upperCase)
        return;
    _upperCase = upperCase;
    invalidate();
}

void TextLine::setAlignment(Qt::Alignment alignment)
{
    if (alignment == _alignment)
        return;
    _alignment = alignment;
    invalidate();
}

void TextLine::setRuns(QList<Run> runs)
{
    // Lists of cards set their runs on every update: equal runs keep the
    // measured text.
    if (runs == _runs)
        return;
    _runs = std::move(runs);
    invalidate();
}

void TextLine::setHeading(bool heading)
{
    _heading = heading;
}

double TextLine::lineHeight() const
{
    double height = _style.lineHeight();
    for (const Run &run : _runs)
        height = qMax(height, run.style.lineHeight());
    return height;
}

const TextLine::Layout &TextLine::layoutFor(double width) const
{
    const Qt::Alignment horizontal = _alignment & Qt::AlignHorizontal_Mask;
    const bool leftAligned = horizontal == 0 || horizontal == Qt::AlignLeft || horizontal == Qt::AlignLeading;
    auto serves = [&](Layout &layout) {
        if (qFuzzyCompare(layout.width + 1, width + 1))
            return true;
        // A left-aligned text that fits on one line at the old width and at
        // the new one is laid out the same at both: a page being widened
        // keeps its labels' layouts instead of shaping every text again on
        // each step.
        if (width > 0 && layout.width > 0 && !layout.elided && layout.text.lineCount() == 1 && leftAligned) {
            const double natural = naturalWidth();
            if (natural <= width && natural <= layout.width) {
                layout.width = width;
                return true;
            }
        }
        // A wrapped text keeps its lines across the widths where the line
        // breaking would find the same ones.
        if (width > 0 && layout.keepFrom <= width && width <= layout.keepBelow) {
            layout.width = width;
            return true;
        }
        return false;
    };
    if (_layout && serves(*_layout))
        return *_layout;
    // One layout pass measures a text at a few widths (a flexible row tries
    // its items at more than one): the last few layouts are kept, the one
    // used last in front.
    int kept = 1;
    for (Layout *newer = _layout.get(); newer && newer->older; newer = newer->older.get(), ++kept) {
        if (kept >= kKeptLayouts) {
            newer->older.reset();
            break;
        }
        if (serves(*newer->older)) {
            std::unique_ptr<Layout> found = std::move(newer->older);
            newer->older = std::move(found->older);
            found->older = std::move(_layout);
            _layout = std::move(found);
            return *_layout;
        }
    }
    auto fresh = std::make_unique<Layout>();
    fresh->older = std::move(_layout);
    _layout = std::move(fresh);
    Layout &l = *_layout;
    l.width = width;
    const QString shown = forLayout(displayText());
    l.text.setText(shown);
    l.text.setFont(_style.font());
    QTextOption option;
    option.setWrapMode(_maxLines == 1 ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setAlignment(_alignment);
    l.text.setTextOption(option);

    QList<QTextLayout::FormatRange> formats;
    int start = int((_upperCase ? _text.toUpper() : _text).size());
    for (const Run &run : _runs) {
        QTextLayout::FormatRange range;
        range.start = start;
        range.length = int(run.text.size());
        range.format.setFont(run.style.font());
        const QColor colour = run.color.resolve();
        range.format.setForeground(colour);
        l.runColours << colour;
        formats << range;
        start += range.length;
    }
    l.text.setFormats(formats);

    const double available = width > 0 ? width : 1e6;
    l.text.beginLayout();
    int count = 0;
    while (true) {
        QTextLine line = l.text.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(available);
        ++count;
    }
    l.text.endLayout();

    l.shownLines = _maxLines > 0 ? qMin(count, _maxLines) : count;
    l.elided = false;
    if (_elide && l.shownLines > 0) {
        const QTextLine last = l.text.lineAt(l.shownLines - 1);
        const bool cut = count > l.shownLines || last.naturalTextWidth() > available + 0.5;
        if (cut) {
            // The last line keeps to its own paragraph: the lines after it
            // are cut, never run into it (a heading glued to the sentence
            // before it reads as part of that sentence).
            QString rest = shown.mid(last.textStart());
            const qsizetype paragraphEnd = rest.indexOf(QChar::LineSeparator);
            const bool more = paragraphEnd >= 0 && !rest.mid(paragraphEnd + 1).trimmed().isEmpty();
            if (paragraphEnd >= 0)
                rest.truncate(paragraphEnd);
            rest = rest.simplified();
            if (more)
                rest += QChar(0x2026);
            QFontMetricsF metrics(_style.font());
            l.elidedLast = metrics.elidedText(rest, Qt::ElideRight, available);
            l.elided = true;
        }
    }
    if (width > 0 && leftAligned && !l.elided && l.shownLines == count && count > 1)
        findKeptWidths(shown, l.text, count, l.keepFrom, l.keepBelow);
    return l;
}

int TextLine::lineCount(double width) const
{
    // A text that fits on one line takes one at any wider width: asking for
    // heights while a page is resized then lays nothing out again, and the
    // layout kept for painting stays.
    if (width > 0 && naturalWidth() <= width && !displayText().contains(QLatin1Char('\n')))
        return 1;
    return qMax(1, layoutFor(width).shownLines);
}

bool TextLine::isElided() const
{
    return layoutFor(width()).elided;
}

double TextLine::elisionFloor() const
{
    const QString shown = displayText();
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, shown);
    qsizetype end = 0;
    for (int i = 0; i < kElisionFloorCharacters && end >= 0 && end < shown.size(); ++i)
        end = characters.toNextBoundary();
    if (end < 0 || end >= shown.size())
        return naturalWidth();
    const AppTextStyle style = _runs.isEmpty() || end <= (_upperCase ? _text.toUpper() : _text).size()
        ? _style
        : _runs.first().style;
    return std::min(naturalWidth(), advance(shown.left(end).trimmed() + QChar(0x2026), style));
}

double TextLine::naturalWidth() const
{
    if (_naturalWidth >= 0)
        return _naturalWidth;
    QTextLayout probe(forLayout(displayText()), _style.font());
    QList<QTextLayout::FormatRange> formats;
    int start = int((_upperCase ? _text.toUpper() : _text).size());
    for (const Run &run : _runs) {
        QTextLayout::FormatRange range;
        range.start = start;
        range.length = int(run.text.size());
        range.format.setFont(run.style.font());
        formats << range;
        start += range.length;
    }
    probe.setFormats(formats);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    probe.setTextOption(option);
    probe.beginLayout();
    double natural = 0;
    while (true) {
        QTextLine line = probe.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(1e6);
        natural = qMax(natural, line.naturalTextWidth());
    }
    probe.endLayout();
    _naturalWidth = natural;
    return natural;
}

QList<QRectF> TextLine::lineRects() const
{
    QList<QRectF> rects;
    const Layout &l = layoutFor(width());
    const double lh = lineHeight();
    for (int i = 0; i < l.shownLines; ++i) {
        const QTextLine line = l.text.lineAt(i);
        double w = qMin(double(width()), line.naturalTextWidth());
        double x = 0;
        if (_alignment & Qt::AlignRight)
            x = width() - w;
        else if (_alignment & Qt::AlignHCenter)
            x = (width() - w) / 2;
        rects << QRectF(x, i * lh, w, lh);
    }
    return rects;
}

double TextLine::advance(const QString &text, const AppTextStyle &style)
{
    return QFontMetricsF(style.font()).horizontalAdvance(text);
}

namespace {

// A one-line label shaped once: its glyphs, placed with the baseline at
// `ascent` below the top.
struct ShapedLine {
    QList<QGlyphRun> glyphs;
    double ascent = 0;
    double baseline = 0; // from the top of the style's line box
};

struct ShapedLineKey {
    QString text;
    QFont font;
    double lineHeight;
    bool operator==(const ShapedLineKey &other) const = default;
};

size_t qHash(const ShapedLineKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.text, key.font, key.lineHeight);
}

QHash<ShapedLineKey, ShapedLine> &shapedLines()
{
    static QHash<ShapedLineKey, ShapedLine> lines;
    return lines;
}

constexpr qsizetype kShapedLineLimit = 2000;

} // namespace

void TextLine::paintLine(QPainter &painter, const QPointF &topLeft, const QString &text, const AppTextStyle &style,
                         const QColor &color)
{
    // Buttons, tags and fields paint their labels on every repaint of a page
    // (each step of a window resize): the labels are shaped once and kept.
    // Faces loaded later shape the labels again.
    static std::once_flag once;
    std::call_once(once, [] {
        if (qGuiApp)
            QObject::connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, qGuiApp, [] { shapedLines().clear(); });
    });
    QHash<ShapedLineKey, ShapedLine> &shaped = shapedLines();
    const QFont font = style.font();
    const ShapedLineKey key{text, font, style.lineHeight()};
    auto found = shaped.constFind(key);
    if (found == shaped.constEnd()) {
        if (shaped.size() >= kShapedLineLimit)
            shaped.clear();
        const QFontMetricsF metrics(font);
        const double ascent = metrics.ascent();
        const double descent = metrics.descent();
        const double lh = style.lineHeight();
        ShapedLine line;
        line.baseline = ascent + descent > 0 ? lh * ascent / (ascent + descent) : ascent;
        QTextLayout layout(text, font);
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine only = layout.createLine();
        if (only.isValid())
            only.setLineWidth(1e6);
        layout.endLayout();
        if (only.isValid()) {
            line.ascent = only.ascent();
            line.glyphs = layout.glyphRuns();
        }
        found = shaped.insert(key, line);
    }
    if (found->glyphs.isEmpty())
        return;
    const QPointF origin(topLeft.x(), topLeft.y() + found->baseline - found->ascent);
    painter.save();
    painter.setPen(color);
    for (const QGlyphRun &run : found->glyphs)
        painter.drawGlyphRun(origin, run);
    painter.restore();
}

QSize TextLine::sizeHint() const
{
    return QSize(int(std::ceil(naturalWidth())), int(std::ceil(lineHeight())));
}

QSize TextLine::minimumSizeHint() const
{
    if (_maxLines == 1 && !_elide)
        return sizeHint();
    const int floor = _maxLines == 1 ? int(std::ceil(elisionFloor())) : 0;
    return QSize(floor, int(std::ceil(lineHeight())));
}

bool TextLine::hasHeightForWidth() const
{
    return _maxLines != 1;
}

int TextLine::heightForWidth(int width) const
{
    return int(std::ceil(lineCount(width) * lineHeight()));
}

void TextLine::resizeEvent(QResizeEvent *event)
{
    // The kept layout is tied to its width (layoutFor): a new width lays the
    // text out again only where the lines can differ.
    QWidget::resizeEvent(event);
}

void TextLine::paintEvent(QPaintEvent *)
{
    if (_layout && !_runs.isEmpty()) {
        // Run colours live in the layout's formats: a theme switch rebuilds it.
        QList<QColor> now;
        for (const Run &run : _runs)
            now << run.color.resolve();
        if (now != _layout->runColours)
            _layout.reset();
    }
    const Layout &l = layoutFor(width());
    if (l.shownLines == 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QColor color = _fixedColor.value_or(_color.resolve());
    const double lh = lineHeight();

    // The line box is the style's line height; the extra leading is shared
    // in proportion to ascent and descent.
    painter.setPen(color);
    for (int i = 0; i < l.shownLines; ++i) {
        QTextLine line = l.text.lineAt(i);
        const double ascent = line.ascent();
        const double descent = line.descent();
        const double baseline = i * lh + (ascent + descent > 0 ? lh * ascent / (ascent + descent) : ascent);
        if (l.elided && i == l.shownLines - 1) {
            painter.setFont(_style.font());
            painter.setPen(color);
            QFontMetricsF metrics(_style.font());
            double x = 0;
            const double w = metrics.horizontalAdvance(l.elidedLast);
            if (_alignment & Qt::AlignRight)
                x = width() - w;
            else if (_alignment & Qt::AlignHCenter)
                x = (width() - w) / 2;
            painter.drawText(QPointF(x, baseline), l.elidedLast);
            continue;
        }
        line.setPosition(QPointF(line.position().x(), baseline - ascent));
        line.draw(&painter, QPointF(0, 0));
    }
}

#include "moc_text_line.cpp"
