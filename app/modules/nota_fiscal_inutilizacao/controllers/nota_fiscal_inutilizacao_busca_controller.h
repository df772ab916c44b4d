#pragma once

#include <functional>
#include <memory>

#include "modules/nota_fiscal_inutilizacao/dtos/nota_fiscal_inutilizacao_dto.h"
#include "shared/components/list/default_list.h"

class INotaFiscalInutilizacaoService;

// The list of stored voids, newest first; it has no search and a tap does nothing.
class NotaFiscalInutilizacaoBuscaController : public IDefaultListController<NotaFiscalInutilizacaoDto> {
public:
    // `abrirCadastro` opens the registration page.
    NotaFiscalInutilizacaoBuscaController(std::shared_ptr<INotaFiscalInutilizacaoService> service,
                                          std::function<QCoro::Task<void>()> abrirCadastro);

    QCoro::Task<std::vector<NotaFiscalInutilizacaoDto>> fetch() override;
    std::vector<NotaFiscalInutilizacaoDto> where(const std::vector<NotaFiscalInutilizacaoDto>& list, const QString& text) override;
    void sort(std::vector<NotaFiscalInutilizacaoDto>& list) override;
    QCoro::Task<void> onTap(const NotaFiscalInutilizacaoDto& record) override;
    QCoro::Task<void> addItem() override;

    static void ordenar(std::vector<NotaFiscalInutilizacaoDto>& list);
    // "NFC-e - série 1 - faixa Nº 120 até 125" and "10/05/2024 - <justificativa>".
    static ListTile tile(const NotaFiscalInutilizacaoDto& record);

private:
    std::shared_ptr<INotaFiscalInutilizacaoService> service_;
    std::function<QCoro::Task<void>()> abrirCadastro_;
};
