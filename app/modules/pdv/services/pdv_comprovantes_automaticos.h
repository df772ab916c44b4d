#pragma once

#include <memory>
#include <optional>

#include "modules/pdv/pdv_finalizacao.h"
#include "shared/comprovante/i_comprovante_service.h"

class INfeConfigService;

// The fiscal note of a finished sale, by id.
class INotaFiscalImpressaoLeitura {
public:
    virtual ~INotaFiscalImpressaoLeitura() = default;
    virtual std::optional<NotaFiscalDto> getById(const QString& id) = 0;
};

// The two NF-e switches the automatic receipts read; none without NF-e settings.
class INfeConfigImpressaoLeitura {
public:
    virtual ~INfeConfigImpressaoLeitura() = default;
    virtual std::optional<NfeConfigImpressao> getConfig() = 0;
};

// The note table of this device.
class NotaFiscalImpressaoLeituraLocal : public INotaFiscalImpressaoLeitura {
public:
    std::optional<NotaFiscalDto> getById(const QString& id) override;
};

// Reads the NF-e settings row through its service.
class NfeConfigImpressaoLeituraLocal : public INfeConfigImpressaoLeitura {
public:
    explicit NfeConfigImpressaoLeituraLocal(std::shared_ptr<INfeConfigService> nfe) : nfe_(std::move(nfe)) {}
    std::optional<NfeConfigImpressao> getConfig() override;

private:
    std::shared_ptr<INfeConfigService> nfe_;
};

// The finishing stepper's receipts through the receipt service. A print step run again for the
// same sale resumes where the failed run stopped.
class PdvComprovantesAutomaticos : public IPdvComprovantes {
public:
    PdvComprovantesAutomaticos(std::shared_ptr<IComprovanteService> comprovantes, std::shared_ptr<INotaFiscalImpressaoLeitura> notas,
                               std::shared_ptr<INfeConfigImpressaoLeitura> nfe);

    bool temImpressoesAutomaticas(EnumModelo modelo, bool emitirNota, const VendaDto& venda) override;
    QCoro::Task<void> impressoesAutomaticas(std::optional<QString> idNotaFiscal, std::vector<ContaPagarReceberDto> contas,
                                            VendaDto salva, VendaDto finalizada) override;

private:
    std::shared_ptr<IComprovanteService> comprovantes_;
    std::shared_ptr<INotaFiscalImpressaoLeitura> notas_;
    std::shared_ptr<INfeConfigImpressaoLeitura> nfe_;
    std::optional<QString> idVendaEmCurso_;
    std::shared_ptr<ImpressoesAutomaticasProgresso> progresso_;
};
