/*
 * Checks a shared locator that creates a registered object on its first lookup, keeps it, and
 * destroys the instances newest first. Leaf and Middle write their construction and destruction to
 * g_events, so the order of both can be compared as a list. Other small types fail on purpose, by
 * throwing or by looking themselves up while being built. Locator and log outlive a test, so
 * init() resets them before each one.
 */
#include "core/service_locator.h"

#include <QTest>

#include <string>
#include <vector>

namespace {
std::vector<std::string> g_events;

struct Leaf {
    Leaf() { g_events.push_back("Leaf"); }
    ~Leaf() { g_events.push_back("~Leaf"); }
};
struct Middle {
    // The member initialiser runs before the body, so Leaf is created and logged ahead of Middle.
    Middle() : leaf(core::locator().get<Leaf>()) { g_events.push_back("Middle"); }
    ~Middle() { g_events.push_back("~Middle"); }
    Leaf &leaf;
};
struct Flaky {
    static inline int attempts = 0;
    Flaky()
    {
        // The counter is static and goes up before the throw, so it survives the failed object:
        // attempt 1 throws, attempt 2 succeeds.
        if (++attempts == 1)
            throw std::runtime_error("first creation fails");
    }
};
struct Unregistered {};
struct SelfNeeding {
    SelfNeeding() { core::locator().get<SelfNeeding>(); }
};
} // namespace

class TestServiceLocator : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        core::locator().reset();
        // Cleared after the reset, since a Leaf or Middle destroyed by it would still write to the
        // log.
        g_events.clear();
    }

    void registrationCreatesNothingAndLookupCreatesOnce()
    {
        auto &locator = core::locator();
        locator.registerLazySingleton<Leaf>([] { return new Leaf; });
        locator.registerLazySingleton<Middle>([] { return new Middle; });
        QVERIFY(g_events.empty());
        QVERIFY(locator.isRegistered<Middle>());
        QVERIFY(!locator.isCreated<Middle>());

        Middle &first = locator.get<Middle>();
        Middle &second = locator.get<Middle>();
        QCOMPARE(&first, &second);
        // Middle's reference and a direct lookup lead to the same object, so the log holds "Leaf"
        // just once.
        QCOMPARE(&first.leaf, &locator.get<Leaf>());
        // Depth first: the dependency is created inside the creation routine, before it finishes.
        QCOMPARE(g_events, (std::vector<std::string>{"Leaf", "Middle"}));
        QCOMPARE(locator.creationOrder().size(), size_t(2));
    }

    void unregisteredLookupNamesTheType()
    {
        try {
            core::locator().get<Unregistered>();
            QFAIL("lookup of an unregistered type must fail");
        } catch (const core::LocatorStateError &error) {
            QVERIFY(QString::fromUtf8(error.what()).contains(QStringLiteral("Unregistered")));
        }
    }

    void registeringTwiceFails()
    {
        core::locator().registerLazySingleton<Leaf>([] { return new Leaf; });
        QVERIFY_THROWS_EXCEPTION(core::LocatorArgumentError,
                                 core::locator().registerLazySingleton<Leaf>([] { return new Leaf; }));
    }

    void failedCreationIsRetriedOnTheNextLookup()
    {
        Flaky::attempts = 0;
        core::locator().registerLazySingleton<Flaky>([] { return new Flaky; });
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, core::locator().get<Flaky>());
        // An exception from the constructor leaves the type registered but not created, which is
        // what allows the retry.
        QVERIFY(!core::locator().isCreated<Flaky>());
        core::locator().get<Flaky>();
        QCOMPARE(Flaky::attempts, 2);
    }

    void creationThatNeedsItselfFailsInsteadOfRecursing()
    {
        core::locator().registerLazySingleton<SelfNeeding>([] { return new SelfNeeding; });
        QVERIFY_THROWS_EXCEPTION(core::LocatorStateError, core::locator().get<SelfNeeding>());
    }

    void instancesAreDestroyedNewestFirst()
    {
        core::locator().registerLazySingleton<Leaf>([] { return new Leaf; });
        core::locator().registerLazySingleton<Middle>([] { return new Middle; });
        // Only Middle is asked for; Leaf comes along as its dependency.
        core::locator().get<Middle>();
        g_events.clear();
        core::locator().destroyInstances();
        // Middle holds a reference to Leaf, so it has to go first for that reference to stay valid
        // in its destructor.
        QCOMPARE(g_events, (std::vector<std::string>{"~Middle", "~Leaf"}));
        // Registrations stay: a later lookup creates a fresh instance.
        QVERIFY(core::locator().isRegistered<Leaf>());
    }
};

// These tests use no widgets, so the variant that starts without a GUI is enough.
QTEST_GUILESS_MAIN(TestServiceLocator)
#include "test_service_locator.moc"
