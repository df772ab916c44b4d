/*
 * Checks the JSON that event records and the device map turn into: key order, default values and
 * the text used for unknown data. Records are filled in, encoded with toMap() and compared as text
 * or as a list of keys. The device map is built by DeviceInfoUtils::getAll from callbacks that
 * each case supplies.
 */
#include <gtest/gtest.h>

#include "dadorim/src/device_info_utils.h"
#include "dadorim/src/entidades.h"

using Json = nlohmann::ordered_json;
using namespace dadorim;

namespace {

// Lists the keys in stored order. ordered_json keeps insertion order, so comparing this list also
// checks the sequence.
std::vector<std::string> chaves(const Json& j)
{
    std::vector<std::string> r;
    for (auto it = j.begin(); it != j.end(); ++it) r.push_back(it.key());
    return r;
}

}  // namespace

TEST(DadorimEntidades, RecordsEncodeTheirKeysInOrderWithTheProductText)
{
    DadosEvento evento;
    evento.evento = QStringLiteral("Venda");
    evento.detalhe["valorTotal"] = 12.5;
    EXPECT_EQ(evento.toMap().dump(), R"({"evento":"Venda","idCliente":"0","produto":"Quelvo Vendas","detalhe":{"valorTotal":12.5}})");

    DadosErro erro;
    erro.evento = QStringLiteral("Consulta DFe");
    erro.idCliente = QStringLiteral("77");
    erro.erro = QStringLiteral("Falhou");
    erro.notificar = true;
    // An error record starts with the four keys of a usage event and adds its own three after
    // them.
    EXPECT_EQ(chaves(erro.toMap()),
              (std::vector<std::string>{"evento", "idCliente", "produto", "detalhe", "erro", "notificar", "stackTrace"}));
    EXPECT_EQ(erro.toMap()["stackTrace"], "null");  // the text, not a JSON null
    erro.stackTrace = QStringLiteral("#0 main");
    EXPECT_EQ(erro.toMap()["stackTrace"], "#0 main");
    EXPECT_EQ(texto(EnumAplicativo::quelvoVendas), QStringLiteral("Quelvo Vendas"));
}

TEST(DadorimEntidades, DeviceMapFillsWhatIsUnknown)
{
    struct Caso {
        const char* nome;
        std::optional<QString> serial;
        std::optional<QString> fabricante;
        const char* serialEsperado;
        const char* modeloEsperado;
    };
    // A missing value, an empty string and one of blanks only must all end as "Não identificado",
    // while " 4C4C-4544 " just loses its outer spaces.
    const Caso casos[] = {
        {"ambos", QStringLiteral(" 4C4C-4544 "), QStringLiteral("Dell Inc."), "4C4C-4544", "Dell Inc."},
        {"nenhum", std::nullopt, std::nullopt, "Não identificado", "Não identificado"},
        {"vazios", QString(), QStringLiteral("  "), "Não identificado", "Não identificado"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        FontesDispositivo f;
        f.versaoProduto = [] { return QStringLiteral("3.2.1"); };
        f.versaoSistemaOperacional = [] { return QStringLiteral("Debian GNU/Linux 12"); };
        // Capturing c by reference is enough, because getAll runs within the same turn of the
        // loop.
        f.serial = [&] { return c.serial; };
        f.manufacturer = [&] { return c.fabricante; };
        const Json m = DeviceInfoUtils::getAll(f);
        EXPECT_EQ(chaves(m), (std::vector<std::string>{"versaoProduto", "serialDispositivo", "modeloDispositivo",
                                                       "sistemaOperacional", "versaoSistemaOperacional"}));
        EXPECT_EQ(m["versaoProduto"], "3.2.1");
        EXPECT_EQ(m["serialDispositivo"], c.serialEsperado);
        EXPECT_EQ(m["modeloDispositivo"], c.modeloEsperado);
        EXPECT_EQ(m["sistemaOperacional"], "Linux");
        EXPECT_EQ(m["versaoSistemaOperacional"], "Debian GNU/Linux 12");
    }
}
