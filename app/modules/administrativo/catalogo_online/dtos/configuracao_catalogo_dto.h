#pragma once

#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>

#include "modules/administrativo/catalogo_online/dtos/catalogo_enums.h"
#include "modules/administrativo/catalogo_online/dtos/catalogo_horario_atendimento_dto.h"
#include "shared/dtos/base_dto_fields.h"

// The online catalogue and digital menu settings row (config_catalogo).
struct ConfiguracaoCatalogoDto {
    BaseDtoFields base;
    bool habilitado = false;
    bool menuDigitalHabilitado = false;
    std::optional<QByteArray> logo;
    // Hexadecimal digits without "#".
    std::optional<QString> corPrimaria;
    std::optional<QString> corSecundaria;
    std::optional<QString> areasAtendidas;
    // The shop's own subdomain of the catalogue and the digital menu.
    std::optional<QString> subdominio;
    bool mostrarTaxasDelivery = false;
    bool enviarPedidoPeloWhatsapp = true;
    bool bloquearPedidosForaDoHorario = false;
    std::vector<CatalogoHorarioAtendimentoDto> horarios;
    qint64 ultimoIdPedidoImportado = 0;
    // The device that polls the catalogue orders; the nil UUID while none is chosen.
    QString idDispositivoPolling = QStringLiteral("00000000-0000-0000-0000-000000000000");
    bool avisoSonoro = false;
    bool avisoSonoroContinuo = false;
    bool notificacaoHabilitada = false;
    bool pedidosMenuDigitalHabilitado = false;
    EnumOpcaoEntrega opcaoEntrega = EnumOpcaoEntrega::ambas;
    std::vector<EnumCatalogoFormaPagamento> formasPagamentoEntregaRetirada;

    // Both channels at once; the system only ever switches them off this way (the centralised
    // base switched off on the polling device).
    void habilitar(bool valor)
    {
        habilitado = valor;
        menuDigitalHabilitado = valor;
    }
    // Either channel on.
    bool algumCanalHabilitado() const { return habilitado || menuDigitalHabilitado; }
    bool operator==(const ConfiguracaoCatalogoDto&) const = default;
};
