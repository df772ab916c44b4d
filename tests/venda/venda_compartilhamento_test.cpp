/*
 * Checks which receipts are produced when a sale is shared, what they are called and whether they
 * travel as one PDF or as an archive, and then the state kept for the last sale. The receipt
 * writer and the share plugin are replaced by recording doubles: the first creates small files in
 * the temporary folder, the second keeps the paths and name it was given. The fixture waits for
 * each coroutine to end before a test looks at those records.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include "components/component_test.h"
#include "modules/pdv/submodules/venda/services/venda_compartilhamento.h"
#include "modules/pdv/submodules/venda/stores/ultima_venda_store.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "venda_test_support.h"
#include "work_dir_test.h"

namespace {

// Receipts written as the real ones are: a file in the temporary folder under its own name.
class ComprovantesEmArquivo : public IVendaComprovantesPdf {
public:
    // The thread that wrote the latest receipt. It is written on the worker and read by the test
    // only after the awaited share has finished.
    QThread* thread = nullptr;
    // Creates the file under temp in the current directory, adding missing folders, and returns
    // its full path. A second call with the same name overwrites the first file.
    QString escrever(const QString& nome)
    {
        thread = QThread::currentThread();
        const QString p = QDir(QDir::current().filePath(QStringLiteral("temp"))).filePath(nome);
        QDir().mkpath(QFileInfo(p).path());
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        f.write("%PDF-1.4");
        return p;
    }
    QString comprovanteNaoFiscal(const DadosEmpresaDto&, const VendaDto& v) override
    {
        return escrever(QStringLiteral("venda_n%1").arg(v.codigoVenda.value_or(0)));
    }
    QString conferencia(const DadosEmpresaDto&, const VendaDto&) override { return escrever(QStringLiteral("conferencia123")); }
    QString recebimento(const DadosEmpresaDto&, const VendaDto& v) override
    {
        return escrever(QStringLiteral("recebimento_venda_n%1").arg(v.codigoVenda.value_or(0)));
    }
    QString carne(const DadosEmpresaDto&, const VendaDto& v, const std::vector<ContaPagarReceberDto>&) override
    {
        // This name already ends in .pdf while the other three have no extension, so the service
        // meets both kinds and must still give each a proper final name.
        return escrever(QStringLiteral("carne_crediario_venda_n%1.pdf").arg(v.codigoVenda.value_or(0)));
    }
};

// Answers through the awaited form only: the blocking one would hold the UI thread.
class ShareGravador : public SharePlugin {
public:
    QStringList arquivos;
    QString nome;
    int chamadas = 0;
    // Records a failure if the service ever takes the blocking route, then returns no response so
    // that the test can carry on.
    std::optional<SharePluginResponse> shareFiles(const QStringList&, const QString&, std::optional<EnumSharingMode>) override
    {
        ADD_FAILURE() << "blocking share used";
        return std::nullopt;
    }
    // The list and the name are taken by value, so they live in the coroutine's own frame. The
    // response carries the first path, or an empty string if the list is empty.
    QCoro::Task<std::optional<SharePluginResponse>> awaitShareFiles(QStringList files, QString name,
                                                                      std::optional<EnumSharingMode>) override
    {
        ++chamadas;
        arquivos = files;
        nome = name;
        co_return SharePluginResponse{files.value(0), EnumSharingMode::SO};
    }
};

class VendaCompartilhamentoTest : public test_support::WorkDirTest {
protected:
    std::shared_ptr<ComprovantesEmArquivo> pdf = std::make_shared<ComprovantesEmArquivo>();
    // Must stay declared above servico, which receives its address: members are built in this
    // order and destroyed in reverse.
    ShareGravador share;
    VendaCompartilhamento servico{{pdf, nullptr, &share}};

    // The fixed values explain the expected names: device 1 and sale 5 give 001.5, and the
    // creation time gives 06-03-2026 19-05-09.
    static VendaDto venda(EnumTipoVenda tipo, bool itemCancelado = false)
    {
        VendaDto v;
        v.tipoVenda = tipo;
        v.codigoDispositivo = 1;
        v.codigoVenda = 5;
        v.base.dataHoraCriado = QDateTime(QDate(2026, 3, 6), QTime(19, 5, 9));
        VendaItemDto i;
        i.cancelado = itemCancelado;
        v.vendaItens.append(i);
        return v;
    }
    // Starts the task, waits until it is done, and then rethrows its error or returns its value.
    // The wait uses EXPECT because the ASSERT macros only compile in functions returning void.
    template <typename T>
    T esperar(QCoro::Task<T> t)
    {
        auto o = startTask(std::move(t));
        EXPECT_TRUE(waitUntil([&] { return o->done; }));
        if (o->error) std::rethrow_exception(o->error);
        if constexpr (!std::is_void_v<T>) return *o->value;
    }
};

}  // namespace

TEST_F(VendaCompartilhamentoTest, FileSetAndNames)
{
    const DadosEmpresaDto empresa{};
    // A counter sale: one PDF under its final name, no archive.
    auto r = esperar(servico.compartilharVendaNaoFiscal(empresa, {}, venda(EnumTipoVenda::negociacao)));
    ASSERT_TRUE(r.has_value());
    EXPECT_NE(pdf->thread, QThread::currentThread());  // the receipts are written on a worker
    ASSERT_EQ(share.arquivos.size(), 1);
    // The writer called this file venda_n5; the service has renamed it before sharing.
    EXPECT_EQ(QFileInfo(share.arquivos[0]).fileName(), QStringLiteral("Comprovante nao fiscal 06-03-2026 19-05-09.pdf"));
    EXPECT_TRUE(QFile::exists(share.arquivos[0]));
    EXPECT_EQ(share.nome, QStringLiteral("Negociação 001.5"));

    // Every item cancelled and nothing else: nothing is shared.
    share.chamadas = 0;
    // The call counter was cleared just above because the first sale had already raised it to one.
    EXPECT_FALSE(esperar(servico.compartilharVendaNaoFiscal(empresa, {}, venda(EnumTipoVenda::negociacao, true))).has_value());
    EXPECT_EQ(share.chamadas, 0);

    // A delivery with store-credit receivables: the conference and the booklet in one archive.
    r = esperar(servico.compartilharVendaNaoFiscal(empresa, {ContaPagarReceberDto{}}, venda(EnumTipoVenda::delivery)));
    // Two receipts are made, yet a single path is shared, because both go into the zip.
    ASSERT_EQ(share.arquivos.size(), 1);
    EXPECT_EQ(QFileInfo(share.arquivos[0]).fileName(), QStringLiteral("Negociação 001.5.zip"));
    // The separate PDFs remain in the temporary folder beside the archive, already under their
    // final names.
    EXPECT_TRUE(QFile::exists(QDir(QStringLiteral("temp")).filePath(QStringLiteral("Carne 06-03-2026 19-05-09.pdf"))));
    EXPECT_TRUE(QFile::exists(QDir(QStringLiteral("temp")).filePath(QStringLiteral("Conferencia 06-03-2026 19-05-09.pdf"))));
}

TEST(UltimaVendaStoreTest, PanelStateAndReset)
{
    venda_test::TimersManuais timers;
    UltimaVendaStore s;
    EXPECT_FALSE(s.temVenda());
    EXPECT_FALSE(s.isDelivery());
    auto v = VendaStoreFactory::fromDto(std::nullopt);
    s.setVenda(v);
    EXPECT_TRUE(s.temVenda());
    // Holding a sale is not enough: once its id is removed, the store reports that it has none.
    v->base.modify([](BaseStoreFields& b) { b.id.reset(); });
    EXPECT_FALSE(s.temVenda());

    int mudancas = 0;
    // Both values are watched as a pair, so a count of one shows that the setter changes them in a
    // single step. Two separate notifications would give 2.
    Reaction<std::pair<bool, std::optional<QString>>> r(
        [&] { return std::make_pair(s.finalizadaComPendencia(), s.mensagemFinalizadaComPendencia()); }, [&](const auto&) { ++mudancas; });
    s.setFinalizadaComPendencia(true, QStringLiteral("Comprovantes não impressos"));
    EXPECT_EQ(mudancas, 1);
    EXPECT_TRUE(s.finalizadaComPendencia());
    EXPECT_EQ(s.mensagemFinalizadaComPendencia(), QStringLiteral("Comprovantes não impressos"));

    // Everything is given a non-default value first, so that reset has something to clear.
    s.setLoader(true);
    s.setAnimation(true);
    s.contasPagarReceber.push_back(ContaPagarReceberDto{});
    s.reset();
    EXPECT_FALSE(s.venda.peek());
    EXPECT_TRUE(s.contasPagarReceber.empty());
    EXPECT_FALSE(s.loader.peek());
    EXPECT_FALSE(s.animation.peek());
    EXPECT_FALSE(s.finalizadaComPendencia());
    EXPECT_TRUE(s.mensagemFinalizadaComPendencia().isEmpty());
}
