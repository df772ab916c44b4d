/*
 * Keeps the editable state of the catalogue settings and converts it from and to the DTO. Data
 * comes in through the factory, which parses the colours and sorts the opening hours into seven
 * day lists; setters then change it, and toDto flattens it into one record again. The conversions
 * and the text that sums up the opening days share one order of days, index 0 for Sunday to 6 for
 * Saturday. Deleting hours stamps a time on them and leaves them in their lists, so they still
 * reach the DTO.
 */
#include "modules/administrativo/catalogo_online/stores/configuracao_catalogo_store.h"

#include <QStringList>

#include "shared/repositories/base_centralizada_context.h"

using HoraPtr = std::shared_ptr<ConfiguracaoCatalogoHoraAtendimentoStore>;

// The copy is a separate object with its own cloned base, so stamping a deletion or changing a
// time on it leaves the source hour untouched.
std::shared_ptr<ConfiguracaoCatalogoHoraAtendimentoStore> ConfiguracaoCatalogoHoraAtendimentoStore::clone() const
{
    auto c = std::make_shared<ConfiguracaoCatalogoHoraAtendimentoStore>();
    c->base = base.clone();
    c->idConfiguracaoCatalogo = idConfiguracaoCatalogo;
    c->diaDaSemana = diaDaSemana;
    c->inicio = inicio.peek();
    c->fim = fim.peek();
    return c;
}

// Both arguments replace what the clone carried over: passing no day clears the day, it does not
// keep the current one. The start and end times come from this hour.
std::shared_ptr<ConfiguracaoCatalogoHoraAtendimentoStore> ConfiguracaoCatalogoHoraAtendimentoStore::copyWith(
    BaseStoreFields novaBase, std::optional<EnumDiaAtendimento> dia) const
{
    auto c = clone();
    c->base = std::move(novaBase);
    c->diaDaSemana = dia;
    return c;
}

CatalogoHorarioAtendimentoDto ConfiguracaoCatalogoHoraAtendimentoStore::toDto() const
{
    CatalogoHorarioAtendimentoDto d;
    d.base = base.toBaseDtoFields();
    d.idConfiguracaoCatalogo = idConfiguracaoCatalogo;
    d.diaDaSemana = diaDaSemana;
    // An unset start or end is skipped, so the DTO keeps its own initial value for it.
    if (inicio.peek()) d.inicio = *inicio.peek();
    if (fim.peek()) d.fim = *fim.peek();
    return d;
}

QString ConfiguracaoCatalogoHoraAtendimentoStore::toString() const
{
    auto t = [](const auto& v) { return v ? v->toString() : QStringLiteral("null"); };
    return QStringLiteral("inicio: %1,\nfim: %2\n    ").arg(t(inicio.peek()), t(fim.peek()));
}

// A missing base is replaced with a fresh one here. The day lists and the payment methods are not
// in the initialiser list; the body fills them once the members exist.
ConfiguracaoCatalogoStore::ConfiguracaoCatalogoStore(Campos c)
    : base(c.base ? std::move(c.base) : std::make_shared<BaseStoreFields>()),
      logo(std::move(c.logo)),
      corPrimaria(c.corPrimaria),
      corSecundaria(c.corSecundaria),
      areasAtendidas(std::move(c.areasAtendidas)),
      subdominio(std::move(c.subdominio)),
      mostrarTaxasDelivery(c.mostrarTaxasDelivery),
      enviarPedidoPeloWhatsapp(c.enviarPedidoPeloWhatsapp),
      bloquearPedidosForaDoHorario(c.bloquearPedidosForaDoHorario),
      ultimoIdPedidoImportado(c.ultimoIdPedidoImportado),
      idDispositivoPolling(std::move(c.idDispositivoPolling)),
      avisoSonoro(c.avisoSonoro),
      avisoSonoroContinuo(c.avisoSonoroContinuo),
      notificacaoHabilitada(c.notificacaoHabilitada),
      pedidosMenuDigitalHabilitado(c.pedidosMenuDigitalHabilitado),
      opcaoEntrega(c.opcaoEntrega),
      horarioAtendimentoDisplay([this] {
          std::array<std::vector<HoraPtr>, 7> dias;
          // The cast picks the const overload of dias(), so the summary gets read-only access to
          // the lists it reads.
          const auto listas = const_cast<const ConfiguracaoCatalogoStore*>(this)->dias();
          for (size_t i = 0; i < 7; ++i) dias[i] = listas[i]->items();
          return resumoDias(dias);
      }),
      catalogoOnlineHabilitado_(c.catalogoOnlineHabilitado),
      menuDigitalHabilitado_(c.menuDigitalHabilitado)
{
    // c.dias must use the same index order as dias(), otherwise hours land under another weekday.
    const auto listas = dias();
    for (size_t i = 0; i < 7; ++i) listas[i]->set(std::move(c.dias[i]));
    formasPagamentoEntregaRetirada.set(std::move(c.formasPagamentoEntregaRetirada));
}

// The position is the contract: 0 is Sunday, 1 to 5 are Monday to Friday, 6 is Saturday.
// resumoDias tests those indexes directly, and fromDto computes them from the day's enum value, so
// both overloads must keep this order.
std::array<const HorariosDoDia*, 7> ConfiguracaoCatalogoStore::dias() const
{
    return {&domingo, &segunda, &terca, &quarta, &quinta, &sexta, &sabado};
}

std::array<HorariosDoDia*, 7> ConfiguracaoCatalogoStore::dias()
{
    return {&domingo, &segunda, &terca, &quarta, &quinta, &sexta, &sabado};
}

// Joins the seven lists, Sunday first, with deleted hours included; toDto depends on that to pass
// the deletion marks on.
std::vector<HoraPtr> ConfiguracaoCatalogoStore::horarios() const
{
    std::vector<HoraPtr> out;
    for (const HorariosDoDia* d : dias()) out.insert(out.end(), d->items().begin(), d->items().end());
    return out;
}

// Sums up the open days in one phrase, or returns none when no day has a living hour. The cases
// overlap, so their order decides the wording: all seven days, one day, the weekend, two days, an
// unbroken run, and last a plain list.
std::optional<QString> ConfiguracaoCatalogoStore::resumoDias(const std::array<std::vector<HoraPtr>, 7>& dias)
{
    std::array<bool, 7> tem{};
    std::array<QString, 7> nome;
    std::vector<size_t> comHoras;
    for (size_t i = 0; i < 7; ++i) {
        // Deleted and null entries do not count, so a day whose hours were all deleted is treated
        // as closed.
        std::vector<HoraPtr> vivos;
        for (const HoraPtr& h : dias[i])
            if (h && !h->base.isDeleted()) vivos.push_back(h);
        tem[i] = !vivos.empty();
        if (tem[i]) {
            // The name comes from the first living hour, not from the list's index; an hour
            // without a day gives an empty name.
            nome[i] = vivos.front()->diaDaSemana ? DiaAtendimento::descricao(*vivos.front()->diaDaSemana) : QString();
            comHoras.push_back(i);
        }
    }
    auto minusculo = [&](size_t i) { return nome[i].toLower(); };
    if (comHoras.size() == 7) return QStringLiteral("Todos os dias");
    if (comHoras.size() == 1) return QStringLiteral("Somente ") + minusculo(comHoras[0]);
    // The weekend is also a pair of days, so this test has to come before the two-day case, which
    // would otherwise join Sunday and Saturday by name.
    const bool semanaVazia = !tem[1] && !tem[2] && !tem[3] && !tem[4] && !tem[5];
    if (tem[0] && tem[6] && semanaVazia) return QStringLiteral("Somente final de semana");
    // Two days are joined by name even when they are neighbours: Monday and Tuesday end here and
    // never reach the "De ... a ..." form.
    if (comHoras.size() == 2) return nome[comHoras[0]] + QStringLiteral(" e ") + minusculo(comHoras[1]);
    // This must stay ahead of the run test, because front() and back() on an empty vector are
    // undefined.
    if (comHoras.empty()) return std::nullopt;
    // One unbroken run from Sunday towards Saturday.
    if (comHoras.back() - comHoras.front() + 1 == comHoras.size())
        return QStringLiteral("De ") + minusculo(comHoras.front()) + QStringLiteral(" a ") + minusculo(comHoras.back());
    // Reached by three to six days with a gap. Tuesday to Thursday is 2, 3, 4, and 4 - 2 + 1 = 3
    // matches the count, so it was a run; Monday, Wednesday and Friday give 5 - 1 + 1 = 5 against
    // 3 and are listed. Runs do not wrap around the week: Friday, Saturday and Sunday are 0, 5, 6,
    // which gives 7 against 3, so they are listed with Sunday first.
    QStringList nomes;
    for (size_t i : comHoras) nomes << minusculo(i);
    QString t = nomes.join(QStringLiteral(", "));
    // The names were lowered for the middle of the sentence, so the first letter is raised again.
    if (!t.isEmpty()) t[0] = t[0].toUpper();
    return t;
}

// The subdomain is stored in lower case whatever was typed, so "MinhaLoja" becomes "minhaloja".
// The stored form is returned, and callers should go on with that one, not with their input.
std::optional<QString> ConfiguracaoCatalogoStore::setSubdominio(const std::optional<QString>& v)
{
    const std::optional<QString> guardado = v ? std::optional<QString>(v->toLower()) : std::nullopt;
    subdominio = guardado;
    return guardado;
}
// This setter and the colour, logo and device ones below store the value as given and return what
// the field then holds. For the optional ones, none clears the field.
std::optional<QString> ConfiguracaoCatalogoStore::setAreasAtendidas(const std::optional<QString>& v) { return (areasAtendidas = v).peek(); }
std::optional<quint32> ConfiguracaoCatalogoStore::setCorPrimaria(std::optional<quint32> v) { return (corPrimaria = v).peek(); }
std::optional<quint32> ConfiguracaoCatalogoStore::setCorSecundaria(std::optional<quint32> v) { return (corSecundaria = v).peek(); }
std::optional<QByteArray> ConfiguracaoCatalogoStore::setLogo(const std::optional<QByteArray>& v) { return (logo = v).peek(); }
QString ConfiguracaoCatalogoStore::setIdDispositivoPolling(const QString& v) { return (idDispositivoPolling = v).peek(); }
// No choice means both options, so the field holds a concrete value after the call.
EnumOpcaoEntrega ConfiguracaoCatalogoStore::setOpcaoEntrega(std::optional<EnumOpcaoEntrega> v)
{
    return (opcaoEntrega = v.value_or(EnumOpcaoEntrega::ambas)).peek();
}
// From here on, the setters for switches read a missing value as false, so clearing a switch and
// turning it off are the same.
bool ConfiguracaoCatalogoStore::setMostrarTaxasDelivery(std::optional<bool> v) { return (mostrarTaxasDelivery = v.value_or(false)).peek(); }
bool ConfiguracaoCatalogoStore::setEnviarPedidoPeloWhatsapp(std::optional<bool> v)
{
    return (enviarPedidoPeloWhatsapp = v.value_or(false)).peek();
}
bool ConfiguracaoCatalogoStore::setBloquearPedidosForaDoHorario(std::optional<bool> v)
{
    return (bloquearPedidosForaDoHorario = v.value_or(false)).peek();
}
bool ConfiguracaoCatalogoStore::setAvisoSonoro(std::optional<bool> v) { return (avisoSonoro = v.value_or(false)).peek(); }
bool ConfiguracaoCatalogoStore::setAvisoSonoroContinuo(std::optional<bool> v) { return (avisoSonoroContinuo = v.value_or(false)).peek(); }
bool ConfiguracaoCatalogoStore::setNotificacaoHabilitada(std::optional<bool> v)
{
    return (notificacaoHabilitada = v.value_or(false)).peek();
}
bool ConfiguracaoCatalogoStore::setPedidosMenuDigitalHabilitado(std::optional<bool> v)
{
    return (pedidosMenuDigitalHabilitado = v.value_or(false)).peek();
}

// Marks the hours of all seven days as deleted without removing them, so that toDto still carries
// them with their deletion time. The lists must hold no null entries.
void ConfiguracaoCatalogoStore::deletarHorarios()
{
    action([&] {
        // Taken once, so all hours share the same deletion time. Hours that were already deleted
        // get this new time as well.
        const QDateTime agora = QDateTime::currentDateTime();
        for (HorariosDoDia* d : dias())
            d->modify([&](auto& lista) {
                for (HoraPtr& h : lista) h->base.dataHoraDeletado = agora;
            });
    });
}

// Copies the settings and clones each hour, but the base is shared: a change made to it through
// one store is seen by the other. Hours can be edited on the copy without touching the source.
std::unique_ptr<ConfiguracaoCatalogoStore> ConfiguracaoCatalogoStore::clone() const
{
    Campos c;
    c.base = base;
    c.logo = logo.peek();
    c.corPrimaria = corPrimaria.peek();
    c.corSecundaria = corSecundaria.peek();
    c.areasAtendidas = areasAtendidas.peek();
    c.catalogoOnlineHabilitado = catalogoOnlineHabilitado_.peek();
    c.menuDigitalHabilitado = menuDigitalHabilitado_.peek();
    const auto listas = dias();
    // Each hour goes back to the index it came from; its own diaDaSemana is not consulted here.
    for (size_t i = 0; i < 7; ++i)
        for (const HoraPtr& h : listas[i]->items()) c.dias[i].push_back(h->clone());
    c.subdominio = subdominio.peek();
    c.mostrarTaxasDelivery = mostrarTaxasDelivery.peek();
    c.enviarPedidoPeloWhatsapp = enviarPedidoPeloWhatsapp.peek();
    c.bloquearPedidosForaDoHorario = bloquearPedidosForaDoHorario.peek();
    c.ultimoIdPedidoImportado = ultimoIdPedidoImportado.peek();
    c.idDispositivoPolling = idDispositivoPolling.peek();
    c.avisoSonoro = avisoSonoro.peek();
    c.avisoSonoroContinuo = avisoSonoroContinuo.peek();
    c.notificacaoHabilitada = notificacaoHabilitada.peek();
    c.pedidosMenuDigitalHabilitado = pedidosMenuDigitalHabilitado.peek();
    c.opcaoEntrega = opcaoEntrega.peek();
    c.formasPagamentoEntregaRetirada = formasPagamentoEntregaRetirada.items();
    return std::make_unique<ConfiguracaoCatalogoStore>(std::move(c));
}

// The reverse of ConfiguracaoCatalogoFactory::fromDto. Colours become hexadecimal text, and the
// seven lists become one, in which an hour's weekday survives only in its diaDaSemana.
ConfiguracaoCatalogoDto ConfiguracaoCatalogoStore::toDto() const
{
    ConfiguracaoCatalogoDto d;
    if (base) d.base = base->toBaseDtoFields();
    d.habilitado = catalogoOnlineHabilitado_.peek();
    d.menuDigitalHabilitado = menuDigitalHabilitado_.peek();
    d.logo = logo.peek();
    // An unset colour leaves the DTO field as it was constructed.
    if (corPrimaria.peek()) d.corPrimaria = ConfiguracaoCatalogoFactory::textoDeCor(*corPrimaria.peek());
    if (corSecundaria.peek()) d.corSecundaria = ConfiguracaoCatalogoFactory::textoDeCor(*corSecundaria.peek());
    d.areasAtendidas = areasAtendidas.peek();
    d.subdominio = subdominio.peek();
    d.mostrarTaxasDelivery = mostrarTaxasDelivery.peek();
    d.enviarPedidoPeloWhatsapp = enviarPedidoPeloWhatsapp.peek();
    d.bloquearPedidosForaDoHorario = bloquearPedidosForaDoHorario.peek();
    for (const HoraPtr& h : horarios()) d.horarios.push_back(h->toDto());
    d.ultimoIdPedidoImportado = ultimoIdPedidoImportado.peek();
    d.idDispositivoPolling = idDispositivoPolling.peek();
    d.avisoSonoro = avisoSonoro.peek();
    d.avisoSonoroContinuo = avisoSonoroContinuo.peek();
    d.notificacaoHabilitada = notificacaoHabilitada.peek();
    d.pedidosMenuDigitalHabilitado = pedidosMenuDigitalHabilitado.peek();
    d.opcaoEntrega = opcaoEntrega.peek();
    d.formasPagamentoEntregaRetirada = formasPagamentoEntregaRetirada.items();
    return d;
}

QString ConfiguracaoCatalogoStore::toString() const
{
    auto b = [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); };
    auto t = [](const std::optional<QString>& v) { return v.value_or(QStringLiteral("null")); };
    auto cor = [](const std::optional<quint32>& v) { return v ? ConfiguracaoCatalogoFactory::textoDeCor(*v) : QStringLiteral("null"); };
    QStringList l;
    // The logo is given by its size in bytes, which keeps the image data out of the text.
    l << QStringLiteral("logo: %1").arg(logo.peek() ? QStringLiteral("%1 bytes").arg(logo.peek()->size()) : QStringLiteral("null"))
      << QStringLiteral("corPrimaria: %1").arg(cor(corPrimaria.peek())) << QStringLiteral("corSecundaria: %1").arg(cor(corSecundaria.peek()))
      << QStringLiteral("areasAtendidas: %1").arg(t(areasAtendidas.peek())) << QStringLiteral("subdominio: %1").arg(t(subdominio.peek()))
      << QStringLiteral("mostrarTaxasDelivery: %1").arg(b(mostrarTaxasDelivery.peek()))
      << QStringLiteral("enviarPedidoPeloWhatsapp: %1").arg(b(enviarPedidoPeloWhatsapp.peek()))
      << QStringLiteral("bloquearPedidosForaDoHorario: %1").arg(b(bloquearPedidosForaDoHorario.peek()))
      << QStringLiteral("ultimoIdPedidoImportado: %1").arg(ultimoIdPedidoImportado.peek())
      << QStringLiteral("idDispositivoPolling: %1").arg(idDispositivoPolling.peek())
      << QStringLiteral("avisoSonoro: %1").arg(b(avisoSonoro.peek())) << QStringLiteral("avisoSonoroContinuo: %1").arg(b(avisoSonoroContinuo.peek()))
      << QStringLiteral("notificacaoHabilitada: %1").arg(b(notificacaoHabilitada.peek()))
      << QStringLiteral("pedidosMenuDigitalHabilitado: %1").arg(b(pedidosMenuDigitalHabilitado.peek()))
      << QStringLiteral("opcaoEntrega: %1").arg(OpcaoEntrega::descricao(opcaoEntrega.peek()))
      << QStringLiteral("catalogoHabilitado: %1").arg(b(catalogoOnlineHabilitado_.peek()))
      << QStringLiteral("menuDigitalHabilitado: %1").arg(b(menuDigitalHabilitado_.peek()))
      << QStringLiteral("qtdHorarios: %1").arg(qtdHorarios());
    // The summary is worked out again from the lists as they are now, with the same function that
    // horarioAtendimentoDisplay uses.
    std::array<std::vector<HoraPtr>, 7> ds;
    for (size_t i = 0; i < 7; ++i) ds[i] = dias()[i]->items();
    l << QStringLiteral("horarioAtendimentoDisplay: %1").arg(t(resumoDias(ds)));
    return l.join(QLatin1Char('\n'));
}

std::shared_ptr<ConfiguracaoCatalogoHoraAtendimentoStore> ConfiguracaoCatalogoHoraAtendimentoStoreFactory::fromDto(
    const CatalogoHorarioAtendimentoDto& dto)
{
    auto h = std::make_shared<ConfiguracaoCatalogoHoraAtendimentoStore>();
    h->base.fromBaseDtoFields(dto.base);
    h->idConfiguracaoCatalogo = dto.idConfiguracaoCatalogo;
    h->diaDaSemana = dto.diaDaSemana;
    h->inicio = std::optional(dto.inicio);
    h->fim = std::optional(dto.fim);
    return h;
}

// Reads hexadecimal colour text with or without "#"; "#FFFF5252" gives 0xFFFF5252. Missing, empty
// or malformed text gives none. Six digits are accepted and not filled up: "FF5252" becomes
// 0x00FF5252.
std::optional<quint32> ConfiguracaoCatalogoFactory::corDeTexto(const std::optional<QString>& texto)
{
    if (!texto) return std::nullopt;
    QString t = *texto;
    t.remove(QLatin1Char('#'));
    bool ok = false;
    const quint32 v = t.toUInt(&ok, 16);
    // The length check is needed besides ok: "000000001" has nine digits yet parses to 1, and it
    // is rejected here.
    if (!ok || t.isEmpty() || t.size() > 8) return std::nullopt;
    return v;
}

// Writes lower-case digits without "#" or leading zeros: 0xFF000000 becomes "ff000000" and
// 0x00FF5252 becomes "ff5252". corDeTexto turns both back into the same number.
QString ConfiguracaoCatalogoFactory::textoDeCor(quint32 cor) { return QString::number(cor, 16); }

// The starting point when no settings record exists to load. The base is left out, so the
// constructor creates an empty one.
std::unique_ptr<ConfiguracaoCatalogoStore> ConfiguracaoCatalogoFactory::newStore()
{
    ConfiguracaoCatalogoStore::Campos c;
    c.corPrimaria = 0xFFFF5252u;
    c.corSecundaria = 0xFF000000u;
    c.opcaoEntrega = EnumOpcaoEntrega::ambas;
    c.formasPagamentoEntregaRetirada = {EnumCatalogoFormaPagamento::dinheiro, EnumCatalogoFormaPagamento::cartao};
    c.enviarPedidoPeloWhatsapp = true;
    // The device that creates the settings is entered as the polling device.
    c.idDispositivoPolling = BaseCentralizadaContext::idDispositivo();
    return std::make_unique<ConfiguracaoCatalogoStore>(std::move(c));
}

// Builds a store with a base of its own from a record. Colour text that cannot be parsed becomes
// an unset colour.
std::unique_ptr<ConfiguracaoCatalogoStore> ConfiguracaoCatalogoFactory::fromDto(const ConfiguracaoCatalogoDto& dto)
{
    ConfiguracaoCatalogoStore::Campos c;
    c.base = std::make_shared<BaseStoreFields>();
    c.base->fromBaseDtoFields(dto.base);
    c.logo = dto.logo;
    c.corPrimaria = corDeTexto(dto.corPrimaria);
    c.corSecundaria = corDeTexto(dto.corSecundaria);
    c.areasAtendidas = dto.areasAtendidas;
    c.catalogoOnlineHabilitado = dto.habilitado;
    c.menuDigitalHabilitado = dto.menuDigitalHabilitado;
    // The enum counts days from 1, so value 1 goes to index 0, Sunday, and value 7 to index 6. The
    // index is not checked, so values must lie within 1 to 7. An hour without a day joins no list
    // and is therefore absent from a later toDto.
    for (const CatalogoHorarioAtendimentoDto& h : dto.horarios)
        if (h.diaDaSemana) c.dias[static_cast<size_t>(*h.diaDaSemana) - 1].push_back(ConfiguracaoCatalogoHoraAtendimentoStoreFactory::fromDto(h));
    c.subdominio = dto.subdominio;
    c.mostrarTaxasDelivery = dto.mostrarTaxasDelivery;
    c.enviarPedidoPeloWhatsapp = dto.enviarPedidoPeloWhatsapp;
    c.bloquearPedidosForaDoHorario = dto.bloquearPedidosForaDoHorario;
    c.ultimoIdPedidoImportado = dto.ultimoIdPedidoImportado;
    c.idDispositivoPolling = dto.idDispositivoPolling;
    c.avisoSonoro = dto.avisoSonoro;
    c.avisoSonoroContinuo = dto.avisoSonoroContinuo;
    c.notificacaoHabilitada = dto.notificacaoHabilitada;
    c.pedidosMenuDigitalHabilitado = dto.pedidosMenuDigitalHabilitado;
    c.opcaoEntrega = dto.opcaoEntrega;
    c.formasPagamentoEntregaRetirada = dto.formasPagamentoEntregaRetirada;
    return std::make_unique<ConfiguracaoCatalogoStore>(std::move(c));
}
