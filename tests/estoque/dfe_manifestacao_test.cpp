/*
 * Checks how manifestarDFe() acknowledges stored purchase invoices at the fake authority: batch
 * sizes, the reaction to each result code, a refused batch, an empty list and a company identified
 * by CPF. A test stores summaries with resumos(), may queue answers with roteirizar(), runs the
 * service and then compares the recorded requests with the flags in the database. Queued answers
 * are used up one per request, so they must be queued before the call and in the order of the
 * expected batches.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "dfe_fixture.h"

using namespace dfe_teste;

namespace {

class ManifestacaoDfeTest : public DfeTest {
protected:
    // Stored summaries of the keys 1..n, still to be manifested.
    std::vector<NotaFiscalCompraDto> resumos(int n, int primeira = 1)
    {
        std::vector<NotaFiscalCompraDto> out;
        // primeira skips keys already in use: resumos(1, 2) stores just chave(2).
        for (int i = primeira; i < primeira + n; ++i) out.push_back(resumoArmazenado(chave(i)));
        return out;
    }
    // Reads the row anew on each call. The key must be stored, as the result is dereferenced
    // directly.
    bool manifestada(int i) { return notas->getByChaveAcesso(chave(i))->manifestacaoRealizada; }
    // The events of each manifestation request, in order.
    std::vector<size_t> eventosPorPedido() const
    {
        std::vector<size_t> out;
        for (const auto& r : sefaz.recebidos()) {
            if (r.servico != Servico::recepcaoEventoNacional) continue;
            size_t n = 0;
            // The space in the pattern matches the start tag with its attributes and leaves out
            // longer element names. Searching on from p + 1 steps past the last hit.
            for (size_t p = r.body.find("<evento "); p != std::string::npos; p = r.body.find("<evento ", p + 1)) ++n;
            out.push_back(n);
        }
        return out;
    }
    // codigos sets the result code per key and omitidas names keys the answer leaves out. Keys in
    // neither get the fake's default result.
    static FakeSefaz::Roteiro porChave(std::map<int, int> codigos, std::set<int> omitidas = {})
    {
        FakeSefaz::Roteiro r;
        for (const auto& [i, c] : codigos) r.cStatPorChave[chave(i).toStdString()] = c;
        for (int i : omitidas) r.chavesOmitidas.insert(chave(i).toStdString());
        return r;
    }
};

TEST_F(ManifestacaoDfeTest, SignedAcknowledgementsGoInBatchesOfTwentyAndMarkEveryInvoice)
{
    service->manifestarDFe(resumos(45));

    // The fake validates each batch against its schema and checks every signature with xmlsec1.
    EXPECT_EQ(eventosPorPedido(), (std::vector<size_t>{20, 20, 5}));
    // 128 is the status of the batch as a whole; the outcome of the single events shows in the
    // flags checked next.
    for (const auto& r : sefaz.recebidos()) EXPECT_EQ(r.cStat, 128);
    EXPECT_TRUE(notas->getAllNotasSemManifestacao().empty());

    const std::string primeiro = sefaz.recebidos().front().body;
    // Returns the text of the first element of that name, so it describes the first event. For
    // "idLote" the value starts at a + 8, six letters plus the two brackets, and ends before the
    // next "<".
    const auto texto = [&](const char* nome) {
        const size_t a = primeiro.find(std::string("<") + nome + ">");
        return a == std::string::npos ? std::string() : primeiro.substr(a + strlen(nome) + 2, primeiro.find('<', a + 1) - a - strlen(nome) - 2);
    };
    EXPECT_EQ(texto("idLote"), "000000000000000");
    EXPECT_EQ(texto("cOrgao"), "91");
    EXPECT_EQ(texto("tpAmb"), "2");
    EXPECT_EQ(texto("CNPJ"), amostras::kCnpj.toStdString());
    EXPECT_EQ(texto("descEvento"), "Ciencia da Operacao");
    // Converting to a fixed offset makes the ISO text end in the offset, such as -03:00 on a
    // machine at UTC-3.
    EXPECT_EQ(texto("dhEvento"), agora.toOffsetFromUtc(agora.offsetFromUtc()).toString(Qt::ISODate).toStdString());
    // "ID", the event type 210210, the 44-digit key and the sequence 01 give 54 characters.
    EXPECT_NE(primeiro.find("Id=\"ID210210" + chave(1).toStdString() + "01\""), std::string::npos);
}

TEST_F(ManifestacaoDfeTest, EachResultCodeMarksRetriesOrReports)
{
    const std::vector<NotaFiscalCompraDto> lista = resumos(7);
    // 1 registered, 2 registered unlinked, 3 duplicate, 4 unhandled, 5 and 7 out of time, 6 left out.
    sefaz.roteirizar(Servico::recepcaoEventoNacional, porChave({{1, 135}, {2, 136}, {3, 573}, {4, 999}, {5, 596}, {7, 596}}, {6}));
    // Answers the second request: 5 is now registered, while 7 is refused again and gets no third
    // try.
    sefaz.roteirizar(Servico::recepcaoEventoNacional, porChave({{5, 135}, {7, 596}}));

    service->manifestarDFe(lista);

    // A duplicate (3) counts as done, and the unhandled code (4) marks its invoice too but is also
    // reported. Key 6 got no result and stays pending.
    for (int i : {1, 2, 3, 4, 5}) EXPECT_TRUE(manifestada(i)) << i;
    for (int i : {6, 7}) EXPECT_FALSE(manifestada(i)) << i;
    // The refused acknowledgements become confirmations, for those two alone.
    EXPECT_EQ(eventosPorPedido(), (std::vector<size_t>{7, 2}));
    const auto recebidos = sefaz.eventosRecebidos();
    EXPECT_EQ(std::vector<std::string>(recebidos.end() - 2, recebidos.end()),
              (std::vector<std::string>{"210200/" + chave(5).toStdString(), "210200/" + chave(7).toStdString()}));
    EXPECT_NE(sefaz.recebidos().back().body.find("Confirmacao da Operacao"), std::string::npos);
    // Only 999 is reported; the second refusal of key 7 is not.
    ASSERT_EQ(eventos->manifestacoes.size(), 1u);
    EXPECT_EQ(eventos->manifestacoes[0], std::make_tuple(QStringLiteral("999"), chave(4), EnumTipoManifestacao::cienciaOperacao));
    // The other status fields of the invoices stay as they were.
    EXPECT_EQ(notas->getByChaveAcesso(chave(1))->situacao, EnumSituacaoNotaFiscalCompra::aguardandoXml);
}

TEST_F(ManifestacaoDfeTest, ARefusedBatchMarksNothingOfItsPass)
{
    const std::vector<NotaFiscalCompraDto> lista = resumos(25);
    // The default answer for the first batch, so that the refusal meets the second.
    sefaz.roteirizar(Servico::recepcaoEventoNacional, FakeSefaz::Roteiro{});
    FakeSefaz::Roteiro recusado;
    recusado.cStatLote = 656;
    sefaz.roteirizar(Servico::recepcaoEventoNacional, recusado);

    EXPECT_EQ(falha([&] { service->manifestarDFe(lista); }), QStringLiteral("Rejeição: Consumo Indevido"));

    EXPECT_EQ(eventosPorPedido(), (std::vector<size_t>{20, 5}));
    // Even the 20 invoices of the accepted batch stay pending, because a refusal in the pass keeps
    // its earlier results from being marked.
    EXPECT_EQ(notas->getAllNotasSemManifestacao().size(), 25u);
}

TEST_F(ManifestacaoDfeTest, NothingToSendNeedsNothing)
{
    // With neither certificate nor company available, the call can succeed only if an empty list
    // needs neither.
    certificado.reset();
    empresa.reset();
    service->manifestarDFe({});
    EXPECT_TRUE(sefaz.recebidos().empty());
}

TEST_F(ManifestacaoDfeTest, ACompanyWithCpfSignsAsCpfAndOtherDocumentsAreRefused)
{
    // Takes effect without a new service, since the company is read when needed. Eleven digits
    // select the CPF element.
    empresa->cpfCnpj = QStringLiteral("52998224725");
    service->manifestarDFe(resumos(1));
    EXPECT_TRUE(manifestada(1));
    EXPECT_NE(sefaz.recebidos().back().body.find("<CPF>52998224725</CPF>"), std::string::npos);

    empresa->cpfCnpj = QStringLiteral("123");
    EXPECT_TRUE(falha([&] { service->manifestarDFe(resumos(1, 2)); }).contains(QStringLiteral("CPF/CNPJ do autor do evento")));
    // Still the one request from above: the invalid document is refused before anything is sent.
    EXPECT_EQ(sefaz.quantidade(Servico::recepcaoEventoNacional), 1u);
}

}  // namespace
