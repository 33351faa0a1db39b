#include "utils/precio_texto.h"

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

QString formatearPrecio(double valor)
{
    if (!(valor > 0) || !std::isfinite(valor))
        return {};
    const auto centavos = static_cast<std::int64_t>(std::llround(valor * 100.0));
    const std::int64_t entero = centavos / 100;
    const int decimales = static_cast<int>(centavos % 100);

    const QString digitos = QString::number(entero);
    QString texto;
    texto.reserve(digitos.size() + digitos.size() / 3 + 3);
    for (qsizetype i = 0; i < digitos.size(); ++i) {
        if (i > 0 && (digitos.size() - i) % 3 == 0)
            texto.append(u'.');
        texto.append(digitos.at(i));
    }
    if (decimales != 0) {
        texto.append(u',');
        if (decimales % 10 == 0)
            texto.append(QString::number(decimales / 10));
        else
            texto.append(QStringLiteral("%1").arg(decimales, 2, 10, QChar(u'0')));
    }
    return texto;
}

} // namespace utils
