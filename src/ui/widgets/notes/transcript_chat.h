#pragma once

#include "app_export.h"
#include "models/notes/correccion_dto.h"
#include "models/shared/turno_dto.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

enum class TranscriptChatStyle { bubbles, rows };

// A transcript shown as a conversation: chat bubbles on two sides, or compact
// rows with a time column. Speakers get lanes and labels, cited turns stand
// out, a search text is highlighted, automatic speaker corrections can be
// inspected and reverted, a turn can be copied, and a requested turn is
// scrolled into view. It knows turns and corrections only, so the recording
// and note screens both use it.
class APP_EXPORT TranscriptChat : public QWidget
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

    // The element of a turn ("turno-<orden>"); null when not shown.
    QWidget *turnWidget(int orden) const;
    int servedToken() const { return _servedToken; }
    int revealAttempts() const { return _attempts; }

    // What a tap on a turn does without `onTurno`: the copy sheet.
    void tocarTurno(const models::TurnoDto &turno);
    // The "Ver original" dialog of a turn's correction.
    void mostrarOriginal(const models::TurnoDto &turno, const models::CorreccionDto &correccion);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    class TurnItem;
    void rebuildItems(bool turnsChanged);
    void placeItems();
    void scheduleReveal();
    void reveal(int token);

    Params _params;
    QHash<QString, Lane> _lanes;
    QList<TurnItem *> _items;
    QHash<int, TurnItem *> _byOrden;
    int _servedToken = 0;
    int _attempts = 0;
    bool _scheduled = false;
    int _layoutWidth = -1;
    bool _needsPlacing = true;
};
