/*
 * Reads the rows of the PAF-NFC-e registers from the local SQLite database and turns them into
 * DTOs, without writing anything. A typical method builds its SQL from the shared fragments below,
 * binds the period or filter as arguments, and lets ler hand the rows to a lambda that fills one
 * DTO per row. Columns are read by position, so a SELECT list and the indexes in its lambda have
 * to change together. The developer data, the application version and the current time come from
 * the two functions given to the constructor. The methods keep no results between calls and can be
 * called in any order.
 */
#include "modules/administrativo/paf/repositories/registro_paf_nfce_repository.h"

#include <QHash>

#include "modules/administrativo/fiscal/dtos/situacao_tributaria_dto.h"
#include "modules/produto/dtos/produto_dto.h"
#include "shared/api/service_urls.h"
#include "shared/exceptions/app_exception.h"
#include "shared/sqflite/db_time.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/sqflite/sqlite_database.h"
#include "utilvano/extensions/string_extension.h"

// A value other than parcial reads as total stock, in line with the query of E2, which filters by
// product for parcial alone.
QString descricaoFiltroOpcaoEstoque(EnumFiltroOpcaoEstoque opcao)
{
    return opcao == EnumFiltroOpcaoEstoque::parcial ? QStringLiteral("Estoque parcial") : QStringLiteral("Estoque total");
}

// The settings are looked up again at each call; nothing is cached here.
RegistroZ2IdentificacaoEmpresaDesenvolvedoraPAFNFCeDto IdentificacaoPAFNFCe::desenvolvedoraConfigurada()
{
    RegistroZ2IdentificacaoEmpresaDesenvolvedoraPAFNFCeDto z2;
    z2.cpfCnpj = ServiceUrls::value("PAF_NFCE_DESENVOLVEDORA_CNPJ");
    z2.inscricaoEstadual = ServiceUrls::value("PAF_NFCE_DESENVOLVEDORA_IE");
    z2.inscricaoMunicipal = ServiceUrls::value("PAF_NFCE_DESENVOLVEDORA_IM");
    z2.razaoSocial = ServiceUrls::value("PAF_NFCE_DESENVOLVEDORA_RAZAO_SOCIAL");
    z2.endereco = ServiceUrls::value("PAF_NFCE_DESENVOLVEDORA_ENDERECO");
    z2.contato = ServiceUrls::value("PAF_NFCE_DESENVOLVEDORA_CONTATO");
    z2.telefone = ServiceUrls::value("PAF_NFCE_DESENVOLVEDORA_TELEFONE");
    return z2;
}

namespace {

// Picks the oldest live barcode of the product, else its own code. The CAST makes both outcomes
// text, so ORDER BY codigo sorts as text: "10" comes before "9". The subquery refers to the outer
// table as produto, so a query that uses this fragment can't give that table an alias.
const QString kProdutoCodigo = QStringLiteral(
    "COALESCE((SELECT pcb.codigo_barra FROM prod_cod_barras pcb WHERE pcb.id_produto = produto.id_produto "
    "AND pcb.data_hora_deletado IS NULL ORDER BY pcb.data_hora_criado LIMIT 1), CAST(produto.codigo_produto AS TEXT))");

// The newest live default tax row, joined to every product row.
const QString kConfigFiscal = QStringLiteral(
    " LEFT JOIN (SELECT cst_icms, p_aliq_efet_icms FROM config_fiscal WHERE data_hora_deletado IS NULL "
    "ORDER BY data_hora_criado DESC LIMIT 1) cf ON 1");
// NULLIF makes an empty code count as missing, so the default applies to it too. The alias cf
// exists just in queries that also include kConfigFiscal.
const QString kCstEfetivo = QStringLiteral("COALESCE(NULLIF(produto.cst_icms, ''), cf.cst_icms)");
// The rate comes from the same row as the code in kCstEfetivo. A product with its own code but a
// NULL rate therefore yields NULL and doesn't borrow the default rate, which belongs to another
// code.
const QString kAliquotaEfetiva =
    QStringLiteral("CASE WHEN NULLIF(produto.cst_icms, '') IS NOT NULL THEN produto.p_aliq_efet_icms ELSE cf.p_aliq_efet_icms END");

// The first filled value wins: the CPF given for the note, the CNPJ on the sale, then the
// customer's CPF and CNPJ. Empty strings are skipped like NULL, and the result is NULL when the
// four are missing. The query has to join cliente, with a LEFT JOIN so that sales without a
// customer stay in.
const QString kDocumentoComprador = QStringLiteral(
    "COALESCE(NULLIF(venda.cpf_nota_fiscal, ''), NULLIF(venda.cnpj_cliente, ''), NULLIF(cliente.cpf, ''), NULLIF(cliente.cnpj, ''))");

// Periods are compared as text in SQL, which works because the stored stamps start with year,
// month and day and so sort in time order. The upper bound goes through textoFimPeriodo instead:
// an end of 23:59:59.000 becomes 23:59:59.999.
QString textoPeriodo(const QDateTime& t) { return DbTime::toText(t); }
// The stamps carry milliseconds while a period ends on a whole second (23:59:59): that second
// belongs to the period as a whole.
QString textoFimPeriodo(const QDateTime& t) { return DbTime::toText(t.time().msec() == 0 ? t.addMSecs(999) : t); }

// Text that DbTime::parse can't read gives an invalid QDateTime and no error; a caller that must
// have the date has to check it itself, as S2 does.
QDateTime lerData(const RowCursor& r, int i) { return DbTime::parse(r.text(i)).value_or(QDateTime()); }

// Keeps NULL apart from an empty string: NULL becomes nullopt, while an empty string comes back as
// a value.
std::optional<QString> optTexto(const RowCursor& r, int i)
{
    if (r.isNull(i)) return std::nullopt;
    return r.text(i);
}

// The shared connection; each read holds it for the statement only.
qint64 ler(const QString& sql, const QVariantList& args, const std::function<void(const RowCursor&)>& linha)
{
    // The local shared_ptr keeps the database alive until the last row is handled. The row lambdas
    // capture their caller's locals by reference, so they must not be kept beyond this call.
    const std::shared_ptr<Database> db = SQFLiteHelper::getDb();
    return db->forEachCursor(sql, args, linha);
}

// With several live company rows the oldest is taken, so the choice stays the same between calls
// while that row lives.
RegistroU1IdentificacaoEstabelecimentoPAFNFCeDto lerU1()
{
    RegistroU1IdentificacaoEstabelecimentoPAFNFCeDto u1;
    // The lambda doesn't run when there is no row, and u1 would then look like a company with
    // blank fields; the flag tells the two apart.
    bool achou = false;
    ler(QStringLiteral("SELECT cpf_cnpj, inscricao_estadual, razao_social FROM dados_empresa "
                                      "WHERE data_hora_deletado IS NULL ORDER BY data_hora_criado LIMIT 1"),
                       {}, [&](const RowCursor& r) {
                           achou = true;
                           u1.cpfCnpj = r.text(0);
                           u1.inscricaoEstadual = r.text(1);
                           u1.razaoSocial = r.text(2);
                       });
    if (!achou) throw AppException(QStringLiteral("Não foi possível obter os dados da empresa."));
    return u1;
}

}  // namespace

// Either function may be empty; the body then puts a default in its place, so the methods can call
// both without a check.
RegistroPAFNFCeRepository::RegistroPAFNFCeRepository(std::function<IdentificacaoPAFNFCe()> identificacao,
                                                     std::function<QDateTime()> agora)
    : identificacao_(std::move(identificacao)), agora_(std::move(agora))
{
    // The default calls desenvolvedoraConfigurada when a register asks for it and not at
    // construction, so a setting changed in between is picked up.
    if (!identificacao_)
        identificacao_ = [] { return IdentificacaoPAFNFCe{IdentificacaoPAFNFCe::desenvolvedoraConfigurada(), QString()}; };
    // Supplies the stamps in E2 and Z4; a caller that passes a fixed clock gets repeatable dates.
    if (!agora_) agora_ = [] { return QDateTime::currentDateTime(); };
}

RegistroU1IdentificacaoEstabelecimentoPAFNFCeDto RegistroPAFNFCeRepository::getRegistroU1IdentificacaoEstabelecimento()
{
    return lerU1();
}

// Copies the user's data from the same company row as U1, so the two registers agree, and fails
// with the same exception when there is no such row.
RegistroZ1IdentificacaoUsuarioPAFNFCeDto RegistroPAFNFCeRepository::getRegistroZ1IdentificacaoUsuario()
{
    const RegistroU1IdentificacaoEstabelecimentoPAFNFCeDto u1 = lerU1();
    RegistroZ1IdentificacaoUsuarioPAFNFCeDto z1;
    z1.cpfCnpj = u1.cpfCnpj;
    z1.inscricaoEstadual = u1.inscricaoEstadual;
    z1.inscricaoMunicipal = u1.inscricaoMunicipal;
    z1.razaoSocial = u1.razaoSocial;
    return z1;
}

// Asks the provider anew, as Z3 does, so Z2 and Z3 reflect what it returns at that moment.
RegistroZ2IdentificacaoEmpresaDesenvolvedoraPAFNFCeDto RegistroPAFNFCeRepository::getRegistroZ2IdentificacaoEmpresaDesenvolvedora()
{
    return identificacao_().desenvolvedora;
}

RegistroZ3IdentificacaoDoAplicativoPAFNFCeDto RegistroPAFNFCeRepository::getRegistroZ3IdentificacaoDoAplicativo()
{
    RegistroZ3IdentificacaoDoAplicativoPAFNFCeDto z3;
    z3.nomeAplicativo = QStringLiteral("Tarmelo");
    z3.versaoAplicativo = identificacao_().versaoAplicativo;
    return z3;
}

// Each payment row adds its own part of the sale (`valor_venda`: the change is already taken off
// the cash row), so the amounts of a day add up to its sales. A sale without payment rows has no
// form of payment to be listed under and adds no line.
std::vector<RegistroA2TotalDiarioDeMeiosDePagamentoPAFNFCeDto> RegistroPAFNFCeRepository::getRegistroA2TotalDiarioDeMeiosDePagamento(
    const QDateTime& inicio, const QDateTime& fim)
{
    // Sales with a note have NULL as customer and number, so they merge into one line per day,
    // form of payment and document type: two model 65 sales of 10.00 and 15.50 paid alike on one
    // day give a single 25.50. Sales without a note carry their codigo_venda into the grouping and
    // stay on separate lines, with type 3. Unfinished sales drop out, since a NULL
    // data_hora_finalizada doesn't satisfy BETWEEN. Where valor_venda is NULL, the payment's valor
    // is summed in its place.
    const QString sql = QStringLiteral(
        "SELECT substr(venda.data_hora_finalizada, 1, 10) || 'T00:00:00' AS data, "
        "venda_forma_pagamento.forma_pagamento AS forma_pagamento, "
        "CASE CAST(nota_fiscal.modelo AS INTEGER) WHEN 65 THEN 1 WHEN 55 THEN 2 ELSE 3 END AS codigo_tipo_documento, "
        "CASE WHEN nota_fiscal.id_nota_fiscal IS NULL THEN %1 END AS cpf_cnpj_cliente, "
        "CASE WHEN nota_fiscal.id_nota_fiscal IS NULL THEN venda.codigo_venda END AS numero_documento, "
        "ROUND(SUM(COALESCE(venda_forma_pagamento.valor_venda, venda_forma_pagamento.valor)), 2) AS valor "
        "FROM venda "
        "JOIN venda_forma_pagamento ON venda_forma_pagamento.id_venda = venda.id_venda "
        "AND venda_forma_pagamento.data_hora_deletado IS NULL "
        "LEFT JOIN nota_fiscal ON nota_fiscal.id_nota_fiscal = venda.id_nota_fiscal "
        "LEFT JOIN cliente ON cliente.id_cliente = venda.id_cliente "
        "WHERE venda.data_hora_deletado IS NULL AND venda.data_hora_finalizada BETWEEN ? AND ? "
        "GROUP BY data, forma_pagamento, codigo_tipo_documento, cpf_cnpj_cliente, numero_documento "
        "ORDER BY data, forma_pagamento, numero_documento")
                            .arg(kDocumentoComprador);
    std::vector<RegistroA2TotalDiarioDeMeiosDePagamentoPAFNFCeDto> out;
    ler(sql, {textoPeriodo(inicio), textoFimPeriodo(fim)}, [&](const RowCursor& r) {
        RegistroA2TotalDiarioDeMeiosDePagamentoPAFNFCeDto a2;
        a2.data = lerData(r, 0);
        // A code that getByValue doesn't know is listed as dinheiro, so its amount still counts in
        // the day's total.
        a2.formaPagamento = FormaPagamento::getByValue(r.integer(1)).value_or(EnumFormaPagamento::dinheiro);
        a2.codigoTipoDocumento = codigoTipoDocumentoPAFNFCe(r.integer(2));
        a2.cpfCnpjCliente = optTexto(r, 3);
        // Stays unset on the merged lines, which stand for several sales and have no single
        // number.
        if (!r.isNull(4)) a2.numeroDocumento = QString::number(r.integer(4));
        a2.valor = r.real(5);
        out.push_back(std::move(a2));
    });
    return out;
}

std::vector<RegistroP2RelacaoMercadoriasServicosPAFNFCeDto> RegistroPAFNFCeRepository::getRegistroP2RelacaoMercadoriasServicos(
    const QString& cpfCnpjEstabelecimento)
{
    // The fragments go in through one arg call with four strings, which replaces the markers in a
    // single pass and doesn't scan the inserted SQL for markers again. The unit is an inner join,
    // so a product without a matching unit row isn't listed.
    const QString sql = QStringLiteral("SELECT %1 AS codigo, produto.cest, produto.ncm, produto.descricao, prod_unidade.descricao AS unidade, "
                                       "%2 AS aliquota, %3 AS cst, produto.preco_venda AS valor_unitario FROM produto "
                                       "JOIN prod_unidade ON prod_unidade.id_prod_unidade = produto.id_prod_unidade%4 "
                                       "WHERE produto.data_hora_deletado IS NULL ORDER BY codigo")
                            .arg(kProdutoCodigo, kAliquotaEfetiva, kCstEfetivo, kConfigFiscal);
    std::vector<RegistroP2RelacaoMercadoriasServicosPAFNFCeDto> out;
    // Most products share a few codes: each is looked up once.
    QHash<QString, EnumCodigoSituacoesTributariasPAFNFCe> situacoes;
    ler(sql, {}, [&](const RowCursor& r) {
        RegistroP2RelacaoMercadoriasServicosPAFNFCeDto p2;
        p2.cpfCnpjEstabelecimento = cpfCnpjEstabelecimento;
        p2.codigo = r.text(0);
        p2.cest = optTexto(r, 1);
        p2.ncm = optTexto(r, 2);
        p2.descricao = r.text(3);
        p2.unidade = r.text(4);
        p2.aliquota = r.real(5);
        const QString cst = r.text(6);
        // On a miss, insert returns an iterator to the new entry, so the value can be read the
        // same way in both cases. The iterator is used before the next row, as a later insert may
        // rehash the table and invalidate it.
        auto it = situacoes.constFind(cst);
        if (it == situacoes.constEnd())
            it = situacoes.insert(cst, CodigoSituacoesTributariasPAFNFCe::getBySituacaoTributariaIcmsDto(
                                           SituacaoTributariaIcmsDto::getByCodigo(cst)));
        p2.situacaoTributaria = *it;
        p2.valorUnitario = r.real(7);
        out.push_back(std::move(p2));
    });
    return out;
}

// The product list matters for parcial alone; with total it is ignored and the live products are
// read.
std::vector<RegistroE2RelacaoMercadoriasEmEstoquePAFNFCeDto> RegistroPAFNFCeRepository::getRegistroE2RelacaoMercadoriasEmEstoque(
    const QString& cpfCnpjEstabelecimento, EnumFiltroOpcaoEstoque opcao, const std::vector<ProdutoDto>& produtos)
{
    QStringList condicoes{QStringLiteral("produto.data_hora_deletado IS NULL")};
    QVariantList args;
    // One placeholder is added per product, together with its argument, so their counts match.
    // With an empty list the condition becomes IN (), which SQLite accepts and which matches no
    // row, so the result is empty and not the whole stock.
    if (opcao == EnumFiltroOpcaoEstoque::parcial) {
        QStringList marcas;
        for (const ProdutoDto& p : produtos) {
            marcas << QStringLiteral("?");
            // A product without an id still has to fill its placeholder; "0" does that.
            args << p.base.id.value_or(QStringLiteral("0"));
        }
        condicoes << QStringLiteral("produto.id_produto IN (") + marcas.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    // The sign and the size of the stock travel apart: -3.5 becomes '-' and 3.5. Zero and a
    // missing quantity both count as '+'.
    const QString sql = QStringLiteral("SELECT %1 AS codigo, produto.cest, produto.ncm, produto.descricao, prod_unidade.descricao AS unidade, "
                                       "CASE WHEN COALESCE(produto.qtd_estoque, 0) >= 0 THEN '+' ELSE '-' END AS mensuracao_estoque, "
                                       "ABS(produto.qtd_estoque) AS qtd_estoque FROM produto "
                                       "JOIN prod_unidade ON prod_unidade.id_prod_unidade = produto.id_prod_unidade "
                                       "WHERE %2 ORDER BY codigo")
                            .arg(kProdutoCodigo, condicoes.join(QStringLiteral(" AND ")));
    std::vector<RegistroE2RelacaoMercadoriasEmEstoquePAFNFCeDto> out;
    ler(sql, args, [&](const RowCursor& r) {
        RegistroE2RelacaoMercadoriasEmEstoquePAFNFCeDto e2;
        e2.cpfCnpjEstabelecimento = cpfCnpjEstabelecimento;
        e2.codigo = r.text(0);
        e2.cest = optTexto(r, 1);
        e2.ncm = optTexto(r, 2);
        e2.descricao = r.text(3);
        e2.unidade = r.text(4);
        // The CASE in the query yields just '+' or '-', so the exception is reached only if that
        // SQL changes without this mapping.
        const QString sinal = r.text(5);
        if (sinal == QLatin1String("+")) e2.mensuracaoEstoque = EnumMensuracaoEstoquePAFNFCe::positivo;
        else if (sinal == QLatin1String("-")) e2.mensuracaoEstoque = EnumMensuracaoEstoquePAFNFCe::negativo;
        else throw AppException(QStringLiteral("Sinal não encontrado"));
        e2.qtdEstoque = r.real(6);
        // The clock is read once per row and copied, so the stock date and the issue date of a
        // line are identical.
        e2.dataEstoque = agora_();
        e2.dataEmissao = e2.dataEstoque;
        out.push_back(std::move(e2));
    });
    return out;
}

std::vector<RegistroS2MesaContaDeClienteAbertasPAFNFCeDto> RegistroPAFNFCeRepository::getRegistroS2MesaContaDeClienteAbertas(
    const QString& cpfCnpjEstabelecimento)
{
    // Converted once before the query, since the same establishment goes on each line.
    const QString cnpj = StringExtension::extractNumbers(cpfCnpjEstabelecimento);
    std::vector<RegistroS2MesaContaDeClienteAbertasPAFNFCeDto> out;
    // An open table or account is a live attendance row whose sale is neither finished nor
    // deleted. Finishing the sale is enough to take it off this list; the attendance row needn't
    // change.
    ler(QStringLiteral("SELECT venda_atendimento.data_hora_criado, venda_atendimento.id_mesa_config, "
                                      "venda_atendimento.identificador, venda.codigo_dispositivo, venda.codigo_venda, venda.valor_total "
                                      "FROM venda_atendimento JOIN venda ON venda.id_venda = venda_atendimento.id_venda "
                                      "WHERE venda_atendimento.data_hora_deletado IS NULL AND venda.data_hora_finalizada IS NULL "
                                      "AND venda.data_hora_deletado IS NULL"),
                       {}, [&](const RowCursor& r) {
                           RegistroS2MesaContaDeClienteAbertasPAFNFCeDto s2;
                           s2.cnpjEstabelecimento = cnpj;
                           // The opening time is required. A NULL or unreadable stamp raises an
                           // exception that ends the whole read, so the caller gets no partial
                           // list.
                           const std::optional<QDateTime> abertura = r.isNull(0) ? std::nullopt : DbTime::parse(r.text(0));
                           if (!abertura)
                               throw AppException(QStringLiteral("Houve um erro ao converter a data e hora de abertura."));
                           s2.dataHoraCriado = *abertura;
                           // A row with id_mesa_config is a table; without one it is a customer
                           // account. The identifier below is shown for both.
                           s2.isMesa = !r.isNull(1);
                           s2.numeroDaMesaOuContaCliente = r.text(2);
                           // Device code, padded to three places, then the sale code: device 7 and
                           // sale 1234 give "007.1234". A device code longer than three characters
                           // is kept whole.
                           s2.numeroDocumento = r.text(3).rightJustified(3, QLatin1Char('0')) + QLatin1Char('.') + r.text(4);
                           s2.valorTotal = r.real(5);
                           out.push_back(std::move(s2));
                       });
    return out;
}

std::vector<RegistroS3ItensMesaContaDeClienteAbertasPAFNFCeDto> RegistroPAFNFCeRepository::getRegistroS3ItensMesaContaDeClienteAbertas(
    const QString& cpfCnpjEstabelecimento)
{
    const QString cnpj = StringExtension::extractNumbers(cpfCnpjEstabelecimento);
    // Uses the same conditions for an open sale as S2, so the items belong to tables and accounts
    // listed there; the two need to change together. Cancelled items stay in, marked in the
    // description, as in "Suco (cancelado)". The product is joined to give kProdutoCodigo its
    // table.
    const QString sql = QStringLiteral("SELECT venda_atendimento.data_hora_criado, venda_atendimento.identificador, %1, "
                                       "venda_item.descricao || CASE WHEN venda_item.cancelado = 1 THEN ' (cancelado)' ELSE '' END, "
                                       "venda_item.qtd, venda_item.unidade, venda_item.valor_unitario, venda_item.casas_decimais_unidade "
                                       "FROM venda_item JOIN venda ON venda.id_venda = venda_item.id_venda "
                                       "JOIN venda_atendimento ON venda_atendimento.id_venda = venda.id_venda "
                                       "AND venda_atendimento.data_hora_deletado IS NULL "
                                       "JOIN produto ON produto.id_produto = venda_item.id_produto "
                                       "WHERE venda_item.data_hora_deletado IS NULL AND venda.data_hora_finalizada IS NULL "
                                       "AND venda.data_hora_deletado IS NULL")
                            .arg(kProdutoCodigo);
    std::vector<RegistroS3ItensMesaContaDeClienteAbertasPAFNFCeDto> out;
    ler(sql, {}, [&](const RowCursor& r) {
        RegistroS3ItensMesaContaDeClienteAbertasPAFNFCeDto s3;
        s3.cnpjEstabelecimento = cnpj;
        // Unlike S2, an opening time that can't be parsed doesn't stop the list here; the line
        // gets an invalid date.
        s3.dataHoraAbertura = lerData(r, 0);
        s3.numeroDaMesaOuContaCliente = r.text(1);
        s3.codigoProduto = r.text(2);
        s3.descricaoProduto = r.text(3);
        s3.quantidade = r.real(4);
        s3.unidadeProduto = r.text(5);
        s3.valorUnitario = r.real(6);
        s3.casasDecimaisQuantidade = static_cast<int>(r.integer(7));
        out.push_back(std::move(s3));
    });
    return out;
}

std::vector<RegistroJ1NFCeEmitidaPeloPAFNFCeDto> RegistroPAFNFCeRepository::getRegistroJ1NFCeEmitidas(const QString& cpfCnpjEstabelecimento,
                                                                                                     const QDateTime& inicio,
                                                                                                     const QDateTime& fim)
{
    // The period applies to the note's issue time, while A2 goes by when the sale was finished: a
    // sale finished at 23:59 whose note is issued at 00:01 falls on different days in the two
    // registers. The inner join leaves out sales without a live note.
    const QString sql = QStringLiteral("SELECT nota_fiscal.data_hora_emissao, venda.valor_total_bruto_itens, venda.desconto_reais, "
                                       "venda.valor_total_acrescimos, venda.valor_total_liquido, "
                                       "CASE WHEN nota_fiscal.is_offline = 1 THEN '9' ELSE '1' END, nota_fiscal.chave_acesso, "
                                       "nota_fiscal.numero, nota_fiscal.serie, %1 FROM venda "
                                       "JOIN nota_fiscal ON nota_fiscal.id_nota_fiscal = venda.id_nota_fiscal "
                                       "AND nota_fiscal.data_hora_deletado IS NULL "
                                       "LEFT JOIN cliente ON cliente.id_cliente = venda.id_cliente "
                                       "WHERE venda.data_hora_deletado IS NULL AND venda.data_hora_finalizada IS NOT NULL "
                                       "AND nota_fiscal.data_hora_emissao BETWEEN ? AND ? "
                                       "ORDER BY nota_fiscal.data_hora_emissao, nota_fiscal.serie, nota_fiscal.numero")
                            .arg(kDocumentoComprador);
    std::vector<RegistroJ1NFCeEmitidaPeloPAFNFCeDto> out;
    ler(sql, {textoPeriodo(inicio), textoFimPeriodo(fim)}, [&](const RowCursor& r) {
        RegistroJ1NFCeEmitidaPeloPAFNFCeDto j1;
        j1.cpfCnpjEstabelecimento = cpfCnpjEstabelecimento;
        j1.dataEmissao = lerData(r, 0);
        j1.subtotalDocumento = r.real(1);
        j1.descontoDocumento = r.real(2);
        j1.acrescimoDocumento = r.real(3);
        j1.valorTotalLiquido = r.real(4);
        // '9' when is_offline is 1; '1' for other values, NULL included.
        j1.tipoEmissao = r.text(5);
        j1.chaveAcesso = r.text(6);
        j1.numero = QString::number(r.integer(7));
        j1.serie = QString::number(r.integer(8));
        j1.cpfCnpjAdquirente = optTexto(r, 9);
        out.push_back(std::move(j1));
    });
    return out;
}

// Items are numbered within their note, in the order they were added to the sale.
std::vector<RegistroJ2DetalhesDaNFCeEmitidasEmContingenciaPAFNFCeDto>
RegistroPAFNFCeRepository::getRegistroJ2DetalhesDaNFCeEmitidasEmContingencia(const QString& cpfCnpjEstabelecimento,
                                                                             const QDateTime& inicio, const QDateTime& fim)
{
    // The numbering runs over the rows left after the joins and the filter, so deleted items leave
    // no gap, and rowid settles items created at the same instant. The printf text comes in
    // through %5 because QString::arg would take the %04 in it for a marker; as the five strings
    // are replaced in one pass, it isn't scanned afterwards. A tax code outside the four listed,
    // or none, gives 'F'.
    const QString sql =
        QStringLiteral("SELECT nota_fiscal.data_hora_emissao, "
                       "ROW_NUMBER() OVER (PARTITION BY nota_fiscal.id_nota_fiscal ORDER BY venda_item.data_hora_criado, venda_item.rowid) "
                       "AS numero_item, %1, venda_item.descricao, venda_item.qtd, venda_item.unidade, venda_item.valor_unitario, "
                       "venda_item.desconto_reais, venda_item.valor_total_complementos, venda_item.valor_total_liquido, "
                       "venda_item.casas_decimais_unidade, nota_fiscal.numero, nota_fiscal.serie, nota_fiscal.chave_acesso, "
                       "CASE %2 WHEN '102' THEN %5CAST(COALESCE(%3, 0) AS INTEGER)) WHEN '103' THEN 'I' "
                       "WHEN '300' THEN 'I' WHEN '400' THEN 'N' ELSE 'F' END AS totalizador_parcial "
                       "FROM venda JOIN nota_fiscal ON nota_fiscal.id_nota_fiscal = venda.id_nota_fiscal "
                       "AND nota_fiscal.data_hora_deletado IS NULL AND nota_fiscal.is_offline = 1 "
                       "AND CAST(nota_fiscal.modelo AS INTEGER) = 65 "
                       "JOIN venda_item ON venda_item.id_venda = venda.id_venda AND venda_item.data_hora_deletado IS NULL "
                       "JOIN produto ON produto.id_produto = venda_item.id_produto "
                       "JOIN prod_unidade ON prod_unidade.id_prod_unidade = produto.id_prod_unidade%4 "
                       "WHERE venda.data_hora_deletado IS NULL AND nota_fiscal.data_hora_emissao BETWEEN ? AND ? "
                       "ORDER BY nota_fiscal.data_hora_emissao, nota_fiscal.serie, nota_fiscal.numero, numero_item")
            .arg(kProdutoCodigo, kCstEfetivo, kAliquotaEfetiva, kConfigFiscal, QStringLiteral("printf('T%04d', "));
    std::vector<RegistroJ2DetalhesDaNFCeEmitidasEmContingenciaPAFNFCeDto> out;
    ler(sql, {textoPeriodo(inicio), textoFimPeriodo(fim)}, [&](const RowCursor& r) {
        RegistroJ2DetalhesDaNFCeEmitidasEmContingenciaPAFNFCeDto j2;
        j2.cpfCnpjEstabelecimento = cpfCnpjEstabelecimento;
        j2.dataEmissao = lerData(r, 0);
        // Window functions return 64-bit integers in SQLite; the count of items in a note fits an
        // int.
        j2.numeroItem = static_cast<int>(r.integer(1));
        j2.codigoProduto = r.text(2);
        j2.descricao = r.text(3);
        j2.quantidade = r.real(4);
        j2.unidade = r.text(5);
        j2.valorUnitario = r.real(6);
        j2.desconto = r.real(7);
        j2.acrescimo = r.real(8);
        j2.valorTotalLiquido = r.real(9);
        j2.casasDecimaisQuantidade = static_cast<int>(r.integer(10));
        j2.numeroNFCe = QString::number(r.integer(11));
        j2.serieNFCe = QString::number(r.integer(12));
        j2.chaveAcessoNFCe = r.text(13);
        j2.totalizadorParcial = r.text(14);
        out.push_back(std::move(j2));
    });
    return out;
}

std::vector<RegistroZ4TotalizacaoSaidasAoCpfCnpjPAFNFCeDto> RegistroPAFNFCeRepository::getRegistroZ4TotalizacaoSaidasAoCpfCnpj(
    int ano, const QString& cpfCnpj, int mes)
{
    // The SQL below strips dots, dashes and slashes from the stored document, so the filter has to
    // be in the same plain form to match.
    const QString digitos = StringExtension::extractNumbers(cpfCnpj);
    // The month goes in as text, compared with the first seven characters of the issue time: year
    // 2024 and month 3 give "2024-03". Without the padding, "2024-3" would match nothing. It has
    // to be the first argument, because its placeholder sits in the inner query, ahead of the one
    // for the document.
    QVariantList args{QString::number(ano) + QLatin1Char('-') + QString::number(mes).rightJustified(2, QLatin1Char('0'))};
    // Without digits to search for, the buyers of the month are listed, one line per document. The
    // test for an empty string is still needed after the NULL test, since a document made of
    // punctuation alone is empty once stripped.
    QString filtro = QStringLiteral("documento IS NOT NULL AND documento <> ''");
    if (!digitos.isEmpty()) {
        filtro = QStringLiteral("documento = ?");
        args << digitos;
    }
    // The inner query works out the plain document so the outer one can filter and group by it:
    // notes of 100.00 for "111.222.333-44" and 50.00 for "11122233344" become one line of 150.00,
    // with the first and last issue times. Other outputs are a constant 0.0, so the monthly total
    // and the sales total are the same sum.
    const QString sql = QStringLiteral("SELECT documento AS cpf_cnpj, SUM(valor_total), SUM(valor_total), 0.0, MIN(data_hora_emissao), "
                                       "MAX(data_hora_emissao) FROM (SELECT nota_fiscal.valor_total, nota_fiscal.data_hora_emissao, "
                                       "REPLACE(REPLACE(REPLACE(%1, '.', ''), '-', ''), '/', '') AS documento FROM venda "
                                       "JOIN nota_fiscal ON nota_fiscal.id_nota_fiscal = venda.id_nota_fiscal "
                                       "AND nota_fiscal.data_hora_deletado IS NULL "
                                       "LEFT JOIN cliente ON cliente.id_cliente = venda.id_cliente "
                                       "WHERE venda.data_hora_deletado IS NULL AND substr(nota_fiscal.data_hora_emissao, 1, 7) = ?) "
                                       "WHERE %2 GROUP BY documento ORDER BY documento")
                            .arg(kDocumentoComprador, filtro);
    std::vector<RegistroZ4TotalizacaoSaidasAoCpfCnpjPAFNFCeDto> out;
    // Read once before the rows, so the lines of one result share the same generation time.
    const QDateTime agora = agora_();
    ler(sql, args, [&](const RowCursor& r) {
        RegistroZ4TotalizacaoSaidasAoCpfCnpjPAFNFCeDto z4;
        z4.cpfCnpj = r.text(0);
        z4.totalizacaoMensal = r.real(1);
        z4.totalizacaoVendas = r.real(2);
        z4.totalizacaoOutrasSaidas = r.real(3);
        z4.dataInicialSaidas = lerData(r, 4);
        z4.dataFinalSaidas = lerData(r, 5);
        z4.dataHoraGeracao = agora;
        out.push_back(std::move(z4));
    });
    return out;
}

// Lists items moved between open tables or accounts, grouped by where they are now.
std::vector<RegistroTransferenciasEntreMesasPAFNFCeDto> RegistroPAFNFCeRepository::getRegistroTransferenciasEntreMesas()
{
    // The origin sale may have left attendance rows behind: its live one (else its newest) names it.
    const QString origem = QStringLiteral("(SELECT o.%1 FROM venda_atendimento o WHERE o.id_venda = venda_item_transferencia.id_venda_original "
                                          "ORDER BY o.data_hora_deletado IS NOT NULL, o.data_hora_criado DESC LIMIT 1)");
    // The destination is the sale the item belongs to at present, reached through venda_item; the
    // transfer row supplies just the origin. Once that sale is finished or deleted its items leave
    // the list, and so do cancelled ones, which S3 keeps.
    const QString sql = QStringLiteral("SELECT destino.identificador AS identificador_destino, destino.id_mesa_config, %1, %2, "
                                       "venda_item.descricao, venda_item.qtd, venda_item.unidade, venda_item.valor_unitario, "
                                       "venda_item.casas_decimais_unidade FROM venda_item_transferencia "
                                       "JOIN venda_item ON venda_item.id_venda_item = venda_item_transferencia.id_venda_item "
                                       "AND venda_item.cancelado = 0 AND venda_item.data_hora_deletado IS NULL "
                                       "JOIN venda ON venda.id_venda = venda_item.id_venda AND venda.data_hora_finalizada IS NULL "
                                       "AND venda.data_hora_deletado IS NULL "
                                       "JOIN venda_atendimento destino ON destino.id_venda = venda.id_venda "
                                       "AND destino.data_hora_deletado IS NULL "
                                       "WHERE venda_item_transferencia.data_hora_deletado IS NULL "
                                       "ORDER BY identificador_destino, venda_item_transferencia.data_hora_criado")
                            .arg(origem.arg(QStringLiteral("identificador")), origem.arg(QStringLiteral("id_mesa_config")));
    std::vector<RegistroTransferenciasEntreMesasPAFNFCeDto> grupos;
    // Maps a destination's display text to its position in grupos. Positions stay right when
    // push_back reallocates the vector, where pointers to the groups would not.
    QHash<QString, size_t> indice;
    ler(sql, {}, [&](const RowCursor& r) {
        RegistroItensTransferenciasEntreMesasPAFNFCeDto item;
        item.identificadorDestino = r.text(0);
        item.destinoIsMesa = !r.isNull(1);
        item.identificadorOrigem = r.text(2);
        item.origemIsMesa = !r.isNull(3);
        item.descricaoProduto = r.text(4);
        item.quantidade = r.real(5);
        item.unidadeProduto = r.text(6);
        item.valorUnitario = r.real(7);
        item.casasDecimaisQuantidade = static_cast<int>(r.integer(8));
        // Taken before the item is moved into its group, since the text is built from the item's
        // own fields. It is also the key, so destinations that display alike share a group.
        const QString destino = item.mesaContaClienteDestinoDisplay();
        auto it = indice.constFind(destino);
        if (it == indice.constEnd()) {
            // The size before push_back is the index the new group is about to get: 0 for the
            // first destination, 1 for the second. Swapping these two steps would point one past
            // the group. Groups keep the order in which the query first meets them.
            it = indice.insert(destino, grupos.size());
            grupos.push_back({destino, {}});
        }
        // The iterator belongs to the hash and not to the vector, so it is still valid after the
        // push_back above.
        grupos[*it].itens.push_back(std::move(item));
    });
    return grupos;
}
