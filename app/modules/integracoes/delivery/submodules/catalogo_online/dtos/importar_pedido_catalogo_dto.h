#pragma once

#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>

#include "modules/integracoes/delivery/submodules/integracoes_pedido_error/dtos/i_integracoes_pedido.h"

// An order of the online catalogue or the digital menu as the catalogue service sends it. Keys
// keep their capitalised names; "absent" lists stay absent (not empty).
namespace pedido_catalogo {

struct MesaComanda {
    std::optional<QString> id;
    std::optional<qint64> numero;
    std::optional<bool> isMesa;
};
struct TaxaDelivery {
    std::optional<QString> nome;
    double valor = 0;
};
struct Unidade {
    std::optional<QString> nome;
    std::optional<qint64> numeroCasasDecimais;
};
struct Produto {
    std::optional<QString> id, codigo, nome, descricaoCompleta, idCategoria;
    std::optional<Unidade> unidade;
    double preco = 0;
    int tipoProdutoComposicao = 1;  // stored value: 1 normal, 2 multi-flavour
};
struct ComplementoItens {
    std::optional<QString> id, nome;
    double valor = 0;
};
struct Complemento {
    std::optional<QString> id, nome;
    std::optional<std::vector<ComplementoItens>> itens;
    double quantidadeMinima = 0, quantidadeMaxima = 0;
};
struct SubItens {
    std::optional<Complemento> complemento;
    std::optional<std::vector<ComplementoItens>> itens;
};
struct Composicao {
    std::optional<QString> idProduto, nome;
    double preco = 0, quantidade = 0;
};
struct Itens {
    std::optional<QString> idCarrinhoItem;
    std::optional<Produto> produto;
    double quantidade = 0;
    std::optional<QString> observacao;
    double total = 0;
    std::optional<std::vector<SubItens>> subItens;
    std::optional<std::vector<Composicao>> composicoes;
};
struct Cliente {
    std::optional<QString> nome, telefone, cpfCnpj, logradouro, numero, complemento, bairro, cidade, cep, pontoReferencia;
    std::optional<qint64> codigoCidade;
    std::optional<QString> uf;
};
struct FormaEntrega {
    std::optional<qint64> codigo;
    std::optional<QString> nome;
};
struct Transacao {
    std::optional<QString> pixEndToEndId, cartaoNsu, cartaoCodigoAutorizacao, cartaoTBand, nomeInstituicaoFinanceira,
        cnpjInstituicaoFinanceira;
};
struct FormaPagamentoPedido {
    std::optional<qint64> codigo;
    std::optional<QString> nome;
    std::optional<Transacao> transacao;
};

}  // namespace pedido_catalogo

class ImportarPedidoCatalogoDto final : public IIntegracoesPedido {
public:
    std::optional<QString> codigo;
    std::optional<pedido_catalogo::MesaComanda> mesaComanda;
    // Local time as ISO-8601 text without offset.
    QString dataHoraCriadoTz;
    std::optional<QString> status;
    std::optional<std::vector<pedido_catalogo::Itens>> itens;
    std::optional<pedido_catalogo::Cliente> cliente;
    std::optional<pedido_catalogo::FormaEntrega> formaEntrega;
    std::optional<pedido_catalogo::FormaPagamentoPedido> formaPagamento;
    std::optional<bool> cobrancaAntecipada;
    double total = 0;
    double troco = 0;
    qint64 id = 0;
    std::optional<pedido_catalogo::TaxaDelivery> taxaDelivery;
    std::optional<QString> observacao;

    // Reads one order's JSON text; a value of the wrong kind fails with a Portuguese message
    // naming the key ("Valor inválido." for a missing amount).
    static ImportarPedidoCatalogoDto fromJsonText(const QByteArray& texto);
    // Only the "Id" of an order text that may not read as a whole; none when it has none.
    static std::optional<qint64> lerId(const QByteArray& texto);

    QByteArray toJson() const override;
    QString descricao() const override;
    int qtdItens() const override { return itens ? static_cast<int>(itens->size()) : 0; }
};

// A stored order text this version could not read, kept as it came (listed, removable, never retried).
class PedidoCatalogoIlegivel final : public IIntegracoesPedido {
public:
    explicit PedidoCatalogoIlegivel(QByteArray texto) : texto_(std::move(texto)) {}
    QByteArray toJson() const override { return texto_; }
    QString descricao() const override { return QStringLiteral("Pedido ilegível"); }
    int qtdItens() const override { return 0; }

private:
    QByteArray texto_;
};
