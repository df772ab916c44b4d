#include "modules/dashboard/certificado_digital_disponivel.h"

#include <nlohmann/json.hpp>

#include "modules/administrativo/nfe_config/nfe_config_service.h"
#include "shared/api/quelvo_api.h"
#include "certano/src/certificate.h"
#include "shared/classes/background.h"
#include "shared/exceptions/app_exception.h"

namespace {

using Json = nlohmann::ordered_json;

bool respostaVazia(const Json& j) { return j.is_null() || (j.is_object() && j.empty()) || (j.is_array() && j.empty()); }

QString textoJson(const Json& j, const char* chave)
{
    const auto it = j.find(chave);
    if (it == j.end() || it->is_null()) return {};
    if (it->is_string()) return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump());
}

std::optional<QDateTime> dataJson(const Json& j, const char* chave)
{
    const QString texto = textoJson(j, chave);
    if (texto.isEmpty()) return std::nullopt;
    QDateTime d = QDateTime::fromString(texto, Qt::ISODateWithMs);
    if (!d.isValid()) d = QDateTime::fromString(texto, Qt::ISODate);
    if (!d.isValid()) return std::nullopt;
    return d;
}

Json corpo(const QString& cnpj) { return Json{{"cnpj", cnpj.toStdString()}}; }

}  // namespace

std::optional<CertificadoDigitalLatestDto> CertificadoDigitalApiService::latest(const QString& cnpj)
{
    const Json r = QuelvoApi().post(QStringLiteral("certificado_digital/latest"), corpo(cnpj));
    if (respostaVazia(r) || !r.is_object()) return std::nullopt;
    CertificadoDigitalLatestDto d;
    d.id = textoJson(r, "id").toLongLong();
    d.dataHora = dataJson(r, "data_hora");
    d.uuid = textoJson(r, "uuid");
    return d;
}

std::optional<CertificadoDigitalApiDto> CertificadoDigitalApiService::get(const QString& cnpj, qint64 id)
{
    const Json r = QuelvoApi().post(QStringLiteral("certificado_digital/") + QString::number(id), corpo(cnpj));
    if (respostaVazia(r) || !r.is_object()) return std::nullopt;
    CertificadoDigitalApiDto d;
    d.nome = textoJson(r, "nome");
    d.vencimento = dataJson(r, "vencimento");
    d.senha = textoJson(r, "senha");
    bool ok = false;
    const int idCsc = textoJson(r, "id_csc").toInt(&ok);
    if (ok) d.idCsc = idCsc;
    const QString csc = textoJson(r, "csc");
    if (!csc.isEmpty()) d.csc = csc;
    d.uuid = textoJson(r, "uuid");
    d.certificadoDigital = QByteArray::fromBase64(textoJson(r, "certificado_digital").toLatin1());
    return d;
}

CertificadoDigitalDisponivelController::CertificadoDigitalDisponivelController(Fontes fontes) : fontes_(std::move(fontes)) {}

namespace {

struct Leitura {
    std::optional<DadosEmpresaDto> empresa;
    std::optional<NfeConfigDto> config;
};

Leitura lerEmpresaEConfig(const CertificadoDigitalDisponivelController::Fontes& f)
{
    Leitura l;
    l.empresa = f.dadosEmpresa ? f.dadosEmpresa() : std::nullopt;
    l.config = f.nfeConfig ? f.nfeConfig->getFirst() : std::nullopt;
    return l;
}

}  // namespace

QCoro::Task<bool> CertificadoDigitalDisponivelController::temNovoCertificadoDigitalDisponivel()
{
    Fontes f = fontes_;
    auto consulta = Background::run([f] {
        const Leitura l = lerEmpresaEConfig(f);
        if (!l.empresa || !l.config || !l.config->habilitada() || !f.api) return false;
        const std::optional<CertificadoDigitalLatestDto> ultimo = f.api->latest(l.empresa->cpfCnpj.value_or(QString()));
        if (!ultimo) return false;
        // A configuration without a certificate uuid counts as different.
        return !l.config->uuidCertificadoDigital || ultimo->uuid != *l.config->uuidCertificadoDigital;
    });
    const bool novo = co_await std::move(consulta);
    co_return novo;
}

QCoro::Task<CertificadoDigitalDisponivelController::Resultado> CertificadoDigitalDisponivelController::atualizarCertificadoDigitalFromApi()
{
    Fontes f = fontes_;
    auto atualizacao = Background::run([f] {
        const Leitura l = lerEmpresaEConfig(f);
        if (!l.empresa) throw AppException(QStringLiteral("Não foi possível obter os dados da empresa."));
        if (!l.config) throw AppException(QStringLiteral("Configurações da NF-e não encontradas."));
        if (!l.config->habilitada()) throw AppException(QStringLiteral("A emissão de NFC-e está desabilitada."));
        if (!f.api) throw AppException(QStringLiteral("Não foi possível consultar os certificados digitais."));
        const QString cnpj = l.empresa->cpfCnpj.value_or(QString());
        const std::optional<CertificadoDigitalLatestDto> ultimo = f.api->latest(cnpj);
        if (!ultimo) throw AppException(QStringLiteral("Nenhum certificado digital disponível."));
        // Another device took it already: nothing to write.
        if (l.config->uuidCertificadoDigital && ultimo->uuid == *l.config->uuidCertificadoDigital) return Resultado::jaAtualizado;
        const std::optional<CertificadoDigitalApiDto> novo = f.api->get(cnpj, ultimo->id);
        if (!novo || novo->certificadoDigital.isEmpty())
            throw AppException(QStringLiteral("Não foi possível obter o certificado digital."));
        // A file that does not open with its password would leave the NFC-e without a
        // certificate: the stored one stays.
        Certificate aberto;
        try {
            aberto = Certificate::load(novo->certificadoDigital, novo->senha);
        } catch (const std::exception&) {
            throw AppException(QStringLiteral("O certificado digital recebido não pôde ser aberto com a sua senha."));
        }
        NfeConfigDto config = *l.config;
        if (novo->idCsc) config.idCsc = *novo->idCsc;
        if (novo->csc && !novo->csc->trimmed().isEmpty()) config.csc = *novo->csc;
        config.uuidCertificadoDigital = novo->uuid;
        CertificadoDigitalDto c;
        c.senha = novo->senha;
        c.vencimento = novo->vencimento;
        if (!c.vencimento && aberto.expirationTime) c.vencimento = QDateTime::fromString(*aberto.expirationTime, Qt::ISODateWithMs);
        c.sujeito = novo->nome;
        c.certificadoDigitalArquivo = novo->certificadoDigital;
        config.certificadoDigital = c;
        f.nfeConfig->saveOrUpdate(config);
        return Resultado::atualizado;
    });
    const Resultado r = co_await std::move(atualizacao);
    co_return r;
}
