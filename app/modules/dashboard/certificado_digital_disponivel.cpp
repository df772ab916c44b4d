/*
 * Compares the company's stored certificate with the cloud's latest one and, on request, replaces
 * it. Both operations copy the sources, do their blocking reads in one Background::run job, and
 * await its result. The check treats missing data as false, whereas the update turns the same gaps
 * into an AppException with a message for the user. The update saves once, as its last step, so a
 * failure before that leaves the stored settings untouched.
 */
#include "modules/dashboard/certificado_digital_disponivel.h"

#include <QRegularExpression>

#include "modules/administrativo/nfe_config/nfe_config_service.h"
#include "certano/src/certificate.h"
#include "shared/certificado/certificado_digital_utils.h"
#include "shared/classes/background.h"
#include "shared/exceptions/certificate_exceptions.h"
#include "shared/plugins/dados_empresa_source.h"
#include "shared/exceptions/app_exception.h"

CertificadoDigitalDisponivelController::CertificadoDigitalDisponivelController(Fontes fontes) : fontes_(std::move(fontes)) {}

namespace {

struct Leitura {
    std::optional<DadosEmpresaDto> empresa;
    std::optional<NfeConfigDto> config;
};

// Called inside the background jobs because both reads block. A source that was not supplied gives
// nullopt, just like a source without data, so the callers test only the optionals.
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
    // The job works on its own copy of the sources rather than through `this`; the shared pointers
    // in the copy keep the services alive until it ends.
    Fontes f = fontes_;
    auto consulta = Background::run([f] {
        const Leitura l = lerEmpresaEConfig(f);
        // l.config is tested before habilitada() dereferences it. With emission off the cloud is
        // not asked.
        if (!l.empresa || !l.config || !l.config->habilitada() || !f.api) return false;
        const std::optional<CertificadoDigitalLatestDto> ultimo = f.api->latest(l.empresa->cpfCnpj.value_or(QString()));
        if (!ultimo) return false;
        // A configuration without a certificate uuid counts as different.
        return !l.config->uuidCertificadoDigital || ultimo->uuid != *l.config->uuidCertificadoDigital;
    });
    const bool novo = co_await std::move(consulta);
    co_return novo;
}

// Local reads come first, then the cloud's latest uuid, and the file itself is requested last, so
// a disabled emission or an unchanged certificate costs no download.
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
        // Taken only when it would pass the checks of a chosen file: a file that does not open
        // with its password, an expired one or another company's would replace the working one.
        EmpresaResumo resumo;
        resumo.nome = l.empresa->nome.value_or(QString());
        // Keeps the digits alone: "12.345.678/0001-90" becomes "12345678000190".
        resumo.cpfCnpj = l.empresa->cpfCnpj.value_or(QString()).remove(QRegularExpression(QStringLiteral("\\D")));
        Certificate aberto;
        try {
            aberto = CertificadoDigitalUtils::validarCertificado(novo->certificadoDigital, novo->senha, resumo,
                                                                 QDateTime::currentDateTime());
        } catch (const CertificateException&) {
            // Only certificate errors are reworded here; other exceptions leave the job as they
            // are.
            throw AppException(QStringLiteral("O certificado digital recebido não pôde ser aberto com a sua senha."));
        }
        // Starts from the stored settings, so the fields not set below keep their values through
        // the save.
        NfeConfigDto config = *l.config;
        if (novo->idCsc) config.idCsc = *novo->idCsc;
        // A CSC of blanks counts as not sent and keeps the stored one, independently of the CSC id
        // above. The test trims, but the value is stored as received.
        if (novo->csc && !novo->csc->trimmed().isEmpty()) config.csc = *novo->csc;
        // Both operations compare this uuid with the cloud's latest, so it has to be saved
        // together with the file it identifies.
        config.uuidCertificadoDigital = novo->uuid;
        CertificadoDigitalDto c;
        c.senha = novo->senha;
        c.vencimento = novo->vencimento;
        // The expiry date sent by the cloud wins; the date read from the opened file only fills
        // the gap.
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
