#pragma once

#include "app_export.h"
#include "models/notes/indicador_riesgo_dto.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class AppCard;
class CircleIconButton;
class NoteMarkdown;
class TextLine;
class QStackedWidget;
class QHBoxLayout;

// The risks the AI found in a session, in a warning card above the note:
// one at a time, with previous and next buttons, the position and one dot
// per risk when there are several. The card takes the height of the risk on
// screen. Nothing at all without risks.
class APP_EXPORT RiskPager : public QWidget
{
    Q_OBJECT

public:
    struct Params {
        QList<models::IndicadorRiesgoDto> riesgos;
        std::function<void(const QList<qint64> &ordenes)> onRef;
        std::optional<qint64> maxOrden;
    };

    static constexpr int kPageMs = 220;

    explicit RiskPager(Params params, QWidget *parent = nullptr);

    // Updates in place; the page shown stays while it exists.
    void setParams(Params params);
    int currentIndex() const { return _index; }
    // Moves to another page, sliding it in over kPageMs (at once without
    // animations); a target outside the risks is ignored.
    void goTo(int index);
    // A page is sliding in.
    bool sliding() const;

    QSize sizeHint() const override;
    // Its page's height, at no more than the width its layout needs.
    QSize minimumSizeHint() const override;

private:
    void rebuildPages();
    void refreshHeader();

    Params _params;
    int _index = 0;
    AppCard *_card = nullptr;
    TextLine *_count = nullptr;
    TextLine *_position = nullptr;
    CircleIconButton *_previous = nullptr;
    CircleIconButton *_next = nullptr;
    QStackedWidget *_pages = nullptr;
    QWidget *_dots = nullptr;
    QHBoxLayout *_dotsRow = nullptr;
    QPointer<QWidget> _slide;
};
