#pragma once

#include "app_export.h"
#include "ui/views/agenda/agenda/agenda_rows.h"
#include "ui/views/agenda/agenda/agenda_session.h"

#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;
class QVBoxLayout;
class TextLine;

// The compact agenda's day: the header, then the day's rows (sessions, free
// time of an hour or more, the now line), the shimmering placeholder while
// the first load runs, "No hay sesiones este día." for an empty day and "No
// se pudo cargar la agenda." when the load failed. It brings the now line to
// 0.35 of the viewport when it first appears.
class APP_EXPORT AgendaDayList : public QWidget
{
    Q_OBJECT

public:
    struct Params {
        QList<AgendaSession> sessions;
        // The day before's sessions that run past midnight into this day.
        QList<AgendaSession> continuing;
        std::optional<int> nowMinutes;
        bool skeleton = false;
        // The failure has nothing received beside it: no rows, no "no sessions".
        bool failedAlone = false;
        std::function<void(const AgendaSession &)> onOpen;
    };

    // `failed` is what the list shows, in place of its rows, when the day did not load.
    AgendaDayList(QWidget *header, QWidget *failed, QWidget *parent = nullptr);

    void setParams(Params params);
    const Params &params() const { return _params; }
    // The scroll view the list scrolls in (the screen's); scroll-to-now uses it.
    void setScrollArea(QScrollArea *scroll) { _scroll = scroll; }

    // The widget that carries the now line (a now row, or the session that
    // holds now), or nullptr.
    QWidget *nowLineWidget() const { return _nowLine; }
    QList<QWidget *> rowWidgets() const { return _rows; }
    // Where the last scroll-to-now aimed (the scroll bar value), or none.
    std::optional<int> lastScrollTarget() const { return _lastScrollTarget; }

private:
    void rebuildRows();
    void scheduleScrollToNow();
    void scrollToNow();

    Params _params;
    QWidget *_header;
    QWidget *_rowsBox;
    QVBoxLayout *_rowsLayout;
    QWidget *_skeleton;
    TextLine *_empty;
    QWidget *_failed;
    QList<QWidget *> _rows;
    QPointer<QWidget> _nowLine;
    QPointer<QScrollArea> _scroll;
    QString _signature;
    bool _hadNow = false;
    bool _hadSkeleton = true;
    bool _scrollPending = false;
    std::optional<int> _lastScrollTarget;
};
