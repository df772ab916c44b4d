/*
 * Decides which of the four NFC-e prerequisites are met by reading the company, the tax
 * configuration and the NF-e settings. Each item leaves get() paired with the record that proves
 * it, or with nothing while it is pending. The items themselves are constants compared by address,
 * which lets the controller match its stores to them.
 */
#include "modules/administrativo/configuracoes_pendentes_nfe/configuracoes_pendentes_nfe_service.h"

#include "modules/administrativo/dados_empresa/dados_empresa_repository_local.h"
#include "modules/administrativo/fiscal/repositories/configuracao_fiscal_repository_local.h"
#include "modules/administrativo/nfe_config/nfe_config_repository_local.h"

const ConfiguracoesPendentesNFeDescription ConfiguracoesPendentesNFeDescription::dadosEmpresa{QStringLiteral("dados_empresa"),
                                                                                               QStringLiteral("Dados da empresa")};
const ConfiguracoesPendentesNFeDescription ConfiguracoesPendentesNFeDescription::ieDadosEmpresa{QStringLiteral("ie_dados_empresa"),
                                                                                                 QStringLiteral("IE da empresa")};
const ConfiguracoesPendentesNFeDescription ConfiguracoesPendentesNFeDescription::configuracaoFiscalSaida{
    QStringLiteral("configuracao_fiscal_saida"), QStringLiteral("Configuração fiscal")};
const ConfiguracoesPendentesNFeDescription ConfiguracoesPendentesNFeDescription::configuracaoNfe{QStringLiteral("configuracao_nfe"),
                                                                                                  QStringLiteral("Configurações NFC-e")};

const std::vector<const ConfiguracoesPendentesNFeDescription*>& ConfiguracoesPendentesNFeDescription::todas()
{
    // Holds pointers to the constants, since the class cannot be copied. The page uses a position
    // in this list as its row number, so a new order here also requires changing
    // ConfiguracoesPendentesNFePage::abrirLinha.
    static const std::vector<const ConfiguracoesPendentesNFeDescription*> itens{&dadosEmpresa, &ieDadosEmpresa,
                                                                               &configuracaoFiscalSaida, &configuracaoNfe};
    return itens;
}

ConfiguracoesPendentesNFeService::ConfiguracoesPendentesNFeService(std::shared_ptr<IDadosEmpresaRepositoryLocal> dadosEmpresa,
                                                                   std::shared_ptr<IConfiguracaoFiscalRepositoryLocal> configuracaoFiscal,
                                                                   LeituraNfeConfig nfeConfig)
    : dadosEmpresa_(std::move(dadosEmpresa)), configuracaoFiscal_(std::move(configuracaoFiscal)), nfeConfig_(std::move(nfeConfig))
{
}

ConfiguracoesPendentesNFeService::ConfiguracoesPendentesNFeService()
    : ConfiguracoesPendentesNFeService(std::make_shared<DadosEmpresaRepositoryLocal>(),
                                       std::make_shared<ConfiguracaoFiscalRepositoryLocal>(),
                                       [] { return NfeConfigRepositoryLocal().getFirst(); })
{
}

namespace {
// Text made up only of spaces counts as not filled in.
bool preenchido(const std::optional<QString>& t) { return t && !t->trimmed().isEmpty(); }
}  // namespace

std::vector<ConfiguracaoPendenteEntrada> ConfiguracoesPendentesNFeService::get()
{
    using D = ConfiguracoesPendentesNFeDescription;
    // One read of the company serves the first two items, so both are judged on the same record.
    const std::optional<DadosEmpresaDto> empresa = dadosEmpresa_->getFirst();
    const std::optional<ConfiguracaoFiscalDto> fiscal = configuracaoFiscal_->getFirst();
    // An empty function is allowed and counts as having no settings row; calling it unchecked
    // would throw std::bad_function_call.
    const std::optional<NfeConfigDto> nfe = nfeConfig_ ? nfeConfig_() : std::nullopt;

    std::vector<ConfiguracaoPendenteEntrada> out;
    out.reserve(4);
    // A company row alone is not enough: the item stays pending until endereco.logradouro has
    // text.
    out.push_back({&D::dadosEmpresa, empresa && preenchido(empresa->endereco.logradouro)
                                         ? std::optional<ConfiguracaoPendenteRegistro>(*empresa)
                                         : std::nullopt});
    out.push_back({&D::ieDadosEmpresa, empresa && preenchido(empresa->inscricaoEstadual)
                                           ? std::optional<ConfiguracaoPendenteRegistro>(*empresa)
                                           : std::nullopt});
    // The presence of a row completes this item; its contents are not examined here.
    out.push_back({&D::configuracaoFiscalSaida, fiscal ? std::optional<ConfiguracaoPendenteRegistro>(*fiscal) : std::nullopt});
    // Needs both a settings row and its isNfcHabilitada flag, so saved settings with NFC-e
    // switched off remain pending.
    out.push_back({&D::configuracaoNfe, nfe && nfe->isNfcHabilitada ? std::optional<ConfiguracaoPendenteRegistro>(*nfe) : std::nullopt});
    return out;
}
