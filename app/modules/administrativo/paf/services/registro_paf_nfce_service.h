#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include "certano/src/certificate.h"
#include "modules/administrativo/paf/repositories/registro_paf_nfce_repository.h"

// The fiscal menu's one way into its data: the two signed file pairs and the records the
// dialogs show.
class IRegistroPAFNFCeService {
public:
    virtual ~IRegistroPAFNFCeService() = default;
    // The register text file, then its signed XML, in the temporary folder.
    virtual QCoro::Task<QStringList> getArquivosRegistroPAFNFCe(QDateTime inicio, QDateTime fim, EnumFiltroOpcaoEstoque opcao,
                                                                std::vector<ProdutoDto> produtos) = 0;
    // The month's sales per identified buyer, text then signed XML.
    virtual QCoro::Task<QStringList> getArquivosVendasIdentificadasPeloCpfCnpjPAFNFCe(int ano, QString cpfCnpj, int mes) = 0;
    virtual QCoro::Task<std::vector<RegistroS2MesaContaDeClienteAbertasPAFNFCeDto>> getRegistroS2MesaContaDeClienteAbertas() = 0;
    virtual QCoro::Task<std::vector<RegistroTransferenciasEntreMesasPAFNFCeDto>> getRegistroTransferenciasEntreMesas() = 0;
    virtual RegistroZ2IdentificacaoEmpresaDesenvolvedoraPAFNFCeDto getRegistroZ2IdentificacaoEmpresaDesenvolvedora() = 0;
    virtual RegistroZ3IdentificacaoDoAplicativoPAFNFCeDto getRegistroZ3IdentificacaoDoAplicativo() = 0;
};

class RegistroPAFNFCeService : public IRegistroPAFNFCeService {
public:
    // What the service reads of the global state, on the UI thread when a run starts.
    struct Fontes {
        std::function<std::optional<Certificate>()> certificado;
        std::function<QString()> cpfCnpjEmpresa;
        std::function<QDateTime()> agora;
        // The fiscal-menu namespace; empty refuses to generate.
        std::function<QString()> xmlns;
    };

    RegistroPAFNFCeService(std::shared_ptr<IRegistrosPAFNFCeRepository> repository, Fontes fontes);

    QCoro::Task<QStringList> getArquivosRegistroPAFNFCe(QDateTime inicio, QDateTime fim, EnumFiltroOpcaoEstoque opcao,
                                                        std::vector<ProdutoDto> produtos) override;
    QCoro::Task<QStringList> getArquivosVendasIdentificadasPeloCpfCnpjPAFNFCe(int ano, QString cpfCnpj, int mes) override;
    QCoro::Task<std::vector<RegistroS2MesaContaDeClienteAbertasPAFNFCeDto>> getRegistroS2MesaContaDeClienteAbertas() override;
    QCoro::Task<std::vector<RegistroTransferenciasEntreMesasPAFNFCeDto>> getRegistroTransferenciasEntreMesas() override;
    RegistroZ2IdentificacaoEmpresaDesenvolvedoraPAFNFCeDto getRegistroZ2IdentificacaoEmpresaDesenvolvedora() override;
    RegistroZ3IdentificacaoDoAplicativoPAFNFCeDto getRegistroZ3IdentificacaoDoAplicativo() override;

    // What a run reads of the global state, taken once at its start.
    struct Execucao {
        Certificate certificado;
        QString cpfCnpjEmpresa;
        QString xmlns;
        QDateTime agora;
    };
    // Refuses without certificate ("Certificado digital não encontrado.") or namespace before
    // anything is read.
    Execucao iniciar() const;
    // The blocking work of each file pair, on any thread: every read first (the first failure
    // ends the run before a file exists), the text file, then the signed XML.
    QStringList gerarArquivosRegistro(const Execucao& e, const QDateTime& inicio, const QDateTime& fim, EnumFiltroOpcaoEstoque opcao,
                                      const std::vector<ProdutoDto>& produtos) const;
    QStringList gerarArquivosVendasIdentificadas(const Execucao& e, int ano, const QString& cpfCnpj, int mes) const;
    // The text of the register file alone (the reads and the assembly).
    QString montarRegistro(const Execucao& e, const QDateTime& inicio, const QDateTime& fim, EnumFiltroOpcaoEstoque opcao,
                           const std::vector<ProdutoDto>& produtos) const;

private:
    QStringList gravar(const Execucao& e, const QString& nome, const QString& texto, const QString& nroArquivo) const;

    std::shared_ptr<IRegistrosPAFNFCeRepository> repository_;
    Fontes fontes_;
};
