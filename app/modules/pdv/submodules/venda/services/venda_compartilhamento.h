#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QStringList>
#include <qcoro/qcorotask.h>

#include "modules/administrativo/dados_empresa/dados_empresa_dto.h"
#include "modules/pdv/submodules/venda/dtos/venda_dto.h"
#include "shared/plugins/share_plugin.h"

// The PDF receipts of a sale; each gives the path of the file it wrote. Called on a worker.
class IVendaComprovantesPdf {
public:
    virtual ~IVendaComprovantesPdf() = default;
    virtual QString comprovanteNaoFiscal(const DadosEmpresaDto& empresa, const VendaDto& venda) = 0;
    virtual QString conferencia(const DadosEmpresaDto& empresa, const VendaDto& venda) = 0;
    virtual QString recebimento(const DadosEmpresaDto& empresa, const VendaDto& venda) = 0;
    virtual QString carne(const DadosEmpresaDto& empresa, const VendaDto& venda, const std::vector<ContaPagarReceberDto>& contas) = 0;
};

// The fiscal note of a sale as sharing uses it. Called on a worker.
class IVendaDanfe {
public:
    virtual ~IVendaDanfe() = default;
    virtual bool notaExiste(const QString& idNotaFiscal) = 0;
    // The DANFE and XML files of the note.
    virtual QStringList arquivosDanfe(const QString& idNotaFiscal, const std::optional<QString>& observacao,
                                      std::optional<int> numeroAtendimento) = 0;
    // The most recent note that references this one (authorised, cancelled or in processing).
    virtual std::optional<QString> notaQueReferencia(const QString& idNotaFiscal) = 0;
};

// Sharing a sale's documents as files (reprints go through the receipt service). Awaited on the
// UI thread: the files are written on a worker, the share questions are awaited.
class VendaCompartilhamento {
public:
    struct Dependencias {
        std::shared_ptr<IVendaComprovantesPdf> comprovantes;  // none: sharing receipts is refused
        std::shared_ptr<IVendaDanfe> danfe;                   // none: notes cannot be shared
        SharePlugin* share = nullptr;                         // none: the process's share facility
    };
    explicit VendaCompartilhamento(Dependencias d);

    // The service must outlive the returned tasks.
    QCoro::Task<std::optional<SharePluginResponse>> compartilharVendaNaoFiscal(DadosEmpresaDto empresa,
                                                                               std::vector<ContaPagarReceberDto> contas, VendaDto venda);
    QCoro::Task<std::optional<SharePluginResponse>> compartilharNFCeOuRecebimento(VendaDto venda, DadosEmpresaDto empresa,
                                                                                  std::vector<ContaPagarReceberDto> contas);

    // Whether the sale's note is stored (blocking; for callers choosing between the two shares).
    bool notaExiste(const QString& idNotaFiscal) const { return d_.danfe && d_.danfe->notaExiste(idNotaFiscal); }

    // The files of a share, before they are handed over (for the callers that need them).
    QStringList generateFiles(const VendaDto& venda, const DadosEmpresaDto& empresa, const std::vector<ContaPagarReceberDto>& contas,
                              QStringList arquivos);

private:
    QCoro::Task<std::optional<SharePluginResponse>> shareFiles(QStringList arquivos, QString nome);
    // The files of an NFC-e or receivable share: the note's (and the one referencing it), then the receipts.
    QStringList arquivosNFCeOuRecebimento(const VendaDto& venda, const DadosEmpresaDto& empresa,
                                          const std::vector<ContaPagarReceberDto>& contas);
    IVendaComprovantesPdf& comprovantes();
    Dependencias d_;
};
