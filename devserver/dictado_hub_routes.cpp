// The dictation hub: audio in, partial and final transcripts out, and the
// switches that play the server's failures.
#include "dictado_hub.h"

#include "dev_hub.h"
#include "dev_routes.h"
#include "dev_server.h"

#include <QHash>
#include <QPointer>
#include <QTimer>

namespace devdictado {

using Json = nlohmann::ordered_json;

namespace {

// What the hub keeps per connection, living beside the hub.
class State : public QObject
{
public:
    // The object name is the key stateOf searches by, so the two texts must stay equal.
    explicit State(QObject *parent) : QObject(parent) { setObjectName(QStringLiteral("dictado-state")); }
    // Decoded bytes by connection id, added to by each accepted "Audio" and emptied by "Iniciar".
    QHash<QString, QByteArray> audio;
    // The last whole second announced to each connection, so that none is announced twice.
    QHash<QString, qint64> partialsSent;
    // One setting for the whole hub, shared by its connections; it stays in force until it is set
    // again.
    Final final = Final::texto;
};

// The first call creates the state as a child of the hub, which then owns and deletes it; later
// calls find it by name. State declares no meta-object of its own, so the type in findChild would
// match any QObject and the name alone picks the right child.
State &stateOf(DevHub &hub)
{
    if (auto *state = hub.findChild<State *>(QStringLiteral("dictado-state"), Qt::FindDirectChildrenOnly))
        return *state;
    return *new State(&hub);
}

} // namespace

DevHub &dictadoHub(DevServer &server)
{
    return server.addHub(QString::fromLatin1(hubPath));
}

void setFinal(DevServer &server, Final final)
{
    stateOf(dictadoHub(server)).final = final;
}

QByteArray audioOf(DevServer &server, const QString &connectionId)
{
    // A connection with no dictation gives an empty array, and value() adds no entry for it.
    return stateOf(dictadoHub(server)).audio.value(connectionId);
}

QString textoFinal(qint64 bytes)
{
    // Half a second is added before dividing, which rounds to the nearest second: 71,999 bytes
    // give 1 and 72,000 give 2.
    const qint64 seconds = (bytes + bytesPerSecond / 2) / bytesPerSecond;
    if (seconds == 1)
        return QStringLiteral("Dicté 1 segundo de audio para la nota.");
    return QStringLiteral("Dicté %1 segundos de audio para la nota.").arg(seconds);
}

} // namespace devdictado

// Sets up the three methods a client calls and the route that chooses the ending. The methods
// share the hub's state by connection id, so dictations on different connections do not mix.
void registerDictadoHub(DevServer &server)
{
    using devdictado::Final;
    using Json = nlohmann::ordered_json;
    DevHub &hub = devdictado::dictadoHub(server);
    hub.addMethod(QStringLiteral("Iniciar"), [](DevHub &h, const DevHub::Caller &caller, const Json &) {
        auto &state = devdictado::stateOf(h);
        // Audio and count are reset together. If a count of 5 stayed behind, the new dictation
        // would send no partial before its sixth second.
        state.audio.insert(caller.connectionId, {});
        state.partialsSent.insert(caller.connectionId, 0);
        return DevHub::Result::ok();
    });
    hub.addMethod(QStringLiteral("Audio"), [](DevHub &h, const DevHub::Caller &caller, const Json &arguments) {
        if (arguments.empty() || !arguments[0].is_string())
            return DevHub::Result::fail(QStringLiteral("Audio espera un texto en Base64."));
        const QByteArray text = QByteArray::fromStdString(arguments[0].get<std::string>());
        // A chunk that does not decode is refused whole, before the state is touched, so the audio
        // already held stays as it was.
        const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return DevHub::Result::fail(QStringLiteral("Audio no es Base64 válido."));
        auto &state = devdictado::stateOf(h);
        // The entry is created when absent, so audio that comes without "Iniciar" is still
        // collected, counting from zero.
        QByteArray &audio = state.audio[caller.connectionId];
        audio += *decoded;
        qint64 &sent = state.partialsSent[caller.connectionId];
        const qint64 seconds = audio.size() / devdictado::bytesPerSecond;
        // Seconds come from the running total, so a chunk that crosses several sends one partial:
        // 40,000 bytes held plus 120,000 more make 160,000, announced once as 3.
        if (seconds > sent) {
            sent = seconds;
            h.sendToConnection(caller.connectionId, QStringLiteral("DictadoParcial"),
                               Json::array({QStringLiteral("Escuchando %1 s de dictado…").arg(seconds).toStdString()}));
        }
        return DevHub::Result::ok();
    });
    hub.addMethod(QStringLiteral("Detener"), [](DevHub &h, const DevHub::Caller &caller, const Json &) {
        auto &state = devdictado::stateOf(h);
        // The size is taken now, so an "Iniciar" that arrives before the timer fires cannot change
        // the sentence. The audio itself is kept and audioOf can still read it.
        const qint64 bytes = state.audio.value(caller.connectionId).size();
        const QString connectionId = caller.connectionId;
        // The timers fire after this call has returned, so they hold copies of the id and the
        // size, not references to the caller. The hub is their context object too, so they do not
        // fire once it is destroyed.
        QPointer<DevHub> hubRef(&h);
        // The final text follows the completion, as the real server's does.
        switch (state.final) {
        case Final::texto:
            QTimer::singleShot(20, &h, [hubRef, connectionId, bytes] {
                if (hubRef)
                    hubRef->sendToConnection(connectionId, QStringLiteral("DictadoListo"),
                                             Json::array({devdictado::textoFinal(bytes).toStdString()}));
            });
            break;
        case Final::error:
            QTimer::singleShot(20, &h, [hubRef, connectionId] {
                if (hubRef)
                    hubRef->sendToConnection(connectionId, QStringLiteral("DictadoError"),
                                             Json::array({"El servicio de transcripción no respondió."}));
            });
            break;
        case Final::errorSinTexto:
            QTimer::singleShot(20, &h, [hubRef, connectionId] {
                if (hubRef)
                    hubRef->sendToConnection(connectionId, QStringLiteral("DictadoError"), Json::array());
            });
            break;
        case Final::cortar:
            QTimer::singleShot(20, &h, [hubRef, connectionId] {
                if (hubRef)
                    hubRef->dropConnection(connectionId);
            });
            break;
        // The call itself still completes well; only the message after it is left out.
        case Final::ninguno:
            break;
        }
        return DevHub::Result::ok();
    });
    registerHubControlRoutes(server, QString::fromLatin1(devdictado::hubName), hub);

    // ?modo=texto|ninguno|error|error-sin-texto|cortar
    server.routeWithBearer("POST", QStringLiteral("/dev/hubs/dictado-nota/final"),
                           [&server](const DevRequest &request, const DevUser &) {
                               // A missing modo reads as an empty text, which matches no name and
                               // is answered with 400 instead of falling back to texto.
                               const QString modo = request.queryValue(QStringLiteral("modo")).value_or(QString());
                               Final final = Final::texto;
                               if (modo == QStringLiteral("ninguno"))
                                   final = Final::ninguno;
                               else if (modo == QStringLiteral("error"))
                                   final = Final::error;
                               else if (modo == QStringLiteral("error-sin-texto"))
                                   final = Final::errorSinTexto;
                               else if (modo == QStringLiteral("cortar"))
                                   final = Final::cortar;
                               else if (modo != QStringLiteral("texto"))
                                   return DevReply::error(400, QStringLiteral("modo desconocido"));
                               // Reached only with a known name, so a refused request leaves the
                               // earlier choice in place. The choice is read when "Detener"
                               // arrives, so it also applies to a dictation already under way.
                               devdictado::setFinal(server, final);
                               return DevReply::empty(204);
                           });
}
