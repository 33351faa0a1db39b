/*
 * Finds a search text inside a longer text and paints the longer one with the matches on a
 * coloured background. The ranges are computed when the text or the query changes and kept as
 * offsets into the original text, so they must be renewed together with it. Measuring and painting
 * share one layout routine, which makes the reported height agree with the lines drawn.
 */
#include "ui/widgets/notes/highlighted_text.h"

#include "ui/theme/app_palette.h"

#include <QPainter>
#include <QTextLayout>

QList<HighlightRange> highlightRanges(const QString &texto, const QString &consulta)
{
    // An empty needle has to leave here: it would match at each position without moving `from`
    // forward, and the loop below would not end.
    const QString needle = consulta.trimmed().toLower();
    if (needle.isEmpty())
        return {};
    // Most texts keep their length when lower-cased: positions then match.
    const QString plainLowered = texto.toLower();
    if (plainLowered.size() == texto.size()) {
        QList<HighlightRange> ranges;
        qsizetype from = 0;
        while (true) {
            const qsizetype at = plainLowered.indexOf(needle, from);
            if (at < 0)
                break;
            ranges.append({int(at), int(needle.size())});
            // The search goes on behind the match, so matches do not overlap: "aba" in "ababa"
            // gives only the range at 0.
            from = at + needle.size();
        }
        return ranges;
    }
    // Otherwise the lower-cased text, and for each of its units the original
    // character (by its start) it came from.
    QString lowered;
    lowered.reserve(texto.size());
    // For "İa" the lowered text has three units, the first two from the capital. `origin` starts
    // 0, 0, 1, so a match of "a" at lowered position 2 maps back to position 1.
    QList<int> origin;
    origin.reserve(texto.size());
    for (qsizetype i = 0; i < texto.size();) {
        // A surrogate pair is lowered as one character, since half a pair has no lower case of its
        // own.
        const qsizetype width = (texto[i].isHighSurrogate() && i + 1 < texto.size() && texto[i + 1].isLowSurrogate()) ? 2 : 1;
        const QString lower = texto.mid(i, width).toLower();
        lowered += lower;
        for (qsizetype k = 0; k < lower.size(); ++k)
            origin.append(int(i));
        i += width;
    }
    origin.append(int(texto.size()));

    auto characterEnd = [&](int start) {
        const bool pair = texto[start].isHighSurrogate() && start + 1 < texto.size() && texto[start + 1].isLowSurrogate();
        return start + (pair ? 2 : 1);
    };

    QList<HighlightRange> ranges;
    qsizetype from = 0;
    while (from <= lowered.size() - needle.size()) {
        const qsizetype at = lowered.indexOf(needle, from);
        if (at < 0)
            break;
        const int start = origin[at];
        const int lastUnit = int(at + needle.size() - 1);
        // The range runs to the end of the character that holds the last matched unit, so a match
        // on part of an expanded letter covers the whole letter.
        const int end = std::min(int(texto.size()), characterEnd(origin[lastUnit]));
        // Two matches can map back into the same original character; the later one is dropped to
        // keep the ranges apart.
        if (end > start && (ranges.isEmpty() || start >= ranges.last().start + ranges.last().length))
            ranges.append({start, end - start});
        from = at + needle.size();
    }
    return ranges;
}

HighlightedText::HighlightedText(QString texto, QString consulta, AppTextStyle estilo, QWidget *parent)
    : QWidget(parent), _texto(std::move(texto)), _consulta(std::move(consulta)), _estilo(std::move(estilo))
{
    _ranges = highlightRanges(_texto, _consulta);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void HighlightedText::setTexto(const QString &texto)
{
    if (texto == _texto)
        return;
    _texto = texto;
    _ranges = highlightRanges(_texto, _consulta);
    // Another text may wrap to another height. `setConsulta` leaves this out because a background
    // does not change the line breaks.
    updateGeometry();
    update();
}

void HighlightedText::setConsulta(const QString &consulta)
{
    if (consulta == _consulta)
        return;
    _consulta = consulta;
    _ranges = highlightRanges(_texto, _consulta);
    update();
}

namespace {

double layoutText(QTextLayout &layout, double width, double lineHeight)
{
    layout.beginLayout();
    double y = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(std::max(1.0, width));
        line.setPosition(QPointF(0, y + (lineHeight - line.height()) / 2));
        y += lineHeight;
    }
    layout.endLayout();
    return y;
}

} // namespace

int HighlightedText::heightForWidth(int width) const
{
    QTextLayout layout(_texto, _estilo.font());
    return int(std::ceil(layoutText(layout, width, _estilo.lineHeight())));
}

QSize HighlightedText::sizeHint() const
{
    // Before the widget has a width, the height is estimated for 300 px.
    const int w = width() > 0 ? width() : 300;
    return {w, heightForWidth(w)};
}

void HighlightedText::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    QTextLayout layout(_texto, _estilo.font());
    QList<QTextLayout::FormatRange> formats;
    for (const HighlightRange &range : _ranges) {
        QTextLayout::FormatRange format;
        format.start = range.start;
        format.length = range.length;
        format.format.setBackground(palette.warningSoft);
        formats.append(format);
    }
    layout.setFormats(formats);
    // The formats are set before the layout runs, and their offsets count the same units of
    // `_texto` as the ranges.
    layoutText(layout, width(), _estilo.lineHeight());
    QPainter painter(this);
    painter.setPen(palette.text);
    layout.draw(&painter, QPointF(0, 0));
}
