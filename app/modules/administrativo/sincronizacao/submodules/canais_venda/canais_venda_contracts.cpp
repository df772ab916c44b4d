/*
 * Turns the online catalogue settings, their opening periods and the iFood settings into contract
 * JSON and back. Each fromJson fills a local record and stores it with the device id as its last
 * step, so a key that raises leaves the contract unchanged. The catalogue passes its periods to
 * their own contract and its colours through a pair of helpers that drop and restore the "#". Each
 * toJson has a second path for a contract without a record, which lists the same keys by hand; a
 * key added to one path must be added to the other in the same position.
 */
#include "modules/administrativo/sincronizacao/submodules/canais_venda/canais_venda_contracts.h"

#include "modules/administrativo/sincronizacao/submodules/base/sinc_config_json.h"

using sinc::Json;

namespace {

// Accepts a colour of any JSON type, so a number 112233 becomes the text "112233". Every "#" is
// removed, not just a leading one: "#FF8800" is kept as "FF8800".
std::optional<QString> corLida(const sinc::Leitor& in, const char* chave)
{
    std::optional<QString> t = in.textoDeQualquerTipo(chave);
    if (t) t->remove(QLatin1Char('#'));
    return t;
}

// Reverses corLida for writing: "FF8800" becomes "#FF8800". An absent colour stays absent, but a
// present empty text gives a lone "#".
std::optional<QString> comCerquilha(const std::optional<QString>& digitos)
{
    return digitos ? std::optional<QString>(QLatin1Char('#') + *digitos) : std::nullopt;
}

}  // namespace

void ConfigCatalogoContract::fromJson(const Json& json)
{
    const sinc::Leitor in(json, kNome);
    ConfiguracaoCatalogoDto r;
    r.base = in.base();
    // The device id is kept by the contract alone; unlike the id used for polling below, it is not
    // copied into the record.
    const QString dispositivo = in.textoObrigatorio("idDispositivo");
    r.logo = in.base64("logo");
    r.corPrimaria = corLida(in, "corPrimaria");
    r.corSecundaria = corLida(in, "corSecundaria");
    r.habilitado = in.booleanoObrigatorio("habilitado");
    r.menuDigitalHabilitado = in.booleanoObrigatorio("menuDigitalHabilitado");
    r.areasAtendidas = in.texto("areasAtendidas");
    r.subdominio = in.texto("subdominio");
    r.mostrarTaxasDelivery = in.booleanoObrigatorio("mostrarTaxasDelivery");
    // Unlike the other flags here, these two may be absent or null: orders are then sent by
    // WhatsApp and not blocked outside opening hours.
    r.enviarPedidoPeloWhatsapp = in.booleanoOu("enviarPedidoPeloWhatsapp", true);
    r.bloquearPedidosForaDoHorario = in.booleanoOu("bloquearPedidosForaDoHorario", false);
    // Each period is checked by its own contract, which requires an "idDispositivo" of its own;
    // one bad period fails the whole catalogue.
    in.lista("horarios", [&](const Json& e) {
        HorarioAtendimentoContract c;
        c.fromJson(e);
        r.horarios.push_back(std::move(*c.record));
    });
    // Zero stands for no imported order id in the JSON, so the record's field is never unset after
    // reading.
    r.ultimoIdPedidoImportado = in.inteiro("ultimoIdPedidoImportado").value_or(0);
    r.idDispositivoPolling = in.textoObrigatorio("idDispositivoPolling");
    r.avisoSonoro = in.booleanoObrigatorio("avisoSonoro");
    r.avisoSonoroContinuo = in.booleanoObrigatorio("avisoSonoroContinuo");
    r.notificacaoHabilitada = in.booleanoObrigatorio("notificacaoHabilitada");
    r.pedidosMenuDigitalHabilitado = in.booleanoObrigatorio("pedidosMenuDigitalHabilitado");
    // The optional is tested first because absence has its own meaning, both kinds of delivery
    // option. A present number goes to getByValue as it is, without the int range check that
    // enumeracao makes.
    const std::optional<qint64> opcao = in.inteiro("opcaoEntrega");
    r.opcaoEntrega = opcao ? OpcaoEntrega::getByValue(opcao) : EnumOpcaoEntrega::ambas;
    r.formasPagamentoEntregaRetirada = sinc::formasPagamento(in, "formasPagamentoEntregaRetirada");
    idDispositivo = dispositivo;
    record = std::move(r);
}

Json ConfigCatalogoContract::toJson() const
{
    sinc::Escritor out;
    // The keys are given in the order the normal path writes them, and the contract's device id is
    // passed along even though there is no record to describe.
    if (!record) {
        Json j = sinc::nulos({"id", "dataHoraCriado", "dataHoraDeletado", "idDispositivo", "logo", "corPrimaria",
                              "corSecundaria", "habilitado", "menuDigitalHabilitado", "areasAtendidas", "subdominio",
                              "mostrarTaxasDelivery", "enviarPedidoPeloWhatsapp", "bloquearPedidosForaDoHorario",
                              "horarios", "ultimoIdPedidoImportado", "idDispositivoPolling", "avisoSonoro",
                              "avisoSonoroContinuo", "notificacaoHabilitada", "pedidosMenuDigitalHabilitado",
                              "opcaoEntrega", "formasPagamentoEntregaRetirada"},
                             idDispositivo);
        // The two lists must be arrays even without a record. Assigning to a key that already
        // exists in an ordered_json replaces the value and keeps its position, so the key order
        // does not change.
        j["horarios"] = Json::array();
        j["formasPagamentoEntregaRetirada"] = Json::array();
        return j;
    }
    const ConfiguracaoCatalogoDto& r = *record;
    out.base(r.base, idDispositivo);
    out.base64("logo", r.logo);
    out.texto("corPrimaria", comCerquilha(r.corPrimaria));
    out.texto("corSecundaria", comCerquilha(r.corSecundaria));
    out.booleano("habilitado", r.habilitado);
    out.booleano("menuDigitalHabilitado", r.menuDigitalHabilitado);
    out.texto("areasAtendidas", r.areasAtendidas);
    out.texto("subdominio", r.subdominio);
    out.booleano("mostrarTaxasDelivery", r.mostrarTaxasDelivery);
    out.booleano("enviarPedidoPeloWhatsapp", r.enviarPedidoPeloWhatsapp);
    out.booleano("bloquearPedidosForaDoHorario", r.bloquearPedidosForaDoHorario);
    // The catalogue contract's device id is given to every period, which also satisfies the period
    // reader's required key.
    out.lista("horarios", r.horarios,
              [&](const CatalogoHorarioAtendimentoDto& h) { return HorarioAtendimentoContract(h, idDispositivo).toJson(); });
    out.inteiro("ultimoIdPedidoImportado", r.ultimoIdPedidoImportado);
    out.texto("idDispositivoPolling", r.idDispositivoPolling);
    out.booleano("avisoSonoro", r.avisoSonoro);
    out.booleano("avisoSonoroContinuo", r.avisoSonoroContinuo);
    out.booleano("notificacaoHabilitada", r.notificacaoHabilitada);
    out.booleano("pedidosMenuDigitalHabilitado", r.pedidosMenuDigitalHabilitado);
    out.inteiro("opcaoEntrega", static_cast<int>(r.opcaoEntrega));
    sinc::formasPagamento(out, "formasPagamentoEntregaRetirada", r.formasPagamentoEntregaRetirada);
    return out.pronto();
}

void HorarioAtendimentoContract::fromJson(const Json& json)
{
    const sinc::Leitor in(json, kNome);
    CatalogoHorarioAtendimentoDto r;
    r.base = in.base();
    const QString dispositivo = in.textoObrigatorio("idDispositivo");
    r.idConfiguracaoCatalogo = in.texto("idConfiguracaoCatalogo");
    // An unknown or missing day gives nullopt instead of a default day. A number past the int
    // range, such as 2147483648, is treated the same way and cannot wrap to a valid day.
    r.diaDaSemana = in.enumeracao<EnumDiaAtendimento>("diaDaSemana", [](int v) { return DiaAtendimento::getByValue(v); });
    r.inicio = sinc::horario(in, "inicio");
    r.fim = sinc::horario(in, "fim");
    idDispositivo = dispositivo;
    record = std::move(r);
}

Json HorarioAtendimentoContract::toJson() const
{
    if (!record)
        return sinc::nulos({"id", "dataHoraCriado", "dataHoraDeletado", "idDispositivo", "idConfiguracaoCatalogo",
                            "diaDaSemana", "inicio", "fim"},
                           idDispositivo);
    const CatalogoHorarioAtendimentoDto& r = *record;
    sinc::Escritor out;
    out.base(r.base, idDispositivo);
    out.texto("idConfiguracaoCatalogo", r.idConfiguracaoCatalogo);
    // The enumeration is cast to int before it is widened to the optional the writer takes; an
    // unset day is written as null.
    out.inteiro("diaDaSemana", r.diaDaSemana ? std::optional<qint64>(static_cast<int>(*r.diaDaSemana)) : std::nullopt);
    out.texto("inicio", r.inicio.toString());
    out.texto("fim", r.fim.toString());
    return out.pronto();
}

void ConfiguracaoIFoodContract::fromJson(const Json& json)
{
    const sinc::Leitor in(json, kNome);
    ConfiguracaoIFoodDto r;
    r.base = in.base();
    r.iFoodHabilitado = in.booleanoObrigatorio("iFoodHabilitado");
    r.accessToken = in.texto("accessToken");
    r.refreshToken = in.texto("refreshToken");
    r.aceitarPedidoAutomaticamente = in.booleanoObrigatorio("aceitarPedidoAutomaticamente");
    r.notificacaoHabilitada = in.booleanoObrigatorio("notificacaoHabilitada");
    r.avisoSonoro = in.booleanoObrigatorio("avisoSonoro");
    r.avisoSonoroContinuo = in.booleanoObrigatorio("avisoSonoroContinuo");
    // Read here, between "avisoSonoroContinuo" and "merchantId", to follow the order in which
    // toJson writes the keys: Leitor tries the next key first and needs its index only on a miss.
    const QString dispositivo = in.textoObrigatorio("idDispositivo");
    r.merchantId = in.texto("merchantId");
    r.catalogId = in.texto("catalogId");
    r.idDispositivoPolling = in.textoObrigatorio("idDispositivoPolling");
    idDispositivo = dispositivo;
    record = std::move(r);
}

Json ConfiguracaoIFoodContract::toJson() const
{
    if (!record)
        return sinc::nulos({"id", "dataHoraCriado", "dataHoraDeletado", "iFoodHabilitado", "accessToken", "refreshToken",
                            "aceitarPedidoAutomaticamente", "notificacaoHabilitada", "avisoSonoro",
                            "avisoSonoroContinuo", "idDispositivo", "merchantId", "catalogId", "idDispositivoPolling"},
                           idDispositivo);
    const ConfiguracaoIFoodDto& r = *record;
    sinc::Escritor out;
    // The base keys are written one by one because Escritor::base would put "idDispositivo"
    // fourth, right after the deletion moment, while this contract needs it eleventh.
    out.texto("id", r.base.id);
    out.dataHora("dataHoraCriado", r.base.dataHoraCriado);
    out.dataHora("dataHoraDeletado", r.base.dataHoraDeletado);
    out.booleano("iFoodHabilitado", r.iFoodHabilitado);
    out.texto("accessToken", r.accessToken);
    out.texto("refreshToken", r.refreshToken);
    out.booleano("aceitarPedidoAutomaticamente", r.aceitarPedidoAutomaticamente);
    out.booleano("notificacaoHabilitada", r.notificacaoHabilitada);
    out.booleano("avisoSonoro", r.avisoSonoro);
    out.booleano("avisoSonoroContinuo", r.avisoSonoroContinuo);
    // Eleventh key, the same place it has in the list of nulls above; moving either one makes the
    // two forms differ in key order.
    out.texto("idDispositivo", idDispositivo);
    out.texto("merchantId", r.merchantId);
    out.texto("catalogId", r.catalogId);
    out.texto("idDispositivoPolling", r.idDispositivoPolling);
    return out.pronto();
}
