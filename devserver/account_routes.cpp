// The signed-in account: its profile, its credit balance and the signed-in
// address of the web pages.
#include "dev_agenda.h"
#include "dev_routes.h"
#include "dev_server.h"

#include <QHash>
#include <QUuid>

#include <algorithm>
#include <memory>

namespace {

// Answers for a signed-in user's profile and credit record as JSON, and serves a small HTML
// checkout where credit packs are bought. Credits come from a computed starting record until a
// purchase or the test route stores one in CreditosState, which from then on takes its place. The
// checkout has a fixed order: a bearer call hands out a one-time code, opening the page trades
// that code for a session, and the buy links carry the session back. The credit and checkout
// handlers share one state object, kept in memory.
nlohmann::ordered_json textOrNull(const QString &text)
{
    if (text.isEmpty())
        return nullptr;
    return text.toStdString();
}

DevReply myProfile(const DevUser &user)
{
    nlohmann::ordered_json body;
    body["userName"] = user.userName.toStdString();
    body["email"] = user.email.toStdString();
    body["name"] = textOrNull(user.name);
    body["surname"] = textOrNull(user.surname);
    body["phoneNumber"] = textOrNull(user.phoneNumber);
    body["isExternal"] = false;
    body["hasPassword"] = !user.password.isEmpty();
    body["extraProperties"] = nlohmann::ordered_json::object();
    return DevReply::json(body);
}

// The demo therapist's balance: 7,5 credits left, 42,5 of a 50-credit pack
// used (85 %), and what her six latest recordings of the agenda's sessions
// took, newest first: the patient, when the recording ended (stamped as the
// service writes instants, UTC without a zone) and its minutes. Other
// accounts have never bought credits and get an empty record.
nlohmann::ordered_json misCreditos(DevServer &server, const DevUser &user)
{
    if (user.id != QLatin1String(devdemo::therapistId))
        return nlohmann::ordered_json::object();
    const qint64 nowUtcMs = server.nowUtcMs();
    constexpr qint64 kDayMs = 24LL * 60 * 60 * 1000;
    QList<const DevSesion *> recorded;
    // The filter also guards the code below: the sort and the loop read finalizadaMs and
    // duracionGrabadaSeg without checking them, so a session lacking either must not get into the
    // list.
    for (const DevSesion &sesion : server.sessions().all())
        if (sesion.terapeutaId == user.id && !sesion.esPrueba && sesion.reservationId && sesion.finalizadaMs
            && sesion.duracionGrabadaSeg.value_or(0) > 0)
            recorded.append(&sesion);
    std::sort(recorded.begin(), recorded.end(),
              [](const DevSesion *a, const DevSesion *b) { return *a->finalizadaMs > *b->finalizadaMs; });
    nlohmann::ordered_json consumos = nlohmann::ordered_json::array();
    // With fewer than six recordings, mid returns what there is, and with none the array stays
    // empty.
    for (const DevSesion *sesion : recorded.mid(0, 6)) {
        // Rounds to the nearest minute: 2940 s gives (2940 + 30) / 60 = 49. One credit is sixty
        // minutes, so those 49 minutes count as about 0.82 credits.
        const int minutos = (*sesion->duracionGrabadaSeg + 30) / 60;
        consumos.push_back(nlohmann::ordered_json{
            {"pacienteNombre", sesion->pacienteNombre.toStdString()},
            {"fecha", devagenda::wireTime(*sesion->finalizadaMs).toStdString()},
            {"minutos", minutos},
            {"creditos", double(minutos) / 60.0},
        });
    }
    nlohmann::ordered_json body;
    // The three figures belong together, 7.5 + 42.5 = 50, and a purchase keeps the sum right by
    // raising the balance and the total by the same amount.
    body["saldo"] = 7.5;
    body["consumidos"] = 42.5;
    body["totalCargado"] = 50.0;
    body["minutosSesion"] = 50;
    body["sesionesPorSemana"] = 4.0;
    // Sessions a week times minutes a session, in hours: 4 × 50 / 60, about 3.33 credits.
    body["creditosPorSemana"] = 4.0 * 50.0 / 60.0;
    body["avisoSaldoBajo"] = 6.0;
    body["ultimaCompra"] = nlohmann::ordered_json{{"creditos", 50.0},
                                                  {"fecha", devagenda::wireTime(nowUtcMs - 40 * kDayMs).toStdString()}};
    body["ultimosConsumos"] = consumos;
    body["packDesde"] = nlohmann::ordered_json{{"creditos", 10.0}, {"precio", 1900.0}};
    return body;
}

// The credits of every account as the stand-in keeps them once changed (a
// pack bought on its page, or a record set by a test); until then each
// account has its starting record above. Access codes open the checkout page
// once; the page then buys through its own session.
struct CreditosState {
    // By user id. An account missing here still has its starting record, which is computed again
    // at each request.
    QHash<QString, nlohmann::ordered_json> records;
    QHash<QString, QString> codes;    // unused access code → user id
    QHash<QString, QString> sessions; // checkout page session → user id
};

// Returns a copy, so a caller that changes the record has to insert it back into the state. A
// stored record is returned as it stands: its list of latest recordings no longer follows the
// sessions.
nlohmann::ordered_json currentCreditos(const CreditosState &state, DevServer &server, const DevUser &user)
{
    if (const auto found = state.records.constFind(user.id); found != state.records.constEnd())
        return *found;
    return misCreditos(server, user);
}

// A one-time code on the stand-in's own credits page.
DevReply crearCodigoAccesoWeb(const DevServer &server, CreditosState &state, const DevUser &user)
{
    // The slash is added when missing because the path appended below starts without one.
    QString base = server.baseUrl().toString();
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    const QString code = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The code stands for the user in the browser, where the page is opened without a bearer
    // token. Asking again adds another code and leaves earlier unused ones valid.
    state.codes.insert(code, user.id);
    return DevReply::json(nlohmann::ordered_json{{"url", (base + QStringLiteral("web/creditos?code=") + code).toStdString()}});
}

struct Pack {
    int creditos;
    int precio;
};
// The smallest pack is repeated as "packDesde" in the starting record, so change its credits and
// price in both places.
const Pack kPacks[] = {{10, 1900}, {30, 4900}};

DevReply htmlPage(int status, const QString &body)
{
    const QString page = QStringLiteral("<!doctype html><meta charset=\"utf-8\"><title>Halvora · Créditos</title>"
                                        "<body style=\"font-family: sans-serif; max-width: 520px; margin: 40px auto\">")
                         + body + QStringLiteral("</body>");
    return DevReply::text(status, page.toUtf8(), "text/html; charset=utf-8");
}

// Builds the page for a session already in the state, with one buy link per pack. The notice, if
// any, is shown above the packs as the outcome of the last click.
DevReply checkoutPage(const QString &session, const QString &notice)
{
    QString body = QStringLiteral("<h1>Comprar créditos</h1>");
    if (!notice.isEmpty())
        body += QStringLiteral("<p><strong>") + notice.toHtmlEscaped() + QStringLiteral("</strong></p>");
    // The first arg call fills both %1 markers, the text and the link's pack parameter. That
    // number of credits is what the buy route uses to find the pack again, so it must differ
    // between packs.
    for (const Pack &pack : kPacks)
        body += QStringLiteral("<p>Pack de %1 créditos, $ %2 — <a href=\"/web/creditos/comprar?session=%3&amp;pack=%1\">"
                               "Comprar</a></p>")
                    .arg(pack.creditos)
                    .arg(pack.precio)
                    .arg(session);
    body += QStringLiteral("<p>Pago único: no es una suscripción. Al terminar, volvé a Halvora.</p>");
    return htmlPage(200, body);
}

} // namespace

void registerAccountRoutes(DevServer &server)
{
    // The handlers hold the state by shared pointer, so it lives as long as they do. The server is
    // captured by reference and must outlive them.
    auto state = std::make_shared<CreditosState>();
    server.routeWithBearer("GET", QStringLiteral("/api/account/my-profile"),
                           [](const DevRequest &, const DevUser &user) { return myProfile(user); });
    server.routeWithBearer("GET", QStringLiteral("/api/app/creditos/mios"),
                           [&server, state](const DevRequest &, const DevUser &user) {
                               return DevReply::json(currentCreditos(*state, server, user));
                           });
    server.routeWithBearer("POST", QStringLiteral("/api/app/cuenta/crear-codigo-acceso-web"),
                           [&server, state](const DevRequest &, const DevUser &user) {
                               return crearCodigoAccesoWeb(server, *state, user);
                           });
    // The signed-in checkout page: a code opens it once.
    server.route("GET", QStringLiteral("/web/creditos"), [state](const DevRequest &request) {
        const QString code = request.queryValue(QStringLiteral("code")).value_or(QString());
        // A missing code reads as an empty text, which is no key in the table, so it gets the same
        // 410 as a used one.
        if (!state->codes.contains(code))
            return htmlPage(410, QStringLiteral("<h1>Enlace vencido</h1><p>Volvé a Halvora y tocá "
                                                "\"Comprar en la web\" otra vez.</p>"));
        // take removes the code as it reads it, so opening the same link again ends in the 410
        // above. Reloading the page therefore needs a new code.
        const QString userId = state->codes.take(code);
        const QString session = QUuid::createUuid().toString(QUuid::WithoutBraces);
        state->sessions.insert(session, userId);
        return checkoutPage(session, QString());
    });
    server.route("GET", QStringLiteral("/web/creditos/comprar"), [&server, state](const DevRequest &request) {
        const QString session = request.queryValue(QStringLiteral("session")).value_or(QString());
        // An unknown session and a session whose account is not found both end as an empty
        // optional, and so in one 410 answer.
        const auto user = state->sessions.contains(session)
                              ? server.store().userById(state->sessions.value(session))
                              : std::nullopt;
        if (!user)
            return htmlPage(410, QStringLiteral("<h1>Enlace vencido</h1>"));
        // A missing or non-numeric pack becomes 0, which matches no entry of kPacks. The page then
        // returns with a notice and the record stays as it was.
        const int creditos = request.queryValue(QStringLiteral("pack")).value_or(QString()).toInt();
        const Pack *pack = nullptr;
        for (const Pack &candidate : kPacks)
            if (candidate.creditos == creditos)
                pack = &candidate;
        if (!pack)
            return checkoutPage(session, QStringLiteral("Ese pack no existe."));
        // Starts from the stored or starting record, so the first purchase also fixes the other
        // fields. The demo therapist buying 10 goes from 7.5 to 17.5 with a total of 60. An empty
        // record counts as 0 and ends with 10 and 10.
        nlohmann::ordered_json record = currentCreditos(*state, server, *user);
        record["saldo"] = record.value("saldo", 0.0) + pack->creditos;
        record["totalCargado"] = record.value("totalCargado", 0.0) + pack->creditos;
        record["ultimaCompra"] = nlohmann::ordered_json{
            {"creditos", double(pack->creditos)}, {"fecha", devagenda::wireTime(server.nowUtcMs()).toStdString()}};
        state->records.insert(user->id, record);
        return checkoutPage(session, QStringLiteral("Listo: sumaste %1 créditos. Ya podés volver a Halvora.")
                                         .arg(pack->creditos));
    });
    // Test control: the caller's credit record becomes the body.
    server.routeWithBearer("POST", QStringLiteral("/dev/creditos"), [state](const DevRequest &request, const DevUser &user) {
        if (!request.json || !request.json->is_object())
            return DevReply::error(400, QStringLiteral("Se esperaba un objeto JSON."));
        // The body replaces the whole record and is not merged, so fields left out are gone. Later
        // purchases add to what is stored here.
        state->records.insert(user.id, *request.json);
        return DevReply::empty(204);
    });
}
