/*
 * Applies the account's rules around storage and talks to the digital-account API. Saving first
 * checks the payment methods when that service is supplied, then goes through BaseService to the
 * repository. Registration trades an activation code for a token, which it returns without
 * storing; the caller has to save it. Records for the centralised base are validated before they
 * are sent.
 */
#include "modules/administrativo/config_conta_digital/services/conta_digital_config_service.h"

#include "modules/administrativo/catalogo_online/services/configuracao_catalogo_service.h"
#include "modules/administrativo/dados_empresa/dados_empresa_repository_local.h"

namespace {

std::optional<double> numero(const nlohmann::ordered_json& json, const char* chave)
{
    const auto it = json.find(chave);
    if (it == json.end()) return std::nullopt;
    if (it->is_number()) return it->get<double>();
    if (!it->is_string()) return std::nullopt;
    bool ok = false;
    const double v = QString::fromStdString(it->get<std::string>()).trimmed().toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

}  // namespace

ContaDigitalSaldoDto ContaDigitalSaldoDto::fromJson(const nlohmann::ordered_json& json)
{
    const std::optional<double> disponivel = json.is_object() ? numero(json, "saldo_disponivel") : std::nullopt;
    const std::optional<double> aReceber = json.is_object() ? numero(json, "saldo_a_receber") : std::nullopt;
    // Both amounts are required; a missing one raises an error rather than appearing as a zero
    // balance.
    if (!disponivel || !aReceber) throw AppException(QStringLiteral("Não foi possível obter os valores da Conta Digital."));
    return {*disponivel, *aReceber};
}

ContaDigitalConfigService::ContaDigitalConfigService(Dependencias d)
    : BaseService<ContaDigitalConfigDto>(d.repository), d_(std::move(d))
{
    if (!d_.empresa) d_.empresa = std::make_shared<DadosEmpresaRepositoryLocal>();
}

ContaDigitalConfigDto ContaDigitalConfigService::saveOrUpdate(ContaDigitalConfigDto record)
{
    if (d_.formasPagamento) {
        ConfiguracaoCatalogoFormasPagamentoService::Mudancas m;
        // The pending values are passed along because the database still holds the previous ones
        // at this point.
        m.contaDigital = std::make_pair(record.habilitado, record.catalogoFormasPagamento);
        d_.formasPagamento->validarFormasPagamento(m);
    }
    return BaseService<ContaDigitalConfigDto>::saveOrUpdate(record);
}

QString ContaDigitalConfigService::registrarAplicativo(const QString& codigo)
{
    const std::optional<DadosEmpresaDto> empresa = d_.empresa->getFirst();
    if (!empresa) throw DadosEmpresaIncompletoException(QStringLiteral("Os dados da empresa, nas configurações, estão incompletos."));
    nlohmann::ordered_json body;
    body["nome"] = "Tarmelo";
    if (empresa->cpfCnpj) body["cpf_cnpj"] = empresa->cpfCnpj->toStdString();
    else body["cpf_cnpj"] = nullptr;
    body["short_token"] = codigo.toStdString();
    const nlohmann::ordered_json resposta = d_.api.post(body);
    const auto it = resposta.is_object() ? resposta.find("token") : resposta.end();
    // is_object() is tested first, so the iterator is only dereferenced for an object that has the
    // key. A reply such as {"token": ""} is refused like one without a token.
    if (!resposta.is_object() || it == resposta.end() || !it->is_string() || it->get<std::string>().empty())
        throw AppException(QStringLiteral("A Conta Digital não devolveu o código de autorização."));
    return QString::fromStdString(it->get<std::string>());
}

ContaDigitalSaldoDto ContaDigitalConfigService::getSaldo(const QString& token) { return ContaDigitalSaldoDto::fromJson(d_.api.get(token)); }

// Turns an absent sync service into a readable error; the returned reference stays owned by d_.
IContaDigitalConfigSincService& ContaDigitalConfigService::sinc() const
{
    if (!d_.sinc)
        throw AppException(
            QStringLiteral("A sincronização das configurações da Conta Digital com a base centralizada não está disponível."));
    return *d_.sinc;
}

ContaDigitalConfigDto ContaDigitalConfigService::onPostBaseCentralizada(const ContaDigitalConfigDto& record)
{
    d_.repository->validate(record, false);
    return sinc().post(record);
}

// The transaction is not used, so rolling it back does not undo what was sent.
ContaDigitalConfigDto ContaDigitalConfigService::onPutBaseCentralizada(const ContaDigitalConfigDto& record, Transaction*)
{
    d_.repository->validate(record, false);
    return sinc().put(record);
}
