/*
 * Sets the contract through which the fiscal registers get their data, and declares the class that
 * fulfils it. Each read is a plain blocking call that returns its records by value, so the caller
 * owns the result and decides which thread waits. RegistroPAFNFCeService holds the interface
 * through a shared_ptr, calls the reads one after another inside a background job and fills an
 * object that turns itself into text. The developer record and running version reach the
 * implementation as a function given at construction, as does the clock.
 */
#pragma once

#include <functional>
#include <vector>

#include <QDateTime>
#include <QString>

#include "modules/administrativo/paf/dtos/registro_paf_nfce_dtos.h"

// A forward declaration is enough because this header only names std::vector<ProdutoDto> by
// reference. Code that builds, copies or walks such a list needs the full type, which the service
// gets from produto_dto.h.
struct ProdutoDto;

// Which products the stock register covers.
enum class EnumFiltroOpcaoEstoque { total = 0, parcial = 1 };
QString descricaoFiltroOpcaoEstoque(EnumFiltroOpcaoEstoque opcao);  // "Estoque total", "Estoque parcial"

// The build-time identification of the application's developer and the running version.
struct IdentificacaoPAFNFCe {
    RegistroZ2IdentificacaoEmpresaDesenvolvedoraPAFNFCeDto desenvolvedora;
    QString versaoAplicativo;
    // The developer settings the build was given.
    static RegistroZ2IdentificacaoEmpresaDesenvolvedoraPAFNFCeDto desenvolvedoraConfigurada();
};

// The reads behind the PAF-NFC-e registers and the transfers report: one bound, read-only query
// each, mapped into records. `cpfCnpjEstabelecimento` is the company's document as the global
// state holds it when the run starts (empty without company data): the records keep its digits.
class IRegistrosPAFNFCeRepository {
public:
    virtual ~IRegistrosPAFNFCeRepository() = default;
    // Returned by value and not as an optional, so an implementation has to give a record or
    // throw.
    virtual RegistroU1IdentificacaoEstabelecimentoPAFNFCeDto getRegistroU1IdentificacaoEstabelecimento() = 0;
    // The service passes the same inicio and fim here and to the J1 and J2 reads, so all three
    // have to read the two bounds alike for one file to agree with itself.
    virtual std::vector<RegistroA2TotalDiarioDeMeiosDePagamentoPAFNFCeDto> getRegistroA2TotalDiarioDeMeiosDePagamento(
        const QDateTime& inicio, const QDateTime& fim) = 0;
    virtual std::vector<RegistroP2RelacaoMercadoriasServicosPAFNFCeDto> getRegistroP2RelacaoMercadoriasServicos(
        const QString& cpfCnpjEstabelecimento) = 0;
    // The service hands opcao and produtos on unchanged and does not check one against the other.
    virtual std::vector<RegistroE2RelacaoMercadoriasEmEstoquePAFNFCeDto> getRegistroE2RelacaoMercadoriasEmEstoque(
        const QString& cpfCnpjEstabelecimento, EnumFiltroOpcaoEstoque opcao, const std::vector<ProdutoDto>& produtos) = 0;
    // Used for the register file and also alone for a dialog, where neither certificate nor
    // namespace has been checked, so it must not depend on them.
    virtual std::vector<RegistroS2MesaContaDeClienteAbertasPAFNFCeDto> getRegistroS2MesaContaDeClienteAbertas(
        const QString& cpfCnpjEstabelecimento) = 0;
    virtual std::vector<RegistroS3ItensMesaContaDeClienteAbertasPAFNFCeDto> getRegistroS3ItensMesaContaDeClienteAbertas(
        const QString& cpfCnpjEstabelecimento) = 0;
    virtual std::vector<RegistroJ1NFCeEmitidaPeloPAFNFCeDto> getRegistroJ1NFCeEmitidas(const QString& cpfCnpjEstabelecimento,
                                                                                      const QDateTime& inicio, const QDateTime& fim) = 0;
    virtual std::vector<RegistroJ2DetalhesDaNFCeEmitidasEmContingenciaPAFNFCeDto> getRegistroJ2DetalhesDaNFCeEmitidasEmContingencia(
        const QString& cpfCnpjEstabelecimento, const QDateTime& inicio, const QDateTime& fim) = 0;
    virtual RegistroZ1IdentificacaoUsuarioPAFNFCeDto getRegistroZ1IdentificacaoUsuario() = 0;
    // The service calls this read and the Z3 one directly as well as inside a job, so both can run
    // on the caller's own thread and need to return quickly.
    virtual RegistroZ2IdentificacaoEmpresaDesenvolvedoraPAFNFCeDto getRegistroZ2IdentificacaoEmpresaDesenvolvedora() = 0;
    virtual RegistroZ3IdentificacaoDoAplicativoPAFNFCeDto getRegistroZ3IdentificacaoDoAplicativo() = 0;
    // cpfCnpj selects the buyer and is not the company document that other reads take. It stands
    // between two ints, so a swapped ano and mes would still compile.
    virtual std::vector<RegistroZ4TotalizacaoSaidasAoCpfCnpjPAFNFCeDto> getRegistroZ4TotalizacaoSaidasAoCpfCnpj(int ano, const QString& cpfCnpj,
                                                                                                            int mes) = 0;
    virtual std::vector<RegistroTransferenciasEntreMesasPAFNFCeDto> getRegistroTransferenciasEntreMesas() = 0;
};

class RegistroPAFNFCeRepository : public IRegistrosPAFNFCeRepository {
public:
    // `identificacao` gives the developer record and the running version; `agora` the time the
    // stock and the per-buyer records are stamped with.
    explicit RegistroPAFNFCeRepository(std::function<IdentificacaoPAFNFCe()> identificacao = {},
                                       std::function<QDateTime()> agora = {});

    RegistroU1IdentificacaoEstabelecimentoPAFNFCeDto getRegistroU1IdentificacaoEstabelecimento() override;
    std::vector<RegistroA2TotalDiarioDeMeiosDePagamentoPAFNFCeDto> getRegistroA2TotalDiarioDeMeiosDePagamento(
        const QDateTime& inicio, const QDateTime& fim) override;
    std::vector<RegistroP2RelacaoMercadoriasServicosPAFNFCeDto> getRegistroP2RelacaoMercadoriasServicos(
        const QString& cpfCnpjEstabelecimento) override;
    std::vector<RegistroE2RelacaoMercadoriasEmEstoquePAFNFCeDto> getRegistroE2RelacaoMercadoriasEmEstoque(
        const QString& cpfCnpjEstabelecimento, EnumFiltroOpcaoEstoque opcao, const std::vector<ProdutoDto>& produtos) override;
    std::vector<RegistroS2MesaContaDeClienteAbertasPAFNFCeDto> getRegistroS2MesaContaDeClienteAbertas(
        const QString& cpfCnpjEstabelecimento) override;
    std::vector<RegistroS3ItensMesaContaDeClienteAbertasPAFNFCeDto> getRegistroS3ItensMesaContaDeClienteAbertas(
        const QString& cpfCnpjEstabelecimento) override;
    std::vector<RegistroJ1NFCeEmitidaPeloPAFNFCeDto> getRegistroJ1NFCeEmitidas(const QString& cpfCnpjEstabelecimento,
                                                                              const QDateTime& inicio, const QDateTime& fim) override;
    std::vector<RegistroJ2DetalhesDaNFCeEmitidasEmContingenciaPAFNFCeDto> getRegistroJ2DetalhesDaNFCeEmitidasEmContingencia(
        const QString& cpfCnpjEstabelecimento, const QDateTime& inicio, const QDateTime& fim) override;
    RegistroZ1IdentificacaoUsuarioPAFNFCeDto getRegistroZ1IdentificacaoUsuario() override;
    RegistroZ2IdentificacaoEmpresaDesenvolvedoraPAFNFCeDto getRegistroZ2IdentificacaoEmpresaDesenvolvedora() override;
    RegistroZ3IdentificacaoDoAplicativoPAFNFCeDto getRegistroZ3IdentificacaoDoAplicativo() override;
    std::vector<RegistroZ4TotalizacaoSaidasAoCpfCnpjPAFNFCeDto> getRegistroZ4TotalizacaoSaidasAoCpfCnpj(int ano, const QString& cpfCnpj,
                                                                                                    int mes) override;
    std::vector<RegistroTransferenciasEntreMesasPAFNFCeDto> getRegistroTransferenciasEntreMesas() override;

private:
    // Left out at construction, this is an empty std::function, and calling an empty one throws
    // std::bad_function_call. It needs a default or a test before use.
    std::function<IdentificacaoPAFNFCe()> identificacao_;
    // Kept as a function and not as a time, so a long-lived repository can ask for the current
    // moment on each read.
    std::function<QDateTime()> agora_;
};
