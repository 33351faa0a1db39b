// The demo practice agrees with itself at every hour of the week, as the
// stand-in lays it out around its clock: nobody is booked over somebody
// else, no session falls on a day the week keeps closed or in a block, every
// booking lasts as long as the practice's sessions, no recording reads as
// under way once its 90 minutes passed nor waits on tramos that never came,
// each note is written in its patient's style and in a template the
// therapist's list holds, every text about a man is in the masculine, the
// credits history lists recordings of the agenda's sessions, each patient's
// sessions tell his own story (no title, summary or milestone of one is
// another's), what he wrote in his intakes agrees with his general note, the
// general note's weekday with his appointments, and the assistant counts the
// sessions his record counts.
#include "dev_chat.h"
#include "dev_patient_notes.h"
#include "dev_server.h"
#include "dev_today_demo.h"
#include "support/dev_access.h"
#include "support/run_sync.h"
#include "support/starting_moment.h"

#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTest>
#include <QTimeZone>

#include <memory>
#include <stdexcept>

using Json = nlohmann::ordered_json;
using testing_support::spinUntil;

namespace {

const QTimeZone kMontevideo("America/Montevideo");

// The server at a fixed instant, as the tests start it or as `run` does.
std::unique_ptr<DevServer> serverAt(const QDateTime &moment, bool asTheProgram)
{
    const qint64 ms = moment.toMSecsSinceEpoch();
    auto server = std::make_unique<DevServer>([ms] { return ms; });
    if (asTheProgram) {
        server->store().setPatientPortalDemo(true);
        server->store().reset();
        server->chat().seedUnreadForPatient(server->nowUtcMs());
        server->sessions().seedDemoRecordings(server->store(), QString::fromLatin1(devdemo::therapistId), server->nowUtcMs());
        server->store().numberSessions();
        seedTodayDemo(*server);
    }
    if (server->listen() == 0)
        throw std::runtime_error("the stand-in does not listen");
    return server;
}

Json getAsLucia(DevServer &server, const QString &path, QNetworkAccessManager *shared = nullptr)
{
    QNetworkAccessManager own;
    QNetworkAccessManager &network = shared ? *shared : own;
    QNetworkRequest request(server.baseUrl().resolved(QUrl(path)));
    request.setRawHeader("Authorization", "Bearer " + testing_support::devAccessToken(server).toUtf8());
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    if (!spinUntil([&] { return reply->isFinished(); }))
        throw std::runtime_error("no answer from the stand-in");
    const Json parsed = Json::parse(reply->readAll().toStdString(), nullptr, false);
    return parsed.is_discarded() ? Json() : parsed;
}

QString local(qint64 utcMs)
{
    return QDateTime::fromMSecsSinceEpoch(utcMs, kMontevideo).toString(QStringLiteral("ddd dd/MM HH:mm"));
}

// What the agenda holds at a time: appointments and requests waiting.
bool live(const DevReservation &r)
{
    return r.professionalId == QLatin1String(devdemo::professionalId) && (r.isConfirmed() || r.isRequest());
}

// The span a recording without an appointment took.
std::pair<qint64, qint64> spanOf(const DevSesion &sesion)
{
    const qint64 start = *sesion.iniciadaMs;
    return {start, std::max(sesion.finalizadaMs.value_or(start + 50 * 60'000LL), start + 60'000LL)};
}

// Why a session from `start` to `end` does not fit the week and its blocks, or nothing.
QString outsideTheWeek(const DevStore &store, qint64 start, qint64 end)
{
    const QDateTime from = QDateTime::fromMSecsSinceEpoch(start, kMontevideo);
    const QDateTime to = QDateTime::fromMSecsSinceEpoch(end, kMontevideo);
    if (to.date() != from.date() && to.time() != QTime(0, 0))
        return QStringLiteral("runs past midnight");
    bool open = false;
    for (const DevWeekDay &day : store.weeklySchedule(QString::fromLatin1(devdemo::professionalId)))
        open = open || (day.dayOfWeek == from.date().dayOfWeek() % 7 && day.enabled && !day.ranges.isEmpty());
    if (!open)
        return QStringLiteral("on a closed day");
    for (const DevBlock &block : store.blocksOf(QString::fromLatin1(devdemo::professionalId))) {
        if (from.date() < block.startDate || from.date() > block.endDate)
            continue;
        if (block.fullDay)
            return QStringLiteral("on a blocked day");
        const QTime blockFrom = QTime::fromString(block.fromHHMM.value_or(QString()), QStringLiteral("HH:mm"));
        const QTime blockTo = QTime::fromString(block.toHHMM.value_or(QString()), QStringLiteral("HH:mm"));
        if (from.time() < blockTo && blockFrom < to.time())
            return QStringLiteral("in a block");
    }
    return {};
}

// The sections each standard style writes.
QStringList sectionsOfStyle(int estilo)
{
    switch (estilo) {
    case 1:
        return {QStringLiteral("D"), QStringLiteral("A"), QStringLiteral("P")};
    case 2:
        return {QStringLiteral("B"), QStringLiteral("I"), QStringLiteral("R"), QStringLiteral("P")};
    case 3:
        return {QStringLiteral("G"), QStringLiteral("I"), QStringLiteral("R"), QStringLiteral("P")};
    default:
        return {QStringLiteral("S"), QStringLiteral("O"), QStringLiteral("A"), QStringLiteral("P")};
    }
}

// The words of the demo's own list that would describe a man as a woman.
const QRegularExpression &feminineWords()
{
    static const QRegularExpression words = [] {
        QStringList escaped;
        for (const QString &word : devnotes::feminineWords())
            escaped.append(QRegularExpression::escape(word));
        return QRegularExpression(QStringLiteral("\\b(%1)\\b").arg(escaped.join(QLatin1Char('|'))),
                                  QRegularExpression::UseUnicodePropertiesOption);
    }();
    return words;
}

QString textsOf(const Json &value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>()) + QLatin1Char('\n');
    QString all;
    if (value.is_structured())
        for (const Json &inner : value)
            all += textsOf(inner);
    return all;
}

QString stringOf(const Json &value)
{
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// Why an own template or framework (`id`, `nombre`) is none of the
// therapist's `listed` ones, or nothing; no id is the standard one.
QString unlisted(const Json &id, const Json &nombre, const Json &listed)
{
    if (!id.is_string())
        return {};
    for (const Json &own : listed)
        if (own.value("id", Json()) == id)
            return own.value("nombre", Json()) == nombre
                       ? QString()
                       : QStringLiteral("\"%1\", listed as \"%2\"").arg(stringOf(nombre), stringOf(own.value("nombre", Json())));
    return QStringLiteral("\"%1\" (%2), which no list holds").arg(stringOf(nombre), stringOf(id));
}

// The sentences of a session's title, summary or milestone, as they are
// compared between patients: split at full stops and semicolons, the
// placeholder title of a session not transcribed yet ("Sesión") left out.
QStringList sentencesOf(const QString &text)
{
    QStringList sentences;
    static const QRegularExpression stops(QStringLiteral("[.;]\\s*"));
    for (const QString &piece : text.split(stops, Qt::SkipEmptyParts)) {
        const QString sentence = piece.trimmed();
        if (sentence.size() >= 8 && sentence != QLatin1String("Sesión"))
            sentences.append(sentence);
    }
    return sentences;
}

// The title, summary and milestones of a note's content (or one of its
// earlier versions').
QStringList toldIn(const Json &contenido)
{
    if (!contenido.is_object())
        return {};
    QStringList told = {stringOf(contenido.value("titulo", Json())), stringOf(contenido.value("resumen", Json()))};
    for (const Json &hito : contenido.value("hitos", Json::array()))
        told.append(stringOf(hito));
    return told;
}

// Where the patient lives, as a general note says it ("Vive con su hermana",
// "Vive sola") or as he writes it in an intake ("me vine a vivir con mi
// hermana", "vivo solo", "me quedé sola"): "con hermana", "solo", or nothing.
QString livingIn(const QString &text, bool ownWords)
{
    static const QRegularExpression note(QStringLiteral("\\b[Vv]ive\\s+(sola|solo|con\\s+su\\s+(\\w+))"),
                                         QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression intake(
        QStringLiteral("\\b(?:vivo|me mudé|me fui a vivir|me vine a vivir|me quedé)\\s+(sola|solo|con\\s+mi\\s+(\\w+))"),
        QRegularExpression::UseUnicodePropertiesOption | QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = (ownWords ? intake : note).match(text);
    if (!match.hasMatch())
        return {};
    return match.captured(2).isEmpty() ? QStringLiteral("solo") : QStringLiteral("con ") + match.captured(2).toLower();
}

// The weekday a general note gives the patient's sessions ("los lunes"), 1 to 6, or 0.
int weekdayIn(const QString &note)
{
    static const QRegularExpression days(QStringLiteral("\\blos (lunes|martes|miércoles|jueves|viernes|sábados)\\b"),
                                         QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = days.match(note);
    if (!match.hasMatch())
        return 0;
    return QStringList{QStringLiteral("lunes"), QStringLiteral("martes"), QStringLiteral("miércoles"),
                       QStringLiteral("jueves"), QStringLiteral("viernes"), QStringLiteral("sábados")}
               .indexOf(match.captured(1))
           + 1;
}

// Where the patients' own texts contradict each other or their records:
// a sentence of one patient's sessions told of another, an intake against
// the general note, the note's weekday against the appointments, the
// assistant's count of sessions against the record's.
QStringList ownStoryContradictions(DevServer &server)
{
    QStringList found;
    const DevStore &store = server.store();
    const QString therapist = QString::fromLatin1(devdemo::therapistId);
    QHash<QString, QStringList> toldOf;
    QStringList order;
    for (const DevSesion &sesion : server.sessions().all()) {
        if (sesion.terapeutaId != therapist || sesion.esPrueba || !sesion.pacienteId)
            continue;
        const std::optional<DevPaciente> paciente = store.pacienteById(*sesion.pacienteId);
        if (!paciente)
            continue;
        QStringList told = {sesion.titulo.value_or(QString()), sesion.resumen.value_or(QString())};
        told += sesion.hitos;
        if (sesion.nota)
            told += toldIn(sesion.nota->value("contenido", Json()));
        for (const Json &version : sesion.versiones)
            told += toldIn(version.value("contenido", Json()));
        for (const QString &text : told)
            for (const QString &sentence : sentencesOf(text)) {
                QStringList &names = toldOf[sentence];
                if (names.isEmpty())
                    order.append(sentence);
                if (!names.contains(paciente->nombreCompleto()))
                    names.append(paciente->nombreCompleto());
            }
    }
    for (const QString &sentence : order)
        if (toldOf.value(sentence).size() > 1)
            found.append(QStringLiteral("\"%1\" is told of %2").arg(sentence, toldOf.value(sentence).join(QStringLiteral(", "))));

    // One connection for every patient's two questions.
    QNetworkAccessManager network;
    for (const DevPaciente &paciente : store.pacientesOf(QString::fromLatin1(devdemo::professionalId))) {
        const QString name = paciente.nombreCompleto();
        const QString note = paciente.notaGeneral.value_or(QString());
        // What he wrote in his intakes against what his general note says.
        if (const QString noted = livingIn(note, false); !noted.isEmpty())
            for (const DevIntakeAnswer &answer : store.intakeAnswers()) {
                if (answer.pacienteId != paciente.id)
                    continue;
                for (const DevIntakeAnswerItem &item : answer.respuestas) {
                    const QString written = livingIn(item.texto.value_or(QString()), true);
                    if (!written.isEmpty() && written != noted)
                        found.append(QStringLiteral("%1 lives %2 in an intake, %3 in the general note").arg(name, written, noted));
                }
            }
        // The weekday of his sessions.
        if (const int weekday = weekdayIn(note)) {
            for (const DevReservation &r : store.reservations())
                if (r.pacienteId == paciente.id && r.isConfirmed()
                    && QDateTime::fromMSecsSinceEpoch(r.startUtcMs, kMontevideo).date().dayOfWeek() != weekday
                    && r.seriesId) {
                    found.append(QStringLiteral("%1's general note gives his or her sessions another weekday than the one at %2")
                                     .arg(name, local(r.startUtcMs)));
                    break;
                }
        }
        // The assistant's count of his sessions.
        const Json record = getAsLucia(server, QStringLiteral("/api/app/pacientes/") + paciente.id, &network);
        const Json conversation =
            getAsLucia(server, QStringLiteral("/api/app/pacientes/%1/conversacion").arg(paciente.id), &network);
        if (record.value("cantidadSesiones", -1) != conversation.value("totalSesiones", -2))
            found.append(QStringLiteral("the assistant counts %1 sessions of %2, the record %3")
                             .arg(conversation.value("totalSesiones", -2))
                             .arg(name)
                             .arg(record.value("cantidadSesiones", -1)));
    }
    return found;
}

// Every contradiction the practice shows at its server's moment.
QStringList contradictions(DevServer &server)
{
    QStringList found;
    const DevStore &store = server.store();
    const qint64 now = server.nowUtcMs();
    const QString therapist = QString::fromLatin1(devdemo::therapistId);
    const Json plantillas = getAsLucia(server, QStringLiteral("/api/app/plantillas-nota")).value("propias", Json::array());
    const Json marcos = getAsLucia(server, QStringLiteral("/api/app/marcos-terapeuticos")).value("propios", Json::array());

    // Bookings: one patient at a time, on the week's open days, out of the
    // blocks, each as long as the practice's sessions.
    const int sessionMinutes = store.bookingSettings(QString::fromLatin1(devdemo::professionalId))
                                   .value("sessionDurationMinutes", 0);
    QList<DevReservation> agenda;
    for (const DevReservation &r : store.reservations())
        if (live(r))
            agenda.append(r);
    for (int i = 0; i < agenda.size(); ++i) {
        const DevReservation &r = agenda.at(i);
        for (int j = i + 1; j < agenda.size(); ++j) {
            const DevReservation &other = agenda.at(j);
            if (r.startUtcMs < other.endUtcMs() && other.startUtcMs < r.endUtcMs())
                found.append(QStringLiteral("%1 and %2 are both booked at %3")
                                 .arg(r.clientName, other.clientName, local(std::max(r.startUtcMs, other.startUtcMs))));
        }
        if (const QString why = outsideTheWeek(store, r.startUtcMs, r.endUtcMs()); !why.isEmpty())
            found.append(QStringLiteral("%1's session at %2 is %3").arg(r.clientName, local(r.startUtcMs), why));
        if (r.minutes != sessionMinutes)
            found.append(QStringLiteral("%1's booking at %2 lasts %3 minutes, the practice's sessions %4")
                             .arg(r.clientName, local(r.startUtcMs))
                             .arg(r.minutes)
                             .arg(sessionMinutes));
    }
    // What the therapist's agenda books by hand lasts as long too.
    for (const char *path : {"/api/app/staff/me", "/api/app/staff/availability"}) {
        const Json answer = getAsLucia(server, QString::fromLatin1(path));
        if (answer.value("slotDurationMinutes", 0) != sessionMinutes)
            found.append(QStringLiteral("%1 books %2-minute slots beside %3-minute sessions")
                             .arg(QString::fromLatin1(path))
                             .arg(answer.value("slotDurationMinutes", 0))
                             .arg(sessionMinutes));
    }

    // Recordings: of their appointment when they have one, else on an open
    // day at a time nobody else had; none of the past still under way.
    QList<const DevSesion *> unbooked;
    for (const DevSesion &sesion : server.sessions().all()) {
        if (sesion.terapeutaId != therapist || sesion.esPrueba || !sesion.iniciadaMs)
            continue;
        if (sesion.reservationId) {
            const std::optional<DevReservation> r = store.reservationById(*sesion.reservationId);
            if (!r || !r->isConfirmed() || r->pacienteId != sesion.pacienteId.value_or(QString())
                || r->startUtcMs != *sesion.iniciadaMs)
                found.append(QStringLiteral("%1's recording at %2 is of no appointment of the agenda")
                                 .arg(sesion.pacienteNombre, local(*sesion.iniciadaMs)));
        } else {
            unbooked.append(&sesion);
        }
        if (*sesion.iniciadaMs + 90 * 60'000LL <= now) {
            // One the server closed at its 90th minute may still wait for
            // its end from the computer that holds its audio, but it does not
            // read as recording ("Grabación en curso" is state 0).
            if (!sesion.finalizadaMs || sesion.estadoTranscripcion == 0)
                found.append(QStringLiteral("%1's recording of %2 is still under way")
                                 .arg(sesion.pacienteNombre, local(*sesion.iniciadaMs)));
            int listos = 0;
            for (const DevTramo &tramo : sesion.tramos)
                listos += tramo.estado >= 2;
            if ((sesion.estadoTranscripcion == 1 || sesion.estadoTranscripcion == 2) && listos == 0)
                found.append(QStringLiteral("%1's recording of %2 is consolidating with no tramo back")
                                 .arg(sesion.pacienteNombre, local(*sesion.iniciadaMs)));
        }
    }
    for (int i = 0; i < unbooked.size(); ++i) {
        const auto [start, end] = spanOf(*unbooked.at(i));
        const QString name = unbooked.at(i)->pacienteNombre;
        if (const QString why = outsideTheWeek(store, start, end); !why.isEmpty())
            found.append(QStringLiteral("%1's recording at %2 is %3").arg(name, local(start), why));
        for (const DevReservation &r : agenda)
            if (r.startUtcMs < end && start < r.endUtcMs())
                found.append(QStringLiteral("%1's recording at %2 runs into %3's session")
                                 .arg(name, local(start), r.clientName));
        for (int j = i + 1; j < unbooked.size(); ++j) {
            const auto [otherStart, otherEnd] = spanOf(*unbooked.at(j));
            if (otherStart < end && start < otherEnd)
                found.append(QStringLiteral("%1's and %2's recordings overlap at %3")
                                 .arg(name, unbooked.at(j)->pacienteNombre, local(std::max(start, otherStart))));
        }
    }

    // Notes and transcripts: the patient's style and template, the patient's words.
    for (const DevSesion &sesion : server.sessions().all()) {
        if (sesion.terapeutaId != therapist || sesion.esPrueba || !sesion.pacienteId)
            continue;
        const std::optional<DevPaciente> paciente = store.pacienteById(*sesion.pacienteId);
        if (!paciente)
            continue;
        const QString name = paciente->nombreCompleto();
        if (sesion.nota && (*sesion.nota).contains("estiloNota")) {
            const Json &nota = *sesion.nota;
            if (nota.value("estiloNota", -1) != paciente->estiloNota)
                found.append(QStringLiteral("%1's record writes notes in style %2, a note of his or hers in %3")
                                 .arg(name)
                                 .arg(paciente->estiloNota)
                                 .arg(nota.value("estiloNota", -1)));
            if (stringOf(nota.value("plantillaNotaId", Json())) != paciente->plantillaNotaId.value_or(QString()))
                found.append(QStringLiteral("%1's record and note name different templates").arg(name));
            if (const QString why = unlisted(nota.value("plantillaNotaId", Json()), nota.value("plantillaNombre", Json()),
                                             plantillas);
                !why.isEmpty())
                found.append(QStringLiteral("%1's note of %2 is written in %3")
                                 .arg(name, local(sesion.iniciadaMs.value_or(sesion.creadaMs)), why));
            const Json contenido = nota.value("contenido", Json());
            if (contenido.is_object() && !paciente->plantillaNotaId) {
                QStringList codes;
                for (const Json &seccion : contenido.value("secciones", Json::array()))
                    codes.append(stringOf(seccion.value("codigo", Json())));
                if (codes != sectionsOfStyle(paciente->estiloNota))
                    found.append(QStringLiteral("%1's note has the sections %2 in style %3")
                                     .arg(name, codes.join(QLatin1Char(',')))
                                     .arg(paciente->estiloNota));
            }
        }
        if (paciente->masculino) {
            // Everything the program shows of the session: its heading, the
            // transcript (and each tramo's live lines), the note and its
            // earlier versions.
            QString said = sesion.titulo.value_or(QString()) + QLatin1Char('\n') + sesion.resumen.value_or(QString())
                           + QLatin1Char('\n') + sesion.hitos.join(QLatin1Char('\n')) + QLatin1Char('\n')
                           + textsOf(DevSessions::transcripcionJson(sesion));
            if (sesion.nota)
                said += textsOf(*sesion.nota);
            for (const Json &version : sesion.versiones)
                said += textsOf(version);
            const QRegularExpressionMatch match = feminineWords().match(said);
            if (match.hasMatch())
                found.append(QStringLiteral("%1 is described as \"%2\"").arg(name, match.captured(1)));
        }
    }

    // Each patient's own template and framework are ones the therapist's
    // lists hold, by the same name; what a man wrote in his intakes is in
    // his own gender.
    for (const DevPaciente &paciente : store.pacientesOf(QString::fromLatin1(devdemo::professionalId))) {
        const auto text = [](const std::optional<QString> &value) {
            return value ? Json(value->toStdString()) : Json();
        };
        if (const QString why = unlisted(text(paciente.plantillaNotaId), text(paciente.plantillaNombre), plantillas);
            !why.isEmpty())
            found.append(QStringLiteral("%1's record names %2").arg(paciente.nombreCompleto(), why));
        if (const QString why = unlisted(text(paciente.marcoTerapeuticoId), text(paciente.marcoNombre), marcos);
            !why.isEmpty())
            found.append(QStringLiteral("%1's record names %2").arg(paciente.nombreCompleto(), why));
        if (!paciente.masculino)
            continue;
        for (const DevIntakeAnswer &answer : store.intakeAnswers()) {
            if (answer.pacienteId != paciente.id)
                continue;
            for (const DevIntakeAnswerItem &item : answer.respuestas) {
                const QRegularExpressionMatch match =
                    feminineWords().match(item.texto.value_or(QString()) + QLatin1Char('\n') + item.valores.join(QLatin1Char('\n')));
                if (match.hasMatch())
                    found.append(QStringLiteral("%1 writes of himself as \"%2\" in an intake")
                                     .arg(paciente.nombreCompleto(), match.captured(1)));
            }
        }
    }

    // Credits: each one spent is a recording of a session of the agenda.
    const Json creditos = getAsLucia(server, QStringLiteral("/api/app/creditos/mios"));
    for (const Json &consumo : creditos.value("ultimosConsumos", Json::array())) {
        const QString name = stringOf(consumo["pacienteNombre"]);
        QString at = stringOf(consumo["fecha"]);
        if (!at.endsWith(QLatin1Char('Z')))
            at += QLatin1Char('Z');
        const qint64 when = QDateTime::fromString(at, Qt::ISODateWithMs).toMSecsSinceEpoch();
        bool held = false;
        for (const DevSesion &sesion : server.sessions().all()) {
            if (sesion.pacienteNombre != name || sesion.finalizadaMs != when || !sesion.reservationId)
                continue;
            const std::optional<DevReservation> r = store.reservationById(*sesion.reservationId);
            held = held || (r && r->isConfirmed() && r->clientName == name);
        }
        if (!held || when > now)
            found.append(QStringLiteral("credits spent on %1 at %2 are no recorded session of the agenda")
                             .arg(name, local(when)));
    }
    found += ownStoryContradictions(server);
    return found;
}

} // namespace

class TestDevDemoAgreement : public QObject
{
    Q_OBJECT

private slots:
    // Every hour of a week (and a quarter past, and at 45, on alternate
    // days), the moments the suites are run at, and this run's own moment;
    // the practice as the tests see it and as `run` starts it.
    void thePracticeAgreesWithItself_data()
    {
        // Each row lays a whole practice out: the instrumented build, several
        // times slower, takes every sixth hour, a different one each day.
#if defined(__SANITIZE_ADDRESS__)
        constexpr int kHourStep = 6;
#else
        constexpr int kHourStep = 1;
#endif
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<bool>("asTheProgram");
        QList<QPair<QString, QDateTime>> moments;
        const QDate monday(2026, 12, 14);
        for (int day = 0; day < 7; ++day)
            for (int hour = day % kHourStep; hour < 24; hour += kHourStep) {
                const QTime time(hour, day % 2 == 0 ? 15 : 45);
                moments.append({QStringLiteral("%1 %2")
                                    .arg(monday.addDays(day).toString(QStringLiteral("ddd")), time.toString(QStringLiteral("HH:mm"))),
                                QDateTime(monday.addDays(day), time, kMontevideo)});
            }
        moments.append({QStringLiteral("Monday 21 December 2026, 08:00"),
                        QDateTime(QDate(2026, 12, 21), QTime(8, 0), kMontevideo)});
        moments.append({QStringLiteral("29 February 2028, 11:00"), QDateTime(QDate(2028, 2, 29), QTime(11, 0), kMontevideo)});
        moments.append({QStringLiteral("New Year's Eve, 23:50"), QDateTime(QDate(2026, 12, 31), QTime(23, 50), kMontevideo)});
        moments.append({QStringLiteral("the run's moment"), testing_support::defaultMoment()});
        for (const bool program : {false, true})
            for (const auto &[name, moment] : moments)
                QTest::addRow("%s, %s", program ? "program" : "tests", qPrintable(name)) << moment << program;
    }

    void thePracticeAgreesWithItself()
    {
        QFETCH(QDateTime, moment);
        QFETCH(bool, asTheProgram);
        const std::unique_ptr<DevServer> server = serverAt(moment, asTheProgram);
        const QStringList found = contradictions(*server);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QStringLiteral("\n"))));
    }

    // The check itself sees each kind of contradiction.
    void theCheckSeesEachContradiction_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected");
        QTest::newRow("double booking") << "double" << "are both booked at";
        QTest::newRow("closed day") << "sunday" << "on a closed day";
        QTest::newRow("longer booking") << "longer" << "lasts 60 minutes";
        QTest::newRow("recording under way") << "open" << "still under way";
        QTest::newRow("recording the server closed, still read as recording") << "closed" << "still under way";
        QTest::newRow("note in another style") << "style" << "writes notes in style";
        QTest::newRow("note in a template no list holds") << "note template" << "which no list holds";
        QTest::newRow("record with a template under another name") << "record template" << "listed as";
        QTest::newRow("record with a framework no list holds") << "record framework" << "which no list holds";
        QTest::newRow("a man described as a woman") << "gender" << "is described as";
        QTest::newRow("a man's live lines in the feminine") << "live lines" << "is described as";
        QTest::newRow("a man's intake in the feminine") << "intake" << "writes of himself as";
        QTest::newRow("a milestone of another patient") << "shared milestone" << "is told of";
        QTest::newRow("a title of another patient") << "shared title" << "is told of";
        QTest::newRow("an intake against the general note") << "living" << "in an intake";
        QTest::newRow("a general note with another weekday") << "weekday" << "another weekday";
    }

    void theCheckSeesEachContradiction()
    {
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        const QDateTime moment(QDate(2026, 12, 16), QTime(11, 0), kMontevideo);
        const std::unique_ptr<DevServer> server = serverAt(moment, false);
        DevStore &store = server->store();
        const QList<DevPaciente> pacientes = store.pacientesOf(QString::fromLatin1(devdemo::professionalId));
        DevReservation added;
        added.professionalId = QString::fromLatin1(devdemo::professionalId);
        added.pacienteId = pacientes.at(5).id;
        added.clientName = pacientes.at(5).nombreCompleto();
        added.status = 2;
        if (kind == QLatin1String("double")) {
            const DevReservation first = store.reservations().first();
            added.startUtcMs = first.startUtcMs;
            store.addReservation(added);
        } else if (kind == QLatin1String("sunday")) {
            added.startUtcMs = QDateTime(QDate(2026, 12, 20), QTime(10, 0), kMontevideo).toMSecsSinceEpoch();
            store.addReservation(added);
        } else if (kind == QLatin1String("longer")) {
            added.startUtcMs = QDateTime(QDate(2026, 12, 18), QTime(12, 0), kMontevideo).toMSecsSinceEpoch();
            added.minutes = 60;
            store.addReservation(added);
        } else if (kind == QLatin1String("open") || kind == QLatin1String("closed")) {
            DevSesion sesion;
            sesion.terapeutaId = QString::fromLatin1(devdemo::therapistId);
            sesion.pacienteId = pacientes.at(5).id;
            sesion.pacienteNombre = pacientes.at(5).nombreCompleto();
            sesion.iniciadaMs = QDateTime(QDate(2026, 12, 15), QTime(18, 0), kMontevideo).toMSecsSinceEpoch();
            sesion.creadaMs = *sesion.iniciadaMs;
            const QString id = server->sessions().add(sesion).id;
            // Closed at its 90th minute with nothing of it transcribed.
            if (kind == QLatin1String("closed"))
                server->sessions().closeOverdue(server->nowUtcMs());
            QVERIFY(server->sessions().find(id)->finalizadaMs.has_value() == (kind == QLatin1String("closed")));
        } else if (kind == QLatin1String("record template") || kind == QLatin1String("record framework")) {
            DevPaciente paciente = pacientes.at(5);
            if (kind == QLatin1String("record template")) {
                paciente.plantillaNotaId = QString::fromLatin1(devdemo::followUpTemplateId);
                paciente.plantillaNombre = QStringLiteral("Nota breve de seguimiento");
            } else {
                paciente.marcoTerapeuticoId = QStringLiteral("mc-mentalizacion");
                paciente.marcoNombre = QStringLiteral("Mentalización");
            }
            QVERIFY(store.updatePaciente(paciente));
        } else if (kind == QLatin1String("live lines")) {
            // What the transcriber heard, as it hears it: about a woman.
            DevSesion sesion;
            sesion.terapeutaId = QString::fromLatin1(devdemo::therapistId);
            sesion.pacienteId = pacientes.at(0).id;
            sesion.pacienteNombre = pacientes.at(0).nombreCompleto();
            DevTramo tramo;
            tramo.audioFinMs = 65'000;
            tramo.tieneVoz = true;
            DevSessions::transcribe(tramo);
            sesion.tramos.insert(0, tramo);
            server->sessions().add(sesion);
        } else if (kind == QLatin1String("shared milestone") || kind == QLatin1String("shared title")) {
            // A sentence of one patient's sessions told of another patient too.
            const bool title = kind == QLatin1String("shared title");
            QString told;
            QString teller;
            for (const DevSesion &sesion : server->sessions().all())
                if (told.isEmpty() && sesion.pacienteId && sesion.reservationId
                    && (title ? sesion.titulo.has_value() && sesion.titulo->size() > 8 : !sesion.hitos.isEmpty())) {
                    told = title ? *sesion.titulo : sesion.hitos.first();
                    teller = *sesion.pacienteId;
                }
            QVERIFY(!told.isEmpty());
            DevSesion *other = nullptr;
            for (const DevSesion &sesion : server->sessions().all())
                if (sesion.pacienteId && *sesion.pacienteId != teller && sesion.reservationId)
                    other = server->sessions().find(sesion.id);
            QVERIFY(other);
            if (title)
                other->titulo = told;
            else
                other->hitos.append(told);
        } else if (kind == QLatin1String("living")) {
            // Ana's general note has her living with her sister.
            DevIntakeAnswer answer;
            answer.pacienteId = pacientes.at(1).id;
            answer.respuestas = {{QStringLiteral("q"), QStringLiteral("Desde marzo vivo sola en el Cordón."), {}}};
            store.addIntakeAnswer(answer);
        } else if (kind == QLatin1String("weekday")) {
            DevPaciente martin = pacientes.at(0);
            martin.notaGeneral = martin.notaGeneral->replace(QStringLiteral("los lunes"), QStringLiteral("los jueves"));
            QVERIFY(martin.notaGeneral->contains(QStringLiteral("los jueves")));
            QVERIFY(store.updatePaciente(martin));
        } else if (kind == QLatin1String("intake")) {
            DevIntakeAnswer answer;
            answer.pacienteId = pacientes.at(0).id;
            answer.respuestas = {{QStringLiteral("q"), QStringLiteral("Llego muy cansada a fin de mes."), {}}};
            store.addIntakeAnswer(answer);
        } else {
            DevSesion *noted = nullptr;
            for (const DevSesion &sesion : server->sessions().all())
                if (sesion.nota && sesion.pacienteId == pacientes.at(0).id)
                    noted = server->sessions().find(sesion.id);
            QVERIFY(noted);
            if (kind == QLatin1String("style")) {
                (*noted->nota)["estiloNota"] = 2;
            } else if (kind == QLatin1String("note template")) {
                (*noted->nota)["plantillaNotaId"] = "7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3c6001";
                (*noted->nota)["plantillaNombre"] = "Nota breve de seguimiento";
            } else {
                (*noted->nota)["contenido"]["resumen"] = "Llega cansada y sola.";
            }
        }
        const QStringList found = contradictions(*server);
        QVERIFY2(std::any_of(found.cbegin(), found.cend(), [&](const QString &line) { return line.contains(expected); }),
                 qPrintable(found.join(QStringLiteral("\n"))));
    }
};

QTEST_GUILESS_MAIN(TestDevDemoAgreement)
#include "test_dev_demo_agreement.moc"
