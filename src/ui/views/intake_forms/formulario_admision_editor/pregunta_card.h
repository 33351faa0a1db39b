#pragma once

#include "app_export.h"
#include "ui/widgets/common/text_line.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class TapSurface;
class TurningChevron;

// A question of the compact form editor: one tappable header (its number in
// a small badge, the question's text or "Pregunta sin título" with a red " *"
// when required, the meta line, and a chevron that turns half a turn in
// 150 ms) and, while expanded, the question's editor under it, the card's
// outline then in the accent colour.
class APP_EXPORT PreguntaCard : public QWidget
{
    Q_OBJECT

public:
    PreguntaCard(int number, QWidget *body, QWidget *parent = nullptr);

    // Each updates in place; the body stays.
    void setNumber(int number);
    void setTitle(const QString &title, bool obligatoria);
    void setMeta(const QString &meta);
    void setExpanded(bool expanded);
    void setOnToggle(std::function<void()> onToggle);

    bool isExpanded() const { return _expanded; }
    TapSurface *header() const { return _header; }
    TextLine *titleLine() const { return _title; }
    TextLine *metaLine() const { return _meta; }
    QWidget *body() const { return _body; }
    // 0 collapsed, 1 expanded, between while the chevron turns.
    double turn() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool _expanded = false;
    TapSurface *_header;
    TextLine *_number;
    TextLine *_title;
    TextLine *_meta;
    TurningChevron *_chevron;
    QWidget *_bodyBox;
    QPointer<QWidget> _body;
};
