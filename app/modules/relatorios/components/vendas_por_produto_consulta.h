#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QString>

#include "modules/administrativo/base_centralizada/dtos/dispositivo_cliente_dto.h"
#include "modules/cliente/dtos/cliente_dto.h"
#include "modules/operador/dtos/operador_dto.h"
#include "modules/pdv/submodules/venda/repositories/venda_repository_local.h"
#include "shared/reports/report_column.h"

class ProdGrupoStore;
class ProdSubgrupoStore;

// The per-product sales that the by-product and gross-margin reports share.
namespace VendasPorProdutoConsulta {

enum class Ordem { descricao, valor, quantidade, margemBruta };

struct Resultado {
    std::shared_ptr<const std::vector<VendaPorProdutoDto>> linhas = std::make_shared<const std::vector<VendaPorProdutoDto>>();
    double qtdTotal = 0, valorTotal = 0, margemBrutaTotal = 0;
};

// The filter values of the last run, as the report prints them.
struct Filtros {
    std::optional<QDateTime> inicio, fim;
    std::optional<QString> grupo, subgrupo;  // descriptions
    std::optional<ClienteDto> cliente;
    std::optional<OperadorDto> operador;
    std::optional<DispositivoClienteDto> dispositivo;
};

// The query's arguments from the panel's choices (the device by its centralised-base id).
VendasFiltroRelatorio filtroDe(const Filtros& filtros, const std::shared_ptr<ProdGrupoStore>& grupo,
                               const std::shared_ptr<ProdSubgrupoStore>& subgrupo);
Filtros filtrosDe(std::optional<QDateTime> inicio, std::optional<QDateTime> fim, const std::shared_ptr<ProdGrupoStore>& grupo,
                  const std::shared_ptr<ProdSubgrupoStore>& subgrupo, std::optional<ClienteDto> cliente,
                  std::optional<OperadorDto> operador, std::optional<DispositivoClienteDto> dispositivo);

// Blocking (the worker): the rows sorted by the key, each row's folded description computed
// once; equal keys keep the query's order. Totals over all rows.
Resultado ordenar(std::vector<VendaPorProdutoDto> linhas, Ordem ordem, bool ascendente);

// "Período: ", "Grupo: ", "Subgrupo: ", "Cliente: ", with the operator when asked, "Dispositivo: ".
std::vector<ReportFilter> filtrosPdf(const Filtros& f, bool comOperador);

// Decimals shown: the number's own significant ones or the unit's, whichever is more, at most 4.
int casasDecimais(double valor, int casasUnidade);
QString quantidade(double valor, int casasUnidade, const QString& unidade);

}  // namespace VendasPorProdutoConsulta
