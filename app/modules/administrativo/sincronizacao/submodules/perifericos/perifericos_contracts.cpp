/*
 * Converts the settings of printing points, label scales and the two companion apps between their
 * DTOs and the synchronisation JSON. Reading fills locals and stores them at the end, so a failure
 * keeps the contract's earlier state. The app settings carry a password that is encrypted in the
 * JSON and plain in the DTO, so their contracts hold an encrypter and refuse to be written without
 * a record, where the others send their keys through sinc::nulos. The device links of both apps
 * share one pair of templates, and the Pesavio settings nest their products by way of the product
 * contract.
 */
#include "modules/administrativo/sincronizacao/submodules/perifericos/perifericos_contracts.h"

#include "modules/administrativo/impressora_config/impressora_config_enums.h"
#include "modules/administrativo/sincronizacao/submodules/base/sinc_config_json.h"

using sinc::Json;

namespace {

// Reads the required "senha" and returns it in plain text; it takes the cipher by its common base,
// so both app contracts can use it with their own encrypter.
QString senhaAppDecifrada(const sinc::Leitor& in, const CompanheiroEncrypterAes& cifra)
{
    const QString texto = in.textoObrigatorio("senha");
    // A failed decryption is reported as a contract error on "senha", and the cipher's own message
    // is dropped. Only AppException is translated, so other exceptions pass through. The function
    // has no return after the catch, hence falha must throw.
    try {
        return cifra.decrypt(texto);
    } catch (const AppException&) {
        in.falha("senha", QStringLiteral("a senha do aplicativo não pôde ser descriptografada"));
    }
}

// Both app settings call this when they have no record. Being noreturn, it lets the callers
// dereference the record straight after their check.
[[noreturn]] void configAppSemRegistro(const char* contrato)
{
    throw sinc::SincContractException(QString::fromUtf8(contrato), QStringLiteral("senha"),
                                      QStringLiteral("as configurações e a senha do aplicativo são obrigatórias"));
}

// Two link contracts share their keys: "idVinculacao" first of its own, "idDispositivo" last.
template <typename Dto>
Dto vinculacaoLida(const sinc::Leitor& in, std::optional<QString>& idDispositivo)
{
    Dto r;
    r.base = in.base();
    r.idVinculacao = in.textoObrigatorio("idVinculacao");
    r.nomeDispositivo = in.textoObrigatorio("nomeDispositivo");
    // Writes directly into the caller's member, so it has to remain the last read: if an earlier
    // field throws, the device id is still the old one.
    idDispositivo = in.idDispositivo();
    return r;
}

// The writing half for both link types. The device id comes last here and not within the base
// block, and the key list for a missing record follows the same order.
template <typename Dto>
Json vinculacaoEscrita(const std::optional<Dto>& record, const std::optional<QString>& idDispositivo)
{
    if (!record)
        return sinc::nulos({"id", "dataHoraCriado", "dataHoraDeletado", "dataHoraUltimaAlteracao", "idVinculacao",
                            "nomeDispositivo", "idDispositivo"},
                           idDispositivo);
    sinc::Escritor out;
    sinc::baseComAlteracao(out, record->base);
    out.texto("idVinculacao", record->idVinculacao);
    out.texto("nomeDispositivo", record->nomeDispositivo);
    out.texto("idDispositivo", idDispositivo);
    return out.pronto();
}

}  // namespace

void PontoImpressaoConfigContract::fromJson(const Json& json)
{
    const sinc::Leitor in(json, kNome);
    PontoImpressaoConfigDto r;
    r.base = in.base();
    const std::optional<QString> dispositivo = in.idDispositivo();
    r.descricao = in.textoObrigatorio("descricao");
    r.servidor = in.textoObrigatorio("servidor");
    r.porta = in.textoObrigatorio("porta");
    // A missing paper width is read as 80 mm, while the number of columns below has no fallback
    // and must be sent.
    r.tamanhoBobinaImpressora = in.enumeracaoOu<EnumTamanhoBobinaImpressora>(
        "tamanhoBobinaImpressora", [](int v) { return TamanhoBobinaImpressora::getByValue(v); },
        EnumTamanhoBobinaImpressora::bobina80MM);
    r.numeroColunas = in.int32Obrigatorio("numeroColunas");
    r.aumentarFonteImpressao = in.booleanoObrigatorio("aumentarFonteImpressao");
    r.impressaoHabilitada = in.booleanoObrigatorio("impressaoHabilitada");
    r.monitorKdsHabilitado = in.booleanoObrigatorio("monitorKdsHabilitado");
    // The link to a kitchen monitor is optional even if the monitor flag is true; the combination
    // is not checked here.
    r.monitorKdsIdVinculacao = in.texto("monitorKdsIdVinculacao");
    idDispositivo = dispositivo;
    record = std::move(r);
}

Json PontoImpressaoConfigContract::toJson() const
{
    if (!record)
        return sinc::nulos({"id", "dataHoraCriado", "dataHoraDeletado", "idDispositivo", "descricao", "servidor", "porta",
                            "tamanhoBobinaImpressora", "numeroColunas", "aumentarFonteImpressao", "impressaoHabilitada",
                            "monitorKdsHabilitado", "monitorKdsIdVinculacao"},
                           idDispositivo);
    const PontoImpressaoConfigDto& r = *record;
    sinc::Escritor out;
    out.base(r.base, idDispositivo);
    out.texto("descricao", r.descricao);
    out.texto("servidor", r.servidor);
    out.texto("porta", r.porta);
    // The enum's underlying number is sent, so its values are part of the exchanged format.
    out.inteiro("tamanhoBobinaImpressora", static_cast<int>(r.tamanhoBobinaImpressora));
    out.inteiro("numeroColunas", r.numeroColunas);
    out.booleano("aumentarFonteImpressao", r.aumentarFonteImpressao);
    out.booleano("impressaoHabilitada", r.impressaoHabilitada);
    out.booleano("monitorKdsHabilitado", r.monitorKdsHabilitado);
    out.texto("monitorKdsIdVinculacao", r.monitorKdsIdVinculacao);
    return out.pronto();
}

void ConfigBalancaEtiquetadoraContract::fromJson(const Json& json)
{
    const sinc::Leitor in(json, kNome);
    ConfigBalancaEtiquetadoraDto r;
    r.base = in.base();
    const std::optional<QString> dispositivo = in.idDispositivo();
    r.habilitadoBalancaEtiquetadora = in.booleanoObrigatorio("habilitadoBalancaEtiquetadora");
    r.casasDecimais = in.int32Obrigatorio("casasDecimais");
    // Mode and scale model are both required, with no default to fall back on as the paper width
    // of a printing point has.
    r.modoUtilizacao = in.enumeracaoObrigatoria<EnumModoUtilizacaoBalancaEtiquetadora>(
        "modoUtilizacao", [](int v) { return ModoUtilizacaoBalancaEtiquetadora::getByValue(v); });
    r.modeloBalancaEtiquetadora = in.enumeracaoObrigatoria<EnumModeloBalancaEtiquetadora>(
        "modeloBalancaEtiquetadora", [](int v) { return ModeloBalancaEtiquetadora::getByValue(v); });
    idDispositivo = dispositivo;
    record = std::move(r);
}

Json ConfigBalancaEtiquetadoraContract::toJson() const
{
    if (!record)
        return sinc::nulos({"id", "dataHoraCriado", "dataHoraUltimaAlteracao", "dataHoraDeletado", "idDispositivo",
                            "habilitadoBalancaEtiquetadora", "casasDecimais", "modoUtilizacao",
                            "modeloBalancaEtiquetadora"},
                           idDispositivo);
    const ConfigBalancaEtiquetadoraDto& r = *record;
    sinc::Escritor out;
    // blocoTabela puts "dataHoraUltimaAlteracao" ahead of "dataHoraDeletado", as the key list
    // above does; the app contracts below use blocoApp, whose order is the reverse.
    sinc::blocoTabela(out, r.base, idDispositivo);
    out.booleano("habilitadoBalancaEtiquetadora", r.habilitadoBalancaEtiquetadora);
    out.inteiro("casasDecimais", r.casasDecimais);
    out.inteiro("modoUtilizacao", static_cast<int>(r.modoUtilizacao));
    out.inteiro("modeloBalancaEtiquetadora", static_cast<int>(r.modeloBalancaEtiquetadora));
    return out.pronto();
}

void PesavioProdutoContract::fromJson(const Json& json)
{
    const sinc::Leitor in(json, kNome);
    PesavioProdutoDto r;
    r.base = in.base();
    const std::optional<QString> dispositivo = in.idDispositivo();
    // The product sold and the settings it belongs to are both referred to by id, and a payload
    // lacking either is refused.
    r.idProdutoVendido = in.textoObrigatorio("idProdutoVendido");
    r.produtoPrincipal = in.booleanoObrigatorio("produtoPrincipal");
    r.idPesavioConfig = in.textoObrigatorio("idPesavioConfig");
    r.descricaoProduto = QString();  // not carried
    idDispositivo = dispositivo;
    record = std::move(r);
}

Json PesavioProdutoContract::toJson() const
{
    if (!record)
        return sinc::nulos({"id", "dataHoraCriado", "dataHoraDeletado", "dataHoraUltimaAlteracao", "idDispositivo",
                            "idProdutoVendido", "produtoPrincipal", "idPesavioConfig"},
                           idDispositivo);
    sinc::Escritor out;
    // The description is not among the keys written after this block, so it is lost over a round
    // trip and has to be filled from elsewhere.
    sinc::blocoApp(out, record->base, idDispositivo);
    out.texto("idProdutoVendido", record->idProdutoVendido);
    out.booleano("produtoPrincipal", record->produtoPrincipal);
    out.texto("idPesavioConfig", record->idPesavioConfig);
    return out.pronto();
}

// A null encrypter selects a default PesavioEncrypterAes, so the member is set after construction;
// fromJson and toJson rely on this and dereference it without a check.
PesavioConfigContract::PesavioConfigContract(std::optional<PesavioConfigDto> record,
                                             std::optional<QString> idDispositivo,
                                             std::shared_ptr<const PesavioEncrypterAes> encrypter_)
    : ISincContract(std::move(record), std::move(idDispositivo)),
      encrypter(encrypter_ ? std::move(encrypter_) : std::make_shared<const PesavioEncrypterAes>())
{
}

// Decrypts the password and reads the nested products into a local DTO. One bad product or a
// password that cannot be decrypted rejects the whole settings payload.
void PesavioConfigContract::fromJson(const Json& json)
{
    const sinc::Leitor in(json, kNome);
    PesavioConfigDto r;
    r.base = in.base();
    const std::optional<QString> dispositivo = in.idDispositivo();
    r.senha = senhaAppDecifrada(in, *encrypter);
    r.produtoBuffetLivreHabilitado = in.booleanoObrigatorio("produtoBuffetLivreHabilitado");
    in.lista("produtos", [&](const Json& e) {
        // Each element goes through a fresh product contract with the same checks as a product
        // read alone. fromJson either sets the record or throws, so the dereference below has a
        // value to move. The product's own device id stays behind in the temporary contract.
        PesavioProdutoContract c;
        c.fromJson(e);
        r.produtos.push_back(std::move(*c.record));
    });
    idDispositivo = dispositivo;
    record = std::move(r);
}

Json PesavioConfigContract::toJson() const
{
    // The password is mandatory in the payload, so an empty contract throws here and does not send
    // nulls as the product contract does.
    if (!record) configAppSemRegistro(kNome);
    const PesavioConfigDto& r = *record;
    sinc::Escritor out;
    sinc::blocoApp(out, r.base, idDispositivo);
    // The DTO holds the plain password, so it has to be encrypted on its way out; fromJson would
    // otherwise fail to decrypt what was sent.
    out.texto("senha", encrypter->encrypt(r.senha));
    out.booleano("produtoBuffetLivreHabilitado", r.produtoBuffetLivreHabilitado);
    // Products are written with the device id of these settings, whatever id they arrived with: a
    // product read with device "B" inside settings of device "A" goes out with "A".
    out.lista("produtos", r.produtos,
              [&](const PesavioProdutoDto& p) { return PesavioProdutoContract(p, idDispositivo).toJson(); });
    return out.pronto();
}

void PesavioVinculacaoContract::fromJson(const Json& json)
{
    const sinc::Leitor in(json, kNome);
    // The helper receives the idDispositivo member by reference and sets it after its other reads;
    // the record is assigned once the helper has returned, so a failure inside it changes neither.
    record = vinculacaoLida<PesavioVinculacaoDto>(in, idDispositivo);
}

Json PesavioVinculacaoContract::toJson() const { return vinculacaoEscrita(record, idDispositivo); }

// As with the Pesavio settings, a null encrypter is replaced by a default one, here a
// BuscaPrecoEncrypterAes, so later calls can dereference the member.
BuscaPrecoConfigContract::BuscaPrecoConfigContract(std::optional<BuscaPrecoConfigDto> record,
                                                   std::optional<QString> idDispositivo,
                                                   std::shared_ptr<const BuscaPrecoEncrypterAes> encrypter_)
    : ISincContract(std::move(record), std::move(idDispositivo)),
      encrypter(encrypter_ ? std::move(encrypter_) : std::make_shared<const BuscaPrecoEncrypterAes>())
{
}

void BuscaPrecoConfigContract::fromJson(const Json& json)
{
    const sinc::Leitor in(json, kNome);
    BuscaPrecoConfigDto r;
    r.base = in.base();
    const std::optional<QString> dispositivo = in.idDispositivo();
    // Decryption happens before either member is assigned, so a password that cannot be read
    // leaves the earlier settings in place.
    r.senha = senhaAppDecifrada(in, *encrypter);
    idDispositivo = dispositivo;
    record = std::move(r);
}

Json BuscaPrecoConfigContract::toJson() const
{
    // Throws for a missing record, which also covers the dereferences below.
    if (!record) configAppSemRegistro(kNome);
    sinc::Escritor out;
    sinc::blocoApp(out, record->base, idDispositivo);
    out.texto("senha", encrypter->encrypt(record->senha));
    return out.pronto();
}

void BuscaPrecoVinculacaoContract::fromJson(const Json& json)
{
    const sinc::Leitor in(json, kNome);
    // The DTO type is named explicitly because it appears only in the helper's return type and
    // cannot be deduced; the writing half deduces it from the record.
    record = vinculacaoLida<BuscaPrecoVinculacaoDto>(in, idDispositivo);
}

Json BuscaPrecoVinculacaoContract::toJson() const { return vinculacaoEscrita(record, idDispositivo); }
