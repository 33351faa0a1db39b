// Note templates and therapeutic frameworks of each therapist: the service's
// standard ones, the therapist's own, the account default and sample passages.
#include "dev_routes.h"
#include "dev_server.h"
#include "dev_text.h"

#include <QHash>
#include <QObject>
#include <QUuid>

#include <algorithm>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;

constexpr int kMaxSecciones = 10;
// Inclusive limit, measured in characters by readMarco. The refusal text there spells out 1200 by
// hand, so a change here needs one there too.
constexpr int kMaxInstrucciones = 1200;

// Plain text pair used by own templates. Unlike EstandarSeccion it has no code letter and owns its
// strings, since they come from the client.
struct Seccion {
    std::string nombre;
    std::string descripcion;
};

// A template owned by one therapist. The id stays empty when readPlantilla returns it; the handler
// fills it in, with a new id on POST and the path's id on PUT.
struct Plantilla {
    std::string id;
    std::string nombre;
    // Absent and empty differ: absent is sent as JSON null, an empty string as "".
    std::optional<std::string> cuandoUsarla;
    // At most one entry of a book has this set. Handlers keep that by clearing the other marks
    // before storing a marked entry, and code that adds a new way of writing templates must do the
    // same.
    bool predeterminada = false;
    std::vector<Seccion> secciones;
};

// Framework counterpart of Plantilla, with free text instead of sections. The same rules hold for
// its id and its default mark.
struct Marco {
    std::string id;
    std::string nombre;
    std::string instrucciones;
    bool predeterminado = false;
};

// What each therapist has: own templates and frameworks, and which standard
// style and approach is the default while no own one is.
struct Book {
    std::vector<Plantilla> plantillas;
    // Index into estilosEstandar(), 0 to 3. It is kept while an own template is the default, so if
    // it is 2 and that own template is deleted or unmarked, BIRP is the default again.
    int estiloPredeterminado = 0;
    std::vector<Marco> marcos;
    // Index into enfoquesEstandar(), 0 to 5, with the same fallback role for frameworks.
    int enfoquePredeterminado = 0;
};

// Holds bare pointers, which is fine for string literals because they live as long as the program.
// Don't fill it from temporary strings.
struct EstandarSeccion {
    const char *codigo;
    const char *titulo;
    const char *descripcion;
};

// The number in estilo is what clients send and receive as estiloNota. It must equal the entry's
// position in the list, because plantillasResumen both compares it with the stored default and
// uses that default as an index.
struct EstiloEstandar {
    int estilo;
    const char *nombre;
    // Sent as the top-level "predeterminada" of the template listing, in a different spelling from
    // nombre: "Soap" against "SOAP".
    const char *predeterminadaTexto;
    std::vector<EstandarSeccion> secciones;
};

// The standard styles in the order of their numbers. Adding one also means raising the upper bound
// of 3 checked in the "/predeterminada" handler, or the new style can't be chosen.
const std::vector<EstiloEstandar> &estilosEstandar()
{
    // Built on the first call and shared afterwards, so the returned reference stays valid for
    // callers.
    static const std::vector<EstiloEstandar> estilos = {
        {0, "SOAP", "Soap",
         {{"S", "Subjetivo", "Lo que el paciente relata: motivo, vivencias y síntomas con sus palabras."},
          {"O", "Objetivo", "Lo observado en sesión: aspecto, conducta, afecto y datos medibles."},
          {"A", "Análisis", "La lectura clínica de lo anterior: hipótesis, avances y riesgos."},
          {"P", "Plan", "Próximos pasos, tareas acordadas y foco de la siguiente sesión."}}},
        {1, "DAP", "Dap",
         {{"D", "Datos", "Lo relatado y lo observado en sesión, sin interpretación."},
          {"A", "Análisis", "La comprensión clínica de los datos y la evolución."},
          {"P", "Plan", "Intervenciones previstas, tareas y próxima sesión."}}},
        {2, "BIRP", "Birp",
         {{"B", "Conducta", "Conducta, afecto y presentación del paciente en la sesión."},
          {"I", "Intervención", "Las técnicas e intervenciones del terapeuta."},
          {"R", "Respuesta", "Cómo respondió el paciente a las intervenciones."},
          {"P", "Plan", "Continuidad del tratamiento y tareas acordadas."}}},
        {3, "GIRP", "Girp",
         {{"G", "Objetivos", "Los objetivos terapéuticos trabajados en la sesión."},
          {"I", "Intervención", "Lo que hizo el terapeuta para acercarse a esos objetivos."},
          {"R", "Respuesta", "La respuesta del paciente y el avance hacia los objetivos."},
          {"P", "Plan", "Próximos pasos hacia los objetivos."}}},
    };
    return estilos;
}

// Has no number of its own: the position in enfoquesEstandar() is the approach number that clients
// use.
struct EnfoqueEstandar {
    const char *nombre;
    const char *resumen;
    const char *instrucciones;
};

// Order matters here, since a stored default is just a position: moving "ACT" away from index 3
// would change what 3 means to clients and books. The "/predeterminado" handler accepts 0 to 5,
// which matches these six entries.
const std::vector<EnfoqueEstandar> &enfoquesEstandar()
{
    static const std::vector<EnfoqueEstandar> enfoques = {
        {"Integrativo", "Combina enfoques sin imponer uno solo.",
         "Describí la sesión con lenguaje clínico general, integrando perspectivas cognitivas, vinculares y "
         "sistémicas según lo que aparezca, sin forzar un marco único."},
        {"Cognitivo-conductual", "Pensamientos, conductas y tareas.",
         "Identificá pensamientos automáticos, distorsiones cognitivas y conductas objetivo. Registrá las "
         "técnicas usadas (reestructuración, exposición, activación) y las tareas entre sesiones."},
        {"Psicodinámico", "Conflictos, defensas y vínculo.",
         "Atendé a los conflictos subyacentes, los mecanismos de defensa, la transferencia y la "
         "contratransferencia, y a cómo se repiten patrones vinculares tempranos."},
        {"ACT", "Aceptación, valores y acción comprometida.",
         "Describí la flexibilidad psicológica: aceptación, defusión, contacto con el presente, valores "
         "del paciente y acciones comprometidas acordadas."},
        {"Sistémico", "Relaciones, roles y contexto familiar.",
         "Ubicá lo trabajado en el sistema familiar y relacional: roles, reglas, alianzas, pautas "
         "circulares y el lugar del síntoma en el sistema."},
        {"Humanista", "Experiencia, recursos y sentido.",
         "Poné el foco en la experiencia subjetiva, los recursos y el sentido que el paciente construye; "
         "registrá la calidad del encuentro y la autenticidad del vínculo."},
    };
    return enfoques;
}

// The starting content of a therapist's book. No entry is marked as default, so with both indexes
// at 0 a new book defaults to SOAP and "Integrativo". The ids are constants, not made by newId, so
// they are the same in each seeded book and an id alone does not tell whose template it is.
Book seedBook()
{
    Book book;
    book.plantillas = {
        {"pl-primera-entrevista", "Primera entrevista",
         std::string("Para la primera consulta de un paciente nuevo."),
         false,
         {{"Motivo de consulta", "Qué trae al paciente y por qué ahora, con sus palabras."},
          {"Historia del problema", "Inicio, evolución y factores que lo mantienen."},
          {"Antecedentes", "Antecedentes personales, familiares y de tratamientos previos."},
          {"Impresión diagnóstica", "Hipótesis diagnósticas iniciales, sin cerrar el cuadro."},
          {"Encuadre y plan", "Frecuencia, honorarios acordados y objetivos iniciales."}}},
        {devdemo::followUpTemplateId, devdemo::followUpTemplateName, std::nullopt, false,
         {{"Temas de la sesión", "Lo que se trabajó hoy, en pocas líneas."},
          {"Avances", "Cambios respecto de la sesión anterior."},
          {"Próximos pasos", "Tareas y foco para la próxima sesión."}}},
    };
    book.marcos = {
        {devdemo::anxietyFrameworkId, devdemo::anxietyFrameworkName,
         "Usá vocabulario cognitivo-conductual centrado en ansiedad: registrá situaciones gatillo, "
         "pensamientos catastróficos, conductas de evitación y el nivel de ansiedad (0 a 10) que el paciente "
         "reporta. Cerrá con la tarea de exposición acordada.",
         false},
    };
    return book;
}

// The books of every therapist, owned by the server.
class TemplateBooks : public QObject
{
public:
    using QObject::QObject;

    // Uses the same key as the overload below, so route handlers and the name lookups, which only
    // have a user id, reach the same book.
    Book &of(const DevUser &user) { return of(user.id); }

    // Returns the book of a user, creating a seeded one on first access, even when that access is
    // only a name lookup. The reference points into the hash, and a later call that inserts
    // another user may move entries, so use it within one request and don't store it.
    Book &of(const QString &userId)
    {
        // A lookup with find instead of operator[], which would insert an empty Book and lose the
        // seed content. Seeding happens only when the user has no book yet, so a deleted sample
        // template does not come back.
        auto it = _books.find(userId);
        if (it == _books.end())
            it = _books.insert(userId, seedBook());
        return *it;
    }

private:
    QHash<QString, Book> _books;
};

// The ordered JSON type keeps insertion order, so the order of these assignments, here and in the
// other builders, is the field order of the reply.
Json seccionJson(const Seccion &s)
{
    Json j;
    j["nombre"] = s.nombre;
    j["descripcion"] = s.descripcion;
    return j;
}

Json plantillaJson(const Plantilla &p)
{
    Json j;
    j["id"] = p.id;
    j["nombre"] = p.nombre;
    // Both branches are wrapped in Json because the conditional needs one common type. The key is
    // written even without a value, so clients can count on it being there.
    j["cuandoUsarla"] = p.cuandoUsarla ? Json(*p.cuandoUsarla) : Json(nullptr);
    j["predeterminada"] = p.predeterminada;
    // Set to an array explicitly, so that a list without elements is sent as [] and not as null.
    // The other builders do this for the same reason.
    j["secciones"] = Json::array();
    for (const Seccion &s : p.secciones)
        j["secciones"].push_back(seccionJson(s));
    return j;
}

// Tells whether an own template takes precedence over the standard styles. False means that
// estiloPredeterminado decides.
bool ownDefaultTemplate(const Book &book)
{
    for (const Plantilla &p : book.plantillas) {
        if (p.predeterminada)
            return true;
    }
    return false;
}

bool ownDefaultFramework(const Book &book)
{
    for (const Marco &m : book.marcos) {
        if (m.predeterminado)
            return true;
    }
    return false;
}

// Builds the full listing: own templates first, then the standard styles, with the default mark
// worked out for the latter rather than stored.
Json plantillasResumen(const Book &book)
{
    Json j;
    j["propias"] = Json::array();
    for (const Plantilla &p : book.plantillas)
        j["propias"].push_back(plantillaJson(p));
    j["estandar"] = Json::array();
    const bool propia = ownDefaultTemplate(book);
    for (const EstiloEstandar &e : estilosEstandar()) {
        Json s;
        s["estiloNota"] = e.estilo;
        s["nombre"] = e.nombre;
        // With estiloPredeterminado at 2 and no own default, only BIRP gets true. As soon as an
        // own template is marked, all four standard styles get false, so the two lists together
        // show one default.
        s["predeterminada"] = !propia && e.estilo == book.estiloPredeterminado;
        s["secciones"] = Json::array();
        for (const EstandarSeccion &sec : e.secciones) {
            Json sj;
            sj["codigo"] = sec.codigo;
            sj["titulo"] = sec.titulo;
            sj["descripcion"] = sec.descripcion;
            s["secciones"].push_back(sj);
        }
        j["estandar"].push_back(s);
    }
    // Names the standard style of the book even while an own template is the default; the marks in
    // the lists tell which one is in force. The index is not checked here and relies on the range
    // test made when it was stored.
    j["predeterminada"] = estilosEstandar()[book.estiloPredeterminado].predeterminadaTexto;
    return j;
}

Json marcoJson(const Marco &m)
{
    Json j;
    j["id"] = m.id;
    j["nombre"] = m.nombre;
    j["instrucciones"] = m.instrucciones;
    j["predeterminado"] = m.predeterminado;
    return j;
}

// Same scheme as plantillasResumen, except that the loop index serves as the approach number.
Json marcosResumen(const Book &book)
{
    Json j;
    j["propios"] = Json::array();
    for (const Marco &m : book.marcos)
        j["propios"].push_back(marcoJson(m));
    j["estandar"] = Json::array();
    const bool propio = ownDefaultFramework(book);
    const auto &enfoques = enfoquesEstandar();
    for (int i = 0; i < int(enfoques.size()); ++i) {
        Json s;
        s["enfoqueTerapeutico"] = i;
        s["nombre"] = enfoques[i].nombre;
        s["resumen"] = enfoques[i].resumen;
        s["instrucciones"] = enfoques[i].instrucciones;
        s["predeterminado"] = !propio && i == book.enfoquePredeterminado;
        j["estandar"].push_back(s);
    }
    // Again the standard choice, regardless of own marks, and again an unchecked index that
    // depends on the 0 to 5 test in the handler.
    j["predeterminado"] = enfoques[book.enfoquePredeterminado].nombre;
    return j;
}

// The value must hold a JSON string, as get<std::string>() throws on other types; callers test
// is_string() first. A name made of blanks only comes back empty, which the readers refuse as a
// missing name.
std::string trimmed(const Json &value)
{
    return QString::fromStdString(value.get<std::string>()).trimmed().toStdString();
}

// A template body as the client sends it, or the 400 reply that refuses it.
std::variant<Plantilla, DevReply> readPlantilla(const DevRequest &request)
{
    const DevReply bad = DevReply::error(400, QStringLiteral("La plantilla no es válida."));
    // Checks for a body before looking inside it, then for an object, since the key lookups below
    // make sense only on one.
    if (!request.json || !request.json->is_object())
        return bad;
    const Json &b = *request.json;
    Plantilla p;
    // The order of the tests matters: operator[] on a const JSON object requires the key to exist,
    // so contains() has to come before it, here and for the other fields.
    if (!b.contains("nombre") || !b["nombre"].is_string() || trimmed(b["nombre"]).empty())
        return DevReply::error(400, QStringLiteral("La plantilla necesita un nombre."));
    p.nombre = trimmed(b["nombre"]);
    // An optional field of the wrong type is treated as absent, not refused. The text is stored
    // untrimmed, unlike the name.
    if (b.contains("cuandoUsarla") && b["cuandoUsarla"].is_string())
        p.cuandoUsarla = b["cuandoUsarla"].get<std::string>();
    // Only a JSON true counts. A missing field, the number 1 or the string "true" all give false.
    p.predeterminada = b.contains("predeterminada") && b["predeterminada"].is_boolean() && b["predeterminada"].get<bool>();
    if (b.contains("secciones")) {
        if (!b["secciones"].is_array())
            return bad;
        // One malformed section refuses the whole template, so a partial list is never stored. A
        // description that is missing or not a string just stays empty.
        for (const Json &s : b["secciones"]) {
            if (!s.is_object() || !s.contains("nombre") || !s["nombre"].is_string())
                return bad;
            Seccion sec;
            sec.nombre = s["nombre"].get<std::string>();
            if (s.contains("descripcion") && s["descripcion"].is_string())
                sec.descripcion = s["descripcion"].get<std::string>();
            p.secciones.push_back(sec);
        }
    }
    // Also catches a body without "secciones", which leaves the list empty. Ten sections pass and
    // eleven are refused; the message repeats the limit by hand and must follow kMaxSecciones.
    if (p.secciones.empty() || int(p.secciones.size()) > kMaxSecciones)
        return DevReply::error(400, QStringLiteral("La plantilla debe tener entre 1 y 10 secciones."));
    return p;
}

// Yields a framework without an id, or the 400 reply to send back. Instructions are optional and
// default to empty text.
std::variant<Marco, DevReply> readMarco(const DevRequest &request)
{
    if (!request.json || !request.json->is_object())
        return DevReply::error(400, QStringLiteral("El marco no es válido."));
    const Json &b = *request.json;
    Marco m;
    if (!b.contains("nombre") || !b["nombre"].is_string() || trimmed(b["nombre"]).empty())
        return DevReply::error(400, QStringLiteral("El marco necesita un nombre."));
    m.nombre = trimmed(b["nombre"]);
    if (b.contains("instrucciones") && b["instrucciones"].is_string())
        m.instrucciones = b["instrucciones"].get<std::string>();
    // Counts on the QString, because size() of the std::string would count UTF-8 bytes and an
    // accented letter such as "ó" would weigh two. Exactly 1200 is accepted.
    if (devtext::wholeCharacters(QString::fromStdString(m.instrucciones)) > kMaxInstrucciones)
        return DevReply::error(400, QStringLiteral("Las instrucciones superan los 1200 caracteres."));
    m.predeterminado = b.contains("predeterminado") && b["predeterminado"].is_boolean() && b["predeterminado"].get<bool>();
    return m;
}

// Appends the first eight hex digits of a random UUID, the part before its first dash, to the
// prefix: "pl-" gives something like "pl-3f2a91c0".
std::string newId(const char *prefix)
{
    return prefix + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toStdString();
}

DevReply notFound(const QString &what)
{
    return DevReply::error(404, what);
}

} // namespace

namespace {

// Finds the books among the server's children, or null if registerTemplateRoutes has not run for
// this server. TemplateBooks lacks the Q_OBJECT macro, so Qt's own type lookup can't tell it from
// a plain QObject; dynamic_cast relies on C++ type information instead.
TemplateBooks *booksOf(DevServer &server)
{
    for (QObject *child : server.children())
        if (auto *books = dynamic_cast<TemplateBooks *>(child))
            return books;
    return nullptr;
}

} // namespace

// Gives the name of a therapist's own template, for code outside these routes. Empty when the id
// is not in that therapist's book, which includes the standard styles, as they have no id. The
// seeded templates are found even before the therapist's first request, because of() creates the
// book.
std::optional<QString> devOwnTemplateName(DevServer &server, const QString &therapistUserId, const QString &id)
{
    TemplateBooks *books = booksOf(server);
    if (!books)
        return std::nullopt;
    for (const Plantilla &p : books->of(therapistUserId).plantillas)
        if (p.id == id.toStdString())
            return QString::fromStdString(p.nombre);
    return std::nullopt;
}

// The framework version of devOwnTemplateName, with the same empty results.
std::optional<QString> devOwnFrameworkName(DevServer &server, const QString &therapistUserId, const QString &id)
{
    TemplateBooks *books = booksOf(server);
    if (!books)
        return std::nullopt;
    for (const Marco &m : books->of(therapistUserId).marcos)
        if (m.id == id.toStdString())
            return QString::fromStdString(m.nombre);
    return std::nullopt;
}

// Call it once per server: a second call would create another TemplateBooks, while booksOf stops
// at the first one it meets.
void registerTemplateRoutes(DevServer &server)
{
    // The server is the parent and deletes this object. The handlers capture the bare pointer and
    // share the one instance, so what one route writes the next one reads.
    auto *books = new TemplateBooks(&server);
    const QString plantillas = QStringLiteral("/api/app/plantillas-nota");
    const QString marcos = QStringLiteral("/api/app/marcos-terapeuticos");

    server.routeWithBearer("GET", plantillas, [books](const DevRequest &, const DevUser &user) {
        return DevReply::json(plantillasResumen(books->of(user)));
    });
    server.routeWithBearer("POST", plantillas, [books](const DevRequest &request, const DevUser &user) {
        auto read = readPlantilla(request);
        // A refused body ends the request here, before the book is fetched or changed. Past this
        // point the variant holds a Plantilla, so std::get can't throw.
        if (auto *refusal = std::get_if<DevReply>(&read))
            return *refusal;
        Plantilla p = std::get<Plantilla>(read);
        p.id = newId("pl-");
        Book &book = books->of(user);
        // One default at a time: an own default clears the other marks.
        if (p.predeterminada) {
            // Runs before push_back, so the new entry, still outside the list, keeps its own mark.
            for (Plantilla &other : book.plantillas)
                other.predeterminada = false;
        }
        book.plantillas.push_back(p);
        return DevReply::json(plantillaJson(p));
    });
    // Before "{id}", which would take this name for an id.
    server.routeWithBearer("PUT", plantillas + QStringLiteral("/predeterminada"),
                           [books](const DevRequest &request, const DevUser &user) {
                               Book &book = books->of(user);
                               // A request without a usable body or without "estiloNota" is not an
                               // error: it selects style 0, SOAP.
                               int estilo = 0;
                               if (request.json && request.json->is_object() && request.json->contains("estiloNota")) {
                                   const Json &v = (*request.json)["estiloNota"];
                                   // The type test comes first because get<int>() throws on a
                                   // string. The bounds protect the unchecked index in
                                   // plantillasResumen, and returning here leaves the previous
                                   // default and the own marks as they were.
                                   if (!v.is_number_integer() || v.get<int>() < 0 || v.get<int>() > 3)
                                       return DevReply::error(400, QStringLiteral("El estilo de nota no existe."));
                                   estilo = v.get<int>();
                               }
                               // Choosing a standard style must also unmark the own templates, or
                               // the marked one would still win over it.
                               book.estiloPredeterminado = estilo;
                               for (Plantilla &p : book.plantillas)
                                   p.predeterminada = false;
                               return DevReply::json(plantillasResumen(book));
                           });
    server.routeWithBearer("PUT", plantillas + QStringLiteral("/{id}"),
                           [books](const DevRequest &request, const DevUser &user) {
                               Book &book = books->of(user);
                               const std::string id = request.pathParams.value(QStringLiteral("id")).toStdString();
                               // The id is looked up before the body is read, so an unknown id
                               // gets 404 even when the body is invalid too. Only the caller's
                               // book is searched, so another therapist's template counts as
                               // nonexistent.
                               auto it = std::find_if(book.plantillas.begin(), book.plantillas.end(),
                                                      [&](const Plantilla &p) { return p.id == id; });
                               if (it == book.plantillas.end())
                                   return notFound(QStringLiteral("La plantilla no existe."));
                               auto read = readPlantilla(request);
                               if (auto *refusal = std::get_if<DevReply>(&read))
                                   return *refusal;
                               Plantilla p = std::get<Plantilla>(read);
                               // The reader leaves the id empty, so it has to be put back. The
                               // rest is a full replacement, not a merge: a body that omits
                               // "cuandoUsarla" or "predeterminada" clears them.
                               p.id = id;
                               if (p.predeterminada) {
                                   // The loop also clears the entry being replaced, but that one
                                   // is overwritten with p right after and ends up marked. It
                                   // changes flags only, so the iterator found above stays valid.
                                   for (Plantilla &other : book.plantillas)
                                       other.predeterminada = false;
                               }
                               *it = p;
                               return DevReply::json(plantillaJson(p));
                           });
    server.routeWithBearer("DELETE", plantillas + QStringLiteral("/{id}"),
                           [books](const DevRequest &request, const DevUser &user) {
                               Book &book = books->of(user);
                               const std::string id = request.pathParams.value(QStringLiteral("id")).toStdString();
                               // Comparing sizes tells whether something was removed. If the
                               // removed template was the default, no mark is left and the stored
                               // standard style applies again.
                               const auto before = book.plantillas.size();
                               std::erase_if(book.plantillas, [&](const Plantilla &p) { return p.id == id; });
                               if (book.plantillas.size() == before)
                                   return notFound(QStringLiteral("La plantilla no existe."));
                               return DevReply::empty(204);
                           });

    server.routeWithBearer("GET", marcos, [books](const DevRequest &, const DevUser &user) {
        return DevReply::json(marcosResumen(books->of(user)));
    });
    server.routeWithBearer("POST", marcos, [books](const DevRequest &request, const DevUser &user) {
        // Follows the same order as for templates: validate, assign the id, clear other marks,
        // then store.
        auto read = readMarco(request);
        if (auto *refusal = std::get_if<DevReply>(&read))
            return *refusal;
        Marco m = std::get<Marco>(read);
        m.id = newId("mc-");
        Book &book = books->of(user);
        if (m.predeterminado) {
            for (Marco &other : book.marcos)
                other.predeterminado = false;
        }
        book.marcos.push_back(m);
        return DevReply::json(marcoJson(m));
    });
    server.routeWithBearer("PUT", marcos + QStringLiteral("/predeterminado"),
                           [books](const DevRequest &request, const DevUser &user) {
                               Book &book = books->of(user);
                               // As with templates, leaving out the field selects entry 0, here
                               // "Integrativo".
                               int enfoque = 0;
                               if (request.json && request.json->is_object() &&
                                   request.json->contains("enfoqueTerapeutico")) {
                                   const Json &v = (*request.json)["enfoqueTerapeutico"];
                                   // The upper bound must stay one below the size of
                                   // enfoquesEstandar(), which marcosResumen indexes with this
                                   // value.
                                   if (!v.is_number_integer() || v.get<int>() < 0 || v.get<int>() > 5)
                                       return DevReply::error(400, QStringLiteral("El enfoque no existe."));
                                   enfoque = v.get<int>();
                               }
                               book.enfoquePredeterminado = enfoque;
                               for (Marco &m : book.marcos)
                                   m.predeterminado = false;
                               return DevReply::json(marcosResumen(book));
                           });
    // Needs no book and stores nothing: the passage is fixed text that quotes the start of the
    // instructions sent. Missing or non-string instructions are accepted and leave the quote as
    // «…».
    server.routeWithBearer("POST", marcos + QStringLiteral("/ejemplo"), [](const DevRequest &request, const DevUser &) {
        QString instrucciones;
        if (request.json && request.json->is_object() && request.json->contains("instrucciones") &&
            (*request.json)["instrucciones"].is_string())
            instrucciones = QString::fromStdString((*request.json)["instrucciones"].get<std::string>()).simplified();
        // Keeps at most six words. The seeded anxiety framework would be quoted as «Usá
        // vocabulario cognitivo-conductual centrado en ansiedad:…». Shorter texts are quoted
        // whole.
        const QStringList palabras = instrucciones.split(QLatin1Char(' '), Qt::SkipEmptyParts).mid(0, 6);
        Json reply;
        reply["texto"] = QStringLiteral(
                             "Ejemplo de sesión ficticia, siguiendo «%1…»: la paciente relata una semana con más "
                             "calma en el trabajo y menos discusiones en casa. Se retoma lo acordado en la sesión "
                             "anterior y se registran los cambios que ella misma observa.")
                             .arg(palabras.join(QLatin1Char(' ')))
                             .toStdString();
        return DevReply::json(reply);
    });
    server.routeWithBearer("PUT", marcos + QStringLiteral("/{id}"),
                           [books](const DevRequest &request, const DevUser &user) {
                               Book &book = books->of(user);
                               const std::string id = request.pathParams.value(QStringLiteral("id")).toStdString();
                               // Searches only the caller's frameworks; the standard ones have no
                               // id and can't be edited through this route.
                               auto it = std::find_if(book.marcos.begin(), book.marcos.end(),
                                                      [&](const Marco &m) { return m.id == id; });
                               if (it == book.marcos.end())
                                   return notFound(QStringLiteral("El marco no existe."));
                               auto read = readMarco(request);
                               if (auto *refusal = std::get_if<DevReply>(&read))
                                   return *refusal;
                               Marco m = std::get<Marco>(read);
                               // Keeps the id stable across edits, so names looked up by it
                               // through devOwnFrameworkName still resolve and show the new name.
                               m.id = id;
                               if (m.predeterminado) {
                                   for (Marco &other : book.marcos)
                                       other.predeterminado = false;
                               }
                               *it = m;
                               return DevReply::json(marcoJson(m));
                           });
    server.routeWithBearer("DELETE", marcos + QStringLiteral("/{id}"),
                           [books](const DevRequest &request, const DevUser &user) {
                               Book &book = books->of(user);
                               const std::string id = request.pathParams.value(QStringLiteral("id")).toStdString();
                               const auto before = book.marcos.size();
                               // Deleting the default framework needs no extra step, as
                               // enfoquePredeterminado still holds the standard approach to fall
                               // back on.
                               std::erase_if(book.marcos, [&](const Marco &m) { return m.id == id; });
                               if (book.marcos.size() == before)
                                   return notFound(QStringLiteral("El marco no existe."));
                               return DevReply::empty(204);
                           });
}
