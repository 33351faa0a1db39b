// Both template editors (note templates and therapeutic frameworks) read
// their item again on F5: changes not saved are dropped only when the
// therapist says so, a reload that fails keeps the fields as they were and
// says so with "Reintentar", and the read runs under a key of its own, apart
// from the save and the delete. On their own page, in both layouts.
#include "ui/views/templates/marco_terapeutico_editor/marco_terapeutico_editor_view.h"
#include "ui/views/templates/marco_terapeutico_editor/marco_terapeutico_editor_viewmodel.h"
#include "ui/views/templates/plantilla_nota_editor/plantilla_nota_editor_view.h"
#include "ui/views/templates/plantilla_nota_editor/plantilla_nota_editor_viewmodel.h"

#include "core/discard_question.h"
#include "support/geometry_check.h"
#include "support/person_walk.h"
#include "support/templates_rig.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_text_area.h"
#include "ui/widgets/common/desktop_text_field.h"
#include "ui/widgets/common/layout_host.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/shell/desktop_shell_scope.h"

#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>

using testing_support::runSync;
using testing_support::spinUntil;
using testing_support::TemplatesRig;

namespace {

// One of the two editors, on a stored item of the demo therapist.
struct EditorCase {
    QByteArray list;
    QByteArray item;
    QString id;
    QString storedName;
    QString noSeRecargo;
    QString question;
    // Prefix of the editor's own element names ("plantilla-editor", "marco-editor").
    QString prefix;
    // The editor as the list embeds it: saves are reported to `alGuardar`.
    std::function<TemplateEditorViewModel *(std::function<void(const QString &)> alGuardar)> makeModel;
    std::function<QWidget *()> makePage;
};

const QMap<QString, EditorCase> &editors()
{
    static const QMap<QString, EditorCase> all{
        {QStringLiteral("plantilla"),
         {"/api/app/plantillas-nota", "/api/app/plantillas-nota/pl-primera-entrevista",
          QStringLiteral("pl-primera-entrevista"), QStringLiteral("Primera entrevista"),
          QStringLiteral("No se pudo actualizar la plantilla."),
          QStringLiteral("Tenés cambios sin guardar en esta plantilla. Si la volvés a cargar, se pierden."),
          QStringLiteral("plantilla-editor"),
          [](std::function<void(const QString &)> alGuardar) {
              return new PlantillaNotaEditorViewModel(QStringLiteral("pl-primera-entrevista"), std::nullopt,
                                                      {.alGuardar = std::move(alGuardar)});
          },
          [] { return new PlantillaNotaEditorView(QStringLiteral("pl-primera-entrevista"), std::nullopt); }}},
        {QStringLiteral("marco"),
         {"/api/app/marcos-terapeuticos", "/api/app/marcos-terapeuticos/mc-tcc-ansiedad",
          QStringLiteral("mc-tcc-ansiedad"), QStringLiteral("TCC para ansiedad"),
          QStringLiteral("No se pudo actualizar el marco."),
          QStringLiteral("Tenés cambios sin guardar en este marco. Si lo volvés a cargar, se pierden."),
          QStringLiteral("marco-editor"),
          [](std::function<void(const QString &)> alGuardar) {
              return new MarcoTerapeuticoEditorViewModel(QStringLiteral("mc-tcc-ansiedad"), std::nullopt,
                                                         {.alGuardar = std::move(alGuardar)});
          },
          [] { return new MarcoTerapeuticoEditorView(QStringLiteral("mc-tcc-ansiedad"), std::nullopt); }}},
    };
    return all;
}

void failNext(TemplatesRig &rig, const QByteArray &path, const QString &fault)
{
    if (fault == u"unreadable")
        rig.faults().answerNext(path, DevReply::text(200, "{\"sin cerrar\": [", "application/json"));
    else
        rig.faults().status(path, 500);
}

int gets(TemplatesRig &rig, const QByteArray &path)
{
    return rig.count("GET", path);
}

// The editor's page inside a shell area, with or without its sidebar.
struct OnItsPage {
    OnItsPage(const EditorCase &editor, bool desktop)
    {
        new QVBoxLayout(&root);
        root.layout()->setContentsMargins(0, 0, 0, 0);
        page = editor.makePage();
        root.layout()->addWidget(page);
        root.setHasSidebar(desktop);
        testing_support::showScreen(&root, desktop ? QSize(1280, 800) : QSize(420, 800));
        // The keys go to this window, not to the rig's.
        root.activateWindow();
        if (!QTest::qWaitForWindowActive(&root))
            qWarning("The editor's window did not become active");
        for (LayoutHost *host : page->findChildren<LayoutHost *>())
            host->refresh();
    }

    TemplateEditorViewModel *vm() const { return page->findChild<TemplateEditorViewModel *>(); }

    // A widget of that name the page shows now.
    template<typename T = QWidget>
    T *shown(const QString &name) const
    {
        QCoreApplication::sendPostedEvents();
        for (T *widget : page->findChildren<T *>(name))
            if (widget->isVisibleTo(&root))
                return widget;
        return nullptr;
    }

    // The name as its field shows it, in either layout.
    QString shownName(const QString &prefix) const
    {
        if (auto *area = shown<AppTextArea>(prefix + QStringLiteral("-nombre")))
            return area->text();
        if (auto *field = shown<DesktopTextField>(prefix + QStringLiteral("-nombre")))
            return field->text();
        return QStringLiteral("<none>");
    }

    // Every text the page shows now.
    QStringList shownTexts() const
    {
        QCoreApplication::sendPostedEvents();
        QStringList texts;
        for (TextLine *line : page->findChildren<TextLine *>())
            if (line->isVisibleTo(&root))
                texts << line->displayText();
        return texts;
    }

    DesktopShellScope root;
    QWidget *page = nullptr;
};

} // namespace

class TestTemplateEditorViewModel : public QObject
{
    Q_OBJECT

private slots:
    // The load's busy state and failure are its own: a save neither shows
    // as loading nor fails the page, and while the item is read nothing is
    // saved, deleted or typed over.
    void theLoadHasAKeyApartFromTheSave_data()
    {
        QTest::addColumn<QString>("editor");
        for (const QString &name : editors().keys())
            QTest::newRow(qPrintable(name)) << name;
    }
    void theLoadHasAKeyApartFromTheSave()
    {
        QFETCH(QString, editor);
        const EditorCase &c = editors().value(editor);
        TemplatesRig rig;
        std::unique_ptr<TemplateEditorViewModel> vm(c.makeModel([](const QString &) {}));
        QCOMPARE(vm->pageLoadKey(), TemplateEditorViewModel::cargaKey());
        QVERIFY(TemplateEditorViewModel::cargaKey() != TemplateEditorViewModel::contentKey());

        // The first read, slowed: it is loading, not saving, and nothing acts.
        rig.faults().delay(c.list, 300);
        testing_support::start(vm->cargar());
        QVERIFY(spinUntil([&] { return vm->cargando(); }));
        QVERIFY(!vm->ocupado());
        QVERIFY(!vm->editable());
        QVERIFY(!vm->puedeGuardar());
        QVERIFY(!vm->puedeEliminar());
        QVERIFY(spinUntil([&] { return !vm->anyBusy(); }));
        QCOMPARE(vm->nombre(), c.storedName);

        // A save that fails: the save's failure, not the page's.
        vm->setNombre(c.storedName + QStringLiteral(" 2"));
        rig.faults().status(c.item, 500);
        runSync(vm->guardar());
        QVERIFY(vm->hasErrorFor(TemplateEditorViewModel::contentKey()));
        QVERIFY(!vm->pageLoadFailed());
        QVERIFY(!vm->ofreceReintentar());

        // A slow save: reading again waits for it, and is not started.
        rig.faults().delay(c.item, 300);
        const int before = gets(rig, c.list);
        testing_support::start(vm->guardar());
        QVERIFY(spinUntil([&] { return vm->ocupado(); }));
        QVERIFY(!vm->cargando());
        runSync(vm->recargar());
        QCOMPARE(gets(rig, c.list), before);
        QVERIFY(spinUntil([&] { return !vm->anyBusy(); }));
        QVERIFY(!vm->hayCambios());
    }

    // F5 with changes not saved asks first, with the one discard question:
    // keeping them reads nothing; "Descartar" reads the item again.
    void aReloadAsksBeforeChangesGo_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<bool>("discard");
        for (const QString &name : editors().keys())
            for (const bool discard : {false, true})
                QTest::newRow(qPrintable(name + (discard ? QStringLiteral(" discard") : QStringLiteral(" keep"))))
                    << name << discard;
    }
    void aReloadAsksBeforeChangesGo()
    {
        QFETCH(QString, editor);
        QFETCH(bool, discard);
        const EditorCase &c = editors().value(editor);
        TemplatesRig rig;
        std::unique_ptr<TemplateEditorViewModel> vm(c.makeModel([](const QString &) {}));
        runSync(vm->cargar());
        const QString typed = c.storedName + QStringLiteral(" (revisado)");
        vm->setNombre(typed);
        QVERIFY(vm->hayCambios());

        const int before = gets(rig, c.list);
        testing_support::start(vm->recargar());
        QVERIFY(spinUntil([&] { return rig.dialog() != nullptr; }));
        QCOMPARE(rig.dialogText(), c.question);
        auto *main = rig.dialog()->findChild<QPushButton *>(QStringLiteral("dialog-main"));
        QVERIFY(main);
        QCOMPARE(main->text(), core::DiscardQuestion::discardLabel());
        QVERIFY(rig.answer(discard));
        QVERIFY(spinUntil([&] { return !vm->anyBusy(); }));
        TemplatesRig::settle();
        QCOMPARE(gets(rig, c.list), before + (discard ? 1 : 0));
        QCOMPARE(vm->nombre(), discard ? c.storedName : typed);
        QCOMPARE(vm->hayCambios(), !discard);

        // Without changes nothing is asked.
        if (discard) {
            runSync(vm->recargar());
            QVERIFY(rig.dialog() == nullptr);
            QCOMPARE(gets(rig, c.list), before + 2);
        }
    }

    // A reload that fails, however it fails: the fields keep what they
    // showed (the therapist's changes too), the editor says the reload
    // failed and offers "Reintentar", and it can still be saved. The retry
    // reads the item again.
    void aFailedReloadKeepsTheTextAndSaysSo_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QString>("fault");
        for (const QString &name : editors().keys())
            for (const char *fault : {"500", "unreadable"})
                QTest::newRow(qPrintable(name + QLatin1Char(' ') + QLatin1String(fault)))
                    << name << QString::fromLatin1(fault);
    }
    void aFailedReloadKeepsTheTextAndSaysSo()
    {
        QFETCH(QString, editor);
        QFETCH(QString, fault);
        const EditorCase &c = editors().value(editor);
        TemplatesRig rig;
        std::unique_ptr<TemplateEditorViewModel> vm(c.makeModel([](const QString &) {}));
        runSync(vm->cargar());
        const int revision = vm->revision();
        const QString typed = c.storedName + QStringLiteral(" (revisado)");
        vm->setNombre(typed);

        failNext(rig, c.list, fault);
        testing_support::start(vm->recargar());
        QVERIFY(rig.answer(true));
        QVERIFY(spinUntil([&] { return vm->pageLoadFailed(); }));
        QCOMPARE(vm->mensaje(), std::optional<QString>(c.noSeRecargo));
        QVERIFY(vm->ofreceReintentar());
        QCOMPARE(vm->nombre(), typed);
        QCOMPARE(vm->revision(), revision);
        QVERIFY(vm->hayCambios());
        QVERIFY(vm->editable());
        QVERIFY(vm->puedeGuardar());
        QVERIFY(!vm->titulo().isEmpty());

        // "Reintentar" is a reload: the changes still ask first.
        const int before = gets(rig, c.list);
        testing_support::start(vm->reload());
        QVERIFY(rig.answer(true));
        QVERIFY(spinUntil([&] { return gets(rig, c.list) == before + 1 && !vm->anyBusy(); }));
        QVERIFY(!vm->pageLoadFailed());
        QVERIFY(!vm->ofreceReintentar());
        QCOMPARE(vm->mensaje(), std::nullopt);
        QCOMPARE(vm->nombre(), c.storedName);
        QVERIFY(!vm->hayCambios());
    }

    // A failed reload, then saves: one that fails has the latest word (no
    // "Reintentar" beside its failure); one that works stores what the
    // fields show, and the reload's failure is over.
    void aSaveAfterAFailedReloadHasTheLatestWord_data()
    {
        QTest::addColumn<QString>("editor");
        for (const QString &name : editors().keys())
            QTest::newRow(qPrintable(name)) << name;
    }
    void aSaveAfterAFailedReloadHasTheLatestWord()
    {
        QFETCH(QString, editor);
        const EditorCase &c = editors().value(editor);
        TemplatesRig rig;
        QStringList saved;
        std::unique_ptr<TemplateEditorViewModel> vm(c.makeModel([&saved](const QString &id) { saved << id; }));
        runSync(vm->cargar());
        failNext(rig, c.list, QStringLiteral("500"));
        runSync(vm->recargar());
        QVERIFY(vm->ofreceReintentar());
        const QString typed = c.storedName + QStringLiteral(" 3");
        vm->setNombre(typed);
        rig.faults().status(c.item, 500);
        runSync(vm->guardar());
        QVERIFY(!vm->ofreceReintentar());
        QVERIFY(vm->cargaFallida());
        QCOMPARE(vm->nombre(), typed);

        runSync(vm->guardar());
        QCOMPARE(saved, QStringList({c.id}));
        QVERIFY(!vm->cargaFallida());
        QVERIFY(!vm->ofreceReintentar());
        QCOMPARE(vm->nombre(), typed);
    }

    // On its own page, loaded, then F5 while the server fails: the page says
    // the reload failed, with "Reintentar", beside the fields as they were;
    // "Reintentar" loads it. Pictures of the failed reload in both layouts
    // and themes.
    void f5OnItsPage_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<bool>("dark");
        for (const QString &name : editors().keys())
            for (const bool desktop : {false, true})
                for (const bool dark : {false, true})
                    QTest::newRow(qPrintable(name + (desktop ? QStringLiteral(" desktop") : QStringLiteral(" compact"))
                                             + (dark ? QStringLiteral(" dark") : QStringLiteral(" light"))))
                        << name << desktop << dark;
    }
    void f5OnItsPage()
    {
        QFETCH(QString, editor);
        QFETCH(bool, desktop);
        QFETCH(bool, dark);
        const EditorCase &c = editors().value(editor);
        testing_support::ScreenTheme theme(dark);
        TemplatesRig rig;
        OnItsPage screen(c, desktop);
        QVERIFY(screen.vm());
        QVERIFY(spinUntil([&] { return screen.vm()->revision() > 0 && !screen.vm()->anyBusy(); }));
        TemplatesRig::settle();
        QCOMPARE(screen.shownName(c.prefix), c.storedName);

        const int before = gets(rig, c.list);
        rig.faults().status(c.list, 500);
        testing_support::PersonWalk walk(&screen.root);
        QVERIFY2(walk.key(Qt::Key_F5), qPrintable(walk.why()));
        QVERIFY(spinUntil([&] { return gets(rig, c.list) == before + 1 && screen.vm()->pageLoadFailed(); }));
        QVERIFY(spinUntil([&] { return screen.shown(c.prefix + QStringLiteral("-recarga-retry")) != nullptr; }));
        // Said over the page, not in its message line.
        QVERIFY(!screen.shown(c.prefix + QStringLiteral("-reintentar")));
        QVERIFY2(screen.shownTexts().contains(c.noSeRecargo), qPrintable(screen.shownTexts().join(QStringLiteral(" | "))));
        QCOMPARE(screen.shownName(c.prefix), c.storedName);
        QVERIFY_GEOMETRY(&screen.root);
        QVERIFY(!testing_support::saveScreen(&screen.root, QStringLiteral("%1-editor-reload-failed-%2-%3")
                                                              .arg(editor, desktop ? QStringLiteral("desktop")
                                                                                   : QStringLiteral("compact"),
                                                                   theme.name()))
                     .isEmpty());

        QVERIFY2(walk.click(c.prefix + QStringLiteral("-recarga-retry")), qPrintable(walk.why()));
        QVERIFY(spinUntil([&] { return gets(rig, c.list) == before + 2 && !screen.vm()->anyBusy(); }));
        QVERIFY(!screen.vm()->pageLoadFailed());
        QVERIFY(spinUntil([&] { return screen.shown(c.prefix + QStringLiteral("-recarga-retry")) == nullptr; }));
        QVERIFY(!screen.shownTexts().contains(c.noSeRecargo));
    }
};

QTEST_MAIN(TestTemplateEditorViewModel)
#include "test_template_editor_view_model.moc"
