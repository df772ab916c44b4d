/*
 * Turns addresses into column values for writing and reads them back from the customer's joined
 * query, either by aliased column name or by cursor position. Both readers count on one column
 * order: 11 to 23 for the address and 24 to 30 for its city. A change to that order must be
 * followed in fromCursor, which has no names to go by, and in the hints of enderecoDe. Cursor
 * reads share one Leitura across rows, so what repeats is taken from there.
 */
#include "modules/cliente/repositories/cliente_endereco_repository.h"

#include "modules/cliente/repositories/cliente_endereco_schema.h"
#include "shared/sqflite/cursor_time.h"
#include "shared/sqflite/table_schema.h"

namespace {

// A missing text is written as NULL, while one made only of spaces is written as empty text.
QVariant aparado(const std::optional<QString>& text) { return text ? QVariant(text->trimmed()) : QVariant(); }

// Hints: where the customer's joined query lists each column; fromMap looks there first.
QVariant valorEndereco(const Row& row, QStringView coluna, int hint)
{
    const QVariant* v = row.find(coluna, hint);
    // A column the row does not have reads the same as a NULL one.
    return v ? *v : QVariant();
}

std::optional<QString> enderecoOpcional(const Row& row, QStringView coluna, int hint)
{
    const QVariant v = valorEndereco(row, coluna, hint);
    if (v.isNull()) return std::nullopt;
    return v.toString();
}

std::optional<QDateTime> horaEndereco(const Row& row, QStringView coluna, int hint)
{
    return DbTime::fromVariant(valorEndereco(row, coluna, hint));
}

// RowCursor::optText, a stored text converted straight from its bytes.
std::optional<QString> textoDoCursor(const RowCursor& row, int i)
{
    const QByteArrayView bytes = row.utf8(i);
    // Tests isNull and not isEmpty, so an empty but non-null view gives an empty text instead of
    // going on to optText.
    if (!bytes.isNull()) return QString::fromUtf8(bytes);
    return row.optText(i);
}

ClienteEnderecoDto enderecoDe(const Row& row);

}  // namespace

void ClienteEnderecoRepository::create(Batch& batch) const { clienteEnderecoTable().create(batch); }

ColumnValues ClienteEnderecoRepository::toMap(const ClienteEnderecoDto& r) const
{
    ColumnValues m = baseToMap(r.base);
    // Room for the ten columns pushed below, after the base ones.
    m.reserve(m.size() + 10);
    m.push_back({QStringLiteral("id_cliente"), r.idCliente ? QVariant(*r.idCliente) : QVariant()});
    m.push_back({QStringLiteral("logradouro"), aparado(r.logradouro)});
    m.push_back({QStringLiteral("numero"), aparado(r.numero)});
    m.push_back({QStringLiteral("cep"), aparado(r.cep)});
    m.push_back({QStringLiteral("complemento"), aparado(r.complemento)});
    m.push_back({QStringLiteral("bairro"), aparado(r.bairro)});
    // A missing city, or one without an id, gives NULL, which the NOT NULL column refuses; the
    // city needs its id before the address is written. The same holds for id_cliente above.
    m.push_back({QStringLiteral("id_cidade"), r.cidade && r.cidade->base.id ? QVariant(*r.cidade->base.id) : QVariant()});
    m.push_back({QStringLiteral("ponto_referencia"), aparado(r.pontoReferencia)});
    m.push_back({QStringLiteral("principal"), r.principal ? 1 : 0});
    m.push_back({QStringLiteral("nome"), r.nome.trimmed()});
    return m;
}

ClienteEnderecoDto ClienteEnderecoRepository::fromMap(const Row& row) const { return enderecoDe(row); }

// The same values as fromMap, by position; each column read once, straight from its bytes.
ClienteEnderecoDto ClienteEnderecoRepository::fromCursor(const RowCursor& row, Leitura& leitura) const
{
    ClienteEnderecoDto e;
    const QByteArrayView dono = row.utf8(21);
    // The pointer, the optional and both views may each be empty and are tested before the bytes
    // are compared; if a test fails, the owner is decoded from column 21.
    const bool doCliente = leitura.idCliente && *leitura.idCliente && !dono.isNull() && !leitura.idClienteLido.isNull() &&
                           dono == leitura.idClienteLido;
    e.idCliente = doCliente ? **leitura.idCliente : row.text(21);
    e.base.id = textoDoCursor(row, 11);
    e.base.dataHoraCriado = leitura.horas.coluna(row, 12);
    e.base.dataHoraDeletado = leitura.horas.coluna(row, 13);
    e.base.dataHoraUltimaAlteracao = leitura.horas.coluna(row, 14);
    TextosRepetidos& textos = leitura.textos;
    e.logradouro = textos.ler(row, 15);
    e.numero = textos.ler(row, 16);
    e.cep = textos.ler(row, 17);
    e.complemento = textos.ler(row, 18);
    e.bairro = textos.ler(row, 19);
    e.pontoReferencia = textos.ler(row, 20);
    // The type is tested before the value, so a stored text "1" does not count as principal;
    // enderecoDe keeps the same rule.
    e.principal = row.isInteger(22) && row.integer(22) == 1;
    const QByteArrayView nome = row.utf8(23);
    e.nome = nome.isNull() ? row.text(23) : textos.texto(nome);
    // A city met before, by its id as stored, is copied from the first read of it.
    const QByteArrayView idLido = row.utf8(24);
    if (!idLido.isNull()) {
        // The key borrows the cursor's bytes without copying them, which is enough for a lookup.
        // With 200 addresses in 3 cities whose ids have such bytes, 3 cities are decoded and 197
        // copied.
        const auto lida = leitura.cidades.constFind(QByteArray::fromRawData(idLido.data(), idLido.size()));
        if (lida != leitura.cidades.constEnd()) {
            e.cidade = *lida;
            return e;
        }
    }
    // Without a city id, the address is returned with no city. An id that has no UTF-8 view but is
    // not NULL is still read below, only not remembered.
    if (row.isNull(24)) return e;
    CidadeDto c;
    c.base.id = row.text(24);
    c.base.dataHoraCriado = leitura.horas.coluna(row, 25);
    c.base.dataHoraDeletado = leitura.horas.coluna(row, 26);
    c.base.dataHoraUltimaAlteracao = leitura.horas.coluna(row, 27);
    const QVariant codigo = row.value(28);
    // toInt would turn NULL into 0, so an absent code is left unset.
    if (!codigo.isNull()) c.codigoCidade = codigo.toInt();
    c.descricao = textoDoCursor(row, 29);
    c.siglaEstado = textoDoCursor(row, 30);
    // The stored key is a deep copy, because it has to outlive the row whose bytes it came from;
    // it is inserted before c is moved away.
    if (!idLido.isNull()) leitura.cidades.insert(QByteArray(idLido.data(), idLido.size()), c);
    e.cidade = std::move(c);
    return e;
}

namespace {

ClienteEnderecoDto enderecoDe(const Row& row)
{
    ClienteEnderecoDto e;
    // The owner is set even for a NULL column, then as a null string; enderecoOpcional leaves its
    // fields unset in that case.
    e.idCliente = valorEndereco(row, u"cliente_endereco_id_cliente", 21).toString();
    e.base.id = enderecoOpcional(row, u"cliente_endereco_id_cliente_endereco", 11);
    e.base.dataHoraCriado = horaEndereco(row, u"cliente_endereco_data_hora_criado", 12);
    e.base.dataHoraDeletado = horaEndereco(row, u"cliente_endereco_data_hora_deletado", 13);
    e.base.dataHoraUltimaAlteracao = horaEndereco(row, u"cliente_endereco_data_hora_ultima_alteracao", 14);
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
    const QVariant idCidade = valorEndereco(row, u"cidade_id_cidade", 24);
    // The city's id decides whether there is a city at all; its other columns are not looked at
    // without it.
    if (!idCidade.isNull()) {
        CidadeDto c;
        c.base.id = idCidade.toString();
        c.base.dataHoraCriado = horaEndereco(row, u"cidade_data_hora_criado", 25);
        c.base.dataHoraDeletado = horaEndereco(row, u"cidade_data_hora_deletado", 26);
        c.base.dataHoraUltimaAlteracao = horaEndereco(row, u"cidade_data_hora_ultima_alteracao", 27);
        const QVariant codigo = valorEndereco(row, u"cidade_codigo_cidade", 28);
        if (!codigo.isNull()) c.codigoCidade = codigo.toInt();
        c.descricao = enderecoOpcional(row, u"cidade_descricao", 29);
        c.siglaEstado = enderecoOpcional(row, u"cidade_sigla_estado", 30);
        e.cidade = std::move(c);
    }
    return e;
}

}  // namespace

ClienteEnderecoRepository::ClienteEnderecoRepository() = default;
ClienteEnderecoRepository::~ClienteEnderecoRepository() = default;

// These match the extern template declarations in the header: other files that include it do not
// instantiate the two bases and link to the code generated here.
template class BaseRepositoryLocal<ClienteEnderecoDto>;
template class ChildTableRepositoryLocal<ClienteEnderecoDto, ClienteDto>;
