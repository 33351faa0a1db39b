/*
 * Checks byte for byte how UrlHelpers joins a base with a path, turns an id into one path segment,
 * encodes query and form pairs, and parses addresses that are already encoded. Several tests then
 * pass the result through QUrl or QUrlQuery, to show that Qt keeps the bytes and that the original
 * values can be read back. The tests share no state and can run in any order.
 */
#include "core/url_helpers.h"

#include <QTest>
#include <QUrlQuery>

using core::InvalidIdError;
using core::UrlHelpers;
using core::UrlPairs;

class TestUrlHelpers : public QObject
{
    Q_OBJECT

private slots:
    void joinKeepsTheBasePathAndIgnoresOneLeadingSlash_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("url");
        QTest::newRow("leading slash") << "https://api.example.com/" << "/connect/token"
                                       << QByteArray("https://api.example.com/connect/token");
        QTest::newRow("no leading slash") << "https://api.example.com/" << "connect/token"
                                          << QByteArray("https://api.example.com/connect/token");
        // Standard URL resolution would let a path with a leading slash replace /backend; joining
        // has to keep it.
        QTest::newRow("base prefix, leading slash")
            << "https://host.example/backend/" << "/api/app/agenda"
            << QByteArray("https://host.example/backend/api/app/agenda");
        QTest::newRow("base prefix, no slash") << "https://host.example/backend/" << "api/app/agenda"
                                               << QByteArray("https://host.example/backend/api/app/agenda");
        // A missing final slash is supplied, so the last part of the base neither runs into the
        // path nor gets replaced by it.
        QTest::newRow("base without final slash") << "https://host.example/backend" << "/connect/token"
                                                  << QByteArray("https://host.example/backend/connect/token");
        QTest::newRow("base with port") << "http://127.0.0.1:5005/" << "/api/app/x"
                                        << QByteArray("http://127.0.0.1:5005/api/app/x");
        // The path //x loses one slash and becomes /x, which after the base's own slash gives //x
        // again.
        QTest::newRow("only one slash dropped") << "https://h.example/" << "//x"
                                                << QByteArray("https://h.example//x");
        QTest::newRow("base query dropped") << "https://h.example/b/?k=1#f" << "x"
                                            << QByteArray("https://h.example/b/x");
        QTest::newRow("fixed query kept") << "https://h.example/" << "/api/app/x?tipo=1"
                                          << QByteArray("https://h.example/api/app/x?tipo=1");
        // The space becomes %20, the % with no hex digits after it %25, and ñ its two UTF-8 bytes.
        // The # becomes %23, since left bare it would start a fragment.
        QTest::newRow("stray bytes encoded") << "https://h.example/" << QString::fromUtf8("a b/50%/ñ#")
                                             << QByteArray("https://h.example/a%20b/50%25/%C3%B1%23");
        // Valid escapes pass through: %2F neither turns into a slash nor into %252F. This is what
        // lets an encoded segment be placed in a path.
        QTest::newRow("encoded bytes kept") << "https://h.example/" << "a%2Fb/c%20d"
                                            << QByteArray("https://h.example/a%2Fb/c%20d");
    }
    void joinKeepsTheBasePathAndIgnoresOneLeadingSlash()
    {
        QFETCH(QString, base);
        QFETCH(QString, path);
        QFETCH(QByteArray, url);
        QCOMPARE(UrlHelpers::joinEncoded(QUrl(base), path), url);
        const QUrl joined = UrlHelpers::join(QUrl(base), path);
        QVERIFY(joined.isValid());
        // Qt must send exactly our bytes.
        QCOMPARE(joined.toEncoded(), url);
    }

    void idsBecomeOneEncodedSegment_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QByteArray>("segment");
        QTest::newRow("guid") << "3fa85f64-5717-4562-b3fc-2c963f66afa6"
                              << QByteArray("3fa85f64-5717-4562-b3fc-2c963f66afa6");
        QTest::newRow("unreserved") << "a-b_c.d~e" << QByteArray("a-b_c.d~e");
        // Encoded because form-style decoders read a bare + as a space.
        QTest::newRow("plus") << "a+b" << QByteArray("a%2Bb");
        QTest::newRow("space") << "a b" << QByteArray("a%20b");
        QTest::newRow("slash") << "../../admin" << QByteArray("..%2F..%2Fadmin");
        QTest::newRow("question mark") << "a?b=1" << QByteArray("a%3Fb%3D1");
        QTest::newRow("hash") << "a#b" << QByteArray("a%23b");
        // Unlike join, segment treats its input as raw text, so every % is escaped. Left alone,
        // this id would decode to two dots on the server.
        QTest::newRow("percent") << "%2E%2E" << QByteArray("%252E%252E");
        QTest::newRow("n tilde") << QString::fromUtf8("ñandú") << QByteArray("%C3%B1and%C3%BA");
        // Only one or two dots have a special meaning as a path segment; three are an ordinary
        // name.
        QTest::newRow("three dots") << "..." << QByteArray("...");
        // Blank is not empty: the id is neither trimmed nor refused.
        QTest::newRow("blank") << " " << QByteArray("%20");
    }
    void idsBecomeOneEncodedSegment()
    {
        QFETCH(QString, id);
        QFETCH(QByteArray, segment);
        QCOMPARE(UrlHelpers::segment(id), segment);

        const QString path = "/api/app/pacientes/" + QString::fromLatin1(UrlHelpers::segment(id)) + "/notas";
        const QUrl url = UrlHelpers::join(QUrl("https://h.example/base/"), path);
        QVERIFY(url.isValid());
        QCOMPARE(url.toEncoded(), "https://h.example/base/api/app/pacientes/" + segment + "/notas");
        // The server sees one segment that decodes back to the id.
        const QStringList segments = url.path(QUrl::FullyEncoded).split('/');
        QCOMPARE(segments.size(), 7); // "", base, api, app, pacientes, id, notas
        QCOMPARE(QUrl::fromPercentEncoding(segments.at(5).toLatin1()), id);
        QVERIFY(url.query().isEmpty());
        QVERIFY(url.fragment().isEmpty());
    }

    // Encoding cannot protect these. Dots are unreserved, so "." and ".." would stay as they are
    // and be resolved away as path steps, and an empty id would leave no segment between its
    // slashes.
    void refusedIds_data()
    {
        QTest::addColumn<QString>("id");
        QTest::newRow("empty") << "";
        QTest::newRow("null") << QString();
        QTest::newRow("dot") << ".";
        QTest::newRow("dot dot") << "..";
    }
    void refusedIds()
    {
        QFETCH(QString, id);
        QVERIFY_THROWS_EXCEPTION(InvalidIdError, UrlHelpers::segment(id));
        // Caught here by the standard base type, so a caller can handle a refused id without
        // knowing InvalidIdError.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, UrlHelpers::requireValidId(id));
    }

    void queryEncodesEveryKeyAndValue()
    {
        // The values hold characters that would break a query if left bare: & would start another
        // pair and # would end the query. The last pair has an empty value and must keep its
        // equals sign.
        const UrlPairs pairs{{"filter", "C++"},
                             {"q", "ana maría"},
                             {"next", "/x?y=1&z#w"},
                             {QString::fromUtf8("año"), "2025"},
                             {"vacío", ""}};
        const QByteArray expected("filter=C%2B%2B&q=ana%20mar%C3%ADa&next=%2Fx%3Fy%3D1%26z%23w"
                                  "&a%C3%B1o=2025&vac%C3%ADo=");
        QCOMPARE(UrlHelpers::encodeQuery(pairs), expected);
        QCOMPARE(UrlHelpers::encodeQuery({}), QByteArray());

        const QUrl url = UrlHelpers::join(QUrl("https://h.example/"), "/api/app/pacientes", pairs);
        QCOMPARE(url.toEncoded(), "https://h.example/api/app/pacientes?" + expected);
        // Decoded the way the server decodes it, every value comes back intact.
        const QUrlQuery query(url);
        // queryItemValue returns the first match for a key, so the keys above must differ for each
        // pair to be checked.
        for (const auto &[key, value] : pairs)
            QCOMPARE(query.queryItemValue(key, QUrl::FullyDecoded), value);
        // A stray & left in a value would show up here as a sixth item.
        QCOMPARE(query.queryItems().size(), pairs.size());
    }

    void queryJoinsAFixedQuery()
    {
        const UrlPairs pairs{{"b", "2 3"}};
        // The path already has a query, so the pairs follow it after an &, not a second question
        // mark.
        QCOMPARE(UrlHelpers::joinEncoded(QUrl("https://h.example/"), "x?a=1", pairs),
                 QByteArray("https://h.example/x?a=1&b=2%203"));
        // A bare question mark at the end is reused, with no & before the first pair.
        QCOMPARE(UrlHelpers::joinEncoded(QUrl("https://h.example/"), "x?", pairs),
                 QByteArray("https://h.example/x?b=2%203"));
    }

    void formBodyEncodesPlusAndSpace()
    {
        const UrlPairs pairs{{"grant_type", "password"},
                             {"username", "ana@example.com"},
                             {"password", "p+ss w&rd=ñ"},
                             {"scope", "openid offline_access"}};
        const QByteArray body = UrlHelpers::encodeForm(pairs);
        QCOMPARE(body, QByteArray("grant_type=password&username=ana%40example.com"
                                  "&password=p%2Bss%20w%26rd%3D%C3%B1&scope=openid%20offline_access"));
        // A form decoder may read + as a space, which would alter the password "p+ss w&rd=ñ". A
        // literal plus must therefore be %2B and a space %20, leaving neither character in the
        // body.
        QVERIFY(!body.contains('+'));
        QVERIFY(!body.contains(' '));
        const QUrlQuery decoded(QString::fromLatin1(body));
        for (const auto &[key, value] : pairs)
            QCOMPARE(decoded.queryItemValue(key, QUrl::FullyDecoded), value);
    }

    void fromEncodedIsStrict()
    {
        // A raw space or a lone % is refused here, where join would encode it: the input is taken
        // as already encoded and is not repaired.
        QVERIFY(!UrlHelpers::fromEncoded("https://h.example/a b").isValid());
        QVERIFY(!UrlHelpers::fromEncoded("https://h.example/50%").isValid());
        // %2B and + mean different things to a form-style decoder, so both must come out as they
        // went in.
        const QUrl url = UrlHelpers::fromEncoded("https://h.example/a%2Bb?x=%2B+");
        QVERIFY(url.isValid());
        QCOMPARE(url.toEncoded(), QByteArray("https://h.example/a%2Bb?x=%2B+"));
    }
};

// Nothing here needs a GUI, so a core application is enough.
QTEST_GUILESS_MAIN(TestUrlHelpers)
#include "test_url_helpers.moc"
