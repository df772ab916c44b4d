/*
 * Prints a sample receipt for a given printer configuration, headed by the first company record.
 * The document chooses column count and font from that configuration, and the lines are then
 * written through its comprovante in paper order, from the title to the cut. The content exercises
 * alignment, bold, enlarged text, two-column lines and a QR code, so one page shows what the
 * printer can do.
 */
#include "modules/administrativo/impressora_config/comprovante_teste_service.h"

#include <QDateTime>

#include "cupomaro/src/comprovante_interface.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "shared/comprovante/comprovante_documento.h"

ComprovanteTesteService::ComprovanteTesteService(std::shared_ptr<IDadosEmpresaService> dadosEmpresa)
    : dadosEmpresa_(std::move(dadosEmpresa))
{
}

// The configuration is taken by value, so it stays valid while the coroutine is suspended.
QCoro::Task<void> ComprovanteTesteService::imprimirTeste(ImpressoraConfigDto impressora)
{
    std::optional<DadosEmpresaDto> empresa = dadosEmpresa_ ? dadosEmpresa_->getFirst() : std::nullopt;
    // A missing service and a missing company end in the same error, which the caller receives on
    // awaiting the task.
    if (!empresa) throw AppException(QStringLiteral("Dados da empresa não encontrados."));
    ComprovanteDocumento doc(*empresa, impressora, true);
    cupomaro::IComprovante& c = *doc.comprovante;
    const bool grande = doc.fonteAumentada;
    const auto centro = cupomaro::ComprovanteAlignment::center;
    // The sample item takes 15 characters on the left and 19 on the right, 34 together, too many
    // for a 32-column line; below 48 columns it is split in two.
    const bool largo = c.numeroColunas() >= 48;
    c.initialize();
    c.text(QStringLiteral("TESTE DE IMPRESSÃO"), {centro});
    c.hr();
    c.text(QStringLiteral("TEXTO CENTRALIZADO"), {centro});
    c.text(QStringLiteral("TEXTO EM NEGRITO"), {centro, true});
    c.text(QStringLiteral("TEXTO COM FONTE AUMENTADA"), {centro, false, true});
    c.hr();
    if (largo) c.textLeftAndRight(QStringLiteral("TEXTO A ESQUERDA"), QStringLiteral("TEXTO A DIREITA"));
    else c.text(QStringLiteral("Impressão em duas linhas"));
    c.hr();
    if (largo) {
        c.textLeftAndRight(QStringLiteral("Impressão teste"), QStringLiteral("5 UN X 30.00 150.00"), {false, grande});
    } else {
        c.text(QStringLiteral("Impressão teste"), {cupomaro::ComprovanteAlignment::left, false, grande});
        c.text(QStringLiteral("5 UN X 30.00 150.00"), {cupomaro::ComprovanteAlignment::right, false, grande});
    }
    c.hr();
    c.textLeftAndRight(QStringLiteral("TOTAL R$"), QStringLiteral("150.00"));
    c.textLeftAndRight(QStringLiteral("Forma pagamento"), QStringLiteral("Valor Pago"));
    c.textLeftAndRight(QStringLiteral("Dinheiro"), QStringLiteral("150.00"));
    c.hr();
    // Awaited before the footer is written, so the code keeps its place above it.
    QCoro::Task<void> qr = c.qrCode(QStringLiteral("QR Code de exemplo."));
    co_await std::move(qr);
    // The receipts' footer, marked as a test: the page ends telling it printed whole.
    c.hr(QStringLiteral("="));
    c.text(QStringLiteral("NÃO É DOCUMENTO FISCAL"), {centro});
    c.text(QStringLiteral("Data/Hora: ") + QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yy HH:mm:ss")));
    c.text(QStringLiteral("TESTE DE IMPRESSÃO"), {centro});
    c.cut();
    QCoro::Task<bool> imprimindo = doc.imprimir();
    co_await std::move(imprimindo);
}
