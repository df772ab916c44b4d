#pragma once

#include <QString>

struct ImpressoraConfigDto;
struct PontoImpressaoConfigDto;
struct VendaDto;
struct NotaFiscalDto;
struct BalancoEstoqueDto;
struct EstoqueFinalizacaoEntradaDto;
struct EntradaDto;
struct NotaFiscalCompraDto;

// The usage events of the features, each called once the action it reports took place. Each
// puts the default details first and returns at once; delivery never reaches the caller.
namespace ColetaDadosUtil {
void impressoraConfig(const ImpressoraConfigDto& config);
void impressoraConfig(const ImpressoraConfigDto& config, const QString& idCliente);
void pontoImpressao(const PontoImpressaoConfigDto& ponto, int quantidadeProdutos);
void menuFiscalPAFNFCe(const QString& registro);
void catalogoOnlineDuplicado(const QString& idCatalogoOnline);
void realizouLogin();
// The stock count's step for products not counted, when the user leaves it.
void balancoEstoqueSemContagemPularOuContinuar(bool editouAlgumItem, bool editouTodosItensManualmente, bool pular,
                                               bool zerouTodos);
void balancoEstoqueZerarTodos(const QString& grupos, int quantidadeItens);
// Figures of the live items only; 0 when none is left.
void balancoEstoqueFinalizarOuSalvar(const BalancoEstoqueDto& balanco);
void vendaCopiada(const VendaDto& venda);
// `produtosEmGrade`: the sale screen shows the products as a grid.
void venda(bool produtosEmGrade, const VendaDto& venda);
void nfc(const NotaFiscalDto& nota);
void limparXmls(int quantidadeApagados);  // nothing when none went
// `itensLocais`: the entry as built here, whose items carry how they were linked (an answer of
// the centralised base does not); the rest comes from the finishing.
void finalizacaoEntrada(const EstoqueFinalizacaoEntradaDto& finalizacao, const EntradaDto& itensLocais);
void consultaDFe(int quantidadeNotas);
void notaFiscalCompraImportada(const NotaFiscalCompraDto& nota);
}  // namespace ColetaDadosUtil
