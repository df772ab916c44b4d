// The digital-menu QR codes: addresses, pictures read back by a real decoder, the ZIP and the
// hand-over to the share.
#include <QImage>

#include "mesas_config_fixture.h"
#include "modules/administrativo/config_mesas_comandas/submodules/mesa_config/mesa_config_controller.h"
#include "modules/administrativo/config_mesas_comandas/utils/qr_code_mesas_comandas_utils.h"
#include "platform_fakes.h"
#include "shared/plugins/share_plugin.h"
#include "shared/utils/zip_utils.h"

using namespace mesas_config_test;

namespace {

// Runs the menu QR tests on the base fixture's database with a fixed menu host in the environment,
// so the expected addresses can be written out in full.
class QRCodeMesasComandasTest : public MesasConfigTest {
protected:
    void SetUp() override
    {
        MesasConfigTest::SetUp();
        qputenv("MENU_DIGITAL_HOST", "menu.teste.local");
    }
    void TearDown() override
    {
        // The variable belongs to the whole process, so it is taken out again before the base
        // tears down; otherwise later tests in the same run would still see this host.
        qunsetenv("MENU_DIGITAL_HOST");
        MesasConfigTest::TearDown();
    }
    // Deletes before inserting, so the table holds just this one configuration however often a
    // test calls it. A null QVariant for `subdominio` is stored as SQL NULL, a different case from
    // a blank text.
    void catalogo(bool menu, const QVariant& subdominio)
    {
        db().execute(QStringLiteral("DELETE FROM config_catalogo"));
        db().execute(QStringLiteral("INSERT INTO config_catalogo (id_config_catalogo, data_hora_criado, menu_digital_habilitado, "
                                    "cor_primaria, cor_secundaria, subdominio) VALUES ('cat', '2026-01-01T10:00:00', ?, '#000', '#fff', ?)"),
                     {menu ? 1 : 0, subdominio});
    }
    // Wires a controller to the local repositories and loads it. Tests that change the catalogue
    // call this again afterwards, so that the new controller loads with the new settings in place.
    std::shared_ptr<MesaConfigController> mesas()
    {
        MesaConfigController::Dependencias d;
        d.repository = std::make_shared<MesaConfigRepositoryLocal>();
        d.service = std::make_shared<MesaConfigService>(d.repository, nullptr);
        d.catalogo = std::make_shared<ConfiguracaoCatalogoRepositoryLocal>();
        auto c = std::make_shared<MesaConfigController>(std::move(d));
        // EXPECT rather than ASSERT, because the fatal form cannot be used in a function that
        // returns a value; a failed load is reported and the controller still comes back.
        EXPECT_FALSE(executar(c->load()));
        return c;
    }
};

// The picture is 580 px with a white 40-px frame round a 500-px code that a decoder reads back
// as the address.
TEST_F(QRCodeMesasComandasTest, OnePictureIsTheFramedCodeOfTheAddress)
{
    const QRCodeContent comanda{QStringLiteral("loja"), 25, false};
    EXPECT_EQ(comanda.montarUrl(), QStringLiteral("https://loja.menu.teste.local/#/comanda/25"));
    const QString png = QRCodeMesasComandasUtils::gerarQRCode(comanda);
    EXPECT_EQ(QFileInfo(png).fileName(), QStringLiteral("Comanda_25.png"));
    EXPECT_EQ(QFileInfo(png).absolutePath(), QFileInfo(pathOf(QStringLiteral("temp"))).absoluteFilePath());
    const QImage imagem(png);
    // Fatal, since the loops below address pixels up to 579 and mean nothing on a picture of
    // another size.
    ASSERT_EQ(imagem.size(), QSize(580, 580));
    // `i` runs along a side and `d` goes 0 to 39 into the frame; the four points are the top,
    // bottom, left and right edges, so one pass covers the whole frame.
    for (int i = 0; i < 580; ++i)
        for (int d = 0; d < 40; ++d)
            for (const QPoint p : {QPoint(i, d), QPoint(i, 579 - d), QPoint(d, i), QPoint(579 - d, i)})
                ASSERT_EQ(imagem.pixel(p), qRgb(255, 255, 255)) << p.x() << "," << p.y();
    // The finder patterns start at the code's corners.
    EXPECT_EQ(imagem.pixel(40, 40), qRgb(0, 0, 0));
    // The code spans 40 to 40 + 500 - 1 = 539. The bottom right corner is left out because a QR
    // code has no finder pattern there.
    EXPECT_EQ(imagem.pixel(539, 40), qRgb(0, 0, 0));
    EXPECT_EQ(imagem.pixel(40, 539), qRgb(0, 0, 0));
    EXPECT_EQ(decodificar(png), comanda.montarUrl());

    // `value(0)` gives an empty path if no file was made, so the checks below fail instead of
    // reading past the end. The `true` flag selects the mesa form of both the file name and the
    // address.
    const QString mesa = QRCodeMesasComandasUtils::gerarArquivos({{QStringLiteral("bar"), 7, true}}).value(0);
    EXPECT_EQ(QFileInfo(mesa).fileName(), QStringLiteral("Mesa_7.png"));
    EXPECT_EQ(decodificar(mesa), QStringLiteral("https://bar.menu.teste.local/#/mesa/7"));
}

// The range takes the active numbers only, added ones too; several codes go out as one ZIP in
// number order, handed to the share.
TEST_F(QRCodeMesasComandasTest, RangeOfActiveNumbersGoesOutAsOneZip)
{
    // 200 lies outside the range 1 to 100 asked for later, and 30 is removed before the query, so
    // neither may appear in the result.
    for (qint64 n : {10, 20, 30, 200}) mesa(QStringLiteral("m%1").arg(n), n);
    auto c = mesas();
    struct Caso {
        bool menu;
        QVariant subdominio;
        QString erro;
    };
    const Caso casos[] = {
        {false, QStringLiteral("loja"), QStringLiteral("Habilite o Menu Digital para gerar os QR Codes.")},
        {true, QVariant(), QStringLiteral("Informe o subdomínio do Menu Digital para gerar os QR Codes.")},
        {true, QStringLiteral("  "), QStringLiteral("Informe o subdomínio do Menu Digital para gerar os QR Codes.")},
    };
    EXPECT_EQ(erro([&] { c->conferirQRCodes(); }), QStringLiteral("Habilite o Menu Digital para gerar os QR Codes."));
    // The first case has a usable subdomain, so the disabled menu alone must stop it; a null and a
    // blank subdomain must end in the same message.
    for (const Caso& k : casos) {
        catalogo(k.menu, k.subdominio);
        auto outro = mesas();
        EXPECT_EQ(erro([&] { outro->conferirQRCodes(); }), k.erro);
    }
    catalogo(true, QStringLiteral("loja"));
    c = mesas();
    // The range queries below must already see both edits: 30 is gone and 5, added last, is in.
    c->remover(30, 30);
    c->adicionar(5, 5);
    EXPECT_EQ(erro([&] { c->conteudosQRCode(21, 29); }), QStringLiteral("Nenhuma mesa encontrada nessa faixa de numeração."));
    const std::vector<QRCodeContent> conteudos = c->conteudosQRCode(1, 100);
    std::vector<qint64> numeros;
    for (const QRCodeContent& q : conteudos) numeros.push_back(q.numero);
    // 5 comes first although it was added after 10 and 20, so the order is by number and not by
    // insertion.
    EXPECT_EQ(numeros, (std::vector<qint64>{5, 10, 20}));

    platform_test::FakeShareUi ui;
    platform_test::FakeUrlOpener urls;
    platform_test::FakeUploader uploader;
    ShareServices servicos{ui, urls, uploader};
    SharePluginFilePicker share(servicos);
    const QString destino = pathOf(QStringLiteral("salvo.zip"));
    // The fake's answers have to be in place before the task starts, because the share asks for
    // them while it runs.
    ui.modes = {EnumSharingMode::SO};
    ui.savePaths = {destino};
    auto out = startTask(QRCodeMesasComandasUtils::gerarECompartilhar(conteudos, share));
    ASSERT_TRUE(waitUntil([&] { return out->done; }, 20000));
    // The error is checked before the value is touched, and the value, itself empty when nothing
    // was handed over, before its `location` is read.
    ASSERT_FALSE(out->error) << mensagem(out->error).toStdString();
    ASSERT_TRUE(*out->value);
    EXPECT_EQ((*out->value)->location, destino);
    EXPECT_EQ(ui.proposedNames, QStringList{QStringLiteral("QR Codes.zip")});
    // Read back from the saved copy alone.
    for (const QString& n : {"Mesa_5.png", "Mesa_10.png", "Mesa_20.png"}) QFile::remove(pathOf(QStringLiteral("temp/") + n));
    const QStringList entradas = ZipUtils::extract(destino);
    QStringList nomes;
    for (const QString& e : entradas) nomes << QFileInfo(e).fileName();
    // Number order, not text order, which would put Mesa_10 and Mesa_20 before Mesa_5.
    EXPECT_EQ(nomes, (QStringList{"Mesa_5.png", "Mesa_10.png", "Mesa_20.png"}));
    EXPECT_EQ(decodificar(entradas.value(1)), QStringLiteral("https://loja.menu.teste.local/#/mesa/10"));

    // Dismissing the choice of way hands nothing over.
    auto cancelado = startTask(QRCodeMesasComandasUtils::gerarECompartilhar({conteudos[0]}, share));
    ASSERT_TRUE(waitUntil([&] { return cancelado->done; }, 20000));
    ASSERT_FALSE(cancelado->error);
    // A dismissed choice ends as an empty result without an error, so callers can tell it from a
    // failure.
    EXPECT_FALSE(*cancelado->value);
}

// An address too long for any QR code is refused with the number it was for.
TEST_F(QRCodeMesasComandasTest, UnencodableAddressNamesTheNumber)
{
    // The largest QR code holds 7089 characters even when they are all digits, so 8000 letters fit
    // in no version at any correction level.
    const QRCodeContent enorme{QString(8000, QLatin1Char('a')), 3, true};
    EXPECT_EQ(erro([&] { QRCodeMesasComandasUtils::gerarQRCode(enorme); }), QStringLiteral("QR Code inválido ao gerar para a mesa 3."));
}

}  // namespace
