/*
 * Checks the product service's queries and batch updates against a test database, and what the
 * photo service agrees to decode. The fixture joins the local repository to a sync service that
 * records what it is sent. Installing BaseAtiva moves the service from local writes to that sync
 * service, so a test saves its products first and installs it afterwards.
 */
#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include "db_test.h"
#include "modules/produto/services/prod_foto_service.h"
#include "modules/produto/services/prod_unidade_service.h"
#include "modules/produto/services/produto_service.h"
#include "shared/repositories/json_patch_document.h"

namespace {

// Reports the centralised base as on; nothing changes until a test installs it.
class BaseAtiva : public IBaseCentralizadaContext {
public:
    bool ativada() const override { return true; }
    QString idDispositivo() const override { return BaseCentralizadaContext::kIdDispositivoPadrao; }
};

// Stands for the "produtos" endpoint: keeps the documents and answers with no product.
class ProdutosRecebidos : public IProdutoSincService {
public:
    ProdutoDto post(const ProdutoDto& p) override { return p; }
    ProdutoDto put(const ProdutoDto& p) override { return p; }
    std::vector<ProdutoDto> updatePatch(const JsonPatchDocument& d) override
    {
        // Kept as the serialised text, so the tests can check the order of keys and ids as well as
        // their presence.
        documentos.push_back(QString::fromStdString(d.toJson().dump()));
        return {};
    }
    // One entry per call, in call order.
    QStringList documentos;
};

class ProdutoServiceTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        (void)db();
        repo = std::make_shared<ProdutoRepositoryLocal>();
        service = std::make_shared<ProdutoService>(repo, sinc);
    }
    // Saves a product with a unit, group and subgroup taken from the database, which must already
    // hold them, and returns it as read back.
    ProdutoDto salvar(const QString& descricao, double estoque, EnumTipoProdutoComposicao tipo = EnumTipoProdutoComposicao::normal)
    {
        ProdutoDto p = ProdutoDto::novo();
        p.descricao = descricao;
        p.prodUnidade = *ProdUnidadeService(std::make_shared<ProdUnidadeRepositoryLocal>()).getUnidadePadrao();
        const QVariant grupo = db().scalar(QStringLiteral("SELECT id_prod_grupo FROM prod_grupo"));
        const QVariant sub = db().scalar(QStringLiteral("SELECT id_prod_subgrupo FROM prod_subgrupo"));
        p.prodGrupo->base.id = grupo.toString();
        p.prodSubgrupo->base.id = sub.toString();
        p.origemMercadoria = &OrigemMercadoriaDto::lista().front();
        p.tipoProdutoComposicao = tipo;
        // A multi-flavour product is given its own extra part before it is saved.
        if (tipo == EnumTipoProdutoComposicao::multissabor) p.prodMultissabor = std::make_shared<ProdMultissaborDto>();
        service->saveOrUpdate(p);
        // The stock is written by SQL after the save; 0 skips this and leaves what the save
        // stored.
        if (estoque != 0)
            db().execute(QStringLiteral("UPDATE produto SET qtd_estoque = ? WHERE id_produto = ?"), {estoque, *p.base.id});
        // Read after the update, so the copy returned carries the stock too.
        return *service->getById(p.base.id);
    }
    std::shared_ptr<ProdutosRecebidos> sinc = std::make_shared<ProdutosRecebidos>();
    std::shared_ptr<ProdutoRepositoryLocal> repo;
    std::shared_ptr<ProdutoService> service;
};

}  // namespace

TEST_F(ProdutoServiceTest, ConsultasPorCondicao)
{
    const ProdutoDto com = salvar(QStringLiteral("Com estoque"), 3);
    salvar(QStringLiteral("Sem estoque"), 0);
    salvar(QStringLiteral("Negativo"), -2);
    const ProdutoDto pizza = salvar(QStringLiteral("Pizza"), 0, EnumTipoProdutoComposicao::multissabor);
    QStringList nomes;
    for (const ProdutoDto& p : service->getApenasProdutosComEstoque()) nomes << *p.descricao;
    // Sorted here because the order of the query is not under test.
    nomes.sort();
    // Pizza has a stock of 0 and still counts, being multi-flavour, while the negative stock is
    // left out.
    EXPECT_EQ(nomes, (QStringList{QStringLiteral("Com estoque"), QStringLiteral("Pizza")}));
    EXPECT_EQ(service->getProdutosTipoNormal().size(), 3u);
    // An empty list of ids must mean no product, not a query without a condition.
    EXPECT_TRUE(service->getByListIds({}).empty());
    EXPECT_TRUE(service->getMultissaboresIFood(QStringList{}).empty());
    EXPECT_EQ(service->getByListIds({*com.base.id, *pizza.base.id}).size(), 2u);
    // An id never enters the SQL text.
    EXPECT_TRUE(service->getByListIds({QStringLiteral("x') OR 1=1 --")}).empty());
    // A blank barcode is no barcode: it finds nothing, not the whole catalogue.
    for (const char* codigo : {"", " ", "  ", "\t"}) EXPECT_TRUE(service->getByCodigoBarras(QString::fromLatin1(codigo)).empty()) << codigo;
}

TEST_F(ProdutoServiceTest, NcmEmLoteNumaTransacaoOuNumPatch)
{
    ProdutoDto a = salvar(QStringLiteral("A"), 0);
    ProdutoDto b = salvar(QStringLiteral("B"), 0);
    a.ncm = QStringLiteral("22021000");
    b.ncm = QStringLiteral("19059090");
    ProdutoDto nunca = ProdutoDto::novo();
    nunca.ncm = QStringLiteral("11111111");
    // One product never saved: the whole list is refused and nothing changes.
    EXPECT_THROW(service->updateNcm({a, nunca}), AppException);
    // The valid product comes first in the refused list, so 0 shows that it was not written before
    // the refusal either.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM produto WHERE ncm IS NOT NULL")).toInt(), 0);
    service->updateNcm({a, b});
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM produto WHERE ncm IS NOT NULL")).toInt(), 2);

    // With the centralised base: one PATCH, the ids sorted and the positions following them.
    BaseCentralizadaContext::install(std::make_shared<BaseAtiva>());
    // The ids are generated, so either may be the smaller. The call below passes the larger one
    // first, which leaves the service to do the sorting.
    const bool aAntes = *a.base.id < *b.base.id;
    service->updateNcm({aAntes ? b : a, aAntes ? a : b});
    ASSERT_EQ(sinc->documentos.size(), 1);
    const QString menor = aAntes ? *a.base.id : *b.base.id;
    // Pins "Ids" as the first key and the smaller id as its first entry.
    EXPECT_TRUE(sinc->documentos[0].startsWith(QStringLiteral("{\"Ids\":[\"") + menor)) << sinc->documentos[0].toStdString();
    // The number before the slash is the position in "Ids": 0 is the smaller id and 1 the other.
    EXPECT_TRUE(sinc->documentos[0].contains(QStringLiteral("\"0/Ncm\"")));
    EXPECT_TRUE(sinc->documentos[0].contains(QStringLiteral("\"1/Ncm\"")));
    service->updateIdIFood(a);
    // The second call adds the second document; with one product, both fields sit at position 0.
    EXPECT_TRUE(sinc->documentos[1].contains(QStringLiteral("0/IdProdutoIFood")));
    EXPECT_TRUE(sinc->documentos[1].contains(QStringLiteral("0/VendidoNoIFood")));
}

TEST_F(ProdutoServiceTest, BaseAtivaSemSincronizacaoRecusaSemGravar)
{
    // Built without a sync service, so with the base on it has nowhere to send the product and
    // must refuse.
    auto semSinc = std::make_shared<ProdutoService>(repo);
    BaseCentralizadaContext::install(std::make_shared<BaseAtiva>());
    ProdutoDto p = ProdutoDto::novo();
    p.descricao = QStringLiteral("X");
    EXPECT_THROW(semSinc->saveOrUpdate(p), AppException);
    // A fallback to the local database would leave a row here.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM produto")).toInt(), 0);
    auto fotos = std::make_shared<ProdFotoService>(std::make_shared<ProdFotoRepositoryLocal>());
    ProdFotoDto f;
    f.idProduto = QStringLiteral("p");
    EXPECT_THROW(fotos->saveOrUpdate(f), AppException);
}

TEST(ProdFotoDecodeTest, ImagemGrandeDemaisNaoEhDecodificada)
{
    QImage pequena(600, 600, QImage::Format_RGB32);
    pequena.fill(Qt::red);
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    pequena.save(&b, "PNG");
    // An ordinary picture is decoded at its full size, so the refusal below is due to the altered
    // header.
    EXPECT_EQ(ProdFotoService::decodificar(png).size(), QSize(600, 600));
    EXPECT_TRUE(ProdFotoService::decodificar(QByteArray("not an image")).isNull());
    // A header claiming 100000 x 100000 pixels is refused before any allocation.
    QByteArray enorme = png;
    const char dim[8] = {0, 1, char(0x86), char(0xA0), 0, 1, char(0x86), char(0xA0)};
    // In a PNG the width and height come after the 8-byte signature and the first chunk's 4-byte
    // length and 4-byte name, so at 8 + 4 + 4 = 16. They take four bytes each, which makes the 8
    // replaced.
    enorme.replace(16, 8, QByteArray(dim, 8));
    EXPECT_TRUE(ProdFotoService::decodificar(enorme).isNull());
}
