#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QString>

#include "shared/components/form/line_edit_form_field.h"

class QListWidget;
class QTimer;
class QToolButton;
struct ProdutoDto;

// The field in which the operator finds one product of a list the caller holds: typing part of
// a description or a barcode opens suggestions under the field; Enter picks the product when
// the text identifies exactly one. The field matches nothing itself: the caller's search
// function does, and the caller decides what a selection, a registration or a removal does.
//
// Two states, switched only by the caller through setFieldEnabled: searching (text editable,
// "Cadastrar") and chosen (the text is the product's description, "Remover").
class BuscarProdutoTextFormField : public LineEditFormField {
    Q_OBJECT
public:
    using Search = std::function<std::vector<ProdutoDto>(const QString& text)>;

    struct Options {
        // Required: what a pick or a submit found.
        std::function<void(const ProdutoDto&)> onSelected;
        // Required: the suggestions for a text.
        Search search;
        // The caller's check, run after the field's own "Campo obrigatório".
        Check validator;
        // Shows "Cadastrar" while enabled.
        std::function<void()> onCadastrar;
        // Shows "Remover" while disabled.
        std::function<void()> onClear;
        // Replaces the default submit on Enter.
        std::function<void(const QString&)> onSubmit;
        // Every change of the text, by the user or by code.
        std::function<void(const QString&)> onChanged;
        // Adds the "Estoque: ..." line to each suggestion.
        bool mostrarEstoque = false;
        bool enabled = true;
        // The caller's line edit (its text and focus); the field makes one when null.
        QLineEdit* edit = nullptr;
        // Pause after the last change before the suggestions are asked for.
        int debounceMs = 300;
    };

    explicit BuscarProdutoTextFormField(Options options, QWidget* parent = nullptr);
    ~BuscarProdutoTextFormField() override;

    // Blank text gives nothing and does not ask the search function.
    std::vector<ProdutoDto> getSuggestions(const QString& text) const;
    // Shows the description and hands the product to the caller; a failure goes to the error dialog.
    void onSelected(const ProdutoDto& produto);
    // Enter in the field when the caller gave no submit action.
    void submit();

    void setFieldEnabled(bool enabled);
    bool fieldEnabled() const { return enabled_; }
    void save() override {}

    // The lines under a suggestion's title, as shown.
    static QStringList linhas(const ProdutoDto& produto, const QString& texto, bool mostrarEstoque);

    QListWidget* suggestionBox() const { return box_; }
    QToolButton* cadastrarButton() const { return cadastrar_; }
    QToolButton* removerButton() const { return remover_; }
    // Asks for the suggestions now instead of after the pause.
    void refreshSuggestions();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void showError(const QString& message);
    void updateButtons();
    void placeBox();
    void hideBox();
    void pick(int row);

    Options options_;
    bool enabled_ = true;
    QToolButton* cadastrar_ = nullptr;
    QToolButton* remover_ = nullptr;
    QListWidget* box_ = nullptr;
    QTimer* debounce_ = nullptr;
    std::vector<ProdutoDto> shown_;
    bool settingText_ = false;
};
