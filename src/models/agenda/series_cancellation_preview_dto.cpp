/*
 * Carries the preview of a series cancellation between JSON and the record, and gives it a hash
 * and a text. Both fromJson forms end in the reader one, which gathers Fields and moves them into
 * the record.
 */
#include "models/agenda/series_cancellation_preview_dto.h"

#include "models/shared/record_hash.h"
#include "models/shared/record_text.h"

namespace models {

SeriesCancellationPreviewDto SeriesCancellationPreviewDto::fromJson(const core::Json &json)
{
    return fromJson(core::JsonReader(json));
}

SeriesCancellationPreviewDto SeriesCancellationPreviewDto::fromJson(const core::JsonReader &r)
{
    Fields f;
    // Taken from the answer, not worked out from the length of appointmentWhens, so the two can
    // differ.
    f.count = r.opt<int>("count").value_or(0);
    f.message = r.str("message");
    f.appointmentWhens = r.stringList("appointmentWhens");
    return SeriesCancellationPreviewDto(std::move(f));
}

core::Json SeriesCancellationPreviewDto::toJson() const
{
    core::JsonWriter w;
    w.put("count", _f.count).put("message", _f.message).put("appointmentWhens", _f.appointmentWhens);
    return w.json();
}

// Covers the same three fields that equality compares, so equal previews hash alike.
std::size_t SeriesCancellationPreviewDto::hash() const
{
    QList<QString> whens(_f.appointmentWhens.begin(), _f.appointmentWhens.end());
    return RecordHash("SeriesCancellationPreviewDto").add(_f.count).add(_f.message).add(whens).value();
}

QString SeriesCancellationPreviewDto::toString() const
{
    QList<QString> whens(_f.appointmentWhens.begin(), _f.appointmentWhens.end());
    return RecordText("SeriesCancellationPreviewDto")
        .field("count", _f.count)
        .field("message", _f.message)
        .field("appointmentWhens", whens)
        .finish();
}

} // namespace models
