#include "modules/cliente/repositories/cliente_endereco_repository.h"

#include "modules/cliente/repositories/cliente_endereco_schema.h"
#include "shared/sqflite/cursor_time.h"
#include "shared/sqflite/table_schema.h"

#include <type_traits>

namespace {

QVariant aparado(const std::optional<QString>& text) { return text ? QVariant(text->trimmed()) : QVariant(); }

// Hints: where the customer's joined query lists each column; the cursor, which only reads that
// query, takes the column there.
template <typename Fonte>
QVariant valorEndereco(const Fonte& row, QStringView coluna, int hint)
{
    if constexpr (std::is_same_v<Fonte, RowCursor>) {
        return row.value(hint);
    } else {
        const QVariant* v = row.find(coluna, hint);
        return v ? *v : QVariant();
    }
}

template <typename Fonte>
std::optional<QString> enderecoOpcional(const Fonte& row, QStringView coluna, int hint)
{
    if constexpr (std::is_same_v<Fonte, RowCursor>) return row.optText(hint);
    const QVariant v = valorEndereco(row, coluna, hint);
    if (v.isNull()) return std::nullopt;
    return v.toString();
}

template <typename Fonte>
std::optional<QDateTime> horaEndereco(const Fonte& row, QStringView coluna, int hint, ClienteEnderecoRepository::Leitura* leitura)
{
    if constexpr (std::is_same_v<Fonte, RowCursor>) return leitura ? leitura->horas.coluna(row, hint) : DbTime::fromCursor(row, hint);
    return DbTime::fromVariant(valorEndereco(row, coluna, hint));
}

template <typename Fonte>
ClienteEnderecoDto enderecoDe(const Fonte& row, ClienteEnderecoRepository::Leitura* leitura);

}  // namespace

void ClienteEnderecoRepository::create(Batch& batch) const { clienteEnderecoTable().create(batch); }

ColumnValues ClienteEnderecoRepository::toMap(const ClienteEnderecoDto& r) const
{
    ColumnValues m = baseToMap(r.base);
    m.reserve(m.size() + 10);
    m.push_back({QStringLiteral("id_cliente"), r.idCliente ? QVariant(*r.idCliente) : QVariant()});
    m.push_back({QStringLiteral("logradouro"), aparado(r.logradouro)});
    m.push_back({QStringLiteral("numero"), aparado(r.numero)});
    m.push_back({QStringLiteral("cep"), aparado(r.cep)});
    m.push_back({QStringLiteral("complemento"), aparado(r.complemento)});
    m.push_back({QStringLiteral("bairro"), aparado(r.bairro)});
    m.push_back({QStringLiteral("id_cidade"), r.cidade && r.cidade->base.id ? QVariant(*r.cidade->base.id) : QVariant()});
    m.push_back({QStringLiteral("ponto_referencia"), aparado(r.pontoReferencia)});
    m.push_back({QStringLiteral("principal"), r.principal ? 1 : 0});
    m.push_back({QStringLiteral("nome"), r.nome.trimmed()});
    return m;
}

ClienteEnderecoDto ClienteEnderecoRepository::fromMap(const Row& row) const { return enderecoDe(row, nullptr); }

ClienteEnderecoDto ClienteEnderecoRepository::fromCursor(const RowCursor& row, Leitura& leitura) const
{
    return enderecoDe(row, &leitura);
}

namespace {

template <typename Fonte>
ClienteEnderecoDto enderecoDe(const Fonte& row, ClienteEnderecoRepository::Leitura* leitura)
{
    ClienteEnderecoDto e;
    e.idCliente = valorEndereco(row, u"cliente_endereco_id_cliente", 21).toString();
    e.base.id = enderecoOpcional(row, u"cliente_endereco_id_cliente_endereco", 11);
    e.base.dataHoraCriado = horaEndereco(row, u"cliente_endereco_data_hora_criado", 12, leitura);
    e.base.dataHoraDeletado = horaEndereco(row, u"cliente_endereco_data_hora_deletado", 13, leitura);
    e.base.dataHoraUltimaAlteracao = horaEndereco(row, u"cliente_endereco_data_hora_ultima_alteracao", 14, leitura);
    e.nome = valorEndereco(row, u"cliente_endereco_nome", 23).toString();
    e.bairro = enderecoOpcional(row, u"cliente_endereco_bairro", 19);
    e.cep = enderecoOpcional(row, u"cliente_endereco_cep", 17);
    e.complemento = enderecoOpcional(row, u"cliente_endereco_complemento", 18);
    e.logradouro = enderecoOpcional(row, u"cliente_endereco_logradouro", 15);
    e.numero = enderecoOpcional(row, u"cliente_endereco_numero", 16);
    e.pontoReferencia = enderecoOpcional(row, u"cliente_endereco_ponto_referencia", 20);
    const QVariant principal = valorEndereco(row, u"cliente_endereco_principal", 22);
    // Only the integer 1: anything else stored there is not principal.
    const int tipo = principal.typeId();
    e.principal = (tipo == QMetaType::LongLong || tipo == QMetaType::Int) && principal.toLongLong() == 1;
    // The city's id as stored, when the cursor has it as a text: a city met before needs no copy.
    QByteArrayView idLido;
    if constexpr (std::is_same_v<Fonte, RowCursor>) idLido = row.utf8(24);
    if (leitura && !idLido.isNull()) {
        const auto lida = leitura->cidades.constFind(QByteArray::fromRawData(idLido.data(), idLido.size()));
        if (lida != leitura->cidades.constEnd()) {
            e.cidade = *lida;
            return e;
        }
    }
    const QVariant idCidade = valorEndereco(row, u"cidade_id_cidade", 24);
    if (!idCidade.isNull()) {
        const QString id = idCidade.toString();
        CidadeDto c;
        c.base.id = id;
        c.base.dataHoraCriado = horaEndereco(row, u"cidade_data_hora_criado", 25, leitura);
        c.base.dataHoraDeletado = horaEndereco(row, u"cidade_data_hora_deletado", 26, leitura);
        c.base.dataHoraUltimaAlteracao = horaEndereco(row, u"cidade_data_hora_ultima_alteracao", 27, leitura);
        const QVariant codigo = valorEndereco(row, u"cidade_codigo_cidade", 28);
        if (!codigo.isNull()) c.codigoCidade = codigo.toInt();
        c.descricao = enderecoOpcional(row, u"cidade_descricao", 29);
        c.siglaEstado = enderecoOpcional(row, u"cidade_sigla_estado", 30);
        if (leitura && !idLido.isNull()) leitura->cidades.insert(QByteArray(idLido.data(), idLido.size()), c);
        e.cidade = std::move(c);
    }
    return e;
}

}  // namespace
