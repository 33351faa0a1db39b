#pragma once

#include "app_export.h"
#include "models/notes/correccion_dto.h"
#include "models/shared/turno_dto.h"
#include "ui/widgets/common/painted_text.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QString>
#include <QWidget>

#include <vector>

#include <functional>
#include <optional>

class PaintedListKeys;
class QPainter;
class QScrollArea;

enum class TranscriptChatStyle { bubbles, rows };

// A transcript shown as a conversation: chat bubbles on two sides, or compact
// rows with a time column. Speakers get lanes and labels, cited turns stand
// out, a search text is highlighted, automatic speaker corrections can be
// inspected and reverted, a turn can be copied, and a requested turn is
// scrolled into view. It knows turns and corrections only, so the recording
// and note screens both use it.
//
// Long transcripts (thousands of turns) are one drawn list, not a widget a
// turn: a row's height is estimated from cached word widths, laid out exactly
// once it comes into view (or is asked for) and kept until the width
// changes, and a paint draws only the rows it exposes. A screen reader moves
// through the turns one by one: each its speaker, time and text.
class APP_EXPORT TranscriptChat : public QWidget, public PaintedText
{
    Q_OBJECT

public:
    struct Params {
        QList<models::TurnoDto> turnos;
        QSet<int> resaltados;
        std::optional<int> focoOrden;
        int focoToken = 0;
        double alineacion = 0.35;
        std::function<void(int token)> onFocoListo;
        std::optional<QString> nombreTerapeuta;
        std::optional<QString> nombrePaciente;
        QList<models::CorreccionDto> correcciones;
        std::function<void(const QString &correccionId)> onRevertir;
        std::function<void(const models::TurnoDto &turno)> onTurno;
        QString consulta;
        TranscriptChatStyle estilo = TranscriptChatStyle::bubbles;
    };

    // A speaker's place: odd sides stand on the right in bubbles; `numero`
    // counts speakers other than therapist and patient (-1 for those two).
    struct Lane {
        int lado = 0;
        int numero = -1;
        bool operator==(const Lane &) const = default;
    };

    static constexpr int kRevealAttempts = 3;
    static constexpr int kScrollMs = 280;
    static constexpr double kBubbleWidthFactor = 0.78;

    explicit TranscriptChat(Params params, QWidget *parent = nullptr);
    ~TranscriptChat() override;

    void setParams(Params params);
    const Params &params() const { return _params; }

    static QHash<QString, Lane> lanesOf(const QList<models::TurnoDto> &turnos);
    static QString laneKey(const models::TurnoDto &turno);
    static QString label(const models::TurnoDto &turno, const Lane &lane, const std::optional<QString> &nombreTerapeuta,
                         const std::optional<QString> &nombrePaciente);
    static QString clock(qint64 inicioMs);
    static std::optional<models::CorreccionDto> correccionDe(const models::TurnoDto &turno,
                                                            const QList<models::CorreccionDto> &correcciones);

    // The box of a turn in the chat ("turno-<orden>"), laid out exactly at
    // the chat's width; none when the turn is not shown or the chat has no
    // width yet.
    std::optional<QRect> turnRect(int orden) const;
    // The turn whose box holds `pos`, if any.
    std::optional<int> turnAt(const QPoint &pos) const;
    static QString turnKey(int orden) { return QStringLiteral("turno-") + QString::number(orden); }
    // The turns drawn by the last paint, in order (only those in view).
    const QList<int> &paintedTurns() const { return _painted; }
    // Turns laid out exactly at the current width (the rest are estimated
    // until they come into view).
    int exactRows() const;
    int servedToken() const { return _servedToken; }
    // The keyboard of the turns: Tab reaches the chat, Up and Down go from
    // turn to turn with the ring round the one reached, Enter chooses it as a
    // click does.
    PaintedListKeys *keyboard() const { return _keys; }
    int revealAttempts() const { return _attempts; }

    // What a tap on a turn does without `onTurno`: the copy sheet.
    void tocarTurno(const models::TurnoDto &turno);
    // The "Ver original" dialog of a turn's correction.
    void mostrarOriginal(const models::TurnoDto &turno, const models::CorreccionDto &correccion);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    // The place of the focus is the turn the keyboard is on (the scroll
    // areas round the chat bring that turn into view, not the whole chat).
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

    QString paintedText() const override;
    int paintedPartCount() const override;
    Part paintedPart(int index) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    struct Row;
    void rebuildRows(bool turnsChanged);
    void relayout();
    void placeFrom(int index);
    bool measure(int index) const;
    void measureVisible();
    void attachScroll();
    int rowIndexAt(int y) const;
    QRect rowRect(int index) const;
    void paintRow(QPainter &painter, const Row &row, const QRect &box) const;
    void scheduleReveal();
    void reveal(int token);
    // What a click on the turn at `index` does, and Enter on it.
    void choose(int index);

    Params _params;
    QHash<QString, Lane> _lanes;
    // One entry a turn, in display order; `_tops` holds each row's top and,
    // last, the chat's height.
    mutable std::vector<Row> _rows;
    mutable std::vector<int> _tops;
    QHash<int, int> _indexByOrden;
    int _layoutWidth = -1;
    mutable QHash<int, int> _estimatedHeights;
    QPointer<QScrollArea> _scroll;
    PaintedListKeys *_keys = nullptr;
    QList<int> _painted;
    int _pressed = -1;
    int _servedToken = 0;
    int _attempts = 0;
    bool _scheduled = false;
    bool _remeasured = false;
};
