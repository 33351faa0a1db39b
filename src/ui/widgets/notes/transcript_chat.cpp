/*
 * Paints a whole transcript in one widget and shapes the text of a turn when it is needed, so long
 * sessions open quickly. setParams rebuilds the rows, relayout gives each a height, estimated or
 * exact, and placeFrom sums the heights into `_tops`. measureVisible, paintEvent and reveal then
 * replace estimates with exact layouts. A row's size counts only while its width equals
 * `_layoutWidth`, and `_tops` must hold one entry more than `_rows` before rowRect is used. Focus
 * requests pass through scheduleReveal and reveal, which skip the token served last.
 */
#include "ui/widgets/notes/transcript_chat.h"

#include "core/overlay_host.h"
#include "core/motion.h"
#include "core/service_locator.h"
#include "core/snackbar_service.h"
#include "platform/clipboard.h"
#include "text/reference_grammar.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/widgets/common/painted_list_keys.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/notes/highlighted_text.h"
#include "ui/widgets/notes/transcript_sheets.h"
#include "ui/widgets/shell/desktop_shell_scope.h"

#include <QEasingCurve>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QTimer>
#include <QVariantAnimation>

using models::CorreccionDto;
using models::RolTurno;
using models::TurnoDto;

namespace {

// Follows each row in `_tops`, the last one too, so total heights take one gap off again.
constexpr int kGap = 6;
constexpr int kPadH = 12;
constexpr int kPadV = 8;
// In the rows style the time stands in this column, and the label and the text start after it.
constexpr int kTimeColumn = 56;
const QString kCorregido = QStringLiteral("Corregido automáticamente");
const QString kVerOriginal = QStringLiteral("Ver original");

double layoutLines(QTextLayout &layout, double width, double lineHeight)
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
    // An empty text still counts as one line.
    return std::max(y, lineHeight);
}

// The widths of the words of one font, shared by every chat: estimating how
// a turn wraps costs a look-up a word instead of shaping its whole text.
class WordWidths
{
public:
    // One cache for one font at a time: another font empties it and raises the generation, which
    // tells rows that their kept advances are stale. The instance is shared without a lock, so it
    // belongs to the GUI thread.
    static WordWidths &of(const QFont &font)
    {
        static WordWidths widths;
        if (!widths._metrics || widths._font != font) {
            widths._font = font;
            widths._metrics.emplace(font);
            widths._widths.clear();
            widths._space = widths._metrics->horizontalAdvance(QLatin1Char(' '));
            ++widths._generation;
        }
        return widths;
    }

    // Changes whenever the font does (word widths kept elsewhere are stale).
    int generation() const { return _generation; }
    double space() const { return _space; }

    // The advances of the words of `text`, in order.
    std::vector<double> words(const QString &text)
    {
        std::vector<double> advances;
        const qsizetype n = text.size();
        qsizetype i = 0;
        // A run of spaces or line breaks merely separates words, so "  hola  mundo " gives two
        // advances and the estimate counts one space between them.
        while (i < n) {
            while (i < n && text.at(i).isSpace())
                ++i;
            qsizetype j = i;
            while (j < n && !text.at(j).isSpace())
                ++j;
            if (j == i)
                break;
            advances.push_back(word(QStringView(text).mid(i, j - i)));
            i = j;
        }
        return advances;
    }

    // The lines of a text of these word advances broken at word boundaries
    // to fit `width` (a word wider than a line keeps a line of its own), and
    // its widest line.
    static std::pair<int, double> wrapWords(const std::vector<double> &advances, double space, double width)
    {
        // Advances 40, 50 and 30 with a space of 5 and a width of 100: the first two reach 95, the
        // third would reach 130 and opens a second line, so the result is {2, 95}. No words give
        // {1, 0}.
        int lines = 1;
        double x = 0;
        double widest = 0;
        bool lineEmpty = true;
        for (const double advance : advances) {
            const double w = advance;
            if (lineEmpty) {
                x = w;
                lineEmpty = false;
            } else if (x + space + w > width) {
                widest = std::max(widest, x);
                ++lines;
                x = w;
            } else {
                x += space + w;
            }
        }
        return {lines, std::max(widest, x)};
    }

private:
    double word(QStringView w)
    {
        const QString key = w.toString();
        const auto found = _widths.constFind(key);
        if (found != _widths.cend())
            return *found;
        // Bounds the memory: past this many words the cache starts again from nothing, at the cost
        // of measuring them once more.
        if (_widths.size() > 50'000)
            _widths.clear();
        const double width = _metrics->horizontalAdvance(key);
        _widths.insert(key, width);
        return width;
    }

    QFont _font;
    std::optional<QFontMetricsF> _metrics;
    QHash<QString, double> _widths;
    double _space = 0;
    int _generation = 0;
};

} // namespace

// ---- One turn -----------------------------------------------------------------------------

struct TranscriptChat::Row {
    TurnoDto turno;
    Lane lane;
    QString label;
    double headerAdvance = 0; // "<label> · 00:00 [ 000 ]" on one line
    bool resaltado = false;
    std::optional<CorreccionDto> correccion;
    QString consulta;
    QList<HighlightRange> ranges;
    TranscriptChatStyle estilo = TranscriptChatStyle::bubbles;
    // At the chat width `width`: the row's height and its box's width,
    // exact once its text is laid out, estimated before.
    int width = -1;
    bool exact = false;
    int height = 0;
    int boxWidth = 0;
    QPointF textOrigin;
    QPointF correccionOrigin;
    QRectF verOriginalRect;
    // The text's lines, made at `layoutWidth` (each pass shapes the text again).
    std::unique_ptr<QTextLayout> layout;
    double layoutWidth = -1;

    // Even sides stand left and odd ones right; the rows style has no right side.
    bool rightSide() const { return estilo == TranscriptChatStyle::bubbles && (lane.lado % 2) == 1; }
    // A highlighted row is taller in the rows style, so highlighting a turn there changes its size
    // and not just its colour.
    double verticalPadding() const { return estilo == TranscriptChatStyle::rows && resaltado ? kPadV + 4 : kPadV; }

    double maxBubble(int chatWidth) const { return std::max(120.0, chatWidth * kBubbleWidthFactor); }
    double textWidth(int chatWidth) const
    {
        // In the rows style a chat 600 px wide leaves 600 - 24 - 56 = 520 for the text. A bubble
        // is measured at its widest, whatever width it ends up with.
        return estilo == TranscriptChatStyle::bubbles ? maxBubble(chatWidth) - 2 * kPadH
                                                      : chatWidth - 2 * kPadH - kTimeColumn;
    }

    // Height, box and origins from the text's line count and widest line.
    void place(int chatWidth, int lines, double widest)
    {
        const AppTextStyle &meta = AppTextStyles::meta();
        const AppTextStyle &body = AppTextStyles::body();
        const double padV = verticalPadding();
        if (estilo == TranscriptChatStyle::bubbles) {
            // As wide as the text needs, up to the maximum: a text that keeps
            // to one line at the widest bubble gives its own width.
            const double widestBubble = maxBubble(chatWidth);
            const double natural = lines > 1 ? widestBubble : widest + 2 * kPadH;
            // The 8 px are the gap paintRow keeps between the speaker and the order number.
            const double header = headerAdvance + 2 * kPadH + 8;
            // With a widest bubble of 400, a single line of 90 asks for 114 and a header of 150
            // for 182, so the box is 182. The minimum of 160 gives way when the widest bubble is
            // narrower than that.
            boxWidth = int(std::ceil(std::min(widestBubble, std::max({natural, header, 160.0}))));
            textOrigin = QPointF(kPadH, padV + meta.lineHeight() + 2);
        } else {
            boxWidth = chatWidth;
            textOrigin = QPointF(kPadH + kTimeColumn, padV + meta.lineHeight() + 2);
        }
        double bottom = textOrigin.y() + std::max(1, lines) * body.lineHeight();
        if (correccion) {
            correccionOrigin = QPointF(textOrigin.x(), bottom + 4);
            // The two styles paint this line differently, so the tap area is worked out from the
            // same strings, weights and gaps as in paintRow. A change in one needs the same change
            // in the other.
            if (estilo == TranscriptChatStyle::bubbles) {
                const double x = correccionOrigin.x() + TextLine::advance(kCorregido, meta) + 8;
                verOriginalRect = QRectF(x, correccionOrigin.y(), TextLine::advance(kVerOriginal, meta.withWeight(700)),
                                         meta.lineHeight());
            } else {
                const double x = correccionOrigin.x() + TextLine::advance(kCorregido + QStringLiteral(" · "), meta);
                verOriginalRect = QRectF(x, correccionOrigin.y(), TextLine::advance(kVerOriginal, meta), meta.lineHeight());
            }
            bottom += 4 + meta.lineHeight();
        } else {
            verOriginalRect = {};
        }
        height = int(std::ceil(bottom + padV));
        width = chatWidth;
    }

    // The advances of the text's words, measured once (per font).
    mutable std::vector<double> wordAdvances;
    mutable int wordsGeneration = -1;

    // The text's estimated line count and widest line at the chat width.
    std::pair<int, double> estimateLines(int chatWidth) const
    {
        WordWidths &widths = WordWidths::of(AppTextStyles::body().font());
        // The advances can be kept because a row is carried over to new turns just when its text
        // is the same. A new row starts at -1, which no generation equals.
        if (wordsGeneration != widths.generation()) {
            wordAdvances = widths.words(turno.texto());
            wordsGeneration = widths.generation();
        }
        return WordWidths::wrapWords(wordAdvances, widths.space(), std::max(1.0, textWidth(chatWidth)));
    }

    // The height place() gives for `lines` lines of text.
    int heightFor(int lines) const
    {
        // Adds up the same parts as place(), or layouts would be promised another height than the
        // row takes. With a padding of 8, a meta line of 16 and a body line of 22, two lines give
        // 8 + 16 + 2 + 44 + 8 = 78, and 98 with a correction.
        const AppTextStyle &meta = AppTextStyles::meta();
        const AppTextStyle &body = AppTextStyles::body();
        const double padV = verticalPadding();
        double bottom = padV + meta.lineHeight() + 2 + std::max(1, lines) * body.lineHeight();
        if (correccion)
            bottom += 4 + meta.lineHeight();
        return int(std::ceil(bottom + padV));
    }

    int estimatedHeight(int chatWidth) const { return heightFor(estimateLines(chatWidth).first); }

    void estimate(int chatWidth)
    {
        const auto [lines, widest] = estimateLines(chatWidth);
        place(chatWidth, lines, widest);
        // Marks the size as provisional, so measure() does its work even though the width already
        // matches.
        exact = false;
    }

    // Lays the text out at the chat width; whether the row's size changed.
    bool measure(int chatWidth)
    {
        if (exact && width == chatWidth)
            return false;
        const int oldHeight = height;
        const int oldBox = boxWidth;
        // A row that had no size at this width counts as changed even if the numbers come out
        // equal, so the caller places it again.
        const bool hadSize = width == chatWidth;
        const AppTextStyle &body = AppTextStyles::body();
        // Made on first need: a row that has not come near the view costs no shaping.
        if (!layout) {
            layout = std::make_unique<QTextLayout>(turno.texto(), body.font());
            layoutWidth = -1;
        }
        const double textW = textWidth(chatWidth);
        // A row whose label or correction changed is measured again, but its lines hold as long as
        // the text width does.
        if (layoutWidth != textW) {
            layoutLines(*layout, textW, body.lineHeight());
            layoutWidth = textW;
        }
        double widest = 0;
        for (int i = 0; i < layout->lineCount(); ++i)
            widest = std::max(widest, layout->lineAt(i).naturalTextWidth());
        place(chatWidth, layout->lineCount(), widest);
        exact = true;
        return !hadSize || height != oldHeight || boxWidth != oldBox;
    }

    QColor speakerColor() const
    {
        const AppPalette &palette = AppPalette::current();
        // A known role sets the colour whichever side the row is on; other speakers take the
        // colour of their side.
        if (turno.rol() == RolTurno::terapeuta)
            return palette.primary;
        if (turno.rol() == RolTurno::paciente)
            return palette.ai;
        return (lane.lado % 2) == 1 ? palette.ai : palette.primary;
    }
};

// ---- Rules ----------------------------------------------------------------------------------

QString TranscriptChat::laneKey(const TurnoDto &turno)
{
    if (turno.rol() == RolTurno::terapeuta)
        return QStringLiteral("rol:1");
    if (turno.rol() == RolTurno::paciente)
        return QStringLiteral("rol:2");
    // The prefix keeps a speaker's raw name from ever matching the key of a role.
    return QStringLiteral("raw:") + turno.hablante();
}

QHash<QString, TranscriptChat::Lane> TranscriptChat::lanesOf(const QList<TurnoDto> &turnos)
{
    QHash<QString, Lane> lanes;
    const bool paciente = std::any_of(turnos.begin(), turnos.end(), [](const TurnoDto &t) { return t.rol() == RolTurno::paciente; });
    const bool terapeuta = std::any_of(turnos.begin(), turnos.end(), [](const TurnoDto &t) { return t.rol() == RolTurno::terapeuta; });
    if (paciente)
        lanes.insert(QStringLiteral("rol:2"), {0, -1});
    if (terapeuta)
        lanes.insert(QStringLiteral("rol:1"), {1, -1});
    // Unassigned speakers go on from the sides already taken. Beside a patient on 0 the first gets
    // 1, the other side; beside a therapist on 1 the first gets 0; with both present they go on
    // from 2, on the left.
    int nextSide = paciente && terapeuta ? 2 : (paciente ? 1 : 0);
    int nextNumber = 0;
    for (const TurnoDto &turno : turnos) {
        if (turno.rol() == RolTurno::terapeuta || turno.rol() == RolTurno::paciente)
            continue;
        const QString key = laneKey(turno);
        if (lanes.contains(key))
            continue;
        // Numbered by first appearance from 0, which label() shows as "Hablante 1". Role lanes
        // carry -1, as their label does not use a number.
        lanes.insert(key, {nextSide++, nextNumber++});
    }
    return lanes;
}

QString TranscriptChat::label(const TurnoDto &turno, const Lane &lane, const std::optional<QString> &nombreTerapeuta,
                              const std::optional<QString> &nombrePaciente)
{
    if (turno.rol() == RolTurno::terapeuta) {
        // A missing name and one made of spaces both fall back to the role's name.
        const QString name = nombreTerapeuta.value_or(QString()).trimmed();
        return name.isEmpty() ? QStringLiteral("Terapeuta") : name;
    }
    if (turno.rol() == RolTurno::paciente) {
        const QString name = nombrePaciente.value_or(QString()).trimmed();
        return name.isEmpty() ? QStringLiteral("Paciente") : name;
    }
    return QStringLiteral("Hablante ") + QString::number(lane.numero + 1);
}

QString TranscriptChat::clock(qint64 inicioMs)
{
    // 3,725,000 ms is 3725 s and reads "62:05", as minutes do not roll over into hours. A negative
    // start reads "00:00".
    const qint64 seconds = std::max<qint64>(0, inicioMs) / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60, 2, 10, QLatin1Char('0')).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

std::optional<CorreccionDto> TranscriptChat::correccionDe(const TurnoDto &turno, const QList<CorreccionDto> &correcciones)
{
    // The first correction in list order that qualifies wins: it has to be applied, not reverted,
    // and belong to this turn.
    for (const CorreccionDto &correccion : correcciones) {
        if (correccion.turnoOrden() != turno.orden() || !correccion.aplicada() || correccion.revertida())
            continue;
        const QString original = correccion.textoOriginal().value_or(QString()).trimmed();
        // With no original, or one equal to the current text but for outer spaces, there would be
        // nothing to compare.
        if (original.isEmpty() || original == turno.texto().trimmed())
            continue;
        return correccion;
    }
    return std::nullopt;
}

// ---- The chat -------------------------------------------------------------------------------

TranscriptChat::TranscriptChat(Params params, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("transcript-chat"));
    setAccessibleName(QStringLiteral("Transcripción"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Without tracking, move events arrive just while a button is down and the hand cursor would
    // not follow the pointer.
    setMouseTracking(true);
    // The keyboard handler works on row indices. Its rectangle stays empty while the rows are not
    // placed, and `layOut` calls turnRect for its side effect, which measures the row and moves
    // those below.
    _keys = new PaintedListKeys(this, {.count = [this] { return int(_rows.size()); },
                                       .rect =
                                           [this](int index) {
                                               if (_layoutWidth <= 0 || _tops.size() != _rows.size() + 1 || index < 0
                                                   || index >= int(_rows.size()))
                                                   return QRect();
                                               return rowRect(index);
                                           },
                                       .layOut =
                                           [this](int index) {
                                               if (index >= 0 && index < int(_rows.size()))
                                                   turnRect(_rows[std::size_t(index)].turno.orden());
                                           },
                                       .choose = [this](int index) { choose(index); },
                                       .radius = 14});
    // Comes after `_keys` is made, because changed turns reset it.
    setParams(std::move(params));
}

TranscriptChat::~TranscriptChat() = default;

void TranscriptChat::setParams(Params params)
{
    const Params previous = std::move(_params);
    _params = std::move(params);
    // The sizes are compared first because std::equal reads as many elements from the second list
    // as the first one has.
    const bool turnsChanged = previous.turnos.size() != _params.turnos.size()
                              || !std::equal(previous.turnos.begin(), previous.turnos.end(), _params.turnos.begin());
    rebuildRows(turnsChanged);
    if (turnsChanged)
        _keys->reset();
    // A change in the number of turns counts too, so a request can be taken up when the turn it
    // waits for arrives.
    const bool newRequest = _params.focoToken != previous.focoToken || _params.focoOrden != previous.focoOrden
                            || _params.turnos.size() != previous.turnos.size();
    // A fresh request gets the full number of attempts, whatever an earlier one used up.
    if (_params.focoToken != previous.focoToken && _params.focoToken != _servedToken)
        _attempts = 0;
    if (newRequest)
        scheduleReveal();
}

void TranscriptChat::rebuildRows(bool turnsChanged)
{
    if (turnsChanged) {
        _lanes = lanesOf(_params.turnos);
        // Rows of turns still shown keep their laid-out text.
        QHash<int, int> old = std::move(_indexByOrden);
        std::vector<Row> previous = std::move(_rows);
        _rows = std::vector<Row>();
        _rows.reserve(std::size_t(_params.turnos.size()));
        _indexByOrden.clear();
        _indexByOrden.reserve(_params.turnos.size());
        for (const TurnoDto &turno : std::as_const(_params.turnos)) {
            const int was = old.value(turno.orden(), -1);
            // The text must be equal, because the laid-out lines, the word advances and the search
            // ranges in the row all derive from it.
            if (was >= 0 && previous[std::size_t(was)].turno.texto() == turno.texto()) {
                _rows.push_back(std::move(previous[std::size_t(was)]));
                // The old row has been moved from; without this a second turn with the same order
                // would take its empty remains.
                old.remove(turno.orden());
                _rows.back().turno = turno;
            } else {
                Row row;
                row.turno = turno;
                _rows.push_back(std::move(row));
            }
            _indexByOrden.insert(turno.orden(), int(_rows.size()) - 1);
        }
    }
    // Measured once per speaker label, not once per turn.
    QHash<QString, double> headerAdvances;
    const AppTextStyle &meta = AppTextStyles::meta();
    bool sizesChanged = turnsChanged;
    for (std::size_t i = 0; i < _rows.size(); ++i) {
        Row &row = _rows[i];
        const Lane lane = _lanes.value(laneKey(row.turno));
        const QString text = label(row.turno, lane, _params.nombreTerapeuta, _params.nombrePaciente);
        auto advance = headerAdvances.constFind(text);
        if (advance == headerAdvances.cend())
            advance = headerAdvances.insert(text, TextLine::advance(text + QStringLiteral(" · 00:00 [ 000 ]"), meta));
        const bool resaltado = _params.resaltados.contains(row.turno.orden());
        std::optional<CorreccionDto> correccion = correccionDe(row.turno, _params.correcciones);
        // What can move or resize the box: the header's width, the presence of a correction, the
        // style, the extra padding of a highlight and the side. A correction that merely changes
        // its content needs just a repaint.
        const bool sizeChanged = text != row.label || *advance != row.headerAdvance
                                 || correccion.has_value() != row.correccion.has_value() || _params.estilo != row.estilo
                                 || resaltado != row.resaltado || lane.lado != row.lane.lado;
        const bool looksChanged = sizeChanged || lane != row.lane || correccion != row.correccion;
        row.lane = lane;
        row.label = text;
        row.headerAdvance = *advance;
        row.resaltado = resaltado;
        row.correccion = std::move(correccion);
        row.estilo = _params.estilo;
        if (_params.consulta != row.consulta) {
            row.consulta = _params.consulta;
            QList<HighlightRange> ranges = highlightRanges(row.turno.texto(), row.consulta);
            // Only turns whose highlight changes are painted again.
            if (ranges != row.ranges) {
                row.ranges = std::move(ranges);
                if (!sizeChanged && row.width == _layoutWidth && _layoutWidth > 0)
                    update(rowRect(int(i)));
            }
        }
        if (sizeChanged) {
            // A width of -1 matches no chat width, so relayout estimates the row anew; its shaped
            // lines are kept for measure().
            row.width = -1;
            row.exact = false;
            sizesChanged = true;
        } else if (looksChanged && row.width == _layoutWidth && _layoutWidth > 0) {
            update(rowRect(int(i)));
        }
    }
    if (sizesChanged) {
        _estimatedHeights.clear();
        // Stays at -1 if relayout finds the widget not sized yet. The next resize, show or paint
        // then sees a different width and lays out.
        _layoutWidth = -1;
        relayout();
        updateGeometry();
    }
}

int TranscriptChat::heightForWidth(int width) const
{
    if (_rows.empty())
        return 0;
    // `_tops` serves as the answer just when it belongs to this width and to the present rows; its
    // last entry includes a gap that nothing follows.
    if (width == _layoutWidth && _tops.size() == _rows.size() + 1)
        return _tops.back() - kGap;
    // Asked by a layout for a width not laid out yet: estimated, once per width.
    const auto known = _estimatedHeights.constFind(width);
    if (known != _estimatedHeights.cend())
        return *known;
    int height = 0;
    for (const Row &row : _rows) {
        // A size already known at this width is used as it is; the others are estimated without
        // touching the row, since a layout may ask about widths it never applies.
        if (row.width == width) {
            height += row.height + kGap;
            continue;
        }
        height += row.estimatedHeight(width) + kGap;
    }
    // Layouts try a handful of widths, so the memory is small and is dropped whole when it
    // outgrows that.
    if (_estimatedHeights.size() > 8)
        _estimatedHeights.clear();
    _estimatedHeights.insert(width, height - kGap);
    return height - kGap;
}

QSize TranscriptChat::sizeHint() const
{
    // Until a width is given, an estimate of one line a turn.
    if (_layoutWidth <= 0) {
        const int line = int(std::ceil(AppTextStyles::body().lineHeight() + AppTextStyles::meta().lineHeight()));
        return {360, int(_rows.size()) * (line + 2 * kPadV + kGap)};
    }
    return {_layoutWidth, heightForWidth(_layoutWidth)};
}

void TranscriptChat::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // With the same width just the height has changed: the rows keep their places, but more of
    // them may now be in view.
    if (width() != _layoutWidth)
        relayout();
    else
        measureVisible();
}

void TranscriptChat::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The chat may have been put into its scroll area after it was built, so the ancestors are
    // looked up again.
    attachScroll();
    if (width() != _layoutWidth)
        relayout();
}

void TranscriptChat::relayout()
{
    const int w = width();
    // A widget nobody has sized yet has only its default width.
    if (w <= 0 || !(testAttribute(Qt::WA_Resized) || isVisible()))
        return;
    // When the rows no longer fit the old tops this is -1, which no total equals, so the parent
    // layout is told.
    const int before = _tops.size() == _rows.size() + 1 ? _tops.back() : -1;
    _layoutWidth = w;
    // Rows laid out at this width keep their size; the others are estimated
    // until they come into view.
    for (Row &row : _rows)
        if (row.width != w)
            row.estimate(w);
    // The tops have to be there before measureVisible, which uses them to find the rows in view.
    placeFrom(0);
    attachScroll();
    measureVisible();
    if (_tops.back() != before)
        updateGeometry();
    update();
}

void TranscriptChat::placeFrom(int index)
{
    // The extra entry is the total height. Rows of 50 and 70 px give the tops 0, 56 and 132. For
    // an index above 0 that row's own top must already be right, as the sums go on from it.
    _tops.resize(_rows.size() + 1);
    if (index <= 0) {
        _tops[0] = 0;
        index = 0;
    }
    for (std::size_t i = std::size_t(index); i < _rows.size(); ++i)
        _tops[i + 1] = _tops[i] + _rows[i].height + kGap;
}

bool TranscriptChat::measure(int index) const
{
    if (index < 0 || index >= int(_rows.size()) || _layoutWidth <= 0)
        return false;
    // True means the row has a new size and the tops below it are out of date: the caller has to
    // run placeFrom from this index or an earlier one.
    return _rows[std::size_t(index)].measure(_layoutWidth);
}

int TranscriptChat::exactRows() const
{
    return int(std::count_if(_rows.begin(), _rows.end(),
                             [this](const Row &row) { return row.exact && row.width == _layoutWidth; }));
}

int TranscriptChat::rowIndexAt(int y) const
{
    if (_rows.empty() || _tops.size() != _rows.size() + 1)
        return -1;
    // Finds the last top not below y; the final entry is left out because it is the total. With
    // the tops 0, 56 and 132, y = 60 gives row 1 and y = 52, in the gap, row 0. Points above or
    // below the list are clamped to its ends, so callers that need a real hit check the rectangle.
    const auto after = std::upper_bound(_tops.begin(), _tops.end() - 1, y);
    return std::clamp(int(after - _tops.begin()) - 1, 0, int(_rows.size()) - 1);
}

QRect TranscriptChat::rowRect(int index) const
{
    const Row &row = _rows[std::size_t(index)];
    // A right-hand bubble ends at the chat's right edge; the other boxes start at 0.
    const int x = row.rightSide() ? _layoutWidth - row.boxWidth : 0;
    return QRect(x, _tops[std::size_t(index)], row.boxWidth, row.height);
}

// Lays out exactly the rows in view (from the first one down, so the first
// stays where it is); rows below follow a row that grew or shrank.
void TranscriptChat::measureVisible()
{
    if (_layoutWidth <= 0 || _layoutWidth != width() || _rows.empty())
        return;
    const QRect visible = visibleRegion().boundingRect();
    if (visible.isEmpty())
        return;
    const int before = _tops.back();
    bool changed = false;
    // An exact height shifts the rows below and can bring others into view, so the range is looked
    // up again on each pass. It stops once nothing changes, and after four passes at the latest.
    for (int pass = 0; pass < 4; ++pass) {
        int changedFrom = -1;
        const int last = rowIndexAt(visible.bottom());
        for (int i = rowIndexAt(visible.top()); i <= last; ++i)
            if (measure(i) && changedFrom < 0)
                changedFrom = i;
        if (changedFrom < 0)
            break;
        // Rows above the first changed one keep their tops, so what is being read does not jump.
        placeFrom(changedFrom);
        changed = true;
    }
    if (changed)
        update(visible);
    if (_tops.back() != before)
        updateGeometry();
}

void TranscriptChat::attachScroll()
{
    QScrollArea *scroll = nullptr;
    // The nearest scroll area around the chat is the one whose bar it follows.
    for (QWidget *p = parentWidget(); p && !scroll; p = p->parentWidget())
        scroll = qobject_cast<QScrollArea *>(p);
    if (scroll == _scroll)
        return;
    // A chat moved elsewhere must stop answering the bar of its former scroll area.
    if (_scroll)
        disconnect(_scroll->verticalScrollBar(), nullptr, this, nullptr);
    _scroll = scroll;
    // Rows scrolled into view are laid out before they are painted.
    if (_scroll)
        connect(_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { measureVisible(); });
}

std::optional<QRect> TranscriptChat::turnRect(int orden) const
{
    const int index = _indexByOrden.value(orden, -1);
    if (index < 0)
        return std::nullopt;
    auto *self = const_cast<TranscriptChat *>(this);
    // A hidden chat hears of its new size only when shown: lay out now.
    if (_layoutWidth != width())
        self->relayout();
    if (_layoutWidth <= 0)
        return std::nullopt;
    // The rectangle has to be exact, because callers scroll to it; measuring may move the rows
    // below, so they are placed before it is read.
    if (measure(index)) {
        self->placeFrom(index);
        self->updateGeometry();
    }
    return rowRect(index);
}

std::optional<int> TranscriptChat::turnAt(const QPoint &pos) const
{
    if (_layoutWidth <= 0)
        return std::nullopt;
    const int index = rowIndexAt(pos.y());
    // rowIndexAt gives the nearest row even for a gap or the space beside a bubble, and neither is
    // a hit.
    if (index < 0 || !rowRect(index).contains(pos))
        return std::nullopt;
    return _rows[std::size_t(index)].turno.orden();
}

QVariant TranscriptChat::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // QScrollArea asks for this rectangle when it brings a focused widget into view, so it goes to
    // the row chosen with the keys instead of the chat as a whole.
    const int current = _keys->current();
    if (query == Qt::ImCursorRectangle && current >= 0 && current < int(_rows.size()) && _layoutWidth > 0
        && _tops.size() == _rows.size() + 1)
        return rowRect(current);
    return QWidget::inputMethodQuery(query);
}

// ---- Read aloud -------------------------------------------------------------------------------

int TranscriptChat::paintedPartCount() const
{
    return int(_rows.size());
}

PaintedText::Part TranscriptChat::paintedPart(int index) const
{
    if (index < 0 || std::size_t(index) >= _rows.size())
        return {};
    const Row &row = _rows[std::size_t(index)];
    Part part;
    part.name = row.label + QStringLiteral(", ") + clock(row.turno.inicioMs());
    part.text = row.turno.texto();
    // The note of the correction is painted on the screen as well, so the spoken text carries it
    // too.
    if (row.correccion)
        part.text += QLatin1Char('\n') + kCorregido;
    if (_layoutWidth > 0 && _tops.size() == _rows.size() + 1)
        part.rect = rowRect(index);
    return part;
}

QString TranscriptChat::paintedText() const
{
    QStringList turns;
    turns.reserve(int(_rows.size()));
    for (int i = 0; i < int(_rows.size()); ++i) {
        const Part part = paintedPart(i);
        turns.append(part.name + QStringLiteral(": ") + part.text);
    }
    return turns.join(QLatin1Char('\n'));
}

// ---- Painting and taps ------------------------------------------------------------------------

void TranscriptChat::paintEvent(QPaintEvent *event)
{
    // Starts afresh with each paint: it lists the orders drawn in this pass, not those painted
    // before.
    _painted.clear();
    if (_rows.empty())
        return;
    if (_layoutWidth != width())
        relayout();
    if (_layoutWidth <= 0)
        return;
    const QRect area = event->rect();
    // Rows exposed before they were laid out (a first frame, a taller view).
    const int before = _tops.back();
    for (int pass = 0; pass < 4; ++pass) {
        int changedFrom = -1;
        const int last = rowIndexAt(area.bottom());
        for (int i = rowIndexAt(area.top()); i <= last; ++i)
            if (measure(i) && changedFrom < 0)
                changedFrom = i;
        if (changedFrom < 0)
            break;
        placeFrom(changedFrom);
        // What lies below moved: painted again, and the chat takes its new height.
        if (!area.contains(visibleRegion().boundingRect()))
            update(visibleRegion().boundingRect());
    }
    // Queued, because a layout started from within a paint could resize the widget while it is
    // being drawn.
    if (_tops.back() != before)
        QMetaObject::invokeMethod(this, [this] { updateGeometry(); }, Qt::QueuedConnection);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int last = rowIndexAt(area.bottom());
    for (int i = rowIndexAt(area.top()); i <= last; ++i) {
        const QRect box = rowRect(i);
        // The first and last index are the nearest rows, which can still lie outside the area, for
        // example a bubble on the other side.
        if (!box.intersects(area))
            continue;
        painter.save();
        // The origins kept in a row count from its own corner, so paintRow can draw each at (0,
        // 0).
        painter.translate(box.topLeft());
        paintRow(painter, _rows[std::size_t(i)], QRect(QPoint(0, 0), box.size()));
        painter.restore();
        _painted.append(_rows[std::size_t(i)].turno.orden());
    }
}

void TranscriptChat::paintRow(QPainter &painter, const Row &row, const QRect &rect) const
{
    const AppPalette &palette = AppPalette::current();
    // Half the 1.5 px pen, so the outline of a highlighted bubble stays inside its rectangle.
    const QRectF box = QRectF(rect).adjusted(0.75, 0.75, -0.75, -0.75);
    if (row.estilo == TranscriptChatStyle::bubbles) {
        painter.setPen(row.resaltado ? QPen(palette.primary, 1.5) : Qt::NoPen);
        painter.setBrush(row.rightSide() ? palette.primarySoft : palette.surfaceMuted);
        painter.drawRoundedRect(box, 14, 14);
    } else if (row.resaltado) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette.primarySoft);
        painter.drawRoundedRect(box, 8, 8);
    }
    const AppTextStyle &meta = AppTextStyles::meta();
    const double padV = row.verticalPadding();
    if (row.estilo == TranscriptChatStyle::bubbles) {
        const QString orden = QStringLiteral("[ ") + QString::number(row.turno.orden()) + QStringLiteral(" ]");
        const double ordenWidth = TextLine::advance(orden, meta);
        TextLine::paintLine(painter, QPointF(rect.width() - kPadH - ordenWidth, padV), orden, meta, palette.textMuted);
        const QString header = row.label + QStringLiteral(" · ") + clock(row.turno.inicioMs());
        // In a box 300 px wide with an order number of 40, 300 - 24 - 40 - 8 = 228 px are left for
        // the speaker and the time; a longer header ends in an ellipsis.
        const double room = rect.width() - 2 * kPadH - ordenWidth - 8;
        const QString elided = QFontMetricsF(meta.font()).elidedText(header, Qt::ElideRight, room);
        TextLine::paintLine(painter, QPointF(kPadH, padV), elided, meta.withWeight(600), row.speakerColor());
    } else {
        const AppTextStyle timeStyle = meta.withWeight(700);
        TextLine::paintLine(painter, QPointF(kPadH, padV), clock(row.turno.inicioMs()), timeStyle, palette.textMuted);
        TextLine::paintLine(painter, QPointF(kPadH + kTimeColumn, padV), row.label, meta.withWeight(700),
                            row.speakerColor());
    }
    // The text, with the search highlighted as overlays, so the laid-out
    // lines stay as they are.
    QList<QTextLayout::FormatRange> formats;
    // The ranges are positions in the turn's text, the same string the layout was made from, so
    // they carry over unchanged.
    for (const HighlightRange &range : row.ranges) {
        QTextLayout::FormatRange format;
        format.start = range.start;
        format.length = range.length;
        format.format.setBackground(palette.warningSoft);
        format.format.setForeground(palette.text);
        formats.append(format);
    }
    painter.setPen(palette.text);
    if (row.layout)
        row.layout->draw(&painter, row.textOrigin, formats);
    if (row.correccion) {
        // In the rows style one string holds both parts; in bubbles the link is painted on its
        // own, at the corner of its tap area.
        const QString line = row.estilo == TranscriptChatStyle::bubbles ? kCorregido
                                                                        : kCorregido + QStringLiteral(" · ") + kVerOriginal;
        TextLine::paintLine(painter, row.correccionOrigin, line, meta, palette.textMuted);
        if (row.estilo == TranscriptChatStyle::bubbles)
            TextLine::paintLine(painter, row.verOriginalRect.topLeft(), kVerOriginal, meta.withWeight(700), palette.primary);
    }
}

void TranscriptChat::mousePressEvent(QMouseEvent *event)
{
    _pressed = -1;
    if (event->button() != Qt::LeftButton)
        return;
    if (const std::optional<int> orden = turnAt(event->position().toPoint()))
        _pressed = *orden;
}

void TranscriptChat::mouseMoveEvent(QMouseEvent *event)
{
    const bool overTurn = turnAt(event->position().toPoint()).has_value();
    // The cursor is set just when the pointer enters or leaves a turn, not on each move.
    if (overTurn != (cursor().shape() == Qt::PointingHandCursor))
        setCursor(overTurn ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QWidget::mouseMoveEvent(event);
}

void TranscriptChat::mouseReleaseEvent(QMouseEvent *event)
{
    // Clears the press whatever follows, so a release elsewhere cannot complete a later tap.
    const int pressed = std::exchange(_pressed, -1);
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    const std::optional<int> orden = turnAt(pos);
    // Press and release are matched by the turn's order, not by its index, so turns that arrive in
    // between do not shift the tap to another one.
    if (!orden || *orden != pressed)
        return;
    const int index = _indexByOrden.value(*orden);
    const Row &row = _rows[std::size_t(index)];
    // The link's rectangle counts from the row's corner and is moved to the chat's coordinates
    // before the test.
    if (row.correccion && row.verOriginalRect.translated(rowRect(index).topLeft()).contains(event->position())) {
        // Copies: the actions may give the chat new turns.
        const TurnoDto turno = row.turno;
        const CorreccionDto correccion = *row.correccion;
        mostrarOriginal(turno, correccion);
        return;
    }
    choose(index);
}

void TranscriptChat::choose(int index)
{
    if (index < 0 || index >= int(_rows.size()))
        return;
    // A copy: the actions may give the chat new turns, or close it.
    const TurnoDto turno = _rows[std::size_t(index)].turno;
    if (_params.onTurno) {
        // A copy of the handler too: it may call setParams, which would replace the very function
        // that is running.
        const std::function<void(const TurnoDto &)> onTurno = _params.onTurno;
        onTurno(turno);
    } else {
        tocarTurno(turno);
    }
}

// ---- Bringing a turn into view ------------------------------------------------------------

void TranscriptChat::scheduleReveal()
{
    // A token of 0 or a missing order means there is no turn to show, and the token served last is
    // not run again.
    if (_scheduled || _params.focoToken == 0 || _params.focoToken == _servedToken || !_params.focoOrden)
        return;
    _scheduled = true;
    const int token = _params.focoToken;
    QPointer<TranscriptChat> self(this);
    // After the next frame: a queued single shot.
    QTimer::singleShot(0, this, [self, token] {
        if (self)
            self->reveal(token);
    });
}

void TranscriptChat::reveal(int token)
{
    _scheduled = false;
    if (token != _params.focoToken || token == _servedToken)
        return;
    // A turn that is not in the list gives -1 and is treated like a chat without a layout: it is
    // tried again later.
    const int index = _params.focoOrden ? _indexByOrden.value(*_params.focoOrden, -1) : -1;
    if (index >= 0 && _layoutWidth != width())
        relayout();
    const bool laidOut = index >= 0 && width() > 0 && _layoutWidth == width() && isVisible();
    if (!laidOut) {
        _remeasured = false;
        // The last attempt gives up: the token counts as served and is still reported, so whoever
        // waits for it is not left waiting. With 5 attempts allowed, the fifth failure ends it.
        if (_attempts >= kRevealAttempts - 1) {
            _servedToken = token;
            if (_params.onFocoListo)
                _params.onFocoListo(token);
            return;
        }
        ++_attempts;
        scheduleReveal();
        return;
    }
    attachScroll();
    QScrollArea *scroll = _scroll;
    if (scroll && scroll->widget()) {
        // The turn and the rows that will share the view with it are laid out
        // first, so it comes to rest where asked.
        const int viewport = scroll->viewport()->height();
        // Measures the turn and up to one viewport on each side, as the alignment may put it
        // anywhere in the view. `changedFrom` ends as the smallest changed index, from which the
        // rows are placed again.
        int changedFrom = measure(index) ? index : -1;
        int room = 0;
        for (int i = index - 1; i >= 0 && room < viewport; --i) {
            if (measure(i))
                changedFrom = i;
            room += _rows[std::size_t(i)].height + kGap;
        }
        room = 0;
        for (int i = index + 1; i < int(_rows.size()) && room < viewport; ++i) {
            if (measure(i) && (changedFrom < 0 || i < changedFrom))
                changedFrom = i;
            room += _rows[std::size_t(i)].height + kGap;
        }
        if (changedFrom >= 0) {
            placeFrom(changedFrom);
            updateGeometry();
            update();
            // Once more after the scroll area has taken the new height.
            if (!_remeasured) {
                // The bar's range follows the new height later, and scrolling now would be cut off
                // at the old maximum. The flag allows one such wait; the next run goes on even if
                // rows have changed again.
                _remeasured = true;
                QPointer<TranscriptChat> self(this);
                QTimer::singleShot(0, this, [self, token] {
                    if (self)
                        self->reveal(token);
                });
                return;
            }
        }
    }
    _remeasured = false;
    _attempts = 0;
    // Marked before the scroll and the callback, so new parameters set from there do not start the
    // same request again.
    _servedToken = token;
    if (scroll && scroll->widget()) {
        const int orden = *_params.focoOrden;
        QPointer<TranscriptChat> self(this);
        // Where the turn rests at `alineacion` of the view.
        auto target = [self, scroll, orden]() -> std::optional<int> {
            if (!self || !scroll->widget())
                return std::nullopt;
            const std::optional<QRect> box = self->turnRect(orden);
            if (!box)
                return std::nullopt;
            const int top = self->mapTo(scroll->widget(), box->topLeft()).y();
            const int viewport = scroll->viewport()->height();
            QScrollBar *bar = scroll->verticalScrollBar();
            // With the turn at 1000, a view of 400, a box of 100 and an alignment of 0.5, the
            // target is 1000 - 0.5 * 300 = 850. An alignment of 0 puts the turn at the top and 1
            // at the bottom, within the bar's range.
            return std::clamp(int(top - self->_params.alineacion * (viewport - box->height())), bar->minimum(),
                              bar->maximum());
        };
        QScrollBar *bar = scroll->verticalScrollBar();
        const int ms = core::Motion::duration(kScrollMs);
        const std::optional<int> end = target();
        // A duration of zero means no animation, so the bar jumps straight to the target.
        if (end && ms <= 0) {
            bar->setValue(*end);
        } else if (end) {
            // Owned by the bar, which is also the context of both connections, so the animation
            // ends with the scroll area.
            auto *animation = new QVariantAnimation(bar);
            animation->setStartValue(bar->value());
            animation->setEndValue(*end);
            animation->setDuration(ms);
            animation->setEasingCurve(QEasingCurve::OutCubic);
            connect(animation, &QVariantAnimation::valueChanged, bar, [bar](const QVariant &v) { bar->setValue(v.toInt()); });
            // Rows laid out on the way may have moved the turn a little.
            connect(animation, &QVariantAnimation::finished, bar, [bar, target] {
                if (const std::optional<int> settled = target())
                    bar->setValue(*settled);
            });
            animation->start(QAbstractAnimation::DeleteWhenStopped);
        }
    }
    // With an animation this reports that the scroll has begun, not that the turn has come to
    // rest.
    if (_params.onFocoListo)
        _params.onFocoListo(token);
}
