/*
 * Shows the current version of a note at once and fetches the earlier ones with a coroutine. The
 * constructor builds the fixed part, then starts load(), which ends in showVersions() or
 * showFailure(); both hide the placeholders and refill _list. The retry button empties _list,
 * shows the placeholders and starts load() again. _loaded is false only while a load is under way,
 * and _failuresInRow counts failures since the last success. The same row() draws the current,
 * earlier and placeholder entries.
 */
#include "ui/widgets/notes/note_versions_sheet.h"

#include "core/app_time.h"
#include "models/templates/note_style_catalog.h"
#include "services/session/api_service.h"
#include "time/clinic_time.h"
#include "time/date_labels.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/app_skeleton.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/status_chip.h"
#include "ui/widgets/common/text_line.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

NoteVersionsSheet::NoteVersionsSheet(Params params, QWidget *parent) : QWidget(parent), _params(std::move(params))
{
    setObjectName(QStringLiteral("note-versions-sheet"));
    auto *column = new QVBoxLayout(this);
    // Embedded, the sheet drops both its own margins and its title.
    column->setContentsMargins(_params.embedded ? QMargins() : QMargins(16, 16, 16, 16));
    column->setSpacing(10);
    if (!_params.embedded) {
        auto *title = new TextLine(QStringLiteral("Versiones"), AppTextStyles::displayMd(), PaletteRole::text);
        title->setHeading(true);
        column->addWidget(title);
    }
    // This row sits outside _list, so it stays in place through loading, failure and retry. It is
    // the selected one when vistaId holds no value.
    column->addWidget(row(_params.actual, true, !_params.vistaId.has_value(), false));
    // Made-up values that only give the placeholder rows the shape of real ones; these rows get no
    // tap action.
    models::NotaVersionDto::Fields placeholder;
    placeholder.id = QStringLiteral("cargando");
    placeholder.numeroVersion = 2;
    placeholder.enfoqueTerapeutico = 1;
    auto *rows = new QWidget;
    auto *rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->addWidget(row(models::NotaVersionDto(placeholder), false, false, true));
    rowsLayout->addWidget(row(models::NotaVersionDto(placeholder), false, false, true));
    AppSkeleton::Params skeleton;
    skeleton.loading = true;
    skeleton.child = rows;
    _placeholders = new AppSkeleton(skeleton);
    column->addWidget(_placeholders);
    _list = new QVBoxLayout;
    _list->setSpacing(10);
    column->addLayout(_list);
    column->addStretch();
    // Started last because load() ends by using _placeholders and _list.
    core::spawn(load(), "NoteVersionsSheet.load");
}

core::Task<> NoteVersionsSheet::load()
{
    // Taken before the wait, since the sheet can be destroyed while cargar runs. After the wait no
    // member may be touched until the guard has been checked; versions and failure are locals of
    // the coroutine and do not depend on the sheet.
    const core::AliveToken::Guard alive = _alive.guard();
    QList<models::NotaVersionDto> versions;
    std::exception_ptr failure;
    // Without cargar the list stays empty and showVersions() gets no entries.
    if (_params.cargar) {
        try {
            versions = co_await _params.cargar();
        } catch (...) {
            // Only kept here, so that success and failure both pass the alive check below before
            // any widget is touched.
            failure = std::current_exception();
        }
    }
    if (!alive)
        co_return;
    if (failure)
        showFailure(failure);
    else
        showVersions(versions);
}

void NoteVersionsSheet::clearList()
{
    while (QLayoutItem *item = _list->takeAt(0)) {
        // Deleted later, not at once: the retry button calls clearList() from its own press
        // handler, and an immediate delete would destroy the button and the running handler with
        // it. The layout item has no such caller, and takeAt() hands over its ownership, so it is
        // deleted directly.
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
}

void NoteVersionsSheet::showFailure(const std::exception_ptr &failure)
{
    // Loaded means the attempt has ended, not that it succeeded; the retry handler relies on this
    // to accept a press.
    _loaded = true;
    ++_failuresInRow;
    _placeholders->hide();
    clearList();
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("note-versions-failed"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *message = new TextLine(failedText(), AppTextStyles::body(), PaletteRole::danger);
    message->setObjectName(QStringLiteral("note-versions-failed-message"));
    column->addWidget(message);
    QString detail = ApiService::messageFrom(failure).trimmed();
    // The first failure makes the count 1 and shows only the reason. A second in a row makes it 2
    // and adds the time, as in "a las 14:05"; a successful load sets it back to 0.
    if (_failuresInRow > 1) {
        // Tried again and failed again: when, so the press does not look ignored.
        const QString at = QDateTime::fromMSecsSinceEpoch(core::appClock().nowUtcMs()).toLocalTime().toString(QStringLiteral("HH:mm"));
        detail += (detail.isEmpty() ? QString() : QStringLiteral(" "))
                  + QStringLiteral("Lo intentamos de nuevo a las %1 y tampoco se pudo.").arg(at);
    }
    auto *why = new TextLine(detail, AppTextStyles::meta(), PaletteRole::textMuted);
    why->setObjectName(QStringLiteral("note-versions-failed-detail"));
    // On a first failure with a blank message there is nothing to say, so the line is hidden
    // instead of leaving a gap.
    why->setVisible(!detail.isEmpty());
    column->addWidget(why);
    column->addSpacing(6);
    auto *retry = new AppButton({.label = QStringLiteral("Reintentar"),
                                 .onPressed =
                                     [this] {
                                         // The button outlives clearList() until the event loop
                                         // deletes it, so a second press could still arrive.
                                         // _loaded is already false by then, and the press starts
                                         // no second load.
                                         if (!_loaded)
                                             return;
                                         _loaded = false;
                                         clearList();
                                         _placeholders->show();
                                         core::spawn(load(), "NoteVersionsSheet.load");
                                     },
                                 .icon = LucideIcons::refreshCw,
                                 .variant = AppButtonVariant::secondary,
                                 .size = AppButtonSize::small});
    retry->setObjectName(QStringLiteral("note-versions-retry"));
    column->addWidget(retry, 0, Qt::AlignLeft);
    _list->addWidget(box);
}

void NoteVersionsSheet::showVersions(const QList<models::NotaVersionDto> &versions)
{
    _loaded = true;
    _failuresInRow = 0;
    _placeholders->hide();
    clearList();
    if (versions.isEmpty()) {
        auto *empty = new TextLine(QStringLiteral("Esta nota todavía no tiene versiones anteriores."), AppTextStyles::body(),
                                   PaletteRole::textMuted);
        empty->setObjectName(QStringLiteral("note-versions-empty"));
        _list->addWidget(empty);
        return;
    }
    // Newest first, under the current one ("Versión 3", then 2, then 1),
    // whatever order the server keeps them in; equal numbers keep theirs.
    QList<models::NotaVersionDto> newestFirst = versions;
    std::stable_sort(newestFirst.begin(), newestFirst.end(),
                     [](const models::NotaVersionDto &a, const models::NotaVersionDto &b) {
                         return a.numeroVersion() > b.numeroVersion();
                     });
    // An empty vistaId equals no id, so no earlier row is marked while the current one is. A
    // vistaId that matches none of these leaves every row unmarked.
    for (const models::NotaVersionDto &version : std::as_const(newestFirst))
        _list->addWidget(row(version, false, _params.vistaId == version.id(), false));
}

QString NoteVersionsSheet::fecha(const models::NotaVersionDto &version)
{
    // creadaEn stands in only when generadaEn is absent. A generadaEn that is present but invalid
    // gives the "Sin fecha" text, without trying creadaEn.
    const std::optional<QDateTime> date = version.generadaEn() ? version.generadaEn() : version.creadaEn();
    if (!date || !date->isValid())
        return QStringLiteral("Sin fecha de generación");
    return date_labels::shortDate(ClinicTime::wall(*date)) + QStringLiteral(" · ") + date_labels::clockTime(*date);
}

QString NoteVersionsSheet::estiloYMarco(const models::NotaVersionDto &version)
{
    const QString estilo = models::NoteStyleCatalog::estiloNombre(version.estiloNota());
    QString marco;
    // A name of only spaces counts as missing. Then the label of the approach is used, and the
    // profile text when the catalogue has no label for it.
    if (version.marcoNombre() && !version.marcoNombre()->trimmed().isEmpty())
        marco = version.marcoNombre()->trimmed();
    else
        marco = models::NoteStyleCatalog::enfoqueEtiqueta(version.enfoqueTerapeutico())
                    .value_or(QStringLiteral("Usar el de mi perfil"));
    return marco.isEmpty() ? estilo : estilo + QStringLiteral(" · ") + marco;
}

QWidget *NoteVersionsSheet::row(const models::NotaVersionDto &version, bool current, bool selected, bool placeholder)
{
    auto *box = new QWidget;
    auto *line = new QHBoxLayout(box);
    line->setContentsMargins(0, 0, 0, 0);
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    auto *title = new TextLine(QStringLiteral("Versión ") + QString::number(version.numeroVersion()), AppTextStyles::titleSm(),
                               PaletteRole::text);
    title->setObjectName(QStringLiteral("version-title"));
    head->addWidget(title);
    if (current)
        head->addWidget(new StatusChip({QStringLiteral("Actual"), AppIcon(), StatusChipTone::primary}));
    head->addStretch();
    column->addLayout(head);
    auto *date = new TextLine(fecha(version), AppTextStyles::meta(), PaletteRole::textMuted);
    date->setObjectName(QStringLiteral("version-date"));
    column->addWidget(date);
    auto *style = new QHBoxLayout;
    style->addWidget(new StatusChip({models::NoteStyleCatalog::estiloNombre(version.estiloNota()), AppIcon(), StatusChipTone::outline}));
    // Same choice as in estiloYMarco(), kept here on its own line beside the style chip; a change
    // to one needs the other.
    const QString marco = version.marcoNombre() && !version.marcoNombre()->trimmed().isEmpty()
                              ? version.marcoNombre()->trimmed()
                              : models::NoteStyleCatalog::enfoqueEtiqueta(version.enfoqueTerapeutico())
                                    .value_or(QStringLiteral("Usar el de mi perfil"));
    auto *marcoLine = new TextLine(marco, AppTextStyles::meta(), PaletteRole::textMuted);
    style->addWidget(marcoLine, 1);
    column->addLayout(style);
    line->addLayout(column, 1);
    if (selected)
        line->addWidget(new IconGlyph(AppIcon(LucideIcons::check), 18, PaletteRole::primary));
    AppCard::Params card;
    card.child = box;
    card.padding = QMargins(12, 12, 12, 12);
    card.radius = 12;
    card.backgroundColor = ThemeColor(selected ? PaletteRole::primarySoft : PaletteRole::background);
    if (!placeholder) {
        // Copied into the handler because version is a reference, for earlier rows into a list
        // local to showVersions(), and the card outlives it. The current row carries no version,
        // which is how onSelect tells it apart.
        const std::optional<models::NotaVersionDto> chosen = current ? std::nullopt : std::optional(version);
        card.onTap = [this, chosen] {
            if (_params.onSelect)
                _params.onSelect(chosen);
        };
    }
    auto *result = new AppCard(card);
    // Current is tested first, so the row built from actual keeps its name whatever the
    // placeholder flag says.
    result->setObjectName(current       ? QStringLiteral("version-row-actual")
                          : placeholder ? QStringLiteral("version-row-placeholder")
                                        : QStringLiteral("version-row"));
    result->setProperty("selected", selected);
    return result;
}

