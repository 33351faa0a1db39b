// The compact booking settings: the option sheets, the WhatsApp sheet and the
// price dialog, driven by their entries and buttons against the stand-in.
#include "core/bottom_sheet_service.h"
#include "core/overlay_host.h"
#include "support/account_rig.h"
#include "support/record_json.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_palette.h"
#include "ui/views/account/configuraciones/configuraciones_view.h"
#include "ui/views/account/configuraciones/configuraciones_view_model.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/field_prefix.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"

#include <QLineEdit>

#include <QTest>

using namespace testing_support;

namespace {

// Loading and saving use this one path and differ only in the HTTP method.
const QByteArray kPath = "/api/app/staff/booking-settings";

// The bodies of the saves in order of arrival. Loads reach the same path, so they are filtered out
// by method; otherwise the first load would count as a save.
QList<core::Json> putBodies(AccountRig &rig)
{
    QList<core::Json> bodies;
    for (const DevRequest &request : rig.server().requestsTo(kPath))
        if (request.method == "PUT")
            bodies << jsonOf(request.body);
    return bodies;
}

// The account rig with a bottom-sheet layer and a loaded compact page.
struct CompactPage {
    // The order matters: the sheet service needs the rig's overlay, and the settings are loaded
    // before the page is built, so the page starts with a filled model.
    CompactPage()
    {
        // The raw pointer is kept so that the instance now registered can be attached to the
        // overlay; nothing in this struct deletes it.
        core::locator().replace<core::BottomSheetService>(sheets = new core::BottomSheetService);
        sheets->attach(rig.app.overlay);
        runSync(vm.load());
        page = std::make_unique<ConfiguracionesCompact>(&vm);
        page->resize(420, 900);
        page->show();
    }
    // Takes the page down first, while the model it points to and the rig's overlay still exist.
    ~CompactPage() { page.reset(); }

    // Changes the stored record in place, the keys given and no other, and
    // loads it again.
    void storeSettings(const nlohmann::ordered_json &changes)
    {
        const QString id = QString::fromLatin1(devdemo::professionalId);
        // Starts from the stored record, so the keys not named in the changes keep their values.
        nlohmann::ordered_json record = rig.server().store().bookingSettings(id);
        for (auto it = changes.begin(); it != changes.end(); ++it)
            record[it.key()] = it.value();
        rig.server().store().setBookingSettings(id, record);
        // The store is changed behind the model's back, so the model has to load again to see it.
        runSync(vm.load());
    }

    // Taps the row and waits until its sheet or dialog is up.
    bool open(const QString &row, const QString &content)
    {
        // Fails at once if the row is missing or does not accept the tap, instead of waiting for a
        // sheet that cannot come.
        auto *surface = page->findChild<TapSurface *>(row);
        if (!surface || !surface->tap())
            return false;
        return spinUntil([&] { return shown(content) != nullptr; });
    }
    // Looks by object name through the whole overlay and skips hidden widgets, so one that is
    // still in the tree but no longer visible does not count as open. Null when none is visible.
    QWidget *shown(const QString &content) const
    {
        for (QWidget *widget : rig.app.overlay->findChildren<QWidget *>(content))
            if (widget->isVisible())
                return widget;
        return nullptr;
    }
    // The accessible names of the sheet's tappable entries, in the order they are found. An empty
    // list when no sheet is open, so a comparison with the expected entries then fails.
    QStringList entries() const
    {
        QStringList labels;
        if (QWidget *sheet = shown(QStringLiteral("configuraciones-sheet")))
            for (TapSurface *entry : sheet->findChildren<TapSurface *>())
                labels << entry->accessibleName();
        return labels;
    }
    // An entry's object name is the prefix plus its visible label, such as
    // "configuraciones-option-60 días", so a changed label also changes what is found here. False
    // without an open sheet or a matching entry.
    bool choose(const QString &label)
    {
        QWidget *sheet = shown(QStringLiteral("configuraciones-sheet"));
        auto *entry = sheet ? sheet->findChild<TapSurface *>(QStringLiteral("configuraciones-option-") + label) : nullptr;
        return entry && entry->tap();
    }
    // Until the server has `count` saves and the model none running.
    bool savedCount(int count)
    {
        // Counts the saves since the rig was built, so a test's second save waits for 2. The match
        // is exact: one save too many also makes this fail.
        return spinUntil([&] { return putBodies(rig).size() == count && !vm.saving(); });
    }
    // The sheet gone and a moment for what its answer would start.
    bool settled()
    {
        // The result is kept and the pause still runs, because a save wrongly started by closing
        // the sheet would only show up afterwards.
        const bool closed = spinUntil([&] { return !shown(QStringLiteral("configuraciones-sheet")); });
        QTest::qWait(50);
        return closed && !vm.saving();
    }

    // Members are built in this order and destroyed in reverse, so the rig is there before the
    // model and the page and outlives them both.
    AccountRig rig;
    core::BottomSheetService *sheets = nullptr;
    ConfiguracionesViewModel vm;
    std::unique_ptr<ConfiguracionesCompact> page;
};

} // namespace

class TestConfiguracionesCompact : public QObject
{
    Q_OBJECT

private slots:
    // Loaded before any page is laid out, so that its text is measured with the app's own fonts.
    void initTestCase() { AppFonts::loadAll(); }

    // Each row's sheet offers its fixed list (never the stored value that is
    // missing from it), and the chosen entry is saved.
    void optionSheets_data()
    {
        // Columns: the row to tap, the labels its sheet must show, the label to choose, and the
        // key and number that must then be sent.
        QTest::addColumn<QString>("row");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("value");
        QTest::newRow("max reservations") << "configuraciones-max-reservas" << QStringList{"1", "2", "3", "4", "5"}
                                          << "4" << "maxFutureReservationsPerConsumer" << 4;
        // 45 is stored but not among the entries, so this row proves that the sheet sticks to its
        // fixed list.
        QTest::newRow("booking window, 45 stored")
            << "configuraciones-calendario" << QStringList{"7 días", "14 días", "30 días", "60 días", "90 días"}
            << "60 días" << "bookingWindowDays" << 60;
        // Chooses the entry that stands for 0, which must be sent as a real value and not taken
        // for no choice.
        QTest::newRow("minimum advance") << "configuraciones-anticipacion"
                                         << QStringList{"Sin aviso", "2 h", "12 h", "24 h", "48 h"} << "Sin aviso"
                                         << "minAdvanceHours" << 0;
        // This list has no "2 h", unlike the one for the minimum advance.
        QTest::newRow("cancellations") << "configuraciones-cancelaciones"
                                       << QStringList{"Sin aviso", "12 h", "24 h", "48 h"} << "48 h"
                                       << "cancellationCutoffHours" << 48;
    }
    void optionSheets()
    {
        QFETCH(QString, row);
        QFETCH(QStringList, entries);
        QFETCH(QString, choice);
        QFETCH(QString, key);
        QFETCH(int, value);
        // A new rig for each data row, so the count of saves starts at 0.
        CompactPage compact;
        compact.storeSettings(nlohmann::ordered_json{{"bookingWindowDays", 45}});
        // The page follows the model's queued notice after the load.
        QTRY_COMPARE(compact.page->findChild<TapSurface *>(QStringLiteral("configuraciones-calendario"))
                     ->findChild<TextLine *>(QStringLiteral("value"))
                     ->text(),
                 QStringLiteral("45 días"));

        // A dismissed sheet changes nothing.
        QVERIFY(compact.open(row, QStringLiteral("configuraciones-sheet")));
        // Both labels and order must match; a missing, extra or moved entry fails.
        QCOMPARE(compact.entries(), entries);
        QVERIFY(compact.rig.app.overlay->closeTop());
        QVERIFY(compact.settled());
        QCOMPARE(putBodies(compact.rig).size(), 0);

        QVERIFY(compact.open(row, QStringLiteral("configuraciones-sheet")));
        QVERIFY(compact.choose(choice));
        QVERIFY(compact.savedCount(1));
        const QList<core::Json> bodies = putBodies(compact.rig);
        QCOMPARE(bodies.size(), 1);
        // Only the chosen row's key is checked here; the key comes from the data row and is
        // converted because the JSON library takes a std::string.
        QCOMPARE(bodies[0][key.toStdString()].get<int>(), value);
        // The row shows the saved value once the page follows the model.
        QVERIFY(spinUntil([&] {
            // Row and label are looked up afresh on each try and may be null, so this also holds
            // if the page replaces its rows meanwhile.
            auto *shownRow = compact.page->findChild<TapSurface *>(row);
            auto *label = shownRow ? shownRow->findChild<TextLine *>(QStringLiteral("value")) : nullptr;
            return label && label->text() == choice;
        }));
    }

    // One sheet controls two stored fields, the switch and the lead time. The test dismisses it,
    // then turns reminders off, then on again with another lead.
    void whatsAppSheet()
    {
        CompactPage compact;
        compact.storeSettings(
            nlohmann::ordered_json{{"whatsAppRemindersEnabled", true}, {"whatsAppReminderLeadHours", 24}});
        const QString row = QStringLiteral("configuraciones-whatsapp");

        QVERIFY(compact.open(row, QStringLiteral("configuraciones-sheet")));
        QCOMPARE(compact.entries(), (QStringList{"Sin recordatorio", "2 h", "24 h", "48 h"}));
        QVERIFY(compact.rig.app.overlay->closeTop());
        QVERIFY(compact.settled());
        QCOMPARE(putBodies(compact.rig).size(), 0);
        // Dismissing must not be read as "Sin recordatorio", so reminders have to be still on.
        QVERIFY(compact.vm.settings().whatsAppRemindersEnabled());

        QVERIFY(compact.open(row, QStringLiteral("configuraciones-sheet")));
        QVERIFY(compact.choose(QStringLiteral("Sin recordatorio")));
        QVERIFY(compact.savedCount(1));
        // The model is checked as well as the request, since the next step starts from reminders
        // being off.
        QVERIFY(!compact.vm.settings().whatsAppRemindersEnabled());

        QVERIFY(compact.open(row, QStringLiteral("configuraciones-sheet")));
        QVERIFY(compact.choose(QStringLiteral("2 h")));
        // The second save in this rig, hence 2.
        QVERIFY(compact.savedCount(2));
        const QList<core::Json> bodies = putBodies(compact.rig);
        QCOMPARE(bodies.size(), 2);
        // Off keeps the stored lead; a number turns reminders on with it.
        QCOMPARE(bodies[0]["whatsAppRemindersEnabled"].get<bool>(), false);
        QCOMPARE(bodies[0]["whatsAppReminderLeadHours"].get<int>(), 24);
        QCOMPARE(bodies[1]["whatsAppRemindersEnabled"].get<bool>(), true);
        QCOMPARE(bodies[1]["whatsAppReminderLeadHours"].get<int>(), 2);
    }

    // "Guardar" reads the text by the price rule; what is no price, or below
    // 0, keeps the dialog open and saves nothing.
    void priceDialog_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("saved"); // -1: the dialog stays open
        QTest::newRow("dot before one digit") << "1.5" << 1.5;
        QTest::newRow("comma") << "1,5" << 1.5;
        // A dot followed by three digits groups thousands, so this is 2500, while "1.5" above
        // keeps its dot as a decimal sign.
        QTest::newRow("thousands") << "2.500" << 2500.0;
        // With both signs present the dot groups and the comma starts the decimals.
        QTest::newRow("thousands and decimals") << "12.345,5" << 12345.5;
        // The stored price is 1800.4 and the field shows 1800, so pressing save without an edit
        // still sends the rounded 1800.
        QTest::newRow("unchanged price still saves") << "1800" << 1800.0;
        // Zero is a valid price, which is why the marker for "not saved" is -1 and the check below
        // is for less than 0.
        QTest::newRow("zero") << "0" << 0.0;
        QTest::newRow("empty") << "" << -1.0;
        QTest::newRow("letters") << "mil" << -1.0;
        QTest::newRow("negative") << "-5" << -1.0;
        QTest::newRow("two dots") << "1.2.3" << -1.0;
    }
    void priceDialog()
    {
        QFETCH(QString, typed);
        QFETCH(double, saved);
        CompactPage compact;
        // A price with decimals, so that the rounding in the field can be seen: 1800.4 becomes
        // "1800".
        compact.storeSettings(nlohmann::ordered_json{{"sessionPrice", 1800.4}});
        QVERIFY(compact.open(QStringLiteral("configuraciones-precio"), QStringLiteral("configuraciones-precio-dialog")));
        QWidget *dialog = compact.shown(QStringLiteral("configuraciones-precio-dialog"));
        auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("configuraciones-precio-field"));
        // The current price rounded to a whole number, after the "$" drawn
        // inside the field.
        QCOMPARE(field->text(), QStringLiteral("1800"));
        auto *prefix = field->findChild<FieldPrefix *>();
        // Visibility is asked relative to the field, so the answer does not depend on the windows
        // around it.
        QVERIFY(prefix && prefix->isVisibleTo(field));
        QCOMPARE(prefix->text(), QStringLiteral("$"));
        // The sign's geometry is in its parent's coordinates, the same system as the field's
        // rect().
        QVERIFY(field->rect().contains(prefix->geometry()));
        // The text starts where the sign ends; a smaller margin would let the digits run under the
        // "$".
        QCOMPARE(field->textMargins().left(), prefix->width());
        // The dialog stands on its own surface, its corners rounded.
        QTest::qWait(400); // the entrance fade
        const QImage drawn = dialog->window()->grab().toImage();
        // The picture covers the whole window, so the dialog's corner is converted to window
        // coordinates. They serve directly as pixel positions as long as the device pixel ratio is
        // 1.
        const QPoint origin = dialog->mapTo(dialog->window(), QPoint(0, 0));
        const QColor surface = AppPalette::current().surface;
        // Half the width across and 6 px down lies on the dialog's own surface, away from the
        // corners.
        QCOMPARE(drawn.pixelColor(origin + QPoint(dialog->width() / 2, 6)).rgb(), surface.rgb());
        // One pixel in from the corner is cut off by the rounding, so what lies behind must show
        // there.
        QVERIFY(drawn.pixelColor(origin + QPoint(1, 1)).rgb() != surface.rgb());
        field->setText(typed);
        // Calls the button's handler directly, without a mouse event, so position and hit testing
        // play no part.
        dialog->findChild<AppButton *>(QStringLiteral("configuraciones-precio-guardar"))->params().onPressed();
        if (saved < 0) {
            // Gives a wrongly started save or a closing dialog time to show before both are ruled
            // out.
            QTest::qWait(50);
            QVERIFY(compact.shown(QStringLiteral("configuraciones-precio-dialog")));
            QCOMPARE(putBodies(compact.rig).size(), 0);
            return;
        }
        QVERIFY(spinUntil([&] { return !compact.shown(QStringLiteral("configuraciones-precio-dialog")); }));
        // Waited for separately from the dialog, since the save may still be running when the
        // dialog has gone.
        QVERIFY(spinUntil([&] { return putBodies(compact.rig).size() == 1 && !compact.vm.saving(); }));
        QCOMPARE(putBodies(compact.rig)[0]["sessionPrice"].get<double>(), saved);
        // The request and the model must agree on the parsed number, for example 12345.5 for
        // "12.345,5".
        QCOMPARE(compact.vm.settings().sessionPrice(), saved);
    }

    void priceDialogCancelledAndEmptyWithoutAPrice()
    {
        CompactPage compact;
        // A stored price of 0 is shown as an empty field with "0" as its placeholder, not as typed
        // text.
        compact.storeSettings(nlohmann::ordered_json{{"sessionPrice", 0}});
        QVERIFY(compact.open(QStringLiteral("configuraciones-precio"), QStringLiteral("configuraciones-precio-dialog")));
        QWidget *dialog = compact.shown(QStringLiteral("configuraciones-precio-dialog"));
        auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("configuraciones-precio-field"));
        QVERIFY(field->text().isEmpty());
        QCOMPARE(field->placeholderText(), QStringLiteral("0"));
        // Typed but then cancelled, so the 3000 must reach neither the server nor the model.
        field->setText(QStringLiteral("3000"));
        dialog->findChild<AppButton *>(QStringLiteral("configuraciones-precio-cancelar"))->params().onPressed();
        QVERIFY(spinUntil([&] { return !compact.shown(QStringLiteral("configuraciones-precio-dialog")); }));
        // The dialog is already gone; the pause leaves room for a late save to appear.
        QTest::qWait(50);
        QCOMPARE(putBodies(compact.rig).size(), 0);
        QCOMPARE(compact.vm.settings().sessionPrice(), 0.0);
    }
};

QTEST_MAIN(TestConfiguracionesCompact)
#include "test_configuraciones_compact.moc"
