/*
 * Checks a device's printer settings from the stored numbers up to the saved row, then two helpers
 * used by printer drivers. The validation and storage cases run through a service over the local
 * repository, with habilitada building a record that still lacks an address and erroAoSalvar
 * turning a refused save into text to compare. The storage case also changes the row with plain
 * SQL, to see how numbers without an enum value are read. The enum, plugin and error code cases
 * need no fixture.
 */
#include <gtest/gtest.h>

#include "db_test.h"
#include "modules/administrativo/impressora_config/impressora_config_service.h"
#include "qt_printers.h"
#include "shared/plugins/printer_plugin_base/elgin_error.h"
#include "shared/plugins/printer_plugin_base/printer_plugin_base.h"

namespace {

class ImpressoraConfigTest : public DbTest {
protected:
    ImpressoraConfigService service{std::make_shared<ImpressoraConfigRepositoryLocal>()};
};

// Leaves out name, serial, port and IP on purpose, so the communication type alone decides which
// required field a save complains about. Columns and width are filled, so they cause no error of
// their own.
ImpressoraConfigDto habilitada(EnumPrinterType tipo)
{
    ImpressoraConfigDto r;
    r.impressoraHabilitada = true;
    r.tipoComunicacaoImpressora = tipo;
    r.numeroColunas = 32;
    r.tamanhoBobinaImpressora = 58;
    r.configuracao = EnumPrinterMode::desabilitado;
    return r;
}

// An empty result means the save went through. Only AppException is turned into text; another
// exception type leaves the function and fails the test. The record is taken by value, so the
// caller's copy stays as it was.
QString erroAoSalvar(ImpressoraConfigService& s, ImpressoraConfigDto r)
{
    try {
        s.saveOrUpdate(r);
    } catch (const AppException& e) {
        return e.message();
    }
    return {};
}

}  // namespace

TEST(PrinterEnums, StoredValuesDescriptionsAndTheGapAtFive)
{
    EXPECT_EQ(PrinterMode::getByValue(6), EnumPrinterMode::modo3);
    // The stored values skip 5: modo3 is 6, and 5 gives none instead of the nearest mode.
    EXPECT_EQ(PrinterMode::getByValue(5), std::nullopt);
    EXPECT_EQ(PrinterMode::getByValue(std::nullopt), std::nullopt);
    EXPECT_EQ(PrinterType::getByValue(4), std::nullopt);
    EXPECT_EQ(PrinterType::getByValue(2), EnumPrinterType::network);
    EXPECT_EQ(PrinterMode::getByDescription(QStringLiteral("Modo 3")), EnumPrinterMode::modo3);
    // The lookup by description is case-sensitive: "Modo 3" is found and "modo 3" is not.
    EXPECT_EQ(PrinterMode::getByDescription(QStringLiteral("modo 3")), std::nullopt);
    EXPECT_EQ(PrinterMode::toString(EnumPrinterMode::modo1), QStringLiteral("EnumPrinterMode.modo1"));
    QStringList gavetas;
    for (auto g : GavetaDinheiroImpressora::values()) gavetas << GavetaDinheiroImpressora::descricao(g);
    EXPECT_EQ(gavetas, (QStringList{"Personalizado", "Bematech", "Daruma", "EPSON", "Elgin"}));
    EXPECT_EQ(GavetaDinheiroImpressora::comandoAbertura(EnumGavetaDinheiroImpressora::epson), QStringLiteral("27,112,0,25,250"));
    EXPECT_EQ(TamanhoBobinaImpressora::getByValue(80), EnumTamanhoBobinaImpressora::bobina80MM);
    EXPECT_EQ(TamanhoBobinaImpressora::getByValue(0), std::nullopt);
    EXPECT_EQ(TamanhoBobinaImpressora::getByValue(std::nullopt), std::nullopt);
}

TEST_F(ImpressoraConfigTest, AnEnabledPrinterNeedsItsAddressAndColumnsADisabledOneNothing)
{
    // Each prepared record lacks just one thing, so the expected message names the check that
    // stopped it.
    auto semColunas = habilitada(EnumPrinterType::network);
    semColunas.ipComunicacao = QStringLiteral("10.0.0.5:9100");
    semColunas.numeroColunas.reset();
    auto btSemSerial = habilitada(EnumPrinterType::bluetooth);
    btSemSerial.nomeImpressora = QStringLiteral("MPT-II");
    auto redeEmBranco = habilitada(EnumPrinterType::network);
    // Three spaces count as no address, so the required-field error must still come.
    redeEmBranco.ipComunicacao = QStringLiteral("   ");
    const struct {
        ImpressoraConfigDto record;
        QString erro;
    } casos[] = {
        {habilitada(EnumPrinterType::bluetooth), QStringLiteral("Nome da impressora bluetooth é obrigatório.")},
        {btSemSerial, QStringLiteral("Serial da impressora bluetooth é obrigatório.")},
        {habilitada(EnumPrinterType::usbSerial), QStringLiteral("Porta de comunicação da impressora é obrigatório.")},
        {redeEmBranco, QStringLiteral("IP de comunicação da impressora é obrigatório.")},
        {semColunas, QStringLiteral("Número de colunas da impressora é obrigatório.")},
    };
    for (const auto& c : casos) EXPECT_EQ(erroAoSalvar(service, c.record), c.erro);
    // Five refused saves leave the table without a row, so the checks run before anything is
    // written.
    EXPECT_FALSE(service.getFirst());

    // sdk needs no address; a disabled row without anything passes too.
    EXPECT_EQ(erroAoSalvar(service, habilitada(EnumPrinterType::sdk)), QString());
    // Uses the USB serial type without a port, which the enabled case above refuses, so the switch
    // alone makes the difference.
    ImpressoraConfigDto desligada;
    desligada.impressoraHabilitada = false;
    desligada.tipoComunicacaoImpressora = EnumPrinterType::usbSerial;
    desligada.numeroColunas = 32;
    desligada.tamanhoBobinaImpressora = 58;
    desligada.configuracao = EnumPrinterMode::desabilitado;
    EXPECT_EQ(erroAoSalvar(service, desligada), QString());
}

TEST_F(ImpressoraConfigTest, TheRowKeepsEveryFieldAndReadsUnknownNumbersAsNone)
{
    auto r = habilitada(EnumPrinterType::network);
    r.ipComunicacao = QStringLiteral("10.0.0.5:9100");
    r.configuracao = EnumPrinterMode::modo3;
    r.aumentarFonteImpressao = true;
    r.gavetaDinheiroHabilitado = true;
    r.gavetaComandoAbertura = QStringLiteral("27,112");
    r.tamanhoBobinaImpressora = 80;
    r.numeroColunas = 48;
    r = service.saveOrUpdate(r);
    auto lido = service.getFirst();
    ASSERT_TRUE(lido);
    // A null drawer model is stored as 0 and reads back as personalizado.
    EXPECT_EQ(lido->gavetaModeloImpressora, EnumGavetaDinheiroImpressora::personalizado);
    r.gavetaModeloImpressora = EnumGavetaDinheiroImpressora::personalizado;
    EXPECT_EQ(lido->configuracao, EnumPrinterMode::modo3);
    EXPECT_EQ(lido->ipComunicacao, r.ipComunicacao);
    EXPECT_EQ(lido->aumentarFonteImpressao, true);
    EXPECT_EQ(lido->gavetaDinheiroHabilitado, true);
    EXPECT_EQ(lido->numeroColunas, 48);
    EXPECT_EQ(lido->tamanhoBobinaImpressora, 80);

    // Written with SQL because the enums cannot express these numbers. 5 is the gap between the
    // modes and 9 is no known type; both must read as none without making the whole row
    // unreadable.
    db().execute(QStringLiteral("UPDATE impressora_config SET configuracao = 5, tipo_comunicacao_impressora = 9"));
    lido = service.getFirst();
    EXPECT_EQ(lido->configuracao, std::nullopt);
    EXPECT_EQ(lido->tipoComunicacaoImpressora, std::nullopt);

    // The device keeps its printer through the clearing for the centralised base.
    SQFLiteHelper::limparTabelasDoBanco();
    EXPECT_TRUE(service.getFirst());
}

TEST(PrinterPluginBase, NoTypeNoDriverAndAListedDeviceBecomesANewDisabledModeRecord)
{
    // The failure after the call catches the case where nothing is thrown, which the catch block
    // alone would let pass.
    try {
        PrinterPluginBase::getPluginByPrinterType(std::nullopt);
        ADD_FAILURE();
    } catch (const PrinterException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Comunicação com a impressora não suportada."));
    }
    EXPECT_FALSE(PrinterPluginBase::hasInnerPrinter());
    // For a Bluetooth device the address goes into the serial field, while IP and port stay empty.
    const auto r = PrinterPluginBase::parseFromPrinterDevice(
        {QStringLiteral("MPT-II"), QStringLiteral("00:11:22:33:44:55"), EnumPrinterType::bluetooth});
    EXPECT_EQ(r.serialImpressora, QStringLiteral("00:11:22:33:44:55"));
    EXPECT_EQ(r.ipComunicacao, QString());
    EXPECT_EQ(r.portaComunicacao, QString());
    EXPECT_EQ(r.configuracao, EnumPrinterMode::desabilitado);
    EXPECT_EQ(r.tamanhoBobinaImpressora, 58);
    EXPECT_EQ(r.numeroColunas, 32);
    // The record already has an id but no creation date.
    EXPECT_TRUE(r.base.id);
    EXPECT_FALSE(r.base.dataHoraCriado);
}

TEST(ElginErrorCodes, KnownCodesAndTheUnknownOnes)
{
    const auto e = ElginError::fromCode(-175);
    EXPECT_EQ(e.type, QStringLiteral("ERRO_ESCRITA_PORTA"));
    EXPECT_EQ(e.message, QStringLiteral("Erro de escrita na porta."));
    // The leading space belongs to the expected message; trimming it would break the comparison.
    EXPECT_EQ(ElginError::fromCode(-5).message, QStringLiteral(" Impressora não é uma impressora ELGIN."));
    // Unknown codes share one type, and the message carries the number: -500 ends in "(-500)".
    for (int code : {-1, -500}) {
        EXPECT_EQ(ElginError::fromCode(code).type, QStringLiteral("ERRO_DESCONHECIDO"));
        EXPECT_EQ(ElginError::fromCode(code).message, QStringLiteral("Erro desconhecido ou não capturado (%1)").arg(code));
    }
}
