#pragma once

#include "app_export.h"
#include "models/patient_side/mis_sesion_horario_dto.h"
#include "ui/views/patient_side/client_sessions/client_sessions_rows.h"
#include "ui/widgets/common/painted_text.h"
#include "ui/widgets/common/status_chip.h"

#include <QWidget>

#include <memory>

// One appointment of the sessions lists, drawn as a single widget: the date
// tile, the time over the modality and the therapist, and the state chip at
// the right. A patient's history runs to hundreds of rows, so a row measures
// its texts once (widths are shared between rows) and lays them out again only
// when a new width can wrap them, instead of holding a widget and a layout for
// each part. Heard as one line: date, time, detail and state.
class APP_EXPORT ClientSessionRow : public QWidget, public PaintedText
{
    Q_OBJECT

public:
    ClientSessionRow(const models::MisSesionHorarioDto &session, bool ruleAbove, client_sessions_rows::Face face,
                     QWidget *parent = nullptr);
    ~ClientSessionRow() override;

    QString dateCaption() const { return _caption; }
    QString dayOfMonth() const { return _day; }
    QString timeText() const;
    QString detailText() const;
    QString statusLabel() const { return _chip.label; }
    const StatusChip::Params &chip() const { return _chip; }
    // Composed when asked: most rows of a long history are never read out.
    QString paintedText() const override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    class Paragraph;
    struct Metrics {
        int tile = 0;
        int margin = 0;
        int gap = 0;
        QSize chip;
    };
    struct Boxes {
        int content = 0; // height between the margins
        int time = 0;    // the time's share of the text column
        double textWidth = 0;
    };

    Metrics metrics() const;
    Boxes boxesFor(int width) const;
    void invalidate();

    client_sessions_rows::Face _face;
    bool _ruleAbove;
    QString _caption;
    QString _day;
    StatusChip::Params _chip;
    std::unique_ptr<Paragraph> _time;
    std::unique_ptr<Paragraph> _detail;
    mutable QSize _chipSize;
    mutable int _hfwWidth = -1;
    mutable int _hfwHeight = 0;
};
