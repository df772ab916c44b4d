#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "modules/pdv/components/step_nota_fiscal.h"

// Issues (or queries the batch of) the NF-e that replaces a sale's NFC-e. A customer failure or
// the rejection 232 (buyer's state registration) offers "EDITAR CLIENTE", any rejection
// "COMPARTILHAR XML"; the step runs again after the customer is edited.
class StepNFe : public StepComOpcoesNota {
public:
    enum class Opcao { editarCliente, compartilharXml };
    using Emissao = StepStore::Action;

    StepNFe(Emissao tarefa, std::function<QCoro::Task<void>()> editarCliente);
    // The batch query: "Consultar lote NF-e", "Consultando lote NF-e...", "Lote consultado".
    static std::shared_ptr<StepNFe> consultaLote(Emissao tarefa, std::function<QCoro::Task<void>()> editarCliente);

    std::vector<Opcao> opcoes() const;
    static QString textoOpcao(Opcao opcao);
    QCoro::Task<void> executarOpcao(Opcao opcao, QWidget* context);

    QWidget* trailOptions(QWidget* parent) override;

private:
    StepNFe(QString label, QString labelLoading, QString labelSuccess, Emissao tarefa, std::function<QCoro::Task<void>()> editarCliente);
    std::function<QCoro::Task<void>()> editarCliente_;
};
