#include "modules/administrativo/impressora_config/comprovante_teste_service.h"

#include "cupomaro/src/comprovante_interface.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "shared/comprovante/comprovante_documento.h"

ComprovanteTesteService::ComprovanteTesteService(std::shared_ptr<IDadosEmpresaService> dadosEmpresa)
    : dadosEmpresa_(std::move(dadosEmpresa))
{
}

QCoro::Task<void> ComprovanteTesteService::imprimirTeste(ImpressoraConfigDto impressora)
{
    std::optional<DadosEmpresaDto> empresa = dadosEmpresa_ ? dadosEmpresa_->getFirst() : std::nullopt;
    if (!empresa) throw AppException(QStringLiteral("Dados da empresa não encontrados."));
    ComprovanteDocumento doc(*empresa, impressora);
    cupomaro::IComprovante& c = *doc.comprovante;
    const bool grande = doc.fonteAumentada;
    c.initialize();
    c.text(QStringLiteral("TESTE DE IMPRESSÃO"), {cupomaro::ComprovanteAlignment::center, true, grande, grande});
    c.hr();
    c.text(QStringLiteral("Texto normal"));
    c.text(QStringLiteral("Texto em negrito"), {cupomaro::ComprovanteAlignment::left, true});
    c.text(QStringLiteral("Texto centralizado"), {cupomaro::ComprovanteAlignment::center});
    c.text(QStringLiteral("Texto à direita"), {cupomaro::ComprovanteAlignment::right});
    c.text(QStringLiteral("Altura dupla"), {cupomaro::ComprovanteAlignment::left, false, true});
    c.hr();
    if (c.numeroColunas() >= 32) {
        c.textLeftAndRight(QStringLiteral("Esquerda"), QStringLiteral("Direita"));
        c.textLeftAndRight(QStringLiteral("Colunas"), QString::number(c.numeroColunas()));
    } else {
        c.text(QStringLiteral("Impressão em duas linhas"));
    }
    c.hr();
    QCoro::Task<void> qr = c.qrCode(QStringLiteral("TESTE DE IMPRESSAO"));
    co_await std::move(qr);
    c.line();
    c.cut();
    QCoro::Task<bool> imprimindo = doc.imprimir();
    co_await std::move(imprimindo);
}
