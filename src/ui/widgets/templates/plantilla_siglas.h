#pragma once

#include "app_export.h"
#include "ui/widgets/common/painted_text.h"

#include <QStringList>
#include <QWidget>

// A row of small square tiles: the letters of a template's name ("S", "O",
// "A", "P") or its section numbers, `lado` wide and high, 3 apart. On a
// selected card, whose tint is the tiles' own, they are drawn in the accent.
class APP_EXPORT PlantillaSiglas : public QWidget, public PaintedText
{
    Q_OBJECT

public:
    PlantillaSiglas(QStringList letras, bool numeros, int lado, QWidget *parent = nullptr);

    const QStringList &letras() const { return _letras; }
    bool numeros() const { return _numeros; }
    // The card under the tiles is the selected one.
    void setSelected(bool selected);
    bool isSelected() const { return _selected; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Letters read as the word they spell ("SOAP"), numbers one by one.
    QString paintedText() const override { return _letras.join(_numeros ? QStringLiteral(" ") : QString()); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList _letras;
    bool _numeros;
    int _lado;
    bool _selected = false;
};
