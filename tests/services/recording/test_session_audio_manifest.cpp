/*
 * Pins down how a session's audio manifest is read from JSON, written back and kept in order. The
 * reading cases pass text to fromJson, which gives an empty optional when the text is refused. The
 * writing case fixes the exact text of toJson and then reads it back, so both directions are held
 * to the same keys. Chunks are looked up by their indice, not by their place in the list. Nothing
 * here touches the disk, and each test builds its own manifest, so no order between them is
 * needed.
 */
#include "services/recording/session_audio_manifest.h"

#include <QTest>

class TestSessionAudioManifest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs this with reading by name and runs that once per row, so a new case needs just
    // a new row.
    void reading_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("readable");
        // Compared only when the manifest was read; in the refused rows the 0 is a filler.
        QTest::addColumn<int>("chunks");
        QTest::newRow("minimal") << QByteArray(R"({"sesionId":"s-1"})") << true << 0;
        // An element that is not an object is skipped: three elements, two of them objects, give a
        // count of 2.
        QTest::newRow("chunks with a string among two objects")
            << QByteArray(R"({"sesionId":"s","chunks":["x",{"indice":0},{"indice":1}]})") << true << 2;
        // A chunks value of the wrong type counts as no chunks, while a wrong type in a field such
        // as pacienteId refuses the whole manifest.
        QTest::newRow("chunks not an array") << QByteArray(R"({"sesionId":"s","chunks":{"indice":0}})") << true << 0;
        QTest::newRow("nulls read as absent")
            << QByteArray(R"({"sesionId":"s","pacienteId":null,"esPrueba":null,"totalTramos":null})") << true << 0;
        QTest::newRow("pacienteId as a number") << QByteArray(R"({"sesionId":"s","pacienteId":7})") << false << 0;
        QTest::newRow("sesionId missing") << QByteArray(R"({"pacienteId":"p"})") << false << 0;
        QTest::newRow("fraction for an integer") << QByteArray(R"({"sesionId":"s","recordedBytes":1.5})") << false << 0;
        // The spelling of the number counts, not its value: a reader that goes through a double
        // and accepts whole values would fail this row.
        QTest::newRow("5.0 is not an integer") << QByteArray(R"({"sesionId":"s","totalTramos":5.0})") << false << 0;
        QTest::newRow("string for a bool") << QByteArray(R"({"sesionId":"s","finalized":"true"})") << false << 0;
        // Unlike the skipped string above, an object without its indice refuses the whole
        // manifest.
        QTest::newRow("chunk without indice")
            << QByteArray(R"({"sesionId":"s","chunks":[{"state":"enviado"}]})") << false << 0;
        QTest::newRow("chunk state as a number")
            << QByteArray(R"({"sesionId":"s","chunks":[{"indice":0,"state":2}]})") << false << 0;
        // 4294967296 is 2^32 and would wrap to 0 if cut down to 32 bits, so it has to be refused
        // before any narrowing.
        QTest::newRow("int out of range") << QByteArray(R"({"sesionId":"s","totalTramos":4294967296})") << false << 0;
        QTest::newRow("not an object") << QByteArray(R"(["sesionId"])") << false << 0;
        QTest::newRow("not JSON") << QByteArray("{\"sesionId\":") << false << 0;
    }
    void reading()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, readable);
        QFETCH(int, chunks);
        const auto manifest = SessionAudioManifest::fromJson(json);
        QCOMPARE(manifest.has_value(), readable);
        if (manifest)
            QCOMPARE(manifest->chunks.size(), chunks);
    }

    void chunkDefaults()
    {
        // Chunk 4 carries a state name that reads as pendiente, so an unknown name leaves the
        // chunk waiting instead of refusing the manifest.
        const auto m = SessionAudioManifest::fromJson(
            R"({"sesionId":"s","chunks":[{"indice":4,"state":"perdido"},{"indice":5,"state":"fallido","attempts":3}]})");
        QVERIFY(m);
        const SessionAudioChunk *four = m->chunk(4);
        QVERIFY(four);
        QCOMPARE(four->state, TramoQueueState::pendiente);
        QCOMPARE(four->tieneVoz, true);
        QCOMPARE(four->tramoSegundos, 60);
        QCOMPARE(four->attempts, 0);
        QCOMPARE(m->chunk(5)->state, TramoQueueState::fallido);
        QCOMPARE(m->chunk(5)->attempts, 3);
        QVERIFY(!m->chunk(6));
        // True with one pendiente and one fallido chunk; writingOrderAndOptionalKeys shows false
        // when the sole chunk is enviado.
        QVERIFY(m->hasPendingChunks());
        QCOMPARE(m->esPrueba, false);
        QCOMPARE(m->recordedBytes, qint64(0));
        QVERIFY(!m->startedAtMs);
    }

    void writingOrderAndOptionalKeys()
    {
        SessionAudioManifest m;
        m.sesionId = QStringLiteral("3fa85f64-5717-4562-b3fc-2c963f66afa6");
        m.pacienteNombre = QStringLiteral("Ana Núñez");
        m.startedAtMs = 1767225600000;
        m.recordedBytes = 1280;
        SessionAudioChunk chunk;
        chunk.indice = 0;
        chunk.audioFinMs = 65000;
        chunk.state = TramoQueueState::enviado;
        m.chunks.append(chunk);
        // The text fixes the key order and the two-space indent. Optional fields that were not
        // set, such as pacienteId and totalTramos, leave no key at all, while false and 0 are
        // written out.
        const QByteArray expected = R"({
  "sesionId": "3fa85f64-5717-4562-b3fc-2c963f66afa6",
  "pacienteNombre": "Ana Núñez",
  "esPrueba": false,
  "esArchivo": false,
  "procesarInmediato": false,
  "startedAtMs": 1767225600000,
  "recordedBytes": 1280,
  "finalized": false,
  "autoClosed": false,
  "serverFinalized": false,
  "chunks": [
    {
      "indice": 0,
      "audioInicioMs": 0,
      "audioFinMs": 65000,
      "tieneVoz": true,
      "tramoSegundos": 60,
      "state": "enviado",
      "attempts": 0
    }
  ]
})";
        QCOMPARE(QString::fromUtf8(m.toJson()), QString::fromUtf8(expected));
        // Compares whole manifests, so a field set above that is written but not read back fails
        // here.
        QCOMPARE(SessionAudioManifest::fromJson(m.toJson()), std::optional<SessionAudioManifest>(m));
        QVERIFY(!m.hasPendingChunks());

        // The recording's account follows its id; older folders have none.
        m.ownerUserId = QStringLiteral("5f1c2a7e-0d4b-4c1e-9a57-3e8b6d2f1001");
        QVERIFY(m.toJson().startsWith(R"({
  "sesionId": "3fa85f64-5717-4562-b3fc-2c963f66afa6",
  "ownerUserId": "5f1c2a7e-0d4b-4c1e-9a57-3e8b6d2f1001",
  "pacienteNombre": "Ana Núñez",)"));
        QCOMPARE(SessionAudioManifest::fromJson(m.toJson()), std::optional<SessionAudioManifest>(m));
        // An empty ownerUserId reads as absent and leaves the manifest readable; a number in its
        // place refuses it.
        QVERIFY(!SessionAudioManifest::fromJson(R"({"sesionId":"s","ownerUserId":""})")->ownerUserId);
        QVERIFY(!SessionAudioManifest::fromJson(R"({"sesionId":"s","ownerUserId":7})"));
    }

    void upsertKeepsOrder()
    {
        SessionAudioManifest m;
        // The gap between 1 and 5 is deliberate: 3 must be inserted into it and the second 1 must
        // replace the first, so five upserts leave four chunks.
        for (int i : {0, 1, 5}) {
            SessionAudioChunk c;
            c.indice = i;
            m.upsertChunk(c);
        }
        SessionAudioChunk three;
        three.indice = 3;
        m.upsertChunk(three);
        SessionAudioChunk one;
        one.indice = 1;
        one.audioFinMs = 999;
        m.upsertChunk(one);
        QList<int> order;
        for (const auto &c : m.chunks)
            order << c.indice;
        QCOMPARE(order, (QList<int>{0, 1, 3, 5}));
        // Place 1 still holds indice 1 and now has the fields of the later upsert.
        QCOMPARE(m.chunks[1].audioFinMs, qint64(999));
    }
};

QTEST_GUILESS_MAIN(TestSessionAudioManifest)
#include "test_session_audio_manifest.moc"
