/*
 * Turns upload states into text and back, each of the four surviving the round trip.
 */
#include "services/recording/tramo_queue_state.h"

QString tramoQueueStateName(TramoQueueState state)
{
    switch (state) {
    case TramoQueueState::pendiente:
        return QStringLiteral("pendiente");
    case TramoQueueState::subiendo:
        return QStringLiteral("subiendo");
    case TramoQueueState::enviado:
        return QStringLiteral("enviado");
    case TramoQueueState::fallido:
        return QStringLiteral("fallido");
    }
    // Reached only by a value outside the four enumerators, such as a cast integer.
    return QStringLiteral("pendiente");
}

TramoQueueState tramoQueueStateFromName(const QString &name)
{
    // Matching is exact and case-sensitive: "Enviado" falls through to pendiente.
    if (name == QLatin1String("subiendo"))
        return TramoQueueState::subiendo;
    if (name == QLatin1String("enviado"))
        return TramoQueueState::enviado;
    if (name == QLatin1String("fallido"))
        return TramoQueueState::fallido;
    return TramoQueueState::pendiente;
}
