#include "models/patients/colleague.h"

namespace models {

namespace {

Colleague inesDuarte(QString subtitle, bool recommended)
{
    return {QStringLiteral("ID"), QStringLiteral("Lic. Inés Duarte"), QStringLiteral("Inés"), std::move(subtitle),
            recommended};
}

Colleague pabloSena(QString subtitle)
{
    return {QStringLiteral("PS"), QStringLiteral("Lic. Pablo Sena"), QStringLiteral("Pablo"), std::move(subtitle), false};
}

} // namespace

QList<Colleague> referralColleagues()
{
    return {inesDuarte(QStringLiteral("Ansiedad y TCC · cupo jue 15"), true),
            pabloSena(QStringLiteral("Terapia familiar · cupo mar 13"))};
}

QList<Colleague> transferColleagues()
{
    return {pabloSena(QStringLiteral("Terapia familiar · cupo los martes")),
            inesDuarte(QStringLiteral("Ansiedad y TCC · cupo en noviembre"), false)};
}

} // namespace models
