#pragma once

#include "app_export.h"
#include "ui/widgets/common/painted_text.h"

#include <QWidget>

// The sample pictures of the community page, hidden from accessibility.

// The network drawing of the compact hero: five nodes, the central one
// highlighted, joined by six dashed edges, scaled to fit and centred.
class APP_EXPORT ComunidadNetworkDrawing : public QWidget
{
    Q_OBJECT

public:
    explicit ComunidadNetworkDrawing(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Five overlapping avatars with sample initials and "+ colegas": an
// illustration, passed over by a reader.
class APP_EXPORT ComunidadAvatars : public QWidget, public PaintedText
{
    Q_OBJECT

public:
    explicit ComunidadAvatars(bool desktop, QWidget *parent = nullptr);
    QSize sizeHint() const override;

    QString paintedText() const override { return QStringLiteral("+ colegas"); }
    bool decorative() const override { return true; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool _desktop;
};
