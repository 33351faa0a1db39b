/*
 * Paints the tiles by hand in one paintEvent, with no child widgets. sizeHint and the painting
 * share the same pitch, `_lado` plus 3, so a change to the gap has to be made in both. After
 * construction only the selection can change, and it affects nothing but colours, so setSelected
 * repaints without asking the layout for a new size.
 */
#include "ui/widgets/templates/plantilla_siglas.h"

#include "ui/theme/app_desktop_text.h"
#include "ui/theme/theme_color.h"

#include <QPainter>

PlantillaSiglas::PlantillaSiglas(QStringList letras, bool numeros, int lado, QWidget *parent)
    : QWidget(parent), _letras(std::move(letras)), _numeros(numeros), _lado(lado)
{
    setObjectName(QStringLiteral("plantilla-siglas"));
    setAccessibleName(QString());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize PlantillaSiglas::sizeHint() const
{
    const int n = int(_letras.size());
    // Four letters at 20 give 4 * 20 + 3 * 3 = 89. The empty list is a case of its own, or the
    // formula would answer -3.
    return QSize(n == 0 ? 0 : n * _lado + (n - 1) * 3, _lado);
}

void PlantillaSiglas::setSelected(bool selected)
{
    if (selected == _selected)
        return;
    _selected = selected;
    update();
}

void PlantillaSiglas::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A selected card is tinted with the letters' own soft colour (and nearly
    // the numbers' muted one): there the tiles take the accent.
    const PaletteRole fillRole = _selected ? PaletteRole::primary
                                 : _numeros ? PaletteRole::surfaceMuted
                                            : PaletteRole::primarySoft;
    const PaletteRole textRole = _selected ? PaletteRole::onPrimary
                                 : _numeros ? PaletteRole::textMuted
                                            : PaletteRole::primary;
    const QColor fill = ThemeColor(fillRole).resolve();
    const QColor text = ThemeColor(textRole).resolve();
    QFont font = AppDesktopText::metaStrong().font();
    // Fixed in pixels, so the letters do not grow with `_lado`.
    font.setPixelSize(12);
    painter.setFont(font);
    for (int i = 0; i < _letras.size(); ++i) {
        const QRectF tile(i * (_lado + 3), 0, _lado, _lado);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(tile, 6, 6);
        painter.setPen(text);
        painter.drawText(tile, Qt::AlignCenter, _letras[i]);
    }
}

#include "moc_plantilla_siglas.cpp"
