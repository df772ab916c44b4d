#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include <QString>

#include "modules/administrativo/dados_empresa/dados_empresa_dto.h"
#include "modules/administrativo/fiscal/dtos/configuracao_fiscal_dto.h"
#include "modules/administrativo/nfe_config/nfe_config_dto.h"

class IDadosEmpresaRepositoryLocal;
class IConfiguracaoFiscalRepositoryLocal;

// One item of the NFC-e checklist. The four constants are the only values: an item is the
// same item exactly when it is the same constant.
class ConfiguracoesPendentesNFeDescription {
public:
    static const ConfiguracoesPendentesNFeDescription dadosEmpresa;
    static const ConfiguracoesPendentesNFeDescription ieDadosEmpresa;
    static const ConfiguracoesPendentesNFeDescription configuracaoFiscalSaida;
    static const ConfiguracoesPendentesNFeDescription configuracaoNfe;
    // The four, in the checklist's order.
    static const std::vector<const ConfiguracoesPendentesNFeDescription*>& todas();

    const QString key;
    const QString texto;  // the row's text on the page

    ConfiguracoesPendentesNFeDescription(const ConfiguracoesPendentesNFeDescription&) = delete;
    ConfiguracoesPendentesNFeDescription& operator=(const ConfiguracoesPendentesNFeDescription&) = delete;

private:
    ConfiguracoesPendentesNFeDescription(QString k, QString t) : key(std::move(k)), texto(std::move(t)) {}
};

// The record that proves an item done.
using ConfiguracaoPendenteRegistro = std::variant<DadosEmpresaDto, ConfiguracaoFiscalDto, NfeConfigDto>;

struct ConfiguracaoPendenteEntrada {
    const ConfiguracoesPendentesNFeDescription* descricao = nullptr;
    std::optional<ConfiguracaoPendenteRegistro> registro;  // none: still pending
};

class IConfiguracoesPendentesNFeService {
public:
    virtual ~IConfiguracoesPendentesNFeService() = default;
    // The four items in the checklist's order. Blocking (three short reads).
    virtual std::vector<ConfiguracaoPendenteEntrada> get() = 0;
};

class ConfiguracoesPendentesNFeService final : public IConfiguracoesPendentesNFeService {
public:
    // The NF-e settings row; none without one.
    using LeituraNfeConfig = std::function<std::optional<NfeConfigDto>()>;

    ConfiguracoesPendentesNFeService(std::shared_ptr<IDadosEmpresaRepositoryLocal> dadosEmpresa,
                                     std::shared_ptr<IConfiguracaoFiscalRepositoryLocal> configuracaoFiscal,
                                     LeituraNfeConfig nfeConfig);
    // Over the local repositories.
    ConfiguracoesPendentesNFeService();

    std::vector<ConfiguracaoPendenteEntrada> get() override;

private:
    std::shared_ptr<IDadosEmpresaRepositoryLocal> dadosEmpresa_;
    std::shared_ptr<IConfiguracaoFiscalRepositoryLocal> configuracaoFiscal_;
    LeituraNfeConfig nfeConfig_;
};
