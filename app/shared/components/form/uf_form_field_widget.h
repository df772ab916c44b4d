#pragma once

#include <functional>
#include <variant>

#include "shared/components/form/form_fields.h"
#include "utilvano/utils/uf.h"

class QComboBox;

struct UfFormFieldOptions {
    // A state, its sigla or name (case and accents ignored), or its IBGE code.
    std::variant<std::monostate, utilvano::UF, QString, int> value;
    std::function<void(const utilvano::UF&)> onSaved;
};

// The 27 states in a drop-down ("Drop uf"), each as "SP - São Paulo". Without a value, and
// for a value that names no state, the first one (AC - Acre) is shown and saved, as a field
// that always holds a state does.
class UfFormFieldWidget : public FormField {
    Q_OBJECT
public:
    using Options = UfFormFieldOptions;
    explicit UfFormFieldWidget(Options options, QWidget* parent = nullptr);

    QComboBox* combo() const { return combo_; }
    utilvano::UF uf() const;
    int index() const { return index_; }
    bool validate() override { return true; }
    void save() override;
    std::optional<QString> errorText() const override { return std::nullopt; }

    // Position in UF::values() of the first state the value stands for; 0 when none.
    static int indexOf(const Options& options);

private:
    Options options_;
    QList<utilvano::UF> ufs_;
    int index_ = 0;
    QComboBox* combo_;
};
