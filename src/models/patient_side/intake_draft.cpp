#include "models/patient_side/intake_draft.h"

#include "core/json.h"

namespace models {

namespace {

void putOptional(core::Json &json, const char *key, const std::optional<QString> &value)
{
    if (value)
        json[key] = value->toStdString();
}

} // namespace

bool IntakeDraft::isEmpty() const
{
    return patientName.trimmed().isEmpty() && patientSurname.trimmed().isEmpty() && !patientPhone && !patientEmail
           && answers.isEmpty();
}

QByteArray IntakeDraft::toJson() const
{
    core::Json json = core::Json::object();
    putOptional(json, "formId", formId);
    json["patientName"] = patientName.toStdString();
    json["patientSurname"] = patientSurname.toStdString();
    putOptional(json, "patientPhone", patientPhone);
    putOptional(json, "patientEmail", patientEmail);
    json["modality"] = modality.toStdString();
    core::Json list = core::Json::array();
    for (const auto &[key, answer] : answers) {
        core::Json entry = core::Json::object();
        entry["key"] = key.toStdString();
        entry["answer"] = answer.toJson();
        list.push_back(std::move(entry));
    }
    json["answers"] = std::move(list);
    return QByteArray::fromStdString(json.dump());
}

std::optional<IntakeDraft> IntakeDraft::fromJson(const QByteArray &text)
{
    const std::optional<core::Json> parsed = core::parseJson(text);
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    try {
        const core::JsonReader reader(*parsed);
        IntakeDraft draft;
        draft.formId = reader.opt<QString>("formId");
        draft.patientName = reader.req<QString>("patientName");
        draft.patientSurname = reader.req<QString>("patientSurname");
        draft.patientPhone = reader.opt<QString>("patientPhone");
        draft.patientEmail = reader.opt<QString>("patientEmail");
        draft.modality = reader.req<QString>("modality");
        const auto found = parsed->find("answers");
        if (found == parsed->end() || !found->is_array())
            return std::nullopt;
        for (const core::Json &entry : *found) {
            if (!entry.is_object())
                return std::nullopt;
            const core::JsonReader item(entry);
            const auto answer = entry.find("answer");
            if (answer == entry.end() || !answer->is_object())
                return std::nullopt;
            draft.answers.append({item.req<QString>("key"), RespuestaPreguntaDto::fromJson(*answer)});
        }
        return draft;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace models
