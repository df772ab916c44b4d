#pragma once

// What the sale service needs to build and issue the fiscal document of a sale. Kept apart from
// the service's header so that its many readers do not pull the fiscal model in.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QString>

#include "modules/administrativo/nfe_config/nfe_config_dto.h"
#include "modules/nota_fiscal/dtos/nota_fiscal_dto.h"
#include "modules/pdv/submodules/venda/stores/venda_cliente_store.h"

struct Certificate;
struct ConfiguracaoFiscalDto;
struct DadosEmpresaDto;
struct NcmConfigDto;
struct NFeWebServiceConfigurationDto;
struct ProdutoDto;
class NotaFiscalService;
namespace fiskaro {
class Ide;
class NFe;
}  // namespace fiskaro

struct MontarNFeOpcoes {
    // Takes the place of the sale's own customer.
    std::optional<VendaClienteDto> cliente;
    // The NFC-e a substitute NF-e refers to.
    std::optional<NotaFiscalDto> notaFiscalReferenciada;
    // An identification to use unchanged (number, series, key fields, times, emission type).
    std::shared_ptr<const fiskaro::Ide> ideReutilizado;
};

struct EmitirNotaFiscalOpcoes {
    std::optional<VendaClienteDto> cliente;
    bool emitirNotaOffline = false;
    bool tentarNovamente = false;
};

// Each source is read once per document. An empty function reads as "none".
struct VendaNotaFiscalDependencias {
    // The settings in force (the global state's copy); the stored row when it holds none.
    std::function<std::optional<NfeConfigDto>()> nfeConfig;
    // The stored row itself.
    std::function<std::optional<NfeConfigDto>()> nfeConfigGravada;
    std::function<std::optional<Certificate>()> certificado;
    // The company with its city complete.
    std::function<std::optional<DadosEmpresaDto>()> dadosEmpresa;
    std::function<std::optional<ConfiguracaoFiscalDto>()> configFiscal;
    std::function<std::optional<NFeWebServiceConfigurationDto>(EnumAmbiente ambiente, EnumModelo modelo)> webService;
    // The products of those ids with their barcodes, in one read.
    std::function<std::vector<ProdutoDto>(const QStringList& ids)> produtos;
    std::function<std::optional<NcmConfigDto>(const QString& ncm, const std::optional<QString>& excecao)> ncm;
    // Every live row of those NCM codes (all their exceptions), in one read.
    std::function<std::vector<NcmConfigDto>(const QStringList& codigos)> ncms;
    // The marketplace's merchant id, for its sales.
    std::function<std::optional<QString>()> merchantIdIFood;
    // The documents allowed to download the XML.
    std::function<std::vector<QString>()> autorizacoesXml;
    // The technical responsible's codes of this installation.
    std::function<std::vector<CSRT>()> csrt;
    std::function<QString()> versaoAplicativo;
    std::function<QString()> idDispositivo;
    std::function<QDateTime()> agora;
    // cNF: uniform over 0..99,999,998 (the system's cryptographic generator by default).
    std::function<quint32()> codigoNumerico;
    // Issues, reads and settles the notes.
    std::shared_ptr<NotaFiscalService> notas;
};

namespace VendaNotaFiscalFontes {
// The sources of this installation over the shared database and the global state.
std::shared_ptr<VendaNotaFiscalDependencias> locais(std::function<std::optional<NfeConfigDto>()> nfeConfigEmVigor,
                                                    std::function<std::optional<Certificate>()> certificado,
                                                    std::shared_ptr<NotaFiscalService> notas);
// The CSRT codes of the installation settings ("csrtHomologacao", "csrtProducao"), state PR.
std::vector<CSRT> csrtInstalacao();
}  // namespace VendaNotaFiscalFontes
