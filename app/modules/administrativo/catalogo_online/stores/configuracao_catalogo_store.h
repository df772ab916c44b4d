#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QString>

#include "modules/administrativo/catalogo_online/dtos/configuracao_catalogo_dto.h"
#include "shared/stores/base_store_fields.h"
#include "shared/stores/observable.h"

// One opening interval as the opening-hours page edits it.
class ConfiguracaoCatalogoHoraAtendimentoStore {
public:
    BaseStoreFields base;
    std::optional<QString> idConfiguracaoCatalogo;
    std::optional<EnumDiaAtendimento> diaDaSemana;
    Observable<std::optional<utilvano::TimeOfDayWithTimeZone>> inicio{std::nullopt};
    Observable<std::optional<utilvano::TimeOfDayWithTimeZone>> fim{std::nullopt};

    std::shared_ptr<ConfiguracaoCatalogoHoraAtendimentoStore> clone() const;
    std::shared_ptr<ConfiguracaoCatalogoHoraAtendimentoStore> copyWith(BaseStoreFields novaBase, std::optional<EnumDiaAtendimento> dia) const;
    CatalogoHorarioAtendimentoDto toDto() const;
    QString toString() const;
};

using HorariosDoDia = ObservableList<std::shared_ptr<ConfiguracaoCatalogoHoraAtendimentoStore>>;

// The catalogue and digital-menu settings as the settings pages edit them: colours as ARGB
// values, the hours split by weekday.
class ConfiguracaoCatalogoStore {
public:
    struct Campos {
        std::shared_ptr<BaseStoreFields> base;
        std::optional<QByteArray> logo;
        std::optional<quint32> corPrimaria;
        std::optional<quint32> corSecundaria;
        std::optional<QString> areasAtendidas;
        bool catalogoOnlineHabilitado = false;
        bool menuDigitalHabilitado = false;
        std::array<std::vector<std::shared_ptr<ConfiguracaoCatalogoHoraAtendimentoStore>>, 7> dias;
        std::optional<QString> subdominio;
        bool mostrarTaxasDelivery = false;
        bool enviarPedidoPeloWhatsapp = true;
        bool bloquearPedidosForaDoHorario = false;
        qint64 ultimoIdPedidoImportado = 0;
        QString idDispositivoPolling;
        bool avisoSonoro = false;
        bool avisoSonoroContinuo = false;
        bool notificacaoHabilitada = false;
        bool pedidosMenuDigitalHabilitado = false;
        EnumOpcaoEntrega opcaoEntrega = EnumOpcaoEntrega::ambas;
        std::vector<EnumCatalogoFormaPagamento> formasPagamentoEntregaRetirada;
    };
    explicit ConfiguracaoCatalogoStore(Campos campos);

    // Shared by a store and its clones.
    std::shared_ptr<BaseStoreFields> base;
    Observable<std::optional<QByteArray>> logo;
    Observable<std::optional<quint32>> corPrimaria;
    Observable<std::optional<quint32>> corSecundaria;
    Observable<std::optional<QString>> areasAtendidas;
    HorariosDoDia domingo, segunda, terca, quarta, quinta, sexta, sabado;
    Observable<std::optional<QString>> subdominio;
    Observable<bool> mostrarTaxasDelivery;
    Observable<bool> enviarPedidoPeloWhatsapp;
    Observable<bool> bloquearPedidosForaDoHorario;
    Observable<qint64> ultimoIdPedidoImportado;
    Observable<QString> idDispositivoPolling;
    Observable<bool> avisoSonoro;
    Observable<bool> avisoSonoroContinuo;
    Observable<bool> notificacaoHabilitada;
    Observable<bool> pedidosMenuDigitalHabilitado;
    Observable<EnumOpcaoEntrega> opcaoEntrega;
    ObservableList<EnumCatalogoFormaPagamento> formasPagamentoEntregaRetirada;

    bool catalogoHabilitado() const { return catalogoOnlineHabilitado_.value(); }
    bool menuDigitalHabilitado() const { return menuDigitalHabilitado_.value(); }
    // Sunday first.
    std::array<const HorariosDoDia*, 7> dias() const;
    std::array<HorariosDoDia*, 7> dias();
    // Every interval in weekday order, those marked deleted included.
    std::vector<std::shared_ptr<ConfiguracaoCatalogoHoraAtendimentoStore>> horarios() const;
    size_t qtdHorarios() const { return horarios().size(); }
    Computed<std::optional<QString>> horarioAtendimentoDisplay;

    std::optional<QString> setSubdominio(const std::optional<QString>& v);
    std::optional<QString> setAreasAtendidas(const std::optional<QString>& v);
    std::optional<quint32> setCorPrimaria(std::optional<quint32> v);
    std::optional<quint32> setCorSecundaria(std::optional<quint32> v);
    std::optional<QByteArray> setLogo(const std::optional<QByteArray>& v);
    QString setIdDispositivoPolling(const QString& v);
    EnumOpcaoEntrega setOpcaoEntrega(std::optional<EnumOpcaoEntrega> v);
    // No value stores false.
    bool setMostrarTaxasDelivery(std::optional<bool> v);
    bool setEnviarPedidoPeloWhatsapp(std::optional<bool> v);
    bool setBloquearPedidosForaDoHorario(std::optional<bool> v);
    bool setAvisoSonoro(std::optional<bool> v);
    bool setAvisoSonoroContinuo(std::optional<bool> v);
    bool setNotificacaoHabilitada(std::optional<bool> v);
    bool setPedidosMenuDigitalHabilitado(std::optional<bool> v);
    // Marks every interval deleted; they stay in the lists and travel to the repository.
    void deletarHorarios();

    std::unique_ptr<ConfiguracaoCatalogoStore> clone() const;
    ConfiguracaoCatalogoDto toDto() const;
    QString toString() const;

    // The summary of the opening days; none when no weekday has live hours.
    static std::optional<QString> resumoDias(const std::array<std::vector<std::shared_ptr<ConfiguracaoCatalogoHoraAtendimentoStore>>, 7>& dias);

private:
    Observable<bool> catalogoOnlineHabilitado_;
    Observable<bool> menuDigitalHabilitado_;
};

namespace ConfiguracaoCatalogoHoraAtendimentoStoreFactory {
std::shared_ptr<ConfiguracaoCatalogoHoraAtendimentoStore> fromDto(const CatalogoHorarioAtendimentoDto& dto);
}

namespace ConfiguracaoCatalogoFactory {
// A new record: red and black, both ways of delivery, cash then card, WhatsApp on, this device polls.
std::unique_ptr<ConfiguracaoCatalogoStore> newStore();
std::unique_ptr<ConfiguracaoCatalogoStore> fromDto(const ConfiguracaoCatalogoDto& dto);
// The record's colour text ("ffff5252", "#ffff5252") as an ARGB value; none when it is not hex.
std::optional<quint32> corDeTexto(const std::optional<QString>& texto);
QString textoDeCor(quint32 cor);
}  // namespace ConfiguracaoCatalogoFactory
