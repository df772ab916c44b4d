// The sales list's statement, rewritten so that its plan does not hang on the planner's
// statistics, answers what its earlier shape answered: the same sales in the same order with the
// same payments, notes and attendance, for each kind of filter, with and without statistics.
#include <gtest/gtest.h>

#include "shared/sqflite/db_time.h"
#include "venda_db_support.h"

namespace {

// The list's statement as it was, for the filters below.
QString formaAntiga(const VendaSimpleFiltro& f, QVariantList& args)
{
    // Conditions and arguments grow together: the marks are bound by position, so each value has
    // to be appended in the same step as the condition that holds its mark.
    QStringList cond;
    // BETWEEN takes in both ends. A filter with only one end set gets no date condition at all.
    if (f.inicio && f.fim) {
        cond << QStringLiteral("venda.data_hora_criado BETWEEN ? and ?");
        args << DbTime::toText(*f.inicio) << DbTime::toText(*f.fim);
    }
    cond << QStringLiteral("venda.data_hora_finalizada IS NOT NULL");
    // With no state asked for, nothing is said about deletion, so cancelled and deleted sales are
    // listed beside the live ones.
    if (f.situacao) {
        switch (*f.situacao) {
        case EnumVendaSituacao::ativa: cond << QStringLiteral("venda.data_hora_deletado IS NULL"); break;
        case EnumVendaSituacao::cancelada:
            cond << QStringLiteral("venda.data_hora_deletado IS NOT NULL AND venda.cancelada_pelo_usuario = ?");
            args << 1;
            break;
        // Looks only at the two joined notes and not at deletion, so a deleted sale that has no
        // note is listed here too.
        case EnumVendaSituacao::desvinculada:
            cond << QStringLiteral("nota_fiscal.numero IS NULL AND nota_fiscal_referenciada.numero IS NULL");
            break;
        // Leaves out only the sales that were deleted without the user cancelling them.
        case EnumVendaSituacao::qualquer:
            cond << QStringLiteral("(venda.data_hora_deletado IS NULL OR venda.cancelada_pelo_usuario = ?)");
            args << 1;
            break;
        }
    }
    // A match on the beginning of the text: "Mesa" finds "Mesa 7".
    if (f.identificador) {
        cond << QStringLiteral("venda_atendimento.identificador LIKE ? ESCAPE '\\'");
        args << *f.identificador + QLatin1Char('%');
    }
    // The ten columns come in the order that agora() rebuilds from the DTO, so a change here has
    // to be made there too. nota_fiscal is joined twice: once for the sale's own note and once for
    // the newest note that refers to it, picked by the inner SELECT. SQLite sorts NULL below every
    // value, so with DESC an undated note comes last. group_concat over no payments gives NULL,
    // not an empty text.
    return QStringLiteral(
               "SELECT venda.id_venda, (SELECT group_concat(forma_pagamento) FROM venda_forma_pagamento p WHERE p.id_venda = "
               "venda.id_venda AND (p.data_hora_deletado IS NULL OR p.pagamento_cancelado_pelo_usuario = 0)) AS formas_pagamento, "
               "(SELECT group_concat(valor) FROM venda_forma_pagamento p WHERE p.id_venda = venda.id_venda AND "
               "(p.data_hora_deletado IS NULL OR p.pagamento_cancelado_pelo_usuario = 0)) AS valores_pagamento, "
               "nota_fiscal.serie, nota_fiscal.numero, nota_fiscal.modelo, nota_fiscal_referenciada.serie, "
               "nota_fiscal_referenciada.numero, nota_fiscal_referenciada.modelo, venda_atendimento.identificador FROM venda "
               "LEFT JOIN nota_fiscal ON nota_fiscal.id_nota_fiscal = venda.id_nota_fiscal "
               "LEFT JOIN venda_atendimento ON venda_atendimento.id_venda = venda.id_venda "
               "LEFT JOIN nota_fiscal AS nota_fiscal_referenciada ON nota_fiscal_referenciada.id_nota_fiscal = "
               "(SELECT n.id_nota_fiscal FROM nota_fiscal n WHERE n.id_nota_fiscal_referenciada = venda.id_nota_fiscal "
               "ORDER BY n.data_hora_criado DESC LIMIT 1) WHERE ") +
           cond.join(QStringLiteral(" AND ")) + QStringLiteral(" ORDER BY venda.data_hora_criado DESC");
}

// Writes the rows with plain SQL, so a test can store states such as a deleted payment or an
// undated note directly. The sales are then read by two paths, antes() with the earlier statement
// and agora() from the repository's result, and both give the same list of texts so that they can
// be compared as they are.
class VendaListaConsultaTest : public venda_db::VendaDbTest {
protected:
    // The minute is both the creation and the closing time, so each sale starts out closed and a
    // higher minute puts it nearer the top of the list.
    void venda(const QString& id, int minuto, const QVariant& deletada = {}, int cancelada = 0, const QVariant& nota = {})
    {
        db().execute(QStringLiteral(
                         "INSERT INTO venda (id_venda, data_hora_criado, codigo_venda, codigo_dispositivo, id_dispositivo, "
                         "data_hora_finalizada, data_hora_deletado, cancelada_pelo_usuario, valor_total_bruto_itens, "
                         "valor_total_complementos_itens, valor_total_desconto_reais_itens, valor_total_liquido_itens, desconto_percentual, "
                         "desconto_reais, informado_desconto_percentual_ou_reais, valor_total_liquido, valor_total_liquido_recebimentos, "
                         "valor_total, valor_pago, valor_troco, tipo_venda, id_nota_fiscal) VALUES "
                         "(?, ?, ?, 1, ?, ?, ?, ?, 10, 0, 0, 10, 0, 0, 0, 10, 0, 10, 10, 0, 1, ?)"),
                     {id, hora(minuto), ++codigo_, venda_db::dispositivo(), hora(minuto), deletada, cancelada, nota});
    }
    // Model 55 gets series 2 and any other model series 1, so a mix-up between the two joined
    // notes shows in the series as well. The reference goes from the later note to the one it
    // stands over.
    void nota(const QString& id, int minuto, const QString& modelo, int numero, const QVariant& referenciada = {})
    {
        db().execute(QStringLiteral("INSERT INTO nota_fiscal (id_nota_fiscal, data_hora_criado, modelo, chave_acesso, serie, numero, "
                                    "data_hora_emissao, cnf, valor_total, situacao, id_dispositivo, id_nota_fiscal_referenciada) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?, '1', 10, 1, 'd', ?)"),
                     {id, hora(minuto), modelo, QStringLiteral("chave-") + id, modelo == QLatin1String("55") ? 2 : 1, numero, hora(minuto),
                      referenciada});
    }
    // The payments share one creation time, so that column cannot tell them apart; their ids come
    // from a counter.
    void pagamento(const QString& venda, int forma, double valor, const QVariant& deletado = {}, int canceladoPeloUsuario = 0)
    {
        db().execute(QStringLiteral("INSERT INTO venda_forma_pagamento (id_venda_forma_pagamento, data_hora_criado, data_hora_deletado, "
                                    "id_venda, id_dispositivo, forma_pagamento, pagamento_cancelado_pelo_usuario, valor) "
                                    "VALUES (?, '2025-03-01T10:00:00.000', ?, ?, ?, ?, ?, ?)"),
                     {QStringLiteral("pg%1").arg(++pagamentos_), deletado, venda, venda_db::dispositivo(), forma, canceladoPeloUsuario, valor});
    }
    // The row's id is made from the sale's, so this works for one attendance per sale.
    void atendimento(const QString& venda, const QString& identificador)
    {
        db().execute(QStringLiteral("INSERT INTO venda_atendimento (id_venda_atendimento, id_venda, identificador) VALUES (?, ?, ?)"),
                     {QStringLiteral("at-") + venda, venda, identificador});
    }
    // Minutes are counted from 08:00 on 1 March 2025 and may leave that day: -1440 is 08:00 on 28
    // February.
    static QString hora(int minuto) { return DbTime::toText(QDateTime(QDate(2025, 3, 1), QTime(8, 0)).addSecs(minuto * 60)); }

    // The rows of the earlier statement and of the repository, as texts, in order.
    std::vector<QStringList> antes(const VendaSimpleFiltro& f)
    {
        QVariantList args;
        std::vector<QStringList> out;
        db().forEachCursor(formaAntiga(f, args), args, [&out](const RowCursor& r) {
            QStringList l;
            // NULL becomes a word of its own, so it does not pass for an empty text; agora()
            // writes the same word.
            for (int c = 0; c < r.columnCount(); ++c) l << (r.isNull(c) ? QStringLiteral("NULL") : r.text(c));
            out.push_back(l);
        });
        return out;
    }
    // Gives the columns in the order of formaAntiga: the sale's own note fills the nfce fields and
    // the note referring to it the nfe fields.
    static std::vector<QStringList> agora(const std::vector<VendaSimpleDto>& lista)
    {
        auto texto = [](const std::optional<QString>& t) { return t ? *t : QStringLiteral("NULL"); };
        // The DTO holds plain ints, where 0 is read here as no note. The fixture's series start at
        // 1 and its numbers at 11, so no stored value is taken for NULL.
        auto numero = [](int n) { return n ? QString::number(n) : QStringLiteral("NULL"); };
        std::vector<QStringList> out;
        for (const VendaSimpleDto& v : lista)
            out.push_back({texto(v.base.id), v.formasPagamento.isEmpty() ? QStringLiteral("NULL") : v.formasPagamento,
                           v.valoresPagamento.isEmpty() ? QStringLiteral("NULL") : v.valoresPagamento, numero(v.nfceSerie),
                           numero(v.nfceNumero), texto(v.nfceModelo), numero(v.nfeSerie), numero(v.nfeNumero), texto(v.nfeModelo),
                           texto(v.identificador)});
        return out;
    }

private:
    int codigo_ = 0;
    int pagamentos_ = 0;
};

// Stores one sale for each borderline, then runs seven filters through both statements, first
// without and then with statistics. The closing checks use literal values, since two answers that
// are wrong in the same way would still be equal.
TEST_F(VendaListaConsultaTest, TheRewrittenListAnswersWhatItsEarlierShapeAnswered)
{
    nota(QStringLiteral("nfce1"), 1, QStringLiteral("65"), 11);
    nota(QStringLiteral("nfce2"), 2, QStringLiteral("65"), 12);
    // Two NF-e over the first NFC-e: the most recent one is listed.
    nota(QStringLiteral("nfe-antiga"), 30, QStringLiteral("55"), 501, QStringLiteral("nfce1"));
    nota(QStringLiteral("nfe-nova"), 40, QStringLiteral("55"), 502, QStringLiteral("nfce1"));
    venda(QStringLiteral("v-duas-formas"), 1, {}, 0, QStringLiteral("nfce1"));
    pagamento(QStringLiteral("v-duas-formas"), 0, 50.5);
    pagamento(QStringLiteral("v-duas-formas"), 3, 20);
    // Taken off without the user cancelling it: still listed; cancelled by the user and taken off: not.
    pagamento(QStringLiteral("v-duas-formas"), 1, 7.25, QStringLiteral("2025-03-01T11:00:00.000"));
    pagamento(QStringLiteral("v-duas-formas"), 2, 9, QStringLiteral("2025-03-01T11:00:00.000"), 1);
    // With no payment rows, both payment columns are NULL.
    venda(QStringLiteral("v-sem-pagamento"), 2, {}, 0, QStringLiteral("nfce2"));
    venda(QStringLiteral("v-sem-nota"), 3);
    pagamento(QStringLiteral("v-sem-nota"), 0, 10);
    // The payment is cancelled by the user along with the sale, so the sale is listed among the
    // cancelled ones with no payment shown.
    venda(QStringLiteral("v-cancelada"), 4, QStringLiteral("2025-03-01T12:00:00.000"), 1);
    pagamento(QStringLiteral("v-cancelada"), 0, 10, QStringLiteral("2025-03-01T12:00:00.000"), 1);
    // Deleted but not cancelled by the user: absent under ativa, cancelada and qualquer, present
    // under desvinculada and when no state is given.
    venda(QStringLiteral("v-excluida"), 5, QStringLiteral("2025-03-01T12:00:00.000"), 0);
    venda(QStringLiteral("v-mesa"), 6);
    atendimento(QStringLiteral("v-mesa"), QStringLiteral("Mesa 7"));
    pagamento(QStringLiteral("v-mesa"), 1, 33.3);
    // Two days later, so the day filters drop it by date. In the filters for every day only the
    // missing closing time, set below, keeps it out.
    venda(QStringLiteral("v-outro-dia"), 60 * 24 * 2);
    pagamento(QStringLiteral("v-outro-dia"), 0, 1);
    // An open sale is never listed.
    db().execute(QStringLiteral("UPDATE venda SET data_hora_finalizada = NULL WHERE id_venda = 'v-outro-dia'"));
    // Falls at 08:00 on the day before, so it appears only where no date range is given.
    venda(QStringLiteral("v-ontem"), -60 * 24);
    // Two NF-e of the same moment over one NFC-e: the first stored is listed; an undated NF-e
    // loses to a dated one; a deleted NF-e still counts, as it always did.
    nota(QStringLiteral("nfce3"), 7, QStringLiteral("65"), 13);
    nota(QStringLiteral("nfe-empate-1"), 50, QStringLiteral("55"), 601, QStringLiteral("nfce3"));
    nota(QStringLiteral("nfe-empate-2"), 50, QStringLiteral("55"), 602, QStringLiteral("nfce3"));
    venda(QStringLiteral("v-empate"), 7, {}, 0, QStringLiteral("nfce3"));
    nota(QStringLiteral("nfce4"), 8, QStringLiteral("65"), 14);
    // The helper always writes a date, so the note is stored with one and the UPDATE below clears
    // it.
    nota(QStringLiteral("nfe-sem-data"), 0, QStringLiteral("55"), 701, QStringLiteral("nfce4"));
    db().execute(QStringLiteral("UPDATE nota_fiscal SET data_hora_criado = NULL WHERE id_nota_fiscal = 'nfe-sem-data'"));
    nota(QStringLiteral("nfe-datada"), 9, QStringLiteral("55"), 702, QStringLiteral("nfce4"));
    db().execute(QStringLiteral("UPDATE nota_fiscal SET data_hora_deletado = '2025-03-01T12:00:00.000' WHERE id_nota_fiscal = 'nfe-datada'"));
    venda(QStringLiteral("v-nota-sem-data"), 8, {}, 0, QStringLiteral("nfce4"));
    // Two payments of the same form must both be listed. The amounts test how a number becomes
    // text: SQLite writes 1e-7 with an exponent, and the repository has to give the same
    // characters.
    pagamento(QStringLiteral("v-nota-sem-data"), 2, 0.1);
    pagamento(QStringLiteral("v-nota-sem-data"), 2, 1e-7);

    const QDateTime dia(QDate(2025, 3, 1), QTime(0, 0));
    struct Caso {
        const char* nome;
        VendaSimpleFiltro filtro;
    };
    std::vector<Caso> casos;
    auto caso = [&](const char* nome, std::optional<EnumVendaSituacao> situacao, bool doDia, std::optional<QString> identificador = {}) {
        VendaSimpleFiltro f;
        if (doDia) {
            f.inicio = dia;
            // The day ends at 23:59:59.999, because BETWEEN includes its upper end and the next
            // midnight belongs to the following day.
            f.fim = dia.addDays(1).addMSecs(-1);
        }
        f.situacao = situacao;
        f.identificador = identificador;
        casos.push_back({nome, f});
    };
    caso("the day's live sales", EnumVendaSituacao::ativa, true);
    caso("the day, any state", EnumVendaSituacao::qualquer, true);
    caso("the day's cancelled sales", EnumVendaSituacao::cancelada, true);
    caso("the day's sales without a note", EnumVendaSituacao::desvinculada, true);
    caso("every day, live", EnumVendaSituacao::ativa, false);
    caso("every day, no state", std::nullopt, false);
    caso("by attendance", EnumVendaSituacao::ativa, true, QStringLiteral("Mesa"));

    VendaRepositoryLocal repo;
    // The pass without statistics has to come first: ANALYZE stores its results in the database,
    // where they stay for the second pass.
    for (const bool comEstatisticas : {false, true}) {
        if (comEstatisticas) db().execute(QStringLiteral("ANALYZE"));
        for (const Caso& c : casos) {
            // The rows are compared as a sequence, so a difference in order fails as well as a
            // difference in content.
            const std::vector<QStringList> esperado = antes(c.filtro);
            EXPECT_EQ(agora(repo.getVendasSimple(c.filtro)), esperado) << c.nome << (comEstatisticas ? " (statistics)" : "");
        }
    }
    // The fixture shows what it should: both payment forms kept apart, and the newer NF-e.
    VendaSimpleFiltro f;
    // formaAntiga does not read ids, so a filter by id is checked against literal values only.
    f.ids = {QStringLiteral("v-duas-formas")};
    const auto lida = repo.getVendasSimple(f);
    ASSERT_EQ(lida.size(), 1u);
    // Form 2 is missing because the user cancelled it, while form 1 is deleted but not cancelled
    // and stays. In the amounts, 20 reads "20.0" since SQLite keeps a decimal part when it writes
    // a real as text.
    EXPECT_EQ(lida.front().formasPagamento, QStringLiteral("0,3,1"));
    EXPECT_EQ(lida.front().valoresPagamento, QStringLiteral("50.5,20.0,7.25"));
    EXPECT_EQ(lida.front().nfeNumero, 502);
    // Gives -1 unless exactly one sale comes back, so a missing or doubled sale fails the checks
    // below and is not read as a note number.
    const auto notaDe = [&repo](const char* id) {
        VendaSimpleFiltro porId;
        porId.ids = {QString::fromLatin1(id)};
        const auto l = repo.getVendasSimple(porId);
        return l.size() == 1 ? l.front().nfeNumero : -1;
    };
    EXPECT_EQ(notaDe("v-empate"), 601);
    EXPECT_EQ(notaDe("v-nota-sem-data"), 702);
}

}  // namespace
