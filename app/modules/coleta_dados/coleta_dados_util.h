#pragma once

#include <QString>

struct ImpressoraConfigDto;
struct PontoImpressaoConfigDto;
struct VendaDto;
struct NotaFiscalDto;

// The usage events of the features, each called once the action it reports took place. Each
// puts the default details first and returns at once; delivery never reaches the caller.
namespace ColetaDadosUtil {
void impressoraConfig(const ImpressoraConfigDto& config);
void impressoraConfig(const ImpressoraConfigDto& config, const QString& idCliente);
void pontoImpressao(const PontoImpressaoConfigDto& ponto, int quantidadeProdutos);
void catalogoOnlineDuplicado(const QString& idCatalogoOnline);
void realizouLogin();
void vendaCopiada(const VendaDto& venda);
// `produtosEmGrade`: the sale screen shows the products as a grid.
void venda(bool produtosEmGrade, const VendaDto& venda);
void nfc(const NotaFiscalDto& nota);
void limparXmls(int quantidadeApagados);  // nothing when none went
}  // namespace ColetaDadosUtil
