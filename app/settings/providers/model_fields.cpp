/*
 * Keeps the model part of an editor consistent: choose copies a suggestion into both texts,
 * validate picks its check by whether the type offers suggestions, and suggestionIndex maps a
 * stored model id back to a position in the drop-down.
 */
#include "app/settings/providers/model_fields.h"

#include "app/i18n/current_translations.h"

void ModelFields::choose(std::optional<PredefinedModel> model)
{
    selected = std::move(model);
    name = selected ? selected->name : QString();
    modelId = selected ? selected->modelId : QString();
}

ModelFields::Errors ModelFields::validate(bool withSuggestions) const
{
    Errors errors;
    // Texts count as filled in exactly as typed, spaces included.
    if (withSuggestions) {
        // With suggestions only the choice counts; the texts are not checked.
        if (!selected)
            errors.selected = t.provider.pleaseSelectModel();
        return errors;
    }
    if (name.isEmpty())
        errors.name = t.provider.modelNameRequired();
    if (modelId.isEmpty())
        errors.modelId = t.provider.modelIdRequired();
    return errors;
}

int suggestionIndex(const QList<PredefinedModel> &suggestions, const QString &modelId)
{
    // A linear scan; with duplicate ids the first match wins.
    for (int index = 0; index < suggestions.size(); ++index) {
        if (suggestions[index].modelId == modelId)
            return index;
    }
    // -1 is also the index that leaves a combo box with nothing chosen.
    return -1;
}
