#pragma once

#include <memory>

#include "fake_sefaz.h"
#include "modules/administrativo/dados_empresa/dados_empresa_dto.h"
#include "modules/administrativo/nfe_config/nfe_config_repository_local.h"
#include "modules/nfe_web_service_configuration/nfe_web_service_configuration_dto.h"
#include "modules/nota_fiscal/nota_fiscal_service.h"
#include "modules/pdv/submodules/venda/services/venda_service.h"
#include "venda/venda_db_support.h"

namespace venda_nf {

struct Conexao : IConectividade {
    bool online = true;
    bool isOnline() override { return online; }
};

// A real database with the sample company's settings (homologation, NFC-e and NF-e series 1),
// the sale service over the installation's sources, and the fake authority behind the notes.
class NotaVendaTest : public venda_db::VendaDbTest {
protected:
    void SetUp() override;

    // A product with its tax data; `codigo` is its product number.
    void produto(const QString& id, const QString& ncm = QStringLiteral("21069090"), const QString& csosn = QStringLiteral("102"),
                 const QString& cstPis = QStringLiteral("07"));
    void alterarProduto(const QString& id, const QString& coluna, const QVariant& valor);
    void codigoBarras(const QString& idProduto, const QString& codigo);
    void ncm(const QString& codigo, double federal, double importados, double estadual, double municipal);
    NfeConfigDto config() const;
    void salvarConfig(const NfeConfigDto& c);

    // The company in São Paulo; `uf` moves it (city code of that state's capital).
    static DadosEmpresaDto empresaPadrao(const QString& uf = QStringLiteral("SP"));
    static VendaClienteDto clienteCompleto(const QString& cpf, const QString& cnpj = {});
    NFeWebServiceConfigurationDto linha(EnumModelo modelo) const;

    // The sale stored, as the counter leaves it before its note.
    VendaDto salvar(VendaDto v);
    QString xml(const NotaFiscalDto& nota) const;

    test_support::FakeSefaz fake;
    std::shared_ptr<Conexao> conexao = std::make_shared<Conexao>();
    std::shared_ptr<NfeConfigRepositoryLocal> configs = std::make_shared<NfeConfigRepositoryLocal>();
    std::shared_ptr<NotaFiscalService> notas;
    std::shared_ptr<VendaNotaFiscalDependencias> fiscal;
    std::shared_ptr<VendaRepositoryLocal> vendas = std::make_shared<VendaRepositoryLocal>();
    std::unique_ptr<VendaService> service;
    DadosEmpresaDto empresa = empresaPadrao();
    bool sincrono = true;
};

}  // namespace venda_nf
