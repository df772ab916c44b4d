#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include "modules/cidade/components/cidade_busca_controller.h"
#include "modules/cidade/endereco/endereco_controller.h"

class BuscaWidget;
class CepFormFieldWidget;
class FormField;
class FormGroup;
class ModalRoute;
class TextFormField;

// The address block of the company, supplier and customer forms: CEP, Logradouro, Número,
// Complemento, Bairro, Cidade and optionally Ponto de referência. A complete CEP looks the
// address up and fills the block. The embedding screen owns the form: it adds the block's fields
// and saves them, which writes the texts into the address; the city is written when chosen.
class EnderecoWidget : public QWidget {
    Q_OBJECT
public:
    struct Options {
        bool showTitle = true;
        bool showPontoReferencia = false;
        bool cidadeClearable = false;
    };
    EnderecoWidget(std::shared_ptr<EnderecoController> controller, Options options, QWidget* parent = nullptr);
    ~EnderecoWidget() override;

    // Adds the block's fields to the screen's form.
    void addTo(FormGroup& form) const;
    QList<FormField*> fields() const;

    CepFormFieldWidget* cep() const { return cep_; }
    TextFormField* logradouro() const { return logradouro_; }
    TextFormField* numero() const { return numero_; }
    TextFormField* complemento() const { return complemento_; }
    TextFormField* bairro() const { return bairro_; }
    BuscaWidget* cidade() const { return cidade_; }
    TextFormField* pontoReferencia() const { return pontoReferencia_; }
    components::CidadeBuscaController& cidadeBusca() { return *cidadeBusca_; }
    bool procurando() const { return procurando_; }

    // What a failed lookup shows, offline too: the fields stay as typed and the city is chosen by hand.
    static std::optional<QString> mensagemDeErro(std::exception_ptr error);

    // Shows what the address store holds; a screen calls it after loading its record.
    void preencher();

private:
    void onCepChanged(const QString& text);
    QCoro::Task<void> procurar(QString text);
    QCoro::Task<void> escolherCidade();
    void limparCidade();
    void mostrarCarregando();
    void esconderCarregando();

    std::shared_ptr<EnderecoController> controller_;
    Options options_;
    std::shared_ptr<components::CidadeBuscaController> cidadeBusca_;
    CepFormFieldWidget* cep_;
    TextFormField* logradouro_;
    TextFormField* numero_;
    TextFormField* complemento_;
    TextFormField* bairro_;
    BuscaWidget* cidade_;
    TextFormField* pontoReferencia_ = nullptr;
    bool procurando_ = false;
    QPointer<ModalRoute> carregando_;
    std::vector<std::shared_ptr<void>> reactions_;
};
