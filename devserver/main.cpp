// `devserver`: the stand-in back-end as a program, for running the application
// against it on this machine.
#include "dev_server.h"
#include "dev_today_demo.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>

#include <cstdio>
#include <memory>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("devserver"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Local stand-in for the Halvora back-end, listening on 127.0.0.1 only.\n"
        "Prints \"listening on http://127.0.0.1:PORT/\" as its first line, then serves until stopped.\n"
        "Demo accounts and their password: see devserver/README.md."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Port to listen on; 0 or absent picks a free one."),
                                        QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption logOption(QStringLiteral("log-requests"),
                                       QStringLiteral("Write the method, path and status of each request to stderr."));
    const QCommandLineOption nowOption(
        QStringLiteral("now"),
        QStringLiteral("Start the server's clock at this ISO-8601 moment with its zone (2026-12-21T08:00:00-03:00 "
                       "or 2026-12-21T11:00:00Z) instead of the machine's; it runs on from there. The demo "
                       "practice is laid out around it."),
        QStringLiteral("moment"));
    parser.addOption(portOption);
    parser.addOption(logOption);
    parser.addOption(nowOption);
    parser.process(app);

    bool portIsNumber = false;
    const uint port = parser.value(portOption).toUInt(&portIsNumber);
    if (!portIsNumber || port > 65535) {
        std::fprintf(stderr, "devserver: --port needs a number from 0 to 65535\n");
        return 2;
    }

    // The demo practice is laid out around the server's clock when it is built,
    // so a chosen moment is in place before.
    if (parser.isSet(nowOption)) {
        const QDateTime start = QDateTime::fromString(parser.value(nowOption), Qt::ISODate);
        if (!start.isValid() || start.timeSpec() == Qt::LocalTime) {
            std::fprintf(stderr, "devserver: --now needs an ISO-8601 moment with its zone, "
                                 "such as 2026-12-21T08:00:00-03:00\n");
            return 2;
        }
        const qint64 startMs = start.toMSecsSinceEpoch();
        auto sinceStart = std::make_shared<QElapsedTimer>();
        sinceStart->start();
        DevServer::setDefaultClock([startMs, sinceStart] { return startMs + sinceStart->elapsed(); });
    }
    DevServer server;
    // A long session of uploads would otherwise keep every request body in memory.
    server.setRequestLogLimit(100);
    server.setAccessLog(parser.isSet(logOption));
    if (server.listen(static_cast<quint16>(port)) == 0) {
        std::fprintf(stderr, "devserver: cannot listen on 127.0.0.1:%u\n", port);
        return 1;
    }

    // The patient portal's demo (README.md): Martín's own appointments, his
    // intake and a message from Lucía he has not read.
    server.store().setPatientPortalDemo(true);
    server.store().reset();
    server.chat().seedUnreadForPatient(server.nowUtcMs());

    // The recordings of the pending uploads demo (README.md): the first one's
    // uploads never get an answer, the second one's fail.
    server.sessions().seedDemoRecordings(server.store(), QString::fromLatin1(devdemo::therapistId), server.nowUtcMs());
    server.store().numberSessions();
    server.faults().hold(QByteArrayLiteral("/api/app/sesiones/") + DevSessions::demoRecordingIds[0] + "/tramo/*", 1'000'000);
    server.faults().status(QByteArrayLiteral("/api/app/sesiones/") + DevSessions::demoRecordingIds[1] + "/tramo/*", 500,
                           1'000'000);

    seedTodayDemo(server);

    // A finished recording shows its note being written for about 20 s.
    server.sessions().notaGeneracionPasoMs = 800;

    std::printf("listening on %s\n", server.baseUrl().toString().toUtf8().constData());
    std::fflush(stdout);
    return app.exec();
}
