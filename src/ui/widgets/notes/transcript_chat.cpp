#include "ui/widgets/notes/transcript_chat.h"

#include "core/overlay_host.h"
#include "core/motion.h"
#include "core/service_locator.h"
#include "core/snackbar_service.h"
#include "platform/clipboard.h"
#include "text/reference_grammar.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/notes/highlighted_text.h"
#include "ui/widgets/notes/transcript_sheets.h"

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

constexpr int kGap = 6;
constexpr int kPadH = 12;
constexpr int kPadV = 8;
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
    return std::max(y, lineHeight);
}

} // namespace

// ---- One turn -----------------------------------------------------------------------------

class TranscriptChat::TurnItem final : public QWidget
{
public:
    TurnItem(TranscriptChat *chat, TurnoDto turno) : QWidget(chat), _chat(chat), _turno(std::move(turno))
    {
        setObjectName(QStringLiteral("turno-") + QString::number(_turno.orden()));
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_OpaquePaintEvent, false);
    }

    const TurnoDto &turno() const { return _turno; }
    void setTurno(const TurnoDto &turno)
    {
        if (!(turno == _turno)) {
            const bool newText = turno.texto() != _turno.texto();
            _turno = turno;
            if (newText)
                _layout.reset();
            invalidate();
        }
    }
    void invalidate()
    {
        _cachedWidth = -1;
        _chat->_needsPlacing = true;
    }

    // `headerAdvance`: the width of the label's header line ("<label> · 00:00 [ 000 ]").
    void configure(const Lane &lane, const QString &label, double headerAdvance, bool resaltado,
                   std::optional<CorreccionDto> correccion, const QString &consulta, TranscriptChatStyle estilo)
    {
        const bool layoutChanged = label != _label || correccion.has_value() != _correccion.has_value()
                                   || estilo != _estilo || resaltado != _resaltado || lane.lado != _lane.lado;
        _lane = lane;
        _label = label;
        _headerAdvance = headerAdvance;
        _resaltado = resaltado;
        _correccion = std::move(correccion);
        _estilo = estilo;
        if (consulta != _consulta) {
            _consulta = consulta;
            QList<HighlightRange> ranges = highlightRanges(_turno.texto(), _consulta);
            // Only turns whose highlight changes are painted again.
            if (ranges != _ranges) {
                _ranges = std::move(ranges);
                update();
            }
        }
        if (layoutChanged)
            invalidate();
        const QString accessible = _label + QStringLiteral(": ") + _turno.texto();
        if (accessible != accessibleName())
            setAccessibleName(accessible);
    }

    bool rightSide() const { return _estilo == TranscriptChatStyle::bubbles && (_lane.lado % 2) == 1; }

    // Height at the chat's width; the bubble's own width comes with it.
    int heightAt(int chatWidth)
    {
        ensureLayout(chatWidth);
        return _height;
    }
    int bubbleWidth(int chatWidth)
    {
        ensureLayout(chatWidth);
        return _width;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        ensureLayout(_chatWidth);
        const AppPalette &palette = AppPalette::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        if (_estilo == TranscriptChatStyle::bubbles) {
            painter.setPen(_resaltado ? QPen(palette.primary, 1.5) : Qt::NoPen);
            painter.setBrush(rightSide() ? palette.primarySoft : palette.surfaceMuted);
            painter.drawRoundedRect(box, 14, 14);
        } else if (_resaltado) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(palette.primarySoft);
            painter.drawRoundedRect(box, 8, 8);
        }
        const AppTextStyle &meta = AppTextStyles::meta();
        const AppTextStyle &body = AppTextStyles::body();
        const double padV = verticalPadding();
        if (_estilo == TranscriptChatStyle::bubbles) {
            const QString orden = QStringLiteral("[ ") + QString::number(_turno.orden()) + QStringLiteral(" ]");
            const double ordenWidth = TextLine::advance(orden, meta);
            TextLine::paintLine(painter, QPointF(width() - kPadH - ordenWidth, padV), orden, meta, palette.textMuted);
            const QString header = _label + QStringLiteral(" · ") + clock(_turno.inicioMs());
            const double room = width() - 2 * kPadH - ordenWidth - 8;
            const QString elided = QFontMetricsF(meta.font()).elidedText(header, Qt::ElideRight, room);
            TextLine::paintLine(painter, QPointF(kPadH, padV), elided, meta.withWeight(600), speakerColor());
        } else {
            const AppTextStyle timeStyle = meta.withWeight(700);
            TextLine::paintLine(painter, QPointF(kPadH, padV), clock(_turno.inicioMs()), timeStyle, palette.textMuted);
            TextLine::paintLine(painter, QPointF(kPadH + kTimeColumn, padV), _label, meta.withWeight(700), speakerColor());
        }
        // The text, with the search highlighted.
        QList<QTextLayout::FormatRange> formats;
        for (const HighlightRange &range : _ranges) {
            QTextLayout::FormatRange format;
            format.start = range.start;
            format.length = range.length;
            format.format.setBackground(palette.warningSoft);
            format.format.setForeground(palette.text);
            formats.append(format);
        }
        // As overlays, so the laid-out lines stay as they are.
        painter.setPen(palette.text);
        _layout->draw(&painter, _textOrigin, formats);
        if (_correccion) {
            const QString line = _estilo == TranscriptChatStyle::bubbles ? kCorregido
                                                                         : kCorregido + QStringLiteral(" · ") + kVerOriginal;
            TextLine::paintLine(painter, _correccionOrigin, line, meta, palette.textMuted);
            if (_estilo == TranscriptChatStyle::bubbles)
                TextLine::paintLine(painter, _verOriginalRect.topLeft(), kVerOriginal, meta.withWeight(700),
                                    palette.primary);
        }
        Q_UNUSED(body);
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        if (_correccion && _verOriginalRect.contains(event->position())) {
            _chat->mostrarOriginal(_turno, *_correccion);
            return;
        }
        if (_chat->_params.onTurno)
            _chat->_params.onTurno(_turno);
        else
            _chat->tocarTurno(_turno);
    }

private:
    double verticalPadding() const
    {
        return _estilo == TranscriptChatStyle::rows && _resaltado ? kPadV + 4 : kPadV;
    }

    QColor speakerColor() const
    {
        const AppPalette &palette = AppPalette::current();
        if (_turno.rol() == RolTurno::terapeuta)
            return palette.primary;
        if (_turno.rol() == RolTurno::paciente)
            return palette.ai;
        return (_lane.lado % 2) == 1 ? palette.ai : palette.primary;
    }

    void ensureLayout(int chatWidth)
    {
        if (_cachedWidth == chatWidth && _layout)
            return;
        _chatWidth = chatWidth;
        _cachedWidth = chatWidth;
        const AppTextStyle &meta = AppTextStyles::meta();
        const AppTextStyle &body = AppTextStyles::body();
        const double padV = verticalPadding();
        double textWidth;
        // Each layout pass shapes the text again, so there is one per width.
        if (!_layout)
            _layout = std::make_unique<QTextLayout>(_turno.texto(), body.font());
        double textHeight = 0;
        if (_estilo == TranscriptChatStyle::bubbles) {
            // As wide as the text needs, up to the maximum: laid out at the
            // widest bubble, a text that keeps to one line gives its own width
            // and keeps that line in a bubble narrowed to it.
            const double maxBubble = std::max(120.0, chatWidth * kBubbleWidthFactor);
            textHeight = layoutLines(*_layout, maxBubble - 2 * kPadH, body.lineHeight());
            double natural = 0;
            for (int i = 0; i < _layout->lineCount(); ++i)
                natural = std::max(natural, _layout->lineAt(i).naturalTextWidth());
            natural = _layout->lineCount() > 1 ? maxBubble : natural + 2 * kPadH;
            const double header = _headerAdvance + 2 * kPadH + 8;
            _width = int(std::ceil(std::min(maxBubble, std::max({natural, header, 160.0}))));
            textWidth = _width - 2 * kPadH;
            _textOrigin = QPointF(kPadH, padV + meta.lineHeight() + 2);
        } else {
            _width = chatWidth;
            textWidth = chatWidth - 2 * kPadH - kTimeColumn;
            _textOrigin = QPointF(kPadH + kTimeColumn, padV + meta.lineHeight() + 2);
            textHeight = layoutLines(*_layout, textWidth, body.lineHeight());
        }
        Q_UNUSED(textWidth);
        double bottom = _textOrigin.y() + textHeight;
        if (_correccion) {
            _correccionOrigin = QPointF(_textOrigin.x(), bottom + 4);
            if (_estilo == TranscriptChatStyle::bubbles) {
                const double x = _correccionOrigin.x() + TextLine::advance(kCorregido, meta) + 8;
                _verOriginalRect = QRectF(x, _correccionOrigin.y(), TextLine::advance(kVerOriginal, meta.withWeight(700)),
                                          meta.lineHeight());
            } else {
                const double x = _correccionOrigin.x() + TextLine::advance(kCorregido + QStringLiteral(" · "), meta);
                _verOriginalRect = QRectF(x, _correccionOrigin.y(), TextLine::advance(kVerOriginal, meta),
                                          meta.lineHeight());
            }
            bottom += 4 + meta.lineHeight();
        } else {
            _verOriginalRect = {};
        }
        _height = int(std::ceil(bottom + padV));
    }

    TranscriptChat *_chat;
    TurnoDto _turno;
    Lane _lane;
    QString _label;
    double _headerAdvance = 0;
    bool _resaltado = false;
    std::optional<CorreccionDto> _correccion;
    QString _consulta;
    QList<HighlightRange> _ranges;
    TranscriptChatStyle _estilo = TranscriptChatStyle::bubbles;
    std::unique_ptr<QTextLayout> _layout;
    int _cachedWidth = -1;
    int _chatWidth = 0;
    int _width = 0;
    int _height = 0;
    QPointF _textOrigin;
    QPointF _correccionOrigin;
    QRectF _verOriginalRect;
};

// ---- Rules ----------------------------------------------------------------------------------

QString TranscriptChat::laneKey(const TurnoDto &turno)
{
    if (turno.rol() == RolTurno::terapeuta)
        return QStringLiteral("rol:1");
    if (turno.rol() == RolTurno::paciente)
        return QStringLiteral("rol:2");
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
    int nextSide = paciente && terapeuta ? 2 : (paciente ? 1 : 0);
    int nextNumber = 0;
    for (const TurnoDto &turno : turnos) {
        if (turno.rol() == RolTurno::terapeuta || turno.rol() == RolTurno::paciente)
            continue;
        const QString key = laneKey(turno);
        if (lanes.contains(key))
            continue;
        lanes.insert(key, {nextSide++, nextNumber++});
    }
    return lanes;
}

QString TranscriptChat::label(const TurnoDto &turno, const Lane &lane, const std::optional<QString> &nombreTerapeuta,
                              const std::optional<QString> &nombrePaciente)
{
    if (turno.rol() == RolTurno::terapeuta) {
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
    const qint64 seconds = std::max<qint64>(0, inicioMs) / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60, 2, 10, QLatin1Char('0')).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

std::optional<CorreccionDto> TranscriptChat::correccionDe(const TurnoDto &turno, const QList<CorreccionDto> &correcciones)
{
    for (const CorreccionDto &correccion : correcciones) {
        if (correccion.turnoOrden() != turno.orden() || !correccion.aplicada() || correccion.revertida())
            continue;
        const QString original = correccion.textoOriginal().value_or(QString()).trimmed();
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
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setParams(std::move(params));
}

TranscriptChat::~TranscriptChat() = default;

void TranscriptChat::setParams(Params params)
{
    const Params previous = std::move(_params);
    _params = std::move(params);
    const bool turnsChanged = previous.turnos.size() != _params.turnos.size()
                              || !std::equal(previous.turnos.begin(), previous.turnos.end(), _params.turnos.begin());
    rebuildItems(turnsChanged);
    const bool newRequest = _params.focoToken != previous.focoToken || _params.focoOrden != previous.focoOrden
                            || _params.turnos.size() != previous.turnos.size();
    if (_params.focoToken != previous.focoToken && _params.focoToken != _servedToken)
        _attempts = 0;
    if (newRequest)
        scheduleReveal();
}

void TranscriptChat::rebuildItems(bool turnsChanged)
{
    if (turnsChanged) {
        _lanes = lanesOf(_params.turnos);
        // Keep the elements of turns still shown, in the new order.
        QHash<int, TurnItem *> old = _byOrden;
        _byOrden.clear();
        _items.clear();
        _items.reserve(_params.turnos.size());
        for (const TurnoDto &turno : std::as_const(_params.turnos)) {
            TurnItem *item = old.take(turno.orden());
            if (item)
                item->setTurno(turno);
            else
                item = new TurnItem(this, turno);
            _items.append(item);
            _byOrden.insert(turno.orden(), item);
        }
        for (TurnItem *gone : std::as_const(old))
            delete gone;
    }
    // Measured once per speaker label, not once per turn.
    QHash<QString, double> headerAdvances;
    const AppTextStyle &meta = AppTextStyles::meta();
    for (TurnItem *item : std::as_const(_items)) {
        const TurnoDto &turno = item->turno();
        const Lane lane = _lanes.value(laneKey(turno));
        const QString text = label(turno, lane, _params.nombreTerapeuta, _params.nombrePaciente);
        auto advance = headerAdvances.constFind(text);
        if (advance == headerAdvances.cend())
            advance = headerAdvances.insert(text, TextLine::advance(text + QStringLiteral(" · 00:00 [ 000 ]"), meta));
        item->configure(lane, text, *advance, _params.resaltados.contains(turno.orden()),
                        correccionDe(turno, _params.correcciones), _params.consulta, _params.estilo);
    }
    if (turnsChanged || _needsPlacing) {
        _layoutWidth = -1;
        placeItems();
        updateGeometry();
    }
}

int TranscriptChat::heightForWidth(int width) const
{
    if (_items.isEmpty())
        return 0;
    int height = 0;
    for (TurnItem *item : _items)
        height += item->heightAt(width) + kGap;
    return height - kGap;
}

QSize TranscriptChat::sizeHint() const
{
    // Until a width is given, an estimate of one line a turn: laying 2,000
    // turns out at a width nobody shows would cost a frame.
    if (_layoutWidth <= 0) {
        const int line = int(std::ceil(AppTextStyles::body().lineHeight() + AppTextStyles::meta().lineHeight()));
        return {360, int(_items.size()) * (line + 2 * kPadV + kGap)};
    }
    return {_layoutWidth, heightForWidth(_layoutWidth)};
}

void TranscriptChat::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeItems();
}

void TranscriptChat::placeItems()
{
    const int w = width();
    // A widget nobody has sized yet has only its default width.
    if (w <= 0 || !(testAttribute(Qt::WA_Resized) || isVisible()))
        return;
    _layoutWidth = w;
    _needsPlacing = false;
    int y = 0;
    for (TurnItem *item : std::as_const(_items)) {
        const int h = item->heightAt(w);
        const int bw = item->bubbleWidth(w);
        const int x = item->rightSide() ? w - bw : 0;
        item->setGeometry(x, y, bw, h);
        item->update();
        y += h + kGap;
    }
}

QWidget *TranscriptChat::turnWidget(int orden) const
{
    // A hidden chat hears of its new size only when shown: place now.
    if (_needsPlacing || _layoutWidth != width())
        const_cast<TranscriptChat *>(this)->placeItems();
    return _byOrden.value(orden);
}

// ---- Bringing a turn into view ------------------------------------------------------------

void TranscriptChat::scheduleReveal()
{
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
    TurnItem *item = _params.focoOrden ? _byOrden.value(*_params.focoOrden) : nullptr;
    const bool laidOut = item && width() > 0 && item->height() > 0 && isVisible();
    if (!laidOut) {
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
    _attempts = 0;
    _servedToken = token;
    // The nearest scroll area above.
    QScrollArea *scroll = nullptr;
    for (QWidget *p = parentWidget(); p && !scroll; p = p->parentWidget())
        scroll = qobject_cast<QScrollArea *>(p);
    if (scroll && scroll->widget()) {
        const int top = item->mapTo(scroll->widget(), QPoint(0, 0)).y();
        const int viewport = scroll->viewport()->height();
        QScrollBar *bar = scroll->verticalScrollBar();
        const int target = std::clamp(int(top - _params.alineacion * (viewport - item->height())), bar->minimum(),
                                      bar->maximum());
        const int ms = core::Motion::duration(kScrollMs);
        if (ms <= 0) {
            bar->setValue(target);
        } else {
            auto *animation = new QVariantAnimation(bar);
            animation->setStartValue(bar->value());
            animation->setEndValue(target);
            animation->setDuration(ms);
            animation->setEasingCurve(QEasingCurve::OutCubic);
            connect(animation, &QVariantAnimation::valueChanged, bar, [bar](const QVariant &v) { bar->setValue(v.toInt()); });
            animation->start(QAbstractAnimation::DeleteWhenStopped);
        }
    }
    if (_params.onFocoListo)
        _params.onFocoListo(token);
}

// ---- Copy sheet and original text -----------------------------------------------------------

void TranscriptChat::tocarTurno(const TurnoDto &turno)
{
    core::OverlayHost *host = window() ? window()->findChild<core::OverlayHost *>() : nullptr;
    if (!host)
        return;
    core::OverlayOptions options;
    options.placement = core::OverlayPlacement::Bottom;
    options.dismissible = true;
    options.frameName = QStringLiteral("transcript-copy-sheet");
    options.routeName = QStringLiteral("sheet:transcript-copy");
    const QString texto = turno.texto();
    const QString cita = ui::citaDeOrden(turno.orden());
    auto *sheet = new TranscriptCopySheet;
    const int id = host->open(sheet, options, [texto, cita](const std::optional<QVariant> &value) {
        if (!value)
            return;
        const bool comoCita = value->toString() == QStringLiteral("cita");
        if (core::locator().isRegistered<Clipboard>())
            core::locator().get<Clipboard>().setText(comoCita ? cita : texto);
        if (core::locator().isRegistered<core::SnackbarService>())
            core::locator().get<core::SnackbarService>().showSnackbar(comoCita ? QStringLiteral("Cita copiada")
                                                                                : QStringLiteral("Mensaje copiado"));
    });
    sheet->setProperty("overlayId", id);
}

void TranscriptChat::mostrarOriginal(const TurnoDto &turno, const CorreccionDto &correccion)
{
    core::OverlayHost *host = window() ? window()->findChild<core::OverlayHost *>() : nullptr;
    if (!host)
        return;
    core::OverlayOptions options;
    options.dismissible = true;
    options.frameName = QStringLiteral("transcript-original-dialog");
    options.routeName = QStringLiteral("dialog:transcript-original");
    const QString id = correccion.id();
    QPointer<TranscriptChat> self(this);
    auto *dialog = new TranscriptOriginalDialog(correccion.textoOriginal().value_or(QString()).trimmed(), turno.texto());
    const int overlay = host->open(dialog, options, [self, id](const std::optional<QVariant> &value) {
                   if (self && value && value->toBool() && self->_params.onRevertir)
                       self->_params.onRevertir(id);
               });
    dialog->setProperty("overlayId", overlay);
}
