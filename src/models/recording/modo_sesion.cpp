/*
 * Turns a recording mode into dotted text, with a numeric fallback.
 */
#include "models/recording/modo_sesion.h"

namespace models {

QString toString(ModoSesion modo)
{
    switch (modo) {
    case ModoSesion::microfono:
        return QStringLiteral("ModoSesion.microfono");
    case ModoSesion::archivo:
        return QStringLiteral("ModoSesion.archivo");
    }
    // A value cast from 7 gives "ModoSesion.7".
    return QStringLiteral("ModoSesion.%1").arg(int(modo));
}

} // namespace models
