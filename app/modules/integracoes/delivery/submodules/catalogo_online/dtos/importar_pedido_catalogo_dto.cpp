/*
 * Reads an online catalogue order from JSON text into typed fields and writes it back. Small
 * readers hold the rules: a missing key and a null mostly count as the same, a wrong type raises
 * AppException, and amounts are mandatory unless the caller tests for them first. Those exceptions
 * are not caught here, so one bad field refuses the whole order. The writers use the same keys,
 * leaving out missing objects and lists but writing missing scalars as null.
 */
#include "modules/integracoes/delivery/submodules/catalogo_online/dtos/importar_pedido_catalogo_dto.h"

#include <QDateTime>
#include <QTimeZone>

#include <nlohmann/json.hpp>

#include "shared/exceptions/app_exception.h"

using JsonPedidoCatalogo = nlohmann::ordered_json;
using namespace pedido_catalogo;

namespace pedido_catalogo_leitura {

[[noreturn]] void tipoErrado(const char* chave)
{
    throw AppException(QStringLiteral("Pedido do Catálogo Online inválido: o campo \"%1\" tem um tipo inesperado.").arg(QString::fromUtf8(chave)));
}

// Missing and null both give nullptr. The pointer refers into o and is valid only while o lives
// unchanged.
const JsonPedidoCatalogo* campo(const JsonPedidoCatalogo& o, const char* chave)
{
    auto it = o.find(chave);
    if (it == o.end() || it->is_null()) return nullptr;
    return &*it;
}

// Numbers are not converted: "12" is read, 12 raises the type error.
std::optional<QString> texto(const JsonPedidoCatalogo& o, const char* chave)
{
    const JsonPedidoCatalogo* v = campo(o, chave);
    if (!v) return std::nullopt;
    if (!v->is_string()) tipoErrado(chave);
    return QString::fromStdString(v->get<std::string>());
}

// A fraction part is refused even when it is zero: 3 is read, but the parser holds 3.0 as a
// floating value.
std::optional<qint64> inteiro(const JsonPedidoCatalogo& o, const char* chave)
{
    const JsonPedidoCatalogo* v = campo(o, chave);
    if (!v) return std::nullopt;
    if (!v->is_number_integer()) tipoErrado(chave);
    return v->get<qint64>();
}

std::optional<bool> flag(const JsonPedidoCatalogo& o, const char* chave)
{
    const JsonPedidoCatalogo* v = campo(o, chave);
    if (!v) return std::nullopt;
    if (!v->is_boolean()) tipoErrado(chave);
    return v->get<bool>();
}

double valor(const JsonPedidoCatalogo& o, const char* chave)
{
    const JsonPedidoCatalogo* v = campo(o, chave);
    if (!v || !v->is_number()) throw AppException(QStringLiteral("Valor inválido."));
    return v->get<double>();
}

const JsonPedidoCatalogo* objeto(const JsonPedidoCatalogo& o, const char* chave)
{
    const JsonPedidoCatalogo* v = campo(o, chave);
    if (v && !v->is_object()) tipoErrado(chave);
    return v;
}

// None for an absent list and an empty vector for [], a difference itemJson and toJson keep. One
// element that is not an object, or that ler refuses, fails the whole list.
template <typename T, typename F>
std::optional<std::vector<T>> lista(const JsonPedidoCatalogo& o, const char* chave, F ler)
{
    const JsonPedidoCatalogo* v = campo(o, chave);
    if (!v) return std::nullopt;
    if (!v->is_array()) tipoErrado(chave);
    std::vector<T> out;
    for (const JsonPedidoCatalogo& e : *v) {
        if (!e.is_object()) tipoErrado(chave);
        out.push_back(ler(e));
    }
    return out;
}

// A value whose text form is a decimal integer.
std::optional<qint64> idDe(const JsonPedidoCatalogo& v)
{
    if (v.is_number_integer()) return v.get<qint64>();
    if (v.is_string()) {
        bool ok = false;
        const QString t = QString::fromStdString(v.get<std::string>());
        const qint64 n = t.toLongLong(&ok);
        // toLongLong also accepts surrounding spaces and a plus sign, so the characters are
        // checked as well: "42" and "-42" pass, " 42" and "+42" do not.
        if (ok && !t.isEmpty() && std::all_of(t.begin(), t.end(), [](QChar c) { return c.isDigit() || c == u'-'; })) return n;
    }
    return std::nullopt;
}

// Yields 1 or 2 only: 2 and "2" give 2, while null, a missing key, 3 or unreadable text fall back
// to 1 without an error.
int tipoComposicao(const JsonPedidoCatalogo& o)
{
    const JsonPedidoCatalogo* v = campo(o, "TipoProdutoComposicao");
    std::optional<qint64> n;
    if (v) n = idDe(*v);
    return n && *n == 2 ? 2 : 1;
}

ComplementoItens lerComplementoItem(const JsonPedidoCatalogo& o)
{
    return {texto(o, "Id"), texto(o, "Nome"), valor(o, "Valor")};
}

// Quantidade and Total are mandatory for each item, Preco only when there is a Produto. The
// lambdas below build the nested elements, and lista calls them once per element.
Itens lerItem(const JsonPedidoCatalogo& o)
{
    Itens i;
    i.idCarrinhoItem = texto(o, "IdCarrinhoItem");
    if (const JsonPedidoCatalogo* p = objeto(o, "Produto")) {
        Produto pr;
        pr.id = texto(*p, "Id");
        pr.codigo = texto(*p, "Codigo");
        pr.nome = texto(*p, "Nome");
        pr.descricaoCompleta = texto(*p, "DescricaoCompleta");
        pr.idCategoria = texto(*p, "IdCategoria");
        if (const JsonPedidoCatalogo* u = objeto(*p, "Unidade")) pr.unidade = Unidade{texto(*u, "Nome"), inteiro(*u, "NumeroCasasDecimais")};
        pr.preco = valor(*p, "Preco");
        pr.tipoProdutoComposicao = tipoComposicao(*p);
        i.produto = pr;
    }
    i.quantidade = valor(o, "Quantidade");
    i.observacao = texto(o, "Observacao");
    i.total = valor(o, "Total");
    i.subItens = lista<SubItens>(o, "SubItens", [](const JsonPedidoCatalogo& s) {
        SubItens si;
        // The Itens inside Complemento and the Itens of the sub-item itself are separate lists
        // whose elements have the same shape, so one reader serves both.
        if (const JsonPedidoCatalogo* c = objeto(s, "Complemento")) {
            Complemento g;
            g.id = texto(*c, "Id");
            g.nome = texto(*c, "Nome");
            g.itens = lista<ComplementoItens>(*c, "Itens", lerComplementoItem);
            g.quantidadeMinima = valor(*c, "QuantidadeMinima");
            g.quantidadeMaxima = valor(*c, "QuantidadeMaxima");
            si.complemento = g;
        }
        si.itens = lista<ComplementoItens>(s, "Itens", lerComplementoItem);
        return si;
    });
    i.composicoes = lista<Composicao>(o, "Composicoes", [](const JsonPedidoCatalogo& c) {
        return Composicao{texto(c, "IdProduto"), texto(c, "Nome"), valor(c, "Preco"), valor(c, "Quantidade")};
    });
    return i;
}

// A missing value becomes an explicit null, which campo later reads back as missing.
JsonPedidoCatalogo opt(const std::optional<QString>& t) { return t ? JsonPedidoCatalogo(t->toStdString()) : JsonPedidoCatalogo(nullptr); }
JsonPedidoCatalogo opt(const std::optional<qint64>& n) { return n ? JsonPedidoCatalogo(*n) : JsonPedidoCatalogo(nullptr); }
JsonPedidoCatalogo opt(const std::optional<bool>& b) { return b ? JsonPedidoCatalogo(*b) : JsonPedidoCatalogo(nullptr); }
// Amounts keep a fraction part (10.0), as the catalogue writes them.
JsonPedidoCatalogo quantia(double v) { return JsonPedidoCatalogo(static_cast<double>(v)); }

// A braced list of pairs that each start with a string is turned by nlohmann into an object, not
// an array.
JsonPedidoCatalogo complementoItemJson(const ComplementoItens& c) { return JsonPedidoCatalogo{{"Id", opt(c.id)}, {"Nome", opt(c.nome)}, {"Valor", quantia(c.valor)}}; }

// Mirrors lerItem key by key, so a new field has to be added to both or it is lost when the order
// is written and read again.
JsonPedidoCatalogo itemJson(const Itens& i)
{
    JsonPedidoCatalogo j = JsonPedidoCatalogo::object();
    j["IdCarrinhoItem"] = opt(i.idCarrinhoItem);
    if (i.produto) {
        const Produto& p = *i.produto;
        JsonPedidoCatalogo pj = JsonPedidoCatalogo::object();
        pj["Id"] = opt(p.id);
        pj["Codigo"] = opt(p.codigo);
        pj["Nome"] = opt(p.nome);
        pj["DescricaoCompleta"] = opt(p.descricaoCompleta);
        pj["IdCategoria"] = opt(p.idCategoria);
        if (p.unidade) pj["Unidade"] = JsonPedidoCatalogo{{"Nome", opt(p.unidade->nome)}, {"NumeroCasasDecimais", opt(p.unidade->numeroCasasDecimais)}};
        pj["Preco"] = quantia(p.preco);
        pj["TipoProdutoComposicao"] = p.tipoProdutoComposicao;
        j["Produto"] = pj;
    }
    j["Quantidade"] = quantia(i.quantidade);
    j["Observacao"] = opt(i.observacao);
    j["Total"] = quantia(i.total);
    // An empty list is still written as [], since a missing key would be read back as no list at
    // all.
    if (i.subItens) {
        JsonPedidoCatalogo l = JsonPedidoCatalogo::array();
        for (const SubItens& s : *i.subItens) {
            JsonPedidoCatalogo sj = JsonPedidoCatalogo::object();
            if (s.complemento) {
                const Complemento& c = *s.complemento;
                JsonPedidoCatalogo cj = JsonPedidoCatalogo::object();
                cj["Id"] = opt(c.id);
                cj["Nome"] = opt(c.nome);
                if (c.itens) {
                    JsonPedidoCatalogo il = JsonPedidoCatalogo::array();
                    for (const auto& x : *c.itens) il.push_back(complementoItemJson(x));
                    cj["Itens"] = il;
                }
                cj["QuantidadeMinima"] = quantia(c.quantidadeMinima);
                cj["QuantidadeMaxima"] = quantia(c.quantidadeMaxima);
                sj["Complemento"] = cj;
            }
            if (s.itens) {
                JsonPedidoCatalogo il = JsonPedidoCatalogo::array();
                for (const auto& x : *s.itens) il.push_back(complementoItemJson(x));
                sj["Itens"] = il;
            }
            l.push_back(sj);
        }
        j["SubItens"] = l;
    }
    if (i.composicoes) {
        JsonPedidoCatalogo l = JsonPedidoCatalogo::array();
        for (const Composicao& c : *i.composicoes)
            l.push_back(JsonPedidoCatalogo{{"IdProduto", opt(c.idProduto)}, {"Nome", opt(c.nome)}, {"Preco", quantia(c.preco)}, {"Quantidade", quantia(c.quantidade)}});
        j["Composicoes"] = l;
    }
    return j;
}

// Gives local time without an offset. A text with an offset is converted, so 12:00:00Z on a
// machine at UTC-3 becomes 09:00:00.000; one without an offset already counts as local and keeps
// its hour, which is why a date written by toJson can be read again unchanged. A blank or missing
// text gives the current time.
QString dataLocal(const std::optional<QString>& texto)
{
    if (!texto || texto->trimmed().isEmpty()) return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    QDateTime d = QDateTime::fromString(texto->trimmed(), Qt::ISODateWithMs);
    if (!d.isValid()) d = QDateTime::fromString(texto->trimmed(), Qt::ISODate);
    if (!d.isValid()) throw AppException(QStringLiteral("Pedido do Catálogo Online inválido: data \"%1\" inválida.").arg(*texto));
    return d.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

}  // namespace pedido_catalogo_leitura
using namespace pedido_catalogo_leitura;

ImportarPedidoCatalogoDto ImportarPedidoCatalogoDto::fromJsonText(const QByteArray& textoJson)
{
    // With exceptions switched off, broken JSON gives a discarded value, which is not an object
    // and so ends in the same error as an array or a number would.
    const JsonPedidoCatalogo o = JsonPedidoCatalogo::parse(textoJson.constData(), textoJson.constData() + textoJson.size(), nullptr, false);
    if (!o.is_object()) throw AppException(QStringLiteral("Pedido do Catálogo Online inválido: o texto não é um objeto JSON."));
    ImportarPedidoCatalogoDto p;
    p.codigo = texto(o, "Codigo");
    if (const JsonPedidoCatalogo* m = objeto(o, "MesaComanda")) p.mesaComanda = MesaComanda{texto(*m, "Id"), inteiro(*m, "Numero"), flag(*m, "IsMesa")};
    p.dataHoraCriadoTz = dataLocal(texto(o, "DataHoraCriadoTz"));
    p.status = texto(o, "Status");
    p.itens = lista<Itens>(o, "Itens", lerItem);
    if (const JsonPedidoCatalogo* c = objeto(o, "Cliente")) {
        Cliente cl;
        cl.nome = texto(*c, "Nome");
        cl.telefone = texto(*c, "Telefone");
        cl.cpfCnpj = texto(*c, "CpfCnpj");
        cl.logradouro = texto(*c, "Logradouro");
        cl.numero = texto(*c, "Numero");
        cl.complemento = texto(*c, "Complemento");
        cl.bairro = texto(*c, "Bairro");
        cl.cidade = texto(*c, "Cidade");
        cl.cep = texto(*c, "Cep");
        cl.pontoReferencia = texto(*c, "PontoReferencia");
        cl.codigoCidade = inteiro(*c, "CodigoCidade");
        cl.uf = texto(*c, "Uf");
        p.cliente = cl;
    }
    if (const JsonPedidoCatalogo* f = objeto(o, "FormaEntrega")) p.formaEntrega = FormaEntrega{inteiro(*f, "Codigo"), texto(*f, "Nome")};
    if (const JsonPedidoCatalogo* f = objeto(o, "FormaPagamento")) {
        FormaPagamentoPedido fp{inteiro(*f, "Codigo"), texto(*f, "Nome"), std::nullopt};
        // Looked up with find, not campo, so a null Transacao is refused while a missing one is
        // accepted. CartaoTid and CartaoBandeira are read just for their type check; their values
        // are not kept, and toJson does not write them.
        if (auto it = f->find("Transacao"); it != f->end()) {
            if (!it->is_object()) tipoErrado("Transacao");
            const JsonPedidoCatalogo& t = *it;
            (void)texto(t, "CartaoTid");
            (void)texto(t, "CartaoBandeira");
            fp.transacao = Transacao{texto(t, "PixEndToEndId"), texto(t, "CartaoNsu"), texto(t, "CartaoCodigoAutorizacao"),
                                     texto(t, "CartaoTBand"), texto(t, "NomeInstituicaoFinanceira"), texto(t, "CnpjInstituicaoFinanceira")};
        }
        p.formaPagamento = fp;
    }
    p.cobrancaAntecipada = flag(o, "CobrancaAntecipada");
    p.total = valor(o, "Total");
    // Missing or null counts as 0, but a present value that is not a number still raises the error
    // of valor.
    p.troco = campo(o, "Troco") ? valor(o, "Troco") : 0;
    const JsonPedidoCatalogo* id = campo(o, "Id");
    // Id may be a number or its text form: 42 and "42" both give 42, while 4.5 and "4a" are
    // refused.
    const std::optional<qint64> n = id ? idDe(*id) : std::nullopt;
    if (!n) throw AppException(QStringLiteral("Pedido do Catálogo Online inválido: \"Id\" ausente ou não numérico."));
    p.id = *n;
    if (const JsonPedidoCatalogo* t = objeto(o, "TaxaDelivery")) p.taxaDelivery = TaxaDelivery{texto(*t, "Nome"), valor(*t, "Valor")};
    p.observacao = texto(o, "Observacao");
    return p;
}

// Needs nothing but the Id and does not throw on broken JSON: {"Id":"42"} gives 42 here, while
// fromJsonText refuses it for lack of Total. An order that cannot be read in full can thus still
// be identified.
std::optional<qint64> ImportarPedidoCatalogoDto::lerId(const QByteArray& textoJson)
{
    const JsonPedidoCatalogo o = JsonPedidoCatalogo::parse(textoJson.constData(), textoJson.constData() + textoJson.size(), nullptr, false);
    // The key must be known to exist before the lookup below, since operator[] on a const nlohmann
    // object cannot insert a missing one and its behaviour is then undefined.
    if (!o.is_object() || !o.contains("Id")) return std::nullopt;
    return idDe(o["Id"]);
}

QByteArray ImportarPedidoCatalogoDto::toJson() const
{
    JsonPedidoCatalogo j = JsonPedidoCatalogo::object();
    j["Codigo"] = opt(codigo);
    if (mesaComanda) j["MesaComanda"] = JsonPedidoCatalogo{{"Id", opt(mesaComanda->id)}, {"Numero", opt(mesaComanda->numero)}, {"IsMesa", opt(mesaComanda->isMesa)}};
    j["DataHoraCriadoTz"] = dataHoraCriadoTz.toStdString();
    j["Status"] = opt(status);
    if (itens) {
        JsonPedidoCatalogo l = JsonPedidoCatalogo::array();
        for (const Itens& i : *itens) l.push_back(itemJson(i));
        j["Itens"] = l;
    }
    if (cliente) {
        const Cliente& c = *cliente;
        j["Cliente"] = JsonPedidoCatalogo{{"Nome", opt(c.nome)},         {"Telefone", opt(c.telefone)}, {"CpfCnpj", opt(c.cpfCnpj)},
                            {"Logradouro", opt(c.logradouro)}, {"Numero", opt(c.numero)},     {"Complemento", opt(c.complemento)},
                            {"Bairro", opt(c.bairro)},     {"Cidade", opt(c.cidade)},     {"Cep", opt(c.cep)},
                            {"PontoReferencia", opt(c.pontoReferencia)}, {"CodigoCidade", opt(c.codigoCidade)}, {"Uf", opt(c.uf)}};
    }
    if (formaEntrega) j["FormaEntrega"] = JsonPedidoCatalogo{{"Codigo", opt(formaEntrega->codigo)}, {"Nome", opt(formaEntrega->nome)}};
    if (formaPagamento) {
        JsonPedidoCatalogo f = JsonPedidoCatalogo{{"Codigo", opt(formaPagamento->codigo)}, {"Nome", opt(formaPagamento->nome)}};
        // Left out when missing, because fromJsonText refuses a null here.
        if (formaPagamento->transacao) {
            const Transacao& t = *formaPagamento->transacao;
            f["Transacao"] = JsonPedidoCatalogo{{"PixEndToEndId", opt(t.pixEndToEndId)}, {"CartaoNsu", opt(t.cartaoNsu)},
                                  {"CartaoCodigoAutorizacao", opt(t.cartaoCodigoAutorizacao)}, {"CartaoTBand", opt(t.cartaoTBand)},
                                  {"NomeInstituicaoFinanceira", opt(t.nomeInstituicaoFinanceira)},
                                  {"CnpjInstituicaoFinanceira", opt(t.cnpjInstituicaoFinanceira)}};
        }
        j["FormaPagamento"] = f;
    }
    j["CobrancaAntecipada"] = opt(cobrancaAntecipada);
    j["Total"] = quantia(total);
    j["Troco"] = quantia(troco);
    j["Id"] = id;
    j["Observacao"] = opt(observacao);
    if (taxaDelivery) j["TaxaDelivery"] = JsonPedidoCatalogo{{"Nome", opt(taxaDelivery->nome)}, {"Valor", quantia(taxaDelivery->valor)}};
    return QByteArray::fromStdString(j.dump());
}

// A table or tab comes before the customer's name. Number 12 gives "Mesa 12" when isMesa is true
// and "Comanda 12" when it is false or missing.
QString ImportarPedidoCatalogoDto::descricao() const
{
    if (mesaComanda)
        return (mesaComanda->isMesa.value_or(false) ? QStringLiteral("Mesa ") : QStringLiteral("Comanda ")) +
               (mesaComanda->numero ? QString::number(*mesaComanda->numero) : QString());
    if (cliente && cliente->nome) return *cliente->nome;
    return QStringLiteral("Cliente não informado");
}
