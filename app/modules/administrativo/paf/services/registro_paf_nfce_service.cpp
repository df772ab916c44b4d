/*
 * Turns the fiscal reads into files: a text file and a signed XML that carries the same text. A
 * file request first takes a snapshot of the certificate, company document, namespace and time
 * through iniciar(), then hands the blocking work to Background::run. That work collects the
 * repository's records, assembles the text and passes it to gravar(), which writes the pair. The
 * record requests for dialogs skip the snapshot and go to the repository, two of them through a
 * background job and the Z2 and Z3 ones directly.
 */
#include "modules/administrativo/paf/services/registro_paf_nfce_service.h"

#include "assinex/src/signature_helper.h"
#include "fiskaro/src/paf_nfce/menu_fiscal/menu_fiscal.h"
#include "modules/produto/dtos/produto_dto.h"
#include "shared/classes/background.h"
#include "shared/exceptions/app_exception.h"
#include "shared/utils/temp_directory.h"

RegistroPAFNFCeService::RegistroPAFNFCeService(std::shared_ptr<IRegistrosPAFNFCeRepository> repository, Fontes fontes)
    : repository_(std::move(repository)), fontes_(std::move(fontes))
{
    // iniciar() calls agora without testing it, so it must be set from here on. The other sources
    // may stay empty and are tested at each use.
    if (!fontes_.agora) fontes_.agora = [] { return QDateTime::currentDateTime(); };
}

RegistroPAFNFCeService::Execucao RegistroPAFNFCeService::iniciar() const
{
    // A source that was not supplied counts the same as a missing certificate, so both end in the
    // same message.
    const std::optional<Certificate> certificado = fontes_.certificado ? fontes_.certificado() : std::nullopt;
    if (!certificado) throw AppException(QStringLiteral("Certificado digital não encontrado."));
    // Trimming first makes a namespace of blanks count as empty and refuse the run.
    const QString xmlns = fontes_.xmlns ? fontes_.xmlns().trimmed() : QString();
    if (xmlns.isEmpty()) throw AppException(QStringLiteral("Namespace do PAF-NFC-e não configurado."));
    // The company document is not required: without a source it goes on as an empty string. The
    // time is fixed here, so everything named after this run shares one day.
    return {*certificado, fontes_.cpfCnpjEmpresa ? fontes_.cpfCnpjEmpresa() : QString(), xmlns, fontes_.agora()};
}

// Only A2, J1 and J2 are limited by inicio and fim; P2, E2, S2 and S3 get no period. The reads run
// in sequence, and an exception from one of them leaves through here before any text is assembled.
QString RegistroPAFNFCeService::montarRegistro(const Execucao& e, const QDateTime& inicio, const QDateTime& fim,
                                               EnumFiltroOpcaoEstoque opcao, const std::vector<ProdutoDto>& produtos) const
{
    IRegistrosPAFNFCeRepository& r = *repository_;
    RegistroPAFNFCeDto registro;
    registro.registroU1 = r.getRegistroU1IdentificacaoEstabelecimento();
    registro.registrosA2 = r.getRegistroA2TotalDiarioDeMeiosDePagamento(inicio, fim);
    registro.registrosP2 = r.getRegistroP2RelacaoMercadoriasServicos(e.cpfCnpjEmpresa);
    registro.registrosE2 = r.getRegistroE2RelacaoMercadoriasEmEstoque(e.cpfCnpjEmpresa, opcao, produtos);
    registro.registrosS2 = r.getRegistroS2MesaContaDeClienteAbertas(e.cpfCnpjEmpresa);
    registro.registrosS3 = r.getRegistroS3ItensMesaContaDeClienteAbertas(e.cpfCnpjEmpresa);
    registro.registrosJ1 = r.getRegistroJ1NFCeEmitidas(e.cpfCnpjEmpresa, inicio, fim);
    registro.registrosJ2 = r.getRegistroJ2DetalhesDaNFCeEmitidasEmContingencia(e.cpfCnpjEmpresa, inicio, fim);
    r.getRegistroZ3IdentificacaoDoAplicativo();
    return registro.montarArquivo();
}

QStringList RegistroPAFNFCeService::gravar(const Execucao& e, const QString& nome, const QString& texto, const QString& nroArquivo) const
{
    const QString pasta = getCustomTemporaryDirectory();
    // Day and month take two digits and the year four, so a run on day 5 of month 3 gives names
    // ending in 0503 and the year. Using the time of the snapshot gives both files the same day
    // even if midnight passes in between.
    const QString data = e.agora.toString(QStringLiteral("ddMMyyyy"));
    const QString txt = checkedPathInside(pasta, nome + QLatin1Char(' ') + data + QStringLiteral(".txt"));
    // The text is on disk before signing starts, so an exception further down leaves the text file
    // without an XML.
    writeNewFile(txt, texto.toUtf8());

    const SignatureHelper signer(QStringLiteral("menuFiscal"), e.certificado, false);
    fiskaro::MenuFiscal menu;
    menu.xmlns = e.xmlns;
    menu.arquivo = texto;
    menu.nroArquivo = nroArquivo;
    menu.dataHora = fontes_.agora();
    // menu keeps only the address of signer, so signer has to live until the XML bytes have been
    // produced.
    menu.signer = &signer;
    const QByteArray xml = fiskaro::toXmlBytes(menu.build());
    const QString caminhoXml = checkedPathInside(pasta, nome + QLatin1Char(' ') + data + QStringLiteral(".xml"));
    writeNewFile(caminhoXml, xml);
    // Callers rely on this order: text first, XML second.
    return {txt, caminhoXml};
}

QStringList RegistroPAFNFCeService::gerarArquivosRegistro(const Execucao& e, const QDateTime& inicio, const QDateTime& fim,
                                                          EnumFiltroOpcaoEstoque opcao, const std::vector<ProdutoDto>& produtos) const
{
    const QString texto = montarRegistro(e, inicio, fim, opcao, produtos);
    return gravar(e, QStringLiteral("Registro PAF-NFC-e"), texto, QStringLiteral("II"));
}

QStringList RegistroPAFNFCeService::gerarArquivosVendasIdentificadas(const Execucao& e, int ano, const QString& cpfCnpj, int mes) const
{
    IRegistrosPAFNFCeRepository& r = *repository_;
    VendasIdentificadasPeloCpfCnpjPAFNFCeDto vendas;
    vendas.registroZ1 = r.getRegistroZ1IdentificacaoUsuario();
    vendas.registroZ2 = r.getRegistroZ2IdentificacaoEmpresaDesenvolvedora();
    vendas.registroZ3 = r.getRegistroZ3IdentificacaoDoAplicativo();
    // Only this read depends on the request. cpfCnpj is the buyer's document, while the company's
    // stays in the snapshot and is not used for these records.
    vendas.registrosZ4 = r.getRegistroZ4TotalizacaoSaidasAoCpfCnpj(ano, cpfCnpj, mes);
    return gravar(e, QStringLiteral("Vendas identificadas pelo CPF CNPJ PAF-NFC-e"), vendas.montarArquivo(), QStringLiteral("III"));
}

QCoro::Task<QStringList> RegistroPAFNFCeService::getArquivosRegistroPAFNFCe(QDateTime inicio, QDateTime fim, EnumFiltroOpcaoEstoque opcao,
                                                                            std::vector<ProdutoDto> produtos)
{
    // Runs before the job is created, so a refusal starts no background work and reaches the
    // caller as an exception when the task is awaited.
    const Execucao e = iniciar();
    // The job owns copies of its arguments but holds the service by bare pointer, so the service
    // has to outlive the job.
    auto job = [this, e, inicio, fim, opcao, produtos] { return gerarArquivosRegistro(e, inicio, fim, opcao, produtos); };
    QCoro::Task<QStringList> t = Background::run(job);
    co_return co_await std::move(t);
}

QCoro::Task<QStringList> RegistroPAFNFCeService::getArquivosVendasIdentificadasPeloCpfCnpjPAFNFCe(int ano, QString cpfCnpj, int mes)
{
    const Execucao e = iniciar();
    auto job = [this, e, ano, cpfCnpj, mes] { return gerarArquivosVendasIdentificadas(e, ano, cpfCnpj, mes); };
    QCoro::Task<QStringList> t = Background::run(job);
    co_return co_await std::move(t);
}

QCoro::Task<std::vector<RegistroS2MesaContaDeClienteAbertasPAFNFCeDto>> RegistroPAFNFCeService::getRegistroS2MesaContaDeClienteAbertas()
{
    const QString cpfCnpj = fontes_.cpfCnpjEmpresa ? fontes_.cpfCnpjEmpresa() : QString();
    auto repository = repository_;
    // The job shares ownership of the repository and does not touch the service, so this read can
    // finish even if the service is gone.
    auto job = [repository, cpfCnpj] { return repository->getRegistroS2MesaContaDeClienteAbertas(cpfCnpj); };
    QCoro::Task<std::vector<RegistroS2MesaContaDeClienteAbertasPAFNFCeDto>> t = Background::run(job);
    co_return co_await std::move(t);
}

QCoro::Task<std::vector<RegistroTransferenciasEntreMesasPAFNFCeDto>> RegistroPAFNFCeService::getRegistroTransferenciasEntreMesas()
{
    auto repository = repository_;
    auto job = [repository] { return repository->getRegistroTransferenciasEntreMesas(); };
    QCoro::Task<std::vector<RegistroTransferenciasEntreMesasPAFNFCeDto>> t = Background::run(job);
    co_return co_await std::move(t);
}

RegistroZ2IdentificacaoEmpresaDesenvolvedoraPAFNFCeDto RegistroPAFNFCeService::getRegistroZ2IdentificacaoEmpresaDesenvolvedora()
{
    // Synchronous: the caller's thread waits for the repository, with no job in between.
    return repository_->getRegistroZ2IdentificacaoEmpresaDesenvolvedora();
}

RegistroZ3IdentificacaoDoAplicativoPAFNFCeDto RegistroPAFNFCeService::getRegistroZ3IdentificacaoDoAplicativo()
{
    return repository_->getRegistroZ3IdentificacaoDoAplicativo();
}
