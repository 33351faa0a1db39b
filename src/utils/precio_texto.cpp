#include "utils/precio_texto.h"

#include <QStringList>

#include <cmath>
#include <cstdint>

namespace utils {

std::optional<double> parsearPrecio(const QString &texto)
{
    QString limpio;
    limpio.reserve(texto.size());
    for (const QChar c : texto) {
        if (c == u'.' || c.isSpace())
            continue;
        limpio.append(c == u',' ? QChar(u'.') : c);
    }
    if (limpio.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double valor = limpio.toDouble(&ok);
    if (!ok || !std::isfinite(valor))
        return std::nullopt;
    return valor;
}

namespace {

// The digits of a number whose dots group thousands ("12.345" → "12345"); a
// text without dots as it is; nothing when the dots do not group thousands.
std::optional<QString> sinMiles(const QString &texto)
{
    if (!texto.contains(u'.'))
        return texto;
    const QStringList grupos = texto.split(u'.');
    const QString &primero = grupos.first();
    if (primero.isEmpty() || primero.size() > 3 || primero.startsWith(u'0'))
        return std::nullopt;
    for (qsizetype i = 1; i < grupos.size(); ++i)
        if (grupos.at(i).size() != 3)
            return std::nullopt;
    return grupos.join(QString());
}

} // namespace

std::optional<double> parsearPrecioPuntoDecimal(const QString &texto)
{
    const QString limpio = texto.trimmed();
    for (const QChar c : limpio)
        if (!(c >= u'0' && c <= u'9') && c != u'.' && c != u',')
            return std::nullopt;
    QString entero;
    QString decimales;
    const qsizetype coma = limpio.indexOf(u',');
    if (coma >= 0) {
        decimales = limpio.mid(coma + 1);
        if (decimales.contains(u',') || decimales.contains(u'.'))
            return std::nullopt;
        // Before a comma a dot can only group, so "1.5,2" gives nothing.
        const std::optional<QString> agrupado = sinMiles(limpio.left(coma));
        if (!agrupado)
            return std::nullopt;
        entero = *agrupado;
    } else if (const std::optional<QString> agrupado = sinMiles(limpio)) {
        entero = *agrupado;
    } else if (limpio.count(u'.') == 1) {
        // Reached only after grouping has failed: "1.500" is already 1500 by now, while "1.5"
        // splits here into "1" and "5".
        const qsizetype punto = limpio.indexOf(u'.');
        entero = limpio.left(punto);
        decimales = limpio.mid(punto + 1);
    } else {
        return std::nullopt;
    }
    // A lone "." or "," ends here, whereas ",5" goes on as "0.5" and "5," as "5".
    if (entero.isEmpty() && decimales.isEmpty())
        return std::nullopt;
    const QString numero = (entero.isEmpty() ? QStringLiteral("0") : entero)
                           + (decimales.isEmpty() ? QString() : QStringLiteral(".") + decimales);
    bool ok = false;
    const double valor = numero.toDouble(&ok);
    if (!ok || !std::isfinite(valor))
        return std::nullopt;
    return valor;
}

QString formatearPrecio(double valor)
{
    // The negated comparison catches NaN as well.
    if (!(valor > 0) || !std::isfinite(valor))
        return {};
    // Rounding before the split lets the cents carry: 1999.999 becomes 200000 cents, so "2.000".
    const auto centavos = static_cast<std::int64_t>(std::llround(valor * 100.0));
    const std::int64_t entero = centavos / 100;
    const int decimales = static_cast<int>(centavos % 100);

    const QString digitos = QString::number(entero);
    QString texto;
    texto.reserve(digitos.size() + digitos.size() / 3 + 3);
    for (qsizetype i = 0; i < digitos.size(); ++i) {
        // "12345" gets its dot at i = 2, where three digits remain; `i > 0` keeps "123" from
        // starting with one.
        if (i > 0 && (digitos.size() - i) % 3 == 0)
            texto.append(u'.');
        texto.append(digitos.at(i));
    }
    if (decimales != 0) {
        texto.append(u',');
        // 50 cents are written "5", and 5 cents "05".
        if (decimales % 10 == 0)
            texto.append(QString::number(decimales / 10));
        else
            texto.append(QStringLiteral("%1").arg(decimales, 2, 10, QChar(u'0')));
    }
    return texto;
}

} // namespace utils
