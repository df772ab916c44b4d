/*
 * Holds the centralised base's row as observable values and works out from them the status and
 * text that screens show. A row enters through the factory's fromDto or through atualizarDe and
 * leaves through toDto, while the live status stays behind. The display values depend on one
 * another in order: displayStatusCloud from mensagemErro and status, then displayStatus from
 * displayStatusCloud and the two dates. Changes that touch many fields are grouped in one action,
 * and copies read with peek() where the computed values read with value().
 */
#include "modules/administrativo/base_centralizada/stores/base_centralizada_store.h"

#include <memory>

namespace {
// Text made only of spaces counts as no text, so a blank mensagemErro does not put the store in
// error.
bool preenchido(const std::optional<QString>& t) { return t && !t->trimmed().isEmpty(); }
QString formatado(const QDateTime& t) { return t.toString(QStringLiteral("dd/MM/yyyy HH:mm")); }
}  // namespace

// `ativada` is tested first: with it false, even a filled error text gives desabilitado. The text
// only chooses between erro and sincronizado once the base is active.
EnumStatusCloud BaseCentralizadaStore::statusInicial(bool ativada, const std::optional<QString>& mensagemErro)
{
    if (!ativada) return EnumStatusCloud::desabilitado;
    return preenchido(mensagemErro) ? EnumStatusCloud::erro : EnumStatusCloud::sincronizado;
}

// A status given in Campos wins over the derived one, which is how clone keeps a live status.
// Campos has no check time, so dataUltimaVerificacao starts empty however the store is built.
BaseCentralizadaStore::BaseCentralizadaStore(Campos c)
    : base(c.base ? std::move(*c.base) : BaseStoreFields()), idDispositivo(c.idDispositivo), idEmpresa(c.idEmpresa),
      idUsuario(c.idUsuario), codigoDispositivo(c.codigoDispositivo), ultimoIdSincronizado(c.ultimoIdSincronizado),
      dataUltimaSincronizacao(c.dataUltimaSincronizacao), ativada(c.ativada), sincronizando(c.sincronizando),
      cargaInicial(c.cargaInicial), tabelasSincronizadas(c.tabelasSincronizadas.value_or(QStringList())),
      mensagemErro(c.mensagemErro), status(c.status ? *c.status : statusInicial(c.ativada, c.mensagemErro)),
      ambienteServidorCloud(c.ambienteServidorCloud), ipServidorLocal(c.ipServidorLocal)
{
}

// The error text hides `status` without overwriting it: with status desabilitado and mensagemErro
// "timeout" the result is erro, and clearing the text brings desabilitado back.
EnumStatusCloud BaseCentralizadaStore::calcularDisplayStatusCloud() const
{
    if (preenchido(mensagemErro.value())) return EnumStatusCloud::erro;
    return status.value();
}

// Switches on the displayed status, not the raw one, so an error during an upload replaces
// "Enviando dados" with the dates. An inactive base gives no text at all, unless an error text
// turns its displayed status into erro.
std::optional<QString> BaseCentralizadaStore::calcularDisplayStatus() const
{
    switch (displayStatusCloud.value()) {
    case EnumStatusCloud::sincronizandoEnviandoDados: return QStringLiteral("Enviando dados");
    case EnumStatusCloud::sincronizandoBaixandoDados: return QStringLiteral("Baixando dados");
    case EnumStatusCloud::desabilitado: return std::nullopt;
    // Both leave the switch to build the text from the dates; the error message itself is not part
    // of it.
    case EnumStatusCloud::sincronizado:
    case EnumStatusCloud::erro: break;
    }
    QString texto;
    // The check line appears only once a check time is set, while the update line is always there.
    // With neither date the result is just "Última atualização de dados: " with nothing after it.
    if (const auto& v = dataUltimaVerificacao.value())
        texto = QStringLiteral("Última verificação: ") + formatado(*v) + QLatin1Char('\n');
    const auto& d = dataUltimaSincronizacao.value();
    return texto + QStringLiteral("Última atualização de dados: ") + (d ? formatado(*d) : QString());
}

// Changes only this store; saving the row is up to the caller. The device's id and code, the
// server environment, the local server address and the last check time are kept, so the
// installation can still be identified.
void BaseCentralizadaStore::setAtributosSincronizacaoDesativada()
{
    action([&] {
        idEmpresa = std::nullopt;
        idUsuario = std::nullopt;
        ultimoIdSincronizado = 0;
        dataUltimaSincronizacao = std::nullopt;
        ativada = false;
        sincronizando = false;
        cargaInicial = false;
        tabelasSincronizadas = QStringList();
        // Needed along with the status below: a remaining error text would keep displayStatusCloud
        // at erro although the base is desabilitado.
        mensagemErro = std::nullopt;
        status = EnumStatusCloud::desabilitado;
    });
}

// A round trip through the DTO loses a status such as sincronizandoEnviandoDados, because loading
// derives it again from `ativada` and the error text.
BaseCentralizadaDto BaseCentralizadaStore::toDto() const
{
    BaseCentralizadaDto d;
    d.base = base.toBaseDtoFields();
    d.idDispositivo = idDispositivo.peek();
    d.idEmpresa = idEmpresa.peek();
    d.idUsuario = idUsuario.peek();
    d.codigoDispositivo = codigoDispositivo.peek();
    d.ultimoIdSincronizado = ultimoIdSincronizado.peek();
    d.dataUltimaSincronizacao = dataUltimaSincronizacao.peek();
    d.ativada = ativada.peek();
    d.sincronizando = sincronizando.peek();
    d.cargaInicial = cargaInicial.peek();
    d.tabelasSincronizadas = tabelasSincronizadas.peek();
    d.mensagemErro = mensagemErro.peek();
    d.ambienteServidorCloud = ambienteServidorCloud.peek();
    d.ipServidorLocal = ipServidorLocal.peek();
    return d;
}

void BaseCentralizadaStore::atualizarDe(const BaseCentralizadaDto& d)
{
    action([&] {
        // Starting from fresh common fields ensures that nothing of the previous row survives,
        // whatever the load below leaves untouched.
        base = BaseStoreFields();
        base.fromBaseDtoFields(d.base);
        idDispositivo = d.idDispositivo;
        idEmpresa = d.idEmpresa;
        idUsuario = d.idUsuario;
        codigoDispositivo = d.codigoDispositivo;
        ultimoIdSincronizado = d.ultimoIdSincronizado;
        dataUltimaSincronizacao = d.dataUltimaSincronizacao;
        ativada = d.ativada;
        sincronizando = d.sincronizando;
        cargaInicial = d.cargaInicial;
        tabelasSincronizadas = d.tabelasSincronizadas;
        mensagemErro = d.mensagemErro;
        // This also ends a live status: an active row without error sets sincronizado even if the
        // store was at sincronizandoBaixandoDados. Code that still needs the live status must set
        // it after this call.
        status = statusInicial(d.ativada, d.mensagemErro);
        ambienteServidorCloud = d.ambienteServidorCloud;
        ipServidorLocal = d.ipServidorLocal;
    });
}

// Goes through Campos because the store cannot be copied: its computed members capture `this`, so
// the clone must build its own, bound to its own fields.
std::unique_ptr<BaseCentralizadaStore> BaseCentralizadaStore::clone() const
{
    Campos c;
    c.base = base;
    c.idDispositivo = idDispositivo.peek();
    c.idEmpresa = idEmpresa.peek();
    c.idUsuario = idUsuario.peek();
    c.codigoDispositivo = codigoDispositivo.peek();
    c.ultimoIdSincronizado = ultimoIdSincronizado.peek();
    c.dataUltimaSincronizacao = dataUltimaSincronizacao.peek();
    c.ativada = ativada.peek();
    c.sincronizando = sincronizando.peek();
    c.cargaInicial = cargaInicial.peek();
    c.tabelasSincronizadas = tabelasSincronizadas.peek();
    c.mensagemErro = mensagemErro.peek();
    // Passed explicitly, otherwise the constructor would derive it and a store in the middle of a
    // download would be cloned as sincronizado.
    c.status = status.peek();
    c.ambienteServidorCloud = ambienteServidorCloud.peek();
    c.ipServidorLocal = ipServidorLocal.peek();
    return std::make_unique<BaseCentralizadaStore>(std::move(c));
}

QString BaseCentralizadaStore::toString() const
{
    // Absent values print as null, which keeps them apart from an empty text.
    const auto opt = [](const std::optional<QString>& v) { return v ? *v : QStringLiteral("null"); };
    const auto data = [](const std::optional<QDateTime>& v) { return v ? v->toString(Qt::ISODateWithMs) : QStringLiteral("null"); };
    const auto b = [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); };
    // Each arg() call fills the lowest markers still left: the first nine strings take %1 to %9,
    // the next nine %10 to %18. A new field must keep markers and arguments in the same order.
    return QStringLiteral("idDispositivo: %1,\nidEmpresa: %2,\nidUsuario: %3,\ncodigoDispositivo: %4,\n"
                          "ultimoIdSincronizado: %5,\ndataUltimaSincronizacao: %6,\ndataUltimaVerificacao: %7,\n"
                          "ativada: %8,\nsincronizando: %9,\ncargaInicial: %10,\ntabelasSincronizadas: [%11],\n"
                          "mensagemErro: %12,\nstatus: %13,\nambienteServidorCloud: %14,\nipServidorLocal: %15,\n"
                          "displayStatusCloud: %16,\ndisplayStatus: %17,\nredeLocal: %18")
        .arg(idDispositivo.peek(), opt(idEmpresa.peek()), opt(idUsuario.peek()), QString::number(codigoDispositivo.peek()),
             QString::number(ultimoIdSincronizado.peek()), data(dataUltimaSincronizacao.peek()),
             data(dataUltimaVerificacao.peek()), b(ativada.peek()), b(sincronizando.peek()))
        .arg(b(cargaInicial.peek()), tabelasSincronizadas.peek().join(QStringLiteral(", ")), opt(mensagemErro.peek()),
             StatusCloud::nome(status.peek()), AmbienteServidorCloud::descricao(ambienteServidorCloud.peek()),
             opt(ipServidorLocal.peek()), StatusCloud::nome(displayStatusCloud.peek()), opt(displayStatus.peek()),
             b(redeLocal.peek()));
}

namespace BaseCentralizadaFactory {

// With the default Campos `ativada` is false, so the new store starts as desabilitado.
std::unique_ptr<BaseCentralizadaStore> newStore() { return std::make_unique<BaseCentralizadaStore>(); }

// Leaves c.status unset on purpose of the derivation: the row carries no status, so the
// constructor computes it from `ativada` and mensagemErro.
std::unique_ptr<BaseCentralizadaStore> fromDto(const BaseCentralizadaDto& d)
{
    BaseCentralizadaStore::Campos c;
    BaseStoreFields b;
    b.fromBaseDtoFields(d.base);
    c.base = b;
    c.idDispositivo = d.idDispositivo;
    c.idEmpresa = d.idEmpresa;
    c.idUsuario = d.idUsuario;
    c.codigoDispositivo = d.codigoDispositivo;
    c.ultimoIdSincronizado = d.ultimoIdSincronizado;
    c.dataUltimaSincronizacao = d.dataUltimaSincronizacao;
    c.ativada = d.ativada;
    c.sincronizando = d.sincronizando;
    c.cargaInicial = d.cargaInicial;
    c.tabelasSincronizadas = d.tabelasSincronizadas;
    c.mensagemErro = d.mensagemErro;
    c.ambienteServidorCloud = d.ambienteServidorCloud;
    c.ipServidorLocal = d.ipServidorLocal;
    return std::make_unique<BaseCentralizadaStore>(std::move(c));
}

// The common fields come from a new BaseStoreFields, so a new row starts with the same ones as a
// new store; the other fields keep the DTO's own defaults.
BaseCentralizadaDto newDto()
{
    BaseCentralizadaDto d;
    d.base = BaseStoreFields().toBaseDtoFields();
    return d;
}

}  // namespace BaseCentralizadaFactory
