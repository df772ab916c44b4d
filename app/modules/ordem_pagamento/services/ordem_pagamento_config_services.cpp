#include "modules/ordem_pagamento/services/ordem_pagamento_config_services.h"

#include <nlohmann/json.hpp>

#include "shared/api/ordem_pagamento_api.h"
#include "shared/exceptions/app_exception.h"
#include "shared/utils/uuid_generator.h"

using Json = nlohmann::ordered_json;

namespace {

[[noreturn]] void respostaInvalida(const char* chave)
{
    throw AppException(QStringLiteral("Resposta inválida do serviço de ordens de pagamento: campo \"%1\".").arg(QLatin1String(chave)));
}

QString textoDe(const Json& pos, const char* chave, const char* nome)
{
    const auto it = pos.find(chave);
    if (it == pos.end() || !it->is_string()) respostaInvalida(nome);
    return QString::fromStdString(it->get<std::string>());
}

// Keeps the record's two forms of its key in step.
OrdemPagamentoConfigPosDto comId(OrdemPagamentoConfigPosDto r)
{
    if (r.base.id) r.id = *r.base.id;
    return r;
}

}  // namespace

OrdemPagamentoConfigPosService::OrdemPagamentoConfigPosService(std::shared_ptr<IOrdemPagamentoConfigPosRepository> repository,
                                                               std::shared_ptr<IOrdemPagamentoConfigPosSincService> sinc)
    : BaseService<OrdemPagamentoConfigPosDto>(repository), terminais_(std::move(repository)), sinc_(std::move(sinc))
{
}

IOrdemPagamentoConfigPosSincService& OrdemPagamentoConfigPosService::sinc() const
{
    if (!sinc_)
        throw AppException(
            QStringLiteral("A sincronização das configurações da Ordem de Pagamento com a base centralizada não está disponível."));
    return *sinc_;
}

OrdemPagamentoConfigPosDto OrdemPagamentoConfigPosService::vincular(const QString& codigoVinculacao)
{
    const Json resposta = OrdemPagamentoApi().post(QStringLiteral("empresa/vincularPOS"),
                                                   Json{{"codigoVinculacao", codigoVinculacao.toStdString()}});
    const auto pos = resposta.is_object() ? resposta.find("pos") : resposta.end();
    if (pos == resposta.end() || !pos->is_object()) respostaInvalida("pos");
    const auto id = pos->find("id");
    if (id == pos->end() || !id->is_number_integer()) respostaInvalida("pos.id");
    OrdemPagamentoConfigPosDto novo;
    novo.base.id = UuidGenerator::v1();
    novo.id = *novo.base.id;
    novo.idPos = id->get<qint64>();
    novo.nome = textoDe(*pos, "nome", "pos.nome");
    novo.serial = textoDe(*pos, "serial", "pos.serial");
    if (terminais_->existsByIdPos(novo.idPos)) throw AppException(QStringLiteral("Este POS já foi cadastrado."));
    return comId(saveOrUpdate(novo));
}

void OrdemPagamentoConfigPosService::desvincular(const OrdemPagamentoConfigPosDto& pos)
{
    OrdemPagamentoApi().post(QStringLiteral("empresa/desvincularPOS"), Json{{"idPOS", pos.idPos}});
    OrdemPagamentoConfigPosDto alvo = pos;
    if (!alvo.base.id && !alvo.id.isEmpty()) alvo.base.id = alvo.id;
    deleteRecord(alvo);
}

std::optional<OrdemPagamentoConfigPosDto> OrdemPagamentoConfigPosService::getBySerial(const QString& serial) const
{
    return terminais_->getBySerial(serial);
}

std::vector<OrdemPagamentoConfigPosDto> OrdemPagamentoConfigPosService::vinculados() const { return getAll(); }

OrdemPagamentoConfigPosDto OrdemPagamentoConfigPosService::salvar(OrdemPagamentoConfigPosDto pos)
{
    if (!pos.base.id && !pos.id.isEmpty()) pos.base.id = pos.id;
    return comId(saveOrUpdate(pos));
}

OrdemPagamentoConfigPosDto OrdemPagamentoConfigPosService::onPostBaseCentralizada(const OrdemPagamentoConfigPosDto& record)
{
    terminais_->validate(record, false);
    return comId(sinc().post(record));
}

OrdemPagamentoConfigPosDto OrdemPagamentoConfigPosService::onPutBaseCentralizada(const OrdemPagamentoConfigPosDto& record, Transaction*)
{
    terminais_->validate(record, false);
    return comId(sinc().put(record));
}

std::optional<OrdemPagamentoConfigPosDto> OrdemPagamentoConfigPosService::onDeleteBaseCentralizada(const OrdemPagamentoConfigPosDto& record)
{
    return comId(sinc().put(record));
}
